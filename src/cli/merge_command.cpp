// `cubepack merge`: reading every input, naming what is wrong, printing the total as count does.
#include "cli/merge_command.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/count_report.h"
#include "cli/output.h"
#include "journal/input_error.h"
#include "journal/result_merge.h"

namespace cubepack::cli {
namespace {

struct MergeOptions {
    std::vector<std::string> files;
    bool json = false;
};

// The journals none of whose runs ended (a run stopped after its last part, before its time
// line): their parts count, but their time and workers are unknown, and so are the set's.
std::vector<std::string> untimed_inputs(const std::vector<journal::ResultInput>& inputs) {
    std::vector<std::string> names;
    for (const journal::ResultInput& in : inputs)
        if (in.workers == 0) names.push_back(in.name);
    return names;
}

nlohmann::ordered_json merge_json(const journal::MergeOutcome& merged,
                                  const std::vector<journal::ResultInput>& inputs,
                                  const CountRun& run) {
    nlohmann::ordered_json out = count_json(run, "");
    out.erase("per_worker"); // the inputs say how many workers they had, not what each did
    out.erase("puzzle");     // the inputs name the job by its fingerprint only
    out["fingerprint"] = journal::fingerprint_text(merged.identity.fingerprint);
    out["method"] = merged.identity.method;
    out["group_order"] = merged.identity.group_order;
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (const journal::ResultInput& in : inputs)
        files.push_back({{"file", in.name},
                         {"kind", in.journal ? "journal" : "shard result"},
                         {"shard", journal::shard_text(in.shard)},
                         {"parts", in.parts.size()},
                         {"seconds", in.seconds},
                         {"workers", in.workers}});
    out["inputs"] = files;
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

int run_merge(const MergeOptions& options) {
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

    const journal::MergeOutcome merged = journal::merge_results(inputs);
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
    if (options.json) return write_output(merge_json(merged, inputs, run).dump(2) + "\n");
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
        ->required();
    sub->add_flag("--json", options->json,
                  "Print one JSON object (total, seconds, rate, workers, parts, fingerprint, "
                  "method, group_order, inputs) instead of the line");
    sub->footer("Every part of the job must be counted exactly once, by inputs of one "
                "fingerprint. seconds is the longest input's (shards run side by side; a "
                "journal's runs add up), workers all the inputs' together.\n"
                "Exit status: 0 a complete set and its total; 1 parts missing, repeated or "
                "counted differently, or inputs of different jobs; 2 a file that cannot be "
                "read or is no result.");
    commands.emplace_back(sub, [options] { return run_merge(*options); });
}

} // namespace cubepack::cli
