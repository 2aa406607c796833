#!/usr/bin/env bash
# Cross-compiles the Windows host with MinGW-w64 and runs its checks under Wine:
#   1. compiles every Qt-free source of the host (warnings are errors) and the resource script;
#   2. links the host program against a stand-in engine and runs it: with no engine it must
#      take the Win32 start-up steps and exit with 1;
#   3. builds and runs host_win_test.exe, the checks of the host's helpers;
#   4. when Qt's headers are present, syntax-checks the Qt engine file against them.
# Exits 0 only when everything passes; exits 0 with a "skipped:" line when the tools are missing.
# Usage: host/win/check.sh        (no arguments; KEEP_WORK=1 keeps the build folder)
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
APP_DIR=$(cd "$HERE/../../app" && pwd)

CXX=${MINGW_CXX:-x86_64-w64-mingw32-g++}
WINDRES=${MINGW_WINDRES:-x86_64-w64-mingw32-windres}

if ! command -v "$CXX" >/dev/null 2>&1 || ! command -v "$WINDRES" >/dev/null 2>&1; then
    echo "skipped: no mingw/wine ($CXX or $WINDRES not found)"
    exit 0
fi

find_wine() {
    local candidate
    for candidate in wine64 wine /usr/lib/wine/wine64 /usr/lib64/wine/wine64 /opt/wine-stable/bin/wine64; do
        if command -v "$candidate" >/dev/null 2>&1; then
            command -v "$candidate"
            return 0
        fi
    done
    return 1
}
WINE=$(find_wine || true)
WINESERVER=""
if [ -n "$WINE" ]; then
    WINESERVER=$(command -v "$(dirname "$WINE")/wineserver" 2>/dev/null || command -v wineserver 2>/dev/null || true)
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/host_win_check.XXXXXX")
export WINEPREFIX="$WORK/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono/Gecko install prompts in the new prefix

cleanup() {
    # Stops what this script started in its own prefix, then removes the prefix.
    if [ -n "$WINESERVER" ] && [ -d "$WINEPREFIX" ]; then
        "$WINESERVER" -k >/dev/null 2>&1 || true
    fi
    if [ "${KEEP_WORK:-0}" = "1" ]; then
        echo "build folder kept: $WORK"
    else
        rm -rf "$WORK"
    fi
}
trap cleanup EXIT

step() { echo "== $*"; }

# No UNICODE, NOMINMAX or WIN32_LEAN_AND_MEAN: the sources call the W functions by name and
# include what they use, so they build whatever the including project defines.
CXXFLAGS=(-std=c++20 -municode -O1 -Wall -Wextra -Werror)
LIBS=(-luser32 -lgdi32 -lshell32 -lole32 -ldwmapi -ladvapi32)

step "compile (Qt-free host sources, tests, resources) with $("$CXX" -dumpversion)"
for source in host_util win32_window engine_window main tests/stub_engine tests/host_win_test; do
    "$CXX" "${CXXFLAGS[@]}" -c "$HERE/$source.cpp" -o "$WORK/$(basename "$source").o"
    echo "   ok  $source.cpp"
done
(cd "$HERE" && "$WINDRES" -I"$HERE" kavrel_mobile.rc -O coff -o "$WORK/kavrel_mobile_res.o")
echo "   ok  kavrel_mobile.rc"

step "link"
"$CXX" -municode -static "$WORK/host_win_test.o" "$WORK/host_util.o" \
    -o "$WORK/host_win_test.exe" "${LIBS[@]}"
echo "   ok  host_win_test.exe"
"$CXX" -municode -mwindows -static "$WORK/main.o" "$WORK/win32_window.o" "$WORK/engine_window.o" \
    "$WORK/host_util.o" "$WORK/stub_engine.o" "$WORK/kavrel_mobile_res.o" \
    -o "$WORK/kavrel_mobile.exe" "${LIBS[@]}"
echo "   ok  kavrel_mobile.exe (stand-in engine)"

qt_syntax_check() {
    local qt_headers qcoro=/usr/include/qcoro6 json=/usr/include/nlohmann
    qt_headers=$(qtpaths6 --query QT_INSTALL_HEADERS 2>/dev/null ||
                 pkg-config --variable=includedir Qt6Core 2>/dev/null || true)
    if [ -z "$qt_headers" ] || [ ! -d "$qt_headers/QtWidgets" ] || [ ! -d "$qcoro" ] || [ ! -d "$json" ]; then
        echo "   skipped: Qt 6, QCoro or nlohmann-json headers not found"
        return 0
    fi
    # Only nlohmann's folder, not all of /usr/include: the host's C headers must not mix in.
    mkdir -p "$WORK/include"
    ln -s "$json" "$WORK/include/nlohmann"
    "$CXX" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -Wno-attributes \
        -DUNICODE -D_UNICODE -DQT_NO_KEYWORDS \
        -I"$qt_headers" -I"$qt_headers/QtCore" -I"$qt_headers/QtGui" -I"$qt_headers/QtWidgets" \
        -I"$qcoro" -I"$qcoro/QCoro" -I"$qcoro/qcoro" -I"$WORK/include" -I"$APP_DIR" \
        "$HERE/qt_engine.cpp"
    echo "   ok  qt_engine.cpp"
}
step "syntax check of the Qt engine (this machine's Qt headers)"
qt_syntax_check

if [ -z "$WINE" ]; then
    echo "skipped: no mingw/wine (wine not found; compiled and linked only, nothing run)"
    exit 0
fi

step "wine: creating a fresh prefix with $WINE (the first start takes a while)"
if ! timeout 300 "$WINE" wineboot --init >"$WORK/wineboot.log" 2>&1; then
    cat "$WORK/wineboot.log"
    echo "FAILED: wine could not create its prefix"
    exit 1
fi

step "run host_win_test.exe"
status=0
(cd "$WORK" && timeout 120 "$WINE" host_win_test.exe alpha "beta gamma") || status=$?
if [ "$status" -ne 0 ]; then
    echo "FAILED: host_win_test.exe exited with $status"
    exit 1
fi

step "run kavrel_mobile.exe with the stand-in engine (must exit with 1)"
status=0
(cd "$WORK" && timeout 120 "$WINE" kavrel_mobile.exe --probe "two words") || status=$?
if [ "$status" -ne 1 ]; then
    echo "FAILED: kavrel_mobile.exe exited with $status, expected 1"
    exit 1
fi
echo "   ok  exited with 1"

echo "host/win check: passed"
