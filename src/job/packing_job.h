// The whole job for cubepack: tables, work list and parts, counted on N workers and timed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "workers/part_pool.h"
#include "job/target_probe.h"
#include "split/split_seeds.h"
#include "workers/memo_plan.h"
#include "puzzle/count_method.h"
#include "tables/puzzle_tables.h"

namespace cubepack::puzzle {
struct Puzzle;
}

namespace cubepack {

// The number of packings of the built-in box and pieces, each counted once with its rotated
// copies: a signature that every run must reproduce.
inline constexpr std::uint64_t BuiltInPackings = 409963;

// The methods live in the puzzle module, where the journal reads their names too.
using puzzle::CountMethod;
using puzzle::method_name;

// How the job is searched: its work items, the parts split from them, what each part starts
// from and the tables they search. The tables stay as long as the plan.
struct SearchPlan {
    std::int32_t pivot = 0;          // the piece whose placements are the work items; -1: none
    AnyPieceSetNode start;           // the node of the other pieces, in the board's width
    const BoardMask* list = nullptr; // the sorted work list, zero-terminated
    std::vector<WorkPart> parts;     // in list order: a part's number is its place here
    std::shared_ptr<const std::vector<SplitStep>> split_steps; // what the parts' steps are
    // The target rule below the split, and what the probe that chose it estimated.
    TargetChoice target;
    // The memo of late-stage completions that a count by the plain search takes (none for
    // Burnside's fixed counts, which must see each packing).
    MemoPlan memo;
    // A puzzle file's own tables (of the board's width) and work list; when there is no
    // pivot, the one work item is the empty board, with no cells.
    std::shared_ptr<const void> tables;
    std::vector<BoardMask> items;
};

// What a count counts: each packing once with its copies under the puzzle's group of maps
// (by the method), or every packing.
struct CountingGroup {
    CountMethod method = CountMethod::PieceClasses;
    std::int32_t symmetry = SymmetryPiece; // the piece whose placements are reduced; -1: none
    std::vector<CellImage> rotations;      // the puzzle's counting group, the identity first
    std::vector<std::uint8_t> inverse;     // Burnside only: each element's inverse, by number
    std::uint64_t single_types = 0;        // bit t: type t (below 64) has one copy
    std::vector<TypeImage> type_images;    // for each element, where it takes each type;
                                           // empty when each type stays itself
    bool reflections = false;              // whether the group holds mirror maps
    CellClasses classes;                   // CellClasses only: the cell and its kept placements
};

// How a packing is written: the lines of the recording search.
struct TextForm {
    // The characters of each type's copies, and the line before any piece is written ('.'
    // outside the shape).
    std::vector<std::string> characters;
    std::string blank;
    // The file's cell that each of the job's cells is: the job counts the puzzle turned into
    // the engine's orientation, and its lines are written in the file's own cell order.
    std::vector<int> file_cell;
};

// What the tables hold, for a dry run that reports them: for each type in the job's order,
// its placements inside the target and those filed for the search (for the symmetry type,
// one per rotation class); whether the search counts the pieces left rather than taking
// their graph; the tables' bytes and the board's width in 64-bit words.
struct TableFacts {
    std::vector<std::size_t> placements;
    std::vector<std::size_t> filed_placements;
    bool counted = false;
    std::size_t table_bytes = 0;
    int board_words = 1;
};

// Where pieces of one copy fit in one place only, they are put down before the job (they
// stand in the text form's blank) and the job counts the rest in a box of its own
// (forced_pieces.h). Then the table facts' placements hold every type of the puzzle's normal
// form (a forced one: one place, none filed), normal_type the normal form's type of each type
// of the job (empty: the same), and engine_sides the rest's box as the job numbers it (empty:
// the puzzle's own engine box).
struct ForcedPieces {
    std::vector<int> normal_type;
    std::size_t count = 0;
    std::array<int, 3> engine_sides{};
};

// The whole job: its search, what it counts, how its packings are written, and what a dry run
// reports of its tables and forced pieces.
struct PackingJob {
    SearchPlan plan;
    CountingGroup group;
    TextForm text;
    TableFacts facts;
    ForcedPieces forced;
};

// Which job to run and how much of it: all of it, or only the first work items (0: every
// item; a partial job is for tests, and cubepack itself has no option for one).
struct JobScope {
    const puzzle::Puzzle* puzzle = nullptr; // none: the built-in puzzle, as prepare_builtin_job
    bool all = false;                       // every packing, with no symmetry reduction
    std::uint32_t items = 0;
    SplitRule split;
    // The threads that split the items: the same parts for any number, sooner with more.
    int split_threads = 1;
    // A puzzle's items go the way the rule says, or all one way (for measuring the rule).
    enum class Directions : std::uint8_t { Rule, Ascending, Descending } directions{};
    // A puzzle file's cells numbered as the file writes its box rather than in the engine's
    // orientation (for measuring that orientation; the fingerprint does not know it).
    bool as_filed = false;
    // The search counts the pieces left even where their graph would fit (for measuring the
    // one against the other).
    bool count_pieces = false;
    // Below the split, the target rule that target_rule_of chooses, or one rule for every
    // puzzle (for measuring the rule).
    enum class Targets : std::uint8_t { Rule, FirstEmpty, FewestFits } targets{};
};

// Builds the tables of the puzzle in scope, or of the built-in one, then the work list and
// the parts of the items in scope (job/puzzle_job.h).
PackingJob prepare_job(const JobScope& scope = {});

struct CountRun {
    std::uint64_t total = 0;
    double seconds = 0.0; // wall time of the table build and the search
    std::size_t parts = 0;
    PoolResult pool;
    CountMethod method = CountMethod::PieceClasses;
    std::size_t group_order = 1;
    bool reflections = false; // whether the group counted holds mirror maps
    // Burnside only: for each rotation of the group, the packings it leaves unchanged (entry
    // 0, the identity: every packing); and the same for each part, part by part.
    std::vector<std::uint64_t> fixed;
    std::vector<std::uint64_t> part_fixed;
};

// The packings of one part of the job; with Burnside, fixed (group order entries) receives
// the part's packings that each rotation leaves unchanged.
std::uint64_t count_job_part(const PackingJob& job, std::uint32_t part,
                             std::span<std::uint64_t> fixed);

// Counts every part of a prepared job on the given workers. seconds is left for the caller.
CountRun count_job(const PackingJob& job, const PoolOptions& options);

// Contract: builds the tables, counts every part on the given workers, releases the tables
// and returns the figures; tick, when set, sees the progress about ten times a second.
CountRun count_packings(const PoolOptions& options, const JobScope& scope = {});

} // namespace cubepack
