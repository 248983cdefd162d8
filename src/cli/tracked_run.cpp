// The options of long counts, and the run of a job's parts under a journal and a shard.
#include "cli/tracked_run.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <numeric>

#include "cli/command_line.h"
#include "cli/count_report.h"
#include "cli/provenance.h"
#include "journal/journal_file.h"
#include "journal/shard_result.h"

namespace cubepack::cli {

// Turns the tracking options into a run over part of a job and then into the text printed for it.
// The option callbacks write straight into the caller's TrackingOptions, which must therefore
// outlive the parse. The run narrows the hand-out order twice, first to the shard and then to what
// the journal lacks, and gives the rest to the pool. Results are stored by part number, so resumed
// and fresh parts merge without a sort. The report is built from those merged results, while its
// rates come from the pool's own total.
void add_tracking_options(CLI::App& sub, TrackingOptions& tracking, bool with_journal) {
    sub.add_option_function<std::string>(
           "--shard",
           [&tracking](const std::string& text) {
               // This get cannot throw: CLI11 runs the check below before the callback, so only
               // text that parses as a shard arrives here.
               tracking.shard = std::get<journal::Shard>(journal::parse_shard(text));
           },
           "Run only shard I of N (0 <= I < N): an even share of the parts, the same on every "
           "machine; 'cubepack merge' adds the shards' results up")
        ->check(CLI::Validator(
            [](const std::string& text) {
                // A CLI11 validator accepts by returning an empty string; any other text is the
                // refusal shown to the user.
                const auto shard = journal::parse_shard(text);
                const auto* why = std::get_if<std::string>(&shard);
                return why == nullptr ? std::string() : "'" + text + "': " + *why;
            },
            ""))
        ->type_name("I/N");
    if (with_journal)
        sub.add_option("--journal", tracking.journal,
                       "Record each finished part in FILE, and skip the parts it holds: a run "
                       "that stopped goes on where it was")
            ->type_name("FILE");
}

TrackedRun run_tracked(const journal::JobIdentity& identity, std::span<const std::uint32_t> order,
                       const ResultTask& task, const PoolOptions& pool,
                       const TrackingOptions& tracking,
                       std::chrono::steady_clock::time_point started) {
    // Without --shard the default Shard stands for the whole job, so one path serves both cases.
    const journal::Shard shard = tracking.shard.value_or(journal::Shard{});
    std::vector<std::uint32_t> todo = journal::shard_parts(order, shard);

    TrackedRun run;
    // Both vectors are indexed by part number over the whole job, not by position in the shard's
    // list, so slots of other shards simply stay unused.
    std::vector<bool> have(identity.part_count, false);
    std::vector<journal::PartResult> results(identity.part_count);
    journal::OpenedJournal opened;
    if (!tracking.journal.empty()) {
        opened = journal::open_journal(tracking.journal, identity, shard);
        if (!opened.warning.empty())
            std::fprintf(stderr, "%s: warning: %s\n", ProgramName, opened.warning.c_str());
        // The journal's parts are checked against the shard before the pool starts, so a mismatch
        // throws with nothing counted.
        std::vector<bool> mine(identity.part_count, false);
        for (const std::uint32_t p : todo) mine[p] = true;
        for (journal::PartResult& r : opened.recorded) {
            if (!mine[r.part])
                throw journal::InputError(tracking.journal + ": records part " +
                                          std::to_string(r.part) + ", which is not in shard " +
                                          journal::shard_text(shard));
            have[r.part] = true;
            results[r.part] = std::move(r);
        }
        run.resumed = opened.recorded.size();
        // Erasing keeps the hand-out order of what is left: with 4, 0, 3, 1 to do and part 0
        // recorded, the pool gets 4, 3, 1.
        std::erase_if(todo, [&have](std::uint32_t p) { return have[p]; });
    }

    // Null when no journal was asked for; the tests below rely on that.
    journal::Journal* const out = opened.journal.get();
    std::atomic<std::uint64_t> recorded{0};
    // Runs on the pool's workers, several at a time. It captures locals by reference, which holds
    // because their use ends when run_pool returns.
    const PartTask count = [&](std::uint32_t part) {
        journal::PartResult r = task(part);
        const std::uint64_t packings = r.packings;
        if (out != nullptr) {
            out->append(r);
            // The sync comes before the callback, so a caller that stops the run there knows the
            // part is on disk. Without a callback the parts share the one sync at the end.
            if (tracking.after_recorded) {
                out->sync();
                // The atomic increment gives each call its own number even when two workers finish
                // together.
                tracking.after_recorded(++recorded);
            }
        }
        results[part] = std::move(r); // each part has one writer
        return packings;
    };
    run.pool = run_pool(todo, identity.part_count, count, pool);

    // Marked here rather than by the workers: vector<bool> packs its flags into shared words, so
    // concurrent writes to neighbouring parts would race.
    for (const std::uint32_t p : todo) have[p] = true;
    // Walking the part numbers upwards puts the results in part order, whatever order the workers
    // finished in, and passes over parts outside the shard.
    for (std::uint32_t p = 0; p < identity.part_count; ++p)
        if (have[p]) run.results.push_back(std::move(results[p]));
    // A journal that already held the whole share gets no time line, since this run counted
    // nothing.
    if (out != nullptr && !todo.empty()) {
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;
        out->append_run({seconds.count(), pool.workers});
    }
    if (out != nullptr) out->sync(); // a failed write fails the run rather than the next one
    return run;
}

std::string tracked_count_report(const journal::JobIdentity& identity, bool reflections,
                                 const TrackedRun& run, double seconds,
                                 const TrackingOptions& tracking, bool json,
                                 const std::string& puzzle) {
    const int workers = static_cast<int>(run.pool.workers.size());
    // What this run itself did, apart from the parts the journal already held: with Burnside,
    // the packings its search found, before they are divided into orbits.
    const std::size_t run_parts = run.results.size() - run.resumed;
    // Zero seconds gives a rate of 0 rather than an infinity or NaN, which JSON has no number for.
    const double run_rate = seconds > 0.0 ? static_cast<double>(run.pool.total) / seconds : 0.0;
    // Stays empty unless the run resumed, so the shard line below can append it unconditionally.
    char resumed[200] = "";
    if (run.resumed > 0)
        std::snprintf(resumed, sizeof resumed,
                      "resumed: %zu of %zu parts from the journal; this run: %zu parts, %llu "
                      "packings, %.0f per second",
                      run.resumed, run.results.size(), run_parts,
                      static_cast<unsigned long long>(run.pool.total), run_rate);
    // A shard reports plain sums and never asks for the job's total: under Burnside the division
    // into orbits needs the counts of every part.
    if (tracking.shard) {
        if (json) {
            nlohmann::ordered_json extra;
            extra["reflections"] = reflections;
            extra["resumed_parts"] = run.resumed;
            extra["run_parts"] = run_parts;
            extra["run_packings"] = run.pool.total;
            extra["run_rate"] = run_rate;
            extra["provenance"] = provenance_json(read_host_provenance());
            return journal::shard_result_text(
                {identity, *tracking.shard, seconds, workers, run.results}, extra);
        }
        std::uint64_t packings = 0;
        for (const journal::PartResult& r : run.results) packings += r.packings;
        char line[400];
        std::snprintf(line, sizeof line,
                      "shard %s: %zu of the job's %zu parts, %llu packings, in %.3f s on %d "
                      "worker%s%s%s\n",
                      journal::shard_text(*tracking.shard).c_str(), run.results.size(),
                      identity.part_count, static_cast<unsigned long long>(packings), seconds,
                      workers, workers == 1 ? "" : "s", run.resumed > 0 ? ", " : "", resumed);
        return line;
    }
    // Without a shard the results cover the whole job, which is what the total needs.
    const auto total = journal::job_total(identity, run.results);
    if (!total) throw std::runtime_error("the parts' counts do not add up to a whole total");
    CountRun whole;
    whole.total = *total;
    whole.seconds = seconds;
    whole.parts = identity.part_count;
    whole.pool = run.pool;
    whole.group_order = static_cast<std::size_t>(identity.group_order);
    whole.reflections = reflections;
    whole.method = puzzle::parse_method(identity.method).value_or(CountMethod::PieceClasses);
    // The total above came from these same sums, so they are there.
    if (whole.method == CountMethod::Burnside)
        whole.fixed = journal::fixed_by_rotation(identity, run.results).value();
    // A run that resumed nothing prints count's usual line; a resumed one prints the job's total
    // together with the rate of its own parts.
    if (!json) {
        if (run.resumed == 0) return format_count_line(whole) + "\n";
        char line[400];
        std::snprintf(line, sizeof line, "%llu packing%s in %.3f s on %d worker%s, %s\n",
                      static_cast<unsigned long long>(whole.total), whole.total == 1 ? "" : "s",
                      seconds, workers, workers == 1 ? "" : "s", resumed);
        return line;
    }
    // The ordered JSON type keeps insertion order, so the tracking fields follow those of
    // count_json.
    nlohmann::ordered_json out = count_json(whole, puzzle);
    out["fingerprint"] = journal::fingerprint_text(identity.fingerprint);
    out["resumed_parts"] = run.resumed;
    out["run_parts"] = run_parts;
    out["run_packings"] = run.pool.total;
    out["run_rate"] = run_rate;
    out["provenance"] = provenance_json(read_host_provenance());
    return out.dump(2) + "\n";
}

std::vector<std::uint32_t> listed_parts(std::span<const std::uint32_t> order,
                                        const std::optional<journal::Shard>& shard) {
    std::vector<std::uint32_t> parts = shard
                                           ? journal::shard_parts(order, *shard)
                                           : std::vector<std::uint32_t>(order.begin(), order.end());
    // Both sources are in hand-out order, so the sort is what gives part order: 4, 0, 3, 1 becomes
    // 0, 1, 3, 4.
    std::sort(parts.begin(), parts.end());
    return parts;
}

int report_input_error(const journal::InputError& error) {
    std::fprintf(stderr, "%s: %s\n", ProgramName, error.what());
    return ExitUsage;
}

} // namespace cubepack::cli
