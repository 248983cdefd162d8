// Recording the packings of one part.
#include "parallel/packing_recorder.h"

namespace cubepack {

std::uint64_t record_part(const WorkPart& part, CellSet item, std::int32_t pivot,
                          std::string& out) {
    Recorder.row.back() = '\n';
    mark_cells(Recorder.row, item, pivot);
    for (std::int32_t s = 0; s < part.step_count; ++s) {
        const PlacedPiece& step = part.steps[static_cast<std::size_t>(s)];
        mark_cells(Recorder.row, step.cells, step.piece);
    }
    Recorder.depth = 0;
    Recorder.direction = part.direction;
    Recorder.out = &out;
    const std::size_t before = out.size();
    search_part<RecordPackings>(part);
    Recorder.out = nullptr;
    return (out.size() - before) / Recorder.row.size();
}

} // namespace cubepack
