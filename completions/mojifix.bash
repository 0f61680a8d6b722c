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
        --color|--colour)
            COMPREPLY=($(compgen -W 'auto always never' -- "$cur"))
            return ;;
        -f|--file|-o|--output)
            COMPREPLY=($(compgen -f -- "$cur"))
            return ;;
        -j|--jobs|-n|--top|-t|--text)
            return ;;
        -e|--encoding|-x|--exclude|--from|--to)
            # A comma separates names: complete the last one and keep the ones before it.
            # Names match ignoring case, as the program reads them.
            local done="" last=$cur name
            if [[ $cur == *,* && $prev != --from && $prev != --to ]]; then
                done=${cur%,*},
                last=${cur##*,}
            fi
            COMPREPLY=()
            [[ $prev == --from && auto == "${last,,}"* ]] && COMPREPLY+=(auto)
            while IFS= read -r name; do
                [[ ${name,,} == "${last,,}"* ]] && COMPREPLY+=("$done$name")
            done < <(_mojifix_encoding_names "$program")
            return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-f --file -t --text -o --output -i --in-place --check --diff
            --color -e --encoding -x --exclude -j --jobs -F --format -n --top --explain --hex
            --detect --from --to --fix-entities --fix-escapes --fix-ligatures --fix-width
            --fix-quotes --fix-nfc --fix-controls --fix-line-breaks --fix-all
            -l --list-encodings -h --help -V --version' -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
}
complete -F _mojifix mojifix
