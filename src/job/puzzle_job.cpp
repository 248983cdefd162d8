// A puzzle's job, the built-in one's too: its tables, the counting method, the pivot and the
// split of its work.
#include "job/puzzle_job.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "puzzle/builtin_puzzle.h"
#include "puzzle/piece_characters.h"
#include "puzzle/puzzle_geometry.h"
#include "search/work_list.h"

namespace cubepack {

// Every puzzle the reader passes has tables that the engine can build.
static_assert(puzzle::MaxPieceTypes <= MaxCountedTypes);
static_assert(puzzle::MaxPieces <= UINT16_MAX);
static_assert(puzzle::MaxPieceTypes == std::tuple_size_v<TypeImage>);

namespace {

CellImage cell_image(const puzzle::BoxRotation& g, int cells) {
    CellImage image;
    const auto box = static_cast<std::size_t>(cells);
    std::copy_n(g.image.begin(), box, image.begin());
    std::iota(image.begin() + static_cast<std::ptrdiff_t>(box), image.end(),
              static_cast<std::uint16_t>(box));
    return image;
}

// The symmetry piece: the file's, or the qualifying type with the fewest placements, which
// then usually becomes the pivot too, so that the reduction cuts the work list itself.
int choose_symmetry(const puzzle::Puzzle& puzzle, const PuzzleLayout& layout,
                    std::span<const puzzle::BoxRotation> group) {
    if (puzzle.symmetry) return *puzzle.symmetry;
    return fewest_placements(
        static_cast<int>(layout.types.size()),
        [&](int t) { return puzzle::qualifies_as_symmetry_piece(puzzle, t, group); },
        [&layout](int t) { return layout.types[static_cast<std::size_t>(t)].placements.size(); });
}

// The pivot: the file's, or by the pivot rule (search/work_list.h) among the types that
// occur once, weighing placements(t); none when every type has copies (the board is then the
// one item).
template <typename Placements>
int choose_pivot(const puzzle::Puzzle& puzzle, Placements&& placements) {
    if (puzzle.pivot) return *puzzle.pivot;
    return fewest_placements(
        static_cast<int>(puzzle.pieces.size()),
        [&puzzle](int t) { return puzzle.pieces[static_cast<std::size_t>(t)].copies == 1; },
        placements);
}

// The built-in work list's order (search/work_list.h), on any width.
bool cells_before(const BoardMask& a, const BoardMask& b) {
    return compare_cells(a, b) < 0;
}

// The classes at a cell that every map of the group keeps where it is (the first such cell of
// the target): none (cell -1) where no cell is kept so, the group is the identity alone, or a
// map other than the identity keeps some placement at the cell, since its packings would then
// be too few. Of each class the placement kept is the first by type, then by cells_before.
CellClasses cell_classes(const PuzzleLayout& layout, std::span<const puzzle::BoxRotation> group,
                         int cells) {
    CellClasses classes;
    if (group.size() < 2) return classes;
    int cell = -1;
    for (int c = 0; c < cells && cell < 0; ++c)
        if (layout.target.test(c) &&
            std::all_of(group.begin(), group.end(), [c](const puzzle::BoxRotation& g) {
                return g.image[static_cast<std::size_t>(c)] == c;
            }))
            cell = c;
    if (cell < 0) return classes;
    using Place = std::pair<std::int32_t, BoardMask>;
    const auto before = [](const Place& a, const Place& b) {
        return a.first != b.first ? a.first < b.first : cells_before(a.second, b.second);
    };
    for (std::size_t t = 0; t < layout.types.size(); ++t) {
        for (const BoardMask& m : layout.types[t].placements) {
            if (!m.test(cell)) continue;
            const Place p{static_cast<std::int32_t>(t), m};
            Place least = p;
            for (std::size_t g = 1; g < group.size(); ++g) {
                const Place image{group[g].type_image[t], rotate_cells(layout.rotations[g], m)};
                if (image == p) return {};
                if (before(image, least)) least = image;
            }
            if (least == p) classes.kept.push_back(p);
        }
    }
    classes.cell = cell;
    return classes;
}

// Steps 2 and 3 of job_of on the board of the puzzle's width: the tables, the work items and
// each item's board.
// A job's tables, and for a counting search the counts its parts start from.
template <typename Board>
struct BoardTables {
    explicit BoardTables(const PuzzleLayout& layout) : tables(layout) {}
    PuzzleTables<Board> tables;
    CountedStart<Board> start;
};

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
        using enum JobScope::Directions;
        const bool descending =
            scope.directions == Rule
                ? direction_by_cells(job.plan.items[i].lowest(), job.plan.items[i].highest(),
                                     direction_threshold(cells)) == Direction::Descending
                : scope.directions == Descending;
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
    // of one copy among its choices (the pentominoes in 3 x 4 x 5, --all: 13.4 s to 12.2 s on
    // one core); where every type has copies they took longer (25 Y-pentacubes in 5 x 5 x 5:
    // 66 s to 69-72 s), and keep the target's.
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
// the rest of a puzzle whose forced pieces are down (forced_rest) may have maps that the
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
    std::vector<puzzle::BoxRotation> group = puzzle::rotation_group(puzzle);
    if (identity_group) group.resize(1); // the identity comes first
    layout.rotations.reserve(group.size());
    job.group.type_images.reserve(group.size());
    for (const puzzle::BoxRotation& g : group) {
        layout.rotations.push_back(cell_image(g, cells));
        TypeImage types{};
        std::copy_n(g.type_image.begin(), types.size(), types.begin());
        job.group.type_images.push_back(types);
        job.group.reflections = job.group.reflections || puzzle::is_reflection(g.rotation);
    }
    // Where every type stays itself, as without mirror rules, the count needs no type images.
    if (std::all_of(job.group.type_images.begin(), job.group.type_images.end(),
                    [](const TypeImage& types) {
                        for (std::size_t t = 0; t < types.size(); ++t)
                            if (types[t] != t) return false;
                        return true;
                    }))
        job.group.type_images.clear();

