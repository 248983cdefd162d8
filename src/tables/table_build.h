// The start-up step that builds every table the searches read.
#pragma once

#include "tables/piece_set_graph.h"

namespace cubepack {

// Called by the build the moment the piece tables and their hole patterns are complete,
// before the piece-set graph: the benchmark programs write their third line then.
using TablesComplete = void (*)();

// Contract: called once, before any search, with the registry empty. Fills the twelve
// PieceTables and their hole patterns, calls tables_complete unless it is null, builds the
// piece-set graph and returns its root node, also kept in RootNode. Writes nothing.
PieceSetNode build_tables(TablesComplete tables_complete = nullptr);

} // namespace cubepack
