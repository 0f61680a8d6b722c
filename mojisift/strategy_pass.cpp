// Strategy results rebuilt from one logged conversion, with the replacements cached per input.
#include "strategy_pass.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "huge_pages.h"

ReplacementCache::ReplacementCache() : used_(0), arena_used_(0), input_count_(0) {
    std::memset(keys_, 0, sizeof keys_);
    start_input();
}

void ReplacementCache::clear() {
    for (int32_t s = 0; s < used_; s++) keys_[where_[s]] = 0;
    used_ = 0;
    arena_used_ = 0;
}

// The first min(n, 16) bytes at p as two words, the bytes past n cleared (room to read 16).
static void load_sixteen(const uint8_t* p, int32_t n, uint64_t* lo, uint64_t* hi) {
    std::memcpy(lo, p, 8);
    std::memcpy(hi, p + 8, 8);
    if (n < 8) *lo &= (uint64_t{1} << (8 * n)) - 1;
    if (n < 16) *hi &= n <= 8 ? 0 : (uint64_t{1} << (8 * (n - 8))) - 1;
}

// A fingerprint of n bytes (room to read 16): the first sixteen and n; equal bytes give equal
// fingerprints.
static uint64_t fingerprint(const uint8_t* p, int32_t n) {
    uint64_t lo, hi;
    load_sixteen(p, n, &lo, &hi);
    return (lo * 0x9E3779B97F4A7C15ULL) ^ (hi * 0xC2B2AE3D27D4EB4FULL) ^ uint64_t(n);
}

void ReplacementCache::start_input() {
    if (used_ * 2 > SLOTS || used_ * 4 > TABLE || arena_used_ * 2 > ARENA) clear();
    input_count_++;
    if (input_count_ == 0) {  // wrapped: the marks of old inputs could match again
        for (int32_t s = 0; s < SLOTS; s++) input_[s] = 0;
        input_count_ = 1;
    }
    for (int32_t s = 0; s < STRATEGIES; s++) alike_[0][s] = alike_[1][s] = (uint32_t{1} << s) - 1;
}

// Whether a[0..n) equals b[0..n); both have room to read 16 bytes.
static bool same_bytes(const uint8_t* a, const uint8_t* b, int32_t n) {
    if (n > 16) return std::memcmp(a, b, size_t(n)) == 0;
    uint64_t a0, a1, b0, b1;
    load_sixteen(a, n, &a0, &a1);
    load_sixteen(b, n, &b0, &b1);
    return a0 == b0 && a1 == b1;
}

void ReplacementCache::group_alike(const Entry* entries, int32_t count, uint32_t* same) const {
    // Replacements grouped by a fingerprint of their length and bytes in a small hash table,
    // each one compared byte by byte with the first of the group its fingerprint finds.
    constexpr int32_t BUCKETS = 64;
    uint64_t print[BUCKETS];
    int8_t first[BUCKETS];  // the group's first strategy; -1 = empty bucket
    uint32_t members[BUCKETS];
    int8_t bucket_of[STRATEGIES];
    std::memset(first, -1, sizeof first);
    for (int32_t s = 0; s < count; s++) {
        const int32_t len = entry_length(entries[s]);
        bucket_of[s] = -1;
        if (len < 0) continue;  // refused: like no other
        const uint8_t* const bytes = arena_ + entry_offset(entries[s]);
        const uint64_t p = fingerprint(bytes, len);
        uint32_t b = static_cast<uint32_t>(p >> 58);
        while (first[b] >= 0 && (print[b] != p || entry_length(entries[first[b]]) != len ||
                                 !same_bytes(arena_ + entry_offset(entries[first[b]]), bytes, len)))
            b = (b + 1) & (BUCKETS - 1);
        if (first[b] < 0) {
            print[b] = p;
            first[b] = int8_t(s);
            members[b] = 0;
        }
        members[b] |= uint32_t{1} << s;
        bucket_of[s] = int8_t(b);
    }
    for (int32_t s = 0; s < STRATEGIES; s++)
        same[s] = s < count && bucket_of[s] >= 0 ? members[bucket_of[s]] & ((uint32_t{1} << s) - 1) : 0;
}

