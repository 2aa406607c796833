#!/usr/bin/env bash
# Sets up the machine, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

# Every core by default; KAVREL_TEST_JOBS=2 scripts/test.sh leaves the others free.
JOBS="${KAVREL_TEST_JOBS:-$(nproc)}"
if ! [[ "$JOBS" =~ ^[1-9][0-9]*$ ]]; then
  echo "test.sh: KAVREL_TEST_JOBS must be a whole number of at least 1, not '$JOBS'." >&2
  exit 1
fi

bash scripts/setup.sh

# The printing tests print to a CUPS-PDF queue: start the scheduler and add the queue when
# they are missing. Where this cannot be done, those tests skip and say why.
if command -v cupsd >/dev/null && command -v lpstat >/dev/null; then
  lpstat -r 2>/dev/null | grep -q "is running" || cupsd >/dev/null 2>&1 || true
  for _ in 1 2 3 4 5 6 7 8 9 10; do lpstat -r 2>/dev/null | grep -q "is running" && break; sleep 0.5; done
  if ! lpstat -p KavrelPDF >/dev/null 2>&1 && [ -f /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd ]; then
    lpadmin -p KavrelPDF -v cups-pdf:/ -E -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd >/dev/null 2>&1 || true
  fi
fi

export CCACHE_BASEDIR="$ROOT"
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_NOHASHDIR=1
BUILD="${KAVREL_TEST_BUILD_DIR:-$ROOT/build-test}"

# -Og and line tables only: the sanitizers' reports keep their files and lines, and the build
# costs two fifths less CPU than -O1 with full debugging information. CMake's Debug type adds -g
# after any flag given here, hence the Debug flags themselves.
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKAVREL_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS="-Og" -DCMAKE_CXX_FLAGS_DEBUG="-g1" >/dev/null
ninja -C "$BUILD" -j "$JOBS"
cd "$BUILD"
ctest --output-on-failure -j "$JOBS" "$@"
