#!/usr/bin/env python3
"""Measures the repair engine's decision threshold on the calibration slice of the training text
and writes it into repair/model/tables/decision.h.

The calibration slice is the one training line in four that tools/gen_text_model.py keeps out of
the model's counts (the held-out part is never read here). With --fold, the other three folds of
the training part are measured too, each by a program built on a model trained without it: the
largest clean gain of four times as many unseen lines is a far surer bound than one slice's.

A repair replaces a line only when it costs at least a margin less than the line itself. There
are six margins: for mending UTF-8 that was read in a wrong single-byte set (every step writes
the text back into a set), the same through a double-byte set into Latin text (most of the
reading's letters Latin, three or more ASCII) and into other text, legacy text of a DOS or Mac
Western page shown as another page, text of one Cyrillic page shown as another, and every other
reading (text of one legacy page shown as another, raw bytes). Each is set above the largest gain a clean line shows through a reading of
its kind, so that none of them changes. With every fold measured, the clean lines are four times
the held-out part, and the room above the largest gain is how much the fold that holds it raised
it over the largest of the other folds, plus a bit (a lone outlier leaves as much room again
above itself); with fewer, the room is what the largest gain grew by when the text doubled (the
clean lines split in two halves by a hash of the line: by how much the larger half-maximum passed
the smaller), plus a bit. The curves of repairs won
(garbled lines of the calibration slice, through bench/garble.py, whose chosen repair is the
original) against clean lines changed are printed, and written into the header's banner.

Usage: tune_repair.py CORPUS_DIR MOJIFIX [--check] [--cases N] [--clean N] [--fold K:MOJIFIX_K]...
"""
import argparse
import json
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.join(ROOT, "bench"))
import gen_text_model  # noqa: E402
import garble  # noqa: E402

OUT = os.path.join(ROOT, "repair", "model", "tables", "decision.h")
# Hundredths of a bit added to the room above the largest clean gain.
HEADROOM = 100


def room(gains):
    """How much the largest gain grows when the slice doubles: by how much the larger maximum of
    its two halves (split by a hash of the line) passes the smaller, plus HEADROOM."""
    halves = [[], []]
    for g, r, _, _ in gains:
        halves[gen_text_model.line_hash("half:" + r[2]) % 2].append(g)
    tops = [max(h) if h else 0 for h in halves]
    return max(tops) - min(tops) + HEADROOM


def fold_room(gains, folds):
    """How much one fold raised the largest gain: the largest less the largest of the folds
    without the one that holds it (a lone outlier of one fold leaves as much room again above
    itself), plus HEADROOM. Measured by leaving each fold out in turn, a margin one bit above the
    largest gain of the other three folds changed six clean lines of the fourth; set this way,
    one."""
    tops = {k: -10**9 for k in folds}
    for g, _, _, k in gains:
        tops[k] = max(tops[k], g)
    ranked = sorted(tops.values())
    return max(0, ranked[-1] - ranked[-2]) + HEADROOM if len(ranked) > 1 else HEADROOM


def fold_rows(corpus, folds):
    """The training rows of each of the given folds (fold 0: the calibration slice)."""
    rows = {k: [] for k in folds}
    with open(os.path.join(corpus, "train.tsv"), encoding="utf-8") as f:
        for row in f:
            parts = row.rstrip("\n").split("\t", 2)
            if len(parts) == 3 and parts[2]:
                k = gen_text_model.dev_fold(parts[2])
                if k in rows:
                    rows[k].append(tuple(parts))
    return rows


def dev_rows(corpus):
    return fold_rows(corpus, [0])[0]


