// The descending and ascending searches, checked against a plain exact-cover counter.
#include <gtest/gtest.h>

#include "test_support.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "board/cell_set.h"
#include "search/directed_search.h"
#include "tables/piece_set_graph.h"
#include "tables/piece_table.h"
#include "tables/table_build.h"

namespace cubepack {

// The searches bind their counter at compile time; this one belongs to the tests.
inline SolutionCounter TestCounter;

namespace {

constexpr int TopCell = CellCount - 1;
constexpr int BottomIndex = ShiftOffset;

class TablesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { build_tables(); }
};
[[maybe_unused]] ::testing::Environment* const tables_environment =
    ::testing::AddGlobalTestEnvironment(new TablesEnvironment);

std::uint64_t bit(int cell) {
    return std::uint64_t{1} << cell;
}

// Cells lo..hi inclusive.
std::uint64_t cell_range(int lo, int hi) {
    std::uint64_t v = 0;
    for (int c = lo; c <= hi; ++c) v |= bit(c);
    return v;
}

bool has(std::uint64_t set, int cell) {
    return (set >> cell & 1U) != 0;
}

using test::cells_of;
using test::cells_text;

int lowest_of(std::uint64_t set) {
    return std::countr_zero(set);
}
int highest_of(std::uint64_t set) {
    return 63 - std::countl_zero(set);
}

int lowest_empty(std::uint64_t board) {
    for (int c = 0; c < CellCount; ++c)
        if (!has(board, c)) return c;
    return CellCount;
}

int highest_empty(std::uint64_t board) {
    for (int c = TopCell; c >= 0; --c)
        if (!has(board, c)) return c;
    return -1;
}

// Face neighbours of a cell from its coordinates, without the library's tables.
std::uint64_t neighbours_of(int cell) {
    const int x = cell % BoxX, y = (cell / BoxX) % BoxY, z = cell / (BoxX * BoxY);
    std::uint64_t n = 0;
    if (x > 0) n |= bit(cell - 1);
    if (x + 1 < BoxX) n |= bit(cell + 1);
    if (y > 0) n |= bit(cell - BoxX);
    if (y + 1 < BoxY) n |= bit(cell + BoxX);
    if (z > 0) n |= bit(cell - BoxX * BoxY);
    if (z + 1 < BoxZ) n |= bit(cell + BoxX * BoxY);
    return n;
}

// Each piece's placement list as plain masks: exactly the list the searches were built from.
std::vector<std::uint64_t> placement_list(int piece) {
    std::vector<std::uint64_t> list;
    for (const CellSet* p = PieceTables[static_cast<std::size_t>(piece)].placements; !p->empty();
         ++p)
        list.push_back(p->bits());
    return list;
}

// The independent truth: fill the lowest empty cell with every placement of every remaining
// piece that covers it and misses the board, scanning each piece's whole list. No anchor
// tables, no hints, no hole patterns, no halves.
class ReferenceCounter {
public:
    ReferenceCounter() {
        for (int k = 0; k < PieceCount; ++k)
            lists_[static_cast<std::size_t>(k)] = placement_list(k);
    }

    std::uint64_t count(std::uint64_t board, std::uint32_t remaining) const {
        if (remaining == 0) return board == FullBoxBits ? 1 : 0;
        const int target = lowest_empty(board);
        if (target == CellCount) return 0;
        std::uint64_t total = 0;
        for (int k = 0; k < PieceCount; ++k) {
            if ((remaining >> k & 1U) == 0) continue;
            for (std::uint64_t p : lists_[static_cast<std::size_t>(k)])
                if (has(p, target) && (p & board) == 0)
                    total += count(board | p, remaining & ~(1U << k));
        }
        return total;
    }

