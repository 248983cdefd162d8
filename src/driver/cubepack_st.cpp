// cubepack_st: counts the packings with the whole search in the main thread.
#include "driver/program.h"

int main() {
    return cubepack::run_program("cubepack_st", cubepack::run_single_thread_phase);
}
