// The priors of the accidents, by how often each encoding is met in garbled text.
#include "accident_priors.h"

#include <cstring>

namespace {
struct Tier {
    const char* name;
    int32_t cost;
};
const Tier tiers[] = {
    {"Windows-1252", 0},
    {"ISO-8859-1", 200}, {"UTF-8", 200},
    {"ISO-8859-15", 600}, {"Windows-1250", 600}, {"Windows-1251", 600}, {"ISO-8859-2", 600},
    {"GBK", 600}, {"GB18030", 600}, {"Shift_JIS", 600}, {"EUC-JP", 600}, {"Big5", 600},
    {"EUC-KR", 600}, {"CP437", 600}, {"CP850", 600}, {"MacRoman", 600}, {"KOI8-R", 600},
    {"CP866", 600}, {"CESU-8", 600},
    {"Windows-1253", 900}, {"Windows-1254", 900}, {"Windows-1255", 900}, {"Windows-1256", 900},
    {"Windows-1257", 900}, {"Windows-1258", 900}, {"ISO-8859-11", 900},
    {"ISO-8859-3", 1500}, {"ISO-8859-4", 1500}, {"ISO-8859-5", 1500}, {"ISO-8859-6", 1500},
    {"ISO-8859-7", 1500}, {"ISO-8859-8", 1500}, {"ISO-8859-9", 1500}, {"ISO-8859-10", 1500},
    {"ISO-8859-13", 1500}, {"ISO-8859-14", 1500}, {"ISO-8859-16", 1500},
    {"CP852", 1500}, {"KOI8-U", 1500}, {"GB2312", 1500},
    {"MacCyrillic", 1500}, {"MacGreek", 1500}, {"MacTurkish", 1500}, {"MacCentralEurope", 1500},
    {"MacIcelandic", 1500}, {"MacCroatian", 1500}, {"MacRomanian", 1500}, {"ISO-2022-JP", 1500},
    {"UTF-16LE", 1500}, {"UTF-16BE", 1500}, {"UTF-16", 1500},
};

// A repair step through these weighs less than a file in them: Central European text shown as
// Western is an everyday accident (3 bits: on the training folds 3838 of 4160 garbled lines
// repaired against 3819 at 6 bits, no clean line changed), while a short file with a few high
// bytes is still far more often Western than any of them. Turkish and Baltic steps weigh what a
// file in them does (9 bits): their pages hold the letters of many other Latin languages at the
// same bytes (Albanian `ë` is Lithuanian `ė` in Windows-1257, Icelandic `þ` Turkish `ş` in
// Windows-1254). In two sets of 23 and 22 languages kept out of the model, training lines
// changed 96 + 58 times with these steps at 6 bits (the other readings' margin then measures
// 6.5 bits), 66 + 40 at 9 (margin 8 bits; the folds repair 3859 of 4160 against 3900), and 69 +
// 43 before text of one Cyrillic page shown as another had a margin of its own (steps at 6 bits,
// margin 9.74 bits, 3838 repaired).
const Tier step_tiers[] = {{"Windows-1254", 900}, {"Windows-1257", 900}, {"Windows-1250", 300},
                           {"ISO-8859-2", 300}};
}  // namespace

int32_t file_prior(const charconv_encoding* encoding) {
    for (const Tier& t : tiers)
        if (std::strcmp(t.name, encoding->name) == 0) return t.cost;
    return PRIOR_EXOTIC;
}

int32_t accident_prior(const charconv_encoding* encoding) {
    for (const Tier& t : step_tiers)
        if (std::strcmp(t.name, encoding->name) == 0) return t.cost;
    return file_prior(encoding);
}
