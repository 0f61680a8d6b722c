# bash completion for mojifix: options, format words, and encoding names from `mojifix -l`.
# Installed as share/bash-completion/completions/mojifix; needs no helper of the bash-completion package.

# Prints every canonical name and alias that the program at $1 lists with -l, one per line.
_mojifix_encoding_names()
{
    "$1" -l 2>/dev/null | awk '
        NR <= 2 || $0 == "" || /^[0-9]+ encodings$/ { next }
        {
            name = substr($0, 1, 30); sub(/ +$/, "", name); print name
            n = split(substr($0, 33), aliases, ", ")
            for (i = 1; i <= n; i++) if (aliases[i] != "") print aliases[i]
        }'
}

_mojifix()
{
    local cur prev program
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    program=${COMP_WORDS[0]}
    # "--format=js" arrives as three words: --format, =, js.
    if [[ $cur == = ]]; then
        cur=""
    elif [[ $prev == = && COMP_CWORD -ge 2 ]]; then
        prev=${COMP_WORDS[COMP_CWORD-2]}
    fi
    case $prev in
        -F|--format)
            COMPREPLY=($(compgen -W 'lines json' -- "$cur"))
            return ;;
        -f|--file)
            COMPREPLY=($(compgen -f -- "$cur"))
            return ;;
        -j|--jobs|-n|--top)
            return ;;
        -e|--encoding|-x|--exclude)
            # A comma separates names: complete the last one and keep the ones before it.
            local done="" last=$cur
            if [[ $cur == *,* ]]; then
                done=${cur%,*},
                last=${cur##*,}
            fi
            local IFS=$'\n'
            COMPREPLY=($(compgen -P "$done" -W "$(_mojifix_encoding_names "$program")" -- "$last"))
            return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-f --file -e --encoding -x --exclude -j --jobs -F --format
            -n --top --explain --hex --detect -l --list-encodings -h --help -V --version' -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
}
complete -F _mojifix mojifix
