// The result of one shard's run as a JSON file: what merge adds up with the other shards'.
//
// One object: "format": "cubepack-shard-result", "version", "fingerprint" (16 hex digits),
// "method", "group_order", "part_count", "shard" ("I/N"), "seconds" and "workers" of the run,
// "packings" (the sum over its parts, a check on the list), any other fields the writer adds
// (ignored on reading), and last "parts": one array per part, [part, packings, fixed...].
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "journal/job_identity.h"
#include "journal/shard.h"

namespace cubepack::journal {

inline constexpr std::string_view ShardResultFormat = "cubepack-shard-result";
// Raised with the layout of the file and with JobFormatVersion: a result of an older build is
// refused by its version, never merged into the wrong parts.
inline constexpr int ShardResultVersion = 2;
// A result of the finest split of a large job stays well below this; the reader refuses more.
inline constexpr std::uint64_t MaxShardResultBytes = std::uint64_t{64} << 20;

struct ShardResult {
    JobIdentity identity;
    Shard shard;
    double seconds = 0.0;
    int workers = 1;
    std::vector<PartResult> parts;
};

// The file's text: the fields above, then extra's (say, provenance), then the parts in
// part order, one to a line.
std::string
shard_result_text(const ShardResult& result,
                  const nlohmann::ordered_json& extra = nlohmann::ordered_json::object());

// Contract: checks text as a shard result named name. Throws InputError "NAME:LINE: reason"
// for text that is not JSON, "NAME: reason" for a missing or bad field, a part out of range
// or listed twice, more parts than the shard has, or a sum that disagrees with the parts.
ShardResult parse_shard_result(std::string_view text, const std::string& name);

} // namespace cubepack::journal
