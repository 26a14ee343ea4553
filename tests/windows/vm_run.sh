#!/usr/bin/env bash
# Runs one command in a small virtual machine whose kernel runs 32-bit
# programs, for machines whose own kernel does not: Debian's kernel
# (linux-image-amd64, IA-32 emulation built in) under qemu's software CPU,
# with this machine's / shared into it over 9p, read and written as here.
#   bash vm_run.sh check
#       whether the machine can be had: 0, or 77 with what is missing, each
#       with its Debian package, on standard output
#   bash vm_run.sh run WORK SECONDS [--keep FOLDER]... [--tmpfs FOLDER]... COMMAND [ARGUMENT...]
#       boots it, runs COMMAND in the current folder, as the user who runs
#       this, with the environment it has here, and powers it off; prints
#       COMMAND's output (standard output and error, in one stream) and ends
#       with its exit status, or with 125, saying why, when the machine gave
#       none: it could not be made, failed to boot, or ran past SECONDS and
#       was killed
# WORK is a folder of this script's own in the build folder: the initramfs,
# the command, its output and the machine's console log go there and nowhere
# else. Inside, /tmp is an empty tmpfs: Wine's server socket cannot live on
# 9p. Each --keep FOLDER under /tmp (the build folder, the source folder)
# stays reachable there all the same, and each --tmpfs FOLDER is covered by
# an empty tmpfs that the command may write to, for what must not reach this
# machine's copy.
set -u

usage() {
  echo "usage: bash vm_run.sh check | run WORK SECONDS [--keep FOLDER]... [--tmpfs FOLDER]... COMMAND [ARGUMENT...]" >&2
  exit 125
}

# The modules that mount / over 9p through virtio's PCI transport, each after
# those it needs. A kernel may build some in, or lack some it does not need.
modules="netfs fscache 9pnet 9p virtio_ring virtio 9pnet_virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci"

# find_parts: sets qemu, kernel, release, busybox, or says what is missing.
find_parts() {
  missing=
  qemu=$(command -v qemu-system-x86_64) || missing="$missing qemu-system-x86_64 (qemu-system-x86),"
  kernel=
  local image
  # The newest installed kernel that has its modules beside it.
  for image in $(ls -v /boot/vmlinuz-* 2>/dev/null); do
    if [ -r "$image" ] && [ -f "/lib/modules/${image#/boot/vmlinuz-}/modules.dep" ]; then
      kernel=$image
    fi
  done
  [ -n "$kernel" ] || missing="$missing a readable kernel image with its modules (linux-image-amd64),"
  release=${kernel#/boot/vmlinuz-}
  # busybox, statically linked: the initramfs holds no C library.
  busybox=$(command -v busybox)
  if [ -z "$busybox" ] || LC_ALL=C readelf -l "$busybox" 2>/dev/null | grep -q INTERP; then
    missing="$missing a statically linked busybox (busybox-static),"
  fi
  command -v setpriv >/dev/null || missing="$missing setpriv (util-linux),"
}

[ $# -ge 1 ] || usage
action=$1
shift

find_parts
if [ "$action" = check ]; then
  [ $# -eq 0 ] || usage
  if [ -n "$missing" ]; then
    echo "no virtual machine to run them in:${missing%,} not found"
    exit 77
  fi
  exit 0
fi
[ "$action" = run ] && [ $# -ge 3 ] || usage
work=$1
seconds=$2
shift 2
# WORK is emptied first: never a folder of the system's.
case $work in
"" | / | /tmp | /tmp/) usage ;;
esac
if [ -n "$missing" ]; then
  echo "vm_run.sh: no virtual machine:${missing%,} not found" >&2
  exit 125
fi
keep=
cover=
while [ $# -gt 0 ]; do
  case $1 in
  --keep) keep="$keep $(printf '%q' "$2")"; shift 2 ;;
  --tmpfs) cover="$cover $(printf '%q' "$2")"; mkdir -p "$2" || exit 125; shift 2 ;;
  *) break ;;
  esac
done
[ $# -ge 1 ] || usage

rm -rf "$work"
mkdir -p "$work/initramfs/bin" "$work/initramfs/modules" "$work/initramfs/proc" \
  "$work/initramfs/sys" "$work/initramfs/dev" || exit 125
work=$(cd "$work" && pwd)

# The initramfs: busybox, the modules (unpacked where the kernel ships them
# compressed), and an init that mounts / over 9p, runs the command in it and
# powers off.
cp "$busybox" "$work/initramfs/bin/busybox" || exit 125
dir=/lib/modules/$release
order=
for module in $modules; do
  file=$(sed -n "s@^\([^:]*/$module\.ko\(\.[a-z]*\)\{0,1\}\):.*@\1@p" "$dir/modules.dep")
  if [ -z "$file" ]; then
    grep -qE "/$module\.ko$" "$dir/modules.builtin" 2>/dev/null ||
      echo "vm_run.sh: note: $release has no module $module; going on without it" >&2
    continue
  fi
  case $file in
  *.ko) cp "$dir/$file" "$work/initramfs/modules/$module.ko" ;;
  *.ko.xz) xz -dc "$dir/$file" >"$work/initramfs/modules/$module.ko" ;;
  *.ko.zst) zstd -qdc "$dir/$file" >"$work/initramfs/modules/$module.ko" ;;
  *.ko.gz) gzip -dc "$dir/$file" >"$work/initramfs/modules/$module.ko" ;;
  esac || { echo "vm_run.sh: cannot copy the module $dir/$file" >&2; exit 125; }
  order="$order $module"
