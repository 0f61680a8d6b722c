#!/usr/bin/env python3
"""Measures mojifix on text in languages no model knows: the clean non-ASCII training lines of
languages kept out of the model's counts (tools/gen_text_model.py --without=LANGS --out=DIR, and a
build with -DMOJISIFT_TEXT_MODEL_DIR=DIR), each line one that should come back unchanged. Prints
how many change, per language and per reading (its steps), and with --show the first lines by
hash. Only the training part is read: the held-out part is for the reported figures.

The two sets the team measures with (23 and 22 languages, Latin and other scripts):
  A  sq,ast,crh,ga,ms,sc,yo,br,tk,fo,hsb,mt,wo,mk,kk,ky,tg,ug,ps,sd,hy,km,vi
  B  is,cy,eu,gl,af,nl,id,fi,ha,ig,sw,uz,mi,fil,xh,zu,kl,lb,gd,et,ro,hu

Usage: kept_out.py CORPUS_DIR MOJIFIX LANG,LANG,... [--show N]
"""
import argparse
import collections
import hashlib
import json
import os
import subprocess
import sys


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("corpus")
    ap.add_argument("mojifix", help="a mojifix built on a model trained without the languages")
    ap.add_argument("languages", help="comma-separated language tags of the corpus")
    ap.add_argument("--show", type=int, default=0, help="print the first N changed lines")
    args = ap.parse_args()
    keep = set(args.languages.split(","))
    lines = []
    with open(os.path.join(args.corpus, "train.tsv"), encoding="utf-8") as f:
        for row in f:
            lang, _, text = row.rstrip("\n").split("\t", 2)
            if lang in keep and not text.isascii():
                lines.append((lang, text))
    data = b"".join(text.encode("utf-8") + b"\n" for _, text in lines)
    out = subprocess.run([args.mojifix, "-F", "json", "-j", "2"], input=data,
                         capture_output=True, check=True).stdout.decode("utf-8").split("\n")
    by_lang, by_steps, shown = collections.Counter(), collections.Counter(), []
    for (lang, text), rec in zip(lines, out):
        r = json.loads(rec)
        if not r["steps"]:
            continue
        by_lang[lang] += 1
        by_steps[" / ".join(f"{s['op']} {s['enc']}" for s in r["steps"])] += 1
        shown.append((hashlib.sha1(text.encode("utf-8")).digest(), lang, text, r["output"]))
    total = {lang: 0 for lang in keep}
    for lang, _ in lines:
        total[lang] += 1
    print(f"{sum(by_lang.values())} of {len(lines)} clean non-ASCII lines in {len(keep)} "
          f"languages kept out of the model changed")
    print("  by language: " + ", ".join(f"{lang} {n}/{total[lang]}"
                                         for lang, n in by_lang.most_common()))
    print("  by reading: " + ", ".join(f"{steps} {n}" for steps, n in by_steps.most_common()))
    for _, lang, text, output in sorted(shown)[:args.show]:
        print(f"    {lang}\t{text[:80]!r}\n      -> {output[:80]!r}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
