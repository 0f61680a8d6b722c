"""Garbles clean lines through the usual accidents with Python's codecs, the reference that the
repair engine is measured against.

A path names one accident: `utf8_as_<page>` (UTF-8 read as a page, saved as UTF-8),
`double_utf8_*` and `triple_utf8_cp1252` (that two or three times), `<a>_shown_as_<b>` (text
saved in page a, shown as page b, saved as UTF-8), `raw_<page>` (the bytes of a legacy page as
they are), `sloppy_cp1252` (the Windows-1252 undefined bytes read as C1 controls),
`c1_controls` (Windows-1252 text read as Latin-1), `partial_cp1252` (a clean sentence, then a
garbled one), `lost_nbsp_space` / `lost_nbsp_dropped` (the no-break space of a UTF-8 sequence
read as Windows-1252 turned into a space, or dropped), `lossy_fffd` / `lossy_question` (bytes
that Windows-1252 leaves undefined replaced by U+FFFD or "?").

cases(lines, per_path) picks the lines of each path deterministically (by a hash of the path and
the line, languages taking turns) and returns Case records: the garbled bytes and the outputs
accepted as the repair (the original line; for the lossy paths the line with one U+FFFD, or
"?", where each broken character was).
"""
import collections
import hashlib
import re
import unicodedata
from dataclasses import dataclass

# Languages written in each legacy page (the text of a `raw_` or `_shown_as_` case).
WESTERN = ["en", "fr", "de", "es", "it", "pt", "nl", "da", "sv", "nb", "nn", "fi", "is", "ca",
           "gl", "eu", "ga", "fo", "lb", "rm", "oc", "br", "af", "sq", "wa", "et"]
CENTRAL = ["cs", "pl", "hu", "sk", "sl", "hr", "ro", "bs"]
CYRILLIC = ["ru", "uk", "bg", "mk", "sr", "be"]
BALTIC = ["lt", "lv", "et"]
PAGE_LANGS = {
    "cp1252": WESTERN, "latin-1": WESTERN, "iso8859-15": WESTERN, "cp437": WESTERN,
    "cp850": WESTERN, "mac_roman": WESTERN,
    "cp1250": CENTRAL, "iso8859-2": CENTRAL,
    "cp1251": CYRILLIC, "koi8-r": ["ru", "bg"], "cp866": ["ru", "bg"], "iso8859-5": CYRILLIC,
    "cp1253": ["el"], "iso8859-7": ["el"], "cp1254": ["tr", "az"], "iso8859-9": ["tr"],
    "cp1255": ["he", "yi"], "cp1256": ["ar", "fa", "ur"], "cp1257": BALTIC,
    "shift_jis": ["ja"], "euc_jp": ["ja"], "iso2022_jp": ["ja"], "gbk": ["zh-Hans"],
    "gb18030": ["zh-Hans"], "big5": ["zh-Hant"], "euc_kr": ["ko"], "tis_620": ["th"],
    "cp874": ["th"], "cp1258": ["vi"], "iso8859-3": ["eo", "mt"],
}
# Windows-1252's undefined bytes; browsers show them as the C1 controls of the same number.
UNDEFINED_1252 = b"\x81\x8d\x8f\x90\x9d"


# UTF-8 read as Windows-1252 leaves a lead byte's letter ("Ã", "Â") before a continuation
# byte's character. Lines of the corpus that already show it were garbled at their source (a few
# translations are): they are not clean text, and repairing them is right.
_MOJIBAKE = re.compile("[\u00c2\u00c3][\u0080-\u00bf\u20ac\u201a\u0192\u201e\u2026"
                       "\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u017d\u2018\u2019"
                       "\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153"
                       "\u017e\u0178]")


def garbled_at_source(text):
    """True when a corpus line already shows UTF-8 read as Windows-1252."""
    return _MOJIBAKE.search(text) is not None


@dataclass
class Case:
    path: str
    lang: str
    original: str
    garbled: bytes          # what the repair reads (UTF-8 except on the raw_ paths)
    accepted: tuple         # repairs counted as right, the first being the expected one


def sloppy_decode(data, page):
    """Reads bytes in a page; a byte the page leaves undefined in 0x80..0x9F becomes the C1
    control of that number (browsers' reading of the Windows pages)."""
    try:
        return data.decode(page)
    except UnicodeDecodeError:
        pass
    out = []
    for b in data:
        try:
            out.append(bytes([b]).decode(page))
        except UnicodeDecodeError:
            if 0x80 <= b <= 0x9F:
                out.append(chr(b))
            else:
                raise
    return "".join(out)


