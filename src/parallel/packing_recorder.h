// The search that records each packing as a line of piece letters, one per cell.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "parallel/work_parts.h"

namespace cubepack {

// Piece k is written as the letter 'A' + k.
constexpr char piece_letter(std::int32_t piece) {
    return static_cast<char>('A' + piece);
}

// One piece on the path from the part's board down to the current one, as the search
// handed it over: a shifted mask on the ascending side. The conversion to cells waits for
// a packing, since most paths end without one.
struct PathStep {
    const PieceTable* table = nullptr;
    CellSet placed;
};

// What one thread is recording: the pieces of the current path, and where packings go.
struct alignas(CacheLine) PackingRecorder {
    std::array<PathStep, PieceCount> path{}; // every piece is on the path at most once
    std::size_t depth = 0;
    Direction direction = Direction::Descending;
    std::array<char, CellCount + 1> row{}; // the part's own pieces' letters, then '\n'
    std::string* out = nullptr;
};
inline thread_local PackingRecorder Recorder;

inline void mark_cells(std::array<char, CellCount + 1>& row, CellSet cells, std::int32_t piece) {
    for (std::uint64_t b = cells.bits(); b != 0; b &= b - 1)
        row[static_cast<std::size_t>(std::countr_zero(b))] = piece_letter(piece);
}

// The sink of the recording search: a separate instantiation from the counting one. Going
// down costs two stores; the letters are written only when a packing is complete.
struct RecordPackings {
    static void solution() {
        std::array<char, CellCount + 1> row = Recorder.row;
        for (std::size_t i = 0; i < Recorder.depth; ++i) {
            const PathStep& s = Recorder.path[i];
            mark_cells(row, unshifted_cells(Recorder.direction, s.placed), piece_of(*s.table));
        }
        Recorder.out->append(row.data(), row.size());
    }
    static void enter(Direction, const PieceTable& table, CellSet placed) {
        Recorder.path[Recorder.depth++] = {&table, placed};
    }
    static void leave() { --Recorder.depth; }
};

// Contract: item is the part's work item and pivot its piece. Appends every packing of the
// part to out, one line of CellCount letters and a newline each, in search order, and
// returns how many.
std::uint64_t record_part(const WorkPart& part, CellSet item, std::int32_t pivot, std::string& out);

} // namespace cubepack
