// UTF-8 read in a wrong page, mended layer by layer: each page a UTF-8 text can be misread in,
// and the cheapest readings of each layer mended again.
#include "search_state.h"

#include "accident_priors.h"
#include "registry.h"

namespace repair_search {

namespace {

// True when mend page p cannot turn the text into another (not in `possible`), is not the one
// page mended through, or is not the page that mended part of the text in the layer before.
// What a partial mend left of the text did not read as UTF-8 in that page, so only the
// characters it made can hold another layer of the same accident (`cafÃ©` beside a clean `é`);
// any other page would read two accidents into one line.
bool page_passed_over(int32_t p, uint64_t possible, int32_t partial_page) {
    Work& W = search_work();
    const SearchPage& page = Pages.mend[p];
    return (p < 64 && ((possible >> p) & 1) == 0) ||
           (W.only_page >= 0 && page.index != W.only_page) ||
           (partial_page >= 0 && page.index != partial_page);
}

}  // namespace

void mend_layers(int32_t from, const RepairStep* steps, int32_t nsteps, int32_t extra,
                 bool marks) {
    Work& W = search_work();
    if (nsteps >= REPAIR_MAX_STEPS) return;
    Cheapest next;
    RepairStep st[REPAIR_MAX_STEPS];
    if (nsteps > 0) std::memcpy(st, steps, sizeof(RepairStep) * size_t(nsteps));
    // The source is copied out of the arena, which moves as it grows.
    const uint8_t* src = from < 0 ? W.input : W.arena.data() + W.cands[size_t(from)].offset;
    const int32_t len = from < 0 ? W.input_len : W.cands[size_t(from)].len;
    std::vector<uint8_t>& text = W.source[nsteps];
    text.assign(src, src + len);
    ensure_room(len);
    const bool ready = from < 0 && W.line_split_ready;
    const MendText split = ready ? W.line_split : mend_prepare(text.data(), len);
    const uint64_t possible =
        !FastPath ? ~uint64_t(0) : ready ? W.line_possible : mend_pages_possible(split);
    W.line_split_ready = false;
    const int32_t partial_page =
        nsteps > 0 && steps[nsteps - 1].partial ? steps[nsteps - 1].encoding : -1;
    for (int32_t p = 0, nbsp = MEND_NBSP_SPACE; p < Pages.mend_count;) {
        const SearchPage& page = Pages.mend[p];
        if (page_passed_over(p, possible, partial_page)) {
            p++;
            continue;
        }
        MendResult m = page.single_byte ? mend_single_byte(page.encoding, page.sloppy, split,
                                                           W.out.data(), nbsp, marks)
                                        : mend_runs(page.encoding, text.data(), len, W.out.data(),
                                                    W.scratch.data(), int32_t(W.scratch.size()));
        // A lost no-break space is read both ways: as the space it became, and dropped.
        if (nbsp == MEND_NBSP_SPACE && page.single_byte && (m.lost_nbsp > 0 || m.drop_chance)) {
            nbsp = MEND_NBSP_DROPPED;
        } else {
            nbsp = MEND_NBSP_SPACE;
            p++;
        }
        if (m.len < 0) continue;
        st[nsteps] = {OP_ENCODE, uint8_t(m.kept > 0), page.index};
        int32_t k = add_candidate(W.out.data(), m.len, st, nsteps + 1,
                                  extra + m.lost_nbsp * PRIOR_LOST_NBSP + m.lossy * PRIOR_LOSSY +
                                      (m.kept > 0 ? PRIOR_PARTIAL : 0));
        if (k < 0 || m.repaired == 0 || nsteps + 1 >= REPAIR_MAX_STEPS ||
            all_ascii(W.arena.data() + W.cands[size_t(k)].offset, W.cands[size_t(k)].len))
            continue;
        next.offer(k, m.lossy > 0);
    }
    next.mend_each(extra);
}

// True when some everyday page the search mends through would turn the line into another text
// without taking a no-break space as lost: the cheap test of REPAIR_MENDS, before anything is
// scored (an exotic set or a lost no-break space alone never outweighs its prior on such text).
bool any_mend(const uint8_t* line, int32_t len) {
    Work& W = search_work();
    ensure_room(len);
    const MendText split = mend_prepare(line, len);
    const uint64_t possible = FastPath ? mend_pages_possible(split) : ~uint64_t(0);
    for (int32_t p = 0; p < Pages.mend_count; p++) {
        const SearchPage& page = Pages.mend[p];
        if ((page.accident >= PRIOR_EXOTIC && W.only_page < 0) || page_passed_over(p, possible, -1))
            continue;
        const MendResult m =
            page.single_byte
                ? mend_single_byte(page.encoding, page.sloppy, split, W.out.data(), MEND_NBSP_NONE)
                : mend_runs(page.encoding, line, len, W.out.data(), W.scratch.data(),
                            int32_t(W.scratch.size()));
        // A reading counts when add_candidate would keep it: not empty, not the line itself,
        // not all ASCII.
        if (m.len > 0 && !(m.len == len && std::memcmp(W.out.data(), line, size_t(len)) == 0) &&
            !all_ascii(W.out.data(), m.len))
            return true;
    }
    return false;
}

}  // namespace repair_search
