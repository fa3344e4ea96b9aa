#!/usr/bin/env bash
# Writes the command table as `vorla-cli commands` prints it to
# ui/src/api/command-table.json, the copy the front end checks its calls
# against. Run after changing src/ipc/command_table.cpp, then commit the file;
# test_ipc fails while the copy is out of date.
set -euo pipefail
cd "$(dirname "$0")/.."
cli="${VORLA_CLI:-build/vorla-cli}"
tmp="$(mktemp)"
trap 'rm -f "$tmp"' EXIT
"$cli" commands >"$tmp"
mv "$tmp" ui/src/api/command-table.json
trap - EXIT
echo "ui/src/api/command-table.json: $(grep -c '"name"' ui/src/api/command-table.json) commands"
