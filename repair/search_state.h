// The search of one line: its state on each thread and the helpers that score and keep its
// readings, shared by its parts (mends, legacy readings, raw bytes) and the ranking.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "mend.h"
#include "reading_prices.h"
#include "repair.h"
#include "search_setup.h"
#include "text_model.h"

namespace repair_search {

// Candidates dearer than the line itself by more than this are not kept, even for a listing.
constexpr int32_t LISTING_SLACK = 2000;
// From each layer of repairs, this many of the cheapest that still show mojibake go on.
constexpr int32_t LAYER_FANOUT = 2;
// Of raw bytes read in each page, only readings at most this dearer than the cheapest go on to
// the next layer: a mend seldom gains so much over the cheapest reading's own (the same
// repairs of the training text at 20 bits as with no limit).
constexpr int32_t FANOUT_SLACK = 2000;

// A reading scored as add_candidate keeps it.
struct Scored {
    int32_t cost;  // with the steps' priors
    int32_t model;
    bool latin;
};

// A reading of raw bytes in one page: its text's length (-1 when it is not kept) and score.
struct DecodeScore {
    int32_t len;
    Scored score;
};

struct Work {
    std::vector<uint8_t> arena;
    std::vector<RepairCandidate> cands;
    std::vector<uint64_t> hashes;
    std::vector<uint8_t> out;      // one conversion's result
    std::vector<uint8_t> bytes;    // a text written into a legacy page
    std::vector<uint8_t> bytes_before;  // the same text written into the page tried before
    std::vector<uint8_t> scratch;  // the multi-byte encoder's output
    std::vector<uint8_t> source[REPAIR_MAX_STEPS];  // the text each layer mends
    std::vector<uint32_t> line_chars;  // the line's characters, for its legacy readings
    int32_t line_symbol_count;         // the line's symbols, as price_line gave them
    std::vector<int32_t> line_high;    // the indices of those that are not ASCII
    std::vector<SymbolChange> changes;  // a legacy reading's, against the line's symbols
    std::vector<DecodeScore> decode_scores;  // the raw line's reading in each decode page
    const uint8_t* input;
    int32_t input_len;
    int32_t input_ascii;
    int32_t input_ascii_count;  // its bytes below 0x80
    int32_t input_utf8;
    int32_t bound;
    int32_t top;        // readings wanted
    int32_t only_page;  // registry index of the one page mended through, or -1 for all
    int32_t file_page;  // registry index of the set the file's raw lines are in, or -1
    // The line split into characters and the mend pages possible in it, when already worked out
    // (the split is valid until the next mend_prepare on this thread).
    bool line_split_ready;
    MendText line_split;
    uint64_t line_possible;
};

// The search's state on this thread.
inline Work& search_work() {
    static thread_local Work work;
    return work;
}

// Whether the search takes its fast paths (repair_use_fast_path: the tests compare them with the
// full search).
extern bool FastPath;

// The bytes of 0x80 or above in s, eight at a time.
inline int32_t count_high(const uint8_t* s, int32_t n) {
    int32_t k = 0, i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, s + i, 8);
        // Each byte's top bit brought down to its lowest, then the eight added up in the top
        // byte (a multiply: no popcount instruction in the baseline x86-64 set).
        k += int32_t((((w & 0x8080808080808080ull) >> 7) * 0x0101010101010101ull) >> 56);
    }
    for (; i < n; i++) k += s[i] >> 7;
    return k;
}

inline bool all_ascii(const uint8_t* s, int32_t n) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, s + i, 8);
        if (w & 0x8080808080808080ull) return false;
    }
    for (; i < n; i++)
        if (s[i] >= 0x80) return false;
    return true;
}

inline int32_t ascii_letters(const uint8_t* s, int32_t n) {
    int32_t k = 0;
    for (int32_t i = 0; i < n; i++) k += (s[i] | 0x20) >= 'a' && (s[i] | 0x20) <= 'z';
    return k;
}

inline int32_t count_ascii(const uint8_t* s, int32_t n) { return n - count_high(s, n); }