    // 1. The method: a symmetry piece where one qualifies; else, where every type has copies
    // (so that there is no pivot), the classes at a cell that the group keeps where it can;
    // Burnside's lemma where neither can.
    job.group.symmetry = scope.all ? -1 : choose_symmetry(puzzle, layout, group);
    job.group.method = scope.all                 ? CountMethod::All
                       : job.group.symmetry >= 0 ? CountMethod::PieceClasses
                                                 : CountMethod::Burnside;
    if (job.group.method == CountMethod::Burnside && !puzzle.pivot &&
        std::none_of(puzzle.pieces.begin(), puzzle.pieces.end(),
                     [](const puzzle::PieceType& p) { return p.copies == 1; })) {
        job.group.classes = cell_classes(layout, group, cells);
        if (job.group.classes.cell >= 0) job.group.method = CountMethod::CellClasses;
    }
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
    switch (job.facts.board_words) {
    case 1: prepare_on_board<CellSet>(job, puzzle, layout, scope); break;
    case 2: prepare_on_board<Board2>(job, puzzle, layout, scope); break;
    case 4: prepare_on_board<Board4>(job, puzzle, layout, scope); break;
    default: prepare_on_board<Board8>(job, puzzle, layout, scope); break;
    }
    // The tables are built: the group's images, a KiB each, move to the job.
    job.group.rotations = std::move(layout.rotations);
    if (job.group.method == CountMethod::Burnside) {
        // Each element's inverse in the group: h with h(g(c)) = c on every cell. Most
        // candidates fail on the first cell.
        const auto undoes = [&job, cells](std::size_t h, std::size_t g) {
            for (std::size_t c = 0; c < static_cast<std::size_t>(cells); ++c)
                if (job.group.rotations[h][job.group.rotations[g][c]] != c) return false;
            return true;
        };
        for (std::size_t g = 0; g < job.group.rotations.size(); ++g) {
            std::size_t h = 0;
            while (h < job.group.rotations.size() && !undoes(h, g)) ++h;
            if (h == job.group.rotations.size())
                throw std::logic_error("a rotation of the counting group has no inverse in it");
            job.group.inverse.push_back(static_cast<std::uint8_t>(h));
        }
    }

