#!/usr/bin/env bash
# Installs the build into a temporary prefix (never into the system) and starts
# the installed English program against zor-sim until its main window is up.
#   install_smoke.sh <build folder>
set -euo pipefail
build="$1"
tmp="$(mktemp -d)"
simpid=""
apppid=""
cleanup() {
    [ -n "$apppid" ] && kill "$apppid" 2>/dev/null || true
    [ -n "$simpid" ] && kill "$simpid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

prefix="$tmp/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/ModulZOR_EN bin/ModulZOR_SK bin/zor-sim bin/zor-sim-panel bin/modulzor-demo; do
    [ -x "$prefix/$f" ] || { echo "missing $f"; exit 1; }
done
for f in share/applications/modulzor-en.desktop share/applications/modulzor-sk.desktop \
         share/applications/modulzor-demo.desktop share/man/man1/ModulZOR_EN.1.gz share/man/man1/zor-sim.1.gz \
         share/metainfo/io.github.modulzor.ModulZOR.metainfo.xml \
         share/icons/hicolor/scalable/apps/modulzor.svg share/icons/hicolor/48x48/apps/modulzor.png \
         "share/modulzor-demo/en/DBZamkov/Demo/Demo House 12.ZM" \
         "share/modulzor-demo/sk/DBZamkov/Ukážka/Bytový dom 12.ZM" share/applications/modulzor-demo-sk.desktop; do
    [ -f "$prefix/$f" ] || { echo "missing $f"; exit 1; }
done
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix"/share/applications/*.desktop
fi
# Each build's windows carry its launcher's name: the program sets the desktop
# file name per build and the entry names the window class it maps.
for build in EN SK; do
    entry="$prefix/share/applications/modulzor-$(echo "$build" | tr A-Z a-z).desktop"
    grep -qx "Exec=ModulZOR_$build" "$entry" || { echo "$entry: wrong Exec"; exit 1; }
    grep -qx "StartupWMClass=ModulZOR_$build" "$entry" || { echo "$entry: no StartupWMClass"; exit 1; }
done

"$prefix/bin/zor-sim" --demo --no-input --unpaced > "$tmp/sim.out" 2>&1 &
simpid=$!
port=""
for _ in $(seq 1 100); do
    port="$(sed -n 's/^PORT \(.*\)$/\1/p' "$tmp/sim.out" | head -n1)"
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || { echo "zor-sim did not start"; cat "$tmp/sim.out"; exit 1; }

# A per-user install: bin/ is writable and on the PATH, yet the program keeps
# its data in the user's data folder, never beside itself.
mkdir -p "$tmp/home/.local/share/ModulZOR"
printf '[Inicializacia]\r\nCommPort=%s\r\n' "$port" > "$tmp/home/.local/share/ModulZOR/ModulZOR.INI"
HOME="$tmp/home" XDG_DATA_HOME="$tmp/home/.local/share" XDG_RUNTIME_DIR="$tmp" QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="qt.accessibility.cache.debug=true" \
    "$prefix/bin/ModulZOR_EN" > "$tmp/app.out" 2>&1 &
apppid=$!
for _ in $(seq 1 300); do
    # Showing a window registers it with accessibility; the main window's
    # caption names the program and the port.
    if grep -q 'name="Modul ZOR v[0-9.]* \[.*obj=frmMain' "$tmp/app.out"; then
        echo "main window up"
        leftovers="$(ls -A "$prefix/bin" | grep -v -x -e ModulZOR_EN -e ModulZOR_SK -e zor-sim -e zor-sim-panel -e modulzor-demo || true)"
        [ -z "$leftovers" ] || { echo "data written beside the program: $leftovers"; exit 1; }
        exit 0
    fi
    kill -0 "$apppid" 2>/dev/null || { echo "the program ended"; cat "$tmp/app.out"; exit 1; }
    sleep 0.1
done
echo "no main window within 30 s"
cat "$tmp/app.out"
exit 1
