// Boards of more than 64 cells: word sets against std::bitset, counts against other truths.
//
// Boards that cross each word boundary are counted against a transfer matrix written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "board/wide_set.h"
#include "job/packing_job.h"
#include "support/reference_count.h"
#include "search/directed_search.h"
#include "puzzle_support.h"
#include "test_support.h"

namespace cubepack {
namespace {

using Bits = std::bitset<MaxBoardCells>;

Bits bits_of(const BoardMask& m) {
    Bits b;
    m.for_each([&](int c) { b.set(static_cast<std::size_t>(c)); });
    return b;
}

BoardMask random_mask(test::SplitMix& random) {
    BoardMask m;
    // Sparse, dense and empty words alike, so that every word boundary is met.
    for (std::uint64_t& w : m.w) {
        const std::uint64_t kind = random.next() % 4;
        w = kind == 0 ? 0 : kind == 1 ? ~std::uint64_t{0} : random.next() & random.next();
    }
    return m;
}

TEST(WideSetTest, AgreesWithABitsetOnEveryOperation) {
    test::SplitMix random{5};
    for (int i = 0; i < 2000; ++i) {
        const BoardMask a = random_mask(random);
        const BoardMask b = random_mask(random);
        const Bits x = bits_of(a);
        const Bits y = bits_of(b);
        const int n = static_cast<int>(random.next() % MaxBoardCells);
        ASSERT_EQ(bits_of(a & b), x & y);
        ASSERT_EQ(bits_of(a | b), x | y);
        ASSERT_EQ(bits_of(~a), ~x);
        ASSERT_EQ(bits_of(a << n), x << static_cast<std::size_t>(n)) << n;
        ASSERT_EQ(bits_of(a >> n), x >> static_cast<std::size_t>(n)) << n;
        ASSERT_EQ(a.count(), static_cast<int>(x.count()));
        ASSERT_EQ(a.test(n), x.test(static_cast<std::size_t>(n)));
        ASSERT_EQ(bits_of(BoardMask::first(n)), (~Bits{}) >> static_cast<std::size_t>(MaxBoardCells - n));
        ASSERT_EQ(a.empty(), x.none());
        if (x.none()) continue;
        int low = 0;
        while (!x.test(static_cast<std::size_t>(low))) ++low;
        int high = MaxBoardCells - 1;
        while (!x.test(static_cast<std::size_t>(high))) --high;
        ASSERT_EQ(a.lowest(), low);
        ASSERT_EQ(a.highest(), high);
        Bits rest = x;
        rest.reset(static_cast<std::size_t>(low));
        ASSERT_EQ(bits_of(a.without_lowest()), rest);
        // Ordered as numbers: the highest cell where they differ decides.
        const Bits differ = x ^ y;
        if (differ.none()) continue;
        int top = MaxBoardCells - 1;
        while (!differ.test(static_cast<std::size_t>(top))) --top;
        ASSERT_EQ(a < b, y.test(static_cast<std::size_t>(top)));
    }
}

// A width chosen at run time reaches the narrowest engine board that holds it, on both sides
// of every boundary between the boards; one word is the built-in tables' CellSet.
TEST(WideSetTest, WithBoardTakesTheNarrowestBoardThatHoldsTheCells) {
    const struct {
        int cells;
        int words;
    } cases[] = {{1, 1},   {64, 1},  {65, 2},  {128, 2},
                 {129, 4}, {256, 4}, {257, 8}, {MaxBoardCells, 8}};
    for (const auto& c : cases) {
        EXPECT_EQ(board_words_for(c.cells), c.words) << c.cells;
        const int positions = with_board(board_words_for(c.cells), [](auto board) {
            return board_positions<decltype(board)>;
        });
        EXPECT_EQ(positions, c.words * WordBits) << c.cells;
    }
    EXPECT_TRUE(with_board(1, [](auto board) { return std::is_same_v<decltype(board), CellSet>; }));
}

// A flat piece as (x, y) cells.
using Flat = std::vector<std::pair<int, int>>;

struct FlatType {
    Flat cells;
    int copies = 1;
};

// The tilings of an X x Y strip, one layer thick, with some cells blocked, by a transfer
// matrix: the cells are filled in order, and the state is the first empty cell, which cells
// of the next rows are full and how many copies of each type are left. A flat piece turns
// over in space, so each takes all eight of its images in the plane.
class StripTilings {
public:
    StripTilings(int x, int y, std::vector<FlatType> types, std::vector<int> blocked)
        : x_(x), y_(y), blocked_(std::move(blocked)) {
        for (const FlatType& t : types) {
            std::vector<Flat> images;
            Flat f = t.cells;
            for (int turn = 0; turn < 8; ++turn) {
                for (auto& [a, b] : f) std::tie(a, b) = std::pair{-b, a}; // a quarter turn
                if (turn == 4)
                    for (auto& [a, b] : f) a = -a; // then the mirror images
                Flat g = f;
                std::sort(g.begin(), g.end(),
                          [](auto p, auto q) { return std::tie(p.second, p.first) < std::tie(q.second, q.first); });
                // Anchored at its first cell in cell order, as the empty cell it fills.
                const std::pair<int, int> first = g[0];
                for (auto& [a, b] : g) {
                    a -= first.first;
                    b -= first.second;
                }
                if (std::find(images.begin(), images.end(), g) == images.end()) images.push_back(g);
                rows_ = std::max(rows_, g.back().second + 1);
            }
            images_.push_back(images);
            copies_.push_back(t.copies);
        }
    }

