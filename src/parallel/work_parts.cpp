// Splitting the work items by estimated work, ordering the parts, counting one part.
#include "parallel/work_parts.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <string>
#include <system_error>
#include <thread>

#include "board/fatal_error.h"
#include "board/split_mix.h"

namespace cubepack {
namespace {

// The estimates are whole numbers of search nodes, saturating far below the top, so that
// they come out the same from every compiler and machine (no floating point).
constexpr std::uint64_t MaxEstimate = std::uint64_t{1} << 62;

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a >= MaxEstimate - b ? MaxEstimate : a + b;
}
// By the exact product, not by a division: a probe takes one at each step.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) || product > MaxEstimate ? MaxEstimate : product;
}

// A fixed generator, so that a probe takes the same path on every machine.
using ProbeRandom = SplitMix64;

// The probes of a board start from its cells, its scan start and its item: the same board
// is probed the same way on every machine.
template <typename Board>
ProbeRandom probe_random(const Board& board, int start, std::uint32_t item) {
    const BoardMask cells = BoardTraits<Board>::mask(board);
    std::uint64_t h = 0xcbf29ce484222325ULL ^ item;
    for (const std::uint64_t w : cells.w) h = (h ^ w) * 0x100000001b3ULL;
    h = (h ^ static_cast<std::uint64_t>(start)) * 0x100000001b3ULL;
    return {h};
}

// Whether the cursor's piece is the last copy of its type: only then may the split put it
// anywhere, since with copies left the same packing would be reached once per copy.
template <typename Board>
bool last_copy(BasicPieceSetNode<Board> e) {
    for (BasicPieceSetNode<Board> c = e->child; c != nullptr && c->table != nullptr; ++c)
        if (c->table == e->table) return false;
    return true;
}
template <typename Board>
bool last_copy(const CountedCursor<Board>& e) {
    return e.node.counts->copies[e.type()] == 0;
}

// The search's steps at target k: the fits for_each_fit visits.
template <Direction D, typename Node>
std::uint64_t fits_at(Node node, const BoardOf<Node>& board, int k) {
    using Board = BoardOf<Node>;
    std::uint64_t n = 0;
    for_each_fit<D>(node, board, k,
                    [&n](const BasicPieceTable<Board>&, Node, Board, const BasicPlacement<Board>&) {
                        ++n;
                    });
    return n;
}

// Whether putting placed down (unshifted) walls in an empty cell beside it: one whose face
// neighbours are all full on the new board (unshifted). A placement away from the target
// can wall in cells on either side of it, which its filed hole patterns, made for the
// target, do not all know of.
template <typename Board>
bool walls_in(const Board& placed, const Board& board, std::span<const BoardMask> neighbours) {
    using Traits = BoardTraits<Board>;
    Board around{};
    for_each_cell(placed, [&](int c) {
        around = around | Traits::from_mask(neighbours[static_cast<std::size_t>(c)]);
    });
    bool walled = false;
    for_each_cell(around & ~board, [&](int c) {
        walled = walled ||
                 (Traits::from_mask(neighbours[static_cast<std::size_t>(c)]) & ~board).empty();
    });
    return walled;
}

// Calls f(placement, new board) for every placement of the table, anchored anywhere, that
// fits the board and walls in no empty cell (neighbours: every cell's face neighbours, or
// none where a walled-in cell is no dead end). Every placement is filed under one anchor of
// each side, so this is each once, in the side's representation.
template <Direction D, typename Board, typename F>
void for_each_place(const BasicPieceTable<Board>& t, const Board& board, std::int32_t shift,
                    std::span<const BoardMask> neighbours, F&& f) {
    using Side = SearchSide<D, BuiltInScan, Board>;
    const Board cells = unshifted_cells(D, board, shift);
    for (std::size_t at = 0; at < static_cast<std::size_t>(board_positions<Board>); ++at) {
        const BasicPlacement<Board>* p = Side::placements(t, at);
        if (p == nullptr || !(board & Side::common(t, at)).empty()) continue;
        for (; !p->mask.empty(); ++p) {
            if (!(p->mask & board).empty()) continue;
            if (!neighbours.empty()) {
                const Board placed = unshifted_cells(D, p->mask, shift);
                if (walls_in(placed, cells | placed, neighbours)) continue;
            }
            f(*p, board | p->mask);
        }
    }
}

