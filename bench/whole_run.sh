#!/usr/bin/env bash
# Whole-process timing of `mojisift -m all` on a short garbled input over all 106 encodings, and
# once of `-m transcode --depth 2` on it (two-step chains: several seconds in a Release build).
# Usage: bench/whole_run.sh [build-dir] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
bin="$build/mojisift"
input=$'caf\xc3\x83\xc2\xa9'   # the UTF-8 bytes of the garbled text "cafÃ©"
records=$("$bin" -m all "$input" 2>/dev/null | wc -l)
echo "records written by -m all: $records"
for i in $(seq "$runs"); do
  start=$(date +%s.%N)
  "$bin" -m all "$input" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "run $i: $(echo "$end - $start" | bc) s"
done
records=$("$bin" -m transcode --depth 2 "$input" 2>/dev/null | wc -l)
echo "records written by -m transcode --depth 2: $records"
start=$(date +%s.%N)
"$bin" -m transcode --depth 2 "$input" >/dev/null 2>&1
end=$(date +%s.%N)
echo "-m transcode --depth 2: $(echo "$end - $start" | bc) s"