    std::uint64_t count() {
        std::vector<bool> full(static_cast<std::size_t>(x_ * y_), false);
        for (const int c : blocked_) full[static_cast<std::size_t>(c)] = true;
        full_ = full;
        return count_from(0, copies_);
    }

private:
    // The window: which of the cells from `at` on that the pieces already placed can reach
    // are full.
    std::string window(int at) const {
        std::string w;
        for (int i = 0; i < x_ * rows_ && at + i < x_ * y_; ++i)
            w += full_[static_cast<std::size_t>(at + i)] ? '1' : '0';
        return w;
    }

    std::uint64_t count_from(int at, std::vector<int>& left) {
        while (at < x_ * y_ && full_[static_cast<std::size_t>(at)]) ++at;
        if (at == x_ * y_) return 1;
        const auto key = std::tuple{at, window(at), left};
        if (const auto it = memo_.find(key); it != memo_.end()) return it->second;
        std::uint64_t total = 0;
        const int ax = at % x_;
        const int ay = at / x_;
        for (std::size_t t = 0; t < images_.size(); ++t) {
            if (left[t] == 0) continue;
            for (const Flat& image : images_[t]) {
                bool fits = true;
                for (const auto& [dx, dy] : image) {
                    const int cx = ax + dx;
                    const int cy = ay + dy;
                    fits = fits && cx >= 0 && cx < x_ && cy < y_ &&
                           !full_[static_cast<std::size_t>(cx + x_ * cy)];
                }
                if (!fits) continue;
                for (const auto& [dx, dy] : image) full_[static_cast<std::size_t>(ax + dx + x_ * (ay + dy))] = true;
                --left[t];
                total += count_from(at, left);
                ++left[t];
                for (const auto& [dx, dy] : image) full_[static_cast<std::size_t>(ax + dx + x_ * (ay + dy))] = false;
            }
        }
        memo_[key] = total;
        return total;
    }

    int x_;
    int y_;
    int rows_ = 1;
    std::vector<int> blocked_;
    std::vector<std::vector<Flat>> images_;
    std::vector<int> copies_;
    std::vector<bool> full_;
    std::map<std::tuple<int, std::string, std::vector<int>>, std::uint64_t> memo_;
};

Flat bar(int n) {
    Flat f;
    for (int i = 0; i < n; ++i) f.emplace_back(i, 0);
    return f;
}

std::string cells_text(const Flat& f) {
    std::string s;
    for (const auto& [a, b] : f) s += ' ' + std::to_string(a) + ',' + std::to_string(b) + ",0";
    return s;
}

struct StripCase {
    int x = 0;
    int y = 0;
    std::vector<FlatType> types;
    std::vector<int> blocked; // cells outside the shape
    bool reduced = false;     // also the count up to rotation, against the reference counter

