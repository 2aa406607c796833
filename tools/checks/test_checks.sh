#!/usr/bin/env bash
# The layer and token checks must pass on the program and fail on each planted fault: an
# upward include (widgets -> kit, ui base -> widgets, core -> desktop platform), one area
# including another (but for its routes and exports headers), a plugin included from the module or including the module, a numeric
# margin, a numeric spacing, a radius outside the theme and a colour literal in a screen; and
# the unity names check on file-local names that would meet in one translation unit.
set -uo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
APP="${1:-$HERE/../../app}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/app"
(cd "$APP" && find . \( -name '*.h' -o -name '*.cpp' \) -print0 | tar --null -T - -cf -) | tar -C "$WORK/app" -xf -

failures=0
expect() {  # expect pass|fail <what> <check> <dir> [<file>...]
  local want="$1" what="$2" check="$3" got
  shift 3
  if bash "$HERE/$check" "$@" >"$WORK/out" 2>&1; then got=pass; else got=fail; fi
  if [ "$got" != "$want" ]; then
    echo "FAILED: $what: the check should $want but did $got"; cat "$WORK/out"; failures=$((failures + 1))
  else
    echo "ok: $what ($check: $got)"
  fi
}
plant() {  # plant <file> <line>: appends a line, remembering the file's text
  cp "$WORK/app/$1" "$WORK/saved"; printf '%s\n' "$2" >>"$WORK/app/$1"
}
unplant() { cp "$WORK/saved" "$WORK/app/$1"; }

expect pass "the program as it is" check_layers.sh "$WORK/app"
expect pass "the program as it is" check_tokens.sh "$WORK/app/screens"

cases=(
  "check_layers.sh|widgets/card_frame.h|#include \"kit/page.h\"|a widget including the kit"
  "check_layers.sh|ui/snack.cpp|#include \"widgets/card_frame.h\"|the ui base including a widget"
  "check_layers.sh|services/pos_service.cpp|#include \"ui/theme.h\"|a service including the ui"
  "check_layers.sh|screens/orders/orders_screen.cpp|#include \"screens/products/products_style.h\"|one area including another"
  "check_layers.sh|screens/common/card_ui.cpp|#include \"screens/customers/customers_style.h\"|common code including an area"
  "check_layers.sh|screens/analytics/analytics_charts.cpp|#include \"plugins/charts/charts_plugin.cpp\"|a screen including a plugin"
  "check_layers.sh|plugins/charts/charts_plugin.cpp|#include \"ui/theme.h\"|a plugin including the ui"
  "check_layers.sh|platform/platform.h|#include \"platform/desktop_plugins.h\"|the core including a desktop implementation"
  "check_tokens.sh|orders/orders_screen.cpp|void f(QVBoxLayout* l) { l->setContentsMargins(0, 10, 0, 10); }|a numeric margin"
  "check_tokens.sh|orders/orders_screen.cpp|void f(QVBoxLayout* l) { l->setSpacing(AppTheme::space::sm + 2); }|a number added to a token"
  "check_tokens.sh|orders/orders_style.h|constexpr int gap = 0; inline void g(QBoxLayout* l) { l->addSpacing(6); }|a numeric spacing in a style header"
  "check_tokens.sh|orders/orders_screen.cpp|void f(CardFrame* c) { c->setRadius(14); }|a radius outside the theme"
  "check_tokens.sh|orders/orders_screen.cpp|void f(QPainter& p) { p.drawRoundedRect(QRectF(), 10, 10); }|a painted radius outside the theme"
  "check_tokens.sh|orders/orders_screen.cpp|const QColor kRed = QColor::fromRgba(0xFFFF0000);|a colour literal in a screen"
)
for c in "${cases[@]}"; do
  IFS='|' read -r check file line what <<<"$c"
  base="$WORK/app"; [ "$check" = check_tokens.sh ] && base="$WORK/app/screens"
  rel="$file"; [ "$check" = check_tokens.sh ] && rel="screens/$file"
  plant "$rel" "$line"
  expect fail "$what" "$check" "$base"
  unplant "$rel"
done

