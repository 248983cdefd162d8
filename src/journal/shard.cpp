// Parsing a shard and dealing the parts out.
#include "journal/shard.h"

#include "journal/job_identity.h"

namespace cubepack::journal {

// Converts shards to and from their "I/N" text and deals a job's parts out round-robin.
// shard_parts takes its reserve size from shard_part_count, so the two must follow the same deal.
// Both need a count of at least 1, which parse_shard makes sure of.
std::string shard_text(Shard shard) {
    return std::to_string(shard.index) + "/" + std::to_string(shard.count);
}

std::variant<Shard, std::string> parse_shard(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return std::string("not of the form I/N");
    const auto index = parse_decimal(text.substr(0, slash), MaxShards);
    const auto count = parse_decimal(text.substr(slash + 1), MaxShards);
    if (!index || !count)
        return "I and N must be whole numbers from 0 to " + std::to_string(MaxShards) +
               ", written plainly";
    // Tested before the range check, which 0 would also fail, so the message names N.
    if (*count == 0) return std::string("N must be at least 1");
    if (*index >= *count) return std::string("I must be below N (shards are 0 to N-1)");
    return Shard{static_cast<std::uint32_t>(*index), static_cast<std::uint32_t>(*count)};
}

std::vector<std::uint32_t> shard_parts(std::span<const std::uint32_t> order, Shard shard) {
    std::vector<std::uint32_t> mine;
    mine.reserve(shard_part_count(order.size(), shard));
    for (std::size_t k = shard.index; k < order.size(); k += shard.count) mine.push_back(order[k]);
    return mine;
}

std::size_t shard_part_count(std::size_t part_count, Shard shard) {
    // Rounds up: 10 parts for shard 1/4 give (10 - 1 + 3) / 4 = 3, places 1, 5 and 9. The guard
    // keeps the unsigned subtraction from wrapping.
    return part_count > shard.index ? (part_count - shard.index + shard.count - 1) / shard.count
                                    : 0;
}

} // namespace cubepack::journal
