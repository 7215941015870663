# bash completion for leafscope: its options, the values of --lang, --encoding and --side, and files (or
# folders) for the recordings.
_leafscope() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  case $prev in
    --lang) COMPREPLY=($(compgen -W 'ja en' -- "$cur")); return ;;
    --encoding) COMPREPLY=($(compgen -W 'utf-8 utf-16 cp932' -- "$cur")); return ;;
    --side) COMPREPLY=($(compgen -W 'guest host' -- "$cur")); return ;;
    --replay | --json | --compare | --baseline) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- "$cur")); return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '--replay --side --json --encoding --lang --no-ui --compare --brief --baseline -h --help --version --' -- "$cur"))
  else
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}
complete -F _leafscope leafscope
