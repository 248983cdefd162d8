// The table build, in its fixed order.
#include "tables/table_build.h"

#include "tables/hole_patterns.h"

namespace cubepack {

PieceSetNode build_tables(std::FILE* done_line) {
    PieceTables.fill(PieceTable{});
    NodeMemo.fill(nullptr);
    // The bit and neighbour tables are compile-time constants: nothing to initialise.
    for (int k = 0; k < PieceCount; ++k) build_piece_table(k);
    build_ascending_hole_patterns();
    build_descending_hole_patterns(done_line);
    RootNode = make_piece_set_node(PieceCount, AllPiecesMask);
    return RootNode;
}

} // namespace cubepack
