// libFuzzer target of the repair engine: any bytes give a ranked result whose first reading is
// the line or a repair that undercuts it by the margin, every repair is well-formed UTF-8, and
// a line the fast path searches gets the same listing as from the full search.
// With REPAIR_FUZZ_FAST_PATH=1 in the environment it also checks that a line the fast path
// passes is one the full search leaves alone (a search for cost-model gaps rather than faults,
// so CI's timed run leaves it off).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "registry.h"
#include "repair.h"

// The readings of a result, with their costs and steps, as one string.
static std::string listing(const RepairResult& r) {
    std::string out;
    for (int32_t i = 0; i < r.count; i++) {
        const RepairCandidate& c = r.ranked[i];
        out.append(reinterpret_cast<const char*>(candidate_text(r, c)), size_t(c.len));
        out += ":" + std::to_string(c.cost) + ":" + std::to_string(c.nsteps);
        for (int32_t k = 0; k < c.nsteps; k++) out += "," + std::to_string(c.steps[k].encoding);
        out += "|";
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    static bool compare_fast_path = false;
    if (!ready) {
        const char* env = std::getenv("REPAIR_FUZZ_FAST_PATH");
        compare_fast_path = env != nullptr && std::strcmp(env, "1") == 0;
        for (int i = 0; encodings[i].descriptor.name != nullptr; i++) encodings[i].enabled = 1;
        repair_setup();
        ready = true;
    }
    if (size > 4096) return 0;
    const int32_t n = int32_t(size);
    RepairResult r = repair_line(data, n, 10);
    if (r.count < 1 || r.count > 10) std::abort();
    int32_t line_cost = -1;
    for (int32_t i = 0; i < r.count; i++) {
        const RepairCandidate& c = r.ranked[i];
        const uint8_t* text = candidate_text(r, c);
        if (c.nsteps == 0) {
            if (c.len != n || (n > 0 && std::memcmp(text, data, size_t(n)) != 0)) std::abort();
            line_cost = c.cost;
        } else if (c.len <= 0 || !charconv_is_valid_utf8(text, c.len) ||
                   (c.len == n && std::memcmp(text, data, size_t(n)) == 0)) {
            std::abort();
        }
    }
    // A repair chosen over the line costs its margin less than the line, if the line is listed.
    if (r.ranked[0].nsteps > 0 && line_cost >= 0 && !repair_wins(line_cost, r.ranked[0]))
        std::abort();
    // Where the fast path searched (the line is not passed unscored), it lists the same readings
    // at the same costs as the full search: what it leaves out could never be listed.
    if (!(r.count == 1 && r.ranked[0].nsteps == 0 && r.ranked[0].cost == 0)) {
        const std::string fast = listing(r);
        repair_use_fast_path(false);
        const std::string full = listing(repair_line(data, n, 10));
        repair_use_fast_path(true);
        if (fast != full) std::abort();
    }
    if (compare_fast_path && r.ranked[0].nsteps == 0) {
        repair_use_fast_path(false);
        RepairResult full = repair_line(data, n, 1);
        repair_use_fast_path(true);
        if (full.ranked[0].nsteps != 0) std::abort();
    }
    return 0;
}
