#!/usr/bin/env python3
"""Writes the 89 single-byte code page tables (common/codepages.cpp), their encoder tables
(common/codepage_encoders.cpp) and charconv's copy of Windows-1252.

Sources, all local:
  - Python 3's codecs module, for every set it carries;
  - glibc's iconv (through ctypes), for VISCII, IBM1142, IBM1143 and IBM1144, which Python lacks;
  - the rows and change lists written below, for the sets neither carries (DOS glyph variants,
    MacHebrew, MacThai, the euro EBCDIC pages 1141 and 1145, DEC-MCS, JIS X 0201, GSM 03.38,
    ATASCII, PETSCII, the Adobe encodings and T.61).
Every departure from a source is a named override below with a one-line reason.

Usage: tools/gen_codepages.py            rewrite both files
       tools/gen_codepages.py --check    exit 1 when a committed file differs from what would be written
"""

import codecs
import ctypes
import ctypes.util
import os
import platform
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
APP_OUT = os.path.join(ROOT, "common", "codepages.cpp")
ENC_OUT = os.path.join(ROOT, "common", "codepage_encoders.cpp")
LIB_OUT = os.path.join(ROOT, "charconv", "tables", "windows_1252.cpp")

U = 0xFFFD  # an undefined byte
SOURCES_USED = set()


# ---------------------------------------------------------------------------------------------
# Sources.

def from_python(codec):
    """The table of a Python charmap codec; bytes it cannot decode are undefined."""
    SOURCES_USED.add("python")
    codecs.lookup(codec)  # fails loudly on a missing codec
    table = []
    for b in range(256):
        try:
            text = bytes([b]).decode(codec)
        except UnicodeDecodeError:
            text = ""
        table.append(ord(text) if len(text) == 1 else U)
    return table


_libc = None


def _iconv_lib():
    global _libc
    if _libc is None:
        libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        libc.iconv_open.restype = ctypes.c_void_p
        libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        libc.iconv.restype = ctypes.c_size_t
        pp = ctypes.POINTER(ctypes.c_char_p)
        ps = ctypes.POINTER(ctypes.c_size_t)
        libc.iconv.argtypes = [ctypes.c_void_p, pp, ps, pp, ps]
        libc.iconv_close.argtypes = [ctypes.c_void_p]
        libc.gnu_get_libc_version.restype = ctypes.c_char_p
        _libc = libc
    return _libc


def glibc_version():
    return _iconv_lib().gnu_get_libc_version().decode()


def from_iconv(charset):
    """The table of a single-byte glibc iconv converter; bytes it rejects are undefined."""
    SOURCES_USED.add("iconv")
    libc = _iconv_lib()
    cd = libc.iconv_open(b"UTF-32LE", charset.encode())
    if cd is None or cd == ctypes.c_void_p(-1).value:
        sys.exit(f"gen_codepages: glibc iconv does not know {charset}")
    failed = ctypes.c_size_t(-1).value
    table = []
    for b in range(256):
        libc.iconv(cd, None, None, None, None)
        src = ctypes.create_string_buffer(bytes([b]), 1)
        dst = ctypes.create_string_buffer(16)
        ip, il = ctypes.c_char_p(ctypes.addressof(src)), ctypes.c_size_t(1)
        op, ol = ctypes.c_char_p(ctypes.addressof(dst)), ctypes.c_size_t(16)
        ok = libc.iconv(cd, ctypes.byref(ip), ctypes.byref(il), ctypes.byref(op), ctypes.byref(ol)) != failed
        # Flush, for converters that hold a character back waiting for a combining mark.
        ok = ok and libc.iconv(cd, None, None, ctypes.byref(op), ctypes.byref(ol)) != failed
        n = 16 - ol.value
        table.append(int.from_bytes(dst.raw[:4], "little") if ok and n == 4 else U)
    libc.iconv_close(cd)
    return table


def ascii_lower():
    return list(range(128)) + [U] * 128


def rows(*lines):
    """Rows of 16 code points in hex, '----' for an undefined byte, starting at 0x00 of the block."""
    table = []
    for line in lines:
        cells = line.split()
        assert len(cells) == 16, line
        table += [U if c == "----" else int(c, 16) for c in cells]
    return table


def changed(table, changes):
    """A copy of table with the (byte, code point) pairs of `changes` applied."""
    table = list(table)
    for b, cp in pairs(changes):
        table[b] = cp
    return table


