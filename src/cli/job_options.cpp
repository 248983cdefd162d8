// The options of every subcommand that searches, and the puzzle they name.
#include "cli/job_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cpu_affinity.h"
#include "cli/number_option.h"
#include "puzzle/puzzle_geometry.h"

namespace cubepack::cli {
namespace {

// What the built-in job's fingerprint hashes in place of a puzzle file's normal form: its
// split comes from its file as filed (prepare_builtin_job), not from its normal form. The
// name stays as it was, since the split did: older journals and shards still fit.
constexpr std::string_view BuiltInPuzzleName = "built-in tables: twelve pieces, 3 x 4 x 5 box";

TestScopeOptions TestOptions = nullptr;

} // namespace

// A puzzle's split is made from its normal form, so that is what the fingerprint hashes.
// The target rule below the split follows from it too, but by a probe in floating point:
// the rule is hashed as well where it is not the first empty cell, so that two builds that
// chose differently, whose parts differ, never take each other's results.
journal::JobIdentity job_identity(const JobScope& scope, const PackingJob& job) {
    const std::string puzzle = scope.puzzle != nullptr
                                   ? puzzle::normal_form(puzzle::normalised_puzzle(*scope.puzzle))
                                   : std::string(BuiltInPuzzleName);
    std::string split = split_rule_text(scope.split, job.group.method == CountMethod::CellClasses);
    if (job.plan.target.rule == TargetRule::FewestFits)
        split += "; its steps and the search below it, the fewest fits first";
    return {journal::job_fingerprint(puzzle, scope.all, split, scope.items), job.plan.parts.size(),
            std::string(method_name(job.group.method)),
            static_cast<int>(job.group.rotations.size())};
}

journal::PartResult part_result(const PackingJob& job, std::uint32_t part) {
    // Burnside's lemma needs, besides every packing, those each rotation but the identity
    // leaves unchanged.
    std::vector<std::uint64_t> fixed(job.group.rotations.size());
    const std::uint64_t packings = count_job_part(job, part, fixed);
    if (job.group.method != CountMethod::Burnside)
        fixed.clear();
    else
        fixed.erase(fixed.begin());
    return journal::PartResult{part, packings, std::move(fixed)};
}

int default_workers() {
    // Asked once: every subcommand that runs a job is set up at each start.
    static const int workers = std::min(available_cpus(), MaxWorkers);
    return workers;
}

void add_job_options(CLI::App& sub, JobOptions& job) {
    job.workers = default_workers();
    sub.add_option("-j,--jobs", job.workers,
                   "Worker threads, 1 to " + std::to_string(MaxWorkers) +
                       " (default: the CPUs this process may run on, " +
                       std::to_string(job.workers) + " here)")
        ->check(whole_number(1, MaxWorkers))
        ->type_name("N");
    add_puzzle_option(sub, job.puzzle);
    add_test_scope_options(sub, job.scope);
}

void set_test_scope_options(TestScopeOptions add) {
    TestOptions = add;
}

void add_test_scope_options(CLI::App& sub, JobScope& scope) {
    if (TestOptions != nullptr) {
        TestOptions(sub, scope);
        return;
    }
    // CLI11 ends the options with a blank line when a hidden group follows them, as --items
    // once did here; an empty footer callback, a line break before the footer, keeps that
    // line, so that the help reads as it always has.
    sub.footer([] { return std::string(); });
}

int load_job_puzzle(JobOptions& job) {
    job.scope.split_threads = job.workers; // the split's parts are the same on any number
    return load_puzzle(job.puzzle, job.scope);
}

} // namespace cubepack::cli