def utf8_as(text, page):
    return text.encode("utf-8").decode(page)


def shown_as(text, saved, shown):
    return sloppy_decode(text.encode(saved), shown)


def layers(text, page, n):
    for _ in range(n):
        text = sloppy_decode(text.encode("utf-8"), page)
    return text


def has_emoji(text):
    return any(ord(c) >= 0x1F000 or unicodedata.category(c) == "So" and ord(c) >= 0x2600
               for c in text)


def non_ascii(text):
    return not text.isascii()


def lossy(text, marker):
    """(garbled, expected): UTF-8 read as Windows-1252 where each undefined byte became the
    marker; the expected repair has the marker for each character that held such a byte."""
    if not any(b in UNDEFINED_1252 for b in text.encode("utf-8")):
        return None
    garbled = "".join(marker if b in UNDEFINED_1252 else bytes([b]).decode("cp1252")
                      for b in text.encode("utf-8"))
    expected = "".join(marker if any(b in UNDEFINED_1252 for b in c.encode("utf-8")) else c
                       for c in text)
    return garbled, expected


def lost_nbsp(text, dropped):
    garbled = sloppy_decode(text.encode("utf-8"), "cp1252")
    if dropped:
        if "Â\xa0" not in garbled and "Ã\xa0" not in garbled:
            return None
        return garbled.replace("Â\xa0", "Â").replace("Ã\xa0", "Ã")
    if "\xa0" not in garbled:
        return None
    return garbled.replace("\xa0", " ")


def _utf8_path(page):
    return (None, non_ascii, lambda t: utf8_as(t, page).encode("utf-8"))


def _shown_path(saved, shown):
    return (PAGE_LANGS[saved], non_ascii, lambda t: shown_as(t, saved, shown).encode("utf-8"))


def _raw_path(page):
    return (PAGE_LANGS[page], non_ascii, lambda t: t.encode(page))


# name: (languages or None for any, line filter, garbling: text -> bytes or (bytes, accepted))
PATHS = {}
for _page in ["cp1250", "cp1251", "cp1252", "cp1253", "cp1254", "cp1257", "latin-1",
              "iso8859-2", "cp437", "cp850", "mac_roman", "koi8-r", "shift_jis", "gbk", "big5",
              "euc_kr"]:
    PATHS["utf8_as_" + _page] = _utf8_path(_page)
PATHS["sloppy_cp1252"] = (None, lambda t: any(b in UNDEFINED_1252 for b in t.encode("utf-8")),
                          lambda t: sloppy_decode(t.encode("utf-8"), "cp1252").encode("utf-8"))
PATHS["double_utf8_cp1252"] = (None, non_ascii, lambda t: layers(t, "cp1252", 2).encode("utf-8"))
PATHS["double_utf8_latin-1"] = (None, non_ascii,
                                lambda t: layers(t, "latin-1", 2).encode("utf-8"))
PATHS["double_utf8_cp1252_emoji"] = (None, has_emoji,
                                     lambda t: layers(t, "cp1252", 2).encode("utf-8"))
PATHS["triple_utf8_cp1252"] = (None, non_ascii, lambda t: layers(t, "cp1252", 3).encode("utf-8"))
for _saved in ["cp1250", "cp1253", "cp1254", "cp1255", "cp1256", "cp1257", "iso8859-2",
               "mac_roman", "shift_jis", "gbk", "big5", "euc_kr", "cp874"]:
    for _shown in ["cp1252", "latin-1"]:
        if _saved != "mac_roman" or _shown == "cp1252":
            PATHS[f"{_saved}_shown_as_{_shown}"] = _shown_path(_saved, _shown)
PATHS["koi8-r_shown_as_cp1251"] = _shown_path("koi8-r", "cp1251")
PATHS["cp866_shown_as_cp1251"] = _shown_path("cp866", "cp1251")
PATHS["cp1251_shown_as_koi8-r"] = _shown_path("cp1251", "koi8-r")
PATHS["c1_controls"] = (None, lambda t: any(0x80 <= b <= 0x9F for b in _cp1252_or_empty(t)),
                        lambda t: t.encode("cp1252").decode("latin-1").encode("utf-8"))
