#!/usr/bin/env bash
# rxc as a shell user meets it: in a pipeline, installed, in its manual page,
# in bash's completion and in the README's examples.
#
# usage: rxc-shell.sh CASE RXC BUILD_DIR SOURCE_DIR
set -euo pipefail
case_name=$1
rxc=$2
build_dir=$3
source_dir=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Asserts that $2 (what came out) equals $3 (what should have), naming $1.
same() {
  [ "$2" == "$3" ] || fail "$1: expected
$(printf '%s' "$3" | od -c | head -20)
got
$(printf '%s' "$2" | od -c | head -20)"
}

# Names with spaces and a newline pass through findfiles -0 and xargs -0
# intact: a name cut at the space or the newline would make cat fail.
pipeline() {
  cd "$scratch"
  mkdir 'dir with space'
  printf 'needle 1\n' >'a b.txt'
  printf 'needle 2\n' >$'new\nline.txt'
  printf 'needle 3\n' >'dir with space/c d.txt'
  printf 'hay\n' >plain.txt
  local names
  names=$("$rxc" findfiles -0 -r needle . | xargs -0 printf '<%s>')
  same "names" "$names" $'<./a b.txt><./new\nline.txt><./dir with space/c d.txt>'
  same "contents" "$("$rxc" findfiles -0 -r needle . | xargs -0 cat)" \
    $'needle 1\nneedle 2\nneedle 3'
  same "grep -l -0" "$("$rxc" grepfiles -l -0 -r needle . | xargs -0 printf '<%s>')" "$names"
}

# What `make install` runs after building, staged under DESTDIR.
install_layout() {
  DESTDIR="$scratch/stage" cmake --install "$build_dir" --prefix /usr/local >/dev/null
  local root=$scratch/stage/usr/local
  for file in bin/rxc include/RegexComponent/RegularExpression.h \
    include/RegexComponent/framework/Component.h share/man/man1/rxc.1 \
    share/bash-completion/completions/rxc share/doc/RegexComponent/LICENSE; do
    [ -f "$root/$file" ] || fail "$file is not installed"
  done
  local library config pc
  library=$(find "$root" -name 'libregexcomponent.so.*' -type f)
  config=$(find "$root" -path '*/cmake/RegexComponent/RegexComponentConfig.cmake')
  pc=$(find "$root" -path '*/pkgconfig/regexcomponent.pc')
  if [ -z "$library" ] || [ -z "$config" ] || [ -z "$pc" ]; then
    fail "library, CMake package or .pc missing"
  fi
  [ ! -e "$root/include/RegexComponent/internal" ] || fail "internal headers are installed"
  # The installed rxc finds the installed library, for linking and for palette.
  "$root/bin/rxc" --version | grep -q '^rxc ' || fail "installed rxc does not run"
  "$root/bin/rxc" palette | head -1 | grep -qF "package $(dirname "$library")/" ||
    fail "installed rxc loads another package"
}

# The page is clean for groff in its strictest warnings, and documents every
# option that rxc takes.
manual_page() {
  local page=$build_dir/tools/rxc/rxc.1 warnings text
  warnings=$(groff -man -ww -z "$page" 2>&1)
  same "groff warnings" "$warnings" ""
  text=$(groff -man -Tascii -rHY=0 -P-cbu "$page" 2>/dev/null)
  local op option
  for op in $("$rxc" --complete operations); do
    grep -qw -- "$op" <<<"$text" || fail "the page does not name the operation $op"
    for option in $("$rxc" --complete "$op"); do
      grep -qF -- "${option%=}" <<<"$text" || fail "the page does not name $option of $op"
    done
  done
}

# Completing in bash with nothing but the script and rxc on the PATH.
completion() {
  local script=$source_dir/tools/rxc/rxc.bash
  complete_words() {
    PATH="$(dirname "$rxc"):$PATH" bash --norc --noprofile -c '
      source "$1"; shift
      COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _rxc
      printf "%s\n" "${COMPREPLY[@]}"' _ "$script" "$@"
  }
  same "rxc gr" "$(complete_words rxc gr)" $'grep\ngrepfiles'
  same "--syntax" "$(complete_words rxc grep --syntax Extended,Case)" "Extended,CaseInsensitive"
  same "--color=" "$(complete_words rxc grep --color = al)" "always"
  same "-0" "$(complete_words rxc findfiles -0)" "-0"
  same "rxc sp" "$(complete_words rxc sp)" "split"
  same "--pa" "$(complete_words rxc grep --pa)" "--parts"
  bash --norc --noprofile -c 'source "$1"; complete -p rxc' _ "$script" | grep -q -- '-F _rxc' ||
    fail "the script does not register the completion"
}

# Runs each `$ command` of the README's console blocks in a copy of the
# examples and compares what it prints (both streams) with the lines below it.
readme_examples() {
  cp -r "$source_dir/examples" "$scratch/"
  cd "$scratch"
  PATH="$(dirname "$rxc"):$PATH"
  export PATH
  local in_block=0 command='' expected='' checked=0 line
  check() {
    [ -n "$command" ] || return 0
    local actual
    actual=$(bash -c "$command" 2>&1) || true
    # The blank line between two commands belongs to neither.
    expected=$(printf '%s' "$expected" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}')
    same "README: \$ $command" "$actual" "$expected"
    checked=$((checked + 1))
    command=''
  }
  while IFS= read -r line; do
    if [ "$line" == '```console' ]; then
      in_block=1
    elif [ $in_block -eq 1 ] && [ "$line" == '```' ]; then
      check
      in_block=0
    elif [ $in_block -eq 1 ] && [[ $line == '$ '* ]]; then
      check
      command=${line#'$ '}
      expected=''
    elif [ $in_block -eq 1 ]; then
      expected+=$line$'\n'
    fi
  done <"$source_dir/README.md"
  [ $checked -gt 0 ] || fail "no examples found in the README"
  echo "$checked README examples checked"
}

case $case_name in
  Pipeline) pipeline ;;
  InstallLayout) install_layout ;;
  ManualPage) manual_page ;;
  Completion) completion ;;
  ReadmeExamples) readme_examples ;;
  *) fail "unknown case $case_name" ;;
esac
