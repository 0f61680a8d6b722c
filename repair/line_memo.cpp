// The per-thread memo of repaired lines: a direct-mapped table of fixed slots, allocated once per
// thread on first use, so a lookup or a store allocates nothing.
#include "line_memo.h"

#include <atomic>
#include <cstring>
#include <memory>

namespace {

constexpr int32_t SLOTS = 1024;
constexpr int32_t SLOT_BYTES = 768;  // the line, then the arena of its readings
constexpr int32_t SLOT_READINGS = 12;

struct Slot {
    uint64_t hash;
    uint32_t generation;  // 0: empty
    int32_t len, top, utf8, arena_len, count;
    RepairCandidate readings[SLOT_READINGS];
    uint8_t bytes[SLOT_BYTES];
};

std::atomic<uint32_t> Generation{1};
thread_local std::unique_ptr<Slot[]> Memo;

uint64_t hash_of(const uint8_t* s, int32_t n, int32_t top) {
    uint64_t h = 1469598103934665603ull ^ uint64_t(uint32_t(top));
    for (int32_t i = 0; i < n; i++) h = (h ^ s[i]) * 1099511628211ull;
    return h;
}

}  // namespace

bool line_memo_find(const uint8_t* line, int32_t len, int32_t top, std::vector<uint8_t>& arena,
                    std::vector<RepairCandidate>& cands, int32_t* utf8) {
    if (!Memo || len > SLOT_BYTES) return false;
    const uint64_t h = hash_of(line, len, top);
    const Slot& s = Memo[h % SLOTS];
    if (s.generation != Generation.load(std::memory_order_relaxed) || s.hash != h ||
        s.len != len || s.top != top || std::memcmp(s.bytes, line, size_t(len)) != 0)
        return false;
    arena.assign(s.bytes, s.bytes + s.arena_len);
    cands.assign(s.readings, s.readings + s.count);
    *utf8 = s.utf8;
    return true;
}

void line_memo_store(const uint8_t* line, int32_t len, int32_t top,
                     const std::vector<uint8_t>& arena, const std::vector<RepairCandidate>& cands,
                     int32_t utf8) {
    // The slot keeps the line, then the text of each reading but the line's own.
    int32_t need = len;
    for (const RepairCandidate& c : cands) need += c.nsteps > 0 ? c.len : 0;
    if (need > SLOT_BYTES || int32_t(cands.size()) > SLOT_READINGS) return;
    if (!Memo) Memo.reset(new Slot[SLOTS]());
    const uint64_t h = hash_of(line, len, top);
    Slot& s = Memo[h % SLOTS];
    s.hash = h;
    s.generation = Generation.load(std::memory_order_relaxed);
    s.len = len;
    s.top = top;
    s.utf8 = utf8;
    s.count = int32_t(cands.size());
    if (len > 0) std::memcpy(s.bytes, line, size_t(len));
    int32_t at = len;
    for (size_t i = 0; i < cands.size(); i++) {
        RepairCandidate c = cands[i];
        if (c.nsteps == 0) {
            c.offset = 0;
        } else {
            if (c.len > 0) std::memcpy(s.bytes + at, arena.data() + c.offset, size_t(c.len));
            c.offset = at;
            at += c.len;
        }
        s.readings[i] = c;
    }
    s.arena_len = at;
}

void line_memo_forget_all() { Generation.fetch_add(1, std::memory_order_relaxed); }
