// The figures of one count, as the human line and as JSON.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "job/packing_job.h"

namespace cubepack::cli {

double packings_per_second(const CountRun& run);

// "409963 packings in 3.138 s (130645 per second) on 15 workers"
std::string format_count_line(const CountRun& run);

// total, seconds, rate, workers, parts, per worker its parts, packings and busy seconds, the
// puzzle, the counting method, the order of its counting group and whether that holds mirror
// maps (with Burnside, the fixed packings of each rotation).
nlohmann::ordered_json count_json(const CountRun& run, const std::string& puzzle);

} // namespace cubepack::cli
