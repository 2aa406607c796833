#!/usr/bin/env bash
# Keeps colours, style sheets, font sizes, numeric margins and spacings, and corner radii out
# of app/screens: they come from the theme's tokens (ui/theme.h) and, for an area's own
# measures and colours, its <area>_style.h built from them.
set -uo pipefail
SCREENS="${1:-$(cd "$(dirname "$0")/../../app/screens" && pwd)}"
cd "$SCREENS" || exit 2

# Colours and type: anywhere in screens but the style headers, where an area names its own,
# and the paper renderers (*_printer.cpp), which draw in black ink at printed point sizes.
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
  if out=$(grep -rnE "$p" --include='*.cpp' --include='*.h' --exclude='*_style.h' --exclude='*_printer.cpp' .); then
    echo "$out" | sed 's/^/tokens: /'
    status=1
  fi
done

# Margins and spacings: every term is a token (0 is allowed, and so is halving or doubling a
# token); a bare number anywhere in screens, style headers included, is flagged.
if out=$(find . \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z | xargs -0 perl -ne '
    while (/\b(setContentsMargins|setSpacing|addSpacing|setHorizontalSpacing|setVerticalSpacing)\s*\(((?:[^()]|\((?2)\))*)\)/g) {
      my $args = $2;
      $args =~ s/[*\/]\s*\d+(\.\d+)?//g;          # a token halved or doubled
      $args =~ s/\b[A-Za-z_]\w*//g;               # names (a digit inside a name is no number)
      if ($args =~ /(?<![\w.])[1-9]\d*/) { print "tokens: $ARGV:$.: numeric margin or spacing: $_"; }
    }
    close ARGV if eof;'); [ -n "$out" ]; then
  echo "$out"
  status=1
fi

# Corner radii: the theme picks the desktop set once (radiusSm, radiusCard, radiusSheet).
if out=$(grep -rnE '(setRadius\(\s*[1-9][0-9.]*\s*\)|Rounded(Rect)?\(.*,\s*[1-9][0-9.]*\s*,\s*[1-9][0-9.]*\s*\)|\b\w*[Rr]adius\s*=\s*[1-9][0-9.]*\s*[;,)])' \
           --include='*.cpp' --include='*.h' .); then
  echo "$out" | sed 's/^/tokens: radius outside the theme: /'
  status=1
fi

[ $status -eq 0 ] && echo "tokens: screens use the theme's colours, fonts, spacings and radii"
exit $status