// One random path down the search from a board: Knuth's estimate of the nodes below it,
// 1 + d1 (1 + d2 (1 + ...)) with d the fits at each step of the path. The late stage is
// taken on the full board, whose fits are the same but for the hole patterns. Each step
// walks the fits once, keeping each with chance 1/(its place), and goes down the one kept.
template <Direction D, typename Scan, typename Node>
std::uint64_t probe(Node node, const BoardOf<Node>& board, int start, ProbeRandom& random) {
    using Board = BoardOf<Node>;
    if (no_piece_left(node)) return 1;
    const int k = find_target<D, Scan>(board, start);
    std::uint64_t n = 0;
    const BasicPieceTable<Board>* table = nullptr;
    const BasicPlacement<Board>* placement = nullptr;
    Node child{};
    // The draw goes either way, so the fit is kept by selects rather than a branch.
    for_each_fit<D>(node, board, k,
                    [&](const BasicPieceTable<Board>& t, Node c, const Board&,
                        const BasicPlacement<Board>& p) {
                        const bool take = random.below(++n) == 0;
                        table = take ? &t : table;
                        placement = take ? &p : placement;
                        child = take ? c : child;
                    });
    if (n == 0) return 1;
    const std::int32_t type = table->type;
    const Board kept = board | placement->mask;
    const int hint = placement->hint;
    std::uint64_t below = 0;
    if constexpr (std::is_same_v<Node, BasicPieceSetNode<Board>>) {
        below = probe<D, Scan, Node>(child, kept, hint, random);
    } else {
        // A counting node's child holds only while its copy is taken: take it again here.
        PieceCounts<Board>& counts = *node.counts;
        const auto t = static_cast<std::size_t>(type);
        const bool last = --counts.copies[t] == 0;
        below = probe<D, Scan, Node>(
            {last ? node.types & ~(std::uint64_t{1} << t) : node.types, &counts}, kept, hint,
            random);
        ++counts.copies[t];
    }
    return saturating_add(1, saturating_mul(n, below));
}

// The nodes below a board that probe estimates (the fits on the full board; a board with no
// piece left or no fit is one node), counted by walking them all into nodes: false once
// they are more than budget. A board whose search is that small costs less to walk whole
// than to probe, and its estimate is then exact.
template <Direction D, typename Scan, typename Node>
bool walk_nodes(Node node, const BoardOf<Node>& board, int start, std::uint64_t& nodes,
                std::uint64_t budget) {
    using Board = BoardOf<Node>;
    if (++nodes > budget) return false;
    if (no_piece_left(node)) return true;
    const int k = find_target<D, Scan>(board, start);
    bool within = true;
    for_each_fit<D>(node, board, k,
                    [&](const BasicPieceTable<Board>&, Node child, Board b,
                        const BasicPlacement<Board>& p) {
                        // A counting node's child holds while the walk stands on its fit.
                        if (within)
                            within = walk_nodes<D, Scan, Node>(child, b, p.hint, nodes, budget);
                    });
    return within;
}

// Strata at a board's first step per probe asked for: the fits there are cut into this many
// runs in their walk order, and each run sends one probe down one fit of it. Taking every
// run's share of the fits lowers the spread that Knuth's probes have most at their first
// step, where a probe takes or misses a board's few heavy fits, and a probe from a child is a
// step shorter than one from the board. On the built-in job, 8 strata in place of 4 probes
// made the split 1.5 times as dear (1.1 s on one thread, tables included, and 80498 parts
// for 66728, as fewer heavy boards looked light) and brought the largest of 64 shards from
// 1.15 to 1.11 of the mean, averaged over 56 to 72 shards by the parts' search nodes, and
// from 1.20 to 1.08 in bench/shard_balance.
constexpr std::uint32_t StrataPerProbe = 2;

// The board's estimate: 1 + the sum over strata of (the stratum's fits) x (a probe below one
// of them, kept with equal chance), or the fits one by one where there are no more of them
// than strata. Unbiased, as each probe is.
template <Direction D, typename Scan, typename Node>
std::uint64_t estimate(Node node, const BoardOf<Node>& board, int start, std::uint32_t item,
                       std::uint32_t probes) {
    using Board = BoardOf<Node>;
    if (no_piece_left(node)) return 1;
    ProbeRandom random = probe_random(board, start, item);
    const int k = find_target<D, Scan>(board, start);
    const std::uint64_t fits = fits_at<D>(node, board, k);
    const std::uint64_t wanted = std::uint64_t{std::max<std::uint32_t>(probes, 1)} * StrataPerProbe;
    const std::uint64_t strata = std::min(fits, wanted);
    // Fewer fits than strata: each fit is a stratum of its own, probed as often as the strata
    // it stands for (a job's one empty board with a domino's three fits keeps its 256 probes).
    const std::uint64_t repeats = strata == 0 ? 0 : wanted / strata;
    std::uint64_t sum = 1;
    std::uint64_t at = 0;      // the fit's place in the walk
    std::uint64_t end = 0;     // where the current stratum ends: the next one begins there
    std::uint64_t stratum = 0; // the strata begun
    std::uint64_t size = 0;    // the current stratum's fits
    std::uint64_t kept = 0;    // the place of the one it probes below
    for_each_fit<D>(node, board, k,
                    [&](const BasicPieceTable<Board>&, Node child, Board b,
                        const BasicPlacement<Board>& p) {
                        if (at == end) { // never past the last: strata <= fits
                            const std::uint64_t begin = end;
                            end = ++stratum * fits / strata;
                            size = end - begin;
                            kept = begin + random.below(size);
                        }
                        // A counting node's child holds while the walk stands on its fit.
                        if (at++ != kept) return;
                        std::uint64_t below = 0;
                        for (std::uint64_t r = 0; r < repeats; ++r)
                            below = saturating_add(below,
                                                   probe<D, Scan, Node>(child, b, p.hint, random));
                        sum = saturating_add(sum, saturating_mul(size, below / repeats));
                    });
    return sum;
}

