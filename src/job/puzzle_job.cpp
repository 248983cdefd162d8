// A puzzle's job, the built-in one's too, put together: tables, method, pivot and split.
#include "job/puzzle_job.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "job/counting_group.h"
#include "job/forced_pieces.h"
#include "job/job_method.h"
#include "job/target_rule.h"
#include "job/work_items.h"
#include "puzzle/builtin_puzzle.h"
#include "puzzle/piece_characters.h"
#include "puzzle/puzzle_geometry.h"

namespace cubepack {

// Every puzzle the reader passes has tables that the engine can build.
static_assert(puzzle::MaxPieceTypes <= MaxCountedTypes);
static_assert(puzzle::MaxPieces <= UINT16_MAX);
static_assert(puzzle::MaxPieceTypes == std::tuple_size_v<TypeImage>);

namespace {

// A job's tables, and for a counting search the counts its parts start from.
template <typename Board>
struct BoardTables {
    explicit BoardTables(const PuzzleLayout& layout) : tables(layout) {}
    PuzzleTables<Board> tables;
    CountedStart<Board> start;
};

// Steps 2 and 3 of job_of on the board of the puzzle's width: the tables, the work items and
// each item's board.
template <typename Board>
void prepare_on_board(PackingJob& job, const puzzle::Puzzle& puzzle, const PuzzleLayout& layout,
                      const JobScope& scope) {
    using Traits = BoardTraits<Board>;
    const int cells = puzzle.box.cells();
    auto held = std::make_shared<BoardTables<Board>>(layout);
    const PuzzleTables<Board>* tables = &held->tables;
    // The scan for the target goes by bit scans, for pieces under four cells only where no
    // side of the box is below three cells (ScanTo).
    const bool thick = std::min({puzzle.box.x, puzzle.box.y, puzzle.box.z}) >= 3;
    const ScanBound scan = tables->smallest_piece() >= BuiltInScan::min_cells() ? ScanBound::FourCells
                           : thick                                             ? ScanBound::OneCellByBits
                                                                               : ScanBound::OneCell;
    // The fewest-fits rule searches on the descending side only.
    const TargetRule target =
        tables->chooses_cells() ? TargetRule::FewestFits : TargetRule::FirstEmpty;

    // 2. The work items: the pivot's placements in the built-in order, or the empty board.
    job.plan.pivot = choose_pivot(puzzle, [tables](int t) { return tables->placements(t).size(); });
    const BasicTableGeometry<Board>& geometry = tables->geometry();
    if (job.plan.pivot >= 0) {
        for (const Board& p : tables->placements(job.plan.pivot))
            job.plan.items.push_back(Traits::mask(p));
        std::sort(job.plan.items.begin(), job.plan.items.end(), cells_before);
        held->start = tables->counted_start().without(static_cast<std::size_t>(job.plan.pivot));
        job.plan.start = tables->without_one(job.plan.pivot);
    } else {
        job.plan.items.assign(1, BoardMask{});
        held->start = tables->counted_start();
        job.plan.start = tables->root();
    }
    if (tables->counted()) job.plan.start = &std::as_const(held->start);
    const std::size_t item_count = job.plan.items.size();
    job.plan.items.push_back(BoardMask{}); // the terminator of the list
    job.plan.list = job.plan.items.data();

    // 3. Each item's board, with the cells outside the shape full from the start.
    std::vector<WorkPart> seeds;
    for (std::uint32_t i = 0; i < item_count && (scope.items == 0 || i < scope.items); ++i) {
        const Board item = Traits::from_mask(job.plan.items[i]);
        WorkPart seed;
        seed.node = job.plan.start;
        seed.item = i;
        seed.scan = scan;
        seed.target = target;
        seed.shift = geometry.shift;
        const bool descending = searched_descending(job.plan.items[i], cells, scope.directions);
        if ((job.plan.pivot >= 0 && descending) || target == TargetRule::FewestFits) {
            seed.board = Traits::mask(item | ~geometry.target);
            seed.start = cells - 1;
        } else {
            seed.board = Traits::mask(geometry.shifted(item) | ~geometry.shifted(geometry.target));
            seed.start = geometry.shift;
            seed.direction = Direction::Ascending;
        }
        seeds.push_back(seed);
    }
    std::vector<BoardMask> neighbours;
    if (geometry.hole_patterns)
        for (int c = 0; c < cells; ++c)
            neighbours.push_back(Traits::mask((*geometry.neighbours)[static_cast<std::size_t>(c)]));
    // The split's steps branch on the fewest-placed cell where the search below has pieces
    // of one copy among its choices (the pentominoes in 3 x 4 x 5 count faster so); where
    // every type has copies they took longer (25 Y-pentacubes in 5 x 5 x 5), and keep the
    // target's.
    SplitRule rule = scope.split;
    rule.fewest_cell =
        target == TargetRule::FewestFits &&
        std::any_of(layout.types.begin(), layout.types.end(),
                    [](const PieceTypePlacements& t) { return t.copies == 1; });
    JobSplit split =
        split_seeds(seeds, neighbours, rule, scope.split_threads,
                    job.group.method == CountMethod::CellClasses ? &job.group.classes : nullptr);
    job.plan.parts = std::move(split.parts);
    job.plan.split_steps = std::move(split.steps);
    for (std::size_t t = 0; t < layout.types.size(); ++t) {
        job.facts.placements.push_back(layout.types[t].placements.size());
        job.facts.filed_placements.push_back(tables->placements(static_cast<int>(t)).size());
    }
    job.facts.counted = tables->counted();
    job.facts.table_bytes = tables->bytes_used();
    for (std::size_t t = 0; t < layout.types.size() && t < 64; ++t)
        if (layout.types[t].copies == 1) job.group.single_types |= std::uint64_t{1} << t;
    // The memo of late-stage completions, for a plain count by the first empty cell (a search
    // that chooses its cells has no late stage); Burnside's identity is counted so as well,
    // count_job_part.
    if (target == TargetRule::FirstEmpty) {
        job.plan.memo =
            memo_plan(job.plan.parts, tables->counted() ? &held->start.counts.copies : nullptr,
                      layout.types.size());
    }
    job.plan.tables = std::move(held);
}

// The job of a puzzle whose types are in the order to search them, each type's orientations
// in the order given; characters[t] are the characters of type t's copies.
//
// identity_group: count under the identity alone, whatever maps take the box onto itself:
// the rest of a puzzle whose forced pieces are down (forced_pieces.h) may have maps that the
// whole puzzle has not. placed: each type's placements by the turns given, where the caller
// has them already; empty: found here.
PackingJob job_of(const puzzle::Puzzle& puzzle, std::span<const puzzle::Rotation> turn_order,
                  std::vector<std::string> characters, const JobScope& scope,
                  bool identity_group = false,
                  std::vector<std::vector<puzzle::CellMask>> placed = {}) {
    PackingJob job;
    const int cells = puzzle.box.cells();
    PuzzleLayout layout;
    layout.box_x = puzzle.box.x;
    layout.box_y = puzzle.box.y;
    layout.box_z = puzzle.box.z;
    layout.target = puzzle.target;
    for (const puzzle::PieceType& p : puzzle.pieces) {
        PieceTypePlacements t;
        t.copies = p.copies;
        t.placements = placed.empty()
                           ? puzzle::placements(puzzle.box, puzzle.target, p.cubes, turn_order)
                           : std::move(placed[layout.types.size()]);
        layout.types.push_back(std::move(t));
    }
    std::vector<puzzle::BoxRotation> maps = puzzle::rotation_group(puzzle);
    if (identity_group) maps.resize(1); // the identity comes first
    map_counting_group(maps, cells, layout, job.group);

    // 1. The method (job_method.h).
    choose_method(puzzle, layout, maps, scope.all, job.group);
    layout.symmetry_type = job.group.symmetry;
    layout.count_pieces = scope.count_pieces;
    using Targets = JobScope::Targets;
    if (scope.targets == Targets::Rule)
        job.plan.target = target_rule_of(puzzle, layout);
    else
        job.plan.target.rule =
            scope.targets == Targets::FewestFits ? TargetRule::FewestFits : TargetRule::FirstEmpty;
    layout.choose_cells = job.plan.target.rule == TargetRule::FewestFits;

    // 2 and 3 on the narrowest board that holds the box (the reader refuses larger boxes).
    job.facts.board_words = board_words_for(cells);
    with_board(job.facts.board_words, [&](auto board) {
        prepare_on_board<decltype(board)>(job, puzzle, layout, scope);
    });
    // The tables are built: the group's images, a KiB each, move to the job.
    job.group.rotations = std::move(layout.rotations);
    if (job.group.method == CountMethod::Burnside)
        job.group.inverse = group_inverses(job.group.rotations, cells);

    // 4. How the packings are written.
    job.text.characters = std::move(characters);
    job.text.blank.assign(static_cast<std::size_t>(cells), '.');
    job.text.blank += '\n';
    job.text.file_cell.resize(static_cast<std::size_t>(cells));
    std::iota(job.text.file_cell.begin(), job.text.file_cell.end(), 0);
    return job;
}

} // namespace

PackingJob prepare_puzzle_job(const puzzle::Puzzle& given, const JobScope& scope) {
    // The work is split from the normal form, so that every file of one puzzle, whatever the
    // order and the drawing of its pieces and however it turns the box, gives the same parts
    // under the same numbers.
    const std::vector<std::string> characters = puzzle::piece_characters(given);
    puzzle::Normalisation normalised = puzzle::normalise(given);
    std::vector<std::string> in_normal_order;
    for (const int t : normalised.order)
        in_normal_order.push_back(characters[static_cast<std::size_t>(t)]);
    puzzle::Puzzle normal = std::move(normalised.puzzle);
    // Each type's placements, found once for the forced pieces and the job (as filed, the
    // job finds its own in the file's cells).
    std::vector<std::vector<puzzle::CellMask>> placed;
    std::vector<puzzle::Rotation> turns = puzzle::piece_turns(normal);
    if (!scope.as_filed) {
        for (const puzzle::PieceType& p : normal.pieces)
            placed.push_back(puzzle::placements(normal.box, normal.target, p.cubes, turns));
        if (const std::optional<ForcedRest> forced = forced_rest(normal, placed)) {
            // The rest is a puzzle of its own, counted in its own normal form.
            const RestPuzzle rest = rest_puzzle(*forced, in_normal_order);
            PackingJob job =
                job_of(rest.normalised.puzzle, puzzle::piece_turns(rest.normalised.puzzle),
                       rest.characters, scope, true);
            put_forced_pieces(job, *forced, rest, normal.box,
                              puzzle::file_cells(given, normalised.turn), given.box.cells(),
                              in_normal_order);
            return job;
        }
    }
    if (scope.as_filed) {
        normal = puzzle::turned_puzzle(normal, inverse(normalised.turn));
        turns = puzzle::piece_turns(normal);
    }
    PackingJob job =
        job_of(normal, turns, std::move(in_normal_order), scope, false, std::move(placed));
    // The normal form turns the puzzle into the engine's orientation; its lines are written
    // back in the file's.
    if (!scope.as_filed) job.text.file_cell = puzzle::file_cells(given, normalised.turn);
    return job;
}

PackingJob prepare_builtin_job(const JobScope& scope) {
    // As filed, A to L in the engine's order and each drawn as the engine draws it, with the
    // orientations in the order its turns make them: every step of the search, and so every
    // part and every listed line, comes as with the built-in tables.
    const puzzle::Puzzle& puzzle = puzzle::builtin_puzzle();
    JobScope first_empty = scope;
    first_empty.targets = JobScope::Targets::FirstEmpty;
    return job_of(puzzle, puzzle::TurnOrder, puzzle::piece_characters(puzzle), first_empty);
}

} // namespace cubepack
