// mojisift: text-encoding forensics. Wiring only: start-up, hand-over to an input path, exit.
#include "args_input.h"
#include "io_settings.h"
#include "options.h"
#include "search.h"
#include "stream_input.h"

int main(int argc, char** argv) {
    const char* input_path = nullptr;
    int first_input = startup(argc, argv, &input_path);
    const IoSettings io = {DoHex, Maxt, OutFormat == FORMAT_TSV ? tsv_header(DoSuggest) : nullptr,
                           process_line};
    // A named file wins over positional inputs, which are then ignored.
    int status = input_path == nullptr && first_input < argc
                     ? run_argument_inputs(argc - first_input, argv + first_input, &io)
                     : run_stream_input(input_path, &io);
    release_encoding_lists();
    return status;
}
