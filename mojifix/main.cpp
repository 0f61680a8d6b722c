// mojifix: repairs mojibake line by line. Wiring only: start-up, hand-over to a mode, exit.
#include "detect.h"
#include "inputs.h"
#include "options.h"

#include <vector>

int main(int argc, char** argv) {
    fix_startup(argc, argv);
    int status;
    if (Fix.detect) {
        std::vector<const char*> paths;
        for (int32_t i = 0; i < Fix.ninputs; i++) paths.push_back(Fix.inputs[i].value);
        if (paths.empty()) paths.push_back("-");
        status = detect_files(int(paths.size()), paths.data(), Fix.format == FIX_FORMAT_JSON);
    } else {
        status = run_inputs();
    }
    fix_release();
    return status;
}
