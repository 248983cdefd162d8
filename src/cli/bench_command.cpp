// `cubepack bench`: options, the checked runs and their summary.
#include "cli/bench_command.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/count_report.h"
#include "cli/job_options.h"
#include "cli/number_option.h"
#include "cli/output.h"
#include "cli/progress_line.h"
#include "cli/provenance.h"

namespace cubepack::cli {
namespace {

// Times the whole count several times in one process and turns the times into a summary, stopping
// at the first total that is off. The runner that add_bench_command registers hands run_bench a
// copy of the parsed options. run_bench loads the puzzle, opens the JSON file, lets a warm-up
// settle the expected total, then checks each counted run before its time and rate are kept. The
// warm-up is printed and stored in the JSON but stays out of the spreads. The JSON object is
// written last, after the lines on standard output have gone through.
inline constexpr int MaxRuns = 1000;

struct BenchOptions {
    // The help text of --runs states this default in words, so the two have to change together.
    int runs = 5;
    JobOptions job;
    // Empty means that no JSON file is wanted.
    std::string json_path;
    std::optional<std::uint64_t> expected; // none: the known total, or the warm-up's
    ProgressMode progress = ProgressMode::Auto;
};

// The --json file: the object's opening brace is written when it opens, the rest at the end.
class JsonFile {
public:
    JsonFile() = default;
    JsonFile(const JsonFile&) = delete;
    JsonFile& operator=(const JsonFile&) = delete;
    // Closes the file on the paths that do not reach finish, such as a failed check or a failed
    // write. What stays on disk is then the opening brace alone, which does not parse as JSON.
    ~JsonFile() {
        if (file_ != nullptr) std::fclose(file_);
    }

    void open(const std::string& path) {
        path_ = path;
        file_ = std::fopen(path.c_str(), "w");
        if (file_ == nullptr) fail();
        // fputc may leave the brace in the stream's buffer; the flush hands it to the system, so
        // an error shows here.
        if (std::fputc('{', file_) == EOF || std::fflush(file_) != 0) fail();
    }
    [[nodiscard]] bool is_open() const { return file_ != nullptr; }

    // Contract: text is one JSON object, which starts with the brace already written.
    void finish(const std::string& text) {
        // Skips the brace that open wrote: of {"a":1} only "a":1} is added here.
        const std::string_view rest = std::string_view(text).substr(1);
        const bool written = std::fwrite(rest.data(), 1, rest.size(), file_) == rest.size();
        // The member is cleared before fclose because a stream must not be closed twice: if fail
        // throws below, the destructor finds null.
        std::FILE* const file = std::exchange(file_, nullptr);
        // Cleared so that the message cannot name an error from long before the close.
        errno = 0;
        // fclose writes out what is still buffered, so its result matters as much as fwrite's.
        if (std::fclose(file) != 0 || !written) fail();
    }

private:
    [[noreturn]] void fail() const {
        throw std::runtime_error("cannot write " + path_ + ": " +
                                 (errno != 0 ? std::strerror(errno) : "write error"));
    }

