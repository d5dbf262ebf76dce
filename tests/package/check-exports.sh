#!/usr/bin/env bash
# What the package's shared library exports is what the headers it installs
# declare. Installs the built package into a scratch prefix, reads the
# library's defined dynamic symbols (nm -D) and fails, naming them, on any
# symbol that is not
#   - one of the two C entries of the framework's package loader;
#   - in one of the package's own unit namespaces (Regularexpression*);
#   - in Framework, under a name that the framework layer's headers use;
#   - in RegexComponent, under a class or variable that the installed headers
#     declare outside their internal and detail namespaces;
# and on any symbol whose demangled name holds an internal, detail or
# anonymous namespace anywhere, its template arguments included. The
# namespace and the name below it are read from the mangled name, where they
# come first whatever the symbol is (a function template's demangled name
# begins with its return type instead).
set -euo pipefail
library=$1
build_dir=$2
source_dir=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build_dir" --prefix "$scratch" >/dev/null

# Classes, structs and variables declared by the installed headers of the
# component, leaving out what lies in a nested internal or detail namespace;
# "operator" when they declare an operator.
public_names=$(cat "$scratch"/include/RegexComponent/*.h |
  awk '/^namespace (internal|detail) \{/ { skip = 1 }
       !skip { print }
       skip && /^\}  \/\/ namespace (internal|detail)/ { skip = 0 }' |
  grep -oE '\b(class|struct) [A-Za-z_][A-Za-z0-9_]*|\bextern [^;(]*;|\boperator\b' |
  grep -oE '[A-Za-z_][A-Za-z0-9_]*;?$' | tr -d ';' | sort -u)
# Every word of the framework layer's headers (installed or not: rxc and the
# tests use all of it through the package).
framework_words=$(cat "$source_dir"/framework/include/RegexComponent/framework/*.h |
  grep -oE '[A-Za-z_][A-Za-z0-9_]*' | sort -u)

nm -D --defined-only "$library" | awk '{ print $3 }' >"$scratch/mangled"
c++filt <"$scratch/mangled" >"$scratch/demangled"
paste "$scratch/mangled" "$scratch/demangled" |
  awk -F '\t' -v public="$(echo $public_names)" -v framework="$(echo $framework_words)" '
    BEGIN {
      n = split(public, p, " "); for (i = 1; i <= n; ++i) isPublic[p[i]] = 1
      n = split(framework, f, " "); for (i = 1; i <= n; ++i) isFramework[f[i]] = 1
    }
    # Reads one <length><identifier> name at the front of `rest`, or an
    # operator (two lower-case letters), into `name`; false for anything else
    # (a standard-library abbreviation such as St).
    function readName(   digits) {
      if (rest ~ /^[a-z][a-z]/) { name = "operator"; rest = substr(rest, 3); return 1 }
      if (rest !~ /^[0-9]/) return 0
      digits = rest; sub(/[^0-9].*$/, "", digits)
      name = substr(rest, length(digits) + 1, digits + 0)
      rest = substr(rest, length(digits) + 1 + digits)
      return 1
    }
    function refuse(why) { print "exported, " why ": " $2; ++refused }
    {
      if ($1 == "Initialize" || $1 == "Finalize") next
      if ($2 ~ /internal::|detail::|\(anonymous namespace\)/) { refuse("internal"); next }
      # _Z, then type information (TI, TS), a virtual table (TV) or a guard
      # variable (GV), a function-local entity (Z), a nested name (N) and
      # its qualifiers (K, V, r), then the namespace.
      rest = $1
      if (!sub(/^_Z/, "", rest)) { refuse("not a C++ name of the package"); next }
      sub(/^(TI|TS|TV|GV)/, "", rest); sub(/^Z/, "", rest); sub(/^N/, "", rest)
      sub(/^[KVr]+/, "", rest)
      if (!readName()) { refuse("outside the package namespaces"); next }
      space = name
      if (space ~ /^Regularexpression/) next
      if (space != "Framework" && space != "RegexComponent") {
        refuse("outside the package namespaces"); next
      }
      if (!readName()) { refuse("outside the package namespaces"); next }
      if (space == "Framework" && !(name in isFramework)) refuse("not in the framework headers")
      if (space == "RegexComponent" && !(name in isPublic)) refuse("not in the installed headers")
    }
    END {
      if (refused) exit 1
      print NR " exported symbols, each declared by the installed headers or the framework layer"
    }'
