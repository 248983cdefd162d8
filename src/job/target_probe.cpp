// The probe that chooses a puzzle's target rule: random paths down each rule's search tree.
#include "job/target_probe.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "board/fnv_hash.h"
#include "board/wide_set.h"
#include "search/work_list.h"
#include "split/split_mix.h"
#include "tables/cell_choice.h"

namespace cubepack {
namespace {

// Paths per rule. The estimate of one path is the product of the branching factors along
// it, which spreads over orders of magnitude; the mean of some tens tells the rules apart
// wherever one wins by twice, and costs little beside a search worth probing.
constexpr int FirstPaths = 128;
constexpr int FewestPaths = 96;
// Fewer where the paths are long, the placements many or the board wide: the probe stops
// at this many placements looked at times the board's words, which its time follows, once
// it has MinPaths.
constexpr int MinPaths = 16;
constexpr std::size_t FirstWork = 200'000;
constexpr std::size_t FewestWork = 300'000;
// A search the first empty cell finishes in this time is not worth a probe of the other
// rule, whose paths can take a large share of such a count (nine P pentacubes in 5 x 3 x 3,
// which kept the first empty cell): it could seldom win them back.
constexpr double TinySearchSeconds = 0.01;
// The fewest-fits rule must be estimated this much faster to be chosen: its estimate is the
// less certain one (its paths die more unevenly, and so it comes out low more often), and
// the first empty cell's search is the one tuned longest.
constexpr double FewestMargin = 2.0;

// Seconds per node, measured with bench/search_nodes over the examples on one core. They
// only weigh one rule against the other, so that a faster machine chooses alike. The first
// empty cell: a part by the board's width (one entry per width of BoardWidths, narrowest
// first; the widest has the counted nodes of many types too) and a part per placement it
// tests. The fewest fits: a part by the board's width and one per word of the fit sets
// (their conflicts are and-ed in each node and their candidates counted). A new width needs
// its own measured costs here, and the build stops without them.
constexpr std::array FirstNodeSeconds{1e-9, 2e-9, 4e-9, 40e-9};
constexpr double FirstTestSeconds = 5e-9;
constexpr std::array FewestNodeSeconds{50e-9, 50e-9, 80e-9, 240e-9};
static_assert(FirstNodeSeconds.size() == BoardWidthCount &&
              FewestNodeSeconds.size() == BoardWidthCount);
constexpr double FewestWordSeconds = 7e-9;


// The seed alone decides every path.
using SplitMix = SplitMix64;

// The seed: the layout's box, target, copies and every placement, hashed (FNV-1a).
std::uint64_t layout_seed(const PuzzleLayout& layout) {
    Fnv1a64 h;
    h.add_word(static_cast<std::uint64_t>(layout.box_x));
    h.add_word(static_cast<std::uint64_t>(layout.box_y));
    h.add_word(static_cast<std::uint64_t>(layout.box_z));
    for (const std::uint64_t w : layout.target.w) h.add_word(w);
    for (const PieceTypePlacements& t : layout.types) {
        h.add_word(static_cast<std::uint64_t>(t.copies));
        for (const BoardMask& p : t.placements)
            for (const std::uint64_t w : p.w) h.add_word(w);
    }
    return h.value;
}

// One placement as the probe holds it.
template <typename Board>
struct ProbePlacement {
    Board cells;
    Board next_to; // the cells of the box beside it, not its own
    std::vector<int> cell_list;
    int type = 0;
    int lowest = 0;
    int highest = 0;
};

// The puzzle as both probes walk it: the placements, each cell's neighbours, the box.
template <typename Board>
struct ProbeBoard {
    using Traits = BoardTraits<Board>;
    int cells = 0;
    Board outside; // full from the start: positions outside the target
    Board box;     // the box's positions
    std::vector<ProbePlacement<Board>> all;
    std::vector<int> first; // per type, its first placement; first[types] = all
    std::vector<int> copies;
    std::vector<Board> neighbours;        // per cell, its face neighbours in the box
    std::vector<std::vector<int>> beside; // the same as lists
    std::vector<std::vector<int>> below;  // per cell, the placements whose highest cell it is
    std::vector<std::vector<int>> above;  // per cell, the placements whose lowest cell it is
    bool hole_patterns = false;

