#!/usr/bin/env python3
"""Writes the encode strategies' tables: transliterations and HTML entity names.

Outputs charconv/tables/translit.cpp and charconv/tables/html_entities.cpp.
Sources, all local: Python's unicodedata (canonical decompositions, for the Latin letters
stripped of their diacritics) and html.entities (name2codepoint, HTML 4.01's 252 named
character references; html5, cross-checked). The Greek, Cyrillic and symbol
transliterations are this project's own choices, written out below as data.

    tools/gen_strategy_tables.py            rewrite the two files
    tools/gen_strategy_tables.py --check    exit 1 if either file differs from what is committed
"""
import argparse
import html.entities
import os
import sys
import unicodedata

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TRANSLIT_PATH = os.path.join(ROOT, "charconv", "tables", "translit.cpp")
HTML_PATH = os.path.join(ROOT, "charconv", "tables", "html_entities.cpp")

# ---------------------------------------------------------------------------------------------
# Transliteration.

# Latin-1 and Latin Extended-A letters without a canonical decomposition (or whose decomposition
# does not start with the base letter we want): our own ASCII spelling.
LATIN_OVERRIDES = {
    0x00C6: "AE", 0x00D0: "D", 0x00D8: "O", 0x00DE: "Th", 0x00DF: "ss",
    0x00E6: "ae", 0x00F0: "d", 0x00F8: "o", 0x00FE: "th",
    0x0110: "D", 0x0111: "d", 0x0126: "H", 0x0127: "h", 0x0131: "i",
    0x0141: "L", 0x0142: "l", 0x0152: "OE", 0x0153: "oe",
}

# Latin Extended-A code points left out of the table on purpose: they fall back to "?".
LATIN_EXT_A_LEFT_OUT = {
    0x0114, 0x0115, 0x012C, 0x012D, 0x0132, 0x0133, 0x0138, 0x013F, 0x0140, 0x0149,
    0x014A, 0x014B, 0x014E, 0x014F, 0x0156, 0x0157, 0x0166, 0x0167,
}

GREEK = [
    (0x0391, "A"), (0x0392, "B"), (0x0393, "G"), (0x0394, "D"), (0x0395, "E"), (0x0396, "Z"),
    (0x0397, "E"), (0x0398, "Th"), (0x0399, "I"), (0x039A, "K"), (0x039B, "L"), (0x039C, "M"),
    (0x039D, "N"), (0x039E, "X"), (0x039F, "O"), (0x03A0, "P"), (0x03A1, "R"), (0x03A3, "S"),
    (0x03A4, "T"), (0x03A5, "Y"), (0x03A6, "F"), (0x03A7, "Ch"), (0x03A8, "Ps"), (0x03A9, "O"),
    (0x03B1, "a"), (0x03B2, "b"), (0x03B3, "g"), (0x03B4, "d"), (0x03B5, "e"), (0x03B6, "z"),
    (0x03B7, "e"), (0x03B8, "th"), (0x03B9, "i"), (0x03BA, "k"), (0x03BB, "l"), (0x03BC, "m"),
    (0x03BD, "n"), (0x03BE, "x"), (0x03BF, "o"), (0x03C0, "p"), (0x03C1, "r"), (0x03C2, "s"),
    (0x03C3, "s"), (0x03C4, "t"), (0x03C5, "y"), (0x03C6, "f"), (0x03C7, "ch"), (0x03C8, "ps"),
    (0x03C9, "o"),
]

# Capital letters U+0410..U+042F; the small letters U+0430..U+044F are the same in lower case.
CYRILLIC_CAPITALS = [
    "A", "B", "V", "G", "D", "E", "Zh", "Z", "I", "J", "K", "L", "M", "N", "O", "P",
    "R", "S", "T", "U", "F", "Kh", "Ts", "Ch", "Sh", "Shch", '"', "Y", "'", "E", "Yu", "Ya",
]

SYMBOLS = [
    (0x00A9, "(c)"), (0x00AE, "(R)"), (0x2122, "(TM)"), (0x00D7, "x"), (0x00F7, "/"),
    (0x2013, "-"), (0x2014, "--"), (0x2026, "..."), (0x2018, "'"), (0x2019, "'"),
    (0x201C, '"'), (0x201D, '"'), (0x00AB, "<<"), (0x00BB, ">>"), (0x00BC, "1/4"),
    (0x00BD, "1/2"), (0x00BE, "3/4"), (0x20AC, "EUR"), (0x00A3, "GBP"), (0x00A5, "JPY"),
]


def base_letter(cp):
    """The letter without its diacritic: the first character of the canonical decomposition."""
    if cp in LATIN_OVERRIDES:
        return LATIN_OVERRIDES[cp]
    decomposition = unicodedata.decomposition(chr(cp))
    if not decomposition or decomposition.startswith("<"):
        sys.exit("gen_strategy_tables: U+%04X has no canonical decomposition and no override" % cp)
    base = chr(int(decomposition.split()[0], 16))
    if not ("A" <= base <= "Z" or "a" <= base <= "z"):
        sys.exit("gen_strategy_tables: U+%04X decomposes to a non-ASCII base" % cp)
    return base


