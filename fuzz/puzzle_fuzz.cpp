// Fuzz target for the puzzle file reader: any bytes must give a puzzle or a one-line error,
// and a puzzle's normal form must read back to the same normal form. A small puzzle is also
// counted by the engine, every way, and must agree with the plain reference counter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "job/packing_job.h"
#include "job/puzzle_job.h"
#include "puzzle/puzzle_file.h"
#include "puzzle/puzzle_geometry.h"
#include "support/reference_count.h"

namespace {

// The engine's count, the way cubepack count makes it, on one worker.
std::uint64_t engine_count(const cubepack::puzzle::Puzzle& puzzle, bool all) {
    using namespace cubepack;
    JobScope scope;
    scope.puzzle = &puzzle;
    scope.all = all;
    const PackingJob job = prepare_puzzle_job(puzzle, scope);
    return count_job(job, PoolOptions{}).total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cubepack::puzzle;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const PuzzleRead r = parse_puzzle(text, "fuzz.txt");
    if (!r.ok()) {
        const std::string line = r.error.text();
        if (r.error.line < 1 || line.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    const std::string form = normal_form(*r.puzzle);
    const PuzzleRead again = parse_puzzle(form, "normal.txt");
    if (!again.ok() || normal_form(*again.puzzle) != form) std::abort();
    if (rotation_group(*r.puzzle).empty()) std::abort();
    // Small enough for both counters to take a moment at most.
    if (r.puzzle->box.cells() <= 12) {
        const ReferenceCount truth = reference_count(*r.puzzle);
        if (engine_count(*r.puzzle, false) != truth.orbits) std::abort();
        if (engine_count(*r.puzzle, true) != truth.all) std::abort();
    }
    return 0;
}
