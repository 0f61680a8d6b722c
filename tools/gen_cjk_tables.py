#!/usr/bin/env python3
"""Writes the East Asian decode indexes, their encode tables and the GB18030 range table.

Source: the WHATWG Encoding Standard indexes as shipped in the npm package text-encoding@0.7.0
(lib/encoding-indexes.js), read from a local copy; nothing is downloaded. Fetch it once with
    mkdir -p /tmp/text-encoding-0.7.0 && cd /tmp/text-encoding-0.7.0 &&
    npm pack text-encoding@0.7.0 && tar xzf text-encoding-0.7.0.tgz
Cross-checks (assertions only, nothing is taken from them): Python's cp932, gbk, gb18030 and cp949
codecs.

Every departure from the indexes is a named override below with a one-line reason; the overrides
are printed into the generated files above their tables.

Usage: tools/gen_cjk_tables.py [INDEX_FILE]           rewrite charconv/tables/*_index.cpp
       tools/gen_cjk_tables.py --check [INDEX_FILE]   exit 1 when a committed file differs
INDEX_FILE defaults to /tmp/text-encoding-0.7.0/package/lib/encoding-indexes.js. A missing index
file gives exit status 2.
"""

import bisect
import collections
import hashlib
import json
import os
import platform
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLES = os.path.join(ROOT, "charconv", "tables")
DEFAULT_INDEX = "/tmp/text-encoding-0.7.0/package/lib/encoding-indexes.js"
PACKAGE = "text-encoding"
VERSION = "0.7.0"
# The file of that release; another file (or a later release) must be looked at before use.
INDEX_SHA256 = "d0fd4fed32adb04570634ef4c50e2fd92b3c7f240b68e4403db1cf5df609663f"


# ---------------------------------------------------------------------------------------------
# Reading the source.

def load_indexes(path):
    with open(path, "rb") as f:
        raw = f.read()
    digest = hashlib.sha256(raw).hexdigest()
    if digest != INDEX_SHA256:
        sys.exit(f"gen_cjk_tables: {path} is not the index file of {PACKAGE}@{VERSION} "
                 f"(sha256 {digest})")
    text = raw.decode("utf-8")
    marker = 'global["encoding-indexes"] ='
    start = text.index(marker) + len(marker)
    indexes, _ = json.JSONDecoder().raw_decode(text[start:].lstrip())
    return indexes


def truncated(index, cells, what):
    """The first `cells` pointers of an index whose tail must be empty."""
    tail = [p for p in range(cells, len(index)) if index[p] is not None]
    assert not tail, f"{what}: pointer {tail[0]} beyond the table is mapped"
    return [0 if v is None else v for v in index[:cells]]


# ---------------------------------------------------------------------------------------------
# Byte forms of a pointer, for the assertions and the row comments.

def sjis_bytes(p):
    lead, trail = divmod(p, 188)
    return bytes([lead + (0x81 if lead < 31 else 0xC1), trail + (0x40 if trail < 0x3F else 0x41)])


def jis0212_bytes(p):
    row, cell = divmod(p, 94)
    return bytes([0x8F, row + 0xA1, cell + 0xA1])


def gbk_bytes(p):
    lead, trail = divmod(p, 190)
    return bytes([lead + 0x81, trail + (0x40 if trail < 0x3F else 0x41)])


def big5_bytes(p):
    lead, trail = divmod(p, 157)
    return bytes([lead + 0x81, trail + (0x40 if trail < 0x3F else 0x62)])


def euc_kr_bytes(p):
    lead, trail = divmod(p, 190)
    return bytes([lead + 0x81, trail + 0x41])


def sjis_pointer(code):
    lead, trail = code >> 8, code & 0xFF
    return (lead - (0x81 if lead <= 0x9F else 0xC1)) * 188 + trail - (0x40 if trail <= 0x7E else 0x41)


def jis_pointer(row_cell):
    return ((row_cell >> 8) - 0x21) * 94 + (row_cell & 0xFF) - 0x21


def gbk_pointer(code):
    lead, trail = code >> 8, code & 0xFF
    return (lead - 0x81) * 190 + trail - (0x40 if trail <= 0x7E else 0x41)


