#!/usr/bin/env bash
# The README's scale-out recipe: a file split by GNU parallel into 4 KiB blocks and searched by
# one process per block gives, byte for byte, what one run over the whole file gives. It rests on
# one record per input (empty lines included) and on input-order output.
# Usage: scale_out_test.sh PROGRAM_BINARY (mojisift or mojifix); exit 77 = skipped (no GNU
# parallel).
set -euo pipefail
binary=$1
parallel --version 2>/dev/null | grep -q "GNU parallel" || { echo "GNU parallel not installed: skipped"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# Plain and garbled words, empty lines (runs of them too, so that blocks end on one), CR LF line
# ends, $HEX[...] lines (a NUL, a lone 0xE9, an empty one) and a lone CR.
python3 - "$dir/input.txt" <<'PY'
import random, sys
rng = random.Random(10)
pieces = [b"caf\xc3\x83\xc2\xa9", b"plain", b"\xd0\x9f\xd1\x80\xd0\xb8", b"$HEX[636166e9]",
          b"$HEX[00ff41]", b"$HEX[]", b"na\xc3\xafve", b"\xe2\x80\x9cquoted\xe2\x80\x9d", b"\r",
          b"tab\there", b"\xc3\xa9t\xc3\xa9"]
lines = []
for i in range(4000):
    r = rng.random()
    if r < 0.2:
        lines.append(b"")
    elif r < 0.25:
        lines.extend([b""] * rng.randint(2, 5))
    else:
        line = rng.choice(pieces) + str(i).encode()
        lines.append(line + b"\r" if rng.random() < 0.3 else line)
with open(sys.argv[1], "wb") as f:
    f.write(b"\n".join(lines) + b"\n")
PY

status=0
run() {  # run NAME OPTIONS...: one run against a split run, compared byte for byte
  local name=$1; shift
  "$binary" "$@" -f "$dir/input.txt" >"$dir/$name.single" 2>/dev/null
  parallel --pipepart -k --block 4k -a "$dir/input.txt" "$binary" "$@" -j 1 \
    >"$dir/$name.split" 2>/dev/null
  if cmp -s "$dir/$name.single" "$dir/$name.split"; then
    echo "$name: identical ($(wc -l <"$dir/$name.single") lines)"
  else
    echo "$name: the split run differs from the single run"
    diff <(cut -c1-120 "$dir/$name.single") <(cut -c1-120 "$dir/$name.split") | head -5 || true
    status=1
  fi
}
inputs=$(wc -l <"$dir/input.txt")
case $(basename "$binary") in
  mojifix)
    # The repaired lines keep their line ends; JSON gives one record per input line.
    run lines --hex
    run json -F json --hex --top 2
    names="lines json" ;;
  *)
    run json -F json -m decode -e iso-8859-1,windows-1252,utf-8,koi8-r
    run suggest -s -F json -e iso-8859-1,windows-1252,cp437
    names="json suggest" ;;
esac
# One line per input line.
for name in $names; do
  lines=$(wc -l <"$dir/$name.single")
  [ "$lines" -eq "$inputs" ] || { echo "$name: $lines records for $inputs input lines"; status=1; }
done
exit $status
