#!/usr/bin/env python3
"""Extracts a corpus of real clean text, one line per record, from installed Debian packages.

Sources (see tools/README.md): the fortunes-* files, manual pages of the manpages-* packages
rendered by groff, CLDR emoji annotations, gettext catalogues of widely translated domains, the
X11 Compose table and Debian's word lists (wamerican, wfrench, ..., hunspell-*). Each record is
LANG<TAB>SOURCE<TAB>TEXT; TEXT is one line of UTF-8 (it may hold tabs: split with maxsplit 2).

The split is fixed once: a line is held out when the first eight bytes of the SHA-1 of its text,
read big-endian, are a multiple of 5 (20%); every other line is for training. The split depends
on the text alone, so a sentence present in two sources or languages is on one side only.

Usage:
  gen_text_corpus.py --out DIR          DIR/train.tsv, DIR/heldout.tsv and DIR/summary.txt
  gen_text_corpus.py --out DIR --sample N [--part heldout|train]
                                        DIR/<part>.tsv: N lines of that part, stratified by
                                        language, from a quick extraction (a few manual pages per
                                        language, a few gettext domains); for tests
"""
import argparse
import collections
import gzip
import hashlib
import multiprocessing
import os
import random
import re
import subprocess
import sys
import time
import unicodedata
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))



def words_of(path):
    """The words of a plain list (one per line) or of a hunspell .dic (count, then word/flags)."""
    encoding = "utf-8"
    if path.endswith(".dic"):
        with open(path[:-4] + ".aff", "rb") as aff:
            for raw in aff:
                if raw.startswith(b"SET "):
                    encoding = raw.split()[1].decode("ascii")
                    break
    with open(path, encoding=encoding, errors="replace") as f:
        lines = f.read().split("\n")
    if path.endswith(".dic"):
        lines = lines[1:]
    return [line.split("/")[0].strip() for line in lines if line.strip()]


FORTUNES = "/usr/share/games/fortunes"
FORTUNE_PACKAGES = [
    "fortunes-min", "fortunes-zh", "fortunes-bg", "fortunes-br", "fortunes-cs", "fortunes-de",
    "fortunes-debian-hints", "fortunes-eo", "fortunes-eo-ascii", "fortunes-eo-iso3", "fortunes-es",
    "fortunes-ga", "fortunes-it", "fortunes-mario", "fortunes-pl", "fortunes-ru",
    "fortunes-bofh-excuses",
]
# Files at the top of the fortunes folder carry no language in their path: it is the package's.
FORTUNE_TOP_LANG = {
    "fortunes-min": "en", "fortunes-bofh-excuses": "en", "fortunes-debian-hints": "en",
    "fortunes-it": "it", "fortunes-zh": "zh-Hans", "fortunes-br": "pt", "fortunes-mario": "pt",
}
# Folders whose files are not UTF-8, with the encoding they are in.
FORTUNE_ENCODING = {"eo-iso3": "iso-8859-3"}
FORTUNE_SKIP_DIRS = {"off"}

MAN_PACKAGES = [
    "manpages-ja", "manpages-cs", "manpages-da", "manpages-de", "manpages-el", "manpages-es",
    "manpages-fi", "manpages-fr", "manpages-hu", "manpages-id", "manpages-it", "manpages-mk",
    "manpages-nb", "manpages-nl", "manpages-pl", "manpages-pt-br", "manpages-ro", "manpages-ru",
    "manpages-sr", "manpages-sv", "manpages-uk", "manpages-vi", "manpages-pt", "manpages-tr",
    "manpages-zh",
]
MAN_CAP = 300          # pages per language, the first by the SHA-1 of their path
MAN_CAP_SAMPLE = 2
GROFF = ["groff", "-k", "-t", "-man", "-Tutf8", "-P-cbou",
         "-rLL=400n", "-rHY=0", "-dAD=l"]    # wide lines, no hyphenation, no justification

CLDR = "/usr/share/unicode/cldr/common/annotations"

LOCALE = "/usr/share/locale"
# Domains translated into 40 languages or more on the reference machine (Debian 12), from
# packages that a build machine can install without services (PackageKit and
# software-properties, also that widely translated, are left out for that reason).
GETTEXT_DOMAINS = [
    "iso_3166-1", "iso_3166-2", "iso_3166-3", "iso_639-2", "iso_639-3", "iso_15924", "iso_4217",
    "gdk-pixbuf", "gtk20", "gtk20-properties", "at-spi2-core", "glib20", "Linux-PAM",
    "shared-mime-info", "xdg-user-dirs", "gsettings-desktop-schemas", "python-apt", "appstream", "xkeyboard-config", "grep",
    "libapt-pkg6.0", "gstreamer-1.0", "coreutils", "avahi", "apt", "dpkg", "gettext-runtime",
    "wget", "sed",
]
GETTEXT_DOMAINS_SAMPLE = ["iso_3166-1", "gtk20"]

