// The repair engine: finds how a line was garbled and ranks the readings that undo it.
#pragma once

#include <cstdint>

#include "charconv.h"
#include "decision.h"

enum : int32_t {
    REPAIR_MAX_STEPS = 3,
    COST_UNBOUNDED = INT32_MAX / 4,
};

enum RepairOp : uint8_t {
    OP_DECODE = 0,  // the bytes read as the encoding
    OP_ENCODE = 1,  // the text written into the encoding, the bytes read as UTF-8 (or as the
                    // next step's encoding)
};

struct RepairStep {
    uint8_t op;        // a RepairOp
    uint8_t partial;   // 1 when only part of the line went through this step
    int16_t encoding;  // index in the registry
};

// One reading of a line. Its text lives in the engine's per-thread arena until the next call.
struct RepairCandidate {
    int32_t offset;   // of its text in the arena
    int32_t len;
    int32_t cost;     // hundredths of a bit: the text under its best model, plus the priors
                      // of the steps; lower is likelier
    int32_t nsteps;   // 0 for the line itself
    int16_t model;    // the text model that fits it best (text_model_name)
    RepairStep steps[REPAIR_MAX_STEPS];
    uint8_t latin;    // for a mend through a double-byte set: 1 when most of its letters are
                      // Latin, three or more of them ASCII
};

// Hundredths of a bit a repair must undercut the line itself by, measured on clean text so that
// none of it changes (tools/tune_repair.py): mending UTF-8 that was read in a wrong set (every
// step writes the text back into a set) through single-byte sets; the same through a double-byte
// set (GBK, Big5, Shift_JIS, EUC-KR...) into Latin text (three ASCII letters or more), where the
// ideographs or syllables of the accident stand out among Latin words; through a double-byte
// set into any other text, where a few rare ideographs can read as a short word of an alphabet;
// legacy text of a DOS or Mac Western page (CP437, CP850, MacRoman) shown as another page, whose
// letters stand where Windows-1252 has a no-break space, quotes and dashes, so that clean text
// reads as such more often; text of one Cyrillic page shown as another, whose letters stand in
// the other case (KOI8-R's lowercase where Windows-1251 has its capitals), so that a clean line
// in capitals reads as lowercase letters the models like better; and every other reading (legacy
// text shown in another page, raw bytes). The C1 controls of Windows-1252 text read as Latin-1
// are read back with the first margin.
constexpr int32_t REPAIR_MARGIN_MEND = REPAIR_DECISION_MARGIN_MEND;
constexpr int32_t REPAIR_MARGIN_MEND_WIDE_LATIN = REPAIR_DECISION_MARGIN_MEND_WIDE_LATIN;
constexpr int32_t REPAIR_MARGIN_MEND_WIDE = REPAIR_DECISION_MARGIN_MEND_WIDE;
constexpr int32_t REPAIR_MARGIN_DOS_MAC = REPAIR_DECISION_MARGIN_DOS_MAC;
constexpr int32_t REPAIR_MARGIN_CYRILLIC = REPAIR_DECISION_MARGIN_CYRILLIC;
constexpr int32_t REPAIR_MARGIN = REPAIR_DECISION_MARGIN;

// The margin of a repair's kind.
int32_t repair_margin(const RepairCandidate& c);

// True when the repair replaces a line of that cost.
inline bool repair_wins(int32_t line_cost, const RepairCandidate& c) {
    return c.nsteps > 0 && c.cost <= line_cost - repair_margin(c);
}

// The reading to write, of the line itself (c[0]) and its repairs (c[1..n), by ascending cost):
// the cheapest repair that wins, or 0 for the line.
int32_t repair_choice(const RepairCandidate* c, int32_t n);

struct RepairResult {
    const uint8_t* arena;
    const RepairCandidate* ranked;  // best first; ranked[0] is the chosen reading
    int32_t count;                  // at least 1
    int32_t input_utf8;             // 1 when the line is well-formed UTF-8
};

// Prepares the engine for the registry's enabled encodings: character table, reverse maps and
// accident costs. Call once before any worker starts.
void repair_setup();

// What the search tries.
enum RepairScope : int32_t {
    REPAIR_ALL = 0,
    // Only UTF-8 that was read in a wrong set: for text already converted from the encoding its
    // file was decided to be in, whose other readings that decision ruled out. A line no page
    // could mend is passed without scoring (its cost given as 0).
    REPAIR_MENDS = 1,
};

// Finds and ranks the readings of one line, keeping at most `top` (at least 1). The result
// points into this thread's working memory and stays valid until its next call. The line itself
// is among the candidates; a repair is chosen only when it wins (repair_choice).
// With REPAIR_MENDS, `page` (a registry index, or -1 for every page) is the set the text was
// converted from: mojibake in such text was read in that set, and only it is mended through.
// `file_page` (a registry index, or -1) is the legacy set the lines of the line's file that are
// not UTF-8 were decided to be in, from all of them: a line that is not UTF-8 read in another
// set weighs PRIOR_OTHER_THAN_FILE more.
RepairResult repair_line(const uint8_t* line, int32_t len, int32_t top,
                         RepairScope scope = REPAIR_ALL, int32_t page = -1,
                         int32_t file_page = -1);

// Turns the fast path for clean-looking lines off (tests compare it with the full search) or
// back on (the default). Not thread-safe: set it before any worker starts.
void repair_use_fast_path(bool on);

// The text of a candidate.
inline const uint8_t* candidate_text(const RepairResult& r, const RepairCandidate& c) {
    return r.arena + c.offset;
}

// Writes what happened to the line, as a short English sentence, NUL-terminated, into buf
// (room for size bytes). Returns its length (cut to fit).
int32_t repair_explain(const RepairCandidate& c, int32_t input_utf8, char* buf, int32_t size);

// The canonical name of a step's encoding.
const char* repair_encoding_name(const RepairStep& step);
