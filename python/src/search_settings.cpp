// mojisift's run settings as the module sets them.
#include "search_settings.h"

#include "mojisift/options.h"

// Words must match exactly, case included. The bits combine, so "both" is decode with encode and
// "all" adds transcode.
int32_t search_mode_bits(const std::string& word) {
    if (word == "decode") return OP_DECODE;
    if (word == "encode") return OP_ENCODE;
    if (word == "both") return OP_DECODE | OP_ENCODE;
    if (word == "transcode") return OP_TRANSCODE;
    if (word == "all") return OP_DECODE | OP_ENCODE | OP_TRANSCODE;
    return 0;
}

void search_settings_start() {
    OutFormat = FORMAT_RECORDS;
    DoHex = 0;
    DoUnique = 1;
    DoNoErrors = 0;
    DoVerbose = 0;
    DoSuggest = 0;
}

void search_settings_encodings(int32_t entries) {
    Num_encodings = entries;
    build_reverse_maps();
}

// Stores both values unchecked; the module's search has already refused an unknown mode and a
// depth below 1.
void search_settings_mode(int32_t mode, int32_t depth) {
    OpMode = mode;
    MaxDepth = depth;
}
