// `cubepack count`: options, the run and its report.
#include "cli/count_command.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/count_report.h"
#include "cli/job_options.h"
#include "cli/output.h"
#include "cli/progress_line.h"
#include "cli/provenance.h"
#include "cli/tracked_run.h"
#include "job/job_estimate.h"
#include "puzzle/puzzle_geometry.h"

namespace cubepack::cli {
namespace {

// count with --journal or --shard: the parts run through the journal, the report for a shard.
int run_tracked_count(const CountOptions& options, const PoolOptions& pool,
                      std::optional<ProgressLine>& line) {
    // Taken before prepare_job, so the reported seconds cover the table build as well as the
    // search. run_tracked receives the same starting point.
    const auto begin = std::chrono::steady_clock::now();
    // The identity, the reflections flag and the tracked result are declared outside the try block
    // because the report below needs them; the job itself ends with the block.
    journal::JobIdentity identity;
    bool reflections = false;
    TrackedRun tracked;
    try {
        const PackingJob job = prepare_job(options.job.scope);
        identity = job_identity(options.job.scope, job);
        reflections = job.group.reflections;
        // Holds the job by reference, so the job must outlive the calls of this task. That is why
        // run_tracked is called inside the same block.
        const ResultTask task = [&job](std::uint32_t part) { return part_result(job, part); };
        // The progress line weighs the parts as a plain count's does (count_job).
        PoolOptions weighted = pool;
        // Declared outside the if so that the weights still exist while run_tracked works with
        // them.
        std::vector<std::uint64_t> weights;
        // Without a tick there is no progress to weigh, and the estimate is skipped.
        if (weighted.tick) {
            weights = progress_weights(estimate_job(job));
            weighted.weights = weights;
        }
        tracked = run_tracked(identity, hand_out_order(job.plan.parts), task, weighted,
                              options.tracking, begin);
    } catch (const journal::InputError& e) {
        // Cleared before the error is reported, so that the message does not land on the progress
        // line.
        if (line) line->clear();
        return report_input_error(e);
    }
    if (line) line->clear();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - begin;
    return write_output(tracked_count_report(identity, reflections, tracked, seconds.count(),
                                             options.tracking, options.json,
                                             puzzle_label(options.job.puzzle)));
}

} // namespace

int run_count(CountOptions options) {
    if (const int status = load_job_puzzle(options.job); status != ExitSuccess) return status;
    PoolOptions pool;
    pool.workers = options.job.workers;
    std::optional<ProgressLine> line;
    // One run needs one tick, so the returned one is used directly, unlike in bench, which makes
    // one per run.
    pool.tick = start_progress(options.progress, line);
    // With tracking the parts go through run_tracked, which also writes a different report; the
    // code below serves a plain count.
    if (options.tracking.any()) return run_tracked_count(options, pool, line);
    const CountRun run = count_packings(pool, options.job.scope);
    if (line) line->clear();
    if (options.json) {
        nlohmann::ordered_json out = count_json(run, puzzle_label(options.job.puzzle));
        // The provenance goes into the JSON object alone; the one-line form leaves it out.
        out["provenance"] = provenance_json(read_host_provenance());
        return write_output(out.dump(2) + "\n");
    }
    return write_output(format_count_line(run) + "\n");
}


void add_count_command(CLI::App& app, CommandTable& commands) {
    // Shared with the runner, since parsing fills these fields after this function has returned.
    auto options = std::make_shared<CountOptions>();
    CLI::App* sub = app.add_subcommand(
        "count", "Count every packing on N workers and print the total, time and rate");
    add_job_options(*sub, options->job);
    add_all_option(*sub, options->job.puzzle);
    sub->add_flag("--json", options->json,
                  "Print one JSON object (total, seconds, rate, workers, parts, per worker, "
                  "puzzle and counting method) instead of the line");
    add_progress_option(*sub, options->progress);
    add_tracking_options(*sub, options->tracking, true);
    commands.emplace_back(sub, [options] { return run_count(*options); });
}

} // namespace cubepack::cli
