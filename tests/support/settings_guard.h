// Restores the run settings and the registry's enabled flags a test changed.
#pragma once

#include <cstdint>
#include <vector>

#include "options.h"
#include "registry.h"

// Copies the global settings when constructed and writes them back when destroyed, so changes last
// only for the guard's scope. The enabled flags are collected up to the entry with a null name and
// restored by index, so entries must keep their positions meanwhile.
struct SettingsGuard {
    int32_t op = OpMode, format = OutFormat, hex = DoHex, unique = DoUnique,
            noerrors = DoNoErrors, verbose = DoVerbose, suggest = DoSuggest, depth = MaxDepth,
            count = Num_encodings;
    std::vector<int32_t> enabled;
    SettingsGuard() {
        for (int i = 0; encodings[i].descriptor.name != nullptr; i++)
            enabled.push_back(encodings[i].enabled);
    }
    ~SettingsGuard() {
        OpMode = op;
        OutFormat = format;
        DoHex = hex;
        DoUnique = unique;
        DoNoErrors = noerrors;
        DoVerbose = verbose;
        DoSuggest = suggest;
        MaxDepth = depth;
        Num_encodings = count;
        for (size_t i = 0; i < enabled.size(); i++) encodings[i].enabled = enabled[i];
    }
};
