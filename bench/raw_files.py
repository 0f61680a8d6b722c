#!/usr/bin/env python3
"""Measures mojifix on files of raw legacy bytes: the lines of one language garbled through one
raw path of bench/garble.py (text saved in a legacy page and read as it is), ten lines to a
file, each file repaired as a file (its lines that are not UTF-8 weighed with the set decided
from all of them), the same lines as standard input (line by line, as before a file is
decided), and with --from auto (the whole file converted from the set decided). Prints the
lines repaired right per path and in all, for one part of the text corpus; on the held-out part
only those totals.

Usage: raw_files.py CORPUS_DIR MOJIFIX [--part train|heldout] [--per-path N]
"""
import argparse
import collections
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import garble  # noqa: E402

FILE_LINES = 10
MODES = ("file", "stdin", "from-auto")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("corpus")
    ap.add_argument("mojifix")
    ap.add_argument("--part", default="train", choices=("train", "heldout"))
    ap.add_argument("--per-path", type=int, default=150)
    args = ap.parse_args()
    rows = []
    with open(os.path.join(args.corpus, f"{args.part}.tsv"), encoding="utf-8") as f:
        for line in f:
            lang, _, text = line.rstrip("\n").split("\t", 2)
            rows.append((lang, text))
    paths = [p for p in garble.PATHS if p.startswith("raw_")]
    groups = collections.defaultdict(list)
    for c in garble.cases(rows, args.per_path, paths):
        if b"\n" not in c.garbled and b"\r" not in c.garbled:
            groups[(c.path, c.lang)].append(c)
    right, total = collections.Counter(), collections.Counter()
    with tempfile.TemporaryDirectory(prefix="mojifix-raw-files-") as work:
        name = os.path.join(work, "raw.txt")
        for (path, _), cases in sorted(groups.items()):
            for at in range(0, len(cases), FILE_LINES):
                chunk = cases[at:at + FILE_LINES]
                data = b"".join(c.garbled + b"\n" for c in chunk)
                with open(name, "wb") as f:
                    f.write(data)
                for mode in MODES:
                    cmd = {"file": [args.mojifix, name], "stdin": [args.mojifix],
                           "from-auto": [args.mojifix, "--from", "auto", name]}[mode]
                    out = subprocess.run(cmd, input=data if mode == "stdin" else None,
                                         capture_output=True, check=True).stdout
                    got = out.decode("utf-8", "surrogateescape").split("\n")
                    for c, g in zip(chunk, got):
                        total[(path, mode)] += 1
                        right[(path, mode)] += g in c.accepted
    print(f"raw legacy files of {FILE_LINES} lines, {args.part} part: lines repaired right "
          f"({', '.join(MODES)})")
    for path in paths:
        if args.part == "train" and total[(path, MODES[0])]:
            print(f"  {path:16s} " + "  ".join(
                f"{right[(path, m)]:4d}/{total[(path, m)]:4d}" for m in MODES))
    n = sum(total[(p, MODES[0])] for p in paths)
    print("  all lines       " + "  ".join(
        f"{100 * sum(right[(p, m)] for p in paths) / max(1, n):6.2f}%" for m in MODES) + f"  of {n}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
