#!/usr/bin/env bash
# Whole-process benchmark of the pipeline, in one interleaved run (medians of RUNS):
#   1. default mode at -j 2 on a 4,000-line corpus of mixed short lines, lines/s, against the
#      glibc iconv peer at -j 2 (when its source is given), and -j 2 against -j 1 in wall time
#      (the ratio of the medians, the median of the ratios of paired runs, against the mean of
#      the -j 1 runs, and against -j 1 pinned to each of the first two CPUs), with a plain
#      arithmetic loop timed alone on each CPU and on both at once, before and after;
#   2. -m decode -e ASCII on a 200 MB file, MB/s at -j 1 and -j 2;
#   3. peak resident memory of -m decode -e ASCII on a 1 GB file (nine plain ASCII lines to one
#      mixed line) at -j 2, with its MB/s.
# Usage: bench/pipeline_run.sh BUILD_DIR [PEER_SOURCE] [RUNS]   (BIG_RUNS=N: runs on the 200 MB file)
#   BUILD_DIR: a Release build (cmake -DCMAKE_BUILD_TYPE=Release); the data and the peer are put
#   in BUILD_DIR/bench_data. PEER_SOURCE: the path of iconv_peer.cpp (built there, not copied).
set -euo pipefail
build=$(cd "$1" && pwd)
peer_source=${2:-}
runs=${3:-5}
here=$(cd "$(dirname "$0")" && pwd)
bin="$build/mojisift"
data="$build/bench_data"
mkdir -p "$data"

corpus="$data/corpus4k.txt"
python3 "$here/gen_corpus.py" "$corpus" 4000
peer=""
if [ -n "$peer_source" ]; then
  peer="$data/iconv_peer"
  [ "$peer" -nt "$peer_source" ] || g++ -std=c++20 -O2 -pthread -o "$peer" "$peer_source"
fi
big="$data/corpus200m.txt"
if [ ! -s "$big" ]; then
  python3 "$here/gen_corpus.py" "$data/corpus_seed.txt" 40000
  python3 - "$data/corpus_seed.txt" "$big" $((200 * 1000 * 1000)) <<'PY'
import sys
seed = open(sys.argv[1], "rb").read()
size = int(sys.argv[3])
with open(sys.argv[2], "wb") as f:
    written = 0
    while written < size:
        f.write(seed)
        written += len(seed)
PY
fi
# The 1 GB file: nine plain ASCII lines to one line of the mixed corpus (a log-like file).
huge="$data/mostly_ascii1g.txt"
if [ ! -s "$huge" ]; then
  python3 - "$data/corpus_seed.txt" "$huge" $((1000 * 1000 * 1000)) <<'PY'
import sys
seed = open(sys.argv[1], "rb").read().split(b"\n")[:-1]
block = b"".join(line + b"\n" + b"".join(b"plain ascii log line %d of the benchmark\n" % (i * 9 + k) for k in range(9))
                 for i, line in enumerate(seed))
size = int(sys.argv[3])
with open(sys.argv[2], "wb") as f:
    written = 0
    while written < size:
        f.write(block)
        written += len(block)
PY
fi

