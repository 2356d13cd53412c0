#!/usr/bin/env bash
# Builds the page into web/out/: index.html, runner.js, runner.wasm and runner.data (the assets).
# Needs scripts/setup-web once. Usage: web/build.sh [Release|Debug]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
type="${1:-Release}"
deps="${RUNNER_WEB_DEPS:-}"
if [ -z "$deps" ]; then
  if [ -d /opt/runner-web-deps/lib ]; then deps=/opt/runner-web-deps; else deps="$HOME/.cache/runner-web-deps"; fi
fi
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
emcmake cmake -S "$here" -B "$here/out" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DRUNNER_WEB_DEPS="$deps" >/dev/null
ninja -C "$here/out"
echo "web: built $here/out (serve it with: python3 $here/serve.py)"
