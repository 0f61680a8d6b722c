#!/usr/bin/env bash
# The whole program at -j 1 against the outputs of an earlier build (expected.txt, written by
# make_expected.sh): every case byte for byte, and `-m all` over every encoding equal to the
# earlier output without its repeats, and itself without any repeat.
# Usage: whole_run_test.sh MOJISIFT
set -uo pipefail
bin=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
command -v python3 >/dev/null || exit 77
source "$here/common.sh"
cd "$here"
fail=0
while read -r name args; do
  want=$(grep "^$name " expected.txt | cut -d' ' -f2-)
  got=$(run_case "$bin" $args | digest)
  if [ "$got" != "$want" ]; then echo "FAIL $name ($args): got $got, want $want"; fail=1; fi
done < <(grep -v '^#' cases.txt)
want=$(grep "^all-every-encoding " expected.txt | cut -d' ' -f2-)
got=$(run_all_inputs "$bin" | drop_repeats --repeats-fail | digest)
if [ "$got" != "$want" ]; then echo "FAIL all-every-encoding: got $got, want $want"; fail=1; fi
[ $fail = 0 ] && echo "all cases agree"
exit $fail
