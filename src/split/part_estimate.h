// The estimate of a board's search: a walk where it is small, else random probes (split_seeds.cpp).
// Included by the split's own sources only. Its functions lie in an anonymous namespace,
// so that each source has its own copies: the compiler then sees every call of them and
// inlines the probes' steps as it does within one file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "board/fnv_hash.h"
#include "split/saturating.h"
#include "split/split_mix.h"
#include "split/work_part.h"

namespace cubepack {
namespace {

// A fixed generator, so that a probe takes the same path on every machine.
using ProbeRandom = SplitMix64;

// The probes of a board start from its cells, its scan start and its item: the same board
// is probed the same way on every machine.
template <typename Board>
ProbeRandom probe_random(const Board& board, int start, std::uint32_t item) {
    const BoardMask cells = BoardTraits<Board>::mask(board);
    FnvWordHash h(item);
    for (const std::uint64_t w : cells.w) h.add(w);
    h.add(static_cast<std::uint64_t>(start));
    return {h.value};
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
// made the split dearer (more parts, as fewer heavy boards looked light) and brought the
// largest shard nearer the mean, by the parts' search nodes and in bench/shard_balance.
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
// were probed by 512 paths, three quarters of the program's work on them; walked, they take
// less in all. Eight nodes per stratum slowed the P-pentacubes and the heptominoes, whose
// seeds are far larger; two cost them nothing measurable.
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

} // namespace
} // namespace cubepack
