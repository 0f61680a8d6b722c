// The registry of the 106 encodings: canonical names, codec kinds, tables and aliases.
// The order is the order of the listing, of the search loops and hence of the output.
#include "registry.h"

#include <cstring>

#include "codepages.h"

// Holds the table of encodings and finds entries in it by name, either exactly up to spelling or
// as suggestions for a name that is not known. A name given by the caller is first reduced to a
// common spelling; the table's names and aliases are reduced the same way at each comparison, so
// the table can keep them as they are to be shown. Searches run from the first row to the row with
// a null name, which must stay last. An entry's position is the index that lookups return, so
// inserting or moving a row changes the index of those after it. Each alias list must end in a
// null pointer.
EncodingEntry encodings[] = {
    /*   0 */ {{"ASCII", CHARCONV_SINGLE_BYTE, ascii_to_unicode, nullptr, 0, 1}, {"US-ASCII", "ANSI_X3.4-1968", "iso-ir-6", "csASCII", "us-ascii", "646"}, 0},
    /*   1 */ {{"ISO-8859-1", CHARCONV_SINGLE_BYTE, iso_8859_1_to_unicode, nullptr, 0, 1}, {"Latin-1", "latin1", "iso-ir-100", "csISOLatin1", "l1", "IBM819", "iso88591"}, 0},
    /*   2 */ {{"ISO-8859-2", CHARCONV_SINGLE_BYTE, iso_8859_2_to_unicode, nullptr, 0, 1}, {"Latin-2", "latin2", "iso-ir-101", "csISOLatin2", "l2", "iso88592"}, 0},
    /*   3 */ {{"ISO-8859-3", CHARCONV_SINGLE_BYTE, iso_8859_3_to_unicode, nullptr, 0, 1}, {"Latin-3", "latin3", "iso-ir-109", "csISOLatin3", "l3", "iso88593"}, 0},
    /*   4 */ {{"ISO-8859-4", CHARCONV_SINGLE_BYTE, iso_8859_4_to_unicode, nullptr, 0, 1}, {"Latin-4", "latin4", "iso-ir-110", "csISOLatin4", "l4", "iso88594"}, 0},
    /*   5 */ {{"ISO-8859-5", CHARCONV_SINGLE_BYTE, iso_8859_5_to_unicode, nullptr, 0, 1}, {"Cyrillic", "iso-ir-144", "csISOLatinCyrillic", "iso88595"}, 0},
    /*   6 */ {{"ISO-8859-6", CHARCONV_SINGLE_BYTE, iso_8859_6_to_unicode, nullptr, 0, 1}, {"Arabic", "iso-ir-127", "csISOLatinArabic", "ECMA-114", "ASMO-708", "iso88596"}, 0},
    /*   7 */ {{"ISO-8859-7", CHARCONV_SINGLE_BYTE, iso_8859_7_to_unicode, nullptr, 0, 1}, {"Greek", "iso-ir-126", "csISOLatinGreek", "ECMA-118", "ELOT_928", "iso88597"}, 0},
    /*   8 */ {{"ISO-8859-8", CHARCONV_SINGLE_BYTE, iso_8859_8_to_unicode, nullptr, 0, 1}, {"Hebrew", "iso-ir-138", "csISOLatinHebrew", "iso88598"}, 0},
    /*   9 */ {{"ISO-8859-9", CHARCONV_SINGLE_BYTE, iso_8859_9_to_unicode, nullptr, 0, 1}, {"Latin-5", "latin5", "iso-ir-148", "csISOLatin5", "l5", "Turkish", "iso88599"}, 0},
    /*  10 */ {{"ISO-8859-10", CHARCONV_SINGLE_BYTE, iso_8859_10_to_unicode, nullptr, 0, 1}, {"Latin-6", "latin6", "iso-ir-157", "csISOLatin6", "l6", "Nordic", "iso885910"}, 0},
    /*  11 */ {{"ISO-8859-11", CHARCONV_SINGLE_BYTE, iso_8859_11_to_unicode, nullptr, 0, 1}, {"Thai", "TIS-620", "windows-874", "CP874", "iso885911"}, 0},
    /*  12 */ {{"ISO-8859-13", CHARCONV_SINGLE_BYTE, iso_8859_13_to_unicode, nullptr, 0, 1}, {"Latin-7", "latin7", "Baltic", "iso885913"}, 0},
    /*  13 */ {{"ISO-8859-14", CHARCONV_SINGLE_BYTE, iso_8859_14_to_unicode, nullptr, 0, 1}, {"Latin-8", "latin8", "iso-ir-199", "Celtic", "iso-celtic", "iso885914"}, 0},
    /*  14 */ {{"ISO-8859-15", CHARCONV_SINGLE_BYTE, iso_8859_15_to_unicode, nullptr, 0, 1}, {"Latin-9", "latin9", "latin0", "iso-ir-203", "csISOLatin9", "iso885915"}, 0},
    /*  15 */ {{"ISO-8859-16", CHARCONV_SINGLE_BYTE, iso_8859_16_to_unicode, nullptr, 0, 1}, {"Latin-10", "latin10", "iso-ir-226", "Romanian", "iso885916"}, 0},
    /*  16 */ {{"Windows-1250", CHARCONV_SINGLE_BYTE, windows_1250_to_unicode, nullptr, 0, 1}, {"CP1250", "cp1250", "x-cp1250", "win1250", "windows1250"}, 0},
    /*  17 */ {{"Windows-1251", CHARCONV_SINGLE_BYTE, windows_1251_to_unicode, nullptr, 0, 1}, {"CP1251", "cp1251", "x-cp1251", "win1251", "windows1251"}, 0},
    /*  18 */ {{"Windows-1252", CHARCONV_SINGLE_BYTE, windows_1252_to_unicode, nullptr, 0, 1}, {"CP1252", "cp1252", "x-cp1252", "win1252", "windows1252"}, 0},
    /*  19 */ {{"Windows-1253", CHARCONV_SINGLE_BYTE, windows_1253_to_unicode, nullptr, 0, 1}, {"CP1253", "cp1253", "x-cp1253", "win1253", "windows1253"}, 0},
    /*  20 */ {{"Windows-1254", CHARCONV_SINGLE_BYTE, windows_1254_to_unicode, nullptr, 0, 1}, {"CP1254", "cp1254", "x-cp1254", "win1254", "windows1254"}, 0},
    /*  21 */ {{"Windows-1255", CHARCONV_SINGLE_BYTE, windows_1255_to_unicode, nullptr, 0, 1}, {"CP1255", "cp1255", "x-cp1255", "win1255", "windows1255"}, 0},
    /*  22 */ {{"Windows-1256", CHARCONV_SINGLE_BYTE, windows_1256_to_unicode, nullptr, 0, 1}, {"CP1256", "cp1256", "x-cp1256", "win1256", "windows1256"}, 0},
    /*  23 */ {{"Windows-1257", CHARCONV_SINGLE_BYTE, windows_1257_to_unicode, nullptr, 0, 1}, {"CP1257", "cp1257", "x-cp1257", "win1257", "windows1257"}, 0},
    /*  24 */ {{"Windows-1258", CHARCONV_SINGLE_BYTE, windows_1258_to_unicode, nullptr, 0, 1}, {"CP1258", "cp1258", "x-cp1258", "win1258", "windows1258"}, 0},
    /*  25 */ {{"CP437", CHARCONV_SINGLE_BYTE, cp437_to_unicode, nullptr, 0, 1}, {"IBM437", "ibm437", "437", "csPC8CodePage437", "DOS-US"}, 0},
    /*  26 */ {{"CP437-DOC", CHARCONV_SINGLE_BYTE, cp437_doc_to_unicode, nullptr, 0, 0}, {"IBM437-DOC", "437-DOC", "DOS-US-DOC"}, 0},
    /*  27 */ {{"CP850", CHARCONV_SINGLE_BYTE, cp850_to_unicode, nullptr, 0, 1}, {"IBM850", "ibm850", "850", "csPC850Multilingual", "DOS-Latin-1"}, 0},
    /*  28 */ {{"CP852", CHARCONV_SINGLE_BYTE, cp852_to_unicode, nullptr, 0, 1}, {"IBM852", "ibm852", "852", "DOS-Latin-2"}, 0},
    /*  29 */ {{"CP866", CHARCONV_SINGLE_BYTE, cp866_to_unicode, nullptr, 0, 1}, {"IBM866", "ibm866", "866", "csIBM866", "DOS-Cyrillic"}, 0},
    /*  30 */ {{"CP737", CHARCONV_SINGLE_BYTE, cp737_to_unicode, nullptr, 0, 1}, {"IBM737", "ibm737", "737", "DOS-Greek"}, 0},
    /*  31 */ {{"CP855", CHARCONV_SINGLE_BYTE, cp855_to_unicode, nullptr, 0, 1}, {"IBM855", "ibm855", "855", "csIBM855"}, 0},
    /*  32 */ {{"CP857", CHARCONV_SINGLE_BYTE, cp857_to_unicode, nullptr, 0, 1}, {"IBM857", "ibm857", "857", "csIBM857", "DOS-Turkish"}, 0},
    /*  33 */ {{"CP865", CHARCONV_SINGLE_BYTE, cp865_to_unicode, nullptr, 0, 1}, {"IBM865", "ibm865", "865", "csIBM865", "DOS-Nordic"}, 0},
    /*  34 */ {{"CP858", CHARCONV_SINGLE_BYTE, cp858_to_unicode, nullptr, 0, 1}, {"IBM858", "ibm858", "858"}, 0},
    /*  35 */ {{"CP860", CHARCONV_SINGLE_BYTE, cp860_to_unicode, nullptr, 0, 1}, {"IBM860", "ibm860", "860", "csIBM860", "DOS-Portuguese"}, 0},
    /*  36 */ {{"CP861", CHARCONV_SINGLE_BYTE, cp861_to_unicode, nullptr, 0, 1}, {"IBM861", "ibm861", "861", "csIBM861", "DOS-Icelandic"}, 0},
    /*  37 */ {{"CP862", CHARCONV_SINGLE_BYTE, cp862_to_unicode, nullptr, 0, 1}, {"IBM862", "ibm862", "862", "DOS-Hebrew"}, 0},
    /*  38 */ {{"CP863", CHARCONV_SINGLE_BYTE, cp863_to_unicode, nullptr, 0, 1}, {"IBM863", "ibm863", "863", "csIBM863", "DOS-Canadian-French"}, 0},
    /*  39 */ {{"CP864", CHARCONV_SINGLE_BYTE, cp864_to_unicode, nullptr, 0, 1}, {"IBM864", "ibm864", "864", "csIBM864", "DOS-Arabic"}, 0},
    /*  40 */ {{"CP869", CHARCONV_SINGLE_BYTE, cp869_to_unicode, nullptr, 0, 1}, {"IBM869", "ibm869", "869", "csIBM869", "DOS-Greek-2"}, 0},
    /*  41 */ {{"CP850-DOC", CHARCONV_SINGLE_BYTE, cp850_doc_to_unicode, nullptr, 0, 0}, {"IBM850-DOC", "850-DOC", "DOS-Latin-1-DOC"}, 0},
    /*  42 */ {{"CP852-DOC", CHARCONV_SINGLE_BYTE, cp852_doc_to_unicode, nullptr, 0, 0}, {"IBM852-DOC", "852-DOC", "DOS-Latin-2-DOC"}, 0},
    /*  43 */ {{"CP866-DOC", CHARCONV_SINGLE_BYTE, cp866_doc_to_unicode, nullptr, 0, 0}, {"IBM866-DOC", "866-DOC", "DOS-Cyrillic-DOC"}, 0},
    /*  44 */ {{"CP737-DOC", CHARCONV_SINGLE_BYTE, cp737_doc_to_unicode, nullptr, 0, 0}, {"IBM737-DOC", "737-DOC", "DOS-Greek-DOC"}, 0},
    /*  45 */ {{"CP855-DOC", CHARCONV_SINGLE_BYTE, cp855_doc_to_unicode, nullptr, 0, 0}, {"IBM855-DOC", "855-DOC"}, 0},
    /*  46 */ {{"CP857-DOC", CHARCONV_SINGLE_BYTE, cp857_doc_to_unicode, nullptr, 0, 0}, {"IBM857-DOC", "857-DOC", "DOS-Turkish-DOC"}, 0},
    /*  47 */ {{"CP865-DOC", CHARCONV_SINGLE_BYTE, cp865_doc_to_unicode, nullptr, 0, 0}, {"IBM865-DOC", "865-DOC", "DOS-Nordic-DOC"}, 0},
    /*  48 */ {{"CP858-DOC", CHARCONV_SINGLE_BYTE, cp858_doc_to_unicode, nullptr, 0, 0}, {"IBM858-DOC", "858-DOC"}, 0},
    /*  49 */ {{"CP860-DOC", CHARCONV_SINGLE_BYTE, cp860_doc_to_unicode, nullptr, 0, 0}, {"IBM860-DOC", "860-DOC", "DOS-Portuguese-DOC"}, 0},
    /*  50 */ {{"CP861-DOC", CHARCONV_SINGLE_BYTE, cp861_doc_to_unicode, nullptr, 0, 0}, {"IBM861-DOC", "861-DOC", "DOS-Icelandic-DOC"}, 0},
    /*  51 */ {{"CP862-DOC", CHARCONV_SINGLE_BYTE, cp862_doc_to_unicode, nullptr, 0, 0}, {"IBM862-DOC", "862-DOC", "DOS-Hebrew-DOC"}, 0},
    /*  52 */ {{"CP863-DOC", CHARCONV_SINGLE_BYTE, cp863_doc_to_unicode, nullptr, 0, 0}, {"IBM863-DOC", "863-DOC", "DOS-Canadian-French-DOC"}, 0},
    /*  53 */ {{"CP864-DOC", CHARCONV_SINGLE_BYTE, cp864_doc_to_unicode, nullptr, 0, 0}, {"IBM864-DOC", "864-DOC", "DOS-Arabic-DOC"}, 0},
    /*  54 */ {{"CP869-DOC", CHARCONV_SINGLE_BYTE, cp869_doc_to_unicode, nullptr, 0, 0}, {"IBM869-DOC", "869-DOC", "DOS-Greek-2-DOC"}, 0},
    /*  55 */ {{"KOI8-R", CHARCONV_SINGLE_BYTE, koi8_r_to_unicode, nullptr, 0, 1}, {"koi8-r", "koi8r", "csKOI8R"}, 0},
    /*  56 */ {{"KOI8-U", CHARCONV_SINGLE_BYTE, koi8_u_to_unicode, nullptr, 0, 1}, {"koi8-u", "koi8u"}, 0},
    /*  57 */ {{"MacRoman", CHARCONV_SINGLE_BYTE, mac_roman_to_unicode, nullptr, 0, 1}, {"macintosh", "mac", "x-mac-roman", "csMacintosh", "macroman"}, 0},
    /*  58 */ {{"MacCyrillic", CHARCONV_SINGLE_BYTE, mac_cyrillic_to_unicode, nullptr, 0, 1}, {"x-mac-cyrillic", "mac-cyrillic", "maccyrillic"}, 0},
    /*  59 */ {{"MacGreek", CHARCONV_SINGLE_BYTE, mac_greek_to_unicode, nullptr, 0, 1}, {"x-mac-greek", "mac-greek", "macgreek"}, 0},
    /*  60 */ {{"MacTurkish", CHARCONV_SINGLE_BYTE, mac_turkish_to_unicode, nullptr, 0, 1}, {"x-mac-turkish", "mac-turkish", "macturkish"}, 0},
    /*  61 */ {{"MacCentralEurope", CHARCONV_SINGLE_BYTE, mac_central_europe_to_unicode, nullptr, 0, 1}, {"x-mac-centraleurroman", "x-mac-ce", "mac-centraleurope", "macce"}, 0},
    /*  62 */ {{"MacIcelandic", CHARCONV_SINGLE_BYTE, mac_icelandic_to_unicode, nullptr, 0, 1}, {"x-mac-icelandic", "mac-icelandic", "maciceland"}, 0},
    /*  63 */ {{"MacCroatian", CHARCONV_SINGLE_BYTE, mac_croatian_to_unicode, nullptr, 0, 1}, {"x-mac-croatian", "mac-croatian", "maccroatian"}, 0},
    /*  64 */ {{"MacRomanian", CHARCONV_SINGLE_BYTE, mac_romanian_to_unicode, nullptr, 0, 1}, {"x-mac-romanian", "mac-romanian", "macromania"}, 0},
    /*  65 */ {{"MacArabic", CHARCONV_SINGLE_BYTE, mac_arabic_to_unicode, nullptr, 0, 1}, {"x-mac-arabic", "mac-arabic", "macarabic"}, 0},
    /*  66 */ {{"MacHebrew", CHARCONV_SINGLE_BYTE, mac_hebrew_to_unicode, nullptr, 0, 1}, {"x-mac-hebrew", "mac-hebrew", "machebrew"}, 0},
    /*  67 */ {{"MacThai", CHARCONV_SINGLE_BYTE, mac_thai_to_unicode, nullptr, 0, 1}, {"x-mac-thai", "mac-thai", "macthai"}, 0},
    /*  68 */ {{"CP037", CHARCONV_SINGLE_BYTE, cp037_to_unicode, nullptr, 0, 0}, {"IBM037", "ebcdic-cp-us", "ebcdic-cp-ca", "csIBM037", "cp037"}, 0},
    /*  69 */ {{"CP500", CHARCONV_SINGLE_BYTE, cp500_to_unicode, nullptr, 0, 0}, {"IBM500", "ebcdic-international", "ebcdic-cp-be", "csIBM500", "cp500"}, 0},
    /*  70 */ {{"CP875", CHARCONV_SINGLE_BYTE, cp875_to_unicode, nullptr, 0, 0}, {"IBM875", "ebcdic-greek", "cp875"}, 0},
    /*  71 */ {{"CP1026", CHARCONV_SINGLE_BYTE, cp1026_to_unicode, nullptr, 0, 0}, {"IBM1026", "ebcdic-cp-tr", "cp1026"}, 0},
    /*  72 */ {{"CP1140", CHARCONV_SINGLE_BYTE, cp1140_to_unicode, nullptr, 0, 0}, {"IBM1140", "ebcdic-us-37+euro", "cp1140"}, 0},
    /*  73 */ {{"CP1141", CHARCONV_SINGLE_BYTE, cp1141_to_unicode, nullptr, 0, 0}, {"IBM1141", "ebcdic-de-273+euro", "cp1141"}, 0},
    /*  74 */ {{"CP1142", CHARCONV_SINGLE_BYTE, cp1142_to_unicode, nullptr, 0, 0}, {"IBM1142", "ebcdic-dk-277+euro", "ebcdic-no-277+euro", "cp1142"}, 0},
    /*  75 */ {{"CP1143", CHARCONV_SINGLE_BYTE, cp1143_to_unicode, nullptr, 0, 0}, {"IBM1143", "ebcdic-fi-278+euro", "ebcdic-se-278+euro", "cp1143"}, 0},
    /*  76 */ {{"CP1144", CHARCONV_SINGLE_BYTE, cp1144_to_unicode, nullptr, 0, 0}, {"IBM1144", "ebcdic-it-280+euro", "cp1144"}, 0},
    /*  77 */ {{"CP1145", CHARCONV_SINGLE_BYTE, cp1145_to_unicode, nullptr, 0, 0}, {"IBM1145", "ebcdic-es-284+euro", "cp1145"}, 0},
    /*  78 */ {{"HP-Roman8", CHARCONV_SINGLE_BYTE, hp_roman8_to_unicode, nullptr, 0, 1}, {"hp-roman8", "roman8", "r8", "csHPRoman8", "hproman8"}, 0},
    /*  79 */ {{"DEC-MCS", CHARCONV_SINGLE_BYTE, dec_mcs_to_unicode, nullptr, 0, 1}, {"dec-mcs", "csDECMCS", "dec"}, 0},
    /*  80 */ {{"JIS_X0201", CHARCONV_SINGLE_BYTE, jis_x0201_to_unicode, nullptr, 0, 1}, {"JIS_X0201-1976", "x0201", "csHalfWidthKatakana"}, 0},
    /*  81 */ {{"KZ-1048", CHARCONV_SINGLE_BYTE, kz_1048_to_unicode, nullptr, 0, 1}, {"STRK1048-2002", "RK1048", "csKZ1048", "kz1048"}, 0},
    /*  82 */ {{"GSM-03.38", CHARCONV_SINGLE_BYTE, gsm_03_38_to_unicode, nullptr, 0, 0}, {"GSM", "gsm-default-alphabet", "gsm7", "gsm0338"}, 0},
    /*  83 */ {{"VISCII", CHARCONV_SINGLE_BYTE, viscii_to_unicode, nullptr, 0, 1}, {"viscii", "csVISCII", "viscii1.1-1"}, 0},
    /*  84 */ {{"ATASCII", CHARCONV_SINGLE_BYTE, atascii_to_unicode, nullptr, 0, 0}, {"atascii", "atari-ascii", "atari"}, 0},
    /*  85 */ {{"PETSCII", CHARCONV_SINGLE_BYTE, petscii_to_unicode, nullptr, 0, 0}, {"petscii", "commodore", "c64"}, 0},
    /*  86 */ {{"Adobe-Standard-Encoding", CHARCONV_SINGLE_BYTE, adobe_standard_to_unicode, nullptr, 0, 1}, {"adobe-standard", "csAdobeStandardEncoding"}, 0},
    /*  87 */ {{"Adobe-Symbol-Encoding", CHARCONV_SINGLE_BYTE, adobe_symbol_to_unicode, nullptr, 0, 0}, {"adobe-symbol", "symbol"}, 0},
    /*  88 */ {{"T.61-8bit", CHARCONV_SINGLE_BYTE, t61_to_unicode, nullptr, 0, 1}, {"T.61", "iso-ir-102", "csISO102T617bit", "t61"}, 0},
    /*  89 */ {{"UTF-8", CHARCONV_UTF8, nullptr, nullptr, 0, 1}, {"utf8", "utf-8"}, 0},
    /*  90 */ {{"UTF-7", CHARCONV_UTF7, nullptr, nullptr, 0, 1}, {"utf7", "utf-7"}, 0},
    /*  91 */ {{"UTF-16", CHARCONV_UTF16, nullptr, nullptr, 0, 0}, {"utf16", "utf-16"}, 0},
    /*  92 */ {{"UTF-16BE", CHARCONV_UTF16BE, nullptr, nullptr, 0, 0}, {"utf16be", "utf-16be"}, 0},
    /*  93 */ {{"UTF-16LE", CHARCONV_UTF16LE, nullptr, nullptr, 0, 0}, {"utf16le", "utf-16le"}, 0},
    /*  94 */ {{"UTF-32", CHARCONV_UTF32, nullptr, nullptr, 0, 0}, {"utf32", "utf-32"}, 0},
    /*  95 */ {{"UTF-32BE", CHARCONV_UTF32BE, nullptr, nullptr, 0, 0}, {"utf32be", "utf-32be"}, 0},
    /*  96 */ {{"UTF-32LE", CHARCONV_UTF32LE, nullptr, nullptr, 0, 0}, {"utf32le", "utf-32le"}, 0},
    /*  97 */ {{"CESU-8", CHARCONV_CESU8, nullptr, nullptr, 0, 1}, {"cesu8", "cesu-8"}, 0},
    /*  98 */ {{"GBK", CHARCONV_GBK, nullptr, nullptr, 0, 1}, {"gbk", "CP936", "MS936", "windows-936", "chinese", "cp936"}, 0},
    /*  99 */ {{"GB18030", CHARCONV_GB18030, nullptr, nullptr, 0, 1}, {"gb18030", "gb18030-2000", "GB18030-2005"}, 0},
    /* 100 */ {{"GB2312", CHARCONV_GBK, nullptr, nullptr, 0, 1}, {"gb2312", "csGB2312", "EUC-CN", "x-euc-cn", "euccn"}, 0},
    /* 101 */ {{"Big5", CHARCONV_BIG5, nullptr, nullptr, 0, 1}, {"big5", "csBig5", "Big5-HKSCS", "cn-big5", "x-x-big5", "cp950"}, 0},
    /* 102 */ {{"Shift_JIS", CHARCONV_SHIFT_JIS, nullptr, nullptr, 0, 1}, {"shift_jis", "sjis", "shift-jis", "csShiftJIS", "MS_Kanji", "CP932", "ms932"}, 0},
    /* 103 */ {{"EUC-JP", CHARCONV_EUC_JP, nullptr, nullptr, 0, 1}, {"euc-jp", "eucjp", "x-euc-jp", "csEUCPkdFmtJapanese"}, 0},
    /* 104 */ {{"ISO-2022-JP", CHARCONV_ISO2022JP, nullptr, nullptr, 0, 1}, {"iso-2022-jp", "csISO2022JP", "jis", "iso2022jp"}, 0},
    /* 105 */ {{"EUC-KR", CHARCONV_EUC_KR, nullptr, nullptr, 0, 1}, {"euc-kr", "euckr", "csEUCKR", "KS_C_5601-1987", "korean", "iso-ir-149"}, 0},
    {{nullptr, 0, nullptr, nullptr, 0, 0}, {}, 0},
};

