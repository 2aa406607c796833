#!/usr/bin/env bash
# Fails when a file of a lower layer of app/ includes a header of a higher one, or when the
# UI-free core includes a QtGui or QtWidgets header. Layers, lowest first:
#   core (with platform/platform.h)  <-  models  <-  services  <-  ui (ui/, widgets/,
#   platform/desktop_platform.h)  <-  screens (screens/ and the files at the top of app/)
set -uo pipefail
APP="${1:-$(cd "$(dirname "$0")/../../app" && pwd)}"
cd "$APP" || exit 2

rank_of_file() {
  case "$1" in
    platform/desktop_platform.*) echo 3 ;;
    platform/*|core/*) echo 0 ;;
    models/*) echo 1 ;;
    services/*) echo 2 ;;
    ui/*|widgets/*) echo 3 ;;
    screens/*) echo 4 ;;
    *) echo 5 ;;
  esac
}

status=0
while IFS= read -r file; do
  file="${file#./}"
  own=$(rank_of_file "$file")
  while IFS= read -r line; do
    inc=$(sed -E 's/^[0-9]+:#include "([^"]+)".*/\1/' <<<"$line")
    [ -e "$inc" ] || continue
    theirs=$(rank_of_file "$inc")
    if [ "$theirs" -gt "$own" ]; then
      echo "layer: $file includes $inc (a higher layer)"
      status=1
    fi
  done < <(grep -nE '^#include "' "$file")
  if [ "$own" -eq 0 ]; then
    if grep -nE '^#include <(QtGui|QtWidgets|QtSvg|QtPrintSupport|QtMultimedia)/|^#include <Q(Widget|Application|GuiApplication|Color|Font|Pixmap|Image|Icon|Painter|Palette|Screen|Clipboard|KeyEvent|MouseEvent|Label|PushButton|Layout|VBoxLayout|HBoxLayout|DesktopServices)>' "$file"; then
      echo "layer: $file (core) includes a GUI header"
      status=1
    fi
  fi
done < <(find . -name '*.h' -o -name '*.cpp' | sort)

[ $status -eq 0 ] && echo "layers: every include points down"
exit $status
