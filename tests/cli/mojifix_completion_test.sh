#!/usr/bin/env bash
# mojifix's bash, zsh and fish completions offer options, format words and encoding names.
# Usage: mojifix_completion_test.sh SOURCE_DIR MOJIFIX_BINARY. bash is required; zsh and fish
# when present.
set -uo pipefail
source_dir=$1 binary=$2
failures=0
expect() {  # expect WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    printf '%s:\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"
    failures=$((failures + 1))
  fi
}
bash_complete() {
  bash --norc --noprofile -c '
    source "$1/completions/mojifix.bash"
    shift
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()
    _mojifix
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' bash "$source_dir" "$@"
}
expect "bash -F" "json lines " "$(bash_complete "$binary" -F "")"
expect "bash --ex" "--exclude --explain " "$(bash_complete "$binary" --ex)"
# Names match ignoring case, as the program reads them.
expect "bash -e koi" "KOI8-R KOI8-U koi8-r koi8-u koi8r koi8u " "$(bash_complete "$binary" -e koi)"
expect "bash -e windows-125" "$(printf 'Windows-125%s ' 0 1 2 3 4 5 6 7 8)" "$(bash_complete "$binary" -e windows-125)"
expect "bash --from au" "auto " "$(bash_complete "$binary" --from au)"
expect "bash --color " "always auto never " "$(bash_complete "$binary" --color "")"
expect "bash -x utf-8,Windows-125" \
  "$(printf 'utf-8,Windows-125%s ' 0 1 2 3 4 5 6 7 8)" "$(bash_complete "$binary" -x utf-8,Windows-125)"
# Every long option of the usage text is offered.
for option in $("$binary" --help 2>&1 | grep -o -- '--[a-z-]*' | sort -u); do
  grep -q -- "$option " <<<"$(bash_complete "$binary" --)" || { echo "bash lacks $option"; failures=$((failures + 1)); }
done
if command -v zsh >/dev/null; then
  zsh -n "$source_dir/completions/_mojifix" || { echo "zsh: syntax error"; failures=$((failures + 1)); }
  # Every long option of the usage text is offered.
  for option in $("$binary" --help 2>&1 | grep -o -- '--[a-z-]*' | sort -u); do
    grep -q -- "$option" "$source_dir/completions/_mojifix" || { echo "zsh lacks $option"; failures=$((failures + 1)); }
  done
fi
if command -v fish >/dev/null; then
  fish_complete() {
    PATH="$(dirname "$binary"):$PATH" fish --no-config -c \
      "source '$source_dir/completions/mojifix.fish'; complete -C '$1'" | cut -f1 | sort | tr '\n' ' '
  }
  expect "fish --format " "json lines " "$(fish_complete "mojifix --format ")"
  expect "fish --color " "always auto never " "$(fish_complete "mojifix --color ")"
  expect "fish -e utf-8,Windows-125" \
    "$(printf 'utf-8,Windows-125%s ' 0 1 2 3 4 5 6 7 8)" "$(fish_complete "mojifix -e utf-8,Windows-125")"
fi
[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "mojifix completions: all checks passed"