    const std::vector<std::uint64_t>& list(int piece) const {
        return lists_[static_cast<std::size_t>(piece)];
    }

private:
    std::array<std::vector<std::uint64_t>, PieceCount> lists_;
};

const ReferenceCounter& reference() {
    static const ReferenceCounter r;
    return r;
}

PieceSetNode node_of(std::uint32_t remaining) {
    if (remaining == 0) return nullptr;
    if (remaining == AllPiecesMask) return RootNode;
    return NodeMemo[remaining];
}

std::uint32_t run_descending(PieceSetNode node, std::uint64_t board, int start = TopCell) {
    TestCounter.value = 0;
    descending_search<TestCounter>(node, CellSet::from_bits(board), start);
    return TestCounter.value;
}

std::uint32_t run_ascending(PieceSetNode node, std::uint64_t board, int start = BottomIndex) {
    TestCounter.value = 0;
    ascending_search<TestCounter>(node, to_shifted(CellSet::from_bits(board)), start);
    return TestCounter.value;
}

std::uint32_t run_descending_low(PieceSetNode node, HalfSet low, int start) {
    TestCounter.value = 0;
    descending_search_low<TestCounter>(node, low, start);
    return TestCounter.value;
}

std::uint32_t run_ascending_high(PieceSetNode node, HalfSet high, int start) {
    TestCounter.value = 0;
    ascending_search_high<TestCounter>(node, high, start);
    return TestCounter.value;
}

// A fixed pseudo-random sequence; the index draw avoids the library-specific distributions.
struct Random {
    std::mt19937 engine;
    explicit Random(std::uint32_t seed) : engine(seed) {}
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(engine()) % n; }
    template <typename T>
    void shuffle(std::vector<T>& v) {
        for (std::size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[below(i)]);
    }
};

// One placement per piece covering the box exactly.
using Packing = std::array<std::uint64_t, PieceCount>;

// Random packings by a randomised depth-first fill of the lowest empty cell; each attempt
// has a node budget so that an unlucky start is abandoned rather than explored to the end.
class PackingGenerator {
public:
    explicit PackingGenerator(std::uint32_t seed) : random_(seed) {
        for (int k = 0; k < PieceCount; ++k)
            for (std::uint64_t p : reference().list(k))
                by_lowest_[static_cast<std::size_t>(lowest_of(p))].push_back({k, p});
    }

    Packing next() {
        for (;;) {
            Packing packing{};
            budget_ = 20000;
            if (fill(0, AllPiecesMask, packing)) return packing;
        }
    }

private:
    struct Candidate {
        int piece;
        std::uint64_t mask;
    };

    bool fill(std::uint64_t board, std::uint32_t remaining, Packing& packing) {
        if (remaining == 0) return true;
        if (--budget_ < 0) return false;
        std::vector<Candidate> fitting;
        for (const Candidate& c : by_lowest_[static_cast<std::size_t>(lowest_empty(board))])
            if ((remaining >> c.piece & 1U) != 0 && (c.mask & board) == 0) fitting.push_back(c);
        random_.shuffle(fitting);
        for (const Candidate& c : fitting) {
            packing[static_cast<std::size_t>(c.piece)] = c.mask;
            if (fill(board | c.mask, remaining & ~(1U << c.piece), packing)) return true;
        }
        return false;
    }

    Random random_;
    std::array<std::vector<Candidate>, CellCount> by_lowest_;
    long budget_ = 0;
};

const std::vector<Packing>& packing_pool() {
    static const std::vector<Packing> pool = [] {
        PackingGenerator generator(20240611);
        std::vector<Packing> v;
        for (int i = 0; i < 60; ++i) v.push_back(generator.next());
        return v;
    }();
    return pool;
}

// A board and the pieces still to place on it.
struct PartialBoard {
    std::uint64_t board = 0;
    std::uint32_t remaining = 0;
};

PartialBoard without(const Packing& packing, std::uint32_t removed) {
    PartialBoard b{0, removed};
    for (int k = 0; k < PieceCount; ++k)
        if ((removed >> k & 1U) == 0) b.board |= packing[static_cast<std::size_t>(k)];
    return b;
}

// Pieces in order of a key of their placement, smallest key first.
template <typename Key>
std::vector<int> pieces_by(const Packing& packing, Key key) {
    std::vector<int> order(PieceCount);
    for (int k = 0; k < PieceCount; ++k) order[static_cast<std::size_t>(k)] = k;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return key(packing[static_cast<std::size_t>(a)]) <
               key(packing[static_cast<std::size_t>(b)]);
    });
    return order;
}

std::uint32_t mask_of_first(const std::vector<int>& order, std::size_t n) {
    std::uint32_t m = 0;
    for (std::size_t i = 0; i < n; ++i) m |= 1U << order[i];
    return m;
}

