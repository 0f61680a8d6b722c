# fish completion for mojifix: options, format words, and encoding names from `mojifix -l`.
# Installed as share/fish/vendor_completions.d/mojifix.fish.

# Every canonical name and alias the program lists with -l, behind the names already typed
# before the last comma of the current word.
function __mojifix_encodings
    set -l program (commandline -opc)[1]
    set -l done (string match -r '^.*,' -- (commandline -ct))
    $program -l 2>/dev/null | awk -v done="$done" '
        NR <= 2 || $0 == "" || /^[0-9]+ encodings$/ { next }
        {
            name = substr($0, 1, 30); sub(/ +$/, "", name); print done name
            n = split(substr($0, 33), aliases, ", ")
            for (i = 1; i <= n; i++) if (aliases[i] != "") print done aliases[i]
        }'
end

complete -c mojifix -s f -l file -r -F -d 'Read inputs from a file, one per line'
complete -c mojifix -s e -l encoding -x -a '(__mojifix_encodings)' -d 'Only use these encodings'
complete -c mojifix -s x -l exclude -x -a '(__mojifix_encodings)' -d 'Leave these encodings out'
complete -c mojifix -s j -l jobs -x -d 'Worker threads (1-256)'
complete -c mojifix -s F -l format -x -a 'lines json' -d 'Output format'
complete -c mojifix -s n -l top -x -d 'List the N best candidates'
complete -c mojifix -l explain -d 'Say what happened to each input'
complete -c mojifix -l hex -d '$HEX[...] on input, and for outputs that are not UTF-8'
complete -c mojifix -l detect -d 'Name the likely encodings of each file'
complete -c mojifix -s l -l list-encodings -d 'List the encodings and their aliases'
complete -c mojifix -s h -l help -d 'Show the usage'
complete -c mojifix -s V -l version -d 'Show the version'