COMPOSE = "/usr/share/X11/locale/en_US.UTF-8/Compose"
COMPOSE_GROUP = 12     # result strings per line

DICT = "/usr/share/dict"
HUNSPELL = "/usr/share/hunspell"
DICT_LISTS = [
    ("en", f"{DICT}/american-english"), ("fr", f"{DICT}/french"), ("de", f"{DICT}/ngerman"),
    ("es", f"{DICT}/spanish"), ("it", f"{DICT}/italian"), ("pt", f"{DICT}/portuguese"),
    ("pl", f"{DICT}/polish"), ("uk", f"{DICT}/ukrainian"), ("cs", f"{HUNSPELL}/cs_CZ.dic"),
    ("tr", f"{HUNSPELL}/tr_TR.dic"), ("el", f"{HUNSPELL}/el_GR.dic"),
    ("ru", f"{HUNSPELL}/ru_RU.dic"),
]
DICT_LINES = 3000      # lines per list
DICT_WORDS = 8         # words per line

MAX_BYTES = 2000
HELDOUT_MODULUS = 5

# Locale modifiers and what they say of the script; None drops the locale (the en@quot
# catalogues are English with its quotes replaced, en@boldquot adds terminal escapes).
MODIFIERS = {"latin": "Latn", "Latn": "Latn", "cyrillic": "Cyrl", "iqtelif": "Latn",
             "shaw": "Shaw", "valencia": "", "ije": "", "quot": None, "boldquot": None}
DEFAULT_SCRIPT = {"sr": "Cyrl", "uz": "Latn", "pa": "Guru", "az": "Latn", "be": "Cyrl",
                  "tt": "Cyrl", "hi": "Deva", "ha": "Latn", "zh": "Hans", "yue": "Hant",
                  "en": "Latn", "bs": "Latn", "mn": "Cyrl", "ks": "Arab", "sd": "Arab"}
REGION_SCRIPT = {("zh", "TW"): "Hant", ("zh", "HK"): "Hant", ("zh", "MO"): "Hant",
                 ("az", "IR"): "Arab", ("pa", "PK"): "Arab"}
RENAMED = {"no": "nb", "mo": "ro", "iw": "he", "in": "id"}

CONTROL = re.compile(r"[\x00-\x08\x0a-\x1f\x7f-\x9f]")
SGR = re.compile(r"\x1b\[[0-9;]*m")
OVERSTRIKE = re.compile(r".\x08")


def language_of(locale):
    """A language tag from a locale or file name: pt_BR -> pt, sr@latin -> sr-Latn,
    zh_TW -> zh-Hant, zh_CN -> zh-Hans; None for a locale that is not a language's own text."""
    base, _, modifier = locale.partition("@")
    script = ""
    if modifier:
        script = MODIFIERS.get(modifier, "")
        if script is None:
            return None
    parts = base.split("_")
    lang = RENAMED.get(parts[0].lower(), parts[0].lower())
    for part in parts[1:]:
        if len(part) == 4 and part.isalpha():
            script = part.title()
        elif not script:
            script = REGION_SCRIPT.get((lang, part.upper()), "")
    if lang in ("zh", "yue") and not script:
        script = DEFAULT_SCRIPT[lang]
    if script and (script != DEFAULT_SCRIPT.get(lang, "Latn") or lang in ("zh", "yue")):
        return f"{lang}-{script}"
    return lang


def package_files(package):
    try:
        out = subprocess.run(["dpkg-query", "-L", package], capture_output=True, check=True)
    except (subprocess.CalledProcessError, FileNotFoundError):
        print(f"gen_text_corpus: package {package} is not installed, skipped", file=sys.stderr)
        return []
    return [p for p in out.stdout.decode("utf-8", "replace").split("\n") if p]


# ---------------------------------------------------------------------------------------------
# Fortunes

