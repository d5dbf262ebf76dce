# Bash completion for rxc. It needs nothing but bash: the words come from rxc
# itself (rxc --complete WHAT), so they always match the rxc being completed.

_rxc_words() {
  local rxc=${COMP_WORDS[0]}
  # The word as typed: bash has not expanded a leading tilde in it.
  # shellcheck disable=SC2088
  [[ $rxc == "~/"* ]] && rxc=$HOME/${rxc#"~/"}
  "$rxc" --complete "$1" 2>/dev/null
}

_rxc() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    mapfile -t COMPREPLY < <(compgen -W "$(_rxc_words operations) --help --version" -- "$cur")
    return
  fi
  # bash splits "--color=al" at '=' into "--color", "=", "al".
  local option=$prev value=$cur
  [[ $cur == = ]] && value=''
  [[ $prev == = ]] && option=${COMP_WORDS[COMP_CWORD-2]}
  if [[ ($cur == = || $prev == =) && ($option == --color || $option == --colour) ]]; then
    mapfile -t COMPREPLY < <(compgen -W "auto always never" -- "$value")
    return
  fi
  case $prev in
    --syntax | --match)
      # A comma-separated list: complete its last element.
      local done=''
      [[ $cur == *,* ]] && done=${cur%,*},
      mapfile -t COMPREPLY < <(compgen -P "$done" -W "$(_rxc_words "elements:$prev")" -- "${cur##*,}")
      compopt -o nospace 2>/dev/null
      return
      ;;
    --text-file | --form | --save-form | -f | --files)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    --export)
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return
      ;;
    -e | --expression | -t | --text | --format | -m | --stop-after)
      return
      ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$(_rxc_words "${COMP_WORDS[1]}")" -- "$cur")
    [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
    return
  fi
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -F _rxc rxc
