// The result of one shard's run as a JSON file: what merge adds up with the other shards'.
//
// One object: "format": "cubepack-shard-result", "version", "fingerprint" (16 hex digits),
// "method", "group_order", "part_count", "shard" ("I/N"), "seconds" and "workers" of the run,
// "packings" (the sum over its parts, a check on the list), any other fields the writer adds
// (ignored on reading), "checksum" and last "parts": one array per part, [part, packings,
// fixed..., "seal"], where the seal is the one its journal line would carry (journal_lines.h).
// The checksum, 16 hex digits, is FNV-1a over the fields above that are read and every part's
// seal (shard_result_checksum): a file damaged or edited anywhere that counts is refused, and
// the part or field that no longer fits its seal is named.
//
// Version 1 had no seals. Its files are refused, not read unchecked: a shard run with a
// journal merges from the journal, whose lines are sealed; any other is counted again.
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
inline constexpr int ShardResultVersion = 5;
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

// The checksum over the fields of result that a reader takes and its parts' seals, in the
// order given (the file's).
std::uint64_t shard_result_checksum(const ShardResult& result);

// Contract: checks text as a shard result named name. Throws InputError "NAME:LINE: reason"
// for text that is not JSON, "NAME: reason" for a missing or bad field, an older version, a
// part out of range, listed twice or not matching its seal, more parts than the shard has, a
// sum that disagrees with the parts, or a checksum that disagrees with the whole.
ShardResult parse_shard_result(std::string_view text, const std::string& name);

} // namespace cubepack::journal
