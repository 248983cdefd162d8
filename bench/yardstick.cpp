// The yardstick: a plain dancing-links exact-cover counter of every packing of a puzzle file,
// to time cubepack's own search against a generic one on the same placements.
// Usage: yardstick FILE [fewest-cell | first-cell | fewest-of-K] [dead-pieces] [depths]
//   It branches on the column with the fewest rows left, cell or piece; with fewest-cell, on
//   the empty cell with the fewest; with first-cell, always on the lowest empty cell; with
//   fewest-of-K, on the one with the fewest among the K lowest empty cells (to measure what
//   each choice prunes); dead-pieces: with those, give up a board as soon as a piece that
//   occurs once has no place left, as the fewest-rows choice does. depths: print the search nodes of each depth too, and how often
//   it branched on a cell and on each piece.
// Prints "packings N", "nodes N" (rows tried) and "seconds S" (placements, links and search).
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "puzzle/puzzle_file.h"
#include "puzzle/puzzle_geometry.h"

namespace cubepack::yardstick {
namespace {

// The columns are the target's cells, then one for each piece type. A type that occurs once
// is a primary column like a cell: exactly one of its rows is taken. A type with copies is
// a counted column: it takes as many rows as it has copies, and is only covered, which
// removes its remaining rows, once the last copy is down. So each packing is one set of
// rows, whichever copy went where, and is found once: no division by the copies' orders.
// Counted columns are never branched on, and are not needed for the end: once every cell is
// covered the pieces are all down, since they fill the target exactly.
class Links {
public:
    enum class Choice : std::uint8_t { Fewest, FewestCell, FirstCell, FewestOfFirst };

    // first_cells: the K of FewestOfFirst.
    Links(const puzzle::Puzzle& p, Choice choice, int first_cells, bool dead_pieces)
        : choice_(choice), first_cells_(first_cells), dead_pieces_(dead_pieces) {
        int cells = 0;
        std::vector<int> column_of_cell(puzzle::MaxCells, -1);
        for_each_cell(p.target, [&](int c) { column_of_cell[static_cast<std::size_t>(c)] = cells++; });
        const int types = static_cast<int>(p.pieces.size());
        cells_ = cells;
        piece_choices_.assign(p.pieces.size(), 0);
        columns_ = cells + types;
        const int columns = columns_;
        // Node 0 is the root; nodes 1..columns_ the column headers.
        const int headers = columns + 1;
        node_.resize(static_cast<std::size_t>(headers));
        size_.assign(static_cast<std::size_t>(headers), 0);
        need_.assign(static_cast<std::size_t>(headers), 0);
        int last = 0; // the header list: root, then the primary columns in order
        for (int h = 1; h < headers; ++h) {
            const auto at = static_cast<std::size_t>(h);
            node_[at].up = node_[at].down = node_[at].column = h;
            const bool counted =
                h > cells && p.pieces[static_cast<std::size_t>(h - cells - 1)].copies > 1;
            if (h > cells) need_[at] = p.pieces[static_cast<std::size_t>(h - cells - 1)].copies;
            if (counted) {
                node_[at].left = node_[at].right = h; // off the header list
                continue;
            }
            node_[at].left = last;
            node_[static_cast<std::size_t>(last)].right = h;
            last = h;
        }
        node_[static_cast<std::size_t>(last)].right = 0;
        node_[0].left = last;
        for (int t = 0; t < types; ++t) {
            for (const puzzle::CellMask& m : puzzle::type_placements(p, t)) {
                std::vector<int> row;
                for_each_cell(m, [&](int c) {
                    row.push_back(column_of_cell[static_cast<std::size_t>(c)] + 1);
                });
                row.push_back(cells + t + 1);
                add_row(row);
            }
        }
    }

    std::uint64_t count() {
        search(0);
        return packings_;
    }
    [[nodiscard]] std::uint64_t nodes() const {
        std::uint64_t n = 0;
        for (const std::uint64_t d : depth_nodes_) n += d;
        return n;
    }
    [[nodiscard]] const std::vector<std::uint64_t>& depth_nodes() const { return depth_nodes_; }
    // The times the search branched on a cell, and on each piece type's column.
    [[nodiscard]] std::uint64_t cell_choices() const { return cell_choices_; }
    [[nodiscard]] const std::vector<std::uint64_t>& piece_choices() const { return piece_choices_; }

private:
    void add_row(const std::vector<int>& columns) {
        const int first = static_cast<int>(node_.size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const int n = first + static_cast<int>(i);
            const int c = columns[i];
            const auto col = static_cast<std::size_t>(c);
            node_.push_back({.left = i == 0 ? first + static_cast<int>(columns.size()) - 1 : n - 1,
                             .right = i + 1 == columns.size() ? first : n + 1,
                             .up = node_[col].up,
                             .down = c,
                             .column = c});
            node_[static_cast<std::size_t>(node_[col].up)].down = n;
            node_[col].up = n;
            ++size_[col];
        }
    }

