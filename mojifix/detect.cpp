// --detect: reads a sample of each file and writes the ranked readings of its bytes.
#include "detect.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "output.h"
#include "registry.h"
#include "repair_detect.h"

namespace {
constexpr size_t SAMPLE = 1 << 20;  // bytes read from each file
constexpr int32_t SHOWN = 5;
}  // namespace

int detect_files(int count, char** paths) {
    if (count == 0) {
        std::fputs("mojifix: --detect needs at least one FILE\n", stderr);
        return 1;
    }
    int status = 0;
    std::vector<uint8_t> buf(SAMPLE);
    for (int i = 0; i < count; i++) {
        FILE* f = std::strcmp(paths[i], "-") == 0 ? stdin : std::fopen(paths[i], "rb");
        if (f == nullptr) {
            std::fprintf(stderr, "Can't open: %s\n", paths[i]);
            status = 1;
            continue;
        }
        size_t n = std::fread(buf.data(), 1, buf.size(), f);
        bool failed = std::ferror(f);
        bool cut = n == buf.size() && !std::feof(f);
        if (f != stdin) std::fclose(f);
        if (failed) {
            std::fprintf(stderr, "Read error: %s\n", paths[i]);
            status = 1;
            continue;
        }
        // A sample cut short ends at its last line end, so no reading sees half a character.
        if (cut) {
            while (n > 0 && buf[n - 1] != '\n') n--;
            if (n == 0) n = buf.size();
        }
        DetectGuess guesses[SHOWN];
        int32_t k = detect_encodings(buf.data(), int32_t(n), guesses, SHOWN);
        std::printf("%s:\n", paths[i]);
        for (int32_t g = 0; g < k; g++)
            std::printf("  %6d.%02d  %s\n", guesses[g].cost / 100, guesses[g].cost % 100,
                        encodings[guesses[g].encoding].descriptor.name);
        if (k == 0) std::printf("  (no encoding reads it cleanly)\n");
    }
    output_close();
    return status;
}