int32_t ReplacementCache::slot_of(const charconv_error_site& site, const uint8_t* in) {
    // The key: form, then the value; an invalid sequence (encode, 0xFFFFFFFF) by its bytes.
    const int encode = site.form == CHARCONV_SITE_ENCODE;
    uint64_t key = uint64_t{site.form} << 60 | uint64_t{1} << 58;
    if (encode && site.value == 0xFFFFFFFF) {
        uint32_t packed = 0;
        for (int32_t k = 0; k < site.len && k < 4; k++) packed = packed << 8 | in[site.in_pos + k];
        key |= uint64_t{1} << 59 | uint64_t{site.len} << 32 | packed;
    } else {
        key |= site.value;
    }
    uint32_t i = static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - TABLE_BITS));
    int32_t slot = -1;
    while (keys_[i] != 0) {
        if (keys_[i] == key) {
            slot = slots_[i];
            break;
        }
        i = (i + 1) & (TABLE - 1);
    }
    const int32_t count = encode ? 28 : 18;
    if (slot < 0) {
        // New: ask every strategy of the site's form once.
        if (used_ >= SLOTS || used_ * 2 >= TABLE || arena_used_ + count * 64 > ARENA) return -1;
        slot = used_++;
        uint32_t* const cells = cells_ + slot * STRIDE;
        uint32_t refused = 0;
        for (int32_t s = 0; s < count; s++) {
            const int32_t len = charconv_site_replacement(site, in, s, arena_ + arena_used_);
            cells[s] = uint32_t(arena_used_) << 8 | uint8_t(len);
            if (len > 0) arena_used_ += len;
            if (len < 0) refused |= uint32_t{1} << s;
        }
        refused_[slot] = refused;
        group_alike(cells, count, cells + STRATEGIES);
        keys_[i] = key;
        slots_[i] = slot;
        where_[slot] = i;
        input_[slot] = 0;
    }
    if (input_[slot] != input_count_) {
        // First use in this input: the strategies of its direction that agree so far agree
        // still if they replace this site alike (a refusal agreeing with nothing).
        input_[slot] = input_count_;
        uint32_t* const alike = alike_[encode];
        const uint32_t* const same = cells_ + slot * STRIDE + STRATEGIES;
        for (int32_t s = 0; s < STRATEGIES; s++) alike[s] &= same[s];
    }
    return slot;
}

int32_t StrategyPass::begin(int decode, const charconv_encoding* encoding, const uint8_t* in,
                            int32_t in_len, int32_t out_size, int32_t* errors) {
    decode_ = decode;
    encoding_ = encoding;
    in_ = in;
    in_len_ = in_len > 0 ? in_len : 0;
    out_size_ = out_size;
    direct_ = 0;
    // Every error consumes at least one input byte: one site per input byte is room enough.
    if (log_.capacity < in_len_ + 1 || clean_size_ < out_size) {
        const int32_t cap = log_.capacity < in_len_ + 1 ? in_len_ + 1 : log_.capacity;
        const int32_t size = clean_size_ < out_size ? out_size : clean_size_;
        auto* sites = static_cast<charconv_error_site*>(
            std::realloc(log_.sites, sizeof(charconv_error_site) * size_t(cap)));
        auto* plan = static_cast<PlanStep*>(std::realloc(plan_, sizeof(PlanStep) * size_t(cap)));
        if (plan != nullptr) plan_ = plan;
        if (sites != nullptr && plan != nullptr) log_.sites = sites, log_.capacity = cap;
        else if (sites != nullptr) log_.sites = sites;  // the old capacity stands: plan_ has it
        auto* clean = static_cast<uint8_t*>(std::realloc(clean_, size_t(size > 0 ? size : 1) + CLEAN_PAD));
        if (clean != nullptr) clean_ = clean, clean_size_ = size;
        if (sites == nullptr || plan == nullptr || clean == nullptr) {
            direct_ = 1;
            clean_len_ = 0;
            *errors = 1;  // each direct conversion reports its own
            return 0;
        }
    }
    clean_len_ = decode ? charconv_decode_logged(encoding, in, in_len, clean_, out_size, &log_, errors)
                        : charconv_encode_logged(encoding, in, in_len, clean_, out_size, &log_, errors);
    errors_ = *errors;
    if (clean_len_ >= 0 && log_.overflow) direct_ = 1;
    all_cached_ = 0;
    if (clean_len_ >= 0 && !direct_) {
        int32_t cached = 1;
        uint32_t refused = 0;
        for (int32_t k = 0; k < log_.count; k++) {
            const int32_t slot = cache.slot_of(log_.sites[k], in);
            log_.sites[k].slot = slot;
            if (slot < 0) {
                cached = 0;
                continue;
            }
            plan_[k] = PlanStep{uint32_t(log_.sites[k].out_pos), uint32_t(slot * ReplacementCache::STRIDE)};
            refused |= cache.refused(slot);
        }
        all_cached_ = cached;
        refused_ = refused;
    }
    return clean_len_;
}