// The seeds share this many probes, and have at least a part's each: their estimates set
// the threshold, so a job of few items probes each more, while one of many small items
// spends little on them.
constexpr std::uint32_t SeedProbes = 256;

// A seed's search is first walked whole, up to this many nodes per stratum of its probes,
// and where the walk ends in time the seed's work is known exactly and needs no probe. A
// probe's path costs about a walk's node per step, and takes more than two, so a walk that
// goes past its budget costs less than the probes. The dominoes in 2 x 2 x 3 (105 nodes)
// were probed by 512 paths, three quarters of the program's work on them: in all 0.12 ms,
// now 0.08 ms (one core, medians of 5). Eight nodes per stratum cost the P-pentacubes and
// the heptominoes 3 to 5 %, whose seeds are far larger; two cost them nothing measurable.
constexpr std::uint64_t WalkNodesPerStratum = 2;

// The seed's estimate: its walk's nodes where the walk ends within the budget that its
// probes give, else its probes' estimate.
template <Direction D, typename Scan, typename Node>
std::uint64_t seed_estimate(Node node, const BoardOf<Node>& board, int start, std::uint32_t item,
                            std::uint32_t probes) {
    std::uint64_t nodes = 0;
    const std::uint64_t budget =
        std::uint64_t{std::max<std::uint32_t>(probes, 1)} * StrataPerProbe * WalkNodesPerStratum;
    if (walk_nodes<D, Scan, Node>(node, board, start, nodes, budget)) return nodes;
    return estimate<D, Scan, Node>(node, board, start, item, probes);
}

// A board estimated above 1/RecheckShare of the threshold is probed RecheckProbeFactor
// times as often again before it is kept as one part.
constexpr std::uint64_t RecheckShare = 8;
constexpr std::uint32_t RecheckProbeFactor = 4;

struct SplitQueue;

// A split on several threads of fewer items than this many a thread splits the boards below
// them as tasks of their own too, while fewer than that many wait.
constexpr std::size_t TasksPerThread = 8;
// A board is left to another thread only where it looks like this many parts' work or more:
// a part costs its split some tens of microseconds, a thread's start about a hundred.
constexpr std::uint64_t MinDeferredParts = 16;

// The split of one job: the parts and their steps, and the work above which a part is split.
struct Splitter {
    SplitRule rule;
    std::span<const BoardMask> neighbours;
    std::uint64_t threshold = 0;
    bool large = false; // whether 1/parts of the job is more than min_work
    std::vector<WorkPart> parts;
    std::vector<SplitStep> steps;
    bool overflow = false;
    // With classes, a seed's first step is the kept placements at their cell, with these
    // estimates, one per child in the step's order (class_step_efforts).
    const CellClasses* classes = nullptr;
    std::vector<std::uint64_t> class_efforts;
    // A split on several threads may leave the boards defer_at steps below its own to other
    // splitters (-1: none), each board with the place its parts take among these: the
    // queue's task (SplitQueue) that splits it.
    struct Deferred {
        std::size_t at = 0;
        std::size_t task = 0;
    };
    SplitQueue* queue = nullptr;
    std::int32_t defer_at = -1;
    std::vector<Deferred> deferred;

    // part holds the item, direction, scan, shift and the steps so far; node, board and
    // start are where it is, the board in the node's width. A part keeps its graph node; a
    // counted part keeps its job's start, which its steps say what to take from.
    //
    // forced: whether to look first for a piece that fits in one place only. The seeds and
    // the boards below such a step are looked at; below any other step a forced piece is
    // rare enough that the search may meet it in its own time.
    template <Direction D, typename Scan, typename Node>
    void visit(WorkPart part, Node node, BoardOf<Node> board, std::uint64_t effort,
               bool forced = true) {
        using Board = BoardOf<Node>;
        if (overflow) return;
        if (part.step_count == defer_at && effort >= saturating_mul(threshold, MinDeferredParts)) {
            defer<Node>(part, node, board, effort, forced);
            return;
        }
        if (classes != nullptr && part.step_count == 0) {
            take<D, Scan, Node>(part, node, board, part.start, -1,
                                class_cell<D, BoardOf<Node>>(part.shift),
                                [this](std::size_t i, auto&&...) { return class_efforts[i]; },
                                true);
            return;
        }
        if (!no_piece_left(node)) {
            const int k = find_target<D, Scan>(board, part.start);
            // A forced piece is put down by its places on the full board, whatever stage
            // the target is in.
            if (forced) {
                const std::int32_t piece = forced_piece<D>(node, board, part.shift);
                if (piece == NoPacking) return;
                if (piece >= 0) {
                    take<D, Scan, Node>(part, node, board, k, piece, BoardOf<Node>{},
                                        [effort](auto&&...) { return effort; }, true);
                    return;
                }
            }
            if (!SearchSide<D, Scan, Board>::in_half_stage(k)) {
                // Most probes end early, so a heavy board often looks light: one that looks
                // near the threshold is probed again, more, before it is kept whole.
                if (effort <= threshold && effort > threshold / RecheckShare)
                    effort = estimate<D, Scan, Node>(node, board, part.start, part.item,
                                                     rule.probes * RecheckProbeFactor);
                // Near the top the probes see least of the work's spread (a board of the
                // built-in job one step below its item was found 60 times heavier than its
                // estimate): there the split of a large job goes on whatever the estimate.
                if (effort > threshold || (large && part.step_count < rule.first_steps)) {
                    branch<D, Scan, Node>(part, node, board, k);
                    return;
                }
            }
        }
        if constexpr (std::is_same_v<Node, BasicPieceSetNode<Board>>) part.node = node;
        part.board = BoardTraits<Board>::mask(board);
        part.effort = effort;
        parts.push_back(part);
        overflow = parts.size() > MaxSplitParts;
    }