// The spelling compared: lowercase ASCII, without '-', '_' and spaces. Returns false when the
// name is empty, begins or ends with a space, or is too long to be any encoding's.
static bool spelling(const char* name, char* out, size_t size) {
    // The result is usable only when true is returned: on false, `out` may be untouched or hold an
    // unterminated part of the name. Examples: "ISO-8859-1" gives "iso88591", and "Latin 1" and
    // "latin_1" both give "latin1".
    size_t len = std::strlen(name);
    // The empty name must be ruled out first, since name[len - 1] would otherwise read before the
    // string. Only spaces at the ends are refused; a dash or underscore there is dropped like one
    // in the middle.
    if (len == 0 || name[0] == ' ' || name[len - 1] == ' ') return false;
    size_t k = 0;
    for (const char* c = name; *c != '\0'; c++) {
        // Skipped before the length check, so separators do not count towards the limit.
        if (*c == '-' || *c == '_' || *c == ' ') continue;
        // Keeps one byte for the terminator: with a buffer of 64, a spelling has at most 63
        // characters. edit_distance relies on this bound for its fixed row.
        if (k + 1 >= size) return false;
        // Only A to Z are folded, whatever the locale. Other characters stay and must match, such
        // as the '+' and digits of "ebcdic-us-37+euro", which becomes "ebcdicus37+euro".
        out[k++] = char(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
    }
    out[k] = '\0';
    // A name made only of separators, such as "--", leaves nothing and is refused; otherwise an
    // empty spelling would count as a prefix of every name in closest_encoding_names.
    return k > 0;
}

// Reduces only `a`; `wanted` must already be the output of spelling(), or a capital or dash in it
// would make the comparison fail. A name that cannot be reduced matches nothing.
static bool same_spelling(const char* a, const char* wanted) {
    char s[64];
    return spelling(a, s, sizeof s) && std::strcmp(s, wanted) == 0;
}

// Names that other tools accept and the listing does not show: Windows code page numbers.
struct ExtraSpelling {
    // Reduced by spelling() when compared, so its case and dashes are free.
    const char* name;
    // Compared byte for byte with the table's name, so it must be written exactly as there:
    // "Shift_JIS" works, "shift-jis" would never match.
    const char* entry;  // the canonical name
};
// These serve exact lookups only; closest_encoding_names does not read them. A new row needs no
// change elsewhere, as the loop in matches_spelled runs over the whole array.
const ExtraSpelling EXTRA_SPELLINGS[] = {
    {"cp949", "EUC-KR"},      // Unified Hangul Code, read here as its EUC-KR part
    {"windows-949", "EUC-KR"},
    {"cp65001", "UTF-8"},
    {"windows-31j", "Shift_JIS"},
};

// Tries the canonical name, then the aliases, then the extra spellings tied to this entry.
// `wanted` is already reduced, so that a scan over the table reduces the caller's name once and
// not once per entry.
static int matches_spelled(const EncodingEntry* entry, const char* wanted) {
    // The closing row has no name to reduce; it matches nothing.
    if (entry->descriptor.name == nullptr) return 0;
    if (same_spelling(entry->descriptor.name, wanted)) return 1;
    for (const char* const* alias = entry->aliases; *alias != nullptr; alias++)
        if (same_spelling(*alias, wanted)) return 1;
    // The cheap test on the entry's name comes first, so an extra spelling is reduced only for the
    // entry it belongs to. "windows-949" thus matches at EUC-KR and at no other row.
    for (const ExtraSpelling& extra : EXTRA_SPELLINGS)
        if (std::strcmp(extra.entry, entry->descriptor.name) == 0 && same_spelling(extra.name, wanted))
            return 1;
    return 0;
}

// Tests a single entry, for callers that already hold one. A name that spelling() refuses gives 0,
// the same answer as a name that differs.
int encoding_matches(const EncodingEntry* entry, const char* name) {
    char wanted[64];
    return spelling(name, wanted, sizeof wanted) ? matches_spelled(entry, wanted) : 0;
}

// Returns the first entry that matches, so if two rows shared a spelling the earlier one would
// win. "Latin 1" becomes "latin1", fails at row 0 and matches an alias of row 1, giving 1; "cp949"
// matches no name or alias and is found through the extra spellings at row 105.
int32_t encoding_index(const char* name) {
    char wanted[64];
    // A refused name gives the same -1 as one that is not in the table, so callers cannot tell the
    // two apart by the result.
    if (!spelling(name, wanted, sizeof wanted)) return -1;
    for (int32_t i = 0; encodings[i].descriptor.name != nullptr; i++)
        if (matches_spelled(&encodings[i], wanted)) return i;
    return -1;
}

// Levenshtein distance of two short strings.
static int32_t edit_distance(const char* a, const char* b) {
    // Both strings must be shorter than 64 characters, as those from spelling() are: the row has
    // lb + 1 cells, at most 64.
    int32_t la = int32_t(std::strlen(a)), lb = int32_t(std::strlen(b));
    int32_t row[64];
    // Row 0 of the distance table: making the first j characters of `b` from nothing takes j
    // insertions.
    for (int32_t j = 0; j <= lb; j++) row[j] = j;
    // One row is enough because a cell needs only its left, upper and upper-left neighbours. When
    // round i starts, row[j] is the distance between the first i - 1 characters of `a` and the
    // first j of `b`; when it ends, the same holds for i. For "ab" and "b" the row goes from 0 1
    // to 1 1 to 2 1, and the distance is 1.
    for (int32_t i = 1; i <= la; i++) {
        // Saved before row[0] is overwritten, since the first cell of the round needs the old
        // value as its upper-left neighbour.
        int32_t diagonal = row[0];
        row[0] = i;
        for (int32_t j = 1; j <= lb; j++) {
            // The previous round's value for this column, read before the cell is replaced; it
            // becomes the upper-left neighbour of the next column.
            int32_t above = row[j];
            // Keeping or replacing a character; the comparison adds 1 only when the two differ.
            // The next two lines try dropping a character of `a` and inserting one of `b`. Two
            // swapped letters have no step of their own and cost 2.
            int32_t best = diagonal + (a[i - 1] != b[j - 1]);
            if (above + 1 < best) best = above + 1;
            if (row[j - 1] + 1 < best) best = row[j - 1] + 1;
            row[j] = best;
            diagonal = above;
        }
    }
    return row[lb];
}

// Writes up to `max` canonical names to `out` and returns how many, 0 when nothing is near enough.
// All names returned are equally near, in table order. The pointers are the table's own strings,
// not copies, so the caller must not free them. For "utf9" the limit is 1; UTF-8 and UTF-7 are one
// replacement away, "utf16" is two, and the result is UTF-8 and UTF-7.
int32_t closest_encoding_names(const char* name, const char** out, int32_t max) {
    char wanted[64];
    // Checked before anything is stored, so `out` is not touched when there is no room or the name
    // cannot be reduced.
    if (max <= 0 || !spelling(name, wanted, sizeof wanted)) return 0;
    // Longer names may hold more slips: one change for every three characters of the reduced name.
    // "cp1251x" has 7 characters and a limit of 2.
    int32_t limit = int32_t(std::strlen(wanted)) / 3;
    // Without this floor, names of one or two characters would have limit 0 and lose even their
    // prefix matches, which score 1.
    if (limit < 1) limit = 1;
    // Bounds the list by the size of dist; a larger `max` from the caller still yields at most 16
    // names.
    if (max > 16) max = 16;
    int32_t dist[16];
    int32_t count = 0;
    for (int32_t e = 0; encodings[e].descriptor.name != nullptr; e++) {
        // The entry's nearest spelling among its name and aliases.
        int32_t best = 1 << 20;
        // Room for the canonical name and eight aliases. The longest alias lists in the table have
        // seven; an entry with more than eight would write past this array, so enlarge it first.
        const char* names[9] = {encodings[e].descriptor.name};
        int32_t n = 1;
        for (const char* const* alias = encodings[e].aliases; *alias != nullptr; alias++)
            names[n++] = *alias;
        for (int32_t k = 0; k < n; k++) {
            char s[64];
            // A name that cannot be reduced is passed over. If that befell all of an entry's
            // names, best would keep its starting value, far above the largest limit of 63 / 3 =
            // 21, and the entry would be dropped below.
            if (!spelling(names[k], s, sizeof s)) continue;
            // A name that begins with what was typed scores 1 however much longer it is, so an
            // unfinished name still finds its completions. "koi" has limit 1, and "koi8r" is two
            // insertions away, yet KOI8-R and KOI8-U are both suggested. The score is never 0,
            // since an identical spelling also takes this branch.
            int32_t d = std::strncmp(s, wanted, std::strlen(wanted)) == 0 ? 1 : edit_distance(s, wanted);
            if (d < best) best = d;
        }
        // Drops entries beyond the limit, and those farther than the ones already listed; dist[0]
        // may be read only once count is above 0. For "lattin1", ISO-8859-1 is listed at distance
        // 1 through "latin1", so ISO-8859-2, at distance 2 through "latin2", is passed over
        // although the limit is 2.
        if (best > limit || (count > 0 && best > dist[0])) continue;
        // A nearer entry empties the list. For "cp1251x", Windows-1250 is listed first at distance
        // 2, then Windows-1251 at distance 1 replaces it, and Windows-1252 at 2 is dropped by the
        // line above.
        if (count > 0 && best < dist[0]) count = 0;  // only the nearest are named
        // Insertion into the list, nearest first, registry order among equals.
        int32_t at = count < max ? count : max;
        while (at > 0 && dist[at - 1] > best) at--;
        // With the list full and this entry no nearer than those in it, the earlier rows of the
        // table keep their places.
        if (at >= max) continue;
        for (int32_t k = (count < max ? count : max - 1); k > at; k--) {
            out[k] = out[k - 1];
            dist[k] = dist[k - 1];
        }
        // The canonical name is given even when an alias was the nearest spelling, so an entry
        // appears at most once.
        out[at] = encodings[e].descriptor.name;
        dist[at] = best;
        if (count < max) count++;
    }
    // Only the first `count` elements of `out` hold this call's result; those after it may be left
    // from a longer list that a nearer entry replaced.
    return count;
}
