// `cubepack merge`: reading every input, naming what is wrong, printing the total as count does.
#include "cli/merge_command.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cli/count_report.h"
#include "cli/job_options.h"
#include "cli/number_option.h"
#include "cli/output.h"
#include "cli/tracked_run.h"
#include "errors/input_error.h"
#include "journal/result_merge.h"

namespace cubepack::cli {
namespace {

struct MergeOptions {
    std::vector<std::string> files;
    bool json = false;
    std::optional<std::uint64_t> recount; // parts to count again; none: no job is built
    std::optional<std::uint64_t> seed;    // none: drawn at random, and printed
    JobOptions job;                       // the job that --recount counts parts of
};

// What --recount did: the seed that chose the parts, and the parts.
struct Recount {
    std::uint64_t seed = 0;
    std::vector<std::uint32_t> parts;
    bool reflections = false; // whether the job's counting group holds mirror maps
};

// The journals none of whose runs ended (a run stopped after its last part, before its time
// line): their parts count, but their time and workers are unknown, and so are the set's.
std::vector<std::string> untimed_inputs(const std::vector<journal::ResultInput>& inputs) {
    std::vector<std::string> names;
    for (const journal::ResultInput& in : inputs)
        if (in.workers == 0) names.push_back(in.name);
    return names;
}

// The name of the input that holds the result r points to.
std::string input_of(const std::vector<journal::ResultInput>& inputs,
                     const journal::PartResult& r) {
    for (const journal::ResultInput& in : inputs)
        if (!in.parts.empty() && &r >= in.parts.data() && &r < in.parts.data() + in.parts.size())
            return in.name;
    return "an input";
}

nlohmann::ordered_json merge_json(const journal::MergeOutcome& merged,
                                  const std::vector<journal::ResultInput>& inputs,
                                  const CountRun& run, const std::optional<Recount>& recount) {
    nlohmann::ordered_json out = count_json(run, "");
    out.erase("per_worker"); // the inputs say how many workers they had, not what each did
    out.erase("puzzle");     // the inputs name the job by its fingerprint only
    out["fingerprint"] = journal::fingerprint_text(merged.identity.fingerprint);
    out["method"] = merged.identity.method;
    out["group_order"] = merged.identity.group_order;
    // The inputs do not say whether the group holds mirror maps; the job that --recount
    // builds does.
    out["reflections"] = recount ? nlohmann::ordered_json(recount->reflections) : nullptr;
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (const journal::ResultInput& in : inputs)
        files.push_back({{"file", in.name},
                         {"kind", in.journal ? "journal" : "shard result"},
                         {"shard", journal::shard_text(in.shard)},
                         {"parts", in.parts.size()},
                         {"seconds", in.seconds},
                         {"workers", in.workers}});
    out["inputs"] = files;
    if (recount) out["recount"] = {{"seed", recount->seed}, {"parts", recount->parts}};
    if (const std::vector<std::string> untimed = untimed_inputs(inputs); !untimed.empty()) {
        out["seconds"] = nullptr;
        out["rate"] = nullptr;
        out["workers"] = nullptr;
        out["untimed"] = untimed;
    }
    return out;
}

// "7 packings, no time or rate: no run of a.journal ended", for a set whose time is unknown.
std::string untimed_line(const CountRun& run, const std::vector<std::string>& untimed) {
    std::string names;
    for (std::size_t i = 0; i < untimed.size(); ++i) names += (i == 0 ? "" : ", ") + untimed[i];
    return std::to_string(run.total) + (run.total == 1 ? " packing" : " packings") +
           ", no time or rate: no run of " + names + " ended";
}

// --recount: builds the job of the options, holds the inputs to it (its fingerprint, each
// part in the shard it is dealt to), counts the chosen parts again on this machine and
// compares them with the inputs'. Returns the problems, one a line; with the parts chosen.
std::vector<std::string> recount_parts(const MergeOptions& options,
                                       const std::vector<journal::ResultInput>& inputs,
                                       const journal::MergeOutcome& merged, Recount& recount) {
    const PackingJob job = prepare_job(options.job.scope);
    const journal::JobIdentity identity = job_identity(options.job.scope, job);
    if (!(identity == merged.identity))
        throw journal::InputError("--recount: the job of these options (fingerprint " +
                                  journal::fingerprint_text(identity.fingerprint) +
                                  ") is not the inputs' (" +
                                  journal::fingerprint_text(merged.identity.fingerprint) +
                                  "): give the --puzzle and --all the inputs were counted with");
    recount.reflections = job.group.reflections;
    std::vector<std::string> problems =
        journal::misplaced_parts(inputs, hand_out_order(job.plan.parts));
    if (!problems.empty()) return problems;

    recount.seed = options.seed ? *options.seed
                                : std::random_device{}() * 0x100000000ULL + std::random_device{}();
    const std::vector<std::size_t> places = journal::drawn_places(
        recount.seed, merged.once.size(), static_cast<std::size_t>(*options.recount));
    std::fprintf(stderr,
                 "%s: recounting %zu of the %zu parts, chosen by seed %llu (--seed %llu chooses "
                 "them again)\n",
                 ProgramName, places.size(), merged.once.size(),
                 static_cast<unsigned long long>(recount.seed),
                 static_cast<unsigned long long>(recount.seed));
    std::vector<const journal::PartResult*> given;
    for (const std::size_t k : places) {
        given.push_back(merged.once[k]);
        recount.parts.push_back(merged.once[k]->part);
    }
    std::vector<journal::PartResult> again(given.size());
    std::vector<std::uint32_t> order(given.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    PoolOptions pool;
    pool.workers = options.job.workers;
    run_pool(
        order, order.size(),
        [&](std::uint32_t i) {
            again[i] = part_result(job, given[i]->part);
            return again[i].packings;
        },
        pool);
    for (std::size_t i = 0; i < given.size(); ++i)
        if (!(again[i] == *given[i]))
            problems.push_back(
                "--recount: part " + std::to_string(given[i]->part) + " has " +
                std::to_string(given[i]->packings) + " packings in " + input_of(inputs, *given[i]) +
                " but " + std::to_string(again[i].packings) +
                (again[i].packings == given[i]->packings ? " with other fixed counts" : "") +
                " counted again here");
    if (problems.empty())
        std::fprintf(stderr, "%s: the %zu recounted parts agree\n", ProgramName, places.size());
    return problems;
}

int run_merge(MergeOptions& options) {
    if (options.recount)
        if (const int status = load_job_puzzle(options.job); status != ExitSuccess) return status;
    std::vector<journal::ResultInput> inputs;
    bool unreadable = false;
    for (const std::string& path : options.files) {
        try {
            inputs.push_back(journal::read_result_input(path));
            if (!inputs.back().warning.empty())
                std::fprintf(stderr, "%s: warning: %s\n", ProgramName,
                             inputs.back().warning.c_str());
        } catch (const journal::InputError& e) {
            std::fprintf(stderr, "%s: %s\n", ProgramName, e.what());
            unreadable = true; // read on, so that every bad file is named at once
        }
    }
    if (unreadable) return ExitUsage;

    journal::MergeOutcome merged = journal::merge_results(inputs);
    std::optional<Recount> recount;
    if (merged.problems.empty() && options.recount) {
        recount.emplace();
        try {
            merged.problems = recount_parts(options, inputs, merged, *recount);
        } catch (const journal::InputError& e) {
            return report_input_error(e);
        }
    }
    if (!merged.problems.empty()) {
        for (const std::string& problem : merged.problems)
            std::fprintf(stderr, "%s: %s\n", ProgramName, problem.c_str());
        std::fprintf(stderr, "%s: no total: the results are not one complete set\n", ProgramName);
        return ExitFailure;
    }
    CountRun run;
    run.total = merged.total;
    run.seconds = merged.seconds;
    run.parts = merged.identity.part_count;
    run.pool.workers.resize(static_cast<std::size_t>(merged.workers));
    if (options.json) return write_output(merge_json(merged, inputs, run, recount).dump(2) + "\n");
    if (const std::vector<std::string> untimed = untimed_inputs(inputs); !untimed.empty())
        return write_output(untimed_line(run, untimed) + "\n");
    return write_output(format_count_line(run) + "\n");
}

} // namespace

void add_merge_command(CLI::App& app, CommandTable& commands) {
    auto options = std::make_shared<MergeOptions>();
    CLI::App* sub = app.add_subcommand(
        "merge", "Check the shard results and journals of one job and print its total");
    sub->add_option("FILE", options->files,
                    "Shard results (count --shard I/N --json) and journals (count --journal)")
        ->type_name("")
        ->required();
    sub->add_flag("--json", options->json,
                  "Print one JSON object (total, seconds, rate, workers, parts, fingerprint, "
                  "method, group_order, inputs) instead of the line");
    sub->footer("Every part of the job must be counted exactly once, by inputs of one "
                "fingerprint. seconds is the longest input's (shards run side by side; a "
                "journal's runs add up), workers all the inputs' together. -j, --puzzle and "
                "--all name the job that --recount counts parts of (as count takes them), and "
                "are read only with it; it also checks that each part is in its shard.\n"
                "Exit status: 0 a complete set and its total; 1 parts missing, repeated or "
                "counted differently, a part that --recount counts otherwise or finds in "
                "another shard, or inputs of different jobs; 2 a file that cannot be read or is "
                "no result, or --recount options of another job.");
    sub->add_option("--recount", options->recount,
                    "Count K of the inputs' parts again on this machine, chosen at random, and "
                    "refuse the set if one differs (the seed is printed on standard error)")
        ->check(whole_number(0, journal::MaxPartCount))
        ->type_name("K");
    sub->add_option("--seed", options->seed, "Choose the parts to recount by this seed")
        ->check(whole_number(0, UINT64_MAX, "a seed from 0 to 2^64-1"))
        ->type_name("S");
    // The job --recount counts: -j, --puzzle and --all, as count's.
    add_job_options(*sub, options->job);
    add_all_option(*sub, options->job.puzzle);
    commands.emplace_back(sub, [options] { return run_merge(*options); });
}

} // namespace cubepack::cli