def fortune_records():
    seen = set()
    for package in FORTUNE_PACKAGES:
        for path in sorted(package_files(package)):
            if not path.startswith(FORTUNES + "/") or not os.path.isfile(path):
                continue
            rel = os.path.relpath(path, FORTUNES)
            folder = rel.split("/")[0] if "/" in rel else ""
            if path.endswith(".dat") or folder in FORTUNE_SKIP_DIRS:
                continue
            if not path.endswith(".u8") and os.path.exists(path + ".u8"):
                continue    # the UTF-8 copy is read instead
            real = os.path.realpath(path)
            if real in seen:
                continue
            seen.add(real)
            with open(path, "rb") as f:
                data = f.read()
            try:
                text = data.decode("utf-8")
            except UnicodeDecodeError:
                if folder not in FORTUNE_ENCODING:
                    print(f"gen_text_corpus: {path} is not UTF-8, skipped", file=sys.stderr)
                    continue
                text = data.decode(FORTUNE_ENCODING[folder])
            if folder:
                lang = language_of({"cz": "cs", "eo-ascii": "eo", "eo-iso3": "eo"}.get(folder,
                                                                                       folder))
            else:
                lang = FORTUNE_TOP_LANG[package]
            text = OVERSTRIKE.sub("", SGR.sub("", text))
            for line in text.split("\n"):
                if line.strip() != "%":
                    yield lang, "fortunes", line


# ---------------------------------------------------------------------------------------------
# Manual pages

def man_pages(cap):
    """(lang, path) of the pages to render: per language the first `cap` by SHA-1 of the path."""
    by_lang = collections.defaultdict(set)
    for package in MAN_PACKAGES:
        for path in package_files(package):
            m = re.match(r"/usr/share/man/([^/]+)/man[^/]+/[^/]+\.gz$", path)
            if m and os.path.isfile(path) and not os.path.islink(path):
                lang = language_of(m.group(1))
                if lang:
                    by_lang[lang].add(path)
    pages = []
    for lang in sorted(by_lang):
        paths = sorted(by_lang[lang], key=lambda p: hashlib.sha1(p.encode()).digest())
        pages.extend((lang, p) for p in paths[:cap])
    return pages


def render_man(task):
    lang, path = task
    with gzip.open(path, "rb") as f:
        source = f.read()
    if source.lstrip().startswith(b".so "):
        return []   # an alias of another page
    env = dict(os.environ, LC_ALL="C.UTF-8")
    try:
        out = subprocess.run(GROFF, input=source, capture_output=True, env=env, timeout=120)
    except subprocess.TimeoutExpired:
        return []
    try:
        text = out.stdout.decode("utf-8")
    except UnicodeDecodeError:
        return []
    text = OVERSTRIKE.sub("", SGR.sub("", text))
    lines = [line.strip() for line in text.split("\n") if line.strip()]
    # The first and the last line are the page's header and footer.
    return [(lang, "man", line) for line in lines[1:-1]]


# ---------------------------------------------------------------------------------------------
# CLDR annotations

def cldr_records():
    for name in sorted(os.listdir(CLDR)):
        if not name.endswith(".xml") or name == "root.xml":
            continue
        lang = language_of(name[:-4])
        root = ET.parse(os.path.join(CLDR, name)).getroot()
        for el in root.iter("annotation"):
            text = (el.text or "").strip()
            if not text:
                continue
            if el.get("type") == "tts":
                # The name after its symbol: lines with emoji as people write them.
                yield lang, "cldr", f"{el.get('cp', '')} {text}"
            else:
                yield lang, "cldr", text


# ---------------------------------------------------------------------------------------------
# gettext catalogues

def gettext_tasks(domains):
    tasks = []
    for locale in sorted(os.listdir(LOCALE)):
        folder = os.path.join(LOCALE, locale, "LC_MESSAGES")
        if not os.path.isdir(folder):
            continue
        lang = language_of(locale)
        if not lang:
            continue
        for domain in domains:
            path = os.path.join(folder, domain + ".mo")
            if os.path.isfile(path):
                tasks.append((lang, path))
    return tasks


PO_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", '"': '"', "\\": "\\", "a": "\a", "b": "\b",
              "f": "\f", "v": "\v"}


def po_unquote(s):
    return re.sub(r'\\(.)', lambda m: PO_ESCAPES.get(m.group(1), m.group(0)), s)