MEND, LATIN, WIDE, DOS_MAC, CYRILLIC, OTHER = "mend", "latin", "wide", "dosmac", "cyrillic", "other"
KINDS = (MEND, LATIN, WIDE, DOS_MAC, CYRILLIC, OTHER)
SCRIPT_LATIN = gen_text_model.SCRIPT_WORDS.index("LATIN")
# The East Asian double-byte sets: mending through one of them has its own margin.
DOUBLE_BYTE = {"GBK", "GB18030", "GB2312", "Big5", "Shift_JIS", "EUC-JP", "EUC-KR"}
# The DOS and Mac Western pages, whose letters stand where Windows-1252 has a no-break space,
# quotes, dashes and signs: text saved in them and shown as another page has its own margin.
DOS_MAC_PAGES = {"CP437", "CP850", "MacRoman"}
# The Cyrillic pages, which hold the same letters at other bytes and in the other case (KOI8-R's
# lowercase letters stand where Windows-1251 has its capitals): text of one shown as another has
# its own margin, as a clean line in capitals reads as lowercase letters in a wrong order, which
# the models take for likelier than capitals.
CYRILLIC_PAGES = {"Windows-1251", "KOI8-R", "KOI8-U", "CP866", "ISO-8859-5", "MacCyrillic"}


def kind_of(steps, text):
    """None for the line itself; when every step writes the text back into a set, MEND (single-
    byte sets only), LATIN (a double-byte one, into text whose letters are mostly Latin, three
    or more of them ASCII) or WIDE
    (a double-byte one, into any other text); MEND too for the C1 controls of Windows-1252 text
    read as Latin-1; DOS_MAC for text of a DOS or Mac Western page shown as another page;
    CYRILLIC for text of one Cyrillic page shown as another; OTHER for any other reading."""
    if not steps:
        return None
    ops = [(s["op"], s["enc"]) for s in steps]
    # Windows-1252 text read as Latin-1 (C1 controls, which clean text never holds): as mending.
    if ops == [("encode", "ISO-8859-1"), ("decode", "Windows-1252")]:
        return MEND
    if len(ops) == 2 and ops[0][0] == "encode" and ops[1][0] == "decode" and ops[1][1] in DOS_MAC_PAGES:
        return DOS_MAC
    if (len(ops) == 2 and ops[0][0] == "encode" and ops[1][0] == "decode" and
            ops[0][1] in CYRILLIC_PAGES and ops[1][1] in CYRILLIC_PAGES):
        return CYRILLIC
    if any(s["op"] != "encode" for s in steps):
        return OTHER
    if not any(s["enc"] in DOUBLE_BYTE for s in steps):
        return MEND
    t = text.decode("utf-8", "replace")
    latin = (gen_text_model.main_script(t) == SCRIPT_LATIN and
             sum(1 for ch in t if ch.isascii() and ch.isalpha()) >= 3)
    return LATIN if latin else WIDE


def rank(mojifix, lines):
    """The candidates of each line: [(cost, output bytes, kind)], best first; kind is None for
    the line itself."""
    data = b"".join(line + b"\n" for line in lines)
    out = subprocess.run([mojifix, "-F", "json", "-n", "30", "-j", "2"], input=data,
                         capture_output=True, check=True).stdout
    result = []
    for rec in out.decode("utf-8").split("\n"):
        if not rec:
            continue
        r = json.loads(rec)
        cands = []
        for c in r["candidates"]:
            text = bytes.fromhex(c["output_hex"]) if "output_hex" in c else c["output"].encode(
                "utf-8", "surrogateescape")
            kind = kind_of(c["steps"], text)
            cands.append((round(float(c["cost"]) * 100), text, kind))
        result.append(cands)
    return result


def own_cost(cands):
    """The line's own cost, or (when it is not listed) the dearest listed: a floor under it."""
    own = [c[0] for c in cands if c[2] is None]
    return own[0] if own else max(c[0] for c in cands)


def gains(cands):
    """By kind, the line's own cost less the cheapest repair's of that kind."""
    top = own_cost(cands)
    out = {}
    for cost, _, kind in cands:
        if kind is not None:
            out[kind] = max(out.get(kind, -10**9), top - cost)
    return out


