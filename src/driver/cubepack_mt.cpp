// cubepack_mt: counts the packings with two worker threads sharing the work list.
#include "driver/program.h"
#include "driver/worker_threads.h"

int main() {
    return cubepack::run_program("cubepack_mt", cubepack::run_two_worker_phase);
}