// The priors of the steps' encodings, and of each step past the first.
int32_t steps_cost(const RepairStep* steps, int32_t n);

// Keeps a reading priced at that cost under that model. Returns its index in W.cands.
int32_t keep_candidate(const uint8_t* text, int32_t len, const RepairStep* steps, int32_t nsteps,
                       int32_t cost, int32_t model, bool latin);

// Scores a reading unless a drop rule or the bound removes it (then false).
bool score_candidate(const uint8_t* text, int32_t len, const RepairStep* steps, int32_t nsteps,
                     int32_t extra, const SearchPage* saved, Pricing pricing, bool may_give_up,
                     Scored* out);

// Scores and keeps a reading unless a drop rule or the bound removes it. Returns its index in
// W.cands, or -1.
int32_t add_candidate(const uint8_t* text, int32_t len, const RepairStep* steps, int32_t nsteps,
                      int32_t extra, const SearchPage* saved = nullptr,
                      Pricing pricing = PRICE_SHARED, bool may_give_up = false);

// Makes the conversion buffers hold the output of a text of len bytes.
void ensure_room(int32_t len);

// Encodes the UTF-8 text into a page (sloppy where the page allows); -1 on failure.
int32_t encode_into(const SearchPage& page, const uint8_t* text, int32_t len, uint8_t* out,
                    int32_t out_size);

// Decodes bytes of a page into UTF-8; -1 on an undefined byte.
int32_t decode_from(const SearchPage& page, const uint8_t* in, int32_t len, uint8_t* out,
                    int32_t out_size);

// One layer of UTF-8-read-as-a-page repairs of the text held by candidate `from` (or of the
// line when from is -1), then the next layers from the cheapest that still hold non-ASCII text.
// Without `marks`, a U+FFFD or "?" does not stand for a lost byte: the layer before read the
// marks of the bytes it lost, and each lost byte leaves one.
void mend_layers(int32_t from, const RepairStep* steps, int32_t nsteps, int32_t extra,
                 bool marks = true);

// The LAYER_FANOUT cheapest readings of a layer, from which the next layer of repairs goes on.
struct Cheapest {
    struct Entry {
        int32_t index;  // in W.cands
        int32_t cost;
        bool lossy;     // its mend read a byte as lost
    } at[LAYER_FANOUT];
    int32_t count = 0;

    // Candidate k of W.cands.
    void offer(int32_t k, bool lossy = false) {
        Work& W = search_work();
        offer(k, W.cands[size_t(k)].cost, lossy);
    }

    // Entry k at that cost (an index of the caller's, when nothing is kept yet).
    void offer(int32_t k, int32_t cost, bool lossy) {
        if (count < LAYER_FANOUT) {
            at[count++] = {k, cost, lossy};
            return;
        }
        int32_t worst = 0;
        for (int32_t i = 1; i < count; i++)
            if (at[i].cost > at[worst].cost) worst = i;
        if (cost < at[worst].cost) at[worst] = {k, cost, lossy};
    }

    // The dearer of the LAYER_FANOUT kept.
    int32_t dearest() const {
        int32_t most = at[0].cost;
        for (int32_t i = 1; i < count; i++) most = std::max(most, at[i].cost);
        return most;
    }

    void mend_each(int32_t extra) const {
        Work& W = search_work();
        for (int32_t i = 0; i < count; i++) {
            const RepairCandidate c = W.cands[size_t(at[i].index)];
            mend_layers(at[i].index, c.steps, c.nsteps, extra, !at[i].lossy);
        }
    }
};

// True when some everyday page the search mends through would turn the line into another text
// without taking a no-break space as lost (see mend_layers.cpp).
bool any_mend(const uint8_t* line, int32_t len);

// Text saved in one legacy page and shown as another, for the pairs people meet (through the
// single-byte saved pages only with single_byte).
void legacy_pairs(bool single_byte);

// Raw bytes read in each encoding, then further layers.
void decode_all();

// UTF-8 with bytes of a legacy page mixed in.
void mixed_decode();

}  // namespace repair_search