def pairs(text):
    """Parses 'BB CCCC, BB CCCC, ...' (hex byte, hex code point or '----')."""
    out = []
    for item in text.replace("\n", " ").split(","):
        item = item.strip()
        if item:
            b, cp = item.split()
            out.append((int(b, 16), U if cp == "----" else int(cp, 16)))
    return out


def undefined(table, byte_values):
    table = list(table)
    for b in byte_values:
        table[b] = U
    return table


# ---------------------------------------------------------------------------------------------
# Named overrides: each departure from a source, with its reason.

class Override:
    def __init__(self, name, reason, apply):
        self.name, self.reason, self.apply = name, reason, apply


OVERRIDES = {
    "windows_1255_to_unicode": [
        Override("cp1255_0xCA", "Windows and the WHATWG index read 0xCA as holam haser for vav; the codec predates it",
                 lambda t: changed(t, "CA 05BA")),
    ],
    "mac_greek_to_unicode": [
        Override("macgreek_0xFF", "our MacGreek leaves 0xFF undefined; the codec has the later soft hyphen there",
                 lambda t: undefined(t, [0xFF])),
    ],
    "mac_turkish_to_unicode": [
        Override("macturkish_0xF5", "Apple's table puts a private-use placeholder at 0xF5; we read it as undefined",
                 lambda t: undefined(t, [0xF5])),
    ],
    "mac_croatian_to_unicode": [
        Override("maccroatian_0xD8_0xD9", "our MacCroatian drops the Apple logo (private use) and has Y diaeresis at 0xD9",
                 lambda t: changed(t, "D8 ----, D9 0178")),
    ],
    "cp875_to_unicode": [
        Override("cp875_0x6A", "our CP875 has the broken bar at 0x6A, where the mapping file has a vertical line",
                 lambda t: changed(t, "6A 00A6")),
        Override("cp875_unassigned", "bytes the mapping file sends to SUB (U+001A) carry no character",
                 lambda t: undefined(t, [0xDC, 0xE1, 0xEC, 0xED, 0xFC, 0xFD])),
    ],
    "cp1026_to_unicode": [
        Override("cp1026_0x6A_0x7C", "our CP1026 has capital S cedilla at 0x6A and small at 0x7C, the reverse of the file",
                 lambda t: changed(t, "6A 015E, 7C 015F")),
    ],
    "hp_roman8_to_unicode": [
        Override("roman8_c1", "HP Roman-8 assigns nothing to 0x80..0x9F; the codec passes C1 controls through",
                 lambda t: undefined(t, range(0x80, 0xA0))),
    ],
}

# The DOS display glyphs that the "-DOC" variants put on the control bytes 0x01..0x1F and 0x7F.
DOS_GLYPHS = ("01 263A, 02 263B, 03 2665, 04 2666, 05 2663, 06 2660, 07 2022, 08 25D8, 09 25CB, "
              "0A 25D9, 0B 2642, 0C 2640, 0D 266A, 0E 266B, 0F 263C, 10 25BA, 11 25C4, 12 2195, "
              "13 203C, 14 00B6, 15 00A7, 16 25AC, 17 21A8, 18 2191, 19 2193, 1A 2192, 1B 2190, "
              "1C 221F, 1D 2194, 1E 25B2, 1F 25BC, 7F 2302")

# Published mappings used instead of this tool's older hand-made tables, whose rows were shifted or
# scrambled against RFC 1456, the RK1048 table and IBM's pages 1142 to 1144.
MENDED = {
    "kz_1048_to_unicode": "Python kz1048 (the published RK1048 table)",
    "viscii_to_unicode": "glibc iconv VISCII (RFC 1456)",
    "cp1142_to_unicode": "glibc iconv IBM1142 (IBM page 1142)",
    "cp1143_to_unicode": "glibc iconv IBM1143 (IBM page 1143)",
    "cp1144_to_unicode": "glibc iconv IBM1144 (IBM page 1144)",
}


# ---------------------------------------------------------------------------------------------
# Tables written here (no local source carries them).

