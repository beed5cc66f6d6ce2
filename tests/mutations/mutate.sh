#!/usr/bin/env bash
# Puts one-line faults into the program, one at a time, and checks that the
# tests notice each: a guard that no test needs is one the next refactor
# removes without anyone seeing.
#
#   tests/mutations/mutate.sh [--at REV] [NAME...]
#       every *.patch here, or only those named; --at tries them on another
#       commit (an older one, to see which faults its tests missed)
#
# Each patch starts with lines of its own before the diff:
#   Guard: what the patched line keeps from going wrong
#   Tests: the test programs of the folders concerned (test_<folder>)
#   Pty: yes   (optional) also run the slow exchanges over a pseudo-terminal
#
# The faults go into a scratch checkout (build-mutate/tree: HEAD with the
# uncommitted changes of tracked files; new files are not carried over) with
# its own build folder, compiled through ccache with the same settings as
# `./zor test`, so that after the first run only the patched file and the
# links are built again. Each patch ends as one row of the table:
#   caught       a test of the programs named failed (or hung)
#   NOT CAUGHT   every test passed with the fault in place
#   stale        the patch no longer applies: rewrite it for the code as it is
#   NO BUILD     the patched tree does not compile: the patch is wrong
# Anything but "caught" makes the script exit non-zero.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
patches_dir="$here/tests/mutations"
scratch="$here/build-mutate"
tree="$scratch/tree"
logs="$scratch/logs"
jobs="$(nproc 2>/dev/null || echo 2)"
# Enough for every folder's tests; a fault that makes a test hang is caught.
test_timeout=600
# The exchanges over a pseudo-terminal wait in real time, most of a minute.
pty_filter='-*OverPty*'

started=$SECONDS
cd "$here"

at=""
if [ "${1:-}" = --at ]; then
    at="$(git rev-parse --verify "${2:?--at needs a commit}^{commit}")"
    shift 2
fi

patches=()
if [ $# -eq 0 ]; then
    for p in "$patches_dir"/*.patch; do
        patches+=("$p")
    done
else
    for name in "$@"; do
        p="$patches_dir/${name%.patch}.patch"
        [ -f "$p" ] || { echo "no patch $p" >&2; exit 2; }
        patches+=("$p")
    done
fi

field() {  # field <patch> <name>: the value of a header line before the diff
    sed -n "/^diff --git /q; s/^$2: *//p" "$1" | head -n1
}

# The scratch checkout follows what is checked out here, uncommitted changes
# of tracked files included.
rev="$at"
[ -n "$rev" ] || rev="$(git stash create)"
[ -n "$rev" ] || rev="$(git rev-parse HEAD)"
mkdir -p "$scratch" "$logs"
git worktree prune
if [ ! -e "$tree/.git" ]; then
    git worktree add --quiet --detach "$tree" "$rev"
else
    git -C "$tree" checkout --quiet --detach --force "$rev"
    git -C "$tree" clean --quiet -fd
fi

# ccache keys on paths relative to the checkout, so the scratch tree reuses
# what the ordinary build compiled.
export CCACHE_BASEDIR="$tree" CCACHE_NOHASHDIR=true CCACHE_SLOPPINESS=pch_defines,time_macros
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
generator=()
[ -f "$tree/build/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S "$tree" -B "$tree/build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DZOR_WERROR=ON >/dev/null

programs_of() {  # the test programs a patch names
    field "$1" Tests
}

run_tests() {  # run_tests <log> <pty: yes|no> <program...>; non-zero when a test failed
    local log="$1" pty="$2"
    shift 2
    local filter=()
    [ "$pty" = yes ] || filter=("--gtest_filter=$pty_filter")
    for program in "$@"; do
        if ! (cd "$tree/build" && QT_QPA_PLATFORM=offscreen timeout "$test_timeout" \
                "tests/$program" "${filter[@]}" --gtest_fail_fast --gtest_brief=1) >>"$log" 2>&1; then
            return 1
        fi
    done
    return 0
}

# Without any fault every test must pass, or no row of the table means anything.
all_programs=()
for p in "${patches[@]}"; do
    read -r -a named <<<"$(programs_of "$p")"
    [ ${#named[@]} -gt 0 ] || { echo "$(basename "$p"): no Tests line" >&2; exit 2; }
    all_programs+=("${named[@]}")
done
mapfile -t all_programs < <(printf '%s\n' "${all_programs[@]}" | sort -u)
echo "Building ${all_programs[*]} in $tree/build"
cmake --build "$tree/build" -j"$jobs" --target "${all_programs[@]}" >"$logs/baseline-build.log" 2>&1 ||
    { echo "The unpatched tree does not build; see $logs/baseline-build.log" >&2; exit 1; }
baseline_pty=no
for p in "${patches[@]}"; do
    [ "$(field "$p" Pty)" = yes ] && baseline_pty=yes
done
: >"$logs/baseline.log"
if ! run_tests "$logs/baseline.log" "$baseline_pty" "${all_programs[@]}"; then
    echo "The tests fail without any fault; see $logs/baseline.log" >&2
    exit 1
fi
echo "Without faults every test passes ($((SECONDS - started)) s so far)."

table="$scratch/table.md"
{
    echo "| Patch | Guard | Result | Seconds |"
    echo "|---|---|---|---|"
} >"$table"
bad=0
for p in "${patches[@]}"; do
    name="$(basename "$p" .patch)"
    guard="$(field "$p" Guard)"
    pty="$(field "$p" Pty)"
    read -r -a programs <<<"$(programs_of "$p")"
    log="$logs/$name.log"
    : >"$log"
    t0=$SECONDS
    if ! git -C "$tree" apply --check "$p" >>"$log" 2>&1; then
        result="stale"
    else
        git -C "$tree" apply "$p"
        if ! cmake --build "$tree/build" -j"$jobs" --target "${programs[@]}" >>"$log" 2>&1; then
            result="NO BUILD"
        elif run_tests "$log" "${pty:-no}" "${programs[@]}"; then
            result="NOT CAUGHT"
        else
            first="$(sed -n 's/^\[  FAILED  \] \([^ ,]*\).*/\1/p' "$log" | head -n1)"
            result="caught${first:+ by $first}"
            grep -q "^\[  FAILED  \]" "$log" || result="caught (the tests did not finish)"
        fi
        git -C "$tree" reset --quiet --hard
    fi
    [[ "$result" == caught* ]] || bad=1
    row="| $name | $guard | $result | $((SECONDS - t0)) |"
    echo "$row" >>"$table"
    echo "$row"
done
# The patched files are back as they were; building them again now keeps the
# next run from starting with a rebuild of whatever the last patch touched.
cmake --build "$tree/build" -j"$jobs" --target "${all_programs[@]}" >/dev/null 2>&1 || true

echo
cat "$table"
echo
echo "$(( ${#patches[@]} )) patches in $((SECONDS - started)) s; the table is in $table, the logs in $logs."
exit $bad