def po_entries(po):
    """(msgid, [msgstr...]) of a msgunfmt output, strings unescaped."""
    entries = []
    msgid, strs, current = None, [], None
    for line in po.split("\n"):
        if line.startswith("msgid "):
            if msgid is not None:
                entries.append((msgid, strs))
            msgid, strs = po_unquote(line[7:-1]), []
            current = "id"
        elif line.startswith("msgid_plural ") or line.startswith("msgctxt "):
            current = None
        elif line.startswith("msgstr"):
            strs.append(po_unquote(line[line.index('"') + 1:-1]))
            current = "str"
        elif line.startswith('"') and current:
            if current == "id":
                msgid += po_unquote(line[1:-1])
            else:
                strs[-1] += po_unquote(line[1:-1])
    if msgid is not None:
        entries.append((msgid, strs))
    return entries


def extract_mo(task):
    lang, path = task
    domain = os.path.basename(path)[:-3]
    out = subprocess.run(["msgunfmt", "--no-wrap", path], capture_output=True)
    if out.returncode != 0:
        return []
    raw = out.stdout
    m = re.search(rb"charset=([A-Za-z0-9_.:-]+)", raw[:4000])
    charset = m.group(1).decode() if m else "utf-8"
    try:
        po = raw.decode(charset)
    except (LookupError, UnicodeDecodeError):
        return []
    records = []
    for msgid, strs in po_entries(po):
        if msgid == "":
            continue    # the catalogue's header
        for s in strs:
            for line in s.split("\n"):
                records.append((lang, f"gettext:{domain}", line))
    return records


# ---------------------------------------------------------------------------------------------
# X11 Compose and word lists

