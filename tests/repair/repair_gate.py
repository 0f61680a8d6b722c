#!/usr/bin/env python3
"""The repair gate: mojifix over a fixed sample of the held-out real text, extracted from the
installed Debian packages at test time. Fails when any clean line changes, or when the share of
garbled lines (the same sample garbled with Python's codecs through bench/garble.py) whose
repair is right falls below the floor measured when the engine last changed. Only counts are
printed: the held-out text is for measuring, never for reading.

Usage: repair_gate.py SOURCE_DIR MOJIFIX WORK_DIR   (exit 77 when the corpus cannot be extracted)
"""
import json
import os
import subprocess
import sys

SAMPLE = 3000
PER_PATH = 8
# Right repairs among the sample's garbled lines, as measured on this sample (with a little room
# for the sample's drift as the packages are updated).
TOP1_FLOOR = 0.935


def run(mojifix, lines):
    data = b"".join(line + b"\n" for line in lines)
    out = subprocess.run([mojifix, "-F", "json", "-j", "2"], input=data, capture_output=True,
                         check=True).stdout.decode("utf-8")
    outs = []
    for rec in out.split("\n"):
        if rec:
            r = json.loads(rec)
            outs.append(bytes.fromhex(r["output_hex"]) if "output_hex" in r
                        else r["output"].encode("utf-8", "surrogateescape"))
    assert len(outs) == len(lines), (len(outs), len(lines))
    return outs


def main():
    source, mojifix, work = sys.argv[1:4]
    sys.path.insert(0, os.path.join(source, "bench"))
    import garble
    extract = subprocess.run([sys.executable, os.path.join(source, "tools", "gen_text_corpus.py"),
                              "--out", work, "--sample", str(SAMPLE), "--part", "heldout"],
                             capture_output=True, text=True)
    path = os.path.join(work, "heldout.tsv")
    if extract.returncode != 0 or not os.path.exists(path):
        print("the corpus packages are not installed (tools/install-deps.sh corpus)")
        return 77
    rows = []
    with open(path, encoding="utf-8") as f:
        for row in f:
            parts = row.rstrip("\n").split("\t", 2)
            if len(parts) == 3:
                rows.append((parts[0], parts[2]))
    clean = [t.encode("utf-8") for _, t in rows
             if not t.isascii() and not garble.garbled_at_source(t)]
    changed = sum(1 for a, b in zip(clean, run(mojifix, clean)) if a != b)
    cases = garble.cases(rows, PER_PATH)
    outs = run(mojifix, [c.garbled for c in cases])
    right = sum(1 for c, o in zip(cases, outs)
                if o.decode("utf-8", "surrogateescape") in c.accepted)
    share = right / max(1, len(cases))
    print(f"{len(rows)} held-out lines in {len(set(l for l, _ in rows))} languages: "
          f"{changed} of {len(clean)} clean non-ASCII lines changed; "
          f"{right} of {len(cases)} garbled lines repaired ({100 * share:.1f}%, floor "
          f"{100 * TOP1_FLOOR:.1f}%)")
    return 0 if changed == 0 and share >= TOP1_FLOOR else 1


if __name__ == "__main__":
    sys.exit(main())