    // A piece with one copy left that fits in one place only (the lowest such type), which
    // every packing below the board holds there: put down first, it leaves the search the
    // same packings on fewer empty cells, so it never adds work, and where the target cell's
    // order would reach it late (a pocket that one piece alone fits) it saves the search
    // finding it again below every way of filling the cells before it. NoPacking: some
    // piece with one copy left fits nowhere; -1: none is forced.
    static constexpr std::int32_t NoPacking = -2;
    template <Direction D, typename Node>
    std::int32_t forced_piece(Node node, const BoardOf<Node>& board, std::int32_t shift) {
        using Board = BoardOf<Node>;
        std::int32_t forced = -1;
        bool dead = false;
        // The walk goes to its end, so that a counting cursor gives back every copy it took.
        for (auto e = first_piece(node); has_piece(e); e = next_piece(e)) {
            if (dead || !last_copy(e)) continue;
            std::uint64_t n = 0;
            for_each_place<D>(table_of(e), board, shift, neighbours,
                              [&n](const BasicPlacement<Board>&, const Board&) { ++n; });
            dead = n == 0;
            if (n == 1 && forced < 0) forced = piece_of(table_of(e));
        }
        return dead ? NoPacking : forced;
    }

    // One step down from a board at target k: the search's own, or every place of the piece
    // that fits in the fewest (ties: the target, then the lowest type) when that is fewer
    // than the target's fits and the probes find less work below it. A piece put down away
    // from the target can leave pockets that the search finds only when it reaches them, so
    // the fewest places alone do not always make the least work.
    template <Direction D, typename Scan, typename Node>
    void branch(const WorkPart& part, Node node, const BoardOf<Node>& board, int k) {
        using Board = BoardOf<Node>;
        const std::uint64_t at_target = fits_at<D>(node, board, k);
        bool dead = at_target == 0;
        std::uint64_t fewest = at_target;
        std::int32_t piece = -1;
        // The walk goes to its end, so that a counting cursor gives back every copy it took.
        for (auto e = first_piece(node); has_piece(e); e = next_piece(e)) {
            if (!last_copy(e)) continue;
            std::uint64_t n = 0;
            for_each_place<D>(table_of(e), board, part.shift, neighbours,
                              [&n](const BasicPlacement<Board>&, const Board&) { ++n; });
            dead = dead || n == 0;
            if (n < fewest) {
                fewest = n;
                piece = piece_of(table_of(e));
            }
        }
        if (dead) return; // some piece fits nowhere: no packing below
        // A job whose search chooses its cells is split the same way: on the cell with the
        // fewest places, where that is fewer than the target's and every piece's. There a
        // piece put away from the target leaves no pocket unseen, and fewer children below
        // a step are less work, as in the search below.
        if (rule.fewest_cell) {
            const auto [cell, places] = fewest_cell<D>(node, board, part.shift);
            if (cell < 0) return; // some empty cell has no place: no packing below
            if (places < fewest) {
                BoardMask bit;
                bit.set(cell);
                take<D, Scan, Node>(part, node, board, k, -1, BoardTraits<Board>::from_mask(bit),
                                    [&](std::size_t, Node child, const Board& b, int start) {
                                        return estimate<D, Scan, Node>(child, b, start, part.item,
                                                                       rule.probes);
                                    },
                                    false);
                return;
            }
        }
        // The children of one way down, estimated.
        const auto efforts_of = [&](std::int32_t by) {
            std::vector<std::uint64_t> efforts;
            children<D>(node, board, k, by, Board{}, part.shift, false,
                        [&](const BasicPieceTable<Board>&, Node child, const Board& b, int start,
                            const Board&) {
                            efforts.push_back(
                                estimate<D, Scan, Node>(child, b, start, part.item, rule.probes));
                        });
            return efforts;
        };
        const auto sum = [](const std::vector<std::uint64_t>& v) {
            std::uint64_t s = 0;
            for (const std::uint64_t x : v) s = saturating_add(s, x);
            return s;
        };
        std::vector<std::uint64_t> efforts = efforts_of(-1);
        if (piece >= 0) {
            std::vector<std::uint64_t> by_piece = efforts_of(piece);
            if (sum(by_piece) < sum(efforts))
                efforts = std::move(by_piece);
            else
                piece = -1;
        }
        take<D, Scan, Node>(part, node, board, k, piece, Board{},
                            [&efforts](std::size_t i, auto&&...) { return efforts[i]; }, false);
    }

