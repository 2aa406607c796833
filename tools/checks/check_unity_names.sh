#!/usr/bin/env bash
# Usage: check_unity_names.sh <source root> <source>...
# The sources of one unity-built target are compiled a few at a time as one translation unit,
# so what each file keeps to itself (anonymous namespaces, static functions and variables) meets
# the file-local names of its neighbours. The same name in two files is either an error or,
# worse, an overload the neighbour's calls may silently pick instead of their own; and a
# file-scope `using namespace N;` or `using N::x;` lets those names into the files after it. Fails when
# - two files of the target define the same file-local name in the same namespace, or
# - a file-local name equals a name declared in a namespace that a file of the target takes in
#   with `using namespace` (the namespace's members are read from the headers under <source root>),
#   or a name that a file of the target takes in with a using-declaration (`using ns::name;`).
# Sources outside <source root> (generated ones, which are never batched) are not looked at.
# Which files share a batch changes as files come and go, so the names must differ target-wide.
set -uo pipefail
if [ $# -lt 2 ]; then echo "usage: $0 <source root> <source>..." >&2; exit 2; fi
ROOT="$(cd "$1" && pwd)" || exit 2; shift
command -v ctags >/dev/null || { echo "unity names: ctags (universal-ctags) is missing" >&2; exit 2; }

sources=()
for f in "$@"; do
  case "$f" in *.cpp|*.cc|*.cxx|*.h) ;; *) continue ;; esac
  [ -f "$f" ] || continue
  case "$(cd "$(dirname "$f")" && pwd)/" in "$ROOT"/*) sources+=("$f") ;; esac
done
[ ${#sources[@]} -gt 0 ] || { echo "unity names: no source under $ROOT" >&2; exit 2; }

{
  # Tags of the sources, each line prefixed "S".
  ctags -f - --language-force=c++ --fields=+KZ --fields-c++=+{properties} --extras=-q "${sources[@]}" |
    sed 's/^/S\t/'
  # Tags of the headers, for the members of namespaces taken in with `using namespace`.
  find "$ROOT" -name '*.h' -print0 | sort -z |
    xargs -0 -r ctags -f - --language-force=c++ --kinds-c++=+px --fields=+KZ --extras=-q | sed 's/^/H\t/'
  # The using-directives at file scope.
  { grep -HnE '^using (namespace )?[A-Za-z_][A-Za-z0-9_:]*;' "${sources[@]}" /dev/null || true; } | sed 's/^/U\t/'
} | awk -F'\t' '
function fieldsOf(line,   i) {  # kind, scope and properties of a tag line (the pattern may hold tabs)
  kind = ""; scope = ""; props = ""
  rest = line; sub(/^.*;"\t/, "", rest)
  n = split(rest, f, "\t")
  kind = f[1]
  for (i = 2; i <= n; i++) {
    if (f[i] ~ /^scope:/) { scope = f[i]; sub(/^scope:/, "", scope) }
    else if (f[i] ~ /^properties:/) { props = f[i]; sub(/^properties:/, "", props) }
  }
}
# The namespace path of a scope without its anonymous parts, and whether one was anonymous.
function plain(path,   parts, n, i, out) {
  anon = 0; out = ""
  n = split(path, parts, "::")
  for (i = 1; i <= n; i++) {
    if (parts[i] ~ /^__anon/) { anon = 1; continue }
    out = out (out == "" ? "" : "::") parts[i]
  }
  return out
}
$1 == "U" {
  file = $2; sub(/:[0-9]+:.*/, "", file)
  what = $2; sub(/^[^:]*:[0-9]+:using /, "", what); sub(/;.*/, "", what)
  if (what ~ /^namespace /) {
    ns = what; sub(/^namespace /, "", ns)
    taken[ns] = taken[ns] (taken[ns] == "" ? "" : ", ") file
  } else if (what ~ /::/) {  # a using-declaration: `using AppTheme::Tone;`
    name = what; sub(/^.*::/, "", name)
    declared[name] = declared[name] (declared[name] == "" ? "" : ", ") file " (" what ")"
  }
  next
}
{
  line = $0; sub(/^[SH]\t/, "", line)
  split(line, t, "\t"); name = t[1]; file = t[2]
  if (name ~ /^__anon/) next
  fieldsOf(line)
  if (kind !~ /^(function|prototype|variable|externvar|class|struct|union|enum|typedef|alias)$/) next
  skind = scope; sub(/:.*/, "", skind)
  spath = scope; sub(/^[a-z]+:/, "", spath)
  if (skind != "namespace" && scope != "") next
  ns = plain(spath)
  # Members of named namespaces, for the using-directives (which take in what the anonymous
  # namespaces inside them hold too).
  if (ns != "") member[ns "::" name] = file
  if ($1 != "S") next
  local = anon || (props ~ /(^|,)static(,|$)/)
  if (!local) next
  key = ns "::" name
  if (seen[key, file]++) next
  owners[key] = owners[key] (owners[key] == "" ? "" : " ") file
  count[key]++
  localName[key] = name; localNs[key] = ns
  if (kind ~ /^(function|prototype)$/) helper[key] = 1
}
END {
  for (key in count) {
    if (count[key] > 1) {
      printf "unity: %s is file-local in more than one file: %s\n", (localNs[key] == "" ? "" : localNs[key] "::") localName[key], owners[key]
      if (key in helper)
        printf "  a helper that two files need belongs in the kit (app/kit, or app/widgets for a control): move one copy there and call it from both; a different helper that only shares the name gets a name of its own\n"
      bad = 1
    }
    # A name taken in at file scope meets file-local names and the global functions of the
    # files after it alike.
    if (localNs[key] == "" && (localName[key] in declared)) {
      printf "unity: %s (file-local in %s) is also taken in with a using-declaration by %s\n", localName[key], owners[key], declared[localName[key]]
      bad = 1
    }
    for (ns in taken) {
      # A directive inside a named namespace is not looked at: the ones in the program are at
      # the top of their files.
      if (localNs[key] == "" && ((ns "::" localName[key]) in member) && !told[ns, localName[key]]++) {
        printf "unity: %s (file-local in %s) is also %s::%s, taken in with using namespace by %s\n", localName[key], owners[key], ns, localName[key], taken[ns]
        bad = 1
      }
    }
  }
  if (!bad) print "unity names: no file-local name is shared between files of the target"
  exit bad
}'
