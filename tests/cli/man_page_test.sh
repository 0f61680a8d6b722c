#!/usr/bin/env bash
# The committed manual page matches its source and the built program, and renders without warnings.
# Usage: man_page_test.sh SOURCE_DIR PROGRAM_BINARY [LISTING_BINARY]; exit 77 = skipped.
set -euo pipefail
source_dir=$1 binary=$2 listing=${3:-$2}
name=$(basename "$binary")
page=$source_dir/man/$name.1
[ -e "$page" ] || { echo "no manual page $page"; exit 1; }

checked=0
if command -v python3 >/dev/null; then
  python3 "$source_dir/tools/gen_man.py" --check --binary "$binary" --list-from "$listing" \
    "$source_dir/man/$name.1.in"
  checked=1
fi
if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "man --warnings -l $page:"
    echo "$warnings"
    exit 1
  fi
  rendered=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
  # Every long option of the usage text is documented.
  for option in $("$binary" --help 2>&1 | grep -o -- '--[a-z-]*' | sort -u); do
    grep -q -- "$option" <<<"$rendered" || { echo "$page does not mention $option"; exit 1; }
  done
  # No line wider than MANWIDTH.
  if [ "$(LC_ALL=C.UTF-8 wc -L <<<"$rendered")" -gt 80 ]; then
    echo "$page renders lines wider than 80 columns"; exit 1
  fi
  checked=1
fi
[ "$checked" = 1 ] || { echo "neither python3 nor man: skipped"; exit 77; }
echo "$page: current and clean"