    // Takes one step down by piece (the search's own step if piece < 0), or, with cell
    // non-empty, by every place that covers it, and visits each child with its effort,
    // effort_of(the child's place in the step, the child, its board, its start).
    template <Direction D, typename Scan, typename Node, typename Effort>
    void take(const WorkPart& part, Node node, const BoardOf<Node>& board, int k,
              std::int32_t piece, BoardOf<Node> cell, Effort effort_of, bool forced) {
        using Board = BoardOf<Node>;
        std::size_t i = 0;
        children<D>(node, board, k, piece, cell, part.shift, part.step_count == 0,
                    [&](const BasicPieceTable<Board>& t, Node child, const Board& b, int start,
                        const Board& placed) {
                        WorkPart next = part;
                        next.start = start;
                        next.last_step = static_cast<std::int32_t>(steps.size());
                        ++next.step_count;
                        steps.push_back(
                            {unshifted_cells(D, BoardTraits<Board>::mask(placed), part.shift),
                             piece_of(t), part.last_step});
                        visit<D, Scan, Node>(next, child, b, effort_of(i++, child, b, start),
                                             forced);
                    });
    }

    // The cell of the classes on a board of the node's width, in the side's representation
    // (children() compares the cells it puts down, unshifted, with the kept).
    template <Direction D, typename Board>
    Board class_cell(std::int32_t shift) const {
        BoardMask bit;
        bit.set(classes->cell + (D == Direction::Ascending ? shift : 0));
        return BoardTraits<Board>::from_mask(bit);
    }

    // The estimates of a seed's children by the classes, probes each: the seed's work.
    template <Direction D, typename Scan, typename Node>
    std::vector<std::uint64_t> class_step_efforts(const WorkPart& seed, Node node,
                                                  const BoardOf<Node>& board,
                                                  std::uint32_t probes) {
        using Board = BoardOf<Node>;
        std::vector<std::uint64_t> efforts;
        children<D>(node, board, seed.start, -1, class_cell<D, Board>(seed.shift), seed.shift, true,
                    [&](const BasicPieceTable<Board>&, Node child, const Board& b, int start,
                        const Board&) {
                        efforts.push_back(
                            seed_estimate<D, Scan, Node>(child, b, start, seed.item, probes));
                    });
        return efforts;
    }

    // The empty cell that the fewest places of the pieces left cover (of equals the highest,
    // as in the search below), and that number; cell -1 where some empty cell has none.
    template <Direction D, typename Node>
    std::pair<int, std::uint64_t> fewest_cell(Node node, const BoardOf<Node>& board,
                                             std::int32_t shift) {
        using Board = BoardOf<Node>;
        std::vector<std::uint32_t> cover(static_cast<std::size_t>(board_positions<Board>), 0);
        for (auto e = first_piece(node); has_piece(e); e = next_piece(e))
            for_each_place<D>(table_of(e), board, shift, neighbours,
                              [&cover](const BasicPlacement<Board>& p, const Board&) {
                                  for_each_cell(p.mask, [&cover](int c) {
                                      ++cover[static_cast<std::size_t>(c)];
                                  });
                              });
        int best = -2;
        std::uint64_t fewest = UINT64_MAX;
        for_each_cell(~board, [&](int c) {
            const std::uint32_t n = cover[static_cast<std::size_t>(c)];
            if (n == 0) best = -1;
            if (best != -1 && n <= fewest) {
                fewest = n;
                best = c;
            }
        });
        return {best < 0 ? -1 : best, fewest};
    }

