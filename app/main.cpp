// mojisift: text-encoding forensics. Wiring only: start-up, hand-over to an input path, exit.
#include "options.h"
#include "stream_input.h"

#if __has_include("args_input.h")
#include "args_input.h"
#else
// Until the argument path exists, the positional inputs are accepted and ignored.
static int run_argument_inputs(int count, char** inputs) {
    (void)count;
    (void)inputs;
    release_encoding_lists();
    return 0;
}
#endif

int main(int argc, char** argv) {
    const char* input_path = nullptr;
    int first_input = startup(argc, argv, &input_path);
    // A named file wins over positional inputs, which are then ignored.
    if (input_path == nullptr && first_input < argc)
        return run_argument_inputs(argc - first_input, argv + first_input);
    return run_stream_input(input_path);
}
