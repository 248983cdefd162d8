// Formatting the figures of a count.
#include "cli/count_report.h"

#include <cstdio>

namespace cubepack::cli {

// A run timed at zero seconds gives a rate of 0 instead of a division by zero.
double packings_per_second(const CountRun& run) {
    return run.seconds > 0.0 ? static_cast<double>(run.total) / run.seconds : 0.0;
}

std::string format_count_line(const CountRun& run) {
    const std::size_t workers = run.pool.workers.size();
    char line[160];
    // Only a figure of exactly 1 drops the plural s, so one packing on one worker reads "1 packing
    // in ... on 1 worker". snprintf cuts the text at the buffer's 160 bytes, terminator included.
    std::snprintf(line, sizeof line, "%llu packing%s in %.3f s (%.0f per second) on %zu worker%s",
                  static_cast<unsigned long long>(run.total), run.total == 1 ? "" : "s",
                  run.seconds, packings_per_second(run), workers, workers == 1 ? "" : "s");
    return line;
}

nlohmann::ordered_json count_json(const CountRun& run, const std::string& puzzle) {
    nlohmann::ordered_json per_worker = nlohmann::ordered_json::array();
    for (const WorkerReport& w : run.pool.workers)
        per_worker.push_back({{"parts", w.parts},
                              {"packings", w.packings},
                              {"busy_seconds", w.busy_seconds},
                              {"finished_seconds", w.finished_seconds}});
    // ordered_json keeps keys in the order they are first assigned, so the order of these lines is
    // the order in the printed object.
    nlohmann::ordered_json out;
    out["total"] = run.total;
    out["seconds"] = run.seconds;
    out["rate"] = packings_per_second(run);
    out["workers"] = run.pool.workers.size();
    out["parts"] = run.parts;
    out["per_worker"] = per_worker;
    out["puzzle"] = puzzle;
    out["method"] = method_name(run.method);
    out["group_order"] = run.group_order;
    out["reflections"] = run.reflections;
    // Under the other methods the key is absent, not empty, so a reader has to test for it.
    if (run.method == CountMethod::Burnside) out["fixed"] = run.fixed;
    return out;
}

} // namespace cubepack::cli
