// Command line and run settings: option parsing, encoding selection and the start-up line.
#include "options.h"

#include <getopt.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli_support.h"
#include "codepages.h"
#include "listing.h"
#include "output.h"
#include "registry.h"

// Holds the settings of a run as globals and fills them from the command line before any input is
// searched. The startup function drives the order: a default thread count, option parsing, a
// report of unknown encoding names, selection in the registry, the start-up line on stderr, then
// the reverse maps. Parsing only collects the names given with -e and -x; selection turns them
// into enabled registry entries and sets Num_encodings, the loop bound of the transcode stages.
// The name lists live until release_encoding_lists frees them at the end of main.
int32_t OpMode = OP_DECODE | OP_ENCODE;
int32_t OutFormat = FORMAT_LINES;
int32_t DoHex = 1;
int32_t DoUnique = 1;
int32_t DoNoErrors = 0;
int32_t DoVerbose = 0;
int32_t DoSuggest = 0;
// The transcode stage only tests whether this is above 1, so --depth 2 and --depth 5 both add the
// same single extra step.
int32_t MaxDepth = 1;
int32_t Maxt = 1;  // replaced by the processor count at start-up
int32_t Num_encodings = 0;

// Heap arrays of heap strings, grown by each -e or -x; the counts must match the arrays, since the
// release loop relies on them.
char** IncludeEncodings = nullptr;
int32_t NumInclude = 0;
char** ExcludeEncodings = nullptr;
int32_t NumExclude = 0;

const char usage_text[] =
    "Usage: mojisift [OPTIONS] [INPUT...]\n"
    "\n"
    "Text encoding forensics tool. Discovers how text was corrupted\n"
    "by exhaustively trying encoding/decoding transformations.\n"
    "\n"
    "Arguments:\n"
    "  INPUT...               Input strings to process\n"
    "\n"
    "Options:\n"
    "  -f, --file FILE        Read inputs from file (one per line)\n"
    "  -m, --mode MODE        Operation mode: decode|encode|both|transcode|all\n"
    "                         (default: both)\n"
    "  -e, --encoding ENC     Only use these encodings (comma-separated, repeatable)\n"
    "  -x, --exclude ENC      Exclude these encodings (comma-separated, repeatable)\n"
    "  -j, --jobs N           Worker threads (default: CPU count)\n"
    "  -F, --format FMT       Output format: lines|json|tsv (default: lines)\n"
    "      --depth N          Max transcode chain depth (default: 1)\n"
    "      --raw              Disable $HEX[] input parsing and output encoding\n"
    "      --unique           Deduplicate output (default: on)\n"
    "      --no-unique        Disable deduplication\n"
    "      --no-errors        Hide results with errors\n"
    "  -l, --list-encodings   List all supported encodings and exit\n"
    "  -v, --verbose          Show input headers, encoding names, strategies\n"
    "  -s, --suggest          Show mojibake suggestions\n"
    "  -h, --help             Show help\n"
    "  -V, --version          Show version\n"
    "\n"
    "Examples:\n"
    "  echo \"caf\xC3\x83\xC2\xA9\" | mojisift -m decode -e utf-8,windows-1252\n"
    "  echo \"caf\xC3\xA9\" | mojisift -m encode -e iso-8859-1 -e shift_jis\n"
    "  mojisift -m both -e ascii \"caf\xC3\xA9\"\n";

// A colon marks a letter that takes an argument. Each long option below returns one of these
// letters, so both spellings reach the same switch case; a new option needs an entry in both
// tables and a case.
static const char short_options[] = "f:m:e:x:j:F:d:ruUElvshV";