PATHS["lost_nbsp_space"] = (None, non_ascii, lambda t: _opt_utf8(lost_nbsp(t, False)))
PATHS["lost_nbsp_dropped"] = (None, non_ascii, lambda t: _opt_utf8(lost_nbsp(t, True)))
PATHS["lossy_fffd"] = (None, non_ascii, lambda t: _lossy_case(t, "\ufffd", ("\ufffd",)))
PATHS["lossy_question"] = (None, non_ascii, lambda t: _lossy_case(t, "?", ("?", "\ufffd")))
for _page in ["cp1252", "cp1250", "cp1251", "koi8-r", "cp1253", "cp1254", "cp1255", "cp1256",
              "cp1257", "shift_jis", "euc_jp", "gbk", "big5", "euc_kr", "cp874"]:
    PATHS["raw_" + _page] = _raw_path(_page)
# A clean sentence and a garbled one of the same language: filled in by cases().
PATHS["partial_cp1252"] = (None, non_ascii, None)

SMALL_PATHS = {"triple_utf8_cp1252": 3}     # per-path share divided by this


def _cp1252_or_empty(text):
    try:
        return text.encode("cp1252")
    except UnicodeEncodeError:
        return b""


def _opt_utf8(text):
    return None if text is None else text.encode("utf-8")


def _lossy_case(text, marker, markers):
    got = lossy(text, marker)
    if got is None:
        return None
    garbled, _ = got
    return garbled.encode("utf-8"), tuple(lossy(text, m)[1] for m in markers)


def _order(path, text):
    return hashlib.sha1(f"{path}\t{text}".encode("utf-8")).digest()


def _garble(fn, text):
    try:
        out = fn(text)
    except (UnicodeEncodeError, UnicodeDecodeError):
        return None
    if out is None:
        return None
    garbled, accepted = out if isinstance(out, tuple) else (out, (text,))
    if garbled == text.encode("utf-8"):
        return None     # nothing changed: not a case
    if b"\n" in garbled or b"\r" in garbled:
        return None
    return garbled, accepted


def _pick(path, rows, want, fn):
    """Up to `want` cases of a path: languages take turns, each giving its lines in the order
    of the hash of path and line; lines that do not garble are passed over."""
    by_lang = collections.defaultdict(list)
    for lang, text in rows:
        by_lang[lang].append(text)
    queues = {lang: iter(sorted(texts, key=lambda t: _order(path, t)))
              for lang, texts in by_lang.items()}
    out = []
    langs = sorted(queues)
    while len(out) < want and langs:
        left = []
        for lang in langs:
            if len(out) >= want:
                break
            for text in queues[lang]:
                got = _garble(fn, text)
                if got:
                    out.append(Case(path, lang, text, got[0], got[1]))
                    left.append(lang)
                    break
        langs = left
    return out


def cases(rows, per_path, paths=None):
    """The cases of every path (or of the named ones) from rows of (lang, text)."""
    rows = [(lang, text) for lang, text in rows if lang != "sym"]
    out = []
    for path, (langs, keep, fn) in PATHS.items():
        if paths and path not in paths:
            continue
        want = max(1, per_path // SMALL_PATHS.get(path, 1))
        pool = [(lang, text) for lang, text in rows
                if (langs is None or lang in langs) and keep(text)]
        if path == "partial_cp1252":
            out.extend(_partial(pool, want))
        else:
            out.extend(_pick(path, pool, want, fn))
    return out


def _partial(pool, want):
    """A clean line, a space, then the next line of its language (in hash order) as UTF-8 read
    as Windows-1252."""
    by_lang = collections.defaultdict(list)
    for lang, text in pool:
        by_lang[lang].append(text)
    pairs = []
    for lang, texts in by_lang.items():
        texts.sort(key=lambda t: _order("partial_cp1252", t))
        pairs.extend((lang, a, b) for a, b in zip(texts[0::2], texts[1::2]))
    rows = [(lang, f"{a}\x00{b}") for lang, a, b in pairs]

    def fn(joined):
        a, b = joined.split("\x00")
        garbled = sloppy_decode(b.encode("utf-8"), "cp1252")
        return f"{a} {garbled}".encode("utf-8"), (f"{a} {b}",)

    picked = _pick("partial_cp1252", rows, want, fn)
    for c in picked:
        c.original = c.original.replace("\x00", " ")
    return picked
