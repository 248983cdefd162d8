// cubepack as the tests run it: the same program, with the hidden --items of partial jobs.
#include "cli/command_line.h"
#include "errors/fatal_error.h"
#include "support/partial_jobs.h"

int main(int argc, char** argv) {
    // As cubepack's own main: its name on a fatal error, whatever the engine's default says.
    cubepack::set_fatal_error_program(cubepack::cli::ProgramName);
    cubepack::test::allow_partial_jobs();
    return cubepack::cli::run_command_line(argc, argv);
}