    // Calls f(table, child, new board, start, placed) for each child of one step down: the
    // fits at target k (piece < 0), or the places of piece, whose scan still starts at k,
    // since every position before k in scan order stays full.
    //
    // at_seed: whether the step is a seed's, where a count by classes keeps only the kept.
    template <Direction D, typename Node, typename F>
    void children(Node node, const BoardOf<Node>& board, int k, std::int32_t piece,
                  const BoardOf<Node>& cell, std::int32_t shift, bool at_seed, F&& f) {
        using Board = BoardOf<Node>;
        if (!cell.empty()) {
            // Every place of every piece left that covers the cell: each packing below has
            // one, so each is reached once, copies or not.
            const CellClasses* only = at_seed ? classes : nullptr;
            for (auto e = first_piece(node); has_piece(e); e = next_piece(e)) {
                const Node child = child_of(e);
                const std::int32_t type = piece_of(table_of(e));
                for_each_place<D>(table_of(e), board, shift, neighbours,
                                  [&](const BasicPlacement<Board>& p, const Board& b) {
                                      if ((p.mask & cell).empty()) return;
                                      if (only != nullptr &&
                                          !only->keeps(type, BoardTraits<Board>::mask(
                                                                 unshifted_cells(D, p.mask, shift))))
                                          return;
                                      f(table_of(e), child, b, k, p.mask);
                                  });
            }
            return;
        }
        if (piece < 0) {
            for_each_fit<D>(node, board, k,
                            [&](const BasicPieceTable<Board>& t, Node child, Board b,
                                const BasicPlacement<Board>& p) { f(t, child, b, p.hint, p.mask); });
            return;
        }
        for (auto e = first_piece(node); has_piece(e); e = next_piece(e)) {
            if (piece_of(table_of(e)) != piece) continue;
            const Node child = child_of(e);
            for_each_place<D>(table_of(e), board, shift, neighbours,
                              [&](const BasicPlacement<Board>& p, const Board& b) {
                                  f(table_of(e), child, b, k, p.mask);
                              });
        }
    }

    // Leaves the board to a task of its own, with the steps that lead to it.
    template <typename Node>
    void defer(WorkPart part, Node node, const BoardOf<Node>& board, std::uint64_t effort,
               bool forced);
};

// The boards of a split on several threads, each split by a splitter of its own: first the
// items, then the boards they leave (Splitter::defer). A task's steps begin with copies of
// the steps from its item down to its board, so that each task numbers its steps alone; its
// parts, and those of the tasks it leaves, go where its item's split would have put them.
struct SplitTask {
    WorkPart part; // the board's node and board set, as a seed's
    std::uint64_t effort = 0;
    bool forced = true;
    Splitter split;
};
struct SplitQueue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<SplitTask> tasks; // never moved: each task's splitter is written in place
    std::size_t next = 0;        // the first task not taken
    std::size_t running = 0;
    // A task may leave boards to others while fewer than this many wait.
    std::size_t wanted = 0;
    // The threads, started as tasks come while none waits for one: a job of few parts
    // starts none (a thread costs about a tenth of a millisecond, as much as a tiny job).
    std::function<void()> work;
    std::size_t threads = 1; // the caller's among them
    std::size_t limit = 1;
    std::size_t idle = 0;
    std::vector<std::jthread> helpers;

    std::size_t add(SplitTask task) {
        const std::lock_guard lock(mutex);
        tasks.push_back(std::move(task));
        if (idle > 0)
            changed.notify_one();
        else if (threads < limit)
            start_helper();
        return tasks.size() - 1;
    }
    // One more thread, under the lock; where none can be started the split goes on with the
    // threads it has, which changes nothing but the time.
    void start_helper() {
        try {
            helpers.emplace_back(work);
            ++threads;
        } catch (const std::system_error&) {
            limit = threads;
        }
    }
    // The next task, and whether it may leave boards to others; nullptr once every task is
    // done and none is left.
    SplitTask* take(bool& may_defer) {
        std::unique_lock lock(mutex);
        ++idle;
        changed.wait(lock, [this] { return next < tasks.size() || running == 0; });
        --idle;
        if (next == tasks.size()) return nullptr;
        ++running;
        may_defer = tasks.size() - next < wanted;
        return &tasks[next++];
    }
    void done() {
        const std::lock_guard lock(mutex);
        if (--running == 0 && next == tasks.size()) changed.notify_all();
    }
};

template <typename Node>
void Splitter::defer(WorkPart part, Node node, const BoardOf<Node>& board, std::uint64_t effort,
                     bool forced) {
    using Board = BoardOf<Node>;
    if constexpr (std::is_same_v<Node, BasicPieceSetNode<Board>>) part.node = node;
    part.board = BoardTraits<Board>::mask(board);
    SplitTask task;
    std::vector<SplitStep> path;
    part.steps = steps.data();
    for_each_step(part, [&path](const SplitStep& step) { path.push_back(step); });
    for (std::size_t i = 0; i < path.size(); ++i) {
        SplitStep step = path[path.size() - 1 - i];
        step.before = static_cast<std::int32_t>(i) - 1;
        task.split.steps.push_back(step);
    }
    part.last_step = static_cast<std::int32_t>(path.size()) - 1;
    task.part = part;
    task.effort = effort;
    task.forced = forced;
    deferred.push_back({parts.size(), queue->add(std::move(task))});
}

// Calls f.template operator()<D, Scan>(node, board) on the seed's node and board.
template <typename Scan, typename F>
void on_seed(const WorkPart& seed, F&& f) {
    with_search_node(seed, [&](auto node) {
        using Node = decltype(node);
        const BoardOf<Node> board = BoardTraits<BoardOf<Node>>::from_mask(seed.board);
        if (seed.direction == Direction::Descending)
            f.template operator()<Direction::Descending, Scan>(node, board);
        else
            f.template operator()<Direction::Ascending, Scan>(node, board);
    });
}

