// The split of one job's boards into parts, step by step (split_seeds.cpp).
// Included by the split's own sources only. Its functions lie in an anonymous namespace,
// so that each source has its own copies: the compiler then sees every call of them and
// inlines the probes' steps as it does within one file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "split/part_estimate.h"
#include "split/split_seeds.h"

namespace cubepack {
namespace {

struct SplitQueue;

// A split on several threads of fewer items than this many a thread splits the boards below
// them as tasks of their own too, while fewer than that many wait.
constexpr std::size_t TasksPerThread = 8;
// A board is left to another thread only where it looks like this many parts' work or more:
// a part costs its split a fraction of what a thread's start costs.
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

} // namespace
} // namespace cubepack
