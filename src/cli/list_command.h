// `cubepack list`: every counted packing as one line of letters, the same bytes for any N.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "cli/job_options.h"
#include "cli/ordered_output.h"
#include "journal/shard.h"
#include "workers/part_pool.h"

namespace cubepack::cli {

// Contract: writes the packings of the whole job, or of one shard's parts, in work-list
// order, through output until it closes; returns the packings recorded. tick, when set, sees
// the progress, the parts weighed by their estimated work.
std::uint64_t list_packings(const JobOptions& options, OrderedOutput& output,
                            const std::optional<journal::Shard>& shard = std::nullopt,
                            const ProgressTick& tick = {});

void add_list_command(CLI::App& app, CommandTable& commands);

} // namespace cubepack::cli