// Boards with completions (packings with a few pieces taken out: random ones, the lowest,
// the highest) and boards of scattered placements, which mostly have none.
std::vector<PartialBoard> differential_boards() {
    std::vector<PartialBoard> boards;
    Random random(7321);
    for (const Packing& packing : packing_pool()) {
        // Lowest-lying pieces first (by highest cell), and highest-lying first (by lowest cell).
        const auto low_first = pieces_by(packing, [](std::uint64_t p) { return highest_of(p); });
        const auto high_first = pieces_by(packing, [](std::uint64_t p) { return -lowest_of(p); });
        for (std::size_t m = 0; m <= 7; ++m) {
            std::vector<int> shuffled = low_first;
            random.shuffle(shuffled);
            boards.push_back(without(packing, mask_of_first(shuffled, m)));
            if (m == 0 || m == 7) continue;
            boards.push_back(without(packing, mask_of_first(low_first, m)));
            boards.push_back(without(packing, mask_of_first(high_first, m)));
        }
    }
    const ReferenceCounter& ref = reference();
    while (boards.size() < 1500) {
        std::vector<int> pieces(PieceCount);
        for (int k = 0; k < PieceCount; ++k) pieces[static_cast<std::size_t>(k)] = k;
        random.shuffle(pieces);
        const std::size_t wanted = 6 + random.below(3);
        PartialBoard b{0, AllPiecesMask};
        for (std::size_t i = 0; i < wanted; ++i) {
            const auto& list = ref.list(pieces[i]);
            for (int attempt = 0; attempt < 50; ++attempt) {
                const std::uint64_t p = list[random.below(list.size())];
                if ((p & b.board) != 0) continue;
                b.board |= p;
                b.remaining &= ~(1U << pieces[i]);
                break;
            }
        }
        if (std::popcount(AllPiecesMask & ~b.remaining) >= 6) boards.push_back(b);
    }
    return boards;
}

// ---------------------------------------------------------------------------------------
// Differential: both searches against the plain counter

TEST(SearchDifferential, BothSearchesAgreeWithPlainCounterOnRandomBoards) {
    const std::vector<PartialBoard> boards = differential_boards();
    int descending_half = 0, descending_full = 0, ascending_half = 0, ascending_full = 0;
    int without_completion = 0, with_completion = 0;
    for (const PartialBoard& b : boards) {
        const std::uint64_t expected = reference().count(b.board, b.remaining);
        const PieceSetNode node = node_of(b.remaining);
        ASSERT_EQ(run_descending(node, b.board), expected)
            << "board " << cells_text(b.board) << " pieces left 0x" << std::hex << b.remaining;
        ASSERT_EQ(run_ascending(node, b.board), expected)
            << "board " << cells_text(b.board) << " pieces left 0x" << std::hex << b.remaining;
        if (b.remaining != 0) {
            (highest_empty(b.board) <= LastLowCell ? descending_half : descending_full) += 1;
            (lowest_empty(b.board) >= FirstHighCell ? ascending_half : ascending_full) += 1;
        }
        (expected == 0 ? without_completion : with_completion) += 1;
    }
    // The board mix reaches every stage of both searches as the first target.
    EXPECT_GE(descending_half, 50);
    EXPECT_GE(descending_full, 50);
    EXPECT_GE(ascending_half, 50);
    EXPECT_GE(ascending_full, 50);
    EXPECT_GE(without_completion, 100);
    EXPECT_GE(with_completion, 100);
}

// ---------------------------------------------------------------------------------------
// Edge cases

