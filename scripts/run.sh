#!/usr/bin/env bash
# Sets up the machine, builds the app, starts the local demo store on 127.0.0.1 and
# runs the app against it (under Xvfb when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

bash scripts/setup.sh

export CCACHE_BASEDIR="$ROOT"
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_NOHASHDIR=1
BUILD="$ROOT/build-run"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAVREL_BUILD_TESTS=OFF -DKAVREL_BUILD_BENCH=OFF >/dev/null
ninja -C "$BUILD" kavrel_mobile devstore

PORT="${KAVREL_DEMO_PORT:-8787}"
"$BUILD/tools/fakestore/devstore" --port "$PORT" &
STORE_PID=$!
cleanup() { kill "$STORE_PID" 2>/dev/null || true; [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true; }
trap cleanup EXIT
sleep 0.5

export KAVREL_API_ORIGIN="http://127.0.0.1:$PORT"
export KAVREL_APP_SUPPORT_DIR="${KAVREL_APP_SUPPORT_DIR:-$ROOT/.demo-data}"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running the app under Xvfb on :99 (take screenshots with: DISPLAY=:99 import -window root shot.png)"
  Xvfb :99 -screen 0 1600x1000x24 >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=:99
  sleep 1
fi

"$BUILD/host/kavrel_mobile" "$@"
