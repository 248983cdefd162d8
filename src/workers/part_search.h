// The search of one part, on its board's width, by its direction, scan and target rule.
#pragma once

#include "search/directed_search.h"
#include "split/work_part.h"

namespace cubepack {

// Searches one part to the end, reporting to Sink, on the board of the part's width.
template <typename Sink>
void search_part(const WorkPart& part) {
    using enum Direction;
    with_search_node(part, [&part](auto node) {
            using Board = BoardOf<decltype(node)>;
            const Board board = BoardTraits<Board>::from_mask(part.board);
            if (part.target == TargetRule::FewestFits) {
                full_search<Descending, Sink, ChosenTarget>(node, board, part.start);
            } else if (part.scan == ScanBound::FourCells) {
                if (part.direction == Descending)
                    full_search<Descending, Sink, FourCellBitScan>(node, board, part.start);
                else
                    full_search<Ascending, Sink, FourCellBitScan>(node, board, part.start);
            } else if (part.scan == ScanBound::OneCell) {
                if (part.direction == Descending)
                    full_search<Descending, Sink, AnyPieceScan>(node, board, part.start);
                else
                    full_search<Ascending, Sink, AnyPieceScan>(node, board, part.start);
            } else {
                if (part.direction == Descending)
                    full_search<Descending, Sink, AnyPieceBitScan>(node, board, part.start);
                else
                    full_search<Ascending, Sink, AnyPieceBitScan>(node, board, part.start);
            }
        });
}

} // namespace cubepack
