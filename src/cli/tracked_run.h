// Long counts on the command line: --journal and --shard, and running a job's parts under them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "errors/input_error.h"
#include "journal/job_identity.h"
#include "journal/shard.h"
#include "workers/part_pool.h"

namespace CLI {
class App;
}

namespace cubepack::cli {

struct TrackingOptions {
    std::string journal; // empty: none
    std::optional<journal::Shard> shard;
    // When set, called on the worker that recorded it once each part of this run is on disk in
    // the journal, with how many parts this run has recorded so far: a seam for callers that
    // stop a run part-way (the program sets none).
    std::function<void(std::uint64_t recorded)> after_recorded;

    [[nodiscard]] bool any() const { return !journal.empty() || shard.has_value(); }
};

// --shard I/N, checked as it is parsed; with_journal adds --journal FILE.
void add_tracking_options(CLI::App& sub, TrackingOptions& tracking, bool with_journal);

// A part's whole result: what the journal records and merge adds up.
using ResultTask = std::function<journal::PartResult(std::uint32_t part)>;

struct TrackedRun {
    std::vector<journal::PartResult> results; // the run's share, in part order
    std::size_t resumed = 0;                  // of them, taken from the journal
    PoolResult pool;                          // this run's own parts
};

// Contract: order is the job's hand-out order, every part once. Runs, on the pool, the parts
// of the shard (all parts without one) that the journal has not recorded, in that order, and
// records each in the journal as it ends; once all are done, a time line (seconds since
// started), and returns when the journal is on disk. A torn journal line is reported on standard
// error as a warning. Throws journal::InputError for a journal that cannot be used, with nothing
// counted.
TrackedRun run_tracked(const journal::JobIdentity& identity, std::span<const std::uint32_t> order,
                       const ResultTask& task, const PoolOptions& pool,
                       const TrackingOptions& tracking,
                       std::chrono::steady_clock::time_point started);

// What count prints after a tracked run of seconds. For a shard: with json its result file
// (journal::ShardResult with the provenance), else one line of what it counted. Without a
// shard: the total, as count's line or JSON with the fingerprint and the parts resumed.
// Throws std::runtime_error when the parts' counts do not add up to a whole total.
// puzzle is what the JSON names the puzzle by; reflections, whether the job's counting group
// holds mirror maps, which its identity does not say. A run that resumed a journal says so:
// how many parts the journal held, and the rate of this run's own parts.
std::string tracked_count_report(const journal::JobIdentity& identity, bool reflections,
                                 const TrackedRun& run, double seconds,
                                 const TrackingOptions& tracking, bool json,
                                 const std::string& puzzle);

// The parts a list run writes: the shard's (all without one), in part order.
std::vector<std::uint32_t> listed_parts(std::span<const std::uint32_t> order,
                                        const std::optional<journal::Shard>& shard);

// "cubepack: MESSAGE" on standard error; returns the status for bad input, 2.
int report_input_error(const journal::InputError& error);

} // namespace cubepack::cli