template <typename F>
void on_seed(const WorkPart& seed, F&& f) {
    if (seed.scan == ScanBound::FourCells)
        on_seed<FourCellBitScan>(seed, f);
    else if (seed.scan == ScanBound::OneCell)
        on_seed<AnyPieceScan>(seed, f);
    else
        on_seed<AnyPieceBitScan>(seed, f);
}

} // namespace

std::string split_rule_text(const SplitRule& rule, bool classes) {
    return std::string(classes ? "the classes at the kept cell first, " : "") +
           "fewest-first 2, forced pieces first: parts " + std::to_string(rule.parts) + ", probes " +
           std::to_string(rule.probes) + " as " + std::to_string(StrataPerProbe) +
           " strata each at the first step (seeds " + std::to_string(SeedProbes) + " in all" +
           ", near the threshold x" + std::to_string(RecheckProbeFactor) + " from 1/" +
           std::to_string(RecheckShare) + "), a seed walked whole up to " +
           std::to_string(WalkNodesPerStratum) + " nodes per stratum, min work " +
           std::to_string(rule.min_work) +
           ", first steps " + std::to_string(rule.first_steps) + " in a job above parts x min work";
}

bool CellClasses::keeps(std::int32_t type, const BoardMask& cells) const {
    return std::find(kept.begin(), kept.end(), std::pair{type, cells}) != kept.end();
}

JobSplit split_seeds(std::span<const WorkPart> seeds, std::span<const BoardMask> neighbours,
                     const SplitRule& rule, int threads, const CellClasses* classes) {
    std::vector<std::uint64_t> seed_effort;
    std::vector<std::vector<std::uint64_t>> class_efforts(seeds.size());
    std::uint64_t total = 0;
    const auto seed_probes = std::max<std::uint32_t>(
        rule.probes, SeedProbes / static_cast<std::uint32_t>(std::max<std::size_t>(seeds.size(), 1)));
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const WorkPart& seed = seeds[i];
        on_seed(seed, [&]<Direction D, typename Scan>(auto node, const auto& board) {
            if (classes == nullptr) {
                seed_effort.push_back(seed_estimate<D, Scan, decltype(node)>(
                    node, board, seed.start, seed.item, seed_probes));
            } else {
                // The seed's work is that of the kept placements only: the probes are shared
                // among them.
                Splitter s;
                s.neighbours = neighbours;
                s.classes = classes;
                const auto each = std::max<std::uint32_t>(
                    rule.probes,
                    seed_probes / static_cast<std::uint32_t>(std::max<std::size_t>(classes->kept.size(), 1)));
                class_efforts[i] = s.class_step_efforts<D, Scan>(seed, node, board, each);
                std::uint64_t sum = 1;
                for (const std::uint64_t e : class_efforts[i]) sum = saturating_add(sum, e);
                seed_effort.push_back(sum);
            }
            total = saturating_add(total, seed_effort.back());
        });
    }
    std::uint64_t threshold =
        std::max(total / std::max<std::uint32_t>(rule.parts, 1), rule.min_work);
    const bool large = total / std::max<std::uint32_t>(rule.parts, 1) > rule.min_work;
    // Each item is split on its own, so the items can be split on several threads and the
    // parts come out the same: the threads take the next item in turn, and the items' parts
    // are put together in item order. Where the items are fewer than the threads can share,
    // the boards below them are split as tasks of their own too, while few tasks wait (one
    // item, 32 dominoes in 4 x 4 x 4: 8784 parts in 0.18 s on one thread).
    const std::size_t workers = static_cast<std::size_t>(std::max(threads, 1));
    const bool deferring = workers > 1 && seeds.size() < TasksPerThread * workers;
    for (;;) {
        SplitQueue queue;
        queue.wanted = deferring ? TasksPerThread * workers : 0;
        std::atomic<bool> overflow{false};
        queue.work = [&] {
            bool may_defer = false;
            while (SplitTask* task = queue.take(may_defer)) {
                Splitter& s = task->split;
                s.rule = rule;
                s.neighbours = neighbours;
                s.threshold = threshold;
                s.large = large;
                s.classes = classes;
                s.queue = &queue;
                s.defer_at = may_defer ? task->part.step_count + 1 : -1;
                WorkPart part = task->part;
                part.steps = s.steps.data(); // a counted part's pieces come from its steps
                if (!overflow) {
                    on_seed(part, [&]<Direction D, typename Scan>(auto node, const auto& board) {
                        s.visit<D, Scan, decltype(node)>(part, node, board, task->effort,
                                                         task->forced);
                    });
                }
                if (s.overflow) overflow = true;
                queue.done();
            }
        };
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            SplitTask& item = queue.tasks.emplace_back();
            item.part = seeds[i];
            item.effort = seed_effort[i];
            item.split.class_efforts = class_efforts[i];
        }
        {
            const std::lock_guard lock(queue.mutex);
            queue.limit = std::min(workers, seeds.size());
            while (queue.threads < queue.limit) queue.start_helper();
            if (deferring) queue.limit = workers;
        }
        queue.work();
        queue.helpers.clear(); // every task is done: the helpers have returned or are returning
        std::size_t parts = 0;
        for (const SplitTask& t : queue.tasks) parts += t.split.parts.size();
        if (!overflow && parts <= MaxSplitParts) {
            // Each task's steps, then its parts with those of the tasks it left in their
            // places; the items in order.
            std::vector<WorkPart> out;
            std::vector<SplitStep> held;
            const auto put = [&](const auto& self, std::size_t t) -> void {
                Splitter& s = queue.tasks[t].split;
                const auto base = static_cast<std::int32_t>(held.size());
                for (SplitStep step : s.steps) {
                    if (step.before >= 0) step.before += base;
                    held.push_back(step);
                }
                std::size_t left = 0;
                for (std::size_t j = 0; j <= s.parts.size(); ++j) {
                    for (; left < s.deferred.size() && s.deferred[left].at == j; ++left)
                        self(self, s.deferred[left].task);
                    if (j == s.parts.size()) break;
                    WorkPart p = s.parts[j];
                    if (p.last_step >= 0) p.last_step += base;
                    out.push_back(p);
                }
                s = Splitter{};
            };
            for (std::size_t i = 0; i < seeds.size(); ++i) put(put, i);
            auto steps = std::make_shared<const std::vector<SplitStep>>(std::move(held));
            for (WorkPart& p : out) p.steps = steps->data();
            return {std::move(out), std::move(steps)};
        }
        threshold = saturating_mul(threshold, 4);
    }
}

