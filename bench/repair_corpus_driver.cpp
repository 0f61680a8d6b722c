// Repair corpus driver: top-1 and top-10 per garbling path, clean lines changed, and lines per
// second on one thread (all lines, and a typical mix of 19 clean lines to 1 garbled).
//
//   repair_corpus_driver [bench/corpus/repair_corpus.tsv] [--misses]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "registry.h"
#include "repair.h"

namespace {

// One corpus line. `path` is the garbling path, or "clean" for a line that repair should leave
// alone; the two texts are raw bytes, already out of hex.
struct Case {
    std::string path, original, garbled;
};

// Turns each pair of hex digits into one byte, so "C3A9" gives two bytes. An odd last character is
// dropped, and std::stoi throws on a pair without a hex digit.
std::string unhex(const std::string& h) {
    std::string s;
    for (size_t i = 0; i + 1 < h.size(); i += 2) s += char(std::stoi(h.substr(i, 2), nullptr, 16));
    return s;
}

// Repairs every line `rounds` times, asking for one candidate, and divides the lines handled by
// the elapsed wall time: 200 lines in 3 rounds taking 0.5 s give 1200.
double lines_per_second(const std::vector<const std::string*>& lines, int rounds) {
    auto start = std::chrono::steady_clock::now();
    size_t sink = 0;
    for (int r = 0; r < rounds; r++)
        for (const std::string* l : lines) {
            RepairResult res = repair_line(reinterpret_cast<const uint8_t*>(l->data()),
                                           int32_t(l->size()), 1);
            sink += size_t(res.ranked[0].len);
        }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Makes the sum of lengths count towards the program's output, so the repair calls cannot be
    // dropped as unused.
    if (sink == 0) std::puts("");
    return double(lines.size()) * rounds / s;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = "bench/corpus/repair_corpus.tsv";
    bool misses = false;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--misses") == 0) misses = true;
        else path = argv[i];
    }
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "Can't open: %s\n", path);
        return 1;
    }
    std::vector<Case> cases;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        // The fields are path, original and garbled, parted by tabs, the last two in hex. For
        // "clean", "41", "41" the tabs are at 5 and 8, so the original is the 2 characters from 6.
        // Both tabs must be present.
        size_t a = line.find('\t'), b = line.find('\t', a + 1);
        cases.push_back({line.substr(0, a), unhex(line.substr(a + 1, b - a - 1)),
                         unhex(line.substr(b + 1))});
    }
    // Every registry entry is switched on before repair_setup, so that setup already finds the
    // full set enabled.
    for (int i = 0; encodings[i].descriptor.name != nullptr; i++) encodings[i].enabled = 1;
    repair_setup();

    struct Tally {
        int n = 0, top1 = 0, top10 = 0;
    };
    // An ordered map, so the report lists the paths sorted by name.
    std::map<std::string, Tally> by_path;
    Tally garbled_all;
    int clean_changed = 0, clean_n = 0;
    for (const Case& c : cases) {
        RepairResult r = repair_line(reinterpret_cast<const uint8_t*>(c.garbled.data()),
                                     int32_t(c.garbled.size()), 10);
        // Builds the string from pointer and length, so the comparisons below cover all bytes,
        // zero bytes included. It refers to `r` and must not outlive this pass of the loop.
        auto text = [&](int i) {
            return std::string(reinterpret_cast<const char*>(candidate_text(r, r.ranked[i])),
                               size_t(r.ranked[i].len));
        };
        // Clean lines are judged on the first candidate alone and stay out of the tallies, so they
        // cannot raise the garbled hit rates.
        if (c.path == "clean") {
            clean_n++;
            if (text(0) != c.original) {
                clean_changed++;
                std::printf("CLEAN CHANGED: %s -> %s\n", c.original.c_str(), text(0).c_str());
            }
            continue;
        }
        Tally& t = by_path[c.path];
        bool hit1 = text(0) == c.original, hit10 = false;
        // Looks at the candidates actually returned, which may be fewer than the 10 asked for.
        for (int i = 0; i < r.count; i++) hit10 = hit10 || text(i) == c.original;
        t.n++;
        t.top1 += hit1;
        t.top10 += hit10;
        garbled_all.n++;
        garbled_all.top1 += hit1;
        garbled_all.top10 += hit10;
        if (misses && !hit1)
            std::printf("MISS %s: %s -> %s (want %s)\n", c.path.c_str(), c.garbled.c_str(),
                        text(0).c_str(), c.original.c_str());
    }
    std::printf("%-28s %6s %7s %7s\n", "path", "lines", "top-1", "top-10");
    for (const auto& [name, t] : by_path)
        std::printf("%-28s %6d %6.1f%% %6.1f%%\n", name.c_str(), t.n, 100.0 * t.top1 / t.n,
                    100.0 * t.top10 / t.n);
    std::printf("%-28s %6d %6.1f%% %6.1f%%\n", "ALL GARBLED", garbled_all.n,
                100.0 * garbled_all.top1 / garbled_all.n,
                100.0 * garbled_all.top10 / garbled_all.n);
    std::printf("clean lines changed: %d of %d\n", clean_changed, clean_n);

    // These lists point into `cases`, which must not grow or be reordered from here on.
    std::vector<const std::string*> all, mix;
    std::vector<const std::string*> clean, garbled;
    for (const Case& c : cases) {
        all.push_back(&c.garbled);
        (c.path == "clean" ? clean : garbled).push_back(&c.garbled);
    }
    for (size_t i = 0; i < garbled.size(); i++) {
        for (int k = 0; k < 19; k++) mix.push_back(clean[(i * 19 + size_t(k)) % clean.size()]);
        mix.push_back(garbled[i]);
    }
    std::printf("lines/s on one thread: typical mix (19 clean : 1 garbled) %.0f, every line %.0f, "
                "garbled only %.0f\n",
                lines_per_second(mix, 3), lines_per_second(all, 3), lines_per_second(garbled, 3));
    return 0;
}
