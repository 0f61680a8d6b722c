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

complete -c mojifix -s f -l file -r -F -d 'Read this file too'
complete -c mojifix -s t -l text -x -d 'Repair this text'
complete -c mojifix -s o -l output -r -F -d 'Write to this file'
complete -c mojifix -s i -l in-place -d 'Rewrite each file (=SUFFIX keeps a backup)'
complete -c mojifix -l check -d 'List the lines that would change; exit 1 if any'
complete -c mojifix -l diff -d 'Write the changes as a patch'
complete -c mojifix -l color -l colour -x -a 'auto always never' -d 'Highlight changes'
complete -c mojifix -l from -x -a 'auto (__mojifix_encodings)' -d 'Convert each file to UTF-8 first'
complete -c mojifix -l to -x -a '(__mojifix_encodings)' -d 'Write the output in this encoding'
complete -c mojifix -l fix-entities -d 'Decode HTML character references'
complete -c mojifix -l fix-escapes -d 'Remove terminal escape sequences'
complete -c mojifix -l fix-ligatures -d 'Latin ligatures as letters'
complete -c mojifix -l fix-width -d 'Fullwidth ASCII as ASCII, halfwidth kana as full'
complete -c mojifix -l fix-quotes -d 'Curly quotes as straight ones'
complete -c mojifix -l fix-nfc -d 'Unicode normalisation form C'
complete -c mojifix -l fix-controls -d 'Remove control characters but TAB, CR and LF'
complete -c mojifix -l fix-line-breaks -d 'CR LF, CR, U+2028, U+2029 and U+0085 as LF'
complete -c mojifix -l fix-all -d 'All of the text fixes'
complete -c mojifix -s e -l encoding -x -a '(__mojifix_encodings)' -d 'Only use these encodings'
complete -c mojifix -s x -l exclude -x -a '(__mojifix_encodings)' -d 'Leave these encodings out'
complete -c mojifix -s j -l jobs -x -d 'Worker threads (1-256)'
complete -c mojifix -s F -l format -x -a 'lines json' -d 'Output format'
complete -c mojifix -s n -l top -x -d 'Report the N best readings of each line'
complete -c mojifix -l explain -d 'Report what happened to each line'
complete -c mojifix -l hex -d '$HEX[...] on input, and for outputs that are not UTF-8'
complete -c mojifix -l detect -d 'Name the encoding of each file with its confidence'
complete -c mojifix -s l -l list-encodings -d 'List the encodings and their aliases'
complete -c mojifix -s h -l help -d 'Show the usage'
complete -c mojifix -s V -l version -d 'Show the version'
