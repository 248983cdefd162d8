// libFuzzer target: arbitrary bytes through the line reader, the checker and the duplicate finder.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "packing/layer_drawing.h"
#include "packing/line_reader.h"
#include "packing/puzzle_duplicates.h"
#include "packing/puzzle_packing.h"
#include "packing/svg_picture.h"
#include "puzzle/builtin_puzzle.h"
#include "puzzle/puzzle_file.h"

namespace {

using namespace cubepack::packing;

// A limit above 60 so that both "too long" paths (the parser's and the reader's) are reached
// by short inputs, and a chunk that splits lines and "\r\n" across reads.
constexpr std::size_t FuzzLineLimit = 100;
constexpr std::size_t FuzzChunkSize = 16;

// The fuzzer reports an abort as a finding, like a sanitizer error.
void require(bool holds) {
    if (!holds) std::abort();
}

// The built-in puzzle, and puzzles with what it lacks: copies of a piece, and a hole in the
// target.
const PuzzleRules& puzzle_rules(std::size_t which) {
    static const std::array<PuzzleRules, 3> rules{
        PuzzleRules(cubepack::puzzle::builtin_puzzle()),
        PuzzleRules(
            *cubepack::puzzle::parse_puzzle("box 2 2 3\npiece D 6 : 0,0,0 1,0,0\n", "-").puzzle),
        PuzzleRules(*cubepack::puzzle::parse_puzzle(
                         "shape 3 3 1\nxxx\nx.x\nxxx\npiece I 4 : 0,0,0 1,0,0\n", "-")
                         .puzzle),
    };
    return rules[which];
}

// A line as a packing of any puzzle: what is accepted writes back to itself, its turned
// copies, the copies numbered anew, are packings too, and the finder finds each of them again.
void check_puzzle_line(const PuzzleRules& rules, PuzzleDuplicateFinder& finder,
                       std::string_view text, std::uint64_t line) {
    const PuzzleReading reading = rules.read_line(text);
    if (!reading.ok()) return;
    require(rules.format(reading.packing) == text);
    const PuzzlePacking canonical = canonical_form(rules, reading.packing).packing;
    require(rules.read_line(rules.format(canonical)).ok());
    finder.add(reading.packing, {0, line});
    for (std::size_t g = 0; g < rules.group().size(); ++g) {
        const PuzzleReading turned =
            rules.read_line(rules.format(rules.rotate(reading.packing, g)));
        require(turned.ok());
        require(finder.add(turned.packing, {1, line}).has_value());
    }
    require(!draw_layers(view_of(rules, reading.packing), true).empty());
    require(!svg_picture(view_of(rules, reading.packing)).empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    LineReader reader(memory_source(bytes), FuzzLineLimit, FuzzChunkSize);
    std::array<PuzzleDuplicateFinder, 3> puzzle_finders{PuzzleDuplicateFinder(puzzle_rules(0)),
                                                        PuzzleDuplicateFinder(puzzle_rules(1)),
                                                        PuzzleDuplicateFinder(puzzle_rules(2))};
    std::uint64_t lines = 0;
    while (const auto line = reader.next()) {
        require(line->number == ++lines);
        require(line->text.size() <= FuzzLineLimit && line->length >= line->text.size());
        if (line->too_long) continue;
        for (std::size_t p = 0; p < puzzle_finders.size(); ++p)
            check_puzzle_line(puzzle_rules(p), puzzle_finders[p], line->text, line->number);
    }
    require(!reader.failed());
    for (const PuzzleDuplicateFinder& finder : puzzle_finders) require(finder.distinct() <= lines);
    return 0;
}
