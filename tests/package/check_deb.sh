#!/usr/bin/env bash
# Builds the Debian package and checks that it installs the program, its menu entry and icon,
# and that the libraries it links against resolve and are declared (dpkg-shlibdeps fills Depends).
# Usage: check_deb.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/quindle_*.deb)

fail() { echo "FAIL: $*" >&2; exit 1; }
info=$(dpkg-deb --info "$deb")
depends=$(sed -n 's/^ Depends: //p' <<<"$info")
for want in libqt6widgets6 libqt6dbus6 libglib2.0-0 libc6 shared-mime-info; do
    grep -q "$want" <<<"$depends" || fail "Depends lacks $want: $depends"
done

contents=$(dpkg-deb -c "$deb")
for want in ./usr/bin/quindle ./usr/bin/quindle-search ./usr/share/applications/quindle.desktop \
            ./usr/share/icons/hicolor/scalable/apps/quindle.svg; do
    grep -q " $want\$" <<<"$contents" || fail "package lacks $want"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
grep -qx 'Categories=Utility;FileTools;' "$root/usr/share/applications/quindle.desktop" ||
    fail "desktop entry lacks its categories"
missing=$(ldd "$root/usr/bin/quindle" | grep 'not found' || true)
[ -z "$missing" ] || fail "unresolved libraries: $missing"
echo "1 passed, 0 failed"
