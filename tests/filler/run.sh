#!/usr/bin/env bash
# The browser extension in a headless browser:
#   tests/filler/run.sh SCRIPT BUILD_BIN SCREENSHOT_DIR
# SCRIPT is extension.mjs (Chromium) or firefox.mjs. The DevTools helpers come from
# tests/e2e; its npm package ws is installed there when it is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
e2e="$here/../e2e"
if [ ! -e "$e2e/node_modules/ws/package.json" ]; then
    (cd "$e2e" && npm install --no-audit --no-fund --loglevel=error >/dev/null)
fi
script=$1
shift
exec node "$here/$script" "$@"
