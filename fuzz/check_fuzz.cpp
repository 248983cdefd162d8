// libFuzzer target: arbitrary bytes through the line reader, the checker and the duplicate test.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "packing/canonical_form.h"
#include "packing/duplicate_finder.h"
#include "packing/layer_drawing.h"
#include "packing/line_reader.h"
#include "packing/packing_check.h"
#include "packing/svg_picture.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    LineReader reader(memory_source(bytes), FuzzLineLimit, FuzzChunkSize);
    DuplicateFinder finder;
    std::uint64_t lines = 0;
    while (const auto line = reader.next()) {
        require(line->number == ++lines);
        require(line->text.size() <= FuzzLineLimit && line->length >= line->text.size());
        if (line->too_long) continue;
        const TextReading reading = read_packing_line(line->text);
        if (!reading.ok()) continue;
        // What was accepted writes back to itself, and its turned copies are packings too.
        require(format_packing(reading.packing) == line->text);
        require(check_packing(canonical_form(reading.packing).packing).empty());
        finder.add(reading.packing, {0, line->number});
        require(!draw_layers(reading.packing, true).empty());
        require(!svg_picture(reading.packing).empty());
    }
    require(!reader.failed());
    require(finder.distinct() <= lines);
    return 0;
}
