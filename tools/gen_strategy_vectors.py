#!/usr/bin/env python3
"""Writes tests/vectors/encode_strategies.tsv: what each encode strategy gives for a set of characters.

The expected replacements come from references independent of the C++ code where Python has
one: the punycode codec (RFC 3492), base64, quopri, html.entities.codepoint2name, the UTF-8 and
UTF-16 codecs and unicodedata. The rest are plain formats of the code point or of the bytes.
The invalid-sequence marker 0xFFFFFFFF is no character, so Python's codecs cannot take it; for it
the punycode digits come from a small RFC 3492 integer coder that is first checked against the
codec on every valid character here.

Rows: strategy index, strategy name, code point (8 hex digits), the input bytes (hex, possibly
empty), the replacement (hex, possibly empty) or "refused".

    tools/gen_strategy_vectors.py            rewrite the file
    tools/gen_strategy_vectors.py --check    exit 1 if the committed file differs
"""
import argparse
import base64
import html.entities
import json
import os
import quopri
import sys
import unicodedata

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_PATH = os.path.join(ROOT, "tests", "vectors", "encode_strategies.tsv")
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_strategy_tables  # noqa: E402  (the hand-chosen transliterations are data there)

INVALID = 0xFFFFFFFF

NAMES = [
    "strict", "replacement_question", "replacement_sub", "replacement_space", "replacement_zwsp",
    "replacement_underscore", "skip", "html_decimal", "html_hex", "html_named", "xml_numeric",
    "url_encoding", "double_url_encoding", "hex_escape_x", "unicode_escape_u4",
    "unicode_escape_u8", "unicode_escape_x_brace", "unicode_escape_u_plus",
    "unicode_escape_u_brace", "python_named_escape", "java_surrogate_pairs", "css_escape",
    "json_escape", "punycode", "transliteration", "base64_inline", "quoted_printable",
    "ncr_decimal",
]

# (code point, input bytes). Valid characters carry their UTF-8 form; the invalid marker carries
# the raw bytes a single-byte target hands over.
CASES = [
    (0x00, b"\x00"),
    (0x41, b"A"),                     # punycode lower-cases basic letters
    (0x7E, b"~"),
    (0x80, "\x80".encode()),          # first non-basic code point: punycode delta 0
    (0xDF, "ß".encode()),             # transliteration override "ss"
    (0xE9, "é".encode()),
    (0xE9, b""),                      # an empty sequence: per-byte forms give nothing
    (0x0141, "Ł".encode()),           # no decomposition, override "L"
    (0x014A, "Ŋ".encode()),           # left out of the transliterations: "?"
    (0x03A9, "Ω".encode()),           # Greek, named entity "Omega"
    (0x03C2, "ς".encode()),
    (0x0429, "Щ".encode()),           # Cyrillic, four-letter transliteration
    (0x044A, "ъ".encode()),           # Cyrillic hard sign: a double quotation mark
    (0x2329, "\u2329".encode()),      # HTML 4.01 "lang"
    (0x20AC, "€".encode()),
    (0x4E2D, "中".encode()),          # CJK
    (0xFFFF, "\uffff".encode()),      # the last code point without a surrogate pair
    (0x10000, "\U00010000".encode()),
    (0x1F600, "\U0001F600".encode()),
    (0x10FFFF, "\U0010ffff".encode()),
    (INVALID, b"\xff"),               # an invalid byte
    (INVALID, b"\xe2\x82"),           # a cut-short sequence: two raw bytes
]


def utf16_units(cp):
    if cp == INVALID:
        # Same unsigned 32-bit arithmetic as for a real supplementary character, cut to 16 bits.
        return [(0xD800 + ((cp - 0x10000) >> 10)) & 0xFFFF, (0xDC00 + (cp & 0x3FF)) & 0xFFFF]
    data = chr(cp).encode("utf-16-be", "surrogatepass")
    return [int.from_bytes(data[i:i + 2], "big") for i in range(0, len(data), 2)]


def json_escape(cp):
    text = "".join("\\u%04x" % u for u in utf16_units(cp))
    # The json module escapes every non-ASCII character the same way when asked to stay ASCII.
    if 0x80 <= cp <= 0x10FFFF and json.dumps(chr(cp))[1:-1] != text:
        sys.exit("gen_strategy_vectors: json disagrees at U+%04X" % cp)
    return text


def punycode_integer(cp):
    """RFC 3492 section 6.3 for one non-basic character: the digits of delta = cp - 128."""
    delta, bias, out = (cp - 128) & 0xFFFFFFFF, 72, []
    k = 36
    while True:
        t = 1 if k <= bias else 26 if k >= bias + 26 else k - bias
        if delta < t:
            break
        d = t + (delta - t) % (36 - t)
        out.append(d)
        delta = (delta - t) // (36 - t)
        k += 36
    out.append(delta)
    return "".join(chr(ord("a") + d) if d < 26 else chr(ord("0") + d - 26) for d in out)


def punycode(cp):
    if cp <= 0x7F:
        return chr(cp).lower()
    if cp == INVALID:
        return "xn--" + punycode_integer(cp)
    reference = chr(cp).encode("punycode").decode("ascii")
    if punycode_integer(cp) != reference:
        sys.exit("gen_strategy_vectors: punycode coder disagrees with the codec at U+%04X" % cp)
    return "xn--" + reference


