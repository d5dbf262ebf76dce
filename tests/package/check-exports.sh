#!/usr/bin/env bash
# What the package's shared library exports is what the headers it installs
# declare. Installs the built package into a scratch prefix, reads the
# library's defined dynamic symbols (nm -D, demangled) and fails, naming
# them, on any symbol that is not
#   - one of the two C entries of the framework's package loader;
#   - an entry of the package's own units (the namespaces Regularexpression*);
#   - a name of the framework layer (Framework::) that its headers use;
#   - a RegexComponent:: name whose outermost name (a class, struct or
#     variable) the installed headers declare outside their internal and
#     detail namespaces;
# and on any name that holds an internal, detail or anonymous namespace
# anywhere, its template arguments included.
set -euo pipefail
library=$1
build_dir=$2
source_dir=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build_dir" --prefix "$scratch" >/dev/null

# Names declared at the top of RegexComponent by the installed headers,
# leaving out what lies in a nested internal or detail namespace.
public_names=$(cat "$scratch"/include/RegexComponent/*.h |
  awk '/^namespace (internal|detail) \{/ { skip = 1 }
       !skip { print }
       skip && /^\}  \/\/ namespace (internal|detail)/ { skip = 0 }' |
  grep -oE '\b(class|struct) [A-Za-z_][A-Za-z0-9_]*|\bextern [^;(]*;' |
  grep -oE '[A-Za-z_][A-Za-z0-9_]*;?$' | tr -d ';' | sort -u)
# Every word of the framework layer's headers (installed or not: rxc and the
# tests use all of it through the package).
framework_words=$(cat "$source_dir"/framework/include/RegexComponent/framework/*.h |
  grep -oE '[A-Za-z_][A-Za-z0-9_]*' | sort -u)

nm -D --defined-only -C "$library" | cut -d' ' -f3- |
  awk -v public="$(echo $public_names)" -v framework="$(echo $framework_words)" '
    BEGIN {
      n = split(public, p, " "); for (i = 1; i <= n; ++i) isPublic[p[i]] = 1
      n = split(framework, f, " "); for (i = 1; i <= n; ++i) isFramework[f[i]] = 1
    }
    # The entity a symbol belongs to: without the prefix of a type'"'"'s data
    # and, for a function template, without the return type its name begins
    # with (the last space outside brackets before the parameter list).
    function entity(s,   i, c, depth, start) {
      sub(/^(typeinfo name for |typeinfo for |vtable for |VTT for |guard variable for |construction vtable for |(non-)?virtual thunk to |covariant return thunk to )/, "", s)
      depth = 0; start = 1
      for (i = 1; i <= length(s); ++i) {
        c = substr(s, i, 1)
        if (depth == 0 && c == "(") break
        if (c == "<" || c == "(") ++depth
        else if (c == ">" || c == ")") --depth
        else if (c == " " && depth == 0) start = i + 1
      }
      return substr(s, start)
    }
    # The first name after `prefix` in `s`, up to the next ::, < or (.
    function outermost(s, prefix,   rest) {
      rest = substr(s, length(prefix) + 1)
      sub(/(::|<|\(| |\[).*$/, "", rest)
      return rest
    }
    function refuse(why) { print "exported, " why ": " $0; ++refused }
    {
      if ($0 == "Initialize" || $0 == "Finalize") next
      if ($0 ~ /internal::|detail::|\(anonymous namespace\)/) { refuse("internal"); next }
      e = entity($0)
      if (e ~ /^Regularexpression/) next
      if (e ~ /^Framework::/) {
        if (!(outermost(e, "Framework::") in isFramework)) refuse("not in the framework headers")
        next
      }
      if (e ~ /^RegexComponent::/) {
        if (!(outermost(e, "RegexComponent::") in isPublic)) refuse("not in the installed headers")
        next
      }
      refuse("outside the package namespaces")
    }
    END {
      if (refused) exit 1
      print NR " exported symbols, each declared by the installed headers or the framework layer"
    }'