    // 4. How the packings are written.
    job.text.characters = std::move(characters);
    job.text.blank.assign(static_cast<std::size_t>(cells), '.');
    job.text.blank += '\n';
    job.text.file_cell.resize(static_cast<std::size_t>(cells));
    std::iota(job.text.file_cell.begin(), job.text.file_cell.end(), 0);
    return job;
}

} // namespace

TargetChoice target_rule_of(const puzzle::Puzzle& normal, const PuzzleLayout& layout) {
    // The rule is a pure function of the normal form: the probe starts where the job does
    // (the pivot's placements, by the same rule on the placements before any symmetry
    // reduction, so that a count by every method takes the same order), and its seed is made
    // of the layout, which the normal form alone decides. So the job's identity, which names
    // the normal form, needs no field of its own for it, and shards and journals of one
    // puzzle always agree on it. The probe's paths, costs and margin are part of that
    // function: a change to them may turn some puzzle's rule, and so its parts, and needs
    // the job format's version raised (journal/job_identity.h).
    ProbeStart start;
    start.direction_threshold = direction_threshold(normal.box.cells());
    start.pivot = choose_pivot(normal, [&layout](int t) {
        return layout.types[static_cast<std::size_t>(t)].placements.size();
    });
    return probe_target_rule(layout, start);
}