def mac_hebrew():
    return ascii_lower()[:128] + rows(
        "00C4 FB1F 00C7 00C9 00D1 00D6 00DC 00E1 00E0 00E2 00E4 00E3 00E5 00E7 00E9 00E8",
        "00EA 00EB 00ED 00EC 00EE 00EF 00F1 00F3 00F2 00F4 00F6 00F5 00FA 00F9 00FB 00FC",
        "0020 0021 0022 0023 0024 0025 20AA 0027 0029 0028 002A 002B 002C 002D 002E 002F",
        "0030 0031 0032 0033 0034 0035 0036 0037 0038 0039 003A 003B 003C 003D 003E 003F",
        "---- 201E F89B F89C F89D F89E 05BC FB4B FB35 2026 00A0 05B8 05B7 05B5 05B6 05B4",
        "2013 2014 201C 201D 2018 2019 FB2A FB2B 05BF 05B0 05B2 05B1 05BB 05B9 ---- 05B3",
        "05D0 05D1 05D2 05D3 05D4 05D5 05D6 05D7 05D8 05D9 05DA 05DB 05DC 05DD 05DE 05DF",
        "05E0 05E1 05E2 05E3 05E4 05E5 05E6 05E7 05E8 05E9 05EA 007D 007C 007B 05C3 ----")


def mac_thai():
    upper = rows(
        "00AB 00BB 2026 F88C F88F F892 F895 F898 F88B F88E F891 F894 F897 201C 201D F899",
        "---- 2022 F884 F889 F885 F886 F887 F888 F88A F88D F890 F893 F896 2018 2019 ----")
    upper += [0x00A0] + list(range(0x0E01, 0x0E3B)) + [0xFEFF, 0x200B, 0x2013, 0x2014, 0x0E3F]
    upper += rows(
        "0E40 0E41 0E42 0E43 0E44 0E45 0E46 0E47 0E48 0E49 0E4A 0E4B 0E4C 0E4D 2122 0E4F",
        "0E50 0E51 0E52 0E53 0E54 0E55 0E56 0E57 0E58 0E59 00AE 00A9 ---- ---- ---- ----")
    return ascii_lower()[:128] + upper


# Euro EBCDIC pages written as their differences from page 1140 (US/Canada with the euro).
CP1141_CHANGES = ("43 007B, 4A 00C4, 4F 0021, 59 007E, 5A 00DC, 5F 005E, 63 005B, 6A 00F6, 7C 00A7, "
                  "A1 00DF, B0 00A2, B5 0040, BA 00AC, BB 007C, C0 00E4, CC 00A6, D0 00FC, DC 007D, "
                  "E0 00D6, EC 005C, FC 005D")
CP1145_CHANGES = ("49 00A6, 4A 005B, 5A 005D, 69 0023, 6A 00F1, 7B 00D1, A1 00A8, B0 00A2, BA 005E, "
                  "BB 0021, BD 007E")


def dec_mcs():
    t = changed(from_python("latin_1"), "A8 00A4, D7 0152, DD 0178, F7 0153, FD 00FF")
    return undefined(t, list(range(0x80, 0xA1)) + [0xA4, 0xA6, 0xAC, 0xAD, 0xAE, 0xAF, 0xB4, 0xB8,
                                                    0xBE, 0xD0, 0xDE, 0xF0, 0xFE, 0xFF])


def jis_x0201():
    t = changed(ascii_lower(), "5C 00A5, 7E 203E")
    for b in range(0xA1, 0xE0):
        t[b] = 0xFF61 + (b - 0xA1)
    return t


def gsm_03_38():
    # The default alphabet only; 0x1B (escape to the extension table) reads as a no-break space.
    return changed(ascii_lower(), (
        "00 0040, 01 00A3, 02 0024, 03 00A5, 04 00E8, 05 00E9, 06 00F9, 07 00EC, 08 00F2, 09 00C7, "
        "0B 00D8, 0C 00F8, 0E 00C5, 0F 00E5, 10 0394, 11 005F, 12 03A6, 13 0393, 14 039B, 15 03A9, "
        "16 03A0, 17 03A8, 18 03A3, 19 0398, 1A 039E, 1B 00A0, 1C 00C6, 1D 00E6, 1E 00DF, 1F 00C9, "
        "24 00A4, 40 00A1, 5B 00C4, 5C 00D6, 5D 00D1, 5E 00DC, 5F 00A7, 60 00BF, 7B 00E4, 7C 00F6, "
        "7D 00F1, 7E 00FC, 7F 00E0"))


