#!/usr/bin/env bash
# A short tour of every rxc operation on the bundled sample. Run it from the
# repository root as `make demo`, or directly with RXC pointing at the binary.
set -uo pipefail
cd "$(dirname "$0")/.."
RXC=${RXC:-build/tools/rxc/rxc}
NOTES=examples/sample/notes.txt
DATE='([0-9]{4})-([0-9]{2})-([0-9]{2})'
failures=0
bold='' plain=''
if [ -t 1 ]; then bold=$'\033[1m' plain=$'\033[0m'; fi

# Prints a command, runs it and shows its exit status. Status 2 is expected
# only where the step says so.
step() {
  local expected=$1
  shift
  printf '\n%s$ rxc' "$bold"
  printf " %q" "$@"
  printf '%s\n' "$plain"
  "$RXC" "$@"
  local status=$?
  echo "(exit status $status)"
  if { [ "$expected" = ok ] && [ "$status" -eq 2 ]; } || { [ "$expected" = error ] && [ "$status" -ne 2 ]; }; then
    echo "tour: unexpected exit status $status" >&2
    failures=$((failures + 1))
  fi
}

echo "== The subject text: $NOTES"
cat "$NOTES"

echo; echo "== Test and find a pattern"
step ok match -e 'Project' --text-file "$NOTES"
step ok matchall -e '[a-z.]+@[a-z]+\.[a-z]+' -t 'ada@example.org'
step ok search -e "$DATE" --text-file "$NOTES"
step ok search -e 'LINUS' --syntax Normal,CaseInsensitive --text-file "$NOTES"

echo; echo "== Every match, and a handler that stops the walk"
step ok grep -e '([a-z.]+)@([a-z.]+)' --text-file "$NOTES"
step ok grep -e "$DATE" --stop-after 2 --text-file "$NOTES"
step ok grep -e "$DATE" --format '$3.$2.$1' --text-file "$NOTES" --json

echo; echo "== Rewrite text"
step ok format -e '([a-z.]+)@([a-z.]+)' --format 'user $1 at $2' --text-file "$NOTES"
step ok merge -e "$DATE" --format '$3/$2/$1' --copy --text-file "$NOTES"

echo; echo "== grep's habits: the expression first, then the files"
step ok grep ERROR examples/sample/logs/app.log
step ok grep -c -i error examples/sample/logs/app.log examples/sample/logs/worker.log
step ok grep -o '[a-z.]+@[a-z.]+' "$NOTES"
step ok grepfiles -r -o 'timeout after [0-9]+s' examples/sample
printf '\n%s$ rxc findfiles -0 -r timeout examples/sample | xargs -0 wc -c%s\n' "$bold" "$plain"
"$RXC" findfiles -0 -r timeout examples/sample | xargs -0 wc -c

echo; echo "== Files named by a wildcard specification"
step ok grepfiles -e 'ERROR .*' --match MatchDefault,MatchNotDotNewline -f 'examples/sample/*.log' -r
step ok findfiles -e 'timeout' -f 'examples/sample/*' -r

echo; echo "== Form files"
cat examples/dates.form
step ok merge --form examples/dates.form --text-file "$NOTES"
form=$(mktemp)
step ok form -e 'it'"'"'s' --syntax Extended,CaseInsensitive --match MatchDefault,MatchNotDotNewline --save-form "$form"
cat "$form"
rm -f "$form"

echo; echo "== The designer's view of the package"
step ok palette
images=$(mktemp -d)
step ok resources --export "$images"
rm -rf "$images"

echo; echo "== Mistakes are reported, not crashed on"
step error search -e 'a(b' -t 'abc'
long=$(mktemp)
printf 'a%.0s' {1..3000} >"$long"
step error search -e '(a*)*(b*)*c' --text-file "$long"
rm -f "$long"

if [ "$failures" -ne 0 ]; then
  echo "tour: $failures step(s) went wrong" >&2
  exit 1
fi
echo; echo "Tour finished."
