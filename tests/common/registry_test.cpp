// Encoding names: the spellings that match an entry, and the nearest names of an unknown one.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "registry.h"

// The table pins down what matching folds: letter case, dashes, underscores and spaces inside a
// name. A dot still counts, so "utf.8" finds nothing, and a space before or after the name is not
// dropped either.
TEST(registry_test, spellings_ignore_case_dashes_underscores_and_inner_spaces) {
    struct Case {
        const char* name;
        const char* canonical;  // null: no entry
    } cases[] = {
        {"ISO-8859-1", "ISO-8859-1"}, {"ISO8859-1", "ISO-8859-1"}, {"ISO_8859-1", "ISO-8859-1"},
        {"latin_1", "ISO-8859-1"},    {"utf_8", "UTF-8"},          {"UTF 8", "UTF-8"},
        {"koi8_r", "KOI8-R"},         {"cp949", "EUC-KR"},         {"CP932", "Shift_JIS"},
        {"cp936", "GBK"},             {"cp950", "Big5"},           {"shift-jis", "Shift_JIS"},
        {"ansi_x3.4_1968", "ASCII"},  {"utf-16-le", "UTF-16LE"},
        {"utf", nullptr},             {" utf-8", nullptr},         {"utf-8 ", nullptr},
        {"", nullptr},                {"-", nullptr},              {"utf.8", nullptr},
    };
    for (const Case& c : cases) {
        int32_t i = encoding_index(c.name);
        // The row ends here for a name without an entry, because the lookup gives -1, which must
        // not index the table below.
        if (c.canonical == nullptr) {
            EXPECT_EQ(i, -1) << c.name;
            continue;
        }
        // A fatal check, so that a negative index never reaches encodings[i].
        ASSERT_GE(i, 0) << c.name;
        EXPECT_STREQ(encodings[i].descriptor.name, c.canonical);
    }
}

TEST(registry_test, no_spelling_names_two_entries) {
    // Every name and alias finds its own entry first, so loose matching merges no two entries.
    for (int32_t e = 0; encodings[e].descriptor.name != nullptr; e++) {
        // Two entries sharing a folded spelling would both get the same index back, so the check
        // fails for one of them.
        EXPECT_EQ(encoding_index(encodings[e].descriptor.name), e) << encodings[e].descriptor.name;
        for (const char* const* a = encodings[e].aliases; *a != nullptr; a++)
            EXPECT_EQ(encoding_index(*a), e) << *a;
    }
}

TEST(registry_test, nearest_names_of_an_unknown_one) {
    const char* out[4];
    // The count is asserted first because out starts uninitialised and out[0] is set only when a
    // name is found.
    ASSERT_EQ(closest_encoding_names("windows-1252x", out, 4), 1);
    EXPECT_STREQ(out[0], "Windows-1252");
    ASSERT_EQ(closest_encoding_names("shift_jsi", out, 4), 1);
    EXPECT_STREQ(out[0], "Shift_JIS");
    EXPECT_EQ(closest_encoding_names("zzzzzzzz", out, 4), 0);
}