    explicit ProbeBoard(const PuzzleLayout& layout) {
        const int bx = layout.box_x;
        const int by = layout.box_y;
        const int bz = layout.box_z;
        cells = bx * by * bz;
        outside = ~Traits::from_mask(layout.target);
        for (int c = 0; c < cells; ++c) box = box | Traits::single(c);
        neighbours.resize(static_cast<std::size_t>(cells));
        for (int z = 0; z < bz; ++z)
            for (int y = 0; y < by; ++y)
                for (int x = 0; x < bx; ++x) {
                    const auto c = static_cast<std::size_t>(x + bx * (y + by * z));
                    Board n;
                    std::vector<int> list;
                    const auto side = [&](bool inside, int cell) {
                        if (inside) {
                            n = n | Traits::single(cell);
                            list.push_back(cell);
                        }
                    };
                    const int i = static_cast<int>(c);
                    side(x > 0, i - 1);
                    side(x + 1 < bx, i + 1);
                    side(y > 0, i - bx);
                    side(y + 1 < by, i + bx);
                    side(z > 0, i - bx * by);
                    side(z + 1 < bz, i + bx * by);
                    neighbours[c] = n;
                    beside.push_back(std::move(list));
                }
        below.resize(static_cast<std::size_t>(cells));
        above.resize(static_cast<std::size_t>(cells));
        int smallest = cells;
        for (std::size_t t = 0; t < layout.types.size(); ++t) {
            first.push_back(static_cast<int>(all.size()));
            copies.push_back(layout.types[t].copies);
            for (const BoardMask& m : layout.types[t].placements) {
                ProbePlacement<Board> p;
                p.cells = Traits::from_mask(m);
                p.type = static_cast<int>(t);
                p.lowest = Traits::lowest(p.cells);
                p.highest = Traits::highest(p.cells);
                smallest = std::min(smallest, Traits::count(p.cells));
                Traits::mask(p.cells).for_each([&](int c) {
                    p.next_to = p.next_to | neighbours[static_cast<std::size_t>(c)];
                    p.cell_list.push_back(c);
                });
                p.next_to = p.next_to & ~p.cells;
                const int index = static_cast<int>(all.size());
                below[static_cast<std::size_t>(p.highest)].push_back(index);
                above[static_cast<std::size_t>(p.lowest)].push_back(index);
                all.push_back(p);
            }
        }
        first.push_back(static_cast<int>(all.size()));
        hole_patterns = smallest > 1;
    }

    // Whether putting p down on board walls in an empty cell beside it.
    [[nodiscard]] bool walls_in(const ProbePlacement<Board>& p, const Board& board) const {
        bool walled = false;
        Traits::mask(p.next_to & ~board).for_each([&](int c) {
            walled = walled || (neighbours[static_cast<std::size_t>(c)] & ~board).empty();
        });
        return walled;
    }
};

// The sum of a path's products: its estimate of the tree's placements below the start. A
// step counts all its children as nodes but goes on into one of those that do not end the
// search at once (live), standing for all of them: the children that leave a piece type no
// place are searched no further by the fewest fits and soon by the first empty cell, and a
// path into them would say nothing of the live part, where the work lies. Without that a
// puzzle of many forced pieces (heptominoes-24x16) showed one path in millions alive.
struct PathEstimate {
    double nodes = 0.0;
    double weight = 1.0;
    double scanned = 0.0; // the placements the nodes test, by the same weights
    void scan(std::size_t tested) { scanned += weight * static_cast<double>(tested); }
    void branch(std::size_t children, std::size_t live) {
        nodes += weight * static_cast<double>(children);
        weight *= static_cast<double>(live);
    }
};

// A path's state: the board, the copies left, and the placements of the pieces left that
// fit, in type order, with where each type's begin.
template <typename Board>
struct PathState {
    using Traits = BoardTraits<Board>;
    // A type with this many fitting placements or fewer is checked for each child.
    static constexpr int Critical = 8;
    const ProbeBoard<Board>* p = nullptr;
    Board board;
    std::vector<int> left;
    std::vector<int> fit;
    std::vector<int> begin; // per type, its first entry in fit; begin[types] = fit's size
    std::vector<int> scratch;
    // The placements looked at so far, over every path of a probe: its bound.
    std::size_t* work = nullptr;

