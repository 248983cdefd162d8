// The search of one part, on its board's width, by its direction, scan and target rule.
#pragma once

#include "search/directed_search.h"
#include "split/work_part.h"

namespace cubepack {

// Searches one part to the end, reporting to Sink, on the board of the part's width.
template <typename Sink>
void search_part(const WorkPart& part) {
    with_part_search(part, [&part]<Direction D, typename Scan>(auto node, const auto& board) {
        full_search<D, Sink, Scan>(node, board, part.start);
    });
}

} // namespace cubepack