    std::string path_;
    std::FILE* file_ = nullptr;
};

// A run that finds another total is broken, not slow: it must never become a score.
void check_total(const CountRun& run, const std::string& which, std::uint64_t expected) {
    if (run.total != expected)
        throw std::runtime_error(which + " counted " + std::to_string(run.total) +
                                 " packings, expected " + std::to_string(expected));
}

std::string spread_line(const char* what, const Spread& s, const char* unit) {
    char line[160];
    std::snprintf(line, sizeof line, "%-5s min %.3f  median %.3f  max %.3f %s\n", what, s.min,
                  s.median, s.max, unit);
    return line;
}

// Two lines that say where a score came from: the build and the machine.
std::string provenance_lines(const HostProvenance& host) {
    const BuildProvenance& build = build_provenance();
    return "build cubepack " + build.version + " (" + build.source + "), " + build.compiler + ", " +
           build.build_type + " " + build.flags + ", " + build.architecture + "\n" + "host  " +
           host.cpu_model + ", " + std::to_string(host.cpus_available) + " CPUs available, " +
           host.os + " " + host.os_release + ", " + host.distribution + "\n";
}

nlohmann::ordered_json spread_json(const Spread& s) {
    return {{"min", s.min}, {"median", s.median}, {"max", s.max}};
}

int run_bench(BenchOptions options) {
    if (const int status = load_job_puzzle(options.job); status != ExitSuccess) return status;
    // Opened, and its first byte written, before the minutes of running: a path that cannot
    // be written, or a full disk, fails at once and says why.
    JsonFile json_file;
    // Opening with "w" empties an existing file, so this waits until the puzzle has loaded.
    if (!options.json_path.empty()) json_file.open(options.json_path);

    PoolOptions pool;
    pool.workers = options.job.workers;
    // One line for every run in turn, its time from the run's start, erased before the run's
    // own line is written.
    std::optional<ProgressLine> line;
    // The returned tick is not kept: counted makes a new one for each run.
    start_progress(options.progress, line);
    const auto counted = [&] {
        if (line) pool.tick = progress_tick(*line);
        CountRun run = count_packings(pool, options.job.scope);
        if (line) line->clear();
        return run;
    };
    const CountRun warmup = counted();
    // The built-in puzzle's total is known; any other puzzle's runs must agree with the first.
    const bool built_in = options.job.scope.puzzle == nullptr;
    // An --expect value wins, even 0. When the warm-up supplies the total, the check below
    // compares it with itself and passes, so only the counted runs can then disagree.
    const std::uint64_t expected = options.expected ? *options.expected
                                   : built_in       ? BuiltInPackings
                                                    : warmup.total;
    check_total(warmup, "the warm-up run", expected);
    std::string text = "warm-up " + format_count_line(warmup) + "\n";
    if (write_output(text) != ExitSuccess) return ExitFailure;

    std::vector<CountRun> runs;
    std::vector<double> seconds, rates;
    for (int r = 1; r <= options.runs; ++r) {
        runs.push_back(counted());
        // Checked before the time and rate are stored, so a wrong run adds nothing to the spreads.
        check_total(runs.back(), "run " + std::to_string(r), expected);
        seconds.push_back(runs.back().seconds);
        rates.push_back(packings_per_second(runs.back()));
        text = "run " + std::to_string(r) + "/" + std::to_string(options.runs) + " " +
               format_count_line(runs.back()) + "\n";
        if (write_output(text) != ExitSuccess) return ExitFailure;
    }

    // The option's check keeps runs at 1 or more, so both lists hold the value that spread_of
    // needs.
    const Spread time = spread_of(seconds);
    const Spread rate = spread_of(rates);
    const HostProvenance host = read_host_provenance();
    text = spread_line("time", time, "s") + spread_line("rate", rate, "packings per second") +
           provenance_lines(host);
    if (write_output(text) != ExitSuccess) return ExitFailure;

    if (json_file.is_open()) {
        nlohmann::ordered_json out;
        const std::string puzzle = puzzle_label(options.job.puzzle);
        out["expected_total"] = expected;
        out["workers"] = options.job.workers;
        out["puzzle"] = puzzle;
        out["warmup"] = count_json(warmup, puzzle);
        out["runs"] = nlohmann::ordered_json::array();
        for (const CountRun& run : runs) out["runs"].push_back(count_json(run, puzzle));
        out["provenance"] = provenance_json(host);
        // Here "runs" is the number of counted runs, while the top-level "runs" is the array of
        // their figures.
        out["summary"] = {
            {"runs", options.runs}, {"seconds", spread_json(time)}, {"rate", spread_json(rate)}};
        json_file.finish(out.dump(2) + "\n");
    }
    return ExitSuccess;
}

} // namespace

// Sorts a copy, so the caller's values keep their order.
Spread spread_of(std::span<const double> values) {
    std::vector<double> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    // For 4, 1, 3, 2 the sorted list is 1, 2, 3, 4 and the median (2 + 3) / 2 = 2.5; for three
    // values it is sorted[1].
    const double median = n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    return {sorted.front(), median, sorted.back()};
}

void add_bench_command(CLI::App& app, CommandTable& commands) {
    // Shared because CLI11 writes into these fields during parsing, after this function has
    // returned; the runner's copy of the pointer keeps them alive until then.
    auto options = std::make_shared<BenchOptions>();
    CLI::App* sub = app.add_subcommand(
        "bench", "Time one warm-up and R runs of the whole job (table build and search), each "
                 "checked against the known total");
    sub->add_option("-r,--runs", options->runs,
                    "Counted runs after the warm-up, 1 to 1000 (default 5)")
        ->check(whole_number(1, MaxRuns))
        ->type_name("R");
    add_job_options(*sub, options->job);
    add_all_option(*sub, options->job.puzzle);
    sub->add_option("--json", options->json_path, "Also write every run and the summary here")
        ->type_name("FILE");
    sub->add_option("--expect", options->expected,
                    "The total every run must find (default: " + std::to_string(BuiltInPackings) +
                        ", the known total, for the built-in puzzle; otherwise the warm-up's)")
        ->check(whole_number(0, UINT64_MAX, "a count of packings"))
        ->type_name("TOTAL");
    add_progress_option(*sub, options->progress);
    commands.emplace_back(sub, [options] { return run_bench(*options); });
}

} // namespace cubepack::cli
