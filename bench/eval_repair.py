#!/usr/bin/env python3
"""Measures mojifix on one part of the text corpus (tools/gen_text_corpus.py): clean lines it
changes, garbled lines it repairs, files whose encoding it detects, and optionally its speed.

The held-out part is for reporting: on `--part heldout` only aggregate figures are printed,
never a line, a case or a file; the lines behind a figure are shown on `--part train` only.

Usage: eval_repair.py --corpus DIR --mojifix BIN --part train|heldout [--speed] [--json OUT]
"""
import argparse
import collections
import hashlib
import json
import os
import subprocess
import sys
import tempfile
import time
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import garble  # noqa: E402
import detect_files  # noqa: E402


def log(msg):
    print(f"eval_repair: {msg}", file=sys.stderr, flush=True)


def load_part(corpus, part):
    rows = []
    with open(os.path.join(corpus, f"{part}.tsv"), encoding="utf-8") as f:
        for line in f:
            lang, source, text = line.rstrip("\n").split("\t", 2)
            rows.append((lang, source, text))
    return rows


def order_key(salt, text):
    return hashlib.sha1(f"{salt}\t{text}".encode("utf-8")).digest()


def scripts_of(text):
    out = collections.Counter()
    for ch in text:
        if unicodedata.category(ch)[0] == "L":
            out[unicodedata.name(ch, "UNKNOWN").split()[0]] += 1
    return out


class Mojifix:
    """Runs the binary on a batch of input lines, one JSON record back per line."""

    def __init__(self, binary, jobs):
        self.binary = binary
        self.jobs = jobs
        self.cpu = 0.0
        self.wall = 0.0

    def run_json(self, lines, top=None):
        with tempfile.NamedTemporaryFile(prefix="mojifix-eval-", suffix=".txt") as f:
            f.write(b"".join(line + b"\n" for line in lines))
            f.flush()
            cmd = [self.binary, "-F", "json", "-j", str(self.jobs), "-f", f.name]
            if top:
                cmd[1:1] = ["-n", str(top)]
            out, _ = self._timed(cmd)
        records = [json.loads(r) for r in out.decode("utf-8", "surrogateescape").split("\n") if r]
        if len(records) != len(lines):
            sys.exit(f"eval_repair: {self.binary} gave {len(records)} records for "
                     f"{len(lines)} lines")
        return records

    def _timed(self, cmd, stdout=subprocess.PIPE, check=True):
        start = time.time()
        before = os.times()
        proc = subprocess.run(cmd, stdout=stdout, stderr=subprocess.PIPE)
        after = os.times()
        self.wall += time.time() - start
        self.cpu += (after.children_user - before.children_user +
                     after.children_system - before.children_system)
        if check and proc.returncode not in (0, 1):
            sys.exit(f"eval_repair: {' '.join(cmd[:4])}... failed ({proc.returncode}): "
                     f"{proc.stderr.decode(errors='replace')[:500]}")
        return proc.stdout, proc.stderr


def pct(a, b):
    return f"{100.0 * a / b:6.2f}%" if b else "     -"


# ---------------------------------------------------------------------------------------------
# Clean lines

