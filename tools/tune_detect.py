#!/usr/bin/env python3
"""Measures `mojifix --detect` on files made from the calibration slice of the training text.

Every pair of a legacy page (or a Unicode form) and a language written in it gets files of 60 B,
500 B and 5 KB: lines of that language with at least one non-ASCII character, joined by line
feeds and cut at a character boundary, encoded with Python's codecs. A guess is right when the
bytes read in the guessed encoding give back the text (so Windows-1252 is right for ISO-8859-1
text without bytes 0x80..0x9F, and GBK for GB2312 text). The held-out part is never read.

Prints the accuracy per encoding and size, per family, overall and per size, the time taken,
and the curve of the first guess's margin (its confidence) against how often it is right, from
which repair/repair_detect.cpp's constants are read.

Usage: tune_detect.py CORPUS_DIR MOJIFIX [--files N] [--sizes 60,500,5000] [--only ENC,...]
"""
import argparse
import collections
import os
import random
import subprocess
import sys
import tempfile
import time
import unicodedata

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.join(ROOT, "bench"))
import gen_text_model  # noqa: E402

WESTERN = ["en", "fr", "de", "es", "it", "pt", "nl", "da", "sv", "nb", "nn", "fi", "is", "ca",
           "gl", "eu", "ga", "af", "sq", "et", "oc", "br"]
CENTRAL = ["cs", "pl", "hu", "sk", "sl", "hr", "ro", "bs"]
CYRILLIC = ["ru", "uk", "bg", "mk", "sr", "be"]
BALTIC = ["lt", "lv", "et"]
UNICODE_LANGS = ["de", "fr", "cs", "ru", "el", "tr", "ar", "he", "zh-Hans", "ja", "ko", "th", "vi"]

# (family, Python codec, languages, byte order mark)
PAIRS = [("unicode", "utf-8", UNICODE_LANGS, b"")]
for _codec, _bom in [("utf-16-le", b"\xff\xfe"), ("utf-16-be", b"\xfe\xff"),
                     ("utf-32-le", b"\xff\xfe\x00\x00"), ("utf-32-be", b"\x00\x00\xfe\xff")]:
    PAIRS.append(("unicode", _codec, UNICODE_LANGS, b""))
    PAIRS.append(("unicode", _codec + "+bom", UNICODE_LANGS, _bom))
PAIRS += [
    ("western", "cp1252", WESTERN, b""), ("western", "latin-1", WESTERN, b""),
    ("western", "iso8859-15", WESTERN, b""), ("dos-mac", "cp437", WESTERN, b""),
    ("dos-mac", "cp850", WESTERN, b""), ("dos-mac", "mac_roman", WESTERN, b""),
    ("central", "cp1250", CENTRAL, b""), ("central", "iso8859-2", CENTRAL, b""),
    ("cyrillic", "cp1251", CYRILLIC, b""), ("cyrillic", "koi8-r", ["ru", "bg"], b""),
    ("cyrillic", "cp866", ["ru", "bg"], b""), ("cyrillic", "iso8859-5", CYRILLIC, b""),
    ("greek", "cp1253", ["el"], b""), ("greek", "iso8859-7", ["el"], b""),
    ("turkish", "cp1254", ["tr", "az"], b""), ("turkish", "iso8859-9", ["tr"], b""),
    ("hebrew", "cp1255", ["he", "yi"], b""), ("arabic", "cp1256", ["ar", "fa", "ur"], b""),
    ("baltic", "cp1257", BALTIC, b""), ("baltic", "iso8859-13", BALTIC, b""),
    ("vietnamese", "cp1258", ["vi"], b""), ("south", "iso8859-3", ["eo", "mt"], b""),
    ("japanese", "shift_jis", ["ja"], b""), ("japanese", "euc_jp", ["ja"], b""),
    ("japanese", "iso2022_jp", ["ja"], b""), ("chinese", "gbk", ["zh-Hans"], b""),
    ("chinese", "gb18030", ["zh-Hans"], b""), ("chinese", "big5", ["zh-Hant"], b""),
    ("korean", "euc_kr", ["ko"], b""), ("thai", "tis_620", ["th"], b""),
]

# Registry names and the Python codecs that read the same way.
CODECS = {
    "ASCII": "ascii", "UTF-8": "utf-8", "UTF-16LE": "utf-16-le", "UTF-16BE": "utf-16-be",
    "UTF-16": "utf-16", "UTF-32LE": "utf-32-le", "UTF-32BE": "utf-32-be", "UTF-32": "utf-32",
    "KOI8-R": "koi8-r", "KOI8-U": "koi8-u", "MacRoman": "mac_roman",
    "MacCyrillic": "mac_cyrillic", "MacGreek": "mac_greek", "MacTurkish": "mac_turkish",
    "MacCentralEurope": "mac_latin2", "MacIcelandic": "mac_iceland",
    "MacCroatian": "mac_croatian", "MacRomanian": "mac_romanian", "GBK": "gbk",
    "GB18030": "gb18030", "GB2312": "gb2312", "Big5": "big5", "Shift_JIS": "shift_jis",
    "EUC-JP": "euc_jp", "ISO-2022-JP": "iso2022_jp", "EUC-KR": "euc_kr", "KZ-1048": "kz1048",
    "ISO-8859-11": "tis_620",
}
for _n in range(1, 17):
    CODECS[f"ISO-8859-{_n}"] = CODECS.get(f"ISO-8859-{_n}", f"iso8859-{_n}")
for _n in range(1250, 1259):
    CODECS[f"Windows-{_n}"] = f"cp{_n}"
