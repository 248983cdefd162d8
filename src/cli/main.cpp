// cubepack: the command-line program for counting, benchmarking and inspecting packings.
#include "cli/command_line.h"

int main(int argc, char** argv) {
    return cubepack::cli::run_command_line(argc, argv);
}