def atascii():
    lower = changed(list(range(128)), (
        "00 2665, 01 251C, 02 2595, 03 2518, 04 2524, 05 2510, 06 2571, 07 2572, 08 25E2, 09 2597, "
        "0A 25E3, 0B 259D, 0C 2598, 0D 2594, 0E 2581, 0F 2596, 10 2663, 11 250C, 12 2500, 13 253C, "
        "14 2022, 15 2584, 16 2580, 17 252C, 18 2534, 19 258C, 1A 2514, 1C 2191, 1D 2193, 1E 2190, "
        "1F 2192, 60 2666, 7B 2660, 7D 21B0, 7E 25C0, 7F 25B6"))
    # The upper half is the inverse-video copy of the lower; 0x9B is the end-of-line code.
    upper = list(lower)
    upper[0x1B] = 0x009B
    return lower + upper


def petscii():
    t = [U] * 256
    t[0x0D] = 0x000D
    t[0x8D] = 0x000D
    for b in range(0x20, 0x5C):
        t[b] = b
    t[0x5C:0x60] = [0x00A3, 0x005D, 0x2191, 0x2190]
    t[0x60:0x80] = rows(
        "2500 2660 2502 2500 ---- ---- ---- ---- ---- 256E 2570 256F ---- 256D 253C ----",
        "---- 2022 ---- 2665 ---- 256D 2573 25CB 2663 ---- 2666 253C ---- 2502 03C0 25E5")
    t[0xA0:0xC0] = rows(
        "00A0 258C 2584 2594 2581 258F 2592 2595 ---- 25E4 ---- 251C 2597 2514 2510 2582",
        "250C 2534 252C 2524 258E 258D ---- ---- ---- 2583 ---- 2596 259D 2518 2598 259A")
    t[0xC0] = 0x2500
    for b in range(0xC1, 0xDB):
        t[b] = 0x0061 + (b - 0xC1)
    t[0xDB:0xE0] = [0x253C, U, 0x2502, 0x2592, U]
    t[0xE0:0x100] = rows(
        "00A0 258C 2584 2594 2581 258F 2592 2595 ---- 25E4 ---- 251C 2597 2514 2510 2582",
        "250C 2534 252C 2524 258E 258D ---- ---- ---- 2583 ---- 2596 259D 2518 2598 03C0")
    return t


def adobe_standard():
    t = [U] * 256
    for b in range(0x20, 0x7F):
        t[b] = b
    return changed(t, (
        "27 2019, 60 2018, "
        "A1 00A1, A2 00A2, A3 00A3, A4 2044, A5 00A5, A6 0192, A7 00A7, A8 00A4, A9 0027, AA 201C, "
        "AB 00AB, AC 2039, AD 203A, AE FB01, AF FB02, B1 2013, B2 2020, B3 2021, B4 00B7, B6 00B6, "
        "B7 2022, B8 201A, B9 201E, BA 201D, BB 00BB, BC 2026, BD 2030, BF 00BF, C1 0060, C2 00B4, "
        "C3 02C6, C4 02DC, C5 00AF, C6 02D8, C7 02D9, C8 00A8, CA 02DA, CB 00B8, CD 02DD, CE 02DB, "
        "CF 02C7, D0 2014, E1 00C6, E3 00AA, E8 0141, E9 00D8, EA 0152, EB 00BA, F1 00E6, F5 0131, "
        "F8 0142, F9 00F8, FA 0153, FB 00DF"))