    // Takes column c off the header list and every row through it off its other columns.
    void cover(int c) {
        const auto col = static_cast<std::size_t>(c);
        node_[static_cast<std::size_t>(node_[col].left)].right = node_[col].right;
        node_[static_cast<std::size_t>(node_[col].right)].left = node_[col].left;
        for (int i = node_[col].down; i != c; i = node_[static_cast<std::size_t>(i)].down)
            for (int j = node_[static_cast<std::size_t>(i)].right; j != i;
                 j = node_[static_cast<std::size_t>(j)].right) {
                const auto at = static_cast<std::size_t>(j);
                node_[static_cast<std::size_t>(node_[at].down)].up = node_[at].up;
                node_[static_cast<std::size_t>(node_[at].up)].down = node_[at].down;
                --size_[static_cast<std::size_t>(node_[at].column)];
            }
    }

    // Undoes cover(c), in the reverse order.
    void uncover(int c) {
        const auto col = static_cast<std::size_t>(c);
        for (int i = node_[col].up; i != c; i = node_[static_cast<std::size_t>(i)].up)
            for (int j = node_[static_cast<std::size_t>(i)].left; j != i;
                 j = node_[static_cast<std::size_t>(j)].left) {
                const auto at = static_cast<std::size_t>(j);
                ++size_[static_cast<std::size_t>(node_[at].column)];
                node_[static_cast<std::size_t>(node_[at].down)].up = j;
                node_[static_cast<std::size_t>(node_[at].up)].down = j;
            }
        node_[static_cast<std::size_t>(node_[col].left)].right = c;
        node_[static_cast<std::size_t>(node_[col].right)].left = c;
    }

    // A row's other columns as it is taken: cells and single types covered, a counted type
    // covered only when its last copy is taken.
    void take(int j) {
        const int c = node_[static_cast<std::size_t>(j)].column;
        if (--need_[static_cast<std::size_t>(c)] <= 0) cover(c);
    }
    void give_back(int j) {
        const int c = node_[static_cast<std::size_t>(j)].column;
        if (need_[static_cast<std::size_t>(c)]++ <= 0) uncover(c);
    }

    void search(std::size_t depth) {
        if (node_[0].right == 0) {
            ++packings_;
            return;
        }
        int c = node_[0].right; // the lowest empty cell (cells come first in the header list)
        if (choice_ == Choice::FewestOfFirst) {
            std::int32_t fewest = size_[static_cast<std::size_t>(c)];
            int seen = 1;
            for (int h = node_[static_cast<std::size_t>(c)].right;
                 h != 0 && h <= cells_ && seen < first_cells_ && fewest > 0;
                 h = node_[static_cast<std::size_t>(h)].right, ++seen)
                if (size_[static_cast<std::size_t>(h)] < fewest) {
                    fewest = size_[static_cast<std::size_t>(h)];
                    c = h;
                }
        } else if (choice_ != Choice::FirstCell) {
            // Headers past end are not candidates; the list ends at the root, 0.
            const int end = choice_ == Choice::FewestCell ? cells_ + 1 : columns_ + 1;
            std::int32_t fewest = size_[static_cast<std::size_t>(c)];
            for (int h = node_[static_cast<std::size_t>(c)].right; h != 0 && h < end && fewest > 0;
                 h = node_[static_cast<std::size_t>(h)].right)
                if (size_[static_cast<std::size_t>(h)] < fewest) {
                    fewest = size_[static_cast<std::size_t>(h)];
                    c = h;
                }
        }
        // A single piece with no row left cannot go down: the choices that branch on cells
        // alone see that only when they reach it, unless told to look.
        if (dead_pieces_ && choice_ != Choice::Fewest)
            for (int h = node_[0].left; h > cells_; h = node_[static_cast<std::size_t>(h)].left)
                if (size_[static_cast<std::size_t>(h)] == 0) return;
        const auto col = static_cast<std::size_t>(c);
        if (size_[col] == 0) return;
        if (c <= cells_)
            ++cell_choices_;
        else
            ++piece_choices_[static_cast<std::size_t>(c - cells_ - 1)];
        --need_[col];
        cover(c);
        if (depth_nodes_.size() <= depth) depth_nodes_.resize(depth + 1, 0);
        for (int r = node_[col].down; r != c; r = node_[static_cast<std::size_t>(r)].down) {
            ++depth_nodes_[depth];
            for (int j = node_[static_cast<std::size_t>(r)].right; j != r;
                 j = node_[static_cast<std::size_t>(j)].right)
                take(j);
            search(depth + 1);
            for (int j = node_[static_cast<std::size_t>(r)].left; j != r;
                 j = node_[static_cast<std::size_t>(j)].left)
                give_back(j);
        }
        uncover(c);
        ++need_[col];
    }

