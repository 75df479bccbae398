#!/usr/bin/env bash
# The Debian package as a user gets it: valid desktop files, the version from the build,
# the right dependencies, nothing of Qt's inside; installed, it starts with its title and
# its 256 x 256 icon, and it removes cleanly.
# Usage: package_test.sh PACKAGE.deb VERSION APP_ID
set -euo pipefail
# shellcheck source=tests/session.sh
source "$(dirname "$0")/../session.sh"

deb=$(realpath "$1")
version=$2
app_id=$3
installed=no
on_exit+=('[ "$installed" = no ] || dpkg -r tarnwick')

# What the package holds, and what it says of itself.
expected_files="./usr/bin/tarnwick
./usr/share/applications/$app_id.desktop
./usr/share/doc/tarnwick/changelog.gz
./usr/share/doc/tarnwick/copyright
./usr/share/icons/hicolor/256x256/apps/tarnwick.png
./usr/share/man/man1/tarnwick.1.gz
./usr/share/metainfo/$app_id.metainfo.xml"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[ "$files" = "$expected_files" ] || fail "the package holds: $files"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6 qt6-qpa-plugins; do
  grep -q "\b$needed\b" <<<"$depends" || fail "no dependency on $needed: $depends"
done
echo "ok - version $version, files and dependencies"

# Debian's own checker finds nothing to say: a copyright file, a changelog, a manual page,
# a stripped program, a description in lines that fit.
lintian --fail-on error,warning,info "$deb" >"$work/lintian.log" 2>&1 ||
  fail "lintian: $(grep -v 'root privileges' "$work/lintian.log")"
changelog=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/tarnwick/changelog.gz | zcat |
  head -n 1)
[ "$changelog" = "tarnwick ($version) unstable; urgency=medium" ] || fail "changelog: $changelog"
echo "ok - lintian finds nothing; the changelog names version $version"

dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/$app_id.desktop" ||
  fail "the desktop entry does not validate"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/$app_id.metainfo.xml" >"$work/as.log" ||
  fail "the metainfo does not validate: $(cat "$work/as.log")"
grep -q "<release version=\"$version\"" "$work/root/usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "the metainfo's release is not $version"
[ "$(file -b "$work/root/usr/share/icons/hicolor/256x256/apps/tarnwick.png" | cut -d, -f2,3)" \
  = " 256 x 256, 8-bit/color RGBA" ] || fail "the icon is not a 256 x 256 RGBA image"
echo "ok - desktop entry and metainfo validate; icon 256 x 256 RGBA"

# Installed for real where we may, else run from the unpacked tree.
if [ "$(id -u)" -eq 0 ]; then
  dpkg -i "$deb" >/dev/null || fail "dpkg -i failed"
  installed=yes
  program=/usr/bin/tarnwick
else
  program=$work/root/usr/bin/tarnwick
fi

unset QT_QPA_PLATFORM QT_SCALE_FACTOR WAYLAND_DISPLAY
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
start_x_session

"$program" >"$work/out.log" 2>&1 &
app=$!
pids+=("$app")
window=
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name '^Tarnwick$' 2>/dev/null | head -n 1) || true
  [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || fail "the installed program showed no window titled Tarnwick"
xprop -id "$window" -notype 32c _NET_WM_ICON >"$work/icon.txt"
icon=$(head -c 200 "$work/icon.txt")
[[ "$icon" == "_NET_WM_ICON = 256, 256,"* ]] || fail "window icon: ${icon:0:60}"
wmclass=$(xprop -id "$window" WM_CLASS)
grep -q '"tarnwick"' <<<"$wmclass" || fail "window class: $wmclass"
echo "ok - the installed program shows its window with the 256 x 256 icon"
wmctrl -c Tarnwick
wait "$app" || fail "the program ended with status $?"

if [ "$installed" = yes ]; then
  dpkg -r tarnwick >/dev/null || fail "dpkg -r failed"
  installed=no
  for file in $expected_files; do
    [ ! -e "${file#.}" ] || fail "${file#.} is left after removal"
  done
  echo "ok - removed cleanly"
fi
echo "package_test: every check passed"