namespace {

// What is left of a puzzle once the pieces of one copy that fit in one place only are down:
// every packing holds each of them there. Each one put down may leave another with one place,
// so they are put down until none is left so.
struct ForcedRest {
    puzzle::Puzzle rest;               // the pieces left, in the smallest box round the cells left
    std::vector<int> kept;             // for each type of rest, its type in the puzzle
    std::vector<puzzle::CellMask> forced; // for each type of the puzzle, its cells if forced
    std::size_t forced_count = 0;
    puzzle::Cube offset;               // where rest's box lies in the puzzle's
};

// Contract: normal is a puzzle's normal form. The rest where it is worth searching instead of
// the puzzle: some piece is forced and some piece is not, and the count of the rest is the
// puzzle's. So the rest is taken only where the puzzle's counting group is the identity alone,
// under which the rest is counted too (its own box may have maps that the whole has not), its
// pieces turn in every way (one-sided pieces turn about the box's flat axis, which a smaller
// box may not keep), and the file names no pivot or symmetry piece. A piece of one copy that
// fits nowhere leaves the puzzle to the search, which finds no packing. The rest's split is
// the job's, so this choice belongs to the job's identity: a change to it may move some
// puzzle's parts and needs the job format's version raised (journal/job_identity.h).
//
// Measured on the heptominoes in 24 x 16 (21 pieces each forced into its own pocket, 24
// dominoes in a 2 x 24 strip), count -j 1 --all: the search of the strip on a board of
// eight words took 109 M of 164 M instructions, the tables and the split of the 384-cell box
// 44 M more; the strip alone is one word, its tables 19 KiB: 0.0141 s to 0.0021 s in all
// (one core, medians of 7, alternating with the build before).
std::optional<ForcedRest> forced_rest(const puzzle::Puzzle& normal,
                                      std::span<const std::vector<puzzle::CellMask>> placed) {
    if (normal.rules.one_sided || normal.pivot || normal.symmetry) return std::nullopt;
    const std::size_t types = normal.pieces.size();
    // In the whole target a forced piece has one placement: most puzzles have none.
    bool some = false;
    for (std::size_t t = 0; t < types; ++t)
        some = some || (normal.pieces[t].copies == 1 && placed[t].size() == 1);
    if (!some) return std::nullopt;
    ForcedRest out;
    out.forced.resize(types);
    puzzle::CellMask left = normal.target;
    puzzle::CellMask gone; // the forced pieces' cells
    for (bool more = true; more;) {
        more = false;
        for (std::size_t t = 0; t < types; ++t) {
            if (normal.pieces[t].copies != 1 || !out.forced[t].empty()) continue;
            // The places in the cells left are the places that miss the forced pieces; two
            // are enough to know.
            std::size_t n = 0;
            puzzle::CellMask only;
            for (auto m = placed[t].begin(); m != placed[t].end() && n < 2; ++m)
                if ((*m & gone).empty() && n++ == 0) only = *m;
            if (n == 0) return std::nullopt;
            if (n != 1) continue;
            out.forced[t] = only;
            left = left & ~only;
            gone = gone | only;
            ++out.forced_count;
            more = true;
        }
    }
    if (out.forced_count == 0 || out.forced_count == types || left.empty()) return std::nullopt;
    if (puzzle::rotation_group(normal).size() != 1) return std::nullopt;

    const puzzle::BoxSize box = normal.box;
    puzzle::Cube low{box.x, box.y, box.z};
    puzzle::Cube high{-1, -1, -1};
    left.for_each([&](int c) {
        const puzzle::Cube q = box.cube(c);
        low = {std::min(low.x, q.x), std::min(low.y, q.y), std::min(low.z, q.z)};
        high = {std::max(high.x, q.x), std::max(high.y, q.y), std::max(high.z, q.z)};
    });
    out.offset = low;
    puzzle::Puzzle& rest = out.rest;
    rest.box = {high.x - low.x + 1, high.y - low.y + 1, high.z - low.z + 1};
    rest.target = puzzle::CellMask{};
    left.for_each([&](int c) {
        const puzzle::Cube q = box.cube(c);
        rest.target.set(rest.box.cell({q.x - low.x, q.y - low.y, q.z - low.z}));
    });
    rest.rules = normal.rules;
    for (std::size_t t = 0; t < types; ++t)
        if (out.forced[t].empty()) {
            rest.pieces.push_back(normal.pieces[t]);
            out.kept.push_back(static_cast<int>(t));
        }
    return out;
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
        if (std::optional<ForcedRest> f = forced_rest(normal, placed)) {
            // The rest is a puzzle of its own, counted in its own normal form; its cells are
            // written back through the puzzle's normal form into the file's, and the forced
            // pieces stand in the line before any piece of the search is written.
            puzzle::Normalisation inner = puzzle::normalise(f->rest);
            std::vector<std::string> rest_characters;
            std::vector<int> normal_type;
            for (const int t : inner.order) {
                normal_type.push_back(f->kept[static_cast<std::size_t>(t)]);
                rest_characters.push_back(
                    in_normal_order[static_cast<std::size_t>(normal_type.back())]);
            }
            PackingJob job = job_of(inner.puzzle, puzzle::piece_turns(inner.puzzle),
                                    std::move(rest_characters), scope, true);
            const std::vector<int> to_file = puzzle::file_cells(given, normalised.turn);
            const std::vector<int> to_rest = puzzle::file_cells(f->rest, inner.turn);
            job.text.file_cell.resize(to_rest.size());
            for (std::size_t c = 0; c < to_rest.size(); ++c) {
                const puzzle::Cube q = f->rest.box.cube(to_rest[c]);
                const puzzle::Cube at{q.x + f->offset.x, q.y + f->offset.y, q.z + f->offset.z};
                job.text.file_cell[c] = to_file[static_cast<std::size_t>(normal.box.cell(at))];
            }
            job.text.blank.assign(static_cast<std::size_t>(given.box.cells()), '.');
            for (std::size_t t = 0; t < f->forced.size(); ++t)
                f->forced[t].for_each([&](int c) {
                    job.text.blank[static_cast<std::size_t>(to_file[static_cast<std::size_t>(c)])] =
                        in_normal_order[t][0];
                });
            job.text.blank += '\n';
            std::vector<std::size_t> placements(f->forced.size(), 1);
            std::vector<std::size_t> filed(f->forced.size(), 0);
            for (std::size_t i = 0; i < normal_type.size(); ++i) {
                placements[static_cast<std::size_t>(normal_type[i])] = job.facts.placements[i];
                filed[static_cast<std::size_t>(normal_type[i])] = job.facts.filed_placements[i];
            }
            job.facts.placements = std::move(placements);
            job.facts.filed_placements = std::move(filed);
            job.forced.normal_type = std::move(normal_type);
            job.forced.count = f->forced_count;
            job.forced.engine_sides = {inner.puzzle.box.x, inner.puzzle.box.y, inner.puzzle.box.z};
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
