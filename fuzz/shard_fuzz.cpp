// libFuzzer target: arbitrary bytes as a shard result, through its reader and then merge.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "errors/input_error.h"
#include "journal/result_merge.h"
#include "journal/shard_result.h"

namespace {

using namespace cubepack::journal;

// The fuzzer reports an abort as a finding, like a sanitizer error.
void require(bool holds) {
    if (!holds) std::abort();
}

// A result that is read fits its job and shard, writes back to a text that reads the same,
// and merges as one input.
void check_read(const ShardResult& read) {
    require(read.workers >= 1 && read.workers <= MaxWorkers);
    require(read.parts.size() <= shard_part_count(read.identity.part_count, read.shard));
    for (const PartResult& r : read.parts) require(result_problem(read.identity, r).empty());
    const ShardResult back = parse_shard_result(shard_result_text(read), "again");
    require(back.identity == read.identity && back.shard == read.shard);
    require(back.seconds == read.seconds && back.workers == read.workers);
    require(back.parts.size() == read.parts.size());

    ResultInput in;
    in.name = "fuzz";
    in.identity = read.identity;
    in.shard = read.shard;
    in.workers = read.workers;
    in.parts = read.parts;
    const std::array<ResultInput, 1> one{in};
    const MergeOutcome merged = merge_results(one);
    require(merged.parts == read.parts.size());
    // Alone, only the whole job's shard with every part can be a complete set.
    if (read.shard.count != 1 || read.parts.size() != read.identity.part_count)
        require(!merged.problems.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        check_read(parse_shard_result(text, "fuzz"));
    } catch (const InputError&) {
        // A refusal is a right answer for bytes that are no shard result.
    }
    return 0;
}
