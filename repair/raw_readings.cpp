// Raw bytes (a line that is not UTF-8) read in each encoding, the likelier first, and UTF-8
// with bytes of a legacy page mixed in.
#include "search_state.h"

#include <algorithm>
#include <iterator>

#include "accident_priors.h"
#include "registry.h"

namespace repair_search {

namespace {

// The weight of reading raw bytes in a page other than the file's.
int32_t other_than_file(const SearchPage& page) {
    Work& W = search_work();
    return W.file_page >= 0 && !W.input_utf8 && page.index != W.file_page ? PRIOR_OTHER_THAN_FILE
                                                                         : 0;
}

int32_t raw_decode_discount(int32_t accident) {
    return accident <= PRIOR_RAW_LEVEL ? accident - accident / 4 : 0;
}

}  // namespace

// Raw bytes read in each encoding (priced in full: the pages of Latin text differ in a few
// letters), and further layers from the cheapest few readings that still hold non-ASCII text.
void decode_all() {
    Work& W = search_work();
    const int32_t extra = W.input_utf8 ? PRIOR_DECODE_UTF8 : 0;
    // Only the chosen reading is wanted of bytes that are not UTF-8 (top 1): every reading of
    // them is held to the same margin, so the one written is the cheapest if it wins. A reading
    // dearer than the cheapest so far, and than both readings the next layer would go on from,
    // can change nothing, and is given up once priced past that. The likelier pages are read
    // first, so that the bound falls early; the readings are kept in the pages' own order, as
    // they would be read one after another.
    const bool pruned = W.top == 1 && !W.input_utf8;
    int32_t cheapest = COST_UNBOUNDED;
    for (size_t i = 1; i < W.cands.size(); i++) cheapest = std::min(cheapest, W.cands[i].cost);
    const int32_t listing_bound = W.bound;
    Cheapest costs;  // of the readings the next layer may go on from, by page
    W.decode_scores.resize(size_t(Pages.decode_count));
    ensure_room(W.input_len);
    // The file's page, when its raw lines were decided to be in one, before the others.
    int16_t order[std::size(Pages.decode_order)];
    std::copy(Pages.decode_order, Pages.decode_order + Pages.decode_count, order);
    for (int32_t k = 1; k < Pages.decode_count; k++)
        if (W.file_page >= 0 && Pages.decode[order[k]].index == W.file_page)
            std::rotate(order, order + k, order + k + 1);
    for (int32_t k = 0; k < Pages.decode_count; k++) {
        const int32_t p = order[k];
        const SearchPage& page = Pages.decode[p];
        DecodeScore& d = W.decode_scores[size_t(p)];
        d.len = -1;
        uint8_t* out = W.out.data();
        const int32_t n = decode_from(page, W.input, W.input_len, out, int32_t(W.out.size()));
        if (n <= 0) continue;
        RepairStep st[1] = {{OP_DECODE, 0, page.index}};
        if (pruned)
            W.bound = std::min(
                listing_bound,
                std::max(cheapest,
                         std::min(costs.count == LAYER_FANOUT ? costs.dearest() : COST_UNBOUNDED,
                                  cheapest + FANOUT_SLACK)));
        // Raw bytes of a legacy file are no accident: the page is whatever the file was saved
        // in, so the everyday pages weigh a quarter of their prior and the exotic sets all of it;
        // when the file's raw lines were decided to be in a page, any other weighs more.
        const int32_t raw = W.input_utf8 ? 0 : raw_decode_discount(page.accident);
        const bool kept = score_candidate(out, n, st, 1, extra - raw + other_than_file(page),
                                          nullptr, PRICE_FULL, pruned, &d.score);
        W.bound = listing_bound;
        if (!kept) continue;
        d.len = n;
        cheapest = std::min(cheapest, d.score.cost);
        // (Of such bytes only readings that hold non-ASCII text are kept, and the next layer
        // may go on from each.)
        if (!W.input_utf8 && !all_ascii(out, n)) costs.offer(p, d.score.cost, false);
    }
    Cheapest next;
    for (int32_t p = 0; p < Pages.decode_count; p++) {
        const DecodeScore& d = W.decode_scores[size_t(p)];
        if (d.len < 0) continue;
        // Read again: reading costs little beside pricing.
        uint8_t* out = W.out.data();
        decode_from(Pages.decode[p], W.input, W.input_len, out, int32_t(W.out.size()));
        RepairStep st[1] = {{OP_DECODE, 0, Pages.decode[p].index}};
        const int32_t k =
            keep_candidate(out, d.len, st, 1, d.score.cost, d.score.model, d.score.latin);
        if (!W.input_utf8 && !all_ascii(out, d.len) && d.score.cost <= cheapest + FANOUT_SLACK)
            next.offer(k);
    }
    next.mend_each(extra);
}

// UTF-8 with bytes of a legacy page mixed in: the well-formed sequences kept, every other byte
// read in the page.
void mixed_decode() {
    Work& W = search_work();
    for (int32_t p = 0; p < Pages.legacy_count; p++) {
        const SearchPage& page = Pages.legacy[p];
        if (!page.single_byte || page.accident > 600) continue;
        ensure_room(W.input_len);
        uint8_t* out = W.out.data();
        int32_t o = 0, sequences = 0;
        bool ok = true;
        for (int32_t i = 0; i < W.input_len && ok;) {
            int32_t used = 1;
            if (W.input[i] >= 0x80 &&
                charconv_utf8_decode(W.input + i, W.input_len - i, &used) != 0xFFFFFFFFu) {
                std::memcpy(out + o, W.input + i, size_t(used));
                o += used;
                i += used;
                sequences++;
                continue;
            }
            int32_t n = decode_single_byte(page.encoding, page.sloppy, W.input + i, 1, out + o);
            if (n < 0) ok = false;
            o += n;
            i += 1;
        }
        if (!ok || sequences == 0) continue;
        RepairStep st[1] = {{OP_DECODE, 1, page.index}};
        add_candidate(out, o, st, 1, other_than_file(page));
    }
}

}  // namespace repair_search
