// A conversion under every strategy from one logged pass: the clean text and the error sites are
// found once, and each strategy's result is the clean runs with that strategy's replacements.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "charconv.h"
#include "error_log.h"
#include "pass_signature.h"

// Replacements already asked of the strategies, by what they replace: a character, an invalid
// sequence, a byte, a unit or a value. Each is asked of every strategy at its first sight, so
// later sites, in any encoding and any later input, copy them. A replacement depends on nothing
// but what it replaces, so the cache is kept from one input to the next while it has room.
class ReplacementCache {
public:
    ReplacementCache();
    // Starts an input: forgets every replacement when the cache is half full (so an input always
    // has room for its new sites), and which ones the last input used.
    void start_input();
    // Forgets every replacement.
    void clear();
    // The cache slot of a site (its replacements under every strategy of its form), or -1 when
    // the cache is full; the site's replacements are then asked of the strategies each time.
    int32_t slot_of(const charconv_error_site& site, const uint8_t* in);
    // The replacement of `slot` under `strategy`: its bytes and length, or -1 (refused).
    int32_t get(int32_t slot, int32_t strategy, const uint8_t** bytes) const {
        const Entry e = cells_[slot * STRIDE + strategy];
        *bytes = arena_ + entry_offset(e);
        return entry_length(e);
    }

    enum : int32_t {
        STRATEGIES = 28,
        STRIDE = 2 * STRATEGIES,  // words of a slot's record
        SLOTS = 8192,
        TABLE_BITS = 14,
        TABLE = 1 << TABLE_BITS,
        ARENA = SLOTS * 80,
    };
    // A replacement as stored: its offset in the arena above its length as a signed byte (-1:
    // refused). Replacements are at most 64 bytes.
    using Entry = uint32_t;
    static uint32_t entry_offset(Entry e) { return e >> 8; }
    static int32_t entry_length(Entry e) { return static_cast<int8_t>(e & 0xFF); }
    // Slot s's entry of strategy t is entries()[s * STRIDE + t]; its bytes are at
    // arena() + entry_offset(entry), with room to read 16 bytes from there.
    const Entry* entries() const { return cells_; }
    const uint8_t* arena() const { return arena_; }
    // Bit t of alike(encode)[s] (t < s) is set while strategies t and s have replaced every site
    // of the current input so far of that direction (encode when `encode` is 1, else decode)
    // with the same bytes: a pass whose sites are all cached gives them equal results.
    const uint32_t* alike(int encode) const { return alike_[encode]; }
    // Bit s is set when strategy s refuses the slot's site.
    uint32_t refused(int32_t slot) const { return refused_[slot]; }

private:
    // Fills same[0..STRATEGIES) for one slot's entries.
    void group_alike(const Entry* entries, int32_t count, uint32_t* same) const;

    // What a run touches comes first and close together: a few thousand slots' records and their
    // replacements fit in the first huge page of the memory, which is all most runs fault in.
    int32_t used_;
    int32_t arena_used_;
    uint32_t input_count_;  // inputs started; 0 is none
    uint32_t alike_[2][STRATEGIES];
    uint64_t keys_[TABLE];  // 0 = empty; else the key
    int32_t slots_[TABLE];
    int32_t where_[SLOTS];  // the table index of each slot, for clearing
    uint32_t input_[SLOTS];  // the input that last used each slot
    uint32_t refused_[SLOTS];
    uint8_t arena_[ARENA + 64];  // room to read a little past the last replacement
    // Each slot's record, STRIDE words: its entries under every strategy, then for each strategy
    // s the strategies t < s that replace its site with the same bytes (bit t; neither refuses).
    uint32_t cells_[SLOTS * STRIDE];
};