for _n in [437, 737, 850, 852, 855, 857, 858, 860, 861, 862, 863, 864, 865, 866, 869]:
    CODECS[f"CP{_n}"] = f"cp{_n}"


def encode(text, codec):
    """The text in the codec, or None; Vietnamese in Windows-1258 takes its tones apart."""
    base = codec.split("+")[0]
    try:
        return text.encode(base)
    except UnicodeEncodeError:
        if base != "cp1258":
            return None
    try:
        return unicodedata.normalize("NFD", text).encode(base)
    except UnicodeEncodeError:
        return None


def make_file(lines, codec, bom, size, rng):
    """Lines picked at random, the first with a non-ASCII character, cut to at most size bytes."""
    first = [t for t in lines if not t.isascii()]
    if not first:
        return None
    parts = [rng.choice(first)]
    total = len(parts[0])
    while total < size * 2 and len(parts) < 2000:
        parts.append(rng.choice(lines))
        total += len(parts[-1]) + 1
    text = "\n".join(parts)
    data = encode(text, codec)
    if data is None:
        return None
    room = size - len(bom)
    if len(data) > room:
        lo, hi = 0, len(text)
        while lo < hi:  # the longest prefix that fits
            mid = (lo + hi + 1) // 2
            d = encode(text[:mid], codec)
            if d is not None and len(d) <= room:
                lo = mid
            else:
                hi = mid - 1
        text = text[:lo]
        data = encode(text, codec)
    if text.isascii() or not data:
        return None
    return text, bom + data


def reads_back(data, name, text):
    codec = CODECS.get(name)
    if codec is None:
        return False
    try:
        got = data.decode(codec)
    except (UnicodeDecodeError, LookupError):
        return False
    if got.startswith("\ufeff") and not text.startswith("\ufeff"):
        got = got[1:]
    return unicodedata.normalize("NFC", got) == unicodedata.normalize("NFC", text)


def run_detect(mojifix, paths):
    out = subprocess.run([mojifix, "--detect"] + paths, capture_output=True, check=True).stdout
    guesses, current = {}, None
    for line in out.decode("utf-8", "replace").splitlines():
        if not line.startswith(" ") and line.endswith(":"):
            current = line[:-1]
            guesses[current] = []
        elif current is not None and line.strip() and not line.strip().startswith("("):
            guesses[current].append(line.split()[-1])
    return guesses


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("corpus")
    ap.add_argument("mojifix")
    ap.add_argument("--files", type=int, default=12, help="files per language, encoding, size")
    ap.add_argument("--sizes", default="60,500,5000")
    ap.add_argument("--only", default="")
    args = ap.parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]
    only = set(args.only.split(",")) if args.only else None

    wanted = {lang for _, _, langs, _ in PAIRS for lang in langs}
    by_lang = collections.defaultdict(list)
    with open(os.path.join(args.corpus, "train.tsv"), encoding="utf-8") as f:
        for row in f:
            parts = row.rstrip("\n").split("\t", 2)
            if len(parts) == 3 and parts[0] in wanted and gen_text_model.is_dev(parts[2]):
                by_lang[parts[0]].append(parts[2])

    cases = []  # (family, codec, lang, size, text, data)
    for family, codec, langs, bom in PAIRS:
        if only and codec not in only:
            continue
        for lang in langs:
            lines = [t for t in by_lang.get(lang, []) if encode(t, codec) is not None]
            if len(lines) < 20:
                continue
            for size in sizes:
                rng = random.Random(f"{codec}/{lang}/{size}")
                for _ in range(args.files):
                    made = make_file(lines, codec, bom, size, rng)
                    if made:
                        cases.append((family, codec, lang, size) + made)

    with tempfile.TemporaryDirectory() as tmp:
        paths = []
        for i, case in enumerate(cases):
            p = os.path.join(tmp, f"{i}")
            with open(p, "wb") as f:
                f.write(case[5])
            paths.append(p)
        start = time.time()
        guesses = {}
        for k in range(0, len(paths), 2000):
            guesses.update(run_detect(args.mojifix, paths[k:k + 2000]))
        elapsed = time.time() - start

    right = collections.Counter()
    seen = collections.Counter()
    wrong = collections.defaultdict(collections.Counter)
    for i, (family, codec, lang, size, text, data) in enumerate(cases):
        g = guesses.get(paths[i], [])
        ok = bool(g) and reads_back(data, g[0], text)
        for key in [(codec, size), ("family", family, size), ("family", family), ("size", size),
                    ("all",)]:
            seen[key] += 1
            right[key] += ok
        if not ok:
            wrong[(codec, size)][(lang, g[0] if g else "-")] += 1

    def pct(key):
        return f"{100.0 * right[key] / seen[key]:5.1f}%" if seen[key] else "    -"

    print(f"{len(cases)} files, {elapsed:.1f} s\n")
    print(f"{'encoding':<16}" + "".join(f"{s:>9}" for s in sizes) + "   commonest misses")
    for _, codec, _, _ in PAIRS:
        if only and codec not in only:
            continue
        misses = collections.Counter()
        for s in sizes:
            misses.update(wrong[(codec, s)])
        top = ", ".join(f"{lang}->{g} {n}" for (lang, g), n in misses.most_common(3))
        print(f"{codec:<16}" + "".join(f"{pct((codec, s)):>9}" for s in sizes) + "   " + top)
    print()
    for family in sorted({p[0] for p in PAIRS}):
        print(f"{family:<16}" + "".join(f"{pct(('family', family, s)):>9}" for s in sizes)
              + f"{pct(('family', family)):>9}")
    print("\nby size: " + "  ".join(f"{s} B {pct(('size', s))}" for s in sizes)
          + f"   overall {pct(('all',))}")


if __name__ == "__main__":
    main()