std::uint64_t estimate_effort(const WorkPart& part) {
    return part.effort;
}

std::vector<std::uint32_t> hand_out_order(std::span<const WorkPart> parts) {
    std::vector<std::uint64_t> effort(parts.size());
    std::transform(parts.begin(), parts.end(), effort.begin(), estimate_effort);
    std::vector<std::uint32_t> order(parts.size());
    std::iota(order.begin(), order.end(), 0U);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return effort[a] > effort[b]; });
    return order;
}

MemoPlan memo_plan(std::span<const WorkPart> parts,
                   const std::array<std::uint16_t, MaxCountedTypes>* start_copies,
                   std::size_t types) {
    MemoPlan plan;
    std::uint64_t effort = 0;
    for (const WorkPart& p : parts) effort = saturating_add(effort, p.effort);
    if (effort < MinMemoEffort) return plan;
    if (start_copies != nullptr) {
        plan.layout = completion_layout(*start_copies, types);
        if (!plan.layout.fits) return plan;
    }
    plan.slots = std::clamp<std::size_t>(std::bit_floor(effort / 8), MinMemoSlots, MaxMemoSlots);
    plan.job = new_memo_job();
    return plan;
}

std::uint64_t new_memo_job() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

namespace {

// The storage behind this thread's Memo, the job it holds the states of, and whether the
// thread has found that the memo does not pay for that job (MemoMinHitShare).
thread_local std::unique_ptr<CompletionEntry[]> MemoStorage;
thread_local std::size_t MemoSlots = 0;
thread_local std::uint64_t MemoJob = 0;
thread_local bool MemoDeclined = false;

// Makes this thread's memo the plan's: the same job's states are kept from part to part;
// another job's are cleared, since its node addresses and layout mean other states.
void ready_memo(const MemoPlan& plan) {
    if (MemoJob == plan.job) return;
    if (MemoSlots != plan.slots) {
        MemoStorage.reset();
        MemoSlots = 0;
        try {
            MemoStorage = std::make_unique<CompletionEntry[]>(plan.slots);
        } catch (const std::bad_alloc&) {
            fatal_error("cannot allocate the memo of late-stage completions (" +
                        std::to_string(plan.slots * sizeof(CompletionEntry) >> 20) + " MiB)");
        }
        MemoSlots = plan.slots;
    } else {
        std::fill_n(MemoStorage.get(), MemoSlots, CompletionEntry{});
    }
    MemoJob = plan.job;
    MemoDeclined = false;
    Memo = CompletionMemo{MemoStorage.get(), MemoSlots - 1, plan.layout};
}

} // namespace

std::uint64_t count_part(const WorkPart& part, const MemoPlan& memo) {
    const std::uint64_t before = Tally.packings;
    if (memo.job == 0) {
        search_part<CountInTally>(part);
    } else {
        ready_memo(memo);
        if (MemoDeclined) {
            search_part<CountInTally>(part);
        } else {
            search_part<CountInTallyRemembering>(part);
            const std::uint64_t lookups = Memo.hits + Memo.misses;
            MemoDeclined = lookups >= MemoTrialLookups && Memo.hits * MemoMinHitShare < lookups;
        }
    }
    return Tally.packings - before;
}

} // namespace cubepack