def adobe_symbol():
    t = [U] * 32 + rows(
        "0020 0021 2200 0023 2203 0025 0026 220B 0028 0029 2217 002B 002C 2212 002E 002F",
        "0030 0031 0032 0033 0034 0035 0036 0037 0038 0039 003A 003B 003C 003D 003E 003F",
        "2245 0391 0392 03A7 0394 0395 03A6 0393 0397 0399 03D1 039A 039B 039C 039D 039F",
        "03A0 0398 03A1 03A3 03A4 03A5 03C2 03A9 039E 03A8 0396 005B 2234 005D 22A5 005F",
        "F8E5 03B1 03B2 03C7 03B4 03B5 03C6 03B3 03B7 03B9 03D5 03BA 03BB 03BC 03BD 03BF",
        "03C0 03B8 03C1 03C3 03C4 03C5 03D6 03C9 03BE 03C8 03B6 007B 007C 007D 223C ----")
    t += [U] * 32
    t += rows(
        "20AC 03D2 2032 2264 2044 221E 0192 2663 2666 2665 2660 2194 2190 2191 2192 2193",
        "00B0 00B1 2033 2265 00D7 221D 2202 2022 00F7 2260 2261 2248 2026 F8E6 F8E7 21B5",
        "2135 2111 211C 2118 2297 2295 2205 2229 222A 2283 2287 2284 2282 2286 2208 2209",
        "2220 2207 F6DA F6D9 F6DB 220F 221A 22C5 00AC 2227 2228 21D4 21D0 21D1 21D2 21D3",
        "25CA 2329 F8E8 F8E9 F8EA 2211 239B 239C 239D 23A1 23A2 23A3 23A7 23A8 23A9 23AA",
        "---- 232A 222B 2320 23AE 2321 239E 239F 23A0 23A4 23A5 23A6 23AB 23AC 23AD ----")
    return t


def t61():
    # The non-spacing diacritics 0xC1..0xCF read as spacing accents: bytes never combine here.
    t = undefined(ascii_lower(), [0x23, 0x24, 0x5C, 0x5E, 0x60, 0x7B, 0x7D, 0x7E])
    return changed(t, (
        "A0 00A0, A1 00A1, A2 00A2, A3 00A3, A4 0024, A5 00A5, A6 0023, A7 00A7, A8 00A4, AB 00AB, "
        "B0 00B0, B1 00B1, B2 00B2, B3 00B3, B4 00D7, B5 00B5, B6 00B6, B7 00B7, B8 00F7, BB 00BB, "
        "BC 00BC, BD 00BD, BE 00BE, BF 00BF, C1 0060, C2 00B4, C3 005E, C4 007E, C5 00AF, C6 02D8, "
        "C7 02D9, C8 00A8, CA 02DA, CB 00B8, CD 02DD, CE 02DB, CF 02C7, E0 2126, E1 00C6, E2 00D0, "
        "E3 00AA, E4 0126, E6 0132, E7 013F, E8 0141, E9 00D8, EA 0152, EB 00BA, EC 00DE, ED 0166, "
        "EE 014A, EF 0149, F0 0138, F1 00E6, F2 0111, F3 00F0, F4 0127, F5 0131, F6 0133, F7 0140, "
        "F8 0142, F9 00F8, FA 0153, FB 00DF, FC 00FE, FD 0167, FE 014B"))


# ---------------------------------------------------------------------------------------------
# The 89 tables in registry order: (C name, set name, source description, builder).

def py(codec):
    return (f"Python codec {codec}", lambda: from_python(codec))


def doc(base_codec):
    return (f"Python codec {base_codec} with the DOS display glyphs on the control bytes",
            lambda: changed(from_python(base_codec), DOS_GLYPHS))


