// Tests of the hex digit and $HEX[...] kernels: every instruction set against a plain loop.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "hex_kernels.h"

namespace {

std::string reference_digits(const uint8_t* b, int32_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (int32_t i = 0; i < n; i++) {
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s;
}

bool reference_needs_notation(const uint8_t* b, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        if (b[i] < 0x20 || b[i] > 0x7E || b[i] == ':') return true;
    return false;
}

std::string reference_line(const uint8_t* b, int32_t n) {
    if (reference_needs_notation(b, n)) return "$HEX[" + reference_digits(b, n) + "]\n";
    return std::string(reinterpret_cast<const char*>(b), size_t(n)) + "\n";
}

const char* const Isa_names[HEX_ISA_COUNT] = {"scalar", "SSE2", "SSSE3", "AVX2"};

// Fields placed against inaccessible pages: one starting right after a guard page, one ending
// right before another, so a kernel reading a byte outside its field crashes the test.
class GuardedField {
public:
    GuardedField() {
        page_ = size_t(sysconf(_SC_PAGESIZE));
        base_ = static_cast<uint8_t*>(
            mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (base_ == MAP_FAILED) std::abort();
        mprotect(base_, page_, PROT_NONE);
        mprotect(base_ + 2 * page_, page_, PROT_NONE);
    }
    ~GuardedField() { munmap(base_, 3 * page_); }
    // The field's bytes copied to the start (at_end false) or the end of the open page.
    const uint8_t* place(const std::string& bytes, bool at_end) {
        uint8_t* p = base_ + page_ + (at_end ? page_ - bytes.size() : 0);
        std::memcpy(p, bytes.data(), bytes.size());
        return p;
    }

private:
    size_t page_;
    uint8_t* base_;
};

// Checks the three kernels of the set in use on one field, wherever it is placed; the output
// goes at every offset of a 32-byte block, between bytes that must stay untouched.
void check_field(GuardedField& guarded, const std::string& field, const char* isa) {
    const int32_t n = int32_t(field.size());
    const std::string digits = reference_digits(reinterpret_cast<const uint8_t*>(field.data()), n);
    const std::string line = reference_line(reinterpret_cast<const uint8_t*>(field.data()), n);
    const bool notation =
        reference_needs_notation(reinterpret_cast<const uint8_t*>(field.data()), n);
    uint8_t out[2 * 300 + 7 + 64 + 32];
    for (int at_end = 0; at_end < 2; at_end++) {
        const uint8_t* b = guarded.place(field, at_end != 0);
        for (int32_t offset = 0; offset < 32; offset += 7) {
            std::memset(out, 0xEE, sizeof out);
            Hex_kernels.digits(out + offset, b, n);
            std::string got(reinterpret_cast<char*>(out), sizeof out);
            std::string want = std::string(size_t(offset), '\xEE') + digits;
            want += std::string(sizeof out - want.size(), '\xEE');
            ASSERT_TRUE(got == want) << isa << " digits, length " << n << ", offset " << offset;

            std::memset(out, 0xEE, sizeof out);
            const int32_t len = Hex_kernels.data_line(out + offset, b, n);
            got.assign(reinterpret_cast<char*>(out), sizeof out);
            want = std::string(size_t(offset), '\xEE') + line;
            want += std::string(sizeof out - want.size(), '\xEE');
            ASSERT_EQ(len, int32_t(line.size())) << isa << " line, length " << n;
            ASSERT_TRUE(got == want) << isa << " line, length " << n << ", offset " << offset
                                     << ": " << got.substr(size_t(offset), line.size());
        }
        ASSERT_EQ(Hex_kernels.needs_notation(b, n), notation) << isa << " length " << n;
    }
}

class hex_kernels_test : public ::testing::Test {
protected:
    void TearDown() override { hex_isa_select(hex_isa_best()); }
    GuardedField guarded;
};

TEST_F(hex_kernels_test, every_set_matches_a_plain_loop_on_random_fields) {
    unsigned seed = 20261216;
    if (const char* s = std::getenv("MOJISIFT_SEED")) seed = unsigned(std::strtoul(s, nullptr, 10));
    std::printf("seed %u (set MOJISIFT_SEED to replay)\n", seed);
    int tested = 0;
    for (int32_t isa = 0; isa < HEX_ISA_COUNT; isa++) {
        if (!hex_isa_select(HexIsa(isa))) {
            std::printf("%s kernels not available here\n", Isa_names[isa]);
            continue;
        }
        tested++;
        std::mt19937 rng(seed);
        for (int32_t n = 0; n <= 300; n++) {
            // Any bytes (nearly always the notation), and printable ones with at most one other.
            std::string any(size_t(n), '\0'), printable(size_t(n), '\0');
            for (auto& c : any) c = char(rng());
            for (auto& c : printable) c = char(0x20 + rng() % 0x5F);
            if (n > 0 && rng() % 2) printable[rng() % size_t(n)] = char(rng());
            check_field(guarded, any, Isa_names[isa]);
            check_field(guarded, printable, Isa_names[isa]);
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_EQ(tested, int(hex_isa_best()) + 1);
}

// Each byte at the edges of the plain range, at every position of fields of every length up to
// past the longest register-only case, among plain bytes.
TEST_F(hex_kernels_test, every_set_finds_each_edge_byte_at_every_position) {
    const uint8_t edges[] = {0x00, 0x1F, 0x20, 0x21, 0x39, ':', 0x3B, 0x7E, 0x7F, 0x80, 0xFF};
    for (int32_t isa = 0; isa < HEX_ISA_COUNT; isa++) {
        if (!hex_isa_select(HexIsa(isa))) continue;
        for (int32_t n = 1; n <= 140; n++) {
            for (int32_t at = 0; at < n; at++) {
                for (uint8_t edge : edges) {
                    std::string field(size_t(n), '~');
                    field[size_t(at)] = char(edge);
                    const bool notation = edge < 0x20 || edge > 0x7E || edge == ':';
                    const uint8_t* b = guarded.place(field, at % 2 != 0);
                    ASSERT_EQ(Hex_kernels.needs_notation(b, n), notation)
                        << Isa_names[isa] << " byte " << int(edge) << " at " << at << " of " << n;
                    uint8_t out[2 * 140 + 7];
                    const int32_t len = Hex_kernels.data_line(out, b, n);
                    ASSERT_EQ(std::string(reinterpret_cast<char*>(out), size_t(len)),
                              reference_line(b, n))
                        << Isa_names[isa] << " byte " << int(edge) << " at " << at << " of " << n;
                }
            }
        }
    }
}

// The start-up choice is the fastest set this processor runs; a set it cannot run is refused.
TEST_F(hex_kernels_test, the_best_set_is_in_use_from_the_start) {
    const HexKernels start = Hex_kernels;
    const HexIsa best = hex_isa_best();
    std::printf("best kernels here: %s\n", Isa_names[best]);
    ASSERT_TRUE(hex_isa_select(best));
    EXPECT_EQ(Hex_kernels.digits, start.digits);
    EXPECT_EQ(Hex_kernels.needs_notation, start.needs_notation);
    EXPECT_EQ(Hex_kernels.data_line, start.data_line);
    for (int32_t isa = best + 1; isa <= HEX_ISA_COUNT; isa++) {
        EXPECT_FALSE(hex_isa_select(HexIsa(isa)));
        EXPECT_EQ(Hex_kernels.data_line, start.data_line);
    }
}

}  // namespace