    [[nodiscard]] std::string file() const {
        std::string text;
        if (blocked.empty()) {
            text = "box " + std::to_string(x) + ' ' + std::to_string(y) + " 1\n";
        } else {
            text = "shape " + std::to_string(x) + ' ' + std::to_string(y) + " 1\n";
            for (int r = 0; r < y; ++r) {
                for (int c = 0; c < x; ++c)
                    text += std::find(blocked.begin(), blocked.end(), c + x * r) != blocked.end() ? '.' : 'x';
                text += '\n';
            }
        }
        char name = 'A';
        for (const FlatType& t : types)
            text += std::string("piece ") + name++ + ' ' + std::to_string(t.copies) + " :" +
                    cells_text(t.cells) + '\n';
        return text;
    }
};

CountRun engine_count(const puzzle::Puzzle& p, bool all, int workers,
                      JobScope::Targets targets = JobScope::Targets::Rule,
                      bool count_pieces = false) {
    JobScope scope;
    scope.puzzle = &p;
    scope.all = all;
    scope.targets = targets;
    scope.count_pieces = count_pieces;
    PoolOptions pool;
    pool.workers = workers;
    return count_packings(pool, scope);
}

// Boards of 64, 65, 68, 128, 129, 132, 192, 260, 320 and 512 cells: each width, each side of
// each word boundary, one-cell pieces (no hole patterns, the one-cell scan bound), two types
// with copies and rows outside the shape, counted with every packing on one and three
// workers; the smaller counts up to rotation too, against the reference counter.
TEST(WideBoardTest, StripCountsMatchTheTransferMatrix) {
    const Flat domino = bar(2);
    const Flat monomino = bar(1);
    const Flat ell{{0, 0}, {1, 0}, {0, 1}};
    std::vector<int> rows_out; // four whole rows of the 3 x 43 box
    for (const int row : {8, 17, 26, 35})
        for (int x = 0; x < 3; ++x) rows_out.push_back(x + 3 * row);
    const std::vector<StripCase> cases{
        {4, 16, {{bar(4), 16}}, {}, true},
        {5, 13, {{bar(5), 13}}, {}, true},
        {4, 32, {{bar(4), 32}}, {}, true},
        {3, 43, {{bar(3), 39}}, rows_out, false},
        {6, 22, {{bar(6), 22}}, {}, true},
        {6, 32, {{bar(6), 32}}, {}, false},
        {10, 26, {{bar(10), 26}}, {}, false},
        {8, 40, {{bar(8), 40}}, {}, true},
        {8, 64, {{bar(8), 64}}, {}, false},
        {3, 22, {{bar(3), 21}, {monomino, 3}}, {}, true},
        {2, 34, {{ell, 22}, {domino, 1}}, {}, true},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.file());
        const puzzle::Puzzle p = puzzle::examples::read_ok(c.file());
        const std::uint64_t truth = StripTilings(c.x, c.y, c.types, c.blocked).count();
        ASSERT_GT(truth, 0U);
        for (const int workers : {1, 3}) EXPECT_EQ(engine_count(p, true, workers).total, truth);
        // The search that chooses its target cell, in both forms of the pieces left.
        for (const bool count_pieces : {false, true})
            EXPECT_EQ(engine_count(p, true, 2, JobScope::Targets::FewestFits, count_pieces).total,
                      truth);
        if (c.reduced) {
            EXPECT_EQ(engine_count(p, false, 2).total, puzzle::reference_count(p).orbits);
        }
    }
}

// A puzzle drawn in a larger box, its shape one corner of it, is the same puzzle: the same
// count on a board of one word and on wider ones, whichever end of the board it lies at.
TEST(WideBoardTest, AShapeInALargerBoxCountsAsTheSmallPuzzle) {
    // The soma cube's pieces.
    const std::string pieces = "piece V : 0,0,0 1,0,0 0,1,0\n"
                               "piece L : 0,0,0 1,0,0 2,0,0 0,1,0\n"
                               "piece T : 0,0,0 1,0,0 2,0,0 1,1,0\n"
                               "piece Z : 0,0,0 1,0,0 1,1,0 2,1,0\n"
                               "piece A : 0,0,0 1,0,0 0,1,0 0,1,1\n"
                               "piece B : 0,0,0 1,0,0 0,1,0 1,0,1\n"
                               "piece P : 0,0,0 1,0,0 0,1,0 0,0,1\n";
    const puzzle::Puzzle small = puzzle::examples::read_ok("box 3 3 3\n" + pieces);
    const std::uint64_t all = engine_count(small, true, 1).total;
    // 480 up to the cube's 24 rotations, and no packing is its own rotated copy.
    ASSERT_EQ(all, 24U * 480);
    const std::string layer = "xxx\nxxx\nxxx\n";
    const std::string empty = "...\n...\n...\n";
    for (const int layers : {8, 15, 50}) {
        for (const bool at_top : {false, true}) {
            std::string text = "shape 3 3 " + std::to_string(layers) + '\n';
            for (int z = 0; z < layers; ++z)
                text += (at_top ? z >= layers - 3 : z < 3) ? layer : empty;
            const puzzle::Puzzle p = puzzle::examples::read_ok(text + pieces);
            SCOPED_TRACE(std::to_string(layers) + (at_top ? " layers, at the top" : " layers"));
            EXPECT_EQ(engine_count(p, true, 2).total, all);
            // The shape keeps only the four turns about z.
            EXPECT_EQ(engine_count(p, false, 2).total, all / 4);
        }
    }
}

// A piece of 225 cells walls in up to 225 cells with one placement, each a hole pattern of
// its own: the tables hold them all.
TEST(WideBoardTest, APieceOfHundredsOfCellsHasRoomForItsHolePatterns) {
    std::string text = "box 15 15 2\npiece P 2 :";
    for (int x = 0; x < 15; ++x)
        for (int y = 0; y < 15; ++y) text += ' ' + std::to_string(x) + ',' + std::to_string(y) + ",0";
    const puzzle::Puzzle p = puzzle::examples::read_ok(text + '\n');
    EXPECT_EQ(engine_count(p, true, 2).total, 1U);
    EXPECT_EQ(engine_count(p, false, 2).total, 1U);
}

// Where a scan for the target stops, by the definition: the first empty position from start
// on in scan order, not going past the bound (itself from the bound on).
int scan_up(const Bits& full, int start, int bound) {
    int s = start;
    while (s < bound && full.test(static_cast<std::size_t>(s))) ++s;
    return s;
}
int scan_down(const Bits& full, int start, int bound) {
    int k = start;
    while (k > bound && full.test(static_cast<std::size_t>(k))) --k;
    return k;
}

// The bit scans (ScanTo's ByBits) and the tests stop where the definition does, on the full
// board and in the late stage's word, both ways, both bounds, every width, from every start.
template <typename Board, int MinCells>
void expect_scans_stop_as_defined(test::SplitMix& random) {
    using Bits1 = ScanTo<MinCells, true>;
    using Tests = ScanTo<MinCells, false>;
    using Up = SearchSide<Direction::Ascending, Bits1, Board>;
    using Down = SearchSide<Direction::Descending, Bits1, Board>;
    constexpr int Positions = board_positions<Board>;
    for (int round = 0; round < 200; ++round) {
        const Board board = BoardTraits<Board>::from_mask(random_mask(random));
        const Bits full = bits_of(BoardTraits<Board>::mask(board));
        for (int start = 0; start < Positions; ++start) {
            const int up = scan_up(full, start, Positions - MinCells);
            const int down = scan_down(full, start, MinCells - 1);
            ASSERT_EQ((find_target<Direction::Ascending, Bits1>(board, start)), up) << start;
            ASSERT_EQ((find_target<Direction::Ascending, Tests>(board, start)), up) << start;
            ASSERT_EQ((find_target<Direction::Descending, Bits1>(board, start)), down) << start;
            ASSERT_EQ((find_target<Direction::Descending, Tests>(board, start)), down) << start;
            if (Up::in_half_stage(start)) {
                ASSERT_EQ(Up::first_empty_half(Up::half(board), start), up) << start;
            }
            if (Down::in_half_stage(start)) {
                ASSERT_EQ(Down::first_empty_half(Down::half(board), start), down) << start;
            }
        }
    }
}

TEST(WideBoardTest, BitScansStopWhereTheScanByTestsStops) {
    test::SplitMix random{0x5ca7};
    expect_scans_stop_as_defined<CellSet, 1>(random);
    expect_scans_stop_as_defined<CellSet, 4>(random);
    expect_scans_stop_as_defined<WideSet<2>, 1>(random);
    expect_scans_stop_as_defined<WideSet<2>, 4>(random);
    expect_scans_stop_as_defined<WideSet<4>, 1>(random);
    expect_scans_stop_as_defined<WideSet<8>, 4>(random);
}

// The polyominoes of one to five cells but the Y and Z pentominoes, 19 types, two of them with
// a second copy (a graph of 2^17 * 9 nodes: the search counts the pieces left instead), in
// a shape that is the pieces drawn one above the other, five cells wide, in a box of 8 x 43:
// 344 cells, eight words.
TEST(WideBoardTest, ManyTypesInAWideShapeMatchTheReferenceCounter) {
    const std::vector<Flat> forms{
        {{0, 0}},
        {{0, 0}, {1, 0}},
        {{0, 0}, {1, 0}, {2, 0}},
        {{0, 0}, {1, 0}, {0, 1}},
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}},
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
        {{0, 0}, {1, 0}, {2, 0}, {1, 1}},
        {{0, 0}, {1, 0}, {1, 1}, {2, 1}},
        {{0, 0}, {1, 0}, {2, 0}, {0, 1}},
        {{1, 0}, {2, 0}, {0, 1}, {1, 1}, {1, 2}},
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}},
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}},
        {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {3, 1}},
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}},
        {{0, 0}, {1, 0}, {2, 0}, {1, 1}, {1, 2}},
        {{0, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}},
        {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}},
        {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}},
        {{1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}},
    };
    const std::vector<std::size_t> twice{3, 6}; // the V tromino and the T tetromino
    std::vector<std::string> rows;
    std::string pieces;
    const std::string names = "ABCDEFGHIJKLMNOPQRS";
    for (std::size_t t = 0; t < forms.size(); ++t) {
        const bool copies = std::find(twice.begin(), twice.end(), t) != twice.end();
        for (int copy = 0; copy < (copies ? 2 : 1); ++copy) {
            int height = 0;
            for (const auto& [a, b] : forms[t]) height = std::max(height, b + 1);
            const std::size_t first = rows.size();
            rows.resize(first + static_cast<std::size_t>(height), "........");
            for (const auto& [a, b] : forms[t])
                rows[first + static_cast<std::size_t>(b)][static_cast<std::size_t>(a)] = 'x';
        }
        pieces += std::string("piece ") + names[t] + (copies ? " 2" : "") + " :" +
                  cells_text(forms[t]) + '\n';
    }
    ASSERT_EQ(rows.size(), 43U);
    std::string text = "shape 8 43 1\n";
    for (const std::string& r : rows) text += r + '\n';
    const puzzle::Puzzle p = puzzle::examples::read_ok(text + pieces);
    ASSERT_EQ(p.target.count(), 86);
    const puzzle::ReferenceCount truth = puzzle::reference_count(p);
    ASSERT_GT(truth.all, 1U);
    EXPECT_EQ(engine_count(p, true, 3).total, truth.all);
    EXPECT_EQ(engine_count(p, false, 2).total, truth.orbits);
}

} // namespace
} // namespace cubepack