def entity_name(cp):
    names = dict(html.entities.codepoint2name)  # HTML 4.01
    names[0x27] = "apos"
    return names.get(cp)


def transliteration(cp):
    if cp == INVALID:
        return "?"
    ch = chr(cp)
    t = gen_strategy_tables
    if cp in t.LATIN_OVERRIDES:
        return t.LATIN_OVERRIDES[cp]
    symbols = dict(t.SYMBOLS)
    if cp in symbols:
        return symbols[cp]
    if 0x00C0 <= cp <= 0x00FF or (0x0100 <= cp <= 0x017E and cp not in t.LATIN_EXT_A_LEFT_OUT):
        return unicodedata.normalize("NFD", ch)[0]
    greek = dict(t.GREEK)
    if cp in greek:
        return greek[cp]
    if 0x0410 <= cp <= 0x042F:
        return t.CYRILLIC_CAPITALS[cp - 0x0410]
    if 0x0430 <= cp <= 0x044F:
        return t.CYRILLIC_CAPITALS[cp - 0x0430].lower()
    return "?"


def quoted_printable(seq):
    text = "".join("=%02X" % b for b in seq)
    # quopri leaves printable ASCII alone; where it escapes every byte it must agree.
    if seq and all(b >= 0x80 or b == 0x3D for b in seq):
        if quopri.encodestring(seq, quotetabs=True).decode("ascii") != text:
            sys.exit("gen_strategy_vectors: quopri disagrees on %s" % seq.hex())
    return text


def replacement(strategy, cp, seq):
    """The replacement as text, or None when the strategy refuses."""
    decimal = "&#%d;" % cp
    surrogate_escape = "".join("\\u%04X" % u for u in utf16_units(cp))
    return [
        None,                                           # strict
        "?", "\x1a", " ", "", "_", "",
        decimal,
        "&#x%X;" % cp,
        "&%s;" % entity_name(cp) if entity_name(cp) else decimal,
        decimal,
        "".join("%%%02X" % b for b in seq),
        "".join("%%25%02X" % b for b in seq),
        "".join("\\x%02x" % b for b in seq),
        surrogate_escape,
        "\\U%08X" % cp,
        "\\x{%X}" % cp,
        "U+%04X" % cp,
        "\\u{%X}" % cp,
        "\\N{U+%04X}" % cp,
        surrogate_escape,
        "\\%06X" % cp,
        json_escape(cp),
        punycode(cp),
        transliteration(cp),
        "[base64:%s]" % base64.b64encode(seq).decode("ascii"),
        quoted_printable(seq),
        decimal,
    ][strategy]


# Known answers, as a guard on the references themselves.
KNOWN = [
    (23, 0xE9, "xn--9ca"), (23, 0x1F600, "xn--e28h"), (23, 0x20AC, "xn--lzg"), (23, 0x41, "a"),
    (9, 0x20AC, "&euro;"), (9, 0xE9, "&eacute;"), (9, 0x1F600, "&#128512;"),
    (14, 0x1F600, "\\uD83D\\uDE00"), (22, 0x1F600, "\\ud83d\\ude00"), (14, INVALID, "\\uD7BF\\uDFFF"),
    (21, 0xE9, "\\0000E9"), (21, 0x1F600, "\\01F600"), (8, INVALID, "&#xFFFFFFFF;"),
    (24, 0x20AC, "EUR"), (24, 0xE9, "e"), (24, 0x1F600, "?"),
]


def render():
    lines = ["# generated by tools/gen_strategy_vectors.py, do not edit",
             "# Sources: Python %d.%d codecs (utf-8, utf-16, punycode), base64, quopri, "
             "html.entities, unicodedata (Unicode %s)."
             % (sys.version_info[0], sys.version_info[1], unicodedata.unidata_version),
             "# strategy\tname\tcode point\tinput bytes\treplacement bytes or refused"]
    for strategy, cp, expected in KNOWN:
        seq = chr(cp).encode() if cp != INVALID else b"\xff"
        if replacement(strategy, cp, seq) != expected:
            sys.exit("gen_strategy_vectors: %s of %08X is not %r" % (NAMES[strategy], cp, expected))
    for cp, seq in CASES:
        for strategy, name in enumerate(NAMES):
            text = replacement(strategy, cp, seq)
            result = "refused" if text is None else text.encode("ascii").hex()
            lines.append("%d\t%s\t%08x\t%s\t%s" % (strategy, name, cp, seq.hex(), result))
    return "\n".join(lines) + "\n"


def without_sources(text):
    """The text without its Sources line, so another Python release alone does not fail --check."""
    return "\n".join(line for line in text.split("\n") if not line.startswith("# Sources: "))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with the committed file instead of writing it")
    args = parser.parse_args()
    text = render()
    if args.check:
        try:
            with open(OUT_PATH, encoding="utf-8") as f:
                same = without_sources(f.read()) == without_sources(text)
        except FileNotFoundError:
            same = False
        if not same:
            print("gen_strategy_vectors: %s is out of date" % os.path.relpath(OUT_PATH, ROOT),
                  file=sys.stderr)
            return 1
        return 0
    os.makedirs(os.path.dirname(OUT_PATH), exist_ok=True)
    with open(OUT_PATH, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