static const struct option long_options[] = {
    {"file", required_argument, nullptr, 'f'},
    {"mode", required_argument, nullptr, 'm'},
    {"encoding", required_argument, nullptr, 'e'},
    {"exclude", required_argument, nullptr, 'x'},
    {"jobs", required_argument, nullptr, 'j'},
    {"format", required_argument, nullptr, 'F'},
    {"depth", required_argument, nullptr, 'd'},
    {"raw", no_argument, nullptr, 'r'},
    {"unique", no_argument, nullptr, 'u'},
    {"no-unique", no_argument, nullptr, 'U'},
    {"no-errors", no_argument, nullptr, 'E'},
    {"list-encodings", no_argument, nullptr, 'l'},
    {"verbose", no_argument, nullptr, 'v'},
    {"suggest", no_argument, nullptr, 's'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

struct NamedValue {
    const char* word;
    int32_t value;
};

// Mode and format words are compared case-sensitively.
static const NamedValue mode_words[] = {
    {"decode", OP_DECODE},
    {"encode", OP_ENCODE},
    {"both", OP_DECODE | OP_ENCODE},
    {"transcode", OP_TRANSCODE},
    {"all", OP_DECODE | OP_ENCODE | OP_TRANSCODE},
};
static const NamedValue format_words[] = {
    {"lines", FORMAT_LINES},
    {"json", FORMAT_JSON},
    {"tsv", FORMAT_TSV},
};

// The table's length is deduced from the array, so the word tables need no end marker. On a miss
// *value keeps its old content and 0 is returned.
template <size_t N>
static int lookup_word(const NamedValue (&table)[N], const char* word, int32_t* value) {
    for (const NamedValue& entry : table) {
        if (strcmp(entry.word, word) == 0) {
            *value = entry.value;
            return 1;
        }
    }
    return 0;
}

// Options act in the order given: a repeated -f, -m, -F, -j or -d replaces the earlier value,
// while -e and -x add to their lists. *input_path is written only by -f, so the caller must preset
// it; it then points into argv. The result is the index of the first argument that is not an
// option.
int parse_options(int argc, char** argv, const char** input_path) {
    int c;
    while ((c = getopt_long(argc, argv, short_options, long_options, nullptr)) != -1) {
        switch (c) {
            case 'f': *input_path = optarg; break;
            case 'm':
                // The word's bits replace the mode rather than join it: "-m decode -m transcode"
                // leaves just OP_TRANSCODE.
                if (!lookup_word(mode_words, optarg, &OpMode)) {
                    fprintf(stderr, "Unknown mode: %s\n", optarg);
                    exit(1);
                }
                break;
            case 'e': append_encoding_names(&IncludeEncodings, &NumInclude, optarg); break;
            case 'x': append_encoding_names(&ExcludeEncodings, &NumExclude, optarg); break;
            case 'j': Maxt = clamp_number(optarg, 1, 256); break;
            case 'F':
                if (!lookup_word(format_words, optarg, &OutFormat)) {
                    fprintf(stderr, "Unknown format: %s\n", optarg);
                    exit(1);
                }
                break;
            case 'd': MaxDepth = clamp_number(optarg, 1, INT32_MAX); break;
            case 'r': DoHex = 0; break;
            case 'u': DoUnique = 1; break;
            case 'U': DoUnique = 0; break;
            case 'E': DoNoErrors = 1; break;
            case 'l':
                // Acts as soon as it is met, before encodings are selected, so options after -l
                // are not read.
                print_encoding_listing(stdout);
                output_close();  // a listing lost to a full disk is a write error, not success
                exit(0);
            case 'v': DoVerbose = 1; break;
            case 's': DoSuggest = 1; break;
            // There is no break here: the case depends on write_and_exit not returning, or control
            // would run on into the next one.
            case 'h': write_and_exit(usage_text);
            case 'V': write_and_exit("mojisift " MOJISIFT_VERSION "\n");
            default:  // getopt_long has written its diagnostic
                fputs(usage_text, stderr);
                exit(1);
        }
    }
    return optind;
}

// Run this after parsing, when both lists are complete. The return value is the first number of
// the start-up line, Num_encodings the second.
int select_encodings() {
    return enable_encodings(IncludeEncodings, NumInclude, ExcludeEncodings, NumExclude,
                            &Num_encodings);
}

// Needs the selection done first, as it handles only entries whose enabled is 1. The && chain
// matters: a prebuilt encoder is tried just for enabled single-byte sets with a to_unicode table,
// and maps are built only when that attempt returns 0.
void build_reverse_maps() {
    // The walk ends at the entry with a null name, not at Num_encodings.
    for (EncodingEntry* entry = encodings; entry->descriptor.name != nullptr; entry++) {
        const charconv_encoding& d = entry->descriptor;
        // The code pages' maps and lookup tables come prebuilt; any other set's are built.
        if (d.kind == CHARCONV_SINGLE_BYTE && d.to_unicode != nullptr && entry->enabled == 1 &&
            !attach_codepage_encoder(&entry->descriptor))
            charconv_init_reverse_maps(&entry->descriptor, 1);
    }
}

// Adds up the results for both lists. The startup function ignores the sum, so an unknown name
// does not stop the run.
int report_unknown_encodings(FILE* out) {
    return report_unknown_names(out, IncludeEncodings, NumInclude) +
           report_unknown_names(out, ExcludeEncodings, NumExclude);
}

// With suggestions on, a score column follows input_hex, making nine columns instead of eight.
// Both strings are literals, so the caller must not free them.
const char* tsv_header(int32_t suggest) {
    return suggest ? "input\tinput_hex\tscore\toperation\tencoding\ttarget\tstrategy\toutput\toutput_hex\n"
                   : "input\tinput_hex\toperation\tencoding\ttarget\tstrategy\toutput\toutput_hex\n";
}

// The strings go before the arrays that point to them. Resetting pointers and counts makes a
// second call free nothing.
void release_encoding_lists() {
    for (int32_t i = 0; i < NumInclude; i++) free(IncludeEncodings[i]);
    for (int32_t i = 0; i < NumExclude; i++) free(ExcludeEncodings[i]);
    free(IncludeEncodings);
    IncludeEncodings = nullptr;
    NumInclude = 0;
    free(ExcludeEncodings);
    ExcludeEncodings = nullptr;
    NumExclude = 0;
}

int startup(int argc, char** argv, const char** input_path) {
    // Set before parsing so that -j can override it.
    Maxt = default_thread_count(sysconf(_SC_NPROCESSORS_ONLN));
    *input_path = nullptr;
    int first_input = parse_options(argc, argv, input_path);
    report_unknown_encodings(stderr);
    int enabled = select_encodings();
    fprintf(stderr, "mojisift %s: %d/%d encodings available, %d threads\n", MOJISIFT_VERSION, enabled,
            Num_encodings, Maxt);
    // Comes last because it reads the enabled flags set by the selection above.
    build_reverse_maps();
    return first_input;
}
