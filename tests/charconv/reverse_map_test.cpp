// Checks the reverse-map builder on small made-up tables: collapse, skipping and its comparator.
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "charconv.h"

namespace {

constexpr uint32_t kUndefined = 0xFFFD;

// A table that is undefined everywhere except at the given bytes.
struct MadeUpTable {
    uint32_t t[256];
    MadeUpTable(std::initializer_list<std::pair<int, uint32_t>> defined) {
        for (uint32_t& v : t) v = kUndefined;
        for (const auto& [b, cp] : defined) t[b] = cp;
    }
};

charconv_encoding single_byte(const uint32_t* table) {
    return charconv_encoding{"made-up", CHARCONV_SINGLE_BYTE, table, nullptr, 0, 0};
}

std::vector<std::pair<uint32_t, int>> contents(const charconv_encoding& e) {
    std::vector<std::pair<uint32_t, int>> out;
    for (int32_t i = 0; i < e.reverse_count; i++) out.push_back({e.reverse_map[i].codepoint, e.reverse_map[i].byte});
    return out;
}

TEST(reverse_map_test, collapses_duplicates_to_the_highest_byte_and_drops_undefined) {
    // Many bytes on one code point, in both byte orders, so no sort order can hide a wrong collapse.
    MadeUpTable table({{0x00, 0x41}, {0x10, 0x42}, {0x20, 0x41}, {0x30, 0xFFFF}, {0x40, 0x42},
                       {0x50, 0x41}, {0x60, 0x10FFFF}, {0x70, 0x80000000}, {0xFF, 0x41}, {0x05, 0x42}});
    charconv_encoding e = single_byte(table.t);
    charconv_init_reverse_maps(&e, 1);
    ASSERT_NE(e.reverse_map, nullptr);
    // U+FFFD and U+FFFF are undefined; values above U+10FFFF still sort as unsigned numbers.
    std::vector<std::pair<uint32_t, int>> want = {{0x41, 0xFF}, {0x42, 0x40}, {0x10FFFF, 0x60}, {0x80000000, 0x70}};
    EXPECT_EQ(contents(e), want);
    std::free(const_cast<sb_reverse_entry*>(e.reverse_map));
}

TEST(reverse_map_test, builds_each_map_once_and_passes_over_other_descriptors) {
    MadeUpTable first({{0x41, 0x41}});
    MadeUpTable second({{0x42, 0x42}, {0x43, 0x43}});
    charconv_encoding e[4] = {
        single_byte(first.t),
        {"UTF-8", CHARCONV_UTF8, nullptr, nullptr, 0, 1},
        single_byte(nullptr),                                    // single-byte without a table
        {"odd", CHARCONV_UTF16, second.t, nullptr, 0, 0},        // a table, but not single-byte
    };
    charconv_init_reverse_maps(e, 0);
    charconv_init_reverse_maps(e, -3);
    for (const charconv_encoding& d : e) EXPECT_EQ(d.reverse_map, nullptr) << "a count of 0 or less builds nothing";

    charconv_init_reverse_maps(e, 4);
    ASSERT_NE(e[0].reverse_map, nullptr);
    EXPECT_EQ(e[0].reverse_count, 1);
    for (int i = 1; i < 4; i++) {
        EXPECT_EQ(e[i].reverse_map, nullptr) << i;
        EXPECT_EQ(e[i].reverse_count, 0) << i;
    }

    // A second call keeps the first map even when the table has changed meanwhile.
    const sb_reverse_entry* kept = e[0].reverse_map;
    e[0].to_unicode = second.t;
    charconv_init_reverse_maps(e, 1);
    EXPECT_EQ(e[0].reverse_map, kept);
    EXPECT_EQ(e[0].reverse_count, 1);
    EXPECT_EQ(e[0].reverse_map[0].codepoint, 0x41u);
    std::free(const_cast<sb_reverse_entry*>(kept));
}

TEST(reverse_map_test, comparator_orders_code_points_as_unsigned_numbers) {
    const struct {
        uint32_t a, b;
        int want;
    } cases[] = {
        {0x41, 0x42, -1}, {0x42, 0x41, 1}, {0x41, 0x41, 0},
        {0x80000000, 0x1, 1}, {0x1, 0xFFFFFFFF, -1}, {0xFFFFFFFF, 0xFFFFFFFF, 0},
    };
    for (const auto& c : cases) {
        sb_reverse_entry x{c.a, 0xFF}, y{c.b, 0x00};  // the byte takes no part in the order
        EXPECT_EQ(sb_reverse_cmp(&x, &y), c.want) << std::hex << c.a << " vs " << c.b;
    }
}

}  // namespace