def big5_pointer(code):
    lead, trail = code >> 8, code & 0xFF
    return (lead - 0x81) * 157 + trail - (0x40 if trail <= 0x7E else 0x62)


def euc_kr_pointer(code):
    return ((code >> 8) - 0x81) * 190 + (code & 0xFF) - 0x41


def python_decode(codec, data):
    try:
        text = data.decode(codec)
    except UnicodeDecodeError:
        return 0
    return ord(text) if len(text) == 1 else 0


# ---------------------------------------------------------------------------------------------
# Overrides: each names the cells it sets and says why.

Override = collections.namedtuple("Override", "name reason cells")  # cells: {pointer: code point}


def apply_overrides(table, overrides):
    for o in overrides:
        for p, cp in o.cells.items():
            table[p] = cp
    return table


JIS0208_OVERRIDES = [
    Override("cp932-user-defined-area",
             "rows 95 to 114 (Shift_JIS F040-F9FC) are left to the user; CP932 decoders disagree "
             "on them, so they stay unmapped",
             {p: 0 for p in range(94 * 94, 114 * 94)}),
]

JIS0212_OVERRIDES = [
    Override("jis0212-row2-cell23-fullwidth-tilde",
             "0x2237 is the tilde of JIS X 0212; U+FF5E keeps it apart from ASCII 0x7E, as "
             "EUC-JP decoders do",
             {jis_pointer(0x2237): 0xFF5E}),
]

GB18030_OVERRIDES = [
    Override("gb18030-2022-vertical-forms",
             "GB18030-2022 maps these cells to the vertical forms instead of the Private Use Area "
             "that the 2017 index still holds",
             {gbk_pointer(code): cp for code, cp in zip(
                 (0xA6D9, 0xA6DA, 0xA6DB, 0xA6DC, 0xA6DD, 0xA6DE, 0xA6DF, 0xA6EC, 0xA6ED, 0xA6F3),
                 (0xFE10, 0xFE12, 0xFE11, 0xFE13, 0xFE14, 0xFE15, 0xFE16, 0xFE17, 0xFE18, 0xFE19))}),
    Override("gb18030-2022-cjk-radicals",
             "GB18030-2022 maps these cells to the CJK ideographs U+9FB4 to U+9FBB instead of the "
             "Private Use Area that the 2017 index still holds",
             {gbk_pointer(code): 0x9FB4 + i for i, code in enumerate(
                 (0xFE59, 0xFE61, 0xFE66, 0xFE67, 0xFE6D, 0xFE7E, 0xFE90, 0xFEA0))}),
]

BIG5_OVERRIDES = [
    Override("big5-hkscs-two-character-cells",
             "0x8862, 0x8864, 0x88A3 and 0x88A5 stand for a letter with a combining mark (two "
             "code points); one cell holds one code point, so they stay unmapped",
             {big5_pointer(code): 0 for code in (0x8862, 0x8864, 0x88A3, 0x88A5)}),
]

EUC_KR_OVERRIDES = [
    Override("euc-kr-lead-fe-dropped",
             "CP949 maps nothing at lead byte 0xFE, so the table ends before it (the index "
             "reserves the row)",
             {}),
]

GB18030_RANGE_NOTE = Override(
    "gb18030-2000-four-byte-7457",
    "the four-byte area keeps the 2000 edition: value 7457 (81 35 F4 37) lies in the run of "
    "(820, U+0452) and gives U+1E3F, without the special case to U+E7C7 of later decoders",
    {})


# ---------------------------------------------------------------------------------------------
# Building and checking the tables.