TABLES = [
    ("ascii_to_unicode", "ASCII", *py("ascii")),
    ("iso_8859_1_to_unicode", "ISO-8859-1", *py("latin_1")),
] + [
    (f"iso_8859_{n}_to_unicode", f"ISO-8859-{n}", *py(f"iso8859_{n}"))
    for n in (2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16)
] + [
    (f"windows_{n}_to_unicode", f"Windows-{n}", *py(f"cp{n}")) for n in range(1250, 1259)
] + [
    ("cp437_to_unicode", "CP437", *py("cp437")),
    ("cp437_doc_to_unicode", "CP437-DOC", *doc("cp437")),
] + [
    (f"cp{n}_to_unicode", f"CP{n}", *py(f"cp{n}"))
    for n in (850, 852, 866, 737, 855, 857, 865, 858, 860, 861, 862, 863, 864, 869)
] + [
    (f"cp{n}_doc_to_unicode", f"CP{n}-DOC", *doc(f"cp{n}"))
    for n in (850, 852, 866, 737, 855, 857, 865, 858, 860, 861, 862, 863, 864, 869)
] + [
    ("koi8_r_to_unicode", "KOI8-R", *py("koi8_r")),
    ("koi8_u_to_unicode", "KOI8-U", *py("koi8_u")),
    ("mac_roman_to_unicode", "MacRoman", *py("mac_roman")),
    ("mac_cyrillic_to_unicode", "MacCyrillic", *py("mac_cyrillic")),
    ("mac_greek_to_unicode", "MacGreek", *py("mac_greek")),
    ("mac_turkish_to_unicode", "MacTurkish", *py("mac_turkish")),
    ("mac_central_europe_to_unicode", "MacCentralEurope", *py("mac_latin2")),
    ("mac_icelandic_to_unicode", "MacIcelandic", *py("mac_iceland")),
    ("mac_croatian_to_unicode", "MacCroatian", *py("mac_croatian")),
    ("mac_romanian_to_unicode", "MacRomanian", *py("mac_romanian")),
    # Python's codec already reads the direction-marked ASCII duplicates as plain ASCII.
    ("mac_arabic_to_unicode", "MacArabic", *py("mac_arabic")),
    ("mac_hebrew_to_unicode", "MacHebrew", "Apple's Hebrew table, written here", mac_hebrew),
    ("mac_thai_to_unicode", "MacThai", "Apple's Thai table, written here", mac_thai),
    ("cp037_to_unicode", "CP037", *py("cp037")),
    ("cp500_to_unicode", "CP500", *py("cp500")),
    ("cp875_to_unicode", "CP875", *py("cp875")),
    ("cp1026_to_unicode", "CP1026", *py("cp1026")),
    ("cp1140_to_unicode", "CP1140", *py("cp1140")),
    ("cp1141_to_unicode", "CP1141", "Python codec cp1140 with the German changes",
     lambda: changed(from_python("cp1140"), CP1141_CHANGES)),
    ("cp1142_to_unicode", "CP1142", "glibc iconv IBM1142", lambda: from_iconv("IBM1142")),
    ("cp1143_to_unicode", "CP1143", "glibc iconv IBM1143", lambda: from_iconv("IBM1143")),
    ("cp1144_to_unicode", "CP1144", "glibc iconv IBM1144", lambda: from_iconv("IBM1144")),
    ("cp1145_to_unicode", "CP1145", "Python codec cp1140 with the Spanish changes",
     lambda: changed(from_python("cp1140"), CP1145_CHANGES)),
    ("hp_roman8_to_unicode", "HP-Roman8", *py("hp_roman8")),
    ("dec_mcs_to_unicode", "DEC-MCS", "Python codec latin_1 with DEC's changes", dec_mcs),
    ("jis_x0201_to_unicode", "JIS_X0201", "JIS X 0201 Roman and halfwidth Katakana", jis_x0201),
    ("kz_1048_to_unicode", "KZ-1048", *py("kz1048")),
    ("gsm_03_38_to_unicode", "GSM-03.38", "GSM 03.38 default alphabet", gsm_03_38),
    ("viscii_to_unicode", "VISCII", "glibc iconv VISCII", lambda: from_iconv("VISCII")),
    ("atascii_to_unicode", "ATASCII", "Atari 8-bit ATASCII", atascii),
    ("petscii_to_unicode", "PETSCII", "Commodore PETSCII, unshifted set", petscii),
    ("adobe_standard_to_unicode", "Adobe-Standard-Encoding", "Adobe StandardEncoding", adobe_standard),
    ("adobe_symbol_to_unicode", "Adobe-Symbol-Encoding", "Adobe Symbol encoding", adobe_symbol),
    ("t61_to_unicode", "T.61-8bit", "ITU-T T.61 8-bit, diacritics as spacing accents", t61),
]


def build_tables():
    built = []
    for cname, setname, source, builder in TABLES:
        table = builder()
        notes = []
        for ov in OVERRIDES.get(cname, []):
            table = ov.apply(table)
            notes.append(f"{ov.name}: {ov.reason}")
        if cname in MENDED:
            notes.append(f"published mapping: {MENDED[cname]}")
        assert len(table) == 256 and all(0 <= v <= 0x10FFFF and v != 0xFFFF for v in table), cname
        built.append((cname, setname, source, notes, table))
    assert len(built) == 89
    sanity_checks({c: t for c, _, _, _, t in built})
    return built


