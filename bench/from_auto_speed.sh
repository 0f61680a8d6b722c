#!/usr/bin/env bash
# Whole-file conversion speed: `mojifix --from auto FILE` against `uchardet FILE` followed by
# `iconv -f ENC -t UTF-8 FILE` on the same legacy file, interleaved run by run so that both
# meet the same machine load. Without uchardet, iconv alone is timed (a bound the pair cannot
# beat) and the report says so.
# Usage: bench/from_auto_speed.sh BUILD/mojifix [MEGABYTES (default 200)] [RUNS (default 3)]
set -euo pipefail
mojifix=$1 megabytes=${2:-200} runs=${3:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Russian and French sentences in Windows-1251, repeated to the size asked for.
python3 - "$work/legacy.txt" "$megabytes" <<'EOF'
import sys
path, size = sys.argv[1], int(sys.argv[2]) << 20
lines = ["Привет, как дела? Хорошо, спасибо, а у тебя?",
         "Москва — большой город, зимой здесь холодно и идёт снег.",
         "Он прочитал письмо дважды и положил его в ящик стола.",
         "plain ASCII line 12345",
         ""]
block = ("\n".join(lines * 200) + "\n").encode("cp1251")
with open(path, "wb") as f:
    for _ in range(size // len(block) + 1):
        f.write(block)
EOF
bytes=$(stat -c %s "$work/legacy.txt")

seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }
have_uchardet=0
command -v uchardet >/dev/null && have_uchardet=1

mine=() theirs=()
for ((i = 0; i < runs; i++)); do
  mine+=("$(seconds "$mojifix" --from auto "$work/legacy.txt")")
  if [ "$have_uchardet" = 1 ]; then
    theirs+=("$( { /usr/bin/time -f %e sh -c 'enc=$(uchardet "$1"); iconv -f "$enc" -t UTF-8 "$1" >/dev/null' sh "$work/legacy.txt"; } 2>&1 | tail -1)")
  else
    theirs+=("$(seconds iconv -f WINDOWS-1251 -t UTF-8 "$work/legacy.txt")")
  fi
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
m=$(median "${mine[@]}") t=$(median "${theirs[@]}")
echo "file: $bytes bytes of Windows-1251 text; $runs interleaved runs, median wall seconds"
echo "mojifix --from auto: $m s (runs: ${mine[*]})"
if [ "$have_uchardet" = 1 ]; then
  echo "uchardet + iconv:    $t s (runs: ${theirs[*]})"
else
  echo "iconv alone:         $t s (runs: ${theirs[*]}; uchardet is not installed, so this is"
  echo "                     what uchardet + iconv cannot beat)"
fi
awk -v m="$m" -v t="$t" 'BEGIN { printf "speed ratio (theirs / mojifix): %.2f\n", t / m }'
