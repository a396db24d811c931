#!/usr/bin/env bash
# Installs the Debian packages Quindle needs, only those that are missing, so that a machine that
# has everything builds without touching the network.
# Usage: scripts/deps.sh [build|test|bench]...   (build is always included)
set -euo pipefail

# Liberation Sans stands in for the designed Arial and Tahoma with the same metrics.
# rsvg-convert draws the PNG icons from the SVG, help2man writes the manual pages from --help.
# PCRE2 (its 16-bit library) matches the search's wildcards and regular expressions; libxcb hands
# the clipboard to a clipboard manager at exit.
# weston, with its headless backend, and Qt's Wayland plugins run the window on Wayland in tests.
# lupdate and lrelease (qt6-l10n-tools) and their CMake functions (qt6-tools-dev) build the
# translations; Qt's own (qt6-translations-l10n) translate its standard dialogs.
# libarchive and libxml2 read archives and office documents, in the document extractor only.
build=(g++ cmake ninja-build pkg-config qt6-base-dev libglib2.0-dev shared-mime-info
       libgtest-dev libgmock-dev fonts-liberation2 librsvg2-bin help2man libpcre2-dev libxcb1-dev
       qt6-tools-dev qt6-l10n-tools qt6-translations-l10n libarchive-dev libxml2-dev)
# pdftotext (poppler-utils) reads the PDFs the document tests write, qpdf encrypts one of them
# and zstd compresses one; the program itself only recommends poppler-utils.
test=(poppler-utils qpdf zstd xvfb xauth x11-utils xdotool wmctrl xclip dbus-daemon
      fonts-dejavu-core clang libclang-rt-14-dev imagemagick openbox at-spi2-core python3-pyatspi python3-xlib gir1.2-atspi-2.0 python3-gi
      dpkg-dev file lintian desktop-file-utils appstream clang-tidy weston qt6-wayland)
# RE2 and Hyperscan only for the benchmark that compares them with PCRE2, never the program.
bench=(libbenchmark-dev ripgrep fd-find hyperfine linux-source-6.1 xz-utils libre2-dev
       libhyperscan-dev)

wanted=("${build[@]}")
for set in "$@"; do
    case "$set" in
        build) ;;
        test) wanted+=("${test[@]}") ;;
        bench) wanted+=("${bench[@]}") ;;
        *) echo "deps.sh: unknown set '$set'" >&2; exit 2 ;;
    esac
done

missing=()
for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
