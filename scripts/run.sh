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

# Printing in the demo goes to the PDF queue the tests use (see README).
if command -v cupsd >/dev/null && command -v lpstat >/dev/null; then
  lpstat -r 2>/dev/null | grep -q "is running" || cupsd >/dev/null 2>&1 || true
  for _ in 1 2 3 4 5 6 7 8 9 10; do lpstat -r 2>/dev/null | grep -q "is running" && break; sleep 0.5; done
  if ! lpstat -p KavrelPDF >/dev/null 2>&1 && [ -f /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd ]; then
    lpadmin -p KavrelPDF -v cups-pdf:/ -E -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd >/dev/null 2>&1 || true
  fi
fi

PORT="${KAVREL_DEMO_PORT:-8787}"
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; }
if listening; then
  echo "run.sh: port $PORT on 127.0.0.1 is already taken (another demo store still running?)." >&2
  echo "        Stop it, or choose another port: KAVREL_DEMO_PORT=8788 scripts/run.sh" >&2
  exit 1
fi
"$BUILD/tools/fakestore/devstore" --port "$PORT" &
STORE_PID=$!
cleanup() { kill "$STORE_PID" 2>/dev/null || true; [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true; }
trap cleanup EXIT
# The app starts only once the demo store answers.
for _ in $(seq 1 100); do
  listening && break
  if ! kill -0 "$STORE_PID" 2>/dev/null; then
    echo "run.sh: the demo store stopped before it listened on port $PORT (see its message above)." >&2
    exit 1
  fi
  sleep 0.1
done
if ! listening; then
  echo "run.sh: the demo store does not listen on port $PORT after 10 seconds." >&2
  exit 1
fi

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
