#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Safe to run again:
# packages already present are skipped without touching the network.
set -euo pipefail

BUILD_PKGS=(
  build-essential cmake ninja-build pkg-config lld
  libsqlite3-dev sqlite3 nlohmann-json3-dev libpugixml-dev libfreexl-dev libzip-dev libcurl4-openssl-dev
  libssl-dev libargon2-dev libpcre2-dev libicu-dev libstb-dev libtiff-dev libwebp-dev zlib1g-dev
  libfreetype-dev libharfbuzz-dev libfontconfig1-dev libcairo2-dev libjbig2dec0-dev libjpeg62-turbo-dev libqpdf-dev libspdlog-dev libfmt-dev libasio-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libsecret-1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libarchive-dev
  libpng-dev
)
TEST_PKGS=(
  webkit2gtk-driver xvfb xauth dbus-bin gnome-keyring libsecret-tools libglib2.0-bin
  zip unzip p7zip-full qpdf poppler-utils python3 python3-cryptography python3-argon2 python3-numpy mupdf-tools
  fonts-wqy-zenhei fonts-wqy-microhei fonts-arphic-uming fonts-arphic-ukai
  fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea tinyproxy faketime curl
  opentype-sanitizer python3-fonttools libharfbuzz-bin
  libreoffice-writer-nogui libreoffice-calc-nogui fonts-noto-cjk pandoc pcre2-utils minisign hyperfine imagemagick img2pdf libxml2-utils
  python3-uno python3-docx
  # clang: the clang_fuzz_compile test (cmake/fuzz.cmake) parses the sources with it
  clang
)

# The sanitizer and fuzz builds (docs/development.md) need clang and its libFuzzer.
FUZZ_PKGS=(clang)

want=("${BUILD_PKGS[@]}")
for arg in "$@"; do
  case "$arg" in
    --test) want+=("${TEST_PKGS[@]}") ;;
    --fuzz) want+=("${FUZZ_PKGS[@]}") ;;
  esac
done

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
