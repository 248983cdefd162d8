// Fuzz target for the puzzle file reader: any bytes must give a puzzle or a one-line error,
// and a puzzle's normal form must read back to the same normal form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "puzzle/puzzle_file.h"
#include "puzzle/puzzle_geometry.h"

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
    return 0;
}
