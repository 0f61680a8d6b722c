// mojifix's command line: option parsing, usage text and encoding selection.
#include "options.h"

#include <getopt.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli_support.h"
#include "listing.h"
#include "output.h"
#include "registry.h"
#include "repair.h"

// Turns the command line into the one global Fix record, which main, the layouts and the line
// policy then read. fix_startup sets the defaults that zero cannot express, has parse_fix_options
// walk the arguments and check their combinations, and only then applies the -e and -x names and
// sets up the repair engine. Bad usage ends the process from wherever it is found, with status 2,
// so what follows fix_startup can take the options as consistent. The input and output strings in
// Fix point into argv, while the input array and the encoding names are on the heap until
// fix_release, which must come after the last use of Fix.
FixOptions Fix = {};

// Printed with fputs and not as a printf format, so a percent sign would appear as typed. The
// pieces join into one string, so each needs its own \n. The defaults and value lists named here
// repeat what parse_one and fix_startup do and have to be changed together with them.
const char fix_usage_text[] =
    "Usage: mojifix [OPTIONS] [FILE...]\n"
    "       mojifix --detect [-F json] FILE...\n"
    "\n"
    "Repairs mojibake: writes each line of the FILEs (standard input without them,\n"
    "or for -) repaired, or unchanged when it reads best as it is, keeping every\n"
    "line end. Several files are written one after another, as cat joins them.\n"
    "\n"
    "Inputs:\n"
    "  -f, --file FILE        Read this file too (repeatable; - is standard input)\n"
    "  -t, --text TEXT        Repair TEXT, written back with a LF (repeatable)\n"
    "\n"
    "Output:\n"
    "  -o, --output FILE      Write to FILE instead of standard output\n"
    "  -i, --in-place[=SUF]   Rewrite each FILE (keeping FILE SUF as a backup)\n"
    "      --check            List the lines that would change; exit 1 if any\n"
    "      --diff             Write the changes as a patch with line numbers\n"
    "      --color WHEN       Highlight changes: auto, always or never\n"
    "  -F, --format FMT       Report format: lines|json (default: lines)\n"
    "  -n, --top N            Report the N best readings of each line\n"
    "      --explain          Report what happened to each line (a report, not text)\n"
    "      --hex              Read $HEX[...] lines; write lines that are not UTF-8\n"
    "                         or hold a LF or CR as $HEX[...]\n"
    "\n"
    "Whole files:\n"
    "      --detect           Name the encoding of each FILE with its confidence\n"
    "      --from ENC         Convert each file from ENC (auto: detect it) to UTF-8\n"
    "                         first, then repair what is still garbled\n"
    "      --to ENC           Write the output in ENC instead of UTF-8\n"
    "\n"
    "Text fixes (each off unless asked):\n"
    "      --fix-entities     HTML character references (caf&eacute;)\n"
    "      --fix-escapes      Remove terminal escape sequences\n"
    "      --fix-ligatures    Latin ligatures as letters\n"
    "      --fix-width        Fullwidth ASCII as ASCII, halfwidth kana as full\n"
    "      --fix-quotes       Curly quotes as straight ones\n"
    "      --fix-nfc          Unicode normalisation form C\n"
    "      --fix-controls     Remove control characters but TAB, CR and LF\n"
    "      --fix-line-breaks  CR LF, CR, U+2028, U+2029 and U+0085 as LF\n"
    "      --fix-all          All of the above\n"
    "\n"
    "Search:\n"
    "  -e, --encoding ENC     Only use these encodings (comma-separated, repeatable)\n"
    "  -x, --exclude ENC      Exclude these encodings (comma-separated, repeatable)\n"
    "  -j, --jobs N           Worker threads (default: CPU count)\n"
    "  -l, --list-encodings   List all supported encodings and exit\n"
    "  -h, --help             Show this help and exit\n"
    "  -V, --version          Show the version and exit\n"
    "\n"
    "Examples:\n"
    "  mojifix notes.txt > repaired.txt\n"
    "  mojifix --in-place=.orig notes.txt\n"
    "  mojifix --from auto --to UTF-8 old.txt\n"
    "  mojifix --check *.txt\n"
    "  mojifix --explain -t 'caf\xC3\x83\xC2\xA9'\n";

