// mojifix: repairs mojibake line by line. Wiring only: start-up, hand-over to an input path, exit.
#include "args_input.h"
#include "detect.h"
#include "io_settings.h"
#include "layouts.h"
#include "options.h"
#include "stream_input.h"

int main(int argc, char** argv) {
    int first = fix_startup(argc, argv);
    int status;
    if (Fix.detect) {
        status = detect_files(argc - first, argv + first);
    } else {
        const IoSettings io = {Fix.hex, Fix.threads, nullptr, fix_line};
        status = Fix.arguments ? run_argument_inputs(argc - first, argv + first, &io)
                               : run_stream_input(Fix.file, &io);
    }
    fix_release();
    return status;
}
