// mojisift's run settings as the module sets them (kept apart: mojisift's operation bits and the
// repair engine's step kinds share names).
#pragma once

#include <cstdint>
#include <string>

// The operation bits of a -m word ("decode", "encode", "both", "transcode", "all"), or 0.
int32_t search_mode_bits(const std::string& word);

// The settings the search runs under in the module: records handed back, none written, the
// duplicate filter on, as the program's defaults otherwise.
void search_settings_start();

// The registry's enabled flags changed: the entry count and the reverse maps of the search.
void search_settings_encodings(int32_t entries);

// The operations and the transcode depth of the next searches.
void search_settings_mode(int32_t mode, int32_t depth);