def translit_records():
    records = []
    # Latin-1 letters: U+00C0..U+00FF less the two operators, which sit among the symbols.
    for cp in range(0x00C0, 0x0100):
        if cp not in (0x00D7, 0x00F7):
            records.append((cp, base_letter(cp)))
    for cp in range(0x0100, 0x017F):
        if cp not in LATIN_EXT_A_LEFT_OUT:
            records.append((cp, base_letter(cp)))
    records.extend(GREEK)
    for i, text in enumerate(CYRILLIC_CAPITALS):
        records.append((0x0410 + i, text))
    for i, text in enumerate(CYRILLIC_CAPITALS):
        records.append((0x0430 + i, text.lower()))
    records.extend(SYMBOLS)

    if len(records) != 304:
        sys.exit("gen_strategy_tables: %d transliterations, expected 304" % len(records))
    if len({cp for cp, _ in records}) != len(records):
        sys.exit("gen_strategy_tables: a code point occurs twice in the transliterations")
    for cp, text in records:
        if not (1 <= len(text) <= 4 and all(0x20 <= ord(c) < 0x7F for c in text)):
            sys.exit("gen_strategy_tables: bad transliteration for U+%04X" % cp)
    return records


# ---------------------------------------------------------------------------------------------
# HTML entity names.

# HTML5 moved these two to the mathematical angle brackets U+27E8/U+27E9; we keep HTML 4.01's.
HTML401_OVERRIDES = {"lang": 0x2329, "rang": 0x232A}

# Not in HTML 4.01 but in XML and XHTML, and common in the wild.
EXTRA_ENTITIES = {"apos": 0x0027}

LEADING = ["quot", "amp", "apos", "lt", "gt"]


def html_records():
    entities = dict(html.entities.name2codepoint)
    if len(entities) != 252:
        sys.exit("gen_strategy_tables: html.entities.name2codepoint has %d names, expected 252"
                 % len(entities))
    # Cross-check against the HTML5 table: every difference must be a named override.
    for name, cp in entities.items():
        html5 = html.entities.html5.get(name + ";")
        if name in HTML401_OVERRIDES:
            if cp != HTML401_OVERRIDES[name]:
                sys.exit("gen_strategy_tables: %s is U+%04X, not HTML 4.01's" % (name, cp))
        elif html5 != chr(cp):
            sys.exit("gen_strategy_tables: %s differs between HTML 4.01 and HTML5" % name)
    for name, cp in EXTRA_ENTITIES.items():
        if html.entities.html5.get(name + ";") != chr(cp):
            sys.exit("gen_strategy_tables: %s is not U+%04X in HTML5" % (name, cp))
        entities[name] = cp

    records = [(name, entities[name]) for name in LEADING]
    latin1 = sorted((cp, name) for name, cp in entities.items() if 0xA0 <= cp <= 0xFF)
    records.extend((name, cp) for cp, name in latin1)
    taken = {name for name, _ in records}
    rest = sorted((cp, name) for name, cp in entities.items() if name not in taken)
    records.extend((name, cp) for cp, name in rest)

    if len(records) != 253 or len({cp for _, cp in records}) != 253:
        sys.exit("gen_strategy_tables: the entity table is not 253 distinct code points")
    return records


# ---------------------------------------------------------------------------------------------
# Output.

def banner(what):
    return ("// generated by tools/gen_strategy_tables.py, do not edit\n"
            "// %s\n"
            "// Sources: Python %d.%d unicodedata (Unicode %s) and html.entities.\n"
            % (what, sys.version_info[0], sys.version_info[1], unicodedata.unidata_version))


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def char_name(cp):
    return unicodedata.name(chr(cp), "U+%04X" % cp)


def render_translit(records):
    lines = [banner("ASCII transliterations for the \"transliteration\" encode strategy."),
             '#include "charconv.h"\n',
             "const charconv_translit_entry charconv_translit_table[] = {"]
    for cp, text in records:
        lines.append("    {0x%04X, %s},  // %s" % (cp, c_string(text), char_name(cp)))
    lines.append("    {0, nullptr},")
    lines.append("};")
    return "\n".join(lines) + "\n"


def render_html(records):
    lines = [banner("HTML 4.01's named character references plus \"apos\", for \"html_named\"."),
             '#include "charconv.h"\n',
             "const charconv_html_entity charconv_html_entities[] = {"]
    for name, cp in records:
        lines.append("    {%s, 0x%04X},  // %s" % (c_string(name), cp, char_name(cp)))
    lines.append("    {nullptr, 0},")
    lines.append("};")
    return "\n".join(lines) + "\n"


def without_sources(text):
    """The text without its Sources line, so another Python release alone does not fail --check."""
    return "\n".join(line for line in text.split("\n") if not line.startswith("// Sources: "))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with the committed files instead of writing them")
    args = parser.parse_args()

    outputs = {TRANSLIT_PATH: render_translit(translit_records()),
               HTML_PATH: render_html(html_records())}
    stale = []
    for path, text in outputs.items():
        if args.check:
            try:
                with open(path, encoding="utf-8") as f:
                    if without_sources(f.read()) != without_sources(text):
                        stale.append(path)
            except FileNotFoundError:
                stale.append(path)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8", newline="\n") as f:
                f.write(text)
    if stale:
        for path in stale:
            print("gen_strategy_tables: %s is out of date" % os.path.relpath(path, ROOT),
                  file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