# An area opens the screens of another through that area's routes header, uses what it lends
# through its exports header, and reaches nothing else of it (see "one area including another"
# above).
plant screens/orders/orders_screen.cpp '#include "screens/products/products_routes.h"'
expect pass "an area including the routes header of another" check_layers.sh "$WORK/app"
unplant screens/orders/orders_screen.cpp
mkdir -p "$WORK/app/screens/products" && : >"$WORK/app/screens/products/products_exports.h"
plant screens/orders/orders_screen.cpp '#include "screens/products/products_exports.h"'
expect pass "an area including the exports header of another" check_layers.sh "$WORK/app"
unplant screens/orders/orders_screen.cpp
# A door is named after its own area: another area's name on it opens nothing.
plant screens/orders/orders_screen.cpp '#include "screens/products/pricing_exports.h"'
expect fail "an exports header named after another area" check_layers.sh "$WORK/app"
unplant screens/orders/orders_screen.cpp
rm -f "$WORK/app/screens/products/products_exports.h"

# Allowed forms stay allowed: zero, a halved token, a round dot.
plant screens/orders/orders_screen.cpp 'void f(QVBoxLayout* l, CardFrame* c) { l->setContentsMargins(0, 0, 0, 0); l->setSpacing(AppTheme::space::sm / 2); c->setRound(); c->setRadius(0); }'
expect pass "zero, a halved token and a round dot" check_tokens.sh "$WORK/app/screens"
unplant screens/orders/orders_screen.cpp

# The unity names check, on files of their own: a helper in two files (an overload the second
# file's calls could pick), a type in two files, a file-local name that another file's `using
# namespace` or using-declaration brings in, and a static function in two files fail; the same names in different
# named namespaces, or in classes, pass.
U="$WORK/unity"
mkdir -p "$U"
printf 'namespace shared {\nint pick(int v);\nconstexpr int kGap = 4;\n}\n' >"$U/shared.h"
unity_case() {  # unity_case pass|fail <what> <a.cpp text> <b.cpp text>
  printf '%b\n' "$3" >"$U/a.cpp"; printf '%b\n' "$4" >"$U/b.cpp"
  expect "$1" "$2" check_unity_names.sh "$U" "$U/a.cpp" "$U/b.cpp" "$U/shared.h"
}
unity_case pass "distinct file-local names" \
  'namespace {\nint twice(int v) { return 2 * v; }\n}' 'namespace {\ndouble half(double v) { return v / 2; }\n}'
unity_case fail "one helper name in two files" \
  'namespace {\nint scaled(int v) { return 2 * v; }\n}' 'namespace {\ndouble scaled(double v) { return v / 2; }\n}'
if ! grep -q "belongs in the kit" "$WORK/out"; then
  echo "FAILED: one helper name in two files: the message does not send the helper to the kit"; cat "$WORK/out"; failures=$((failures + 1))
fi
unity_case fail "one file-local type name in two files" \
  'namespace {\nstruct Row { int a; };\n}' 'namespace {\nstruct Row { double b; };\n}'
unity_case fail "one static function name in two files" \
  'static int count(int v) { return v; }' 'static int count(int v) { return v + 1; }'
unity_case fail "a file-local name another file takes in with using namespace" \
  '#include "shared.h"\nusing namespace shared;\nint f() { return kGap; }' 'namespace {\nint pick(long v) { return int(v); }\n}'
unity_case fail "a file-local name another file takes in with a using-declaration" \
  '#include "shared.h"\nusing shared::pick;\nint f() { return pick(1); }' 'namespace {\nstruct pick { int a; };\n}'
unity_case fail "a file-local name another file takes in from its own namespace with using namespace" \
  'namespace table { namespace {\nint width() { return 4; }\n} }\nnamespace {\nusing namespace table;\n}' \
  'namespace {\nint width(int v) { return v; }\n}'
unity_case pass "one name in two named namespaces and in a class" \
  'namespace one { namespace {\nint scaled(int v) { return v; }\n} }\nstruct A { static int scaled(int v); };' \
  'namespace two { namespace {\nint scaled(int v) { return v; }\n} }'

[ $failures -eq 0 ] && echo "checks: every planted fault is caught"
exit $(( failures > 0 ))
