// Shards: a fixed share of a job's parts for one of N machines, the same on every machine.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cubepack::journal {

// Far more than any cluster runs at once, and small enough that every shard of the built-in
// job can still be told apart in a message.
inline constexpr std::uint32_t MaxShards = 1'000'000;

struct Shard {
    std::uint32_t index = 0;
    std::uint32_t count = 1; // 1: the whole job

    friend bool operator==(const Shard&, const Shard&) = default;
};

// "I/N"
std::string shard_text(Shard shard);

// Contract: text is "I/N" with decimal integers, 0 <= I < N <= MaxShards, nothing around
// them. Returns the shard, or the reason it is not one.
std::variant<Shard, std::string> parse_shard(std::string_view text);

// The parts of one shard when the cost-ordered parts are dealt out round-robin: order[I],
// order[I + N], ... Each shard gets the heavy and the light parts alike, so their work is
// even, and keeps the heaviest-first order for its own workers.
std::vector<std::uint32_t> shard_parts(std::span<const std::uint32_t> order, Shard shard);

// How many parts that deal gives the shard, from the job's part count alone.
std::size_t shard_part_count(std::size_t part_count, Shard shard);

} // namespace cubepack::journal