done

# What runs in the guest, as this user, with this environment, here.
{
  (set -o posix; export -p)
  printf 'cd %q || exit 1\n' "$PWD"
  printf 'exec'
  printf ' %q' "$@"
  printf '\n'
} >"$work/command.sh"
as_user=
# Named with their paths: busybox's chroot would run its own applets of the
# same names.
[ "$(id -u)" -eq 0 ] ||
  as_user="$(command -v setpriv) --reuid=$(id -u) --regid=$(id -g) --clear-groups --"

cat >"$work/initramfs/init" <<EOF
#!/bin/busybox sh
# Generated by tests/windows/vm_run.sh.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for module in $order; do
  insmod /modules/\$module.ko || echo "vm: insmod \$module failed"
done
mkdir -p /host /shared
mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000,cache=loose shared /shared ||
  { echo "vm: cannot mount / over 9p"; poweroff -f; }
mount --bind /shared /host
mount -t proc proc /host/proc
mount -t sysfs sys /host/sys
mount -t devtmpfs dev /host/dev
mkdir -p /host/dev/pts /host/dev/shm
mount -t devpts devpts /host/dev/pts
mount -t tmpfs -o mode=1777 shm /host/dev/shm
mount -t tmpfs -o mode=1777 tmp /host/tmp
for folder in $keep; do
  case \$folder in
  /tmp/*) mkdir -p "/host\$folder" && mount --bind "/shared\$folder" "/host\$folder" ;;
  esac
done
for folder in $cover; do
  mount -t tmpfs -o mode=1777 scratch "/host\$folder"
done
chroot /host $as_user /bin/sh -c '$(printf '%q' "$BASH") "\$1" >"\$2/output" 2>&1; echo \$? >"\$2/status"' \
  sh $(printf '%q' "$work/command.sh") $(printf '%q' "$work")
# What the command left running (a Wine server keeping its prefix's registry
# in memory) ends as it does at a shutdown: asked first, to save its state.
kill -TERM -1 2>/dev/null
for second in 1 2 3 4 5 6 7 8 9 10; do
  left=
  for process in /proc/[0-9]*; do
    # Kernel threads have no program.
    [ "\$process" != /proc/1 ] && [ -e "\$process/exe" ] && left=yes
  done
  [ -z "\$left" ] && break
  sleep 1
done
kill -KILL -1 2>/dev/null
sync
poweroff -f
EOF
chmod +x "$work/initramfs/init"
(cd "$work/initramfs" && find . | "$busybox" cpio -o -H newc 2>/dev/null | gzip -1 >"$work/initramfs.gz") ||
  { echo "vm_run.sh: cannot make the initramfs" >&2; exit 125; }

# Software CPU, no network. With -cpu max the guest kernel oopses when a
# 32-bit process starts; qemu64 with the extensions Wine's code wants does
# not. A panic ends qemu (panic=-1, -no-reboot). The machine never outlives
# SECONDS (timeout), nor this script (--pdeathsig: killed with it, or with
# timeout when this script was killed first).
start=$(date +%s)
timeout -s KILL "$seconds" setpriv --pdeathsig KILL -- "$qemu" \
  -accel tcg -cpu qemu64,+ssse3,+sse4.1,+sse4.2,+popcnt -smp 2 -m 4096 \
  -nodefaults -display none -no-reboot -nic none \
  -kernel "$kernel" -initrd "$work/initramfs.gz" \
  -append "console=ttyS0 panic=-1 quiet" \
  -serial "file:$work/console.log" \
  -fsdev "local,id=shared,path=/,security_model=passthrough,multidevs=remap" \
  -device virtio-9p-pci,fsdev=shared,mount_tag=shared \
  </dev/null >"$work/qemu.log" 2>&1 &
vm=$!
trap 'kill -KILL $vm 2>/dev/null' EXIT
trap 'exit 125' INT TERM HUP
wait $vm
vm_status=$?
trap - EXIT
echo "vm_run.sh: the virtual machine ran $(($(date +%s) - start)) s" >&2

[ -f "$work/output" ] && cat "$work/output"
if [ ! -s "$work/status" ]; then
  if [ "$vm_status" -eq 137 ]; then
    echo "vm_run.sh: the virtual machine ran past $seconds s and was killed" >&2
  else
    echo "vm_run.sh: the virtual machine ended (qemu status $vm_status) without the command's status" >&2
  fi
  echo "its console ($work/console.log), last lines:" >&2
  tail -n 30 "$work/console.log" "$work/qemu.log" >&2
  exit 125
fi
exit "$(cat "$work/status")"