def eval_clean(rows, fix, want, show, report, numbers):
    source_of = {(lang, text): source.split(":")[0] for lang, source, text in rows}
    garbled = sum(1 for _, _, text in rows if garble.garbled_at_source(text))
    non_ascii = [(lang, text) for lang, _, text in rows
                 if not text.isascii() and not garble.garbled_at_source(text)]
    log(f"clean: {garbled} lines garbled at their source left out")
    ascii_rows = sorted(((lang, text) for lang, _, text in rows if text.isascii()),
                        key=lambda r: order_key("clean", r[1]))
    n_ascii = min(len(ascii_rows), max(want - len(non_ascii), want // 20))
    chosen = non_ascii + ascii_rows[:n_ascii]
    log(f"clean: {len(non_ascii)} non-ASCII and {n_ascii} ASCII lines")
    records = fix.run_json([t.encode("utf-8") for _, t in chosen])
    per = collections.defaultdict(lambda: [0, 0, collections.Counter(), collections.Counter()])
    changed = []
    by_source = collections.defaultdict(lambda: [0, 0])
    for (lang, text), rec in zip(chosen, records):
        p = per[lang]
        p[0] += 1
        by_source[source_of[(lang, text)]][0] += 1
        by_source[source_of[(lang, text)]][1] += rec.get("output") != text
        p[2].update(scripts_of(text))
        if rec.get("output") != text:
            p[1] += 1
            p[3].update(scripts_of(text))
            changed.append((lang, text, rec.get("output")))
    n_changed = len(changed)
    n_changed_ascii = sum(1 for _, t, _ in changed if t.isascii())
    report.append("CLEAN LINES CHANGED (lower is better)")
    report.append(f"  lines {len(chosen)}: all {len(non_ascii)} non-ASCII lines of the part and "
                  f"{n_ascii} ASCII lines (hash order)")
    report.append(f"  changed {n_changed} = {pct(n_changed, len(chosen)).strip()} "
                  f"(non-ASCII {n_changed - n_changed_ascii} = "
                  f"{pct(n_changed - n_changed_ascii, len(non_ascii)).strip()}, ASCII "
                  f"{n_changed_ascii})")
    report.append("  by source: " + ", ".join(
        f"{src} {c[1]}/{c[0]} = {pct(c[1], c[0]).strip()}" for src, c in sorted(by_source.items())))
    langs = sorted(per, key=lambda l: (-per[l][1] / per[l][0], l))
    hit = [l for l in langs if per[l][1]]
    report.append(f"  languages with a changed line: {len(hit)} of {len(per)}"
                  + ("; the worst:" if hit else ""))
    report.append(f"    {'lang':<9}{'lines':>7}{'changed':>8}{'rate':>9}  scripts of the changed")
    for lang in hit[:show["langs"]]:
        p = per[lang]
        scripts = " ".join(s for s, _ in p[3].most_common(3))
        report.append(f"    {lang:<9}{p[0]:>7}{p[1]:>8}{pct(p[1], p[0]):>9}  {scripts}")
    if len(hit) > show["langs"]:
        rest = hit[show["langs"]:]
        report.append(f"    ... {len(rest)} more languages, {sum(per[l][1] for l in rest)} "
                      "changed lines")
    numbers["clean"] = {"lines": len(chosen), "non_ascii": len(non_ascii), "ascii": n_ascii,
                        "changed": n_changed, "changed_ascii": n_changed_ascii,
                        "sources": {src: {"lines": c[0], "changed": c[1]}
                                    for src, c in by_source.items()},
                        "languages": {l: {"lines": per[l][0], "changed": per[l][1]}
                                      for l in sorted(per)}}
    if show["details"] and changed:
        report.append(f"  changed lines (first {min(len(changed), show['lines'])} by hash):")
        changed.sort(key=lambda c: order_key("show", c[1]))
        for lang, text, out in changed[:show["lines"]]:
            report.append(f"    {lang}\t{text!r}\n      -> {out!r}")
    report.append("")


# ---------------------------------------------------------------------------------------------
# Repairs

def eval_repairs(rows, fix, per_path, show, report, numbers):
    cases = garble.cases([(lang, text) for lang, _, text in rows], per_path)
    log(f"repairs: {len(cases)} garbled cases over {len(garble.PATHS)} paths")
    records = fix.run_json([c.garbled for c in cases], top=10)
    stats = collections.OrderedDict((p, [0, 0, 0]) for p in garble.PATHS)
    failures = collections.defaultdict(list)
    for case, rec in zip(cases, records):
        s = stats[case.path]
        s[0] += 1
        outputs = [rec.get("output")] + [c.get("output") for c in rec.get("candidates", [])]
        top1 = rec.get("output") in case.accepted
        top10 = any(o in case.accepted for o in outputs[:11])
        s[1] += top1
        s[2] += top10
        if not top1:
            failures[case.path].append((case, rec.get("output")))
    total = [sum(s[i] for s in stats.values()) for i in range(3)]
    report.append("REPAIRS (garbled with Python's codecs; right = the original line)")
    head = f"{'path':<27}{'cases':>6}{'top-1':>8}{'top-10':>8}"
    report.append(f"    {head}    {head}")
    cells = [f"{path:<27}{s[0]:>6}{pct(s[1], s[0]):>8}{pct(s[2], s[0]):>8}"
             for path, s in stats.items() if s[0]]
    half = (len(cells) + 1) // 2
    for left, right in zip(cells[:half], cells[half:] + [""]):
        report.append(f"    {left}    {right}".rstrip())
    used = [s for s in stats.values() if s[0]]
    macro1 = sum(s[1] / s[0] for s in used) / len(used)
    macro10 = sum(s[2] / s[0] for s in used) / len(used)
    report.append(f"    {'all cases':<27}{total[0]:>6}{pct(total[1], total[0]):>8}"
                  f"{pct(total[2], total[0]):>8}    {'mean of the ' + str(len(used)) + ' paths':<33}"
                  f"{100 * macro1:>7.2f}%{100 * macro10:>7.2f}%")
    numbers["repairs"] = {"cases": total[0], "top1": total[1], "top10": total[2],
                          "macro_top1": macro1, "macro_top10": macro10,
                          "paths": {p: {"cases": s[0], "top1": s[1], "top10": s[2]}
                                    for p, s in stats.items() if s[0]}}
    if show["details"]:
        report.append(f"  failures (up to {show['failures']} per path):")
        for path, fails in failures.items():
            for case, out in fails[:show["failures"]]:
                try:
                    shown = repr(case.garbled.decode("utf-8"))
                except UnicodeDecodeError:
                    shown = repr(case.garbled)
                report.append(f"    {path} {case.lang}: {shown}\n"
                              f"      want {case.accepted[0]!r}\n      got  {out!r}")
    report.append("")
    return cases


# ---------------------------------------------------------------------------------------------
# Detection

def eval_detect(rows, fix, show, report, numbers, workdir):
    aliases = detect_files.encoding_aliases(fix.binary)
    files = detect_files.build(rows, workdir)
    log(f"detect: {len(files)} files")
    answers = {}
    batch = 200
    json_format = True      # -F json where the binary takes it with --detect, else its text
    for i in range(0, len(files), batch):
        paths = [f.path for f in files[i:i + batch]]
        got = {}
        if json_format:
            out, _ = fix._timed([fix.binary, "--detect", "-F", "json"] + paths, check=False)
            got = detect_files.parse_detect(out.decode("utf-8", "replace"), paths)
            json_format = bool(got)
        if not json_format:
            out, _ = fix._timed([fix.binary, "--detect"] + paths)
            got = detect_files.parse_detect(out.decode("utf-8", "replace"), paths)
        answers.update(got)
    by_size = collections.defaultdict(lambda: [0, 0])
    by_family = collections.defaultdict(lambda: collections.defaultdict(lambda: [0, 0]))
    wrong = []
    by_encoding = collections.defaultdict(lambda: collections.defaultdict(lambda: [0, 0]))
    for f in files:
        answer = answers.get(f.path)
        ok = detect_files.right(f, answer, aliases)
        by_encoding[f.encoding][f.size_label][0] += 1
        by_encoding[f.encoding][f.size_label][1] += ok
        for key in (f.size_label, "all"):
            by_size[key][0] += 1
            by_size[key][1] += ok
            by_family[f.family][key][0] += 1
            by_family[f.family][key][1] += ok
        if not ok:
            wrong.append((f, answer))
    sizes = [s for s in detect_files.SIZE_LABELS if s in by_size] + ["all"]
    report.append("DETECTION (top guess right: the same name, or the same text when the file's "
                  "bytes are read with it)")
    report.append(f"    {'family':<18}" + "".join(f"{s:>14}" for s in sizes))
    for fam in detect_files.FAMILIES:
        if fam in by_family:
            cells = by_family[fam]
            report.append(f"    {fam:<18}" + "".join(
                f"{pct(cells[s][1], cells[s][0]):>8}/{cells[s][0]:<5}" if cells[s][0]
                else f"{'-':>14}" for s in sizes))
    report.append(f"    {'all files':<18}" + "".join(
        f"{pct(by_size[s][1], by_size[s][0]):>8}/{by_size[s][0]:<5}" for s in sizes))
    numbers["detect"] = {
        "files": by_size["all"][0], "right": by_size["all"][1],
        "sizes": {s: {"files": by_size[s][0], "right": by_size[s][1]} for s in sizes},
        "families": {fam: {s: {"files": c[s][0], "right": c[s][1]} for s in sizes if c[s][0]}
                     for fam, c in by_family.items()},
        "encodings": {enc: {s: {"files": n, "right": r} for s, (n, r) in c.items()}
                      for enc, c in by_encoding.items()}}
    if show["details"] and wrong:
        report.append(f"  wrong guesses (first {min(len(wrong), show['lines'])}):")
        for f, answer in wrong[:show["lines"]]:
            with open(f.path, "rb") as fh:
                head = fh.read(60)
            report.append(f"    {f.lang} {f.encoding} {f.size_label}: guessed {answer}; "
                          f"{head!r}")
    report.append("")


# ---------------------------------------------------------------------------------------------
# Speed

def run_rusage(cmd, stdout=subprocess.DEVNULL):
    """(wall s, CPU s, peak RSS KiB, status) of one run. GNU time measures it where present:
    a child forked from this Python process would report the parent's peak RSS as its own."""
    with tempfile.NamedTemporaryFile(prefix="mojifix-eval-time-", mode="r") as t:
        timer = ["/usr/bin/time", "-f", "%e %U %S %M", "-o", t.name] \
            if os.access("/usr/bin/time", os.X_OK) else []
        start = time.time()
        proc = subprocess.Popen(timer + cmd, stdout=stdout, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.time() - start
        if timer:
            fields = t.read().split()[-4:]
            return float(fields[0]), float(fields[1]) + float(fields[2]), int(fields[3]), status
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss, status


def eval_speed(rows, cases, fix, args, report, numbers, workdir):
    ascii_lines = [t for _, _, t in rows if t.isascii()]
    other = [t for _, _, t in rows if not t.isascii()]
    ascii_lines.sort(key=lambda t: order_key("speed", t))
    other.sort(key=lambda t: order_key("speed", t))
    block = []
    for i in range(max(len(ascii_lines), 1)):
        if ascii_lines:
            block.append(ascii_lines[i])
        if i % 9 == 8 and other:
            block.append(other[(i // 9) % len(other)])
    data = ("\n".join(block) + "\n").encode("utf-8")
    path = os.path.join(workdir, "speed-clean.txt")
    target = args.speed_mb * 1_000_000
    with open(path, "wb") as f:
        written = 0
        while written < target:
            f.write(data)
            written += len(data)
    results = {}
    wall, cpu, rss, _ = run_rusage([fix.binary, "-j", str(args.jobs), "-f", path])
    results["clean"] = {"mb": written / 1e6, "wall_s": wall, "cpu_s": cpu, "max_rss_kb": rss}
    gpath = os.path.join(workdir, "speed-garbled.txt")
    glines = [c.garbled for c in cases if b"\n" not in c.garbled]
    reps = max(1, 20000 // max(1, len(glines)))
    with open(gpath, "wb") as f:
        for _ in range(reps):
            f.write(b"".join(g + b"\n" for g in glines))
    wall_g, cpu_g, _, _ = run_rusage([fix.binary, "-j", str(args.jobs), "-f", gpath])
    results["garbled"] = {"lines": reps * len(glines), "wall_s": wall_g, "cpu_s": cpu_g}
    dpath = os.path.join(workdir, "speed-detect.txt")
    with open(dpath, "wb") as f:
        f.write(data * max(1, 20_000_000 // len(data)))
    dsize = os.path.getsize(dpath)
    wall_d, cpu_d, _, _ = run_rusage([fix.binary, "--detect", dpath])
    results["detect"] = {"mb": dsize / 1e6, "wall_s": wall_d, "cpu_s": cpu_d}
    report.append(f"SPEED (-j {args.jobs}; per core = per CPU second, user+sys)")
    c = results["clean"]
    report.append(f"    clean text {c['mb']:.0f} MB (10% non-ASCII lines): "
                  f"{c['mb'] / c['wall_s']:.1f} MB/s wall, {c['mb'] / max(c['cpu_s'], 1e-9):.1f} "
                  f"MB/s per core, peak RSS {c['max_rss_kb'] / 1024:.0f} MiB")
    g = results["garbled"]
    report.append(f"    garbled lines ({g['lines']}): {g['lines'] / g['wall_s']:.0f} lines/s wall, "
                  f"{g['lines'] / max(g['cpu_s'], 1e-9):.0f} lines/s per core")
    d = results["detect"]
    report.append(f"    --detect on {d['mb']:.0f} MB: {d['mb'] / d['wall_s']:.1f} MB/s wall, "
                  f"{d['mb'] / max(d['cpu_s'], 1e-9):.1f} MB/s per core")
    os.unlink(path)
    if args.speed_gb:
        with open(path, "wb") as f:
            written = 0
            while written < 1_000_000_000:
                f.write(data)
                written += len(data)
        wall, cpu, rss, _ = run_rusage([fix.binary, "-j", "2", "-f", path])
        results["gigabyte"] = {"mb": written / 1e6, "wall_s": wall, "cpu_s": cpu,
                               "max_rss_kb": rss}
        report.append(f"    1 GB at -j 2: {wall:.1f} s wall, {cpu:.1f} CPU s, peak RSS "
                      f"{rss / 1024:.0f} MiB")
        os.unlink(path)
    numbers["speed"] = results
    report.append("")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--corpus", required=True, help="folder of train.tsv / heldout.tsv")
    ap.add_argument("--mojifix", required=True, help="the mojifix binary")
    ap.add_argument("--part", required=True, choices=("train", "heldout"))
    ap.add_argument("--clean-lines", type=int, default=100000,
                    help="lines for the clean figure: every non-ASCII line, ASCII lines to "
                         "fill up to this (at least 5%% of it)")
    ap.add_argument("--per-path", type=int, default=150, help="garbled cases per path")
    ap.add_argument("--jobs", type=int, default=2, help="mojifix -j (default 2)")
    ap.add_argument("--skip", default="", help="comma-separated: clean,repairs,detect")
    ap.add_argument("--speed", action="store_true", help="also measure speed")
    ap.add_argument("--speed-mb", type=int, default=64, help="size of the clean speed text")
    ap.add_argument("--speed-gb", action="store_true", help="also a 1 GB run for peak memory")
    ap.add_argument("--show", type=int, default=100,
                    help="on --part train: lines, cases and files shown per section")
    ap.add_argument("--json", help="write the figures here as JSON")
    args = ap.parse_args()
    start = time.time()
    skip = set(filter(None, args.skip.split(",")))
    rows = load_part(args.corpus, args.part)
    fix = Mojifix(args.mojifix, args.jobs)
    show = {"details": args.part == "train",     # never a held-out line on the screen
            "lines": args.show, "failures": max(1, args.show // 20), "langs": 15}
    langs = {lang for lang, _, _ in rows}
    report = [f"mojifix evaluation on the {args.part} part of {args.corpus}: {len(rows)} lines "
              f"in {len(langs)} languages; {args.mojifix}", ""]
    numbers = {"part": args.part, "corpus": args.corpus, "lines": len(rows),
               "languages": len(langs)}
    cases = []
    with tempfile.TemporaryDirectory(prefix="mojifix-eval-") as workdir:
        if "clean" not in skip:
            eval_clean(rows, fix, args.clean_lines, show, report, numbers)
        if "repairs" not in skip or args.speed:
            cases = eval_repairs(rows, fix, args.per_path, show,
                                 report if "repairs" not in skip else [], numbers)
        if "detect" not in skip:
            eval_detect(rows, fix, show, report, numbers, workdir)
        if args.speed:
            eval_speed(rows, cases, fix, args, report, numbers, workdir)
    seconds = time.time() - start
    report.append(f"harness {seconds:.0f} s wall; mojifix {fix.cpu:.0f} CPU s in "
                  f"{fix.wall:.0f} s wall (speed runs not counted)")
    numbers["seconds"] = seconds
    print("\n".join(report))
    if args.json:
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump(numbers, f, indent=1, sort_keys=True)
            f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