// Copies n bytes sixteen at a time, writing (and reading) up to 16 bytes past them, 16 when n is
// 0; no call, so the caller's loop keeps its registers.
static inline void copy_in_sixteens(uint8_t* to, const uint8_t* from, size_t n) {
    std::memcpy(to, from, 16);
    for (size_t k = 16; k < n; k += 16) std::memcpy(to + k, from + k, 16);
}

int32_t StrategyPass::result(int32_t strategy, uint8_t* out, int32_t* errors) {
    // Without a complete log, or for an index outside the tables (only the library knows what
    // each codec makes of such an index), the conversion itself answers.
    if (direct_ || strategy < 0 || strategy >= (decode_ ? 18 : 28)) {
        *errors = 0;
        return decode_ ? charconv_decode(encoding_, in_, in_len_, out, out_size_, strategy, errors)
                       : charconv_encode(encoding_, in_, in_len_, out, out_size_, strategy, errors);
    }
    if (clean_len_ < 0) return -1;
    *errors = errors_;
    // Everything in locals: the stores to out could otherwise alias every member.
    const charconv_error_site* const sites = log_.sites;
    const int32_t count = log_.count;
    const uint8_t* const clean = clean_;
    const int32_t out_size = out_size_;
    int32_t pos = 0;
    int32_t from = 0;
    if (all_cached_ && (refused_ >> strategy & 1)) return -1;
    if (all_cached_ && int64_t(out_size) - clean_len_ >= int64_t(count) * (64 + 16) + 16) {
        // Room for the longest replacement (64 bytes) and a 16-byte copy's excess at every
        // error and at the end: no bound to check on the way. No strategy here refuses an error.
        const ReplacementCache::Entry* const entries = cache.entries() + strategy;
        const uint8_t* const arena = cache.arena();
        const uint8_t* from = clean;
        uint8_t* to = out;
        for (const PlanStep *step = plan_, *const end = plan_ + count; step != end; ++step) {
            const uint8_t* const at = clean + step->out_pos;
            const ReplacementCache::Entry e = entries[step->entry];
            const size_t run = static_cast<size_t>(at - from);
            const size_t n = static_cast<uint32_t>(ReplacementCache::entry_length(e));
            const uint8_t* const bytes = arena + ReplacementCache::entry_offset(e);
            copy_in_sixteens(to, from, run);
            copy_in_sixteens(to + run, bytes, n);
            to += run + n;
            from = at;
        }
        const size_t run = static_cast<size_t>(clean + clean_len_ - from);
        copy_in_sixteens(to, from, run);  // the clean text has 16 bytes of room past its end
        return static_cast<int32_t>(to + run - out);
    } else if (all_cached_) {
        const ReplacementCache::Entry* const entries = cache.entries() + strategy;
        const uint8_t* const arena = cache.arena();
        for (int32_t k = 0; k < count; k++) {
            const ReplacementCache::Entry e = entries[sites[k].slot * ReplacementCache::STRIDE];
            const int32_t n = ReplacementCache::entry_length(e);
            if (n < 0) return -1;
            const int32_t at = sites[k].out_pos;
            const int32_t run = at - from;
            const int32_t room = out_size - pos;
            if (run + n > room) return -1;
            const uint8_t* const bytes = arena + ReplacementCache::entry_offset(e);
            if (run <= 16 && n <= 16 && room >= run + n + 16) {
                // Short pieces, as most are: whole 16-byte copies, the excess overwritten next
                // (the clean text has 16 bytes of room past its end).
                std::memcpy(out + pos, clean + from, 16);
                std::memcpy(out + pos + run, bytes, 16);
            } else {
                std::memcpy(out + pos, clean + from, static_cast<size_t>(run));
                std::memcpy(out + pos + run, bytes, static_cast<size_t>(n));
            }
            pos += run + n;
            from = at;
        }
    } else {
        uint8_t piece[64 + 16];
        for (int32_t k = 0; k < count; k++) {
            const charconv_error_site& site = sites[k];
            const uint8_t* bytes = piece;
            const int32_t n = site.slot >= 0 ? cache.get(site.slot, strategy, &bytes)
                                             : charconv_site_replacement(site, in_, strategy, piece);
            if (n < 0) return -1;
            const int32_t run = site.out_pos - from;
            if (run + n > out_size - pos) return -1;
            std::memcpy(out + pos, clean + from, static_cast<size_t>(run));
            std::memcpy(out + pos + run, bytes, static_cast<size_t>(n));
            pos += run + n;
            from = site.out_pos;
        }
    }
    const int32_t run = clean_len_ - from;
    if (run > out_size - pos) return -1;
    if (run > 0) std::memcpy(out + pos, clean + from, static_cast<size_t>(run));
    return pos + run;
}

