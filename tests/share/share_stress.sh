#!/usr/bin/env bash
# Two programs and an in-place writer on one lock database through a real
# network share: a private Samba server on the loopback, its share mounted
# twice through smbnetfs (two independent SMB clients, as two PCs), and
# bench_shared_database run across the two mounts with a smaller count.
# Skipped (exit 77, with the reason) where the machine cannot do that.
# Everything started here is stopped by its process id and unmounted.
set -u
bench="$1"
edits="${2:-60}"

skip() {
    echo "SKIPPED: the test over a real share cannot run here: $*"
    exit 77
}

command -v smbd >/dev/null || skip "smbd is not installed (Debian package samba)"
command -v smbpasswd >/dev/null || skip "smbpasswd is not installed (Debian package samba)"
command -v smbnetfs >/dev/null || skip "smbnetfs is not installed (Debian package smbnetfs)"
[ -c /dev/fuse ] && [ -r /dev/fuse ] && [ -w /dev/fuse ] || skip "/dev/fuse is missing or not usable"
[ "$(id -u)" -eq 0 ] || skip "smbd and the FUSE mounts need root here"
[ -x "$bench" ] || skip "no benchmark program at $bench"

work="$(mktemp -d /tmp/zor-share.XXXXXX)"
smbd_pid=""
mounts=()
mount_pids=()

cleanup() {
    for m in "${mounts[@]}"; do
        umount "$m" 2>/dev/null || fusermount -u "$m" 2>/dev/null || umount -l "$m" 2>/dev/null
    done
    for p in "${mount_pids[@]}" $smbd_pid; do
        kill "$p" 2>/dev/null
    done
    for p in "${mount_pids[@]}" $smbd_pid; do
        for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$p" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

# An address of its own on the loopback, so that a Samba server the machine
# runs is left alone. The SMB client behind smbnetfs always dials port 445.
address=127.0.0.2
port=445
if (exec 3<>/dev/tcp/$address/$port) 2>/dev/null; then
    skip "something already answers on $address:$port"
fi
mkdir -p "$work"/{share,run,lock,state,cache,private,ncalrpc,m1,m2}
cat >"$work/smb.conf" <<CONF
[global]
  server role = standalone server
  interfaces = $address/8
  bind interfaces only = yes
  smb ports = $port
  pid directory = $work/run
  lock directory = $work/lock
  state directory = $work/state
  cache directory = $work/cache
  private dir = $work/private
  ncalrpc dir = $work/ncalrpc
  log file = $work/smbd.log
  passdb backend = tdbsam:$work/private/passdb.tdb
  load printers = no
  printing = bsd
  printcap name = /dev/null
  disable spoolss = yes
  server min protocol = SMB2
[zor]
  path = $work/share
  read only = no
CONF
(echo zor-share; echo zor-share) | smbpasswd -c "$work/smb.conf" -s -a root >/dev/null 2>&1 ||
    skip "smbpasswd could not add the share's user"
# In a session of its own: on its way out smbd signals its whole process
# group, which would otherwise take the test runner with it.
setsid smbd --foreground --no-process-group -s "$work/smb.conf" >"$work/smbd.out" 2>&1 &
smbd_pid=$!
for _ in $(seq 50); do
    (exec 3<>/dev/tcp/$address/$port) 2>/dev/null && break
    kill -0 "$smbd_pid" 2>/dev/null || skip "smbd did not start: $(tail -1 "$work/smbd.out")"
    sleep 0.2
done

for i in 1 2; do
    home="$work/home$i"
    mkdir -p "$home/.smb"
    printf '[global]\n  client min protocol = SMB2\n' >"$home/.smb/smb.conf"
    printf 'auth root zor-share\nsmb_query_browsers false\nshow_hidden_hosts true\n' >"$home/.smb/smbnetfs.conf"
    chmod 600 "$home/.smb/smbnetfs.conf"
    HOME="$home" setsid smbnetfs "$work/m$i" -f -o "config=$home/.smb/smbnetfs.conf" >"$work/smbnetfs$i.out" 2>&1 &
    mount_pids+=($!)
    mounts+=("$work/m$i")
done
# The first looks through a fresh mount fail for some seconds while the client connects.
for i in 1 2; do
    ok=""
    for _ in $(seq 150); do
        if ls "$work/m$i/$address/zor" >/dev/null 2>&1; then ok=1; break; fi
        sleep 0.2
    done
    [ -n "$ok" ] || skip "the share could not be mounted through smbnetfs ($(tail -1 "$work/smbnetfs$i.out"))"
done

echo "share: //$address/zor, mounted at $work/m1 and $work/m2"
"$bench" --folder "$work/m1/$address/zor" --second "$work/m2/$address/zor" --edits "$edits"
