// Starting to follow a part: its own pieces, and its board's side and width.
#include "workers/packing_path.h"

#include <variant>

namespace cubepack {

void PackingPath::begin(const WorkPart& part, const BoardMask& item, std::int32_t pivot) {
    prefix_count = 0;
    if (pivot >= 0) prefix[prefix_count++] = {item, pivot};
    prefix_count += static_cast<std::size_t>(part.step_count);
    std::size_t at = prefix_count; // the steps come last first
    for_each_step(part, [&](const SplitStep& step) { prefix[--at] = {step.cells, step.piece}; });
    depth = 0;
    direction = part.direction;
    shift = part.shift;
    words = std::visit(
        [](auto node) { return BoardTraits<BoardOf<decltype(node)>>::Words; },
        part.node);
}

} // namespace cubepack
