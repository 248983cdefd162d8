// cubepack: the command-line program for counting, benchmarking and inspecting packings.
#include "errors/fatal_error.h"
#include "cli/command_line.h"

int main(int argc, char** argv) {
    // First, so that a table that outgrows its capacity or an allocation that fails names
    // this program, whatever the engine's default says.
    cubepack::set_fatal_error_program(cubepack::cli::ProgramName);
    return cubepack::cli::run_command_line(argc, argv);
}