// With no piece left the searches only check the half they finish on: the low half
// descending, the high half of the shifted board ascending. The start is never read.
TEST(SearchEdges, NullNodeCountsOnlyAFullCheckedHalf) {
    struct Case {
        CellSet board; // unshifted
        std::uint32_t descending;
        std::uint32_t ascending;
    };
    const HalfSet full = FullHalf;
    const Case cases[] = {
        {FullBox, 1, 1},
        {CellSet{full, 0}, 1, 0},
        {CellSet{full, 0x0A5A5A5A}, 1, 0},
        {CellSet{0x7FFFFFFF, 0x0FFFFFFF}, 0, 0}, // cell 31 empty
        {CellSet{0, 0x0FFFFFFF}, 0, 0},
        {CellSet{0xF0000000, 0x0FFFFFFF}, 0, 1}, // cells 28..59 exactly
        {CellSet{0xF5A5A5A5, 0x0FFFFFFF}, 0, 1},
        {CellSet{0xF0000000, 0x07FFFFFF}, 0, 0}, // cell 59 empty
        {CellSet{0xE0000000, 0x0FFFFFFF}, 0, 0}, // cell 28 empty
        {CellSet{}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(cells_text(c.board.bits()));
        const CellSet shifted = to_shifted(c.board);
        for (int start : {-1, 3, 31, TopCell})
            EXPECT_EQ(run_descending(nullptr, c.board.bits(), start), c.descending);
        for (int start : {4, 32, 60, 64})
            EXPECT_EQ(run_ascending(nullptr, c.board.bits(), start), c.ascending);
        for (int start : {-1, 0, 31})
            EXPECT_EQ(run_descending_low(nullptr, c.board.lo, start), c.descending);
        for (int start : {32, 63, 64})
            EXPECT_EQ(run_ascending_high(nullptr, shifted.hi, start), c.ascending);
    }
}

// The scans stop before the four cells at the far end: descending at cell 3, ascending at
// shifted index 60 (cell 56). No piece has a placement filed there, so nothing is counted,
// whatever the start or the pieces left. The bound also keeps the scan inside the tables
// on a box with no empty cell at all.
TEST(SearchEdges, ScansStopBeforeTheLastFourCells) {
    const PieceSetNode nodes[] = {NodeMemo[1U << 8], NodeMemo[AllPiecesMask & ~(1U << 10)],
                                  NodeMemo[0x00F]};
    for (PieceSetNode node : nodes) {
        EXPECT_EQ(run_descending(node, FullBoxBits), 0U);
        EXPECT_EQ(run_descending_low(node, FullHalf, LastLowCell), 0U);
        EXPECT_EQ(run_ascending(node, FullBoxBits), 0U);
        EXPECT_EQ(run_ascending_high(node, FullHalf, FirstHighIndex), 0U);
        for (int start : {TopCell, 31, 3})
            EXPECT_EQ(run_descending(node, cell_range(3, TopCell), start), 0U) << start;
        for (int start : {3, 2, 0})
            EXPECT_EQ(run_descending(node, cell_range(4, TopCell), start), 0U) << start;
        EXPECT_EQ(run_descending_low(node, static_cast<HalfSet>(cell_range(3, 31)), 31), 0U);
        for (int start : {BottomIndex, 31, 60})
            EXPECT_EQ(run_ascending(node, cell_range(0, 56), start), 0U) << start;
        for (int start : {60, 61, 63})
            EXPECT_EQ(run_ascending(node, cell_range(0, 55), start), 0U) << start;
        EXPECT_EQ(run_ascending_high(node, to_shifted(CellSet::from_bits(cell_range(0, 56))).hi,
                                     FirstHighIndex),
                  0U);
    }
}

// Boards whose first target is exactly the last cell of one stage or the first of the
// other: taken from packings where the piece on that cell has it as its extreme cell, with
// every piece lying beyond it kept on the board.
struct BoundaryCase {
    const char* name;
    Direction direction;
    int cell; // the first target, as a cell
};

void PrintTo(const BoundaryCase& c, std::ostream* os) {
    *os << c.name;
}

class StageBoundary : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(StageBoundary, FirstTargetExactlyThereCountsLikeThePlainCounter) {
    const BoundaryCase c = GetParam();
    const bool descending = c.direction == Direction::Descending;
    PackingGenerator generator(descending ? 1234U + static_cast<std::uint32_t>(c.cell)
                                          : 4321U + static_cast<std::uint32_t>(c.cell));
    int found = 0, completions = 0;
    for (int tries = 0; tries < 400 && found < 4; ++tries) {
        const Packing packing = generator.next();
        // Keep every piece that reaches beyond the cell; the piece on the cell must not.
        std::uint32_t removed = 0;
        for (int k = 0; k < PieceCount; ++k) {
            const std::uint64_t p = packing[static_cast<std::size_t>(k)];
            const bool beyond = descending ? highest_of(p) > c.cell : lowest_of(p) < c.cell;
            if (!beyond) removed |= 1U << k;
        }
        const PartialBoard b = without(packing, removed);
        if (has(b.board, c.cell)) continue;
        ASSERT_EQ(descending ? highest_empty(b.board) : lowest_empty(b.board), c.cell);
        if (std::popcount(removed) > 7) continue; // keep the plain counter quick
        const std::uint64_t expected = reference().count(b.board, b.remaining);
        EXPECT_GE(expected, 1U);
        EXPECT_EQ(run_descending(node_of(b.remaining), b.board), expected) << cells_text(b.board);
        EXPECT_EQ(run_ascending(node_of(b.remaining), b.board), expected) << cells_text(b.board);
        completions += static_cast<int>(expected);
        ++found;
    }
    EXPECT_EQ(found, 4) << "too few packings with a piece whose extreme cell is " << c.cell;
    EXPECT_GE(completions, found);
}

INSTANTIATE_TEST_SUITE_P(
    Searches, StageBoundary,
    ::testing::Values(BoundaryCase{"DescendingFullBoardAt32", Direction::Descending, 32},
                      BoundaryCase{"DescendingLowHalfAt31", Direction::Descending, 31},
                      BoundaryCase{"AscendingFullBoardAtIndex31", Direction::Ascending, 27},
                      BoundaryCase{"AscendingHighHalfAtIndex32", Direction::Ascending, 28}),
    [](const ::testing::TestParamInfo<BoundaryCase>& p) { return std::string(p.param.name); });

// A placement that fits but walls in an empty cell is skipped with its whole subtree. The
// board leaves empty exactly that placement's cells and one cell n next to it on the side
// still to fill, with the half the search finishes on otherwise full and the piece as the
// only one left. Were the placement taken, the null-node call would count this unfinished
// board; the plain counter, which needs the whole box, says 0. With n full as well, the
// same placement completes the box and is counted once.
struct HoleCase {
    int piece;
    std::uint64_t placement;
    int hole;
};

// For each piece, the first placement that has such a cell n and is the only placement of
// its piece within its cells and n. The half-stage split decides where anchor and n may lie.
std::vector<HoleCase> hole_cases(Direction direction) {
    std::vector<HoleCase> cases;
    for (int k = 0; k < PieceCount; ++k) {
        const auto& list = reference().list(k);
        for (std::uint64_t p : list) {
            int hole = -1;
            if (direction == Direction::Descending) {
                const int anchor = highest_of(p);
                for (int n = HalfBits; n < anchor && hole < 0; ++n)
                    if (!has(p, n) && (neighbours_of(n) & p) != 0) hole = n;
            } else {
                const int anchor = lowest_of(p);
                for (int n = FirstHighCell - 1; n > anchor && hole < 0; --n)
                    if (!has(p, n) && (neighbours_of(n) & p) != 0) hole = n;
            }
            if (hole < 0) continue;
            int within = 0;
            for (std::uint64_t q : list) within += (q & ~(p | bit(hole))) == 0 ? 1 : 0;
            if (within != 1) continue;
            cases.push_back({k, p, hole});
            break;
        }
    }
    return cases;
}

TEST(SearchEdges, PlacementThatWallsInACellIsSkipped) {
    for (Direction direction : {Direction::Descending, Direction::Ascending}) {
        const std::vector<HoleCase> cases = hole_cases(direction);
        EXPECT_EQ(cases.size(), static_cast<std::size_t>(PieceCount));
        for (const HoleCase& c : cases) {
            SCOPED_TRACE("piece " + std::to_string(c.piece) + " at " + cells_text(c.placement) +
                         " hole " + std::to_string(c.hole));
            const std::uint32_t remaining = 1U << c.piece;
            const std::uint64_t walled = FullBoxBits & ~c.placement & ~bit(c.hole);
            const std::uint64_t open = FullBoxBits & ~c.placement;
            const auto search = [&](std::uint64_t board) {
                return direction == Direction::Descending
                           ? run_descending(node_of(remaining), board)
                           : run_ascending(node_of(remaining), board);
            };
            EXPECT_EQ(reference().count(walled, remaining), 0U);
            EXPECT_EQ(search(walled), 0U);
            EXPECT_EQ(reference().count(open, remaining), 1U);
            EXPECT_EQ(search(open), 1U);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Work items of piece 10, the pivot, each searched in both directions

// Items on both sides of the direction rule (the middle of items 21 and 27 lies at cell 31,
// of item 37 at cell 43), in the work list's order: by their cells, read from the lowest.
// They are among the few that either direction finishes in about a second.
TEST(SearchDirections, WorkItemsOfThePivotCountTheirPackingsBothWays) {
    CUBEPACK_ONE_THREAD_TEST();
    constexpr int pivot = 10;
    std::vector<std::uint64_t> items = placement_list(pivot);
    std::sort(items.begin(), items.end(),
              [](std::uint64_t a, std::uint64_t b) { return cells_of(a) < cells_of(b); });
    ASSERT_EQ(items.size(), test::ItemPackings.size());
    const PieceSetNode start = NodeMemo[AllPiecesMask & ~(1U << pivot)];
    for (const std::size_t i : {21U, 27U, 37U}) {
        SCOPED_TRACE("item " + std::to_string(i) + " " + cells_text(items[i]));
        EXPECT_EQ(run_descending(start, items[i]), test::ItemPackings[i]);
        EXPECT_EQ(run_ascending(start, items[i]), test::ItemPackings[i]);
    }
}

// The CPUs this process may run on: under taskset or a container's CPU set that is fewer
// than the machine has, and more threads would only queue for them.
unsigned usable_cpus() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return std::max(1U, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
}

// The whole count once more by the plain route, with each piece's placements bucketed by
// their lowest cell and a branch dropped as soon as a placement walls in an empty cell (all
// its face neighbours full: no piece has one cube), so that it finishes in a minute or two;
// the items run on every usable CPU.
TEST(PlainCounterSlow, CountsTheWholeBoxAsTheSearchesDo) {
    constexpr int pivot = 10;
    // Each cell's face neighbours, from the numbering alone.
    std::array<std::uint64_t, CellCount> around{};
    for (int z = 0; z < BoxZ; ++z)
        for (int y = 0; y < BoxY; ++y)
            for (int x = 0; x < BoxX; ++x) {
                std::uint64_t& a = around[static_cast<std::size_t>(cell_index(x, y, z))];
                const auto add = [&a](int nx, int ny, int nz) {
                    if (nx >= 0 && nx < BoxX && ny >= 0 && ny < BoxY && nz >= 0 && nz < BoxZ)
                        a |= std::uint64_t{1} << cell_index(nx, ny, nz);
                };
                add(x - 1, y, z), add(x + 1, y, z), add(x, y - 1, z), add(x, y + 1, z);
                add(x, y, z - 1), add(x, y, z + 1);
            }
    struct Placed {
        std::uint64_t cells;
        std::uint64_t beside; // the cells next to it, not its own
    };
    std::array<std::array<std::vector<Placed>, CellCount>, PieceCount> by_lowest;
    for (int k = 0; k < PieceCount; ++k)
        for (std::uint64_t p : reference().list(k)) {
            std::uint64_t beside = 0;
            for (std::uint64_t rest = p; rest != 0; rest &= rest - 1)
                beside |= around[static_cast<std::size_t>(std::countr_zero(rest))];
            by_lowest[static_cast<std::size_t>(k)][static_cast<std::size_t>(std::countr_zero(p))]
                .push_back({p, beside & ~p});
        }
    const auto walls_in = [&](std::uint64_t board, std::uint64_t beside) {
        for (std::uint64_t empty = beside & ~board; empty != 0; empty &= empty - 1)
            if ((around[static_cast<std::size_t>(std::countr_zero(empty))] & ~board) == 0)
                return true;
        return false;
    };
    const auto count = [&](auto& self, std::uint64_t board,
                           std::uint32_t remaining) -> std::uint64_t {
        if (remaining == 0) return board == FullBoxBits ? 1 : 0;
        const auto target = static_cast<std::size_t>(std::countr_zero(~board));
        std::uint64_t total = 0;
        for (int k = 0; k < PieceCount; ++k)
            if ((remaining >> k & 1U) != 0)
                for (const Placed& p : by_lowest[static_cast<std::size_t>(k)][target])
                    if ((p.cells & board) == 0 && !walls_in(board | p.cells, p.beside))
                        total += self(self, board | p.cells, remaining & ~(1U << k));
        return total;
    };
    const std::vector<std::uint64_t>& items = reference().list(pivot);
    std::atomic<std::size_t> next{0};
    std::atomic<std::uint64_t> total{0};
    std::vector<std::thread> workers;
    const unsigned threads = usable_cpus();
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < items.size(); i = next++)
                total += count(count, items[i], AllPiecesMask & ~(1U << pivot));
        });
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(items.size(), 40U);
    EXPECT_EQ(total.load(), 409963U);
}

} // namespace
} // namespace cubepack
