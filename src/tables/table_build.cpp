// The table build, in its fixed order.
#include "tables/table_build.h"

#include "tables/hole_patterns.h"

namespace cubepack {

PieceSetNode build_tables(TablesComplete tables_complete) {
    PieceTables.fill(PieceTable{});
    NodeMemo.fill(nullptr);
    // The bit and neighbour tables are compile-time constants: nothing to initialise.
    for (int k = 0; k < PieceCount; ++k) build_piece_table(k);
    build_ascending_hole_patterns();
    build_descending_hole_patterns();
    if (tables_complete != nullptr) tables_complete();
    RootNode = make_piece_set_node(PieceCount, AllPiecesMask);
    return RootNode;
}

} // namespace cubepack
