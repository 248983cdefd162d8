// `cubepack list`: the recording search over every part, written in part order.
#include "cli/list_command.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "cli/job_options.h"
#include "cli/number_option.h"
#include "cli/progress_line.h"
#include "cli/tracked_run.h"
#include "job/job_estimate.h"
#include "job/packing_job.h"
#include "recording/packing_recorder.h"

namespace cubepack::cli {
namespace {

// Lists packings in a fixed order while worker threads record them out of order. The command's
// callback runs run_list, which loads the puzzle, chooses how text reaches standard output and
// hands an OrderedOutput to list_packings. There each pool task records one part into its own
// string and delivers it under its slot number, the state the workers share being that output.
inline constexpr std::uint64_t MaxLimit = std::uint64_t{1} << 48;

struct ListOptions {
    JobOptions job;
    // 0 means no limit; the option's check starts at 1, so it can't be typed.
    std::uint64_t limit = 0;
    TrackingOptions tracking; // --shard only
    ProgressMode progress = ProgressMode::Auto;
};

// Thrown by a worker's task once the output has closed, to stop the pool.
struct OutputClosed {};

// Takes the options by value, so loading the puzzle changes this copy and not the one the parser
// filled.
int run_list(ListOptions options) {
    if (const int status = load_job_puzzle(options.job); status != ExitSuccess) return status;
    if (const puzzle::Puzzle* p = options.job.scope.puzzle; p != nullptr)
        if (const int status = require_text_form(*p, options.job.puzzle.path); status != ExitSuccess)
            return status;
    std::optional<ProgressLine> line;
    const ProgressTick tick = start_progress(options.progress, line);
    // Where standard output is a terminal too, the line is erased before each write to it.
    TextWriter writer = write_to_stdout;
    // The writer refers to line, which is declared before output and so outlives it.
    if (line && ::isatty(STDOUT_FILENO) == 1)
        writer = [&line](std::string_view text) {
            return line->erase_for([text] { return write_to_stdout(text); });
        };
    OrderedOutput output(writer, options.limit);
    list_packings(options.job, output, options.tracking.shard, tick);
    // Cleared before the error message below, so that the two don't share a terminal line.
    if (line) line->clear();
    if (output.end() == OrderedOutput::End::WriteError) {
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", ProgramName,
                     std::strerror(output.error()));
        return ExitFailure;
    }
    return ExitSuccess;
}

} // namespace

std::uint64_t list_packings(const JobOptions& options, OrderedOutput& output,
                            const std::optional<journal::Shard>& shard, const ProgressTick& tick) {
    const PackingJob job = prepare_job(options.scope);
    // Handed out in list order, so that the texts waiting for an earlier part stay few; a
    // shard writes its own parts, dealt as count deals them, in the same order.
    std::vector<std::uint32_t> parts(job.plan.parts.size());
    std::iota(parts.begin(), parts.end(), 0U);
    if (shard) parts = listed_parts(hand_out_order(job.plan.parts), shard);
    // The pool and the output work in slots, not part numbers: for a shard of parts 2, 5 and 9,
    // slot 1 is part 5, and the slots run 0, 1, 2 without gaps.
    std::vector<std::uint32_t> order(parts.size());
    std::iota(order.begin(), order.end(), 0U);
    const auto task = [&](std::uint32_t slot) -> std::uint64_t {
        // Checked once a part, before its search; a part already being recorded runs to its end.
        if (output.closed()) throw OutputClosed{};
        const WorkPart& p = job.plan.parts[parts[slot]];
        std::string text;
        const std::uint64_t found =
            record_part(p, job.plan.list[p.item], job.plan.pivot, job.text.characters,
                        job.text.blank, job.text.file_cell, text,
                        job.group.method == CountMethod::Burnside ? std::span(job.group.rotations)
                                                                  : std::span<const CellImage>(),
                        job.group.type_images);
        // Delivered even when the part has no packings, since later slots wait for this one.
        output.deliver(slot, std::move(text));
        return found;
    };
    PoolOptions pool;
    pool.workers = options.workers;
    pool.tick = tick;
    std::vector<std::uint64_t> weights; // by slot, as the pool numbers the parts here
    if (tick) {
        const std::vector<std::uint64_t> by_part = progress_weights(estimate_job(job));
        // The estimates are indexed by part number, so they are picked through parts: slots 0, 1,
        // 2 of that shard get by_part[2], by_part[5], by_part[9].
        for (const std::uint32_t part : parts) weights.push_back(by_part[part]);
        pool.weights = weights;
    }
    try {
        return run_pool(order, parts.size(), task, pool).total;
    } catch (const OutputClosed&) {
        // The exception loses the pool's total, so the lines written stand in for it.
        return output.lines_written();
    }
}

void add_list_command(CLI::App& app, CommandTable& commands) {
    auto options = std::make_shared<ListOptions>();
    CLI::App* sub = app.add_subcommand(
        "list", "Write every counted packing, one line of piece characters each");
    add_job_options(*sub, options->job);
    add_all_option(*sub, options->job.puzzle);
    sub->add_option("--limit", options->limit, "Stop after the first K packings")
        ->check(whole_number(1, MaxLimit, "from 1 to 2^48 (leave --limit out for every packing)"))
        ->type_name("K");
    add_tracking_options(*sub, options->tracking, false);
    add_progress_option(*sub, options->progress);
    // In the 3 x 4 x 5 box the last cell, x = 2, y = 3, z = 4, is 2 + 9 + 48 = 59, so a line has
    // 60 letters.
    sub->footer("A line names, cell by cell (cell = x + 3y + 12z), the piece covering it: A to "
                "L for pieces 0 to 11. A puzzle file's lines have one character a cell of its "
                "box (cell = x + X*y + X*Y*z): the piece's name, another character for each "
                "further copy, '.' outside the shape. The lines come in the same order for "
                "any -j.");
    // The callback's copy of the shared pointer keeps the options alive after this function
    // returns, while CLI11 still writes parsed values into them.
    commands.emplace_back(sub, [options] { return run_list(*options); });
}

} // namespace cubepack::cli
