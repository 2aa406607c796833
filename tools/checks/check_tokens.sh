#!/usr/bin/env bash
# Keeps colours, style sheets and font sizes out of app/screens: they come from the theme's
# tokens (ui/theme.h) and, for an area's own measures, its <area>_style.h built from them.
set -uo pipefail
SCREENS="${1:-$(cd "$(dirname "$0")/../../app/screens" && pwd)}"
cd "$SCREENS" || exit 2

patterns=(
  'QColor\(\s*[0-9"#]'            # a colour made from numbers or a literal
  'QColor::fromRgb'
  'Qt::(white|black|red|green|blue|gray|darkGray|lightGray|yellow|cyan|magenta|transparent)\b'
  '"#[0-9A-Fa-f]{3,8}"'           # a colour literal in a string
  'setStyleSheet\s*\('
  'rgba?\('
  'setPointSize(F)?\s*\('
  'setPixelSize\s*\('
  'font-size'
)
status=0
for p in "${patterns[@]}"; do
  if out=$(grep -rnE "$p" --include='*.cpp' --include='*.h' .); then
    echo "$out" | sed 's/^/tokens: /'
    status=1
  fi
done
[ $status -eq 0 ] && echo "tokens: screens use the theme's colours, fonts and measures"
exit $status