def sanity_checks(t):
    """Facts the tables must show whatever the version of the sources."""
    def undefined_count(name):
        return sum(1 for v in t[name] if v == U)
    assert t["iso_8859_1_to_unicode"] == list(range(256))
    assert undefined_count("cp857_to_unicode") == 3
    assert undefined_count("cp864_to_unicode") == 6 and t["cp864_to_unicode"][0x25] == 0x066A
    assert undefined_count("cp869_to_unicode") == 9
    assert [b for b in range(256) if t["windows_1252_to_unicode"][b] == U] == [0x81, 0x8D, 0x8F, 0x90, 0x9D]
    assert t["iso_8859_11_to_unicode"][0xDB:0xDF] == [U] * 4 and t["iso_8859_11_to_unicode"][0xFC:] == [U] * 4
    assert undefined_count("atascii_to_unicode") == 0
    for b in list(range(0xA0, 0xB0)) + [0xBA, 0xBC, 0xBD, 0xBE, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xFB, 0xFC, 0xFD]:
        if b not in (0xA5, 0xAC):
            assert t["mac_arabic_to_unicode"][b] == b - 0x80, hex(b)
    assert t["cp1140_to_unicode"] == changed(from_python("cp037"), "9F 20AC")


# ---------------------------------------------------------------------------------------------
# Output.

def source_line():
    parts = [f"Python {platform.python_version()} codecs"]
    if "iconv" in SOURCES_USED:
        parts.append(f"glibc {glibc_version()} iconv")
    return "// Sources: " + "; ".join(parts) + "; tables and change lists in the generator."


def lib_source_line():
    return f"// Sources: Python {platform.python_version()} codecs (cp1252)."


def table_body(cname, table, static_prefix=""):
    out = [f"{static_prefix}const uint32_t {cname}[256] = {{"]
    for row in range(0, 256, 16):
        cells = ", ".join(f"0x{v:04X}" for v in table[row:row + 16])
        out.append(f"    /* 0x{row:02X} */ {cells},")
    out.append("};")
    return out


def render_app(built):
    out = [
        "// The 89 single-byte code page tables, indexed by byte (0xFFFD marks an undefined byte).",
        "// generated by tools/gen_codepages.py, do not edit.",
        source_line(),
        "#include \"codepages.h\"",
    ]
    for cname, setname, source, notes, table in built:
        out.append("")
        out.append(f"// {setname}: {source}.")
        for note in notes:
            out.append(f"//   {note}.")
        out += table_body(cname, table)
    return "\n".join(out) + "\n"


def defined(cp):
    """U+FFFD marks an undefined byte; U+FFFF is taken alike."""
    return (cp & ~2) != 0xFFFD


def utf8_bytes(cp):
    return chr(cp).encode("utf-8", "surrogatepass")


def encoder_tables(table):
    """A set's reverse map and lookup tables, as charconv builds them at start-up: the map sorted
    by code point, each code point keeping its highest byte; the two-level table (None beyond
    the Basic Multilingual Plane), its 0x800 direct cells, the UTF-8 form of each byte and the
    two ASCII flags."""
    best = {}
    for b in range(256):
        if defined(table[b]):
            best[table[b]] = b  # the highest byte wins
    rmap = sorted(best.items())
    if any(cp > 0xFFFF for cp, _ in rmap):
        return rmap, None
    page_of = [0] * 256
    pages = 1  # page 0 stays empty
    for cp, _ in rmap:
        if page_of[cp >> 8] == 0:
            page_of[cp >> 8] = pages
            pages += 1
    cells = [0] * (pages * 256)
    for cp, b in rmap:
        cells[page_of[cp >> 8] * 256 + (cp & 0xFF)] = 0x100 | b
    low = [0x100] * 0x800
    for cp, b in rmap:
        if cp < 0x800:
            low[cp] = b
    utf8 = []
    for b in range(256):
        if not defined(table[b]):
            utf8.append([0, 0, 0, 0])
            continue
        form = list(utf8_bytes(table[b]))
        utf8.append(form + [0] * (3 - len(form)) + [len(form)])
    ascii_decode = int(all(table[c] == c for c in range(0x80)))
    ascii_encode = int(all(best.get(c) == c for c in range(0x80)))
    return rmap, {"page": page_of, "cells": cells + low, "low_at": len(cells), "utf8": utf8,
                  "ascii_decode": ascii_decode, "ascii_encode": ascii_encode}


def numbers(values, per_row, fmt):
    return ["    " + ", ".join(fmt(v) for v in values[i:i + per_row]) + "," for i in range(0, len(values), per_row)]


