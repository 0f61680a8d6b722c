// mojifix's command line: option parsing, usage text and encoding selection.
#include "options.h"

#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli_support.h"
#include "listing.h"
#include "output.h"
#include "repair.h"

FixOptions Fix = {FIX_FORMAT_LINES, 0, 0, 0, 1, 0, 0, nullptr, nullptr, 0, nullptr, 0};

const char fix_usage_text[] =
    "Usage: mojifix [OPTIONS] [TEXT...]\n"
    "       mojifix --detect FILE...\n"
    "\n"
    "Repairs mojibake: for each input line writes the repaired line, or the line\n"
    "unchanged when it reads best as it is, keeping the line ends.\n"
    "\n"
    "Arguments:\n"
    "  TEXT...                Inputs to repair (without them: -f FILE or standard input)\n"
    "\n"
    "Options:\n"
    "  -f, --file FILE        Read inputs from file (one per line; - is standard input)\n"
    "  -e, --encoding ENC     Only use these encodings (comma-separated, repeatable)\n"
    "  -x, --exclude ENC      Exclude these encodings (comma-separated, repeatable)\n"
    "  -j, --jobs N           Worker threads (default: CPU count)\n"
    "  -F, --format FMT       Output format: lines|json (default: lines)\n"
    "  -n, --top N            List the N best candidates of each input\n"
    "      --explain          Say what happened to each input\n"
    "      --hex              Read $HEX[...] inputs; write outputs that are not UTF-8\n"
    "                         as $HEX[...]\n"
    "      --detect           Name the likely encodings of each FILE, best first\n"
    "  -l, --list-encodings   List all supported encodings and exit\n"
    "  -h, --help             Show help\n"
    "  -V, --version          Show version\n"
    "\n"
    "Examples:\n"
    "  mojifix 'caf\xC3\x83\xC2\xA9 cr\xC3\x83\xC2\xA8" "me br\xC3\x83\xC2\xBB" "l\xC3\x83\xC2\xA9" "e'\n"
    "  mojifix --explain -f garbled.txt > repaired.txt\n"
    "  mojifix -F json --top 3 '\xD0\xA0\xD1\x9F\xD0\xA1\xD0\x82\xD0\xA0\xD1\x91\xD0\xA0\xD0\x86\xD0\xA0\xC2\xB5\xD0\xA1\xE2\x80\x9A'\n"
    "  mojifix --detect old-file.txt\n";

enum { OPT_EXPLAIN = 256, OPT_HEX, OPT_DETECT };

static const char short_options[] = "f:e:x:j:F:n:lhV";

static const struct option long_options[] = {
    {"file", required_argument, nullptr, 'f'},
    {"encoding", required_argument, nullptr, 'e'},
    {"exclude", required_argument, nullptr, 'x'},
    {"jobs", required_argument, nullptr, 'j'},
    {"format", required_argument, nullptr, 'F'},
    {"top", required_argument, nullptr, 'n'},
    {"explain", no_argument, nullptr, OPT_EXPLAIN},
    {"hex", no_argument, nullptr, OPT_HEX},
    {"detect", no_argument, nullptr, OPT_DETECT},
    {"list-encodings", no_argument, nullptr, 'l'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

int parse_fix_options(int argc, char** argv) {
    int c;
    while ((c = getopt_long(argc, argv, short_options, long_options, nullptr)) != -1) {
        switch (c) {
            case 'f': Fix.file = optarg; break;
            case 'e': append_encoding_names(&Fix.include, &Fix.ninclude, optarg); break;
            case 'x': append_encoding_names(&Fix.exclude, &Fix.nexclude, optarg); break;
            case 'j': Fix.threads = clamp_number(optarg, 1, 256); break;
            case 'F':
                if (std::strcmp(optarg, "lines") == 0) {
                    Fix.format = FIX_FORMAT_LINES;
                } else if (std::strcmp(optarg, "json") == 0) {
                    Fix.format = FIX_FORMAT_JSON;
                } else {
                    std::fprintf(stderr, "Unknown format: %s\n", optarg);
                    std::exit(1);
                }
                break;
            case 'n': Fix.top = clamp_number(optarg, 1, 1000); break;
            case OPT_EXPLAIN: Fix.explain = 1; break;
            case OPT_HEX: Fix.hex = 1; break;
            case OPT_DETECT: Fix.detect = 1; break;
            case 'l':
                print_encoding_listing(stdout);
                output_close();  // a listing lost to a full disk is a write error, not success
                std::exit(0);
            case 'h': write_and_exit(fix_usage_text);
            case 'V': write_and_exit("mojifix " MOJIFIX_VERSION "\n");
            default:  // getopt_long has written its diagnostic
                std::fputs(fix_usage_text, stderr);
                std::exit(1);
        }
    }
    return optind;
}

int fix_startup(int argc, char** argv) {
    Fix.threads = default_thread_count(sysconf(_SC_NPROCESSORS_ONLN));
    int first = parse_fix_options(argc, argv);
    report_unknown_names(stderr, Fix.include, Fix.ninclude);
    report_unknown_names(stderr, Fix.exclude, Fix.nexclude);
    int32_t entries = 0;
    enable_encodings(Fix.include, Fix.ninclude, Fix.exclude, Fix.nexclude, &entries);
    Fix.arguments = !Fix.detect && Fix.file == nullptr && first < argc;
    repair_setup();
    return first;
}

void fix_release() {
    for (int32_t i = 0; i < Fix.ninclude; i++) std::free(Fix.include[i]);
    for (int32_t i = 0; i < Fix.nexclude; i++) std::free(Fix.exclude[i]);
    std::free(Fix.include);
    std::free(Fix.exclude);
    Fix.include = Fix.exclude = nullptr;
    Fix.ninclude = Fix.nexclude = 0;
}
