#!/usr/bin/env bash
# Builds the page in web/build/ and puts what is served in web/out/: index.html, index.js,
# index.wasm, index.data (the assets), the web app manifest, its icons and the service worker.
# Needs scripts/setup-web once. Usage: web/build.sh [Release|Debug]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
type="${1:-Release}"
deps="${RUNNER_WEB_DEPS:-}"
if [ -z "$deps" ]; then
  if [ -d /opt/runner-web-deps/lib ]; then deps=/opt/runner-web-deps; else deps="$HOME/.cache/runner-web-deps"; fi
fi
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
emcmake cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DRUNNER_WEB_DEPS="$deps" \
  -DRUNNER_WEB_SERVED="$here/out" >/dev/null
ninja -C "$here/build" -j"${RUNNER_WEB_JOBS:-6}"
echo "web: built in $here/build, served folder $here/out (serve it with: python3 $here/serve.py)"
