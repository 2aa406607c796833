#!/usr/bin/env bash
# Fails when a file of a lower layer of app/ includes a header of a higher one, when one screen
# area includes another (what two areas share lives in screens/common/; an area's
# <area>_routes.h is open to all, to open its screens, and its <area>_exports.h to use what it
# lends other areas), or when the UI-free
# core includes a QtGui or QtWidgets header. Layers, lowest first:
#   core (with platform/platform.h)  <-  models  <-  services  <-  ui base (ui/,
#   platform/desktop_platform.h)  <-  widgets  <-  the screen kit (kit/)  <-  screens
#   (screens/ and the files at the top of app/)
# The plugins (plugins/) hold the libraries that are loaded on first use: nothing outside them
# includes a plugin's file, or that library would be linked into the module and loaded at
# start-up; a plugin includes only the platform interfaces.
set -uo pipefail
APP="${1:-$(cd "$(dirname "$0")/../../app" && pwd)}"
cd "$APP" || exit 2

find . \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z | xargs -0 grep -HnE '^#include [<"]' |
awk -v gui='^#include <(QtGui|QtWidgets|QtSvg|QtPrintSupport|QtMultimedia)/|^#include <Q(Widget|Application|GuiApplication|Color|Font|Pixmap|Image|Icon|Painter|Palette|Screen|Clipboard|KeyEvent|MouseEvent|Label|PushButton|Layout|VBoxLayout|HBoxLayout|DesktopServices)>' '
function rank(path) {
  sub(/^\.\//, "", path)
  if (path ~ /^platform\/desktop_/) return 3
  if (path ~ /^(platform|core)\//) return 0
  if (path ~ /^models\//) return 1
  if (path ~ /^services\//) return 2
  if (path ~ /^kit\//) return 5
  if (path ~ /^ui\//) return 3
  if (path ~ /^widgets\//) return 4
  if (path ~ /^screens\//) return 6
  return 7
}
# The area of a screens file ("" for the files at the top of screens/, which join the areas).
function area(path,   parts) {
  sub(/^\.\//, "", path)
  if (split(path, parts, "/") < 3 || parts[1] != "screens") return ""
  return parts[2]
}
{
  file = $0; sub(/:.*/, "", file)
  line = $0; sub(/^[^:]*:[0-9]+:/, "", line)
  own = rank(file)
  if (line ~ /^#include "/) {
    inc = line; sub(/^#include "/, "", inc); sub(/".*/, "", inc)
    if (inc ~ /^(core|models|services|ui|widgets|kit|screens|platform)\// && rank(inc) > own) {
      printf "layer: %s includes %s (a higher layer)\n", substr(file, 3), inc; bad = 1
    }
    if (inc ~ /^plugins\// && file !~ /^\.\/plugins\//) {
      printf "layer: %s includes %s (a plugin: loaded on first use, never linked)\n", substr(file, 3), inc; bad = 1
    }
    if (file ~ /^\.\/plugins\// && inc ~ /^(core|models|services|ui|widgets|kit|screens)\//) {
      printf "layer: %s includes %s (a plugin knows only the platform interfaces)\n", substr(file, 3), inc; bad = 1
    }
    from = area(file); to = area(inc)
    # The doors of an area: its routes header opens its screens, its exports header lends what other
    # areas use of it. Each is named after its own area.
    door = inc; sub(/^screens\/[^\/]+\//, "", door)
    if (from != "" && to != "" && to != from && to != "common" && door != to "_routes.h" && door != to "_exports.h") {
      printf "layer: %s includes %s (another area: use its <area>_exports.h, or shared code goes in screens/common)\n", substr(file, 3), inc; bad = 1
    }
  } else if (own == 0 && line ~ gui) {
    printf "layer: %s (core) includes a GUI header: %s\n", substr(file, 3), line; bad = 1
  }
}
END { if (!bad) print "layers: every include points down, and no area includes another but through its doors"; exit bad }'