def render_encoders(built):
    out = [
        "// The encoder side of the 89 single-byte code pages: each set's reverse map (code point to",
        "// byte, sorted, each code point keeping its highest byte) and its lookup tables, exactly as",
        "// charconv builds them at start-up, computed ahead so that a run starts without building",
        "// them or touching fresh memory for them.",
        "// generated by tools/gen_codepages.py, do not edit.",
        "#include \"codepages.h\"",
        "",
        "namespace {",
    ]
    records = []
    for cname, setname, _, _, table in built:
        base = cname[: -len("_to_unicode")]
        rmap, t = encoder_tables(table)
        out.append("")
        out.append(f"// {setname}")
        out.append(f"const sb_reverse_entry {base}_reverse[{max(len(rmap), 1)}] = {{")
        out += numbers([f"{{0x{cp:04X}, 0x{b:02X}}}" for cp, b in rmap], 6, str)
        out.append("};")
        sb = "nullptr"
        if t is not None:
            out.append(f"const uint16_t {base}_cells[{len(t['cells'])}] = {{")
            out += numbers(t["cells"], 16, lambda v: f"0x{v:X}" if v else "0")
            out.append("};")
            out.append(f"const charconv_sb_tables {base}_sb = {{")
            out.append(f"    {cname}, {base}_reverse, {t['ascii_decode']}, {t['ascii_encode']},")
            out.append("    {")
            out += numbers(["{" + ", ".join(str(x) for x in u) + "}" for u in t["utf8"]], 8, str)
            out.append("    },")
            out.append("    {")
            out += numbers(t["page"], 32, str)
            out.append("    },")
            out.append(f"    {base}_cells, {base}_cells + {t['low_at']},")
            out.append("};")
            sb = f"&{base}_sb"
        records.append(f"    {{{cname}, {base}_reverse, {len(rmap)}, {sb}}},")
    out += ["", "}  // namespace", "", f"const CodepageEncoder Codepage_encoders[{len(built)}] = {{"]
    out += records
    out += [
        "};",
        "",
        "bool attach_codepage_encoder(charconv_encoding* encoding) {",
        "    if (encoding->kind != CHARCONV_SINGLE_BYTE || encoding->to_unicode == nullptr)",
        "        return false;",
        "    if (encoding->reverse_map != nullptr) return true;",
        "    for (const CodepageEncoder& e : Codepage_encoders) {",
        "        if (e.to_unicode != encoding->to_unicode) continue;",
        "        encoding->reverse_map = e.reverse_map;",
        "        encoding->reverse_count = e.reverse_count;",
        "        encoding->sb_tables = e.sb_tables;",
        "        return true;",
        "    }",
        "    return false;",
        "}",
    ]
    return "\n".join(out) + "\n"


def render_lib(built):
    table = next(t for c, _, _, _, t in built if c == "windows_1252_to_unicode")
    out = [
        "// charconv's own copy of the Windows-1252 table, read by the \"cp1252_fallback\" decode strategy.",
        "// generated by tools/gen_codepages.py, do not edit.",
        lib_source_line(),
        "#include \"charconv.h\"",
        "",
        "namespace charconv {",
        "",
        "// Windows-1252: Python codec cp1252; 0x81, 0x8D, 0x8F, 0x90 and 0x9D undefined.",
    ]
    out += table_body("windows_1252_to_unicode", table)
    out += ["", "}  // namespace charconv"]
    return "\n".join(out) + "\n"


def without_sources(text):
    """The text without its Sources line, so a newer Python or glibc alone does not fail --check."""
    return "\n".join(line for line in text.split("\n") if not line.startswith("// Sources: "))


def main(argv):
    check = "--check" in argv[1:]
    built = build_tables()
    outputs = [(APP_OUT, render_app(built)), (ENC_OUT, render_encoders(built)),
               (LIB_OUT, render_lib(built))]
    status = 0
    for path, text in outputs:
        rel = os.path.relpath(path, ROOT)
        if check:
            try:
                with open(path, encoding="utf-8") as f:
                    old = f.read()
            except OSError:
                old = None
            if old is None or without_sources(old) != without_sources(text):
                print(f"gen_codepages: {rel} differs from the generator's output", file=sys.stderr)
                status = 1
            elif old != text:
                print(f"gen_codepages: {rel} matches; only the source versions differ", file=sys.stderr)
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            print(f"wrote {rel}")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