def chosen(cands, margins):
    """The repair the engine writes under these margins: the cheapest that undercuts the line
    by its kind's margin (None when the line stays)."""
    top = own_cost(cands)
    for cost, text, kind in sorted(cands, key=lambda c: c[0]):
        if kind is not None and cost <= top - margins[kind]:
            return text
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("corpus")
    ap.add_argument("mojifix")
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--cases", type=int, default=60, help="garbled lines per path")
    ap.add_argument("--clean", type=int, default=0, help="clean lines (0: all non-ASCII)")
    ap.add_argument("--show", type=int, default=0, help="print the N clean lines of most gain")
    ap.add_argument("--fold", action="append", default=[], metavar="K:MOJIFIX",
                    help="cross-validation: fold K of the training part, ranked by a mojifix built "
                    "on the model trained without it (gen_text_model.py --fold=K)")
    args = ap.parse_args()
    programs = {0: args.mojifix}
    for fold in args.fold:
        k, program = fold.split(":", 1)
        programs[int(k)] = program
    by_fold = fold_rows(args.corpus, sorted(programs))
    rows = by_fold[0]
    clean_gain = {k: [] for k in KINDS}
    clean_count = 0
    for k, program in sorted(programs.items()):
        clean = [r for r in by_fold[k] if any(ord(ch) >= 0x80 for ch in r[2])
                 and not garble.garbled_at_source(r[2])]
        if args.clean:
            clean = clean[:args.clean]
        clean_count += len(clean)
        for cands, r in zip(rank(program, [r[2].encode() for r in clean]), clean):
            for kind, g in gains(cands).items():
                best = min((c for c in cands if c[2] == kind), key=lambda c: c[0])
                clean_gain[kind].append((g, r, best, k))
    for kind in clean_gain:
        clean_gain[kind].sort(key=lambda x: -x[0])
        for g, r, best, _ in clean_gain[kind][:args.show]:
            print(f"  {kind:5s} {g:6d} {r[0]:6s} {r[2][:70]!r} -> "
                  f"{best[1][:70].decode('utf-8', 'replace')!r}", file=sys.stderr)
    cases = garble.cases([(r[0], r[2]) for r in rows], args.cases)
    ranked = rank(args.mojifix, [c.garbled for c in cases])
    tops = {k: (v[0][0] if v else 0) for k, v in clean_gain.items()}
    every_fold = len(programs) == gen_text_model.DEV_SLICE
    rooms = {k: fold_room(v, sorted(programs)) if every_fold else room(v)
             for k, v in clean_gain.items()}
    margins = {k: max(tops[k] + rooms[k], 100) for k in tops}
    margins[OTHER] = max(margins[OTHER], margins[MEND])
    margins[DOS_MAC] = max(margins[DOS_MAC], margins[MEND])
    margins[CYRILLIC] = max(margins[CYRILLIC], margins[MEND])

    def repaired(m):
        ok = {}
        for cands, case in zip(ranked, cases):
            text = chosen(cands, m)
            ok.setdefault(case.path, []).append(
                text is not None and text.decode("utf-8", "surrogateescape") in case.accepted)
        return ok

    def curve(kind):
        rows_out = []
        for t in sorted({margins[kind]} | set(range(0, 6001, 250))):
            m = dict(margins)
            m[kind] = t
            if kind == MEND:
                m[OTHER] = max(m[OTHER], t)
                m[DOS_MAC] = max(m[DOS_MAC], t)
                m[CYRILLIC] = max(m[CYRILLIC], t)
            changed = sum(1 for g, _, _, _ in clean_gain[kind] if g >= t)
            rep = sum(sum(v) for v in repaired(m).values())
            rows_out.append(f"//   {t / 100:7.2f} bits: {changed:5d} of {clean_count} clean lines "
                            f"changed, {rep:5d} of {len(cases)} garbled lines repaired "
                            f"({100 * rep / max(1, len(cases)):.1f}%)")
        return rows_out

    curves = {k: curve(k) for k in KINDS}
    folds = len(programs)
    room_text = ((f"above each, how much the fold that holds it raised it over the other folds' "
                  f"largest,\n// plus {HEADROOM / 100:.2f} bit: ") if every_fold else
                 f"above each, by how much the larger half-slice maximum passed the smaller,\n"
                 f"// plus {HEADROOM / 100:.2f} bit: ") + ", ".join(f"{rooms[k] / 100:.2f}" for k in KINDS)
    text = f"""// Generated by tools/tune_repair.py from the training text. Do not edit.
// Clean text: {clean_count} non-ASCII lines of {folds} of the {gen_text_model.DEV_SLICE} folds of the training part, each
// scored by the model trained without it (the committed model keeps fold 0 out of its counts;
// the others are cross-validation models, gen_text_model.py --fold). Garbled text: {len(cases)} lines
// of fold 0 through bench/garble.py ({args.cases} per path).
//
// The largest gain of a clean line: mending UTF-8 read in a wrong single-byte set
// {tops[MEND] / 100:.2f} bits, in a double-byte set {tops[LATIN] / 100:.2f} bits into Latin text and {tops[WIDE] / 100:.2f} bits into
// other text; legacy text of a DOS or Mac Western page shown as another {tops[DOS_MAC] / 100:.2f} bits; of a
// Cyrillic page shown as another {tops[CYRILLIC] / 100:.2f} bits; other readings (legacy text shown in another
// page, raw bytes) {tops[OTHER] / 100:.2f} bits.
// Room: {room_text}
// (the margins of legacy readings at least that of mending).
""" + "".join(f"""// Margin for {name}, the others as below; clean lines changed through it, garbled lines repaired:
""" + "\n".join(curves[k]) + "\n" for k, name in (
        (MEND, "mending through single-byte sets"),
        (LATIN, "mending through double-byte sets into Latin text"),
        (WIDE, "mending through double-byte sets into other text"),
        (DOS_MAC, "legacy text of a DOS or Mac Western page shown as another"),
        (CYRILLIC, "legacy text of a Cyrillic page shown as another"),
        (OTHER, "other readings"))) + f"""#pragma once

#include <cstdint>

// Hundredths of a bit a repair must undercut the line itself by: mending UTF-8 read in a wrong
// single-byte set, in a double-byte set into Latin text and into other text, legacy text of a
// DOS or Mac Western page shown as another page, of a Cyrillic page shown as another, and any
// other reading.
constexpr int32_t REPAIR_DECISION_MARGIN_MEND = {margins[MEND]};
constexpr int32_t REPAIR_DECISION_MARGIN_MEND_WIDE_LATIN = {margins[LATIN]};
constexpr int32_t REPAIR_DECISION_MARGIN_MEND_WIDE = {margins[WIDE]};
constexpr int32_t REPAIR_DECISION_MARGIN_DOS_MAC = {margins[DOS_MAC]};
constexpr int32_t REPAIR_DECISION_MARGIN_CYRILLIC = {margins[CYRILLIC]};
constexpr int32_t REPAIR_DECISION_MARGIN = {margins[OTHER]};
"""
    print("\n".join(curves[MEND] + curves[WIDE] + curves[DOS_MAC] + curves[CYRILLIC] + curves[OTHER]),
          file=sys.stderr)
    for path, ok in sorted(repaired(margins).items()):
        print(f"  {path:28s} {sum(ok):4d}/{len(ok):4d}", file=sys.stderr)
    if args.check:
        try:
            current = open(OUT, encoding="utf-8").read()
        except OSError:
            current = None
        if current != text:
            print(f"{OUT} is out of date: rerun tools/tune_repair.py", file=sys.stderr)
            return 1
        return 0
    with open(OUT, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