// Options without a short letter start at 256, above every character code, so they cannot collide
// in parse_one's switch with a letter, with ':' or '?', or with the 1 that stands for a plain
// argument.
enum {
    OPT_EXPLAIN = 256, OPT_HEX, OPT_DETECT, OPT_CHECK, OPT_DIFF, OPT_COLOR, OPT_FROM, OPT_TO,
    OPT_FIX_ENTITIES, OPT_FIX_ESCAPES, OPT_FIX_LIGATURES, OPT_FIX_WIDTH, OPT_FIX_QUOTES,
    OPT_FIX_NFC, OPT_FIX_CONTROLS, OPT_FIX_LINE_BREAKS, OPT_FIX_ALL,
};

// The leading '-' keeps the inputs in their order: each comes back as option 1. The leading
// ':' lets a missing argument be told from an unknown option.
static const char short_options[] = "-:f:t:o:i::e:x:j:F:n:lhV";

// With a null flag field getopt_long returns the last field, so a long name that shares a letter
// with a short option ends in the same case of parse_one; "color" and "colour" share a code in the
// same way. The all-zero entry marks the end of the table and must stay last.
static const struct option long_options[] = {
    {"file", required_argument, nullptr, 'f'},
    {"text", required_argument, nullptr, 't'},
    {"output", required_argument, nullptr, 'o'},
    {"in-place", optional_argument, nullptr, 'i'},
    {"encoding", required_argument, nullptr, 'e'},
    {"exclude", required_argument, nullptr, 'x'},
    {"jobs", required_argument, nullptr, 'j'},
    {"format", required_argument, nullptr, 'F'},
    {"top", required_argument, nullptr, 'n'},
    {"explain", no_argument, nullptr, OPT_EXPLAIN},
    {"hex", no_argument, nullptr, OPT_HEX},
    {"detect", no_argument, nullptr, OPT_DETECT},
    {"check", no_argument, nullptr, OPT_CHECK},
    {"diff", no_argument, nullptr, OPT_DIFF},
    {"color", required_argument, nullptr, OPT_COLOR},
    {"colour", required_argument, nullptr, OPT_COLOR},
    {"from", required_argument, nullptr, OPT_FROM},
    {"to", required_argument, nullptr, OPT_TO},
    {"fix-entities", no_argument, nullptr, OPT_FIX_ENTITIES},
    {"fix-escapes", no_argument, nullptr, OPT_FIX_ESCAPES},
    {"fix-ligatures", no_argument, nullptr, OPT_FIX_LIGATURES},
    {"fix-width", no_argument, nullptr, OPT_FIX_WIDTH},
    {"fix-quotes", no_argument, nullptr, OPT_FIX_QUOTES},
    {"fix-nfc", no_argument, nullptr, OPT_FIX_NFC},
    {"fix-controls", no_argument, nullptr, OPT_FIX_CONTROLS},
    {"fix-line-breaks", no_argument, nullptr, OPT_FIX_LINE_BREAKS},
    {"fix-all", no_argument, nullptr, OPT_FIX_ALL},
    {"list-encodings", no_argument, nullptr, 'l'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// Takes a printf format without a final newline, since the hint that follows starts with one.
// Callers depend on it not returning: encoding_option ends with a call to it, and the ':' case of
// parse_one would otherwise run on into the default case.
void usage_error(const char* format, ...) {
    std::fputs("mojifix: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputs("\nTry 'mojifix --help' for more information.\n", stderr);
    std::exit(2);
}

// Help and version go to standard output; a failed write is status 1.
[[noreturn]] static void print_and_exit(const char* text) {
    // fputs may only fill stdio's buffer, so a full disk can first show at the flush.
    if (std::fputs(text, stdout) == EOF || std::fflush(stdout) != 0 || std::ferror(stdout))
        std::exit(1);
    // Closing can still report a late write error, which a plain exit would drop.
    std::exit(std::fclose(stdout) != 0 ? 1 : 0);
}

// A whole decimal number from low up (larger ones give high); anything else is a usage error.
static int32_t number_option(const char* option, const char* text, int32_t low, int32_t high) {
    // The empty text needs its own test, because its digit span and its length are both 0. Signs,
    // spaces and suffixes fail the second test: "4k" has a span of 1 but a length of 2.
    if (*text == '\0' || std::strspn(text, "0123456789") != std::strlen(text))
        usage_error("invalid number for %s: '%s'", option, text);
    int32_t value = clamp_number(text, low, high);
    // Looks at the text again, since value has already been brought into the range and no longer
    // shows a number that was too small: --jobs 0 is refused here, while --jobs 300 becomes 256.
    if (std::strlen(text) < 10 && std::atoll(text) < low)
        usage_error("%s must be at least %d: '%s'", option, int(low), text);
    return value;
}

// An encoding name given to --from or --to (or each of -e and -x): its registry index, or a
// usage error naming the closest names.
static int32_t encoding_option(const char* name) {
    int32_t index = encoding_index(name);
    if (index >= 0) return index;
    const char* close[3];
    int32_t n = closest_encoding_names(name, close, 3);
    if (n == 0) usage_error("unknown encoding '%s' (see mojifix --list-encodings)", name);
    char list[256] = "";
    for (int32_t i = 0; i < n; i++) {
        if (i > 0) std::strncat(list, ", ", sizeof list - std::strlen(list) - 1);
        // strncat's limit leaves out the closing zero, hence the - 1; names that do not fit in the
        // 256 bytes are cut off.
        std::strncat(list, close[i], sizeof list - std::strlen(list) - 1);
    }
    usage_error("unknown encoding '%s'; did you mean %s?", name, list);
}

// Keeps the pointer and not a copy, so value must outlive Fix.inputs; the callers pass strings
// from argv.
static void add_input(int32_t is_text, const char* value) {
    // The first call passes a null pointer, which realloc treats as a new allocation.
    FixInput* grown = static_cast<FixInput*>(
        std::realloc(Fix.inputs, sizeof(FixInput) * size_t(Fix.ninputs + 1)));
    if (grown == nullptr) {
        std::fputs("mojifix: memory allocation failed\n", stderr);
        std::exit(1);
    }
    Fix.inputs = grown;
    Fix.inputs[Fix.ninputs++] = {is_text, value};
}

// The option as the user wrote it, for messages.
static const char* option_text(char** argv, int c) {
    // One static buffer, so the text lasts only until the next call.
    static char text[64];
    // getopt_long has already moved optind past a long option, so the argument before it is the
    // one at fault.
    const char* arg = argv[optind - 1];
    if (arg != nullptr && arg[0] == '-' && arg[1] == '-') {
        // Leaves out an attached value, so "--colr=always" is reported as "--colr". The cap of 60
        // keeps the name within the buffer.
        size_t n = std::strcspn(arg, "=");
        std::snprintf(text, sizeof text, "%.*s", int(n < 60 ? n : 60), arg);
    } else {
        std::snprintf(text, sizeof text, "-%c", c);
    }
    return text;
}

// Handles one getopt_long result. For options that set a single value the last one given wins,
// --check and --diff included, as both write Fix.mode; inputs, encoding names and fix bits add up.
// Listing, help and version exit at once, so later arguments are not looked at and
// check_combinations does not run.
static void parse_one(int c, char** argv) {
    switch (c) {
        case 1: add_input(0, optarg); break;
        case 'f': add_input(0, optarg); break;
        case 't': add_input(1, optarg); break;
        case 'o': Fix.output = optarg; break;
        case 'i':
            Fix.in_place = 1;
            // An optional argument counts only when attached: "-i.orig" sets a suffix, but in "-i
            // .orig" the second word is an input file. An empty suffix, as in "--in-place=", means
            // no backup, the same as none.
            Fix.suffix = optarg != nullptr && *optarg != '\0' ? optarg : nullptr;
            break;
        // Names are only collected here; fix_startup checks them once parsing is done.
        case 'e': append_encoding_names(&Fix.include, &Fix.ninclude, optarg); break;
        case 'x': append_encoding_names(&Fix.exclude, &Fix.nexclude, optarg); break;
        case 'j': Fix.threads = number_option("--jobs", optarg, 1, 256); break;
        case 'F':
            if (std::strcmp(optarg, "lines") == 0) Fix.format = FIX_FORMAT_LINES;
            else if (std::strcmp(optarg, "json") == 0) Fix.format = FIX_FORMAT_JSON;
            else usage_error("unknown format '%s' (lines or json)", optarg);
            break;
        case 'n': Fix.top = number_option("--top", optarg, 1, 1000); break;
        case OPT_EXPLAIN: Fix.explain = 1; break;
        case OPT_HEX: Fix.hex = 1; break;
        case OPT_DETECT: Fix.detect = 1; break;
        case OPT_CHECK: Fix.mode = FIX_MODE_CHECK; break;
        case OPT_DIFF: Fix.mode = FIX_MODE_DIFF; break;
        case OPT_COLOR:
            if (std::strcmp(optarg, "auto") == 0) Fix.color = FIX_COLOR_AUTO;
            else if (std::strcmp(optarg, "always") == 0) Fix.color = FIX_COLOR_ALWAYS;
            else if (std::strcmp(optarg, "never") == 0) Fix.color = FIX_COLOR_NEVER;
            else usage_error("invalid argument '%s' for --color (auto, always or never)", optarg);
            break;
        case OPT_FROM:
            // "auto" is compared first, so it is not looked up as an encoding name.
            Fix.from = std::strcmp(optarg, "auto") == 0 ? FROM_AUTO : encoding_option(optarg);
            break;
        case OPT_TO: Fix.to = encoding_option(optarg); break;
        case OPT_FIX_ENTITIES: Fix.fixes |= TEXT_FIX_ENTITIES; break;
        case OPT_FIX_ESCAPES: Fix.fixes |= TEXT_FIX_ESCAPES; break;
        case OPT_FIX_LIGATURES: Fix.fixes |= TEXT_FIX_LIGATURES; break;
        case OPT_FIX_WIDTH: Fix.fixes |= TEXT_FIX_WIDTH; break;
        case OPT_FIX_QUOTES: Fix.fixes |= TEXT_FIX_QUOTES; break;
        case OPT_FIX_NFC: Fix.fixes |= TEXT_FIX_NFC; break;
        case OPT_FIX_CONTROLS: Fix.fixes |= TEXT_FIX_CONTROLS; break;
        case OPT_FIX_LINE_BREAKS: Fix.fixes |= TEXT_FIX_LINE_BREAKS; break;
        case OPT_FIX_ALL: Fix.fixes |= TEXT_FIX_ALL; break;
        case 'l':
            print_encoding_listing(stdout);
            output_close();  // a listing lost to a full disk is a write error, not success
            std::exit(0);
        case 'h': print_and_exit(fix_usage_text);
        case 'V': print_and_exit("mojifix " MOJIFIX_VERSION "\n");
        case ':': usage_error("option '%s' requires an argument", option_text(argv, optopt));
        default: usage_error("unknown option '%s'", option_text(argv, optopt));
    }
}

// Combinations that cannot mean anything.
static void check_combinations() {
    // These layouts mix costs, steps or JSON with the text, so they must not replace a file's
    // contents.
    bool report = Fix.explain || Fix.top > 0 || Fix.format == FIX_FORMAT_JSON;
    if ((Fix.in_place || Fix.output != nullptr) && report)
        usage_error("%s writes repaired text only; --explain, --top and -F json are reports",
                    Fix.in_place ? "--in-place" : "-o");
    if (Fix.in_place && Fix.output != nullptr) usage_error("--in-place and -o exclude each other");
    // Fix.to is a registry index in which 0 is valid, so "given" is tested as >= 0.
    if (Fix.mode != FIX_MODE_REPAIR && (Fix.in_place || report || Fix.to >= 0))
        usage_error("--%s only reports changes; it takes no output options",
                    Fix.mode == FIX_MODE_CHECK ? "check" : "diff");
    if (Fix.detect && (Fix.in_place || Fix.output != nullptr || Fix.mode != FIX_MODE_REPAIR ||
                       Fix.from != FROM_NONE || Fix.to >= 0))
        usage_error("--detect takes only -F, -e, -x and files");
    for (int32_t i = 0; i < Fix.ninputs; i++) {
        if (Fix.in_place && (Fix.inputs[i].is_text || std::strcmp(Fix.inputs[i].value, "-") == 0))
            usage_error("--in-place rewrites files; it cannot take %s",
                        Fix.inputs[i].is_text ? "--text" : "standard input");
        if (Fix.detect && Fix.inputs[i].is_text) usage_error("--detect reads files, not --text");
    }
    // Without inputs a run reads standard input, which cannot be rewritten in place.
    if (Fix.in_place && Fix.ninputs == 0) usage_error("--in-place needs at least one FILE");
}

void parse_fix_options(int argc, char** argv) {
    // Silences getopt's own messages; parse_one words them through usage_error.
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, short_options, long_options, nullptr)) != -1)
        parse_one(c, argv);
    // getopt_long stops at "--", so in "mojifix -- -x.txt" the last word is a file and not the
    // option -x.
    for (int i = optind; i < argc; i++) add_input(0, argv[i]);  // after "--"
    check_combinations();
}

