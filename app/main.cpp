// mojisift: text-encoding forensics. Wiring only: start-up, hand-over to an input path, exit.
#include "args_input.h"
#include "options.h"
#include "stream_input.h"

int main(int argc, char** argv) {
    const char* input_path = nullptr;
    int first_input = startup(argc, argv, &input_path);
    // A named file wins over positional inputs, which are then ignored.
    if (input_path == nullptr && first_input < argc)
        return run_argument_inputs(argc - first_input, argv + first_input);
    return run_stream_input(input_path);
}
