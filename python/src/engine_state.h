// The engine's process-wide settings (the enabled encodings, the search mode and depth) and the
// lock that lets calls share them.
#pragma once

#include <cstdint>
#include <shared_mutex>
#include <string>
#include <vector>

// What a call needs of the process-wide settings.
struct EngineWant {
    std::vector<std::string> include;  // -e names; none selects every encoding
    std::vector<std::string> exclude;  // -x names
    int32_t mode = 0;                  // mojisift's OpMode; 0 when the call does not search
    int32_t depth = 1;                 // mojisift's MaxDepth, read only when mode is set
};

// Held while a call runs the engine: the settings stay as the call wanted them. Calls that want
// the settings in force share them; one that wants others waits until the running calls end,
// switches (enable_encodings and repair_setup, the same start-up as the programs') and runs.
// Never wait for it while holding the GIL, and release it before taking the GIL back.
class EngineUse {
public:
    explicit EngineUse(const EngineWant& want);

private:
    std::shared_lock<std::shared_mutex> lock_;
};

// The registry index of a name, or -1 (the programs' encoding_index).
int32_t engine_encoding_index(const std::string& name);
