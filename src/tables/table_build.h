// The start-up step that builds every table the searches read.
#pragma once

#include <cstdio>

#include "tables/piece_set_graph.h"

namespace cubepack {

// Contract: called once, before any search, with the registry empty. Fills the twelve
// PieceTables and their hole patterns (writing and flushing the "\n" of the third output
// line to done_line unless it is null), builds the piece-set graph and returns its root
// node, also kept in RootNode.
PieceSetNode build_tables(std::FILE* done_line = stdout);

} // namespace cubepack
