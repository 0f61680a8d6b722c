# fish completion for mojisift: options, mode and format words, and encoding names from `mojisift -l`.
# Installed as share/fish/vendor_completions.d/mojisift.fish.

# Every canonical name and alias the program lists with -l, behind the names already typed
# before the last comma of the current word.
function __mojisift_encodings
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

complete -c mojisift -s f -l file -r -F -d 'Read inputs from a file, one per line'
complete -c mojisift -s m -l mode -x -a 'decode encode both transcode all' -d 'Operations to run'
complete -c mojisift -s e -l encoding -x -a '(__mojisift_encodings)' -d 'Only use these encodings'
complete -c mojisift -s x -l exclude -x -a '(__mojisift_encodings)' -d 'Leave these encodings out'
complete -c mojisift -s j -l jobs -x -d 'Worker threads (1-256)'
complete -c mojisift -s F -l format -x -a 'lines json tsv' -d 'Output format'
complete -c mojisift -s d -l depth -x -d 'Transcode chain depth'
complete -c mojisift -s r -l raw -d 'No $HEX[...] notation on input or output'
complete -c mojisift -s u -l unique -d 'Drop duplicate results (default)'
complete -c mojisift -s U -l no-unique -d 'Keep duplicate results'
complete -c mojisift -s E -l no-errors -d 'Hide results whose conversion met an error'
complete -c mojisift -s l -l list-encodings -d 'List the encodings and their aliases'
complete -c mojisift -s v -l verbose -d 'Label every result'
complete -c mojisift -s s -l suggest -d 'Rank the ten most likely repairs'
complete -c mojisift -s h -l help -d 'Show the usage'
complete -c mojisift -s V -l version -d 'Show the version'
