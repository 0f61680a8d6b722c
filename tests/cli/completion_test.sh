#!/usr/bin/env bash
# The bash, zsh and fish completions offer options, mode and format words and encoding names.
# Usage: completion_test.sh SOURCE_DIR PROGRAM_BINARY. bash is required; zsh and fish when present.
set -uo pipefail
source_dir=$1 binary=$2
failures=0
expect() {  # expect WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    printf '%s:\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"
    failures=$((failures + 1))
  fi
}

# bash: complete the last word of each command line and list the candidates, sorted.
bash_complete() {
  bash --norc --noprofile -c '
    source "$1/completions/mojisift.bash"
    shift
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()
    _mojisift
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' bash "$source_dir" "$@"
}
expect "bash -m" "all both decode encode transcode " "$(bash_complete "$binary" -m "")"
expect "bash --mode=t" "transcode " "$(bash_complete "$binary" --mode = t)"
expect "bash -F" "json lines tsv " "$(bash_complete "$binary" -F "")"
expect "bash --ver" "--verbose --version " "$(bash_complete "$binary" --ver)"
expect "bash -e koi" "koi8-r koi8-u koi8r koi8u " "$(bash_complete "$binary" -e koi)"
expect "bash -x utf-8,Windows-125" \
  "$(printf 'utf-8,Windows-125%s ' 0 1 2 3 4 5 6 7 8)" "$(bash_complete "$binary" -x utf-8,Windows-125)"
expect "bash --encoding=Shift" "Shift_JIS " "$(bash_complete "$binary" --encoding = Shift)"
# Every canonical name of the listing is offered.
names=$("$binary" -l | sed -n '3,$p' | sed '/^$/,$d' | cut -c1-30 | sed 's/ *$//' | sort | tr '\n' ' ')
all=$(bash_complete "$binary" -e "" | tr ' ' '\n' | sort -u | tr '\n' ' ')
missing=$(comm -23 <(tr ' ' '\n' <<<"$names" | sort -u) <(tr ' ' '\n' <<<"$all" | sort -u) | tr '\n' ' ')
expect "bash: canonical names missing from -e" " " "$missing "
[ "$(wc -w <<<"$names")" -eq 106 ] || { echo "listing parse gave $(wc -w <<<"$names") names"; failures=$((failures + 1)); }

if command -v zsh >/dev/null; then
  zsh -n "$source_dir/completions/_mojisift" || { echo "zsh: syntax error"; failures=$((failures + 1)); }
else
  echo "zsh not installed: its completion is not checked"
fi

if command -v fish >/dev/null; then
  fish_complete() {
    PATH="$(dirname "$binary"):$PATH" fish --no-config -c \
      "source '$source_dir/completions/mojisift.fish'; complete -C '$1'" | cut -f1 | sort | tr '\n' ' '
  }
  expect "fish -e utf-8,Windows-125" \
    "$(printf 'utf-8,Windows-125%s ' 0 1 2 3 4 5 6 7 8)" "$(fish_complete "mojisift -e utf-8,Windows-125")"
  expect "fish --format " "json lines tsv " "$(fish_complete "mojisift --format ")"
  expect "fish -m tr" "transcode " "$(fish_complete "mojisift -m tr")"
  expect "fish --no-" "--no-errors --no-unique " "$(fish_complete "mojisift --no-")"
else
  echo "fish not installed: its completion is not checked"
fi

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "completions: all checks passed"