void fix_startup(int argc, char** argv) {
    Fix = {};
    Fix.from = FROM_NONE;
    // Zero would select the first encoding of the registry, so "not given" has to be -1.
    Fix.to = -1;
    // Set before parsing, so that -j can replace it.
    Fix.threads = default_thread_count(sysconf(_SC_NPROCESSORS_ONLN));
    parse_fix_options(argc, argv);
    // Called only for its check: an unknown name ends the run before enable_encodings sees the
    // lists.
    for (int32_t i = 0; i < Fix.ninclude; i++) encoding_option(Fix.include[i]);
    for (int32_t i = 0; i < Fix.nexclude; i++) encoding_option(Fix.exclude[i]);
    int32_t entries = 0;
    enable_encodings(Fix.include, Fix.ninclude, Fix.exclude, Fix.nexclude, &entries);
    repair_setup();
}

// Text converted with --from was read in the encoding decided for its file: only UTF-8 read in a
// wrong set is looked for in it (through which set, the input runner says: FixRun::mend_page).
LinePolicy fix_line_policy() {
    // At least one reading is kept even when --top was not given, since the line written is
    // ranked[0]. The page stays at its default of -1 here; fix_line sets it from Run.mend_page.
    return {Fix.top > 0 ? Fix.top : 1, Fix.fixes, Fix.from == FROM_NONE ? REPAIR_ALL : REPAIR_MENDS};
}

void fix_release() {
    // The encoding names are freed one by one before their arrays; input values are left alone, as
    // they belong to argv.
    for (int32_t i = 0; i < Fix.ninclude; i++) std::free(Fix.include[i]);
    for (int32_t i = 0; i < Fix.nexclude; i++) std::free(Fix.exclude[i]);
    std::free(Fix.include);
    std::free(Fix.exclude);
    std::free(Fix.inputs);
    // With null pointers and zero counts, a second call finds nothing left to free.
    Fix.include = Fix.exclude = nullptr;
    Fix.inputs = nullptr;
    Fix.ninclude = Fix.nexclude = Fix.ninputs = 0;
}