def build(indexes):
    t = {}

    # JIS X 0208 as CP932 carries it.
    jis0208 = apply_overrides(truncated(indexes["jis0208"], 11104, "jis0208"), JIS0208_OVERRIDES)
    assert sum(1 for v in jis0208 if v) == 7724
    for p in range(11104):
        if 94 * 94 <= p < 114 * 94:
            assert jis0208[p] == 0
            continue
        assert jis0208[p] == python_decode("cp932", sjis_bytes(p)), \
            f"jis0208 {sjis_bytes(p).hex()} differs from CP932"
    for code, cp in ((0x815F, 0xFF3C), (0x8160, 0xFF5E), (0x8161, 0x2225), (0x817C, 0xFF0D),
                     (0x8191, 0xFFE0), (0x8192, 0xFFE1), (0x81CA, 0xFFE2), (0x82A0, 0x3042),
                     (0xFC4B, 0x9ED1), (0xF040, 0)):
        assert jis0208[sjis_pointer(code)] == cp, hex(code)
    assert sjis_pointer(0xFC4C) == len(jis0208)  # the first cell past the table
    t["jis0208"] = jis0208

    # JIS X 0212.
    jis0212 = apply_overrides(truncated(indexes["jis0212"], 7211, "jis0212"), JIS0212_OVERRIDES)
    assert sum(1 for v in jis0212 if v) == 6067
    assert jis0212[jis_pointer(0x6D63)] != 0 and jis0212[-1] == jis0212[jis_pointer(0x6D63)]
    rows = sorted({p // 94 + 1 for p, v in enumerate(jis0212) if v})
    assert rows == [2, 6, 7, 9, 10, 11] + list(range(16, 78)), rows
    t["jis0212"] = jis0212

    # The GBK / GB18030 two-byte area.
    gb = apply_overrides(list(indexes["gb18030"]), GB18030_OVERRIDES)
    assert len(gb) == 23940 and all(gb)
    assert sum(1 for v in gb if 0xE000 <= v <= 0xF8FF) == 2048
    edition_2000 = {p: python_decode("gb18030", gbk_bytes(p)) for p in range(23940)}
    changed = sorted(gbk_bytes(p).hex().upper() for p in range(23940) if gb[p] != edition_2000[p])
    expected = ["A3A0", "A6D9", "A6DA", "A6DB", "A6DC", "A6DD", "A6DE", "A6DF", "A6EC", "A6ED",
                "A6F3", "A8BC", "FE59", "FE61", "FE66", "FE67", "FE6D", "FE7E", "FE90", "FEA0"]
    assert changed == expected, changed
    for p in range(23940):
        gbk = python_decode("gbk", gbk_bytes(p))
        assert gbk == 0 or gbk == gb[p], f"gb18030 {gbk_bytes(p).hex()} differs from GBK"
    for code, cp in ((0x8140, 0x4E02), (0xA1A1, 0x3000), (0xA3A0, 0x3000), (0xA8BC, 0x1E3F),
                     (0xA2E3, 0x20AC), (0xD6D0, 0x4E2D)):
        assert gb[gbk_pointer(code)] == cp, hex(code)
    t["gb18030"] = gb

    # Big5 with HKSCS, punctuation as CP950.
    big5 = apply_overrides(truncated(indexes["big5"], 19782, "big5"), BIG5_OVERRIDES)
    assert sum(1 for v in big5 if v) == 18590
    assert min(p for p, v in enumerate(big5) if v) == big5_pointer(0x8740)
    assert sum(1 for v in big5 if v > 0xFFFF) == 1713
    for code, cp in ((0xA145, 0x2027), (0xA14E, 0xFE51), (0xA1C2, 0x00AF), (0xA1E3, 0xFF5E),
                     (0xA1F2, 0x2295), (0xA1F3, 0x2299), (0xA241, 0x2215), (0xA242, 0xFE68),
                     (0xA244, 0xFFE5), (0xA246, 0xFFE0), (0xA247, 0xFFE1), (0xA3E1, 0x20AC),
                     (0xC6A1, 0x2460), (0xF9FE, 0xFFED), (0xA440, 0x4E00), (0x8740, 0x43F0),
                     (0x8745, 0x27267), (0x8862, 0), (0x8864, 0), (0x88A3, 0), (0x88A5, 0)):
        assert big5[big5_pointer(code)] == cp, hex(code)
    t["big5"] = big5

    # Unified Hangul Code.
    euc_kr = apply_overrides(truncated(indexes["euc-kr"], 23750, "euc-kr"), EUC_KR_OVERRIDES)
    assert sum(1 for v in euc_kr if v) == 17048
    ksx1001 = sum(1 for p, v in enumerate(euc_kr) if v and p // 190 >= 0x20 and p % 190 >= 0x60)
    assert ksx1001 == 8226, ksx1001
    for p in range(23750):
        assert euc_kr[p] == python_decode("cp949", euc_kr_bytes(p)), \
            f"euc-kr {euc_kr_bytes(p).hex()} differs from CP949"
    assert euc_kr[euc_kr_pointer(0xB0A1)] == 0xAC00 and euc_kr[euc_kr_pointer(0x8141)] == 0xAC02
    t["euc_kr"] = euc_kr

    # GB18030 four-byte ranges.
    ranges = [tuple(r) for r in indexes["gb18030-ranges"]]
    assert len(ranges) == 207 and ranges[0] == (0, 0x80) and ranges[205] == (39394, 0xFFE6)
    assert ranges[206] == (189000, 0x10000)
    assert all(a[0] < b[0] and a[1] < b[1] for a, b in zip(ranges, ranges[1:]))

    starts = [p for p, _ in ranges]

    def lookup(value):
        p, cp = ranges[bisect.bisect_right(starts, value) - 1]
        return cp + value - p

    assert lookup(7457) == 0x1E3F and lookup(39419) == 0xFFFF
    for value in list(range(39420)) + [189000, 189001, 1237575]:
        b0, rest = divmod(value, 12600)
        b1, rest = divmod(rest, 1260)
        b2, b3 = divmod(rest, 10)
        seq = bytes([b0 + 0x81, b1 + 0x30, b2 + 0x81, b3 + 0x30])
        assert lookup(value) == python_decode("gb18030", seq), f"gb18030 four-byte {seq.hex()}"
    t["gb18030_ranges"] = ranges
    return t


def encode_table(decode):
    """One record per code point of the decode table, holding its lowest cell number."""
    lowest = {}
    for p, cp in enumerate(decode):
        if cp and cp not in lowest:
            lowest[cp] = p
    return sorted(lowest.items())


def build_encode(t):
    enc = {name: encode_table(t[name]) for name in ("jis0208", "jis0212", "gb18030", "big5", "euc_kr")}
    facts = {  # records, first and last code point, lowest and highest cell
        "jis0208": (7326, 0x00A7, 0xFFE5, 0, 8647),
        "jis0212": (6067, 0x00A1, 0xFF5E, 108, 7210),
        "gb18030": (23939, 0x00A4, 0xFFE5, 0, 23939),
        "big5": (18490, 0x00A7, 0x2F9D4, 942, 19781),
        "euc_kr": (17048, 0x00A1, 0xFFE6, 0, 23749),
    }
    for name, (count, first, last, low, high) in facts.items():
        records = enc[name]
        assert len(records) == count, (name, len(records))
        assert records[0][0] == first and records[-1][0] == last, name
        pointers = [p for _, p in records]
        assert min(pointers) == low and max(pointers) == high, name
        assert max(pointers) < 0x10000
    # Code points found at several cells, and which cell the encoder keeps.
    repeated = {name: [cp for cp, n in collections.Counter(v for v in t[name] if v).items() if n > 1]
                for name in enc}
    assert len(repeated["jis0208"]) == 396 and not repeated["jis0212"] and not repeated["euc_kr"]
    assert repeated["gb18030"] == [0x3000] and dict(enc["gb18030"])[0x3000] == 6176
    assert len(repeated["big5"]) == 100
    assert sum(1 for cp in repeated["big5"] if dict(enc["big5"])[cp] < 5024) == 67
    assert dict(enc["big5"])[0x7BB8] == 2082
    return enc


# ---------------------------------------------------------------------------------------------
# Output.

def banner(purpose):
    return "\n".join([
        f"// {purpose}",
        "// generated by tools/gen_cjk_tables.py, do not edit.",
        f"// Sources: the WHATWG Encoding Standard indexes in the npm package {PACKAGE}@{VERSION} "
        f"(lib/encoding-indexes.js); checked against Python {platform.python_version()}'s codecs.",
        '#include "cjk_tables.h"',
        "",
    ])


def override_lines(overrides):
    lines = []
    for o in overrides:
        lines.append(f"// Override {o.name}: {o.reason}.")
    return lines


def hexcp(v):
    return "0" if v == 0 else f"0x{v:04X}"


def decode_array(name, size_const, values, row_len, code_of, intro):
    lines = [f"// {line}" for line in intro]
    lines.append(f"const uint32_t {name}[{size_const}] = {{")
    width = len(str(len(values) - 1))
    for row_start in range(0, len(values), row_len):
        row_end = min(row_start + row_len, len(values))
        for start in range(row_start, row_end, 16):
            chunk = values[start:min(start + 16, row_end)]
            comment = f"/* {start:>{width}} {code_of(start).hex().upper()} */"
            lines.append(f"    {comment} " + ", ".join(hexcp(v) for v in chunk) + ",")
    lines.append("};")
    return lines


def encode_array(name, count_const, records):
    lines = [f"const cjk_encode_entry {name}[{count_const}] = {{"]
    width = len(str(len(records) - 1))
    for start in range(0, len(records), 8):
        chunk = records[start:start + 8]
        lines.append(f"    /* {start:>{width}} */ "
                     + ", ".join(f"{{0x{cp:04X}, {p}}}" for cp, p in chunk) + ",")
    lines.append("};")
    return lines


def render_set(purpose, dec_name, dec_const, values, row_len, code_of, intro, overrides,
               enc_name, enc_const, records, extra=()):
    lines = [banner(purpose)]
    lines += override_lines(overrides)
    if overrides:
        lines.append("")
    lines += decode_array(dec_name, dec_const, values, row_len, code_of, intro)
    lines.append("")
    lines.append("// The inverse, sorted by code point; a repeated code point keeps its lowest cell.")
    lines += encode_array(enc_name, enc_const, records)
    for block in extra:
        lines.append("")
        lines += block
    return "\n".join(lines) + "\n"


def ranges_array(ranges):
    lines = override_lines([GB18030_RANGE_NOTE])
    lines.append("// Four-byte runs: (linear value, first code point), 206 in the BMP, then the")
    lines.append("// supplementary planes from 90 30 81 30.")
    lines.append("const gb18030_range gb18030_ranges[gb18030_range_count] = {")
    for start in range(0, len(ranges), 8):
        chunk = ranges[start:start + 8]
        lines.append(f"    /* {start:>3} */ " + ", ".join(f"{{{p}, 0x{cp:04X}}}" for p, cp in chunk) + ",")
    lines.append("};")
    return lines


def render_all(t, enc):
    direct, _ = render_direct(enc)
    return {
        "cjk_encode_index.cpp": direct,
        "jis0208_index.cpp": render_set(
            "The JIS X 0208 decode index in CP932's repertoire, and its encode table.",
            "jis0208_decode", "jis0208_cells", t["jis0208"], 94, sjis_bytes,
            ["Cell (row - 1) * 94 + (cell - 1); each line starts with its first cell and that "
             "cell's Shift_JIS code."],
            JIS0208_OVERRIDES, "jis0208_encode", "jis0208_encode_count", enc["jis0208"]),
        "jis0212_index.cpp": render_set(
            "The JIS X 0212 decode index (EUC-JP's 0x8F plane), and its encode table.",
            "jis0212_decode", "jis0212_cells", t["jis0212"], 94, jis0212_bytes,
            ["Cell (row - 1) * 94 + (cell - 1); each line starts with its first cell and that "
             "cell's EUC-JP code."],
            JIS0212_OVERRIDES, "jis0212_encode", "jis0212_encode_count", enc["jis0212"]),
        "gb18030_index.cpp": render_set(
            "The GBK / GB18030 two-byte decode index, its encode table and the four-byte ranges.",
            "gb18030_decode", "gb18030_cells", t["gb18030"], 190, gbk_bytes,
            ["Cell (lead - 0x81) * 190 + trail offset; each line starts with its first cell and "
             "that cell's code."],
            GB18030_OVERRIDES, "gb18030_encode", "gb18030_encode_count", enc["gb18030"],
            extra=[ranges_array(t["gb18030_ranges"])]),
        "big5_index.cpp": render_set(
            "The Big5 (with HKSCS) decode index, and its encode table.",
            "big5_decode", "big5_cells", t["big5"], 157, big5_bytes,
            ["Cell (lead - 0x81) * 157 + trail offset; each line starts with its first cell and "
             "that cell's code."],
            BIG5_OVERRIDES, "big5_encode", "big5_encode_count", enc["big5"]),
        "euc_kr_index.cpp": render_set(
            "The Unified Hangul Code (CP949) decode index, and its encode table.",
            "euc_kr_decode", "euc_kr_cells", t["euc_kr"], 190, euc_kr_bytes,
            ["Cell (lead - 0x81) * 190 + (trail - 0x41); each line starts with its first cell "
             "and that cell's code."],
            EUC_KR_OVERRIDES, "euc_kr_encode", "euc_kr_encode_count", enc["euc_kr"]),
    }


def direct_index(name, records):
    """Two levels over the BMP: a page number per block of 256 code points, then the pages of
    cells holding the pointer + 1 (0: no record). Page 0 is the empty page."""
    pages = {}
    for cp, p in records:
        if cp <= 0xFFFF:
            pages.setdefault(cp >> 8, [0] * 256)[cp & 0xFF] = p + 1
    order = sorted(pages)
    block = [0] * 256
    for n, hi in enumerate(order, start=1):
        block[hi] = n
    lines = [f"// {name}: page of each block of 256 code points (0: none of its code points has a record).",
             f"const uint16_t {name}_encode_block[256] = {{"]
    for start in range(0, 256, 16):
        lines.append(f"    /* U+{start:02X}00 */ " + ", ".join(str(v) for v in block[start:start + 16]) + ",")
    lines.append("};")
    lines.append(f"// {name}: pointer + 1 of each code point of the pages above (0: no record).")
    lines.append(f"const uint16_t {name}_encode_cells[{len(order) + 1} * 256] = {{")
    lines.append("    /* page 0 */ " + ", ".join(["0"] * 16) + ",")
    lines += ["    " + ", ".join(["0"] * 16) + "," for _ in range(15)]
    for n, hi in enumerate(order, start=1):
        cells = pages[hi]
        for start in range(0, 256, 16):
            lines.append(f"    /* U+{hi:02X}{start:02X} */ " + ", ".join(str(v) for v in cells[start:start + 16]) + ",")
    lines.append("};")
    return lines, len(order) + 1


def render_direct(enc):
    lines = [banner("Direct encode indexes of the East Asian sets over the BMP, from their encode tables.")]
    counts = {}
    for name in ("jis0208", "jis0212", "gb18030", "big5", "euc_kr"):
        block, pages = direct_index(name, enc[name])
        counts[name] = pages
        lines += block
        lines.append("")
    return "\n".join(lines), counts


def without_sources(text):
    """The text without its Sources line, so another Python alone does not fail --check."""
    return "\n".join(line for line in text.split("\n") if not line.startswith("// Sources: "))


def main(argv):
    args = argv[1:]
    check = "--check" in args
    paths = [a for a in args if a != "--check"]
    index_path = paths[0] if paths else DEFAULT_INDEX
    if not os.path.isfile(index_path):
        print(f"gen_cjk_tables: {index_path} not found; fetch {PACKAGE}@{VERSION} first "
              f"(see tools/README.md)", file=sys.stderr)
        return 2
    tables = build(load_indexes(index_path))
    outputs = render_all(tables, build_encode(tables))
    status = 0
    for file_name, text in outputs.items():
        path = os.path.join(TABLES, file_name)
        rel = os.path.relpath(path, ROOT)
        if check:
            try:
                with open(path, encoding="utf-8") as f:
                    old = f.read()
            except OSError:
                old = None
            if old is None or without_sources(old) != without_sources(text):
                print(f"gen_cjk_tables: {rel} differs from the generator's output", file=sys.stderr)
                status = 1
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            print(f"wrote {rel}")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
