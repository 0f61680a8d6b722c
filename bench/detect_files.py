"""Builds the files of the detection benchmark and judges mojifix's guesses for them.

Files of about 60 B, 500 B and 5 KB are whole non-ASCII lines of one language joined by LF, in
the order of a hash of each line, encoded in an encoding that language is written in (a line the
encoding cannot hold is passed over). A guess is right when it names the file's encoding, or
when reading the file's bytes with it gives exactly the text that reading them with the file's
encoding gives (Python's codecs, a leading byte order mark set aside): so ISO-8859-1 is right for
a Windows-1252 file without a byte in 0x80..0x9F, and GBK for a GB18030 file that holds only
GBK's characters.
"""
import collections
import hashlib
import json
import os
import re
import subprocess
import unicodedata
from dataclasses import dataclass

import garble

# label, bytes, files per language and encoding, files per encoding at the least
SIZES = [("60B", 60, 3, 12), ("500B", 500, 2, 8), ("5KB", 5000, 1, 4)]
SIZE_LABELS = [s[0] for s in SIZES]

UNICODE_LANGS = ["en", "de", "fr", "pl", "tr", "ru", "el", "he", "ar", "hi", "th", "ja",
                 "zh-Hans", "ko"]
WESTERN_SMALL = ["en", "fr", "de", "es", "it", "pt", "nl", "da", "sv", "fi"]
CENTRAL = ["cs", "pl", "hu", "sk", "sl", "hr", "ro"]
CYRILLIC = ["ru", "uk", "bg", "mk", "sr"]

# (family, encoding as mojifix names it, Python codec, languages; None for every language)
PAIRS = [
    ("UTF-8", "UTF-8", "utf-8", None),
    ("UTF-16/32", "UTF-16", "utf-16", UNICODE_LANGS),
    ("UTF-16/32", "UTF-16LE", "utf-16-le", UNICODE_LANGS),
    ("UTF-16/32", "UTF-16BE", "utf-16-be", UNICODE_LANGS),
    ("UTF-16/32", "UTF-32", "utf-32", UNICODE_LANGS),
    ("UTF-16/32", "UTF-32LE", "utf-32-le", UNICODE_LANGS),
    ("UTF-16/32", "UTF-32BE", "utf-32-be", UNICODE_LANGS),
    ("Western", "Windows-1252", "cp1252", garble.WESTERN),
    ("Western", "ISO-8859-1", "latin-1", garble.WESTERN),
    ("Western", "ISO-8859-15", "iso8859-15", garble.WESTERN),
    ("Western DOS/Mac", "CP437", "cp437", WESTERN_SMALL),
    ("Western DOS/Mac", "CP850", "cp850", WESTERN_SMALL),
    ("Western DOS/Mac", "MacRoman", "mac_roman", WESTERN_SMALL),
    ("Central European", "Windows-1250", "cp1250", CENTRAL),
    ("Central European", "ISO-8859-2", "iso8859-2", CENTRAL),
    ("Cyrillic", "Windows-1251", "cp1251", CYRILLIC),
    ("Cyrillic", "KOI8-R", "koi8-r", CYRILLIC),
    ("Cyrillic", "CP866", "cp866", CYRILLIC),
    ("Cyrillic", "ISO-8859-5", "iso8859-5", CYRILLIC),
    ("Greek", "Windows-1253", "cp1253", ["el"]),
    ("Greek", "ISO-8859-7", "iso8859-7", ["el"]),
    ("Turkish", "Windows-1254", "cp1254", ["tr"]),
    ("Turkish", "ISO-8859-9", "iso8859-9", ["tr"]),
    ("Hebrew", "Windows-1255", "cp1255", ["he"]),
    ("Arabic", "Windows-1256", "cp1256", ["ar", "fa"]),
    ("Baltic", "Windows-1257", "cp1257", ["lt", "lv", "et"]),
    ("Japanese", "Shift_JIS", "cp932", ["ja"]),
    ("Japanese", "EUC-JP", "euc_jp", ["ja"]),
    ("Japanese", "ISO-2022-JP", "iso2022_jp", ["ja"]),
    ("Chinese", "GBK", "gbk", ["zh-Hans"]),
    ("Chinese", "GB18030", "gb18030", ["zh-Hans"]),
    ("Chinese", "Big5", "big5", ["zh-Hant"]),
    ("Korean", "EUC-KR", "euc_kr", ["ko"]),
    ("Thai", "TIS-620", "tis_620", ["th"]),
    ("Vietnamese", "Windows-1258", "cp1258", ["vi"]),
    ("Latin-3", "ISO-8859-3", "iso8859-3", ["eo", "mt"]),
]
FAMILIES = list(dict.fromkeys(p[0] for p in PAIRS))

