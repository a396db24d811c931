#!/usr/bin/env bash
# Builds the Debian package and checks that it installs the programs, their menu entry, icons,
# metainfo, manual pages and completion, that the libraries they link against resolve and are
# declared (dpkg-shlibdeps fills Depends), and that lintian, desktop-file-validate and
# appstreamcli find nothing to say against it (hardening included, which lintian only notes).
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
for want in libqt6widgets6 libqt6dbus6 libglib2.0-0 libc6 shared-mime-info qt6-qpa-plugins \
    qt6-wayland libqt6svg6 libarchive13 libxml2; do
    grep -q "$want" <<<"$depends" || fail "Depends lacks $want: $depends"
done

recommends=$(sed -n 's/^ Recommends: //p' <<<"$info")
grep -q qt6-translations-l10n <<<"$recommends" ||
    fail "Recommends lacks Qt's translations: $recommends"
grep -q poppler-utils <<<"$recommends" || fail "Recommends lacks pdftotext's package: $recommends"

contents=$(dpkg-deb -c "$deb")
wanted=(./usr/bin/quindle ./usr/bin/quindle-search ./usr/libexec/quindle/quindle-extract
        ./usr/share/applications/quindle.desktop
        ./usr/share/icons/hicolor/scalable/apps/quindle.svg
        ./usr/share/metainfo/example.tarnwick_technologies.quindle.metainfo.xml
        ./usr/share/man/man1/quindle.1.gz ./usr/share/man/man1/quindle-search.1.gz
        ./usr/share/doc/quindle/copyright ./usr/share/doc/quindle/changelog.gz
        ./usr/share/bash-completion/completions/quindle-search
        ./usr/share/zsh/vendor-completions/_quindle-search
        ./usr/share/quindle/translations/quindle_de.qm
        ./usr/share/quindle/translations/quindle_es.qm
        ./usr/share/quindle/translations/quindle_fr.qm)
for size in 16 24 32 48 64 128 256; do
    wanted+=("./usr/share/icons/hicolor/${size}x${size}/apps/quindle.png")
done
for want in "${wanted[@]}"; do
    grep -q " $want\$" <<<"$contents" || fail "package lacks $want"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
grep -qx 'Categories=Utility;FileTools;' "$root/usr/share/applications/quindle.desktop" ||
    fail "desktop entry lacks its categories"
missing=$(ldd "$root/usr/bin/quindle" | grep 'not found' || true)
[ -z "$missing" ] || fail "unresolved libraries: $missing"
# Declared for folders, the entry could become the folder opener of a desktop where none is set
# (nothing lets an entry ask to come after a file manager), and folders would then open Quindle.
if grep -q 'inode/directory' "$root/usr/share/applications/quindle.desktop"; then
    fail "desktop entry offers itself for folders"
fi
for size in 16 24 32 48 64 128 256; do
    file "$root/usr/share/icons/hicolor/${size}x${size}/apps/quindle.png" |
        grep -q "PNG image data, $size x $size," || fail "the ${size}x${size} icon is not that size"
done

# Every Qt plugin the window loads when it starts on X or on Wayland must come with a package that
# the package depends on, directly or through their own Depends: recommendations are not installed
# with --no-install-recommends, and a missing platform plugin keeps the window from starting.
loaded=$(xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    HOME=$1 XDG_CONFIG_HOME=$1/config QT_QPA_PLATFORM=xcb "$2" & pid=$!
    for _ in $(seq 600); do
        xwininfo -root -tree 2>/dev/null | grep -q "\"Quindle\"" && break
        sleep 0.1
    done
    grep -o "/[^ ]*/qt6/plugins/[^ ]*\.so" "/proc/$pid/maps" | sort -u
    kill "$pid"; wait "$pid" || true' _ "$work/home" "$root/usr/bin/quindle")
grep -q 'platforms/libqxcb.so' <<<"$loaded" || fail "the window did not start on X: $loaded"
# The same on Wayland, under a headless weston: the platform plugin, the shell integration and the
# window decorations, which weston leaves to its clients.
if command -v weston >/dev/null; then
    runtime="$work/runtime"
    mkdir -m 700 "$runtime"
    XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket=quindle-package \
        --idle-time=0 "--log=$runtime/weston.log" >/dev/null 2>&1 & weston=$!
    for _ in $(seq 300); do
        [ -S "$runtime/quindle-package" ] || ! kill -0 "$weston" 2>/dev/null && break
        sleep 0.1
    done
    [ -S "$runtime/quindle-package" ] || fail "weston did not start: $(cat "$runtime/weston.log")"
    # No input method: Qt 6.4's Wayland one crashes where the compositor has no seat.
    XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=quindle-package QT_QPA_PLATFORM=wayland \
        QT_IM_MODULE=none HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" \
        "$root/usr/bin/quindle" & pid=$!
    for _ in $(seq 600); do
        grep -q 'wayland-decoration-client/' "/proc/$pid/maps" 2>/dev/null && break
        sleep 0.1
    done
    on_wayland=$(grep -o "/[^ ]*/qt6/plugins/[^ ]*\.so" "/proc/$pid/maps" | sort -u || true)
    kill "$pid" "$weston" 2>/dev/null || true
    wait "$pid" "$weston" || true
    for want in platforms/libqwayland wayland-shell-integration/libxdg-shell.so \
        wayland-decoration-client/; do
        grep -q "$want" <<<"$on_wayland" || fail "no $want on Wayland: $on_wayland"
    done
    loaded+=$'\n'$on_wayland
else
    echo "weston is not installed (scripts/deps.sh test): the Wayland plugins are not checked"
fi
declared=$(sed 's/([^)]*)//g; s/[,|]/\n/g' <<<"$depends" | tr -d ' ' | grep -v '^$')
closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances $declared 2>/dev/null | grep -v '^ ' | sed 's/:.*//' | sort -u)
for plugin in $loaded; do
    package=$(dpkg -S "$plugin" | cut -d: -f1)
    grep -qx "$package" <<<"$closure" || fail "$plugin comes with $package, not a dependency"
done

desktop-file-validate "$root/usr/share/applications/quindle.desktop" ||
    fail "desktop-file-validate: see above"
appstreamcli validate-tree --pedantic --no-net "$root" || fail "appstreamcli: see above"

# Every tag at every level, so that a missing hardening feature (only noted by lintian) counts.
report=$(lintian --display-info --pedantic --tag-display-limit 0 "$deb" 2>&1 || true)
echo "$report"
if grep -E '^[EW]: |^[IP]: quindle: hardening-' <<<"$report"; then
    fail "lintian: see above"
fi
echo "1 passed, 0 failed"