def compose_records():
    results = []
    with open(COMPOSE, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#"):
                yield "sym", "compose", line[1:].strip()
                continue
            m = re.search(r':\s*"((?:[^"\\]|\\.)*)"[^#]*(?:#\s*(.*))?$', line)
            if not m:
                continue
            result = po_unquote(m.group(1))
            results.append(result)
            if m.group(2):
                yield "sym", "compose", f"{result} {m.group(2).strip()}"
    for i in range(0, len(results), COMPOSE_GROUP):
        yield "sym", "compose", " ".join(results[i:i + COMPOSE_GROUP])


def dict_records():
    for lang, path in DICT_LISTS:
        if not os.path.exists(path):
            print(f"gen_text_corpus: {path} is missing, skipped", file=sys.stderr)
            continue
        # Evenly spaced words of the list in its own order, shuffled with a seed of the language.
        words = words_of(path)
        words = list(dict.fromkeys(w for w in words[::max(1, len(words) // (DICT_LINES * DICT_WORDS))]
                                   if w))[:DICT_LINES * DICT_WORDS]
        random.Random(f"dict {lang}").shuffle(words)
        for i in range(0, len(words), DICT_WORDS):
            yield lang, "dict", " ".join(words[i:i + DICT_WORDS])


# ---------------------------------------------------------------------------------------------
# Cleaning, split, output

def line_hash(text):
    return int.from_bytes(hashlib.sha1(text.encode("utf-8")).digest()[:8], "big")


def is_heldout(text):
    return line_hash(text) % HELDOUT_MODULUS == 0


def accept(text):
    """The line as kept, or None: trailing white space off, no empty, overlong, control-bearing
    (other than tab) or ill-formed line."""
    text = text.rstrip()
    if not text or CONTROL.search(text) or "\ufffd" in text:
        return None
    try:
        data = text.encode("utf-8")
    except UnicodeEncodeError:
        return None     # a lone surrogate
    if len(data) > MAX_BYTES:
        return None
    return text


def collect(sample):
    start = time.time()
    records = {}

    def add(lang, source, text):
        text = accept(text)
        if text is None:
            return
        key = (lang, text)
        if key not in records or source < records[key]:
            records[key] = source

    for rec in fortune_records():
        add(*rec)
    for rec in cldr_records():
        add(*rec)
    for rec in compose_records():
        add(*rec)
    for rec in dict_records():
        add(*rec)
    pages = man_pages(MAN_CAP_SAMPLE if sample else MAN_CAP)
    mos = gettext_tasks(GETTEXT_DOMAINS_SAMPLE if sample else GETTEXT_DOMAINS)
    print(f"gen_text_corpus: {len(pages)} manual pages, {len(mos)} catalogues "
          f"({time.time() - start:.1f} s so far)", file=sys.stderr)
    with multiprocessing.Pool(os.cpu_count() or 2) as pool:
        for recs in pool.imap_unordered(render_man, pages, chunksize=4):
            for rec in recs:
                add(*rec)
        for recs in pool.imap_unordered(extract_mo, mos, chunksize=8):
            for rec in recs:
                add(*rec)
    rows = sorted((lang, source, text) for (lang, text), source in records.items())
    return rows


def scripts_of(text):
    out = collections.Counter()
    for ch in text:
        if unicodedata.category(ch)[0] == "L":
            out[unicodedata.name(ch, "UNKNOWN").split()[0]] += 1
    return out


def write_tsv(path, rows):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        for lang, source, text in rows:
            f.write(f"{lang}\t{source}\t{text}\n")


def write_summary(path, train, heldout, seconds):
    per = collections.defaultdict(lambda: {"train": 0, "heldout": 0, "nonascii": 0,
                                           "scripts": collections.Counter(),
                                           "sources": collections.Counter()})
    for part, rows in (("train", train), ("heldout", heldout)):
        for lang, source, text in rows:
            p = per[lang]
            p[part] += 1
            p["sources"][source.split(":")[0]] += 1
            if not text.isascii():
                p["nonascii"] += 1
                p["scripts"].update(scripts_of(text))
    with open(path, "w", encoding="utf-8") as f:
        f.write(f"# gen_text_corpus.py: {len(per)} languages, {len(train)} training lines, "
                f"{len(heldout)} held-out lines, extracted in {seconds:.0f} s\n")
        f.write("# held out: SHA-1(text)[:8] big-endian % 5 == 0\n")
        f.write(f"{'lang':<9}{'train':>9}{'heldout':>9}{'non-ASCII':>11}  "
                "sources; scripts of the non-ASCII lines' letters (>= 1%)\n")
        for lang in sorted(per):
            p = per[lang]
            letters = sum(p["scripts"].values()) or 1
            scripts = " ".join(f"{s}:{100 * c // letters}%" for s, c in p["scripts"].most_common()
                               if c * 100 >= letters)
            sources = ",".join(sorted(p["sources"]))
            f.write(f"{lang:<9}{p['train']:>9}{p['heldout']:>9}{p['nonascii']:>11}  "
                    f"{sources}; {scripts}\n")
        nonascii = sum(p["nonascii"] for p in per.values())
        f.write(f"{'total':<9}{len(train):>9}{len(heldout):>9}{nonascii:>11}\n")


def stratified_sample(rows, n):
    """n rows, each language given an equal share (a smaller language gives all it has), the
    rows of a language taken in the order of the hash of their text."""
    by_lang = collections.defaultdict(list)
    for row in rows:
        by_lang[row[0]].append(row)
    for lang in by_lang:
        by_lang[lang].sort(key=lambda r: hashlib.sha1(("sample\t" + r[2]).encode()).digest())
    chosen = []
    langs = sorted(by_lang)
    taken = collections.Counter()
    while len(chosen) < n and langs:
        share = max(1, (n - len(chosen)) // len(langs))
        left = []
        for lang in langs:
            got = by_lang[lang][taken[lang]:taken[lang] + share]
            taken[lang] += len(got)
            chosen.extend(got[:n - len(chosen)])
            if taken[lang] < len(by_lang[lang]):
                left.append(lang)
        langs = left
    return sorted(chosen)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", required=True, help="output folder")
    ap.add_argument("--sample", type=int, default=0,
                    help="write only N lines of one part, from a quick extraction")
    ap.add_argument("--part", choices=("train", "heldout"), default="heldout",
                    help="the part sampled by --sample (default heldout)")
    args = ap.parse_args()
    start = time.time()
    rows = collect(sample=args.sample > 0)
    os.makedirs(args.out, exist_ok=True)
    heldout = [r for r in rows if is_heldout(r[2])]
    train = [r for r in rows if not is_heldout(r[2])]
    if args.sample:
        part = stratified_sample(heldout if args.part == "heldout" else train, args.sample)
        write_tsv(os.path.join(args.out, f"{args.part}.tsv"), part)
        print(f"gen_text_corpus: {len(part)} {args.part} lines in "
              f"{len({r[0] for r in part})} languages written to {args.out} in "
              f"{time.time() - start:.1f} s", file=sys.stderr)
        return 0
    write_tsv(os.path.join(args.out, "train.tsv"), train)
    write_tsv(os.path.join(args.out, "heldout.tsv"), heldout)
    seconds = time.time() - start
    write_summary(os.path.join(args.out, "summary.txt"), train, heldout, seconds)
    print(f"gen_text_corpus: {len({r[0] for r in rows})} languages, {len(train)} training and "
          f"{len(heldout)} held-out lines written to {args.out} in {seconds:.1f} s",
          file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
