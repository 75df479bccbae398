# Sourced by the scripts that run the Windows program: finds where this machine runs 32-bit
# x86 code, and sets runs32 to "natively", "emulated" (qemu-i386 through binfmt_misc, which
# it registers where it can: root, a kernel without 32-bit support) or "no", with `why`.
# Needs Wine (wine32:i386) and qemu-user-static installed, and $sudo set.

# Can this machine run a 32-bit x86 program? Wine's own 32-bit loader is one.
runs32=natively
why=""
if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
    $sudo mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null || true
  fi
  if [ -w /proc/sys/fs/binfmt_misc/register ] && [ ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
      >/proc/sys/fs/binfmt_misc/register || true
  fi
  if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
    runs32=no
    why="this machine cannot run 32-bit x86 code, and qemu could not be registered for it"
  fi
fi
# Is 32-bit code emulated? A binfmt_misc entry for qemu-i386 comes before the kernel's own.
if [ "$runs32" = natively ]; then
  for entry in /proc/sys/fs/binfmt_misc/*; do
    if grep -qsE '^interpreter .*(qemu-i386|qemu-binfmt/i386)' "$entry" &&
      grep -qx enabled "$entry"; then
      runs32=emulated
    fi
  done
fi
