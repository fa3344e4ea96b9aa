#!/usr/bin/env bash
# Makes the release archive vorla-<v>-linux-x86_64.tar.gz from a build tree and
# signs it with minisign; the signed comment "version:<v> file:<name>" ties the
# bytes to their version and file name (the update feed itself is unsigned).
#
#   scripts/package.sh [--build DIR] [--out DIR] [--key SECRET_KEY_FILE] [--url-base URL]
#
# The secret key stays outside the repository (its path comes from --key or
# VORLA_SIGN_KEY). With --url-base the feed entry <name>.feed.json is written
# too: {"version","notes","pub_date","platforms":{"linux-x86_64":{"url","signature"}}}.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build"
out="$here/dist"
key="${VORLA_SIGN_KEY:-}"
url_base=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --key) key="$2"; shift 2 ;;
    --url-base) url_base="$2"; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

version="$("$build/vorla" --version)"
name="vorla-$version-linux-x86_64.tar.gz"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
top="$stage/vorla-$version"
mkdir -p "$top/bin" "$top/resources" "$top/icons"
install -m 0755 "$build/vorla" "$build/vorla-cli" "$top/bin/"
# Regular files only: the installer refuses links inside a package.
if [ -d "$build/resources" ]; then
  (cd "$build/resources" && find . -type f -print0 | while IFS= read -r -d '' f; do
     mkdir -p "$top/resources/$(dirname "$f")"
     cp -L "$f" "$top/resources/$f"
   done)
fi
install -m 0644 "$here/ui/public/apple-touch-icon.png" "$top/icons/vorla.png"
cat > "$top/vorla.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=墨衡文枢
Comment=标书写作工作台
Exec=vorla
Icon=vorla
Terminal=false
Categories=Office;
DESKTOP

mkdir -p "$out"
tar --owner=0 --group=0 --numeric-owner -czf "$out/$name" -C "$stage" "vorla-$version"
echo "$out/$name"

if [ -n "$key" ]; then
  minisign -S -s "$key" -t "version:$version file:$name" -x "$out/$name.minisig" -m "$out/$name" >/dev/null
  echo "$out/$name.minisig"
  if [ -n "$url_base" ]; then
    sig="$(base64 -w0 "$out/$name.minisig")"
    date="$(date -u +%Y-%m-%dT%H:%M:%SZ)"
    printf '{"version":"%s","notes":"","pub_date":"%s","platforms":{"linux-x86_64":{"url":"%s/%s","signature":"%s"}}}\n' \
      "$version" "$date" "${url_base%/}" "$name" "$sig" > "$out/$name.feed.json"
    echo "$out/$name.feed.json"
  fi
fi