    Choice choice_;
    int first_cells_;
    bool dead_pieces_;
    int cells_ = 0;   // columns 1..cells_ are the cells
    int columns_ = 0; // and cells_ + 1..columns_ the types
    // One node's links together, so that a step through the lists reads one cache line.
    struct Node {
        int left = 0, right = 0, up = 0, down = 0, column = 0;
    };
    std::vector<Node> node_; // the root, the column headers, then the rows' nodes
    std::vector<std::int32_t> size_; // rows left in each column (headers only)
    std::vector<std::int32_t> need_; // rows still to take in each column (headers only)
    std::uint64_t packings_ = 0;
    std::vector<std::uint64_t> depth_nodes_;
    std::uint64_t cell_choices_ = 0;
    std::vector<std::uint64_t> piece_choices_;
};

int run(const char* path, Links::Choice choice, int first_cells, bool dead_pieces, bool depths) {
    const auto begin = std::chrono::steady_clock::now();
    const puzzle::PuzzleRead read = puzzle::read_puzzle_file(path);
    if (!read.ok()) {
        std::fprintf(stderr, "%s\n", read.error.text().c_str());
        return 2;
    }
    // In the engine's orientation, so that the lowest empty cell is the one cubepack's
    // ascending scan would fill; the count is the same either way.
    const puzzle::Puzzle normal = puzzle::normalised_puzzle(*read.puzzle);
    Links links(normal, choice, first_cells, dead_pieces);
    const std::uint64_t packings = links.count();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("packings %llu\nnodes %llu\nseconds %.6f\n",
                static_cast<unsigned long long>(packings),
                static_cast<unsigned long long>(links.nodes()), seconds);
    if (depths) {
        for (std::size_t d = 0; d < links.depth_nodes().size(); ++d)
            std::printf("depth %zu %llu\n", d + 1,
                        static_cast<unsigned long long>(links.depth_nodes()[d]));
        // Branchings with at least one row: the columns that did the choosing.
        std::printf("chose cell %llu\n", static_cast<unsigned long long>(links.cell_choices()));
        for (std::size_t t = 0; t < normal.pieces.size(); ++t)
            std::printf("chose piece %c %llu\n", normal.pieces[t].name,
                        static_cast<unsigned long long>(links.piece_choices()[t]));
    }
    return 0;
}

} // namespace
} // namespace cubepack::yardstick

int main(int argc, char** argv) {
    using Choice = cubepack::yardstick::Links::Choice;
    Choice choice = Choice::Fewest;
    int first_cells = 0;
    bool dead_pieces = false;
    bool depths = false;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "fewest-cell")
            choice = Choice::FewestCell;
        else if (word == "first-cell")
            choice = Choice::FirstCell;
        else if (word.starts_with("fewest-of-") && word.size() > 10 && word.size() < 13 &&
                 word.find_first_not_of("0123456789", 10) == std::string::npos) {
            choice = Choice::FewestOfFirst;
            first_cells = std::stoi(word.substr(10));
            if (first_cells < 1) argc = 0;
        } else if (word == "dead-pieces")
            dead_pieces = true;
        else if (word == "depths")
            depths = true;
        else
            argc = 0; // not a word this program knows
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: yardstick FILE [fewest-cell | first-cell | fewest-of-K] [dead-pieces] [depths]\n");
        return 2;
    }
    return cubepack::yardstick::run(argv[1], choice, first_cells, dead_pieces, depths);
}
