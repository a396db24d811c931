# bash completion for quindle-search

_quindle_search() {
    local cur prev words cword
    _init_completion || return

    case $prev in
        --preview | -p)
            _filedir
            return
            ;;
    esac
    # Any other option with an argument shows it in capitals in the help: nothing to offer there.
    if [[ $prev == -* ]] && "$1" --help 2>/dev/null | grep -Eq -- "(^|[ ,])$prev(, --[a-z0-9-]+)? [A-Z]"; then
        return
    fi

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '$(_parse_help "$1")' -- "$cur"))
        return
    fi
    _filedir -d
} &&
    complete -F _quindle_search quindle-search