# mojifix's encoding names (canonical, as `mojifix -l` lists them) and the Python codec that
# reads the same bytes; a name missing here is right only when it is the file's own encoding.
CODECS = {
    "ASCII": "ascii", "UTF-8": "utf-8", "UTF-7": "utf-7", "UTF-16": "utf-16",
    "UTF-16BE": "utf-16-be", "UTF-16LE": "utf-16-le", "UTF-32": "utf-32",
    "UTF-32BE": "utf-32-be", "UTF-32LE": "utf-32-le",
    "KOI8-R": "koi8-r", "KOI8-U": "koi8-u", "MacRoman": "mac_roman",
    "MacCyrillic": "mac_cyrillic", "MacGreek": "mac_greek", "MacTurkish": "mac_turkish",
    "MacCentralEurope": "mac_latin2", "MacIcelandic": "mac_iceland",
    "MacCroatian": "mac_croatian", "MacRomanian": "mac_romanian", "MacArabic": "mac_arabic",
    "HP-Roman8": "hp_roman8", "KZ-1048": "kz1048",
    "GBK": "gbk", "GB18030": "gb18030", "GB2312": "gb2312", "Big5": "big5hkscs",
    "Shift_JIS": "cp932", "EUC-JP": "euc_jp", "ISO-2022-JP": "iso2022_jp", "EUC-KR": "cp949",
    "ISO-8859-11": "iso8859_11",
}
CODECS.update({f"ISO-8859-{n}": f"iso8859_{n}" for n in (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14,
                                                          15, 16)})
CODECS.update({f"Windows-{n}": f"cp{n}" for n in range(1250, 1259)})
CODECS.update({f"CP{n}": f"cp{n}" for n in (437, 850, 852, 866, 737, 855, 857, 865, 858, 860,
                                            861, 862, 863, 864, 869, 37, 500, 875, 1026, 1140)})
CODECS["CP037"] = "cp037"
# Vietnamese tone marks: Windows-1258 writes them as combining marks after the letter.
VI_TONES = "\u0300\u0301\u0303\u0309\u0323"


@dataclass
class File:
    path: str
    lang: str
    family: str
    encoding: str
    codec: str
    size_label: str


def cp1258_form(text):
    """The text as Windows-1258 writes it: each letter precomposed with its marks but for its
    tone mark, which follows it as a combining mark."""
    out = []
    for ch in unicodedata.normalize("NFD", text):
        if unicodedata.combining(ch) and out:
            base, tones = out[-1]
            if ch in VI_TONES:
                out[-1] = (base, tones + ch)
            else:
                out[-1] = (unicodedata.normalize("NFC", base + ch), tones)
        else:
            out.append((ch, ""))
    return "".join(base + tones for base, tones in out)


def _order(salt, text):
    return hashlib.sha1(f"{salt}\t{text}".encode("utf-8")).digest()


