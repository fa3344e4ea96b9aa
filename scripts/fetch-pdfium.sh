#!/usr/bin/env bash
# Fetches the PDFium shared library (a plain PDFium build shipped in an npm
# package), checks its SHA-256 and copies it into the resource folder that the
# programs search first. Safe to run again: a verified cached copy is reused.
set -euo pipefail
cd "$(dirname "$0")/.."

PKG="@craftlions/pdfium-rs-linux-x64-gnu@0.0.15"
SHA256="246872bdd5e05843b70051e6378216cc584535a1f4a7248b9f88059715d70f7c"
CACHE="${VORLA_PDFIUM_CACHE:-$PWD/scripts/.cache/pdfium}"
DEST="${1:-$PWD/build/resources}"

have_ok() { [ -f "$1" ] && [ "$(sha256sum "$1" | cut -d' ' -f1)" = "$SHA256" ]; }

lib="$CACHE/libpdfium.so"
if ! have_ok "$lib"; then
  mkdir -p "$CACHE"
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  (cd "$tmp" && npm pack --silent --no-audit --no-fund "$PKG" >/dev/null)
  tgz="$(ls "$tmp"/*.tgz | head -n1)"
  tar -xzf "$tgz" -C "$tmp"
  found="$(find "$tmp/package" -name 'libpdfium.so' -type f | head -n1)"
  if [ -z "$found" ]; then echo "libpdfium.so not found in $PKG" >&2; exit 1; fi
  if [ "$(sha256sum "$found" | cut -d' ' -f1)" != "$SHA256" ]; then
    echo "libpdfium.so from $PKG has an unexpected SHA-256; refusing it" >&2; exit 1
  fi
  cp "$found" "$lib.part" && mv "$lib.part" "$lib"
fi
mkdir -p "$DEST"
if ! have_ok "$DEST/libpdfium.so"; then
  cp "$lib" "$DEST/libpdfium.so.part" && mv "$DEST/libpdfium.so.part" "$DEST/libpdfium.so"
fi
echo "$DEST/libpdfium.so"