    PathState(const ProbeBoard<Board>& probe, const Board& start, std::vector<int> copies)
        : p(&probe), board(start), left(std::move(copies)) {
        for (std::size_t i = 0; i < p->all.size(); ++i)
            if (left[static_cast<std::size_t>(p->all[i].type)] > 0 &&
                (p->all[i].cells & board).empty())
                fit.push_back(static_cast<int>(i));
        index();
    }
    void index() {
        begin.assign(left.size() + 1, 0);
        for (const int i : fit)
            ++begin[static_cast<std::size_t>(p->all[static_cast<std::size_t>(i)].type) + 1];
        for (std::size_t t = 0; t < left.size(); ++t) begin[t + 1] += begin[t];
    }
    [[nodiscard]] int fits_of(std::size_t t) const { return begin[t + 1] - begin[t]; }
    [[nodiscard]] bool done() const {
        return std::all_of(left.begin(), left.end(), [](int n) { return n == 0; });
    }
    // Whether putting placement i down leaves a piece type left with few places none.
    [[nodiscard]] bool kills(int i) const {
        const ProbePlacement<Board>& q = p->all[static_cast<std::size_t>(i)];
        for (std::size_t t = 0; t < left.size(); ++t) {
            const int copies = left[t] - (static_cast<int>(t) == q.type ? 1 : 0);
            if (copies == 0 || fits_of(t) > Critical) continue;
            bool placed = false;
            for (int k = begin[t]; k < begin[t + 1] && !placed; ++k)
                placed = (p->all[static_cast<std::size_t>(fit[static_cast<std::size_t>(k)])].cells &
                          q.cells)
                             .empty();
            if (!placed) return true;
        }
        return false;
    }
    void place(int i) {
        const ProbePlacement<Board>& q = p->all[static_cast<std::size_t>(i)];
        board = board | q.cells;
        --left[static_cast<std::size_t>(q.type)];
        if (work != nullptr) *work += fit.size() * Traits::Words;
        scratch.clear();
        for (const int r : fit) {
            const ProbePlacement<Board>& x = p->all[static_cast<std::size_t>(r)];
            if (left[static_cast<std::size_t>(x.type)] > 0 && (x.cells & q.cells).empty())
                scratch.push_back(r);
        }
        fit.swap(scratch);
        index();
    }
    // One step of the path over these children: counted, then one live child put down;
    // false when none is live.
    bool step(const std::vector<int>& children, std::vector<int>& live, SplitMix& random,
              PathEstimate& path) {
        live.clear();
        for (const int c : children)
            if (!kills(c)) live.push_back(c);
        path.branch(children.size(), live.size());
        if (live.empty()) return false;
        place(live[random.below(live.size())]);
        return true;
    }
};

// The first empty cell, as the search takes it: the highest going down, the lowest going up;
// placements anchored there that fit and (before the last 32-bit word's stage, which has no
// hole patterns) wall in no empty cell.
template <typename Board>
void first_empty_path(PathState<Board>& state, bool down, SplitMix& random, PathEstimate& path) {
    using Traits = BoardTraits<Board>;
    const ProbeBoard<Board>& p = *state.p;
    std::vector<int> children;
    std::vector<int> live;
    for (;;) {
        const Board empty = ~state.board;
        if (empty.empty() || state.done()) return;
        const int k = down ? Traits::highest(empty) : Traits::lowest(empty);
        if (k >= p.cells) return;
        const bool half_stage = down ? k < HalfBits : k >= p.cells - HalfBits;
        const auto& anchored =
            down ? p.below[static_cast<std::size_t>(k)] : p.above[static_cast<std::size_t>(k)];
        children.clear();
        std::size_t tested = 0;
        for (const int i : anchored) {
            const ProbePlacement<Board>& q = p.all[static_cast<std::size_t>(i)];
            if (state.left[static_cast<std::size_t>(q.type)] == 0) continue;
            ++tested;
            if (!(q.cells & state.board).empty()) continue;
            if (p.hole_patterns && !half_stage && p.walls_in(q, state.board | q.cells)) continue;
            children.push_back(i);
        }
        path.scan(tested);
        if (!state.step(children, live, random, path)) return;
    }
}

// The fewest fits, as FewestFits<32> chooses (search/directed_search.h): the piece of one
// copy left with the fewest fitting placements, or the candidate cell with fewer still (the
// highest empty cell, then the cells with the most full neighbours, two levels down).
// Where every type has copies the candidates are every empty cell (BasicCellChoice::counted).
template <typename Board>
void fewest_fits_path(PathState<Board>& state, SplitMix& random, PathEstimate& path) {
    using Traits = BoardTraits<Board>;
    const ProbeBoard<Board>& p = *state.p;
    const bool every_cell =
        std::all_of(p.copies.begin(), p.copies.end(), [](int n) { return n >= 2; });
    constexpr int Candidates = ChosenTarget::candidates();
    constexpr int Spread = static_cast<int>(ChosenTarget::Spread);
    std::vector<int> per_cell(static_cast<std::size_t>(p.cells));
    std::vector<int> children;
    std::vector<int> live;
    std::array<std::vector<int>, FaceDirections + 1> levels;
    std::vector<std::uint8_t> is_empty(static_cast<std::size_t>(p.cells));
    std::vector<int> empty_cells;
    for (;;) {
        if (state.done()) return;
        if (state.work != nullptr)
            *state.work += (state.fit.size() + empty_cells.size()) * Traits::Words;
        std::fill(per_cell.begin(), per_cell.end(), 0);
        for (const int i : state.fit)
            for (const int c : p.all[static_cast<std::size_t>(i)].cell_list)
                ++per_cell[static_cast<std::size_t>(c)];
        int piece = -1;
        int best = std::numeric_limits<int>::max();
        for (std::size_t t = 0; t < state.left.size(); ++t) {
            if (state.left[t] == 0) continue;
            if (state.fits_of(t) == 0) return;
            if (state.left[t] == 1 && state.fits_of(t) < best) {
                best = state.fits_of(t);
                piece = static_cast<int>(t);
            }
        }
        // The candidates: the highest empty cell, then by level of full neighbours.
        const Board empty = ~state.board;
        for (auto& l : levels) l.clear();
        const int highest = Traits::highest(empty);
        std::fill(is_empty.begin(), is_empty.end(), 0);
        empty_cells.clear();
        Traits::mask(empty & p.box).for_each([&](int c) {
            is_empty[static_cast<std::size_t>(c)] = 1;
            empty_cells.push_back(c);
        });
        for (auto c = empty_cells.rbegin(); c != empty_cells.rend(); ++c) {
            const auto at = static_cast<std::size_t>(*c);
            int full = FaceDirections;
            for (const int n : p.beside[at]) full -= is_empty[static_cast<std::size_t>(n)];
            levels[static_cast<std::size_t>(full)].push_back(*c);
        }
        int top = FaceDirections;
        while (top > 0 && levels[static_cast<std::size_t>(top)].empty()) --top;
        const int lowest = std::max(top - Spread, 0);
        int cell = -1;
        if (every_cell) {
            // The highest of the empty cells with the fewest, and none of them may have none.
            for (auto c = empty_cells.rbegin(); c != empty_cells.rend(); ++c)
                if (per_cell[static_cast<std::size_t>(*c)] < best) {
                    best = per_cell[static_cast<std::size_t>(*c)];
                    cell = *c;
                }
        } else {
            if (per_cell[static_cast<std::size_t>(highest)] < best) {
                best = per_cell[static_cast<std::size_t>(highest)];
                cell = highest;
            }
            int tried = 1;
            for (int level = top; level >= lowest && tried < Candidates && best > 1; --level)
                for (const int c : levels[static_cast<std::size_t>(level)]) {
                    if (tried >= Candidates || best <= 1) break;
                    if (c == highest) continue;
                    ++tried;
                    if (per_cell[static_cast<std::size_t>(c)] < best) {
                        best = per_cell[static_cast<std::size_t>(c)];
                        cell = c;
                    }
                }
        }
        if (best == 0) return;
        children.clear();
        for (const int i : state.fit) {
            const ProbePlacement<Board>& q = p.all[static_cast<std::size_t>(i)];
            if (cell >= 0 ? !(q.cells & Traits::single(cell)).empty() : q.type == piece)
                children.push_back(i);
        }
        if (!state.step(children, live, random, path)) return;
    }
}

// Both rules' estimates on the board of one width.
template <typename Board>
TargetChoice probe_on(const PuzzleLayout& layout, const ProbeStart& start, int board_words) {
    const ProbeBoard<Board> p(layout);
    SplitMix random{layout_seed(layout)};
    TargetChoice choice;
    // A path's start: the pivot's placement at random (the work item), or the empty board.
    // Returns the item's placement, -1 for the empty board, -2 when the pivot has none.
    const auto begin = [&](PathEstimate& path) -> int {
        if (start.pivot < 0) return -1;
        const auto t = static_cast<std::size_t>(start.pivot);
        const auto n = static_cast<std::size_t>(p.first[t + 1] - p.first[t]);
        if (n == 0) return -2;
        path.branch(n, n);
        return p.first[t] + static_cast<int>(random.below(n));
    };
    const PathState<Board> root(p, p.outside, p.copies);
    std::size_t work = 0;
    const auto state_at = [&](int item) {
        PathState<Board> state = root;
        state.work = &work;
        if (item >= 0) state.place(item);
        return state;
    };
    double first = 0.0;
    double scanned = 0.0;
    int first_paths = 0;
    for (; first_paths < FirstPaths && (first_paths < MinPaths || work < FirstWork);
         ++first_paths) {
        PathEstimate path;
        const int item = begin(path);
        if (item == -2) break;
        // Items go down when their middle lies above the threshold; the empty board goes up.
        bool down = false;
        if (item >= 0) {
            const ProbePlacement<Board>& q = p.all[static_cast<std::size_t>(item)];
            down = direction_by_cells(q.lowest, q.highest, start.direction_threshold) ==
                   Direction::Descending;
        }
        PathState<Board> state = state_at(item);
        first_empty_path(state, down, random, path);
        first += path.nodes;
        scanned += path.scanned;
    }
    const std::size_t width = board_width_index(board_words);
    choice.first_nodes = first / std::max(first_paths, 1);
    choice.first_scanned = scanned / std::max(first_paths, 1);
    choice.first_seconds =
        choice.first_nodes * FirstNodeSeconds[width] + choice.first_scanned * FirstTestSeconds;
    if (choice.first_seconds < TinySearchSeconds) return choice;

    double fewest = 0.0;
    work = 0;
    int fewest_paths = 0;
    for (; fewest_paths < FewestPaths && (fewest_paths < MinPaths || work < FewestWork);
         ++fewest_paths) {
        PathEstimate path;
        const int item = begin(path);
        if (item == -2) break;
        PathState<Board> state = state_at(item);
        fewest_fits_path(state, random, path);
        fewest += path.nodes;
    }
    const double fit_words = static_cast<double>((p.all.size() + 63) / 64);
    choice.probed_fewest = true;
    choice.fewest_nodes = fewest / std::max(fewest_paths, 1);
    choice.fewest_seconds =
        choice.fewest_nodes * (FewestNodeSeconds[width] + fit_words * FewestWordSeconds);
    if (choice.fewest_seconds * FewestMargin < choice.first_seconds)
        choice.rule = TargetRule::FewestFits;
    return choice;
}

// Whether the fewest-fits rule is worth a probe at all. In a box less than three thick the
// first empty cell is nearly always the most constrained one already, so the other rule
// saves few nodes at several times their cost (the pentominoes in 6x10, the trominoes in
// 2x66), and there its paths are long and die unevenly, so that some hundreds of them
// underestimate its tree up to thirty times. Pieces of four cubes or fewer make the first
// empty cell's nodes cheapest: the built-in pieces (an I of four among them) count faster
// by it, where a probe of paths some tens of steps deep took the other rule for by far the
// faster. And the fit sets must hold the placements.
bool worth_a_probe(const PuzzleLayout& layout) {
    std::size_t placements = 0;
    int smallest = MaxBoardCells;
    for (const PieceTypePlacements& t : layout.types) {
        placements += t.placements.size();
        if (!t.placements.empty()) smallest = std::min(smallest, t.placements[0].count());
    }
    return std::min({layout.box_x, layout.box_y, layout.box_z}) >= 3 && smallest >= 5 &&
           placements <= static_cast<std::size_t>(MaxFitPlacements) &&
           layout.types.size() <= std::tuple_size_v<decltype(BasicCellChoice<CellSet>::first)> - 1;
}

} // namespace

TargetChoice probe_target_rule(const PuzzleLayout& layout, const ProbeStart& start) {
    if (!worth_a_probe(layout)) return {};
    const auto begin = std::chrono::steady_clock::now();
    const int words = board_words_for(layout.box_x * layout.box_y * layout.box_z);
    TargetChoice choice = with_board(words, [&](auto board) {
        return probe_on<decltype(board)>(layout, start, words);
    });
    choice.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return choice;
}

} // namespace cubepack