seconds() {  # seconds CMD...: wall time of one run in ms, output discarded
  # Bash's own clock in microseconds: no `date` process is started around the run, so only the
  # command itself is timed.
  local start end
  start=${EPOCHREALTIME//[.,]/}
  "$@" >/dev/null 2>&1
  end=${EPOCHREALTIME//[.,]/}
  echo "$(( (end - start) / 1000 ))"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# On a virtual machine one core can be markedly slower than the other (its host core is busy
# with other work): a -j 1 run is then fast or slow by the core it lands on. The -j 1 runs pinned
# to each of the first two CPUs show it (when taskset is there).
pin=""
if command -v taskset >/dev/null && [ "$(nproc)" -ge 2 ]; then pin=1; fi
# What the machine itself gives at the moment: a plain arithmetic loop alone on each CPU, then
# two at once (equal times mean two full cores; longer ones, cores shared with other work).
machine_check() {
  [ -n "$pin" ] || return 0
  local loop='BEGIN {for (i = 0; i < 1e7; i++) s += i}' a b s e
  a=$(seconds taskset -c 0 awk "$loop"); b=$(seconds taskset -c 1 awk "$loop")
  s=${EPOCHREALTIME//[.,]/}
  taskset -c 0 awk "$loop" & taskset -c 1 awk "$loop"; wait
  e=${EPOCHREALTIME//[.,]/}
  echo "machine ($1): an arithmetic loop alone takes ${a} ms on CPU 0, ${b} ms on CPU 1; one on each at once, $(( (e - s) / 1000 )) ms"
}
machine_check before
echo "corpus: $(wc -l <"$corpus") lines, $(wc -c <"$corpus") bytes; $runs interleaved runs"
: >"$data/t_j2"; : >"$data/t_j1"; : >"$data/t_peer"; : >"$data/t_cpu0"; : >"$data/t_cpu1"
for i in $(seq "$runs"); do
  seconds "$bin" -j 2 -f "$corpus" >>"$data/t_j2"
  [ -z "$peer" ] || seconds "$peer" -j 2 -f "$corpus" >>"$data/t_peer"
  seconds "$bin" -j 1 -f "$corpus" >>"$data/t_j1"
  if [ -n "$pin" ]; then
    seconds taskset -c 0 "$bin" -j 1 -f "$corpus" >>"$data/t_cpu0"
    seconds taskset -c 1 "$bin" -j 1 -f "$corpus" >>"$data/t_cpu1"
  fi
done
j2=$(median <"$data/t_j2"); j1=$(median <"$data/t_j1")
echo "default mode -j 2: ${j2} ms, $(( 4000 * 1000 / j2 )) lines/s"
echo "default mode -j 1: ${j1} ms, $(( 4000 * 1000 / j1 )) lines/s; -j 2 is $(awk "BEGIN {printf \"%.2f\", $j1 / $j2}")x faster"
# The same runs paired: each -j 1 run against the -j 2 run just before it, so that a change of
# the machine's speed in the course of the run weighs on both sides of each ratio alike.
paired=$(paste "$data/t_j1" "$data/t_j2" | awk '{printf "%.4f\n", $1 / $2}' | median)
echo "paired: the median of the $runs ratios of a -j 1 run to the -j 2 run before it is ${paired}"
mean1=$(awk '{s += $1} END {printf "%.0f", s / NR}' "$data/t_j1")
echo "mean of the -j 1 runs: ${mean1} ms; -j 2 is $(awk "BEGIN {printf \"%.2f\", $mean1 / $j2}")x faster"
if [ -n "$pin" ]; then
  c0=$(median <"$data/t_cpu0"); c1=$(median <"$data/t_cpu1")
  fast=$(( c0 < c1 ? c0 : c1 )); slow=$(( c0 < c1 ? c1 : c0 ))
  echo "-j 1 pinned: ${c0} ms on CPU 0, ${c1} ms on CPU 1; -j 2 is $(awk "BEGIN {printf \"%.2f\", $fast / $j2}")x faster than on the faster CPU, where two cores of these speeds could give $(awk "BEGIN {printf \"%.2f\", 1 + $fast / $slow}")x at most"
fi
machine_check after
if [ -n "$peer" ]; then
  p=$(median <"$data/t_peer")
  echo "iconv peer -j 2: ${p} ms, $(( 4000 * 1000 / p )) lines/s; mojisift -j 2 has $(awk "BEGIN {printf \"%.2f\", $p / $j2}")x its lines/s"
fi

mb=$(( $(wc -c <"$big") / 1000000 ))
: >"$data/t_a1"; : >"$data/t_a2"
for i in $(seq "${BIG_RUNS:-1}"); do
  seconds "$bin" -m decode -e ASCII -j 1 -f "$big" >>"$data/t_a1"
  seconds "$bin" -m decode -e ASCII -j 2 -f "$big" >>"$data/t_a2"
done
a1=$(median <"$data/t_a1"); a2=$(median <"$data/t_a2")
echo "-m decode -e ASCII, ${mb} MB: -j 1 $(( mb * 1000 / a1 )) MB/s, -j 2 $(( mb * 1000 / a2 )) MB/s"

/usr/bin/time -f "%M %e" -o "$data/rss" "$bin" -m decode -e ASCII -j 2 -f "$huge" >/dev/null 2>&1
read -r rss wall <"$data/rss"
hmb=$(( $(wc -c <"$huge") / 1000000 ))
echo "peak RSS, -m decode -e ASCII -j 2 on $hmb MB: $(( rss / 1024 )) MiB ($(awk "BEGIN {printf \"%.0f\", $hmb / $wall}") MB/s)"
