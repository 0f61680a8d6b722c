#!/usr/bin/env bash
# Whole-run speed of the search, all ratios from one interleaved run (A B A B ..., medians):
#   - default mode on a corpus of 4,000 short mixed lines (bench/mixed_corpus.py): lines/s at
#     -j 1 and -j 2, against the glibc iconv brute force (iconv_peer, built beside the tool from
#     PEER_SRC, default ../shared/bench/iconv_peer.cpp next to the project) at the same -j;
#   - `-m all` on one short input ('cafÃ©'), against an earlier build OLD when given.
# Usage: bench/search_speed.sh [build-dir] [runs] [OLD-mojisift]   (use a Release build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
runs=${2:-7}
old=${3:-}
bin="$build/mojisift"
peer_src=${PEER_SRC:-$root/../shared/bench/iconv_peer.cpp}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

corpus="$work/mixed4000.txt"
python3 "$root/bench/mixed_corpus.py" 4000 > "$corpus"
lines=$(wc -l < "$corpus")
peer=""
if [ -f "$peer_src" ]; then
  peer="$build/iconv_peer"
  [ "$peer" -nt "$peer_src" ] || g++ -std=c++20 -O2 -pthread -o "$peer" "$peer_src"
else
  echo "no iconv peer at $peer_src: peer columns skipped" >&2
fi

ms() {  # ms CMD...: wall milliseconds of one run, output discarded
  local s e
  s=$(date +%s%N)
  "$@" >/dev/null 2>&1
  e=$(date +%s%N)
  echo $(( (e - s) / 1000000 ))
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

declare -A t
names=(tool_j1 tool_j2)
[ -n "$peer" ] && names+=(peer_j1 peer_j2)
input=$'caf\xc3\x83\xc2\xa9'
names+=(all_new)
[ -n "$old" ] && names+=(all_old)
for i in $(seq "$runs"); do
  t[tool_j1]+="$(ms "$bin" -j 1 -f "$corpus") "
  [ -n "$peer" ] && t[peer_j1]+="$(ms "$peer" -j 1 -f "$corpus") "
  t[tool_j2]+="$(ms "$bin" -j 2 -f "$corpus") "
  [ -n "$peer" ] && t[peer_j2]+="$(ms "$peer" -j 2 -f "$corpus") "
  t[all_new]+="$(ms "$bin" -m all "$input") "
  [ -n "$old" ] && t[all_old]+="$(ms "$old" -m all "$input") "
done
declare -A med
for n in "${names[@]}"; do med[$n]=$(tr ' ' '\n' <<<"${t[$n]}" | grep . | median); done

echo "corpus: $lines lines of mixed short text (bench/mixed_corpus.py 4000), default mode, $runs runs, medians"
for j in 1 2; do
  tm=${med[tool_j$j]}
  printf '  mojisift   -j %s: %6s ms  %8s lines/s\n' "$j" "$tm" $(( lines * 1000 / (tm > 0 ? tm : 1) ))
  if [ -n "$peer" ]; then
    pm=${med[peer_j$j]}
    printf '  iconv_peer -j %s: %6s ms  %8s lines/s   mojisift/peer: %s\n' "$j" "$pm" \
      $(( lines * 1000 / (pm > 0 ? pm : 1) )) "$(awk -v a="$pm" -v b="$tm" 'BEGIN {printf "%.2fx", a / b}')"
  fi
done
echo "  mojisift -j 2 against -j 1: $(awk -v a="${med[tool_j1]}" -v b="${med[tool_j2]}" 'BEGIN {printf "%.2fx", a / b}')"
echo "-m all 'cafÃ©' (one short input, every encoding):"
echo "  mojisift: ${med[all_new]} ms, $("$bin" -m all "$input" 2>/dev/null | wc -l) records"
if [ -n "$old" ]; then
  echo "  earlier build: ${med[all_old]} ms, $("$old" -m all "$input" 2>/dev/null | wc -l) records;" \
       "speed-up $(awk -v a="${med[all_old]}" -v b="${med[all_new]}" 'BEGIN {printf "%.2fx", a / b}')"
fi