// Digests of the passes run so far in one stage of an input (see StrategyPass::digest). Within
// the decode and encode stages, or within the transcode stage, a pass equal to an earlier one
// gives results that were all written, found duplicates, hidden as identical to the input or
// filtered for their errors before: with deduplication on, it need not run.
class PassDigests {
public:
    ~PassDigests() { std::free(slots_); }
    // True when d was recorded before; records it otherwise. Without memory, nothing is known.
    bool seen(uint64_t d);
    // Forgets every digest: done at the start of every input.
    void clear();

private:
    bool grow();
    enum : uint32_t { LOGGED = 128 };
    uint64_t* slots_ = nullptr;
    uint32_t size_ = 0;
    uint32_t count_ = 0;
    uint32_t filled_[LOGGED];  // the first slots filled since the last clear, to empty just those
};

// The working memory of strategy passes, one per thread, grown to the largest input met.
struct StrategyPass {
    StrategyPass() = default;
    StrategyPass(const StrategyPass&) = delete;
    StrategyPass& operator=(const StrategyPass&) = delete;
    ~StrategyPass() {
        std::free(log_.sites);
        std::free(plan_);
        std::free(clean_);
    }

    // Starts the conversion of in[0..in_len) into `encoding` (decode when `decode` is 1, else
    // encode) with results of at most out_size bytes. Returns the clean length, or -1 when no
    // strategy has a result at all; *errors receives every result's error flag.
    int32_t begin(int decode, const charconv_encoding* encoding, const uint8_t* in,
                  int32_t in_len, int32_t out_size, int32_t* errors);
    // The result under `strategy`, written to out (out_size bytes, as given to begin): its
    // length, or -1 when that strategy has none, and its error flag. Identical to the direct
    // conversion.
    int32_t result(int32_t strategy, uint8_t* out, int32_t* errors);

    // A 64-bit digest of everything the results of the current pass depend on (clean text, each
    // error's place and cached replacements, the flag): passes with equal digests give equal
    // results under every strategy. 0 when the pass has none (no result at all, or an error
    // whose replacements are not cached).
    uint64_t digest() const;

    // True when the result under `strategy` equals that of an earlier strategy in `among` (a
    // mask of strategies), which has a result: both replace every error of the pass with the
    // same bytes. With deduplication on, such a result repeats one already met.
    bool repeats(int32_t strategy, uint32_t among) const {
        return all_cached_ && (cache.alike(decode_ ? 0 : 1)[strategy] & among) != 0;
    }

    PassDigests single_digests;     // the decode and encode stages
    InputAlphabet alphabet;         // the current input's (or first step's), for the signatures
    PassDigests single_signatures;  // the signatures of the decode and encode stages' passes
    PassDigests transcode_signatures;  // those of the second steps, with their text's hash
    PassDigests transcode_digests;  // the second steps of the transcode stage

private:
    int decode_ = 0;
    const charconv_encoding* encoding_ = nullptr;
    const uint8_t* in_ = nullptr;
    int32_t in_len_ = 0;
    int32_t out_size_ = 0;
    int32_t clean_len_ = -1;
    int32_t errors_ = 0;
    int32_t all_cached_ = 0;  // 1 when every error's replacements are in the cache
    int32_t direct_ = 0;  // 1 when the log was incomplete: results come from direct conversions
    enum : int32_t { CLEAN_PAD = 16 };  // bytes allocated past clean_size_, read by 16-byte copies
    uint8_t* clean_ = nullptr;
    int32_t clean_size_ = 0;
    charconv_error_log log_{};
    // Each error of a pass whose replacements are all cached, as the rebuild reads it: where its
    // replacement goes, and its slot's first entry.
    struct PlanStep {
        uint32_t out_pos;
        uint32_t entry;  // slot * ReplacementCache::STRIDE
    };
    PlanStep* plan_ = nullptr;
    uint32_t refused_ = 0;  // bit s: strategy s refuses some error of the pass (all cached)

public:
    // Last: the small members above share the first huge page with the cache's busy start.
    ReplacementCache cache;
};

// The calling thread's strategy pass memory (created on first use).
StrategyPass& strategy_pass();
