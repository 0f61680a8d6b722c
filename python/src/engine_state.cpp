// The engine's process-wide settings and the lock that lets calls share them.
#include "engine_state.h"

#include <array>
#include <mutex>

#include "common/cli_support.h"
#include "common/registry.h"
#include "repair/repair.h"
#include "search_settings.h"

namespace {

using Selection = std::array<uint8_t, 256>;

std::shared_mutex Lock;
bool Ready = false;     // the engine has been set up at least once
Selection Current{};   // the enabled flags in force
int32_t CurrentMode = 0;
int32_t CurrentDepth = 1;

// Owned copies of the names as the C lists of the selection code want them.
struct NameList {
    std::vector<char*> ptrs;
    explicit NameList(const std::vector<std::string>& names) {
        for (const std::string& n : names) ptrs.push_back(const_cast<char*>(n.c_str()));
    }
    char* const* data() const { return ptrs.data(); }
    int32_t size() const { return int32_t(ptrs.size()); }
};

Selection wanted_selection(const EngineWant& want) {
    NameList inc(want.include), exc(want.exclude);
    Selection s{};
    for (int32_t i = 0; encodings[i].descriptor.name != nullptr && i < 256; i++)
        s[size_t(i)] = uint8_t(encoding_selected(&encodings[i], inc.data(), inc.size(),
                                                 exc.data(), exc.size()));
    return s;
}

bool in_force(const EngineWant& want, const Selection& s) {
    if (!Ready || s != Current) return false;
    return want.mode == 0 || (want.mode == CurrentMode && want.depth == CurrentDepth);
}

// Under the exclusive lock: the programs' start-up for these settings.
void switch_to(const EngineWant& want, const Selection& s) {
    if (!Ready || s != Current) {
        NameList inc(want.include), exc(want.exclude);
        int32_t entries = 0;
        enable_encodings(inc.data(), inc.size(), exc.data(), exc.size(), &entries);
        repair_setup();
        search_settings_encodings(entries);
        Current = s;
    }
    if (!Ready) {
        search_settings_start();
        Ready = true;
    }
    if (want.mode != 0) {
        search_settings_mode(want.mode, want.depth);
        CurrentMode = want.mode;
        CurrentDepth = want.depth;
    }
}

}  // namespace

EngineUse::EngineUse(const EngineWant& want) {
    const Selection s = wanted_selection(want);
    for (;;) {
        std::shared_lock<std::shared_mutex> shared(Lock);
        if (in_force(want, s)) {
            lock_ = std::move(shared);
            return;
        }
        shared.unlock();
        std::unique_lock<std::shared_mutex> exclusive(Lock);
        if (!in_force(want, s)) switch_to(want, s);
    }
}

int32_t engine_encoding_index(const std::string& name) { return encoding_index(name.c_str()); }