uint64_t StrategyPass::digest() const {
    if (direct_ || clean_len_ < 0) return 0;
    uint64_t h = XXH3_64bits_withSeed(clean_, size_t(clean_len_), uint64_t(errors_) + 1);
    for (int32_t k = 0; k < log_.count; k++) {
        const charconv_error_site& site = log_.sites[k];
        if (site.slot < 0) return 0;
        h = (h ^ (uint64_t(uint32_t(site.out_pos)) << 32 | uint32_t(site.slot))) * 0x9E3779B97F4A7C15ULL;
        h ^= h >> 29;
    }
    return h != 0 ? h : 1;
}

bool PassDigests::seen(uint64_t d) {
    if (2 * (count_ + 1) > size_ && !grow()) return false;
    uint32_t i = static_cast<uint32_t>(d ^ d >> 32) & (size_ - 1);
    while (slots_[i] != 0) {
        if (slots_[i] == d) return true;
        i = (i + 1) & (size_ - 1);
    }
    slots_[i] = d;
    if (count_ < LOGGED) filled_[count_] = i;
    count_++;
    return false;
}

void PassDigests::clear() {
    // The table grows only past 256 digests (half of its first 512 slots), so the logged slots
    // are where they were recorded.
    if (count_ > LOGGED) {
        std::memset(slots_, 0, sizeof(uint64_t) * size_);
    } else {
        for (uint32_t k = 0; k < count_; k++) slots_[filled_[k]] = 0;
    }
    count_ = 0;
}

bool PassDigests::grow() {
    const uint32_t size = size_ ? size_ * 2 : 512;
    auto* slots = static_cast<uint64_t*>(std::calloc(size, sizeof(uint64_t)));
    if (slots == nullptr) return false;
    for (uint32_t k = 0; k < size_; k++) {
        if (slots_[k] == 0) continue;
        uint32_t i = static_cast<uint32_t>(slots_[k] ^ slots_[k] >> 32) & (size - 1);
        while (slots[i] != 0) i = (i + 1) & (size - 1);
        slots[i] = slots_[k];
    }
    std::free(slots_);
    slots_ = slots;
    size_ = size;
    return true;
}

namespace {

// The pass memory of a thread lies on huge pages: its tables are written all over.
struct PassRelease {
    void operator()(StrategyPass* pass) const {
        pass->~StrategyPass();
        huge_free(pass, sizeof(StrategyPass));
    }
};

}  // namespace

StrategyPass& strategy_pass() {
    thread_local std::unique_ptr<StrategyPass, PassRelease> pass;
    if (!pass) {
        void* memory = huge_alloc(sizeof(StrategyPass));
        if (memory == nullptr) throw std::bad_alloc();
        pass.reset(new (memory) StrategyPass);
    }
    return *pass;
}