def build(rows, workdir):
    """Writes the files into workdir and returns them."""
    by_lang = collections.defaultdict(list)
    for lang, _, text in rows:
        if lang != "sym" and not text.isascii():
            by_lang[lang].append(text)
    files = []
    for family, encoding, codec, langs in PAIRS:
        for lang in sorted(by_lang) if langs is None else langs:
            texts = sorted(by_lang.get(lang, []), key=lambda t: _order(encoding, t))
            lines = iter(texts)
            n_langs = len(by_lang) if langs is None else len(langs)
            for label, target, per_pair, least in SIZES:
                for _ in range(max(per_pair, -(-least // n_langs))):
                    data = _fill(lines, codec, target)
                    if not data:
                        break
                    path = os.path.join(workdir, f"{len(files):05d}.txt")
                    with open(path, "wb") as f:
                        f.write(data)
                    files.append(File(path, lang, family, encoding, codec, label))
    return files


def _fill(lines, codec, target):
    """Lines encoded and joined by LF (a BOM once at the start) until about target bytes."""
    parts, size = [], 0
    for text in lines:
        if codec == "cp1258":
            text = cp1258_form(text)
        try:
            enc = (text + "\n").encode(codec)
        except UnicodeEncodeError:
            continue
        if codec in ("utf-16", "utf-32") and parts:
            enc = enc[2 if codec == "utf-16" else 4:]       # one byte order mark per file
        if size + len(enc) > target * 3 // 2 and size + len(enc) > 8 * (len(parts) + 1):
            continue
        parts.append(enc)
        size += len(enc)
        if size >= target:
            break
    return b"".join(parts)


def encoding_aliases(binary):
    """Every name and alias `mojifix -l` lists, lower-cased, to its canonical name."""
    out = subprocess.run([binary, "-l"], capture_output=True).stdout.decode("utf-8", "replace")
    aliases = {}
    for line in out.split("\n"):
        fields = line.split(None, 1)
        if not fields or fields[0] in ("Encoding", "--------") or fields[0][0].isdigit():
            continue
        canon = fields[0]
        aliases[canon.lower()] = canon
        if len(fields) > 1:
            for alias in fields[1].split(","):
                if alias.strip():
                    aliases[alias.strip().lower()] = canon
    return aliases


def parse_detect(out, paths):
    """The top guess for each path from `mojifix --detect` output: `FILE:` then ranked lines
    `COST NAME`, or `FILE: NAME (confidence)`, or JSON records naming the file."""
    known = set(paths)
    answers = {}
    current = None
    for line in out.split("\n"):
        if line.startswith("{"):
            try:
                rec = json.loads(line)
            except ValueError:
                continue
            path = rec.get("file") or rec.get("path") or rec.get("name")
            enc = rec.get("encoding") or rec.get("enc")
            for key in ("candidates", "encodings", "ranking"):
                if not enc and rec.get(key):
                    first = rec[key][0]
                    enc = first.get("encoding") or first.get("enc") or first.get("name") \
                        if isinstance(first, dict) else first
            if path in known and enc:
                answers.setdefault(path, enc)
            continue
        m = re.match(r"^(\S+?):(?:\s+(\S+).*)?$", line)
        if m and m.group(1) in known:
            current = m.group(1)
            if m.group(2):
                answers.setdefault(current, m.group(2))
                current = None
            continue
        if current and line.strip():
            fields = line.split()
            if len(fields) >= 2:
                answers.setdefault(current, fields[-1])
            current = None
    return answers


def _read(data, codec):
    if codec in ("utf-16", "utf-32"):
        # A byte order mark says the order; without one the order is big-endian (RFC 2781),
        # as the library reads these names. Python would take the machine's order.
        bom = {"utf-16": (b"\xff\xfe", b"\xfe\xff"), "utf-32": (b"\xff\xfe\x00\x00",
                                                            b"\x00\x00\xfe\xff")}[codec]
        if not data.startswith(bom):
            codec += "-be"
    try:
        text = data.decode(codec)
    except (UnicodeDecodeError, LookupError):
        return None
    return text[1:] if text.startswith("\ufeff") else text


def right(f, answer, aliases):
    if not answer:
        return False
    canon = aliases.get(answer.lower(), answer)
    truth = aliases.get(f.encoding.lower(), f.encoding)
    if canon == truth:
        return True
    codec = CODECS.get(canon)
    if not codec:
        return False
    with open(f.path, "rb") as fh:
        data = fh.read()
    theirs = _read(data, codec)
    return theirs is not None and theirs == _read(data, f.codec)
