// What identifies a counting job across runs and machines, one part's result, and the total.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "puzzle/puzzle_geometry.h"

namespace cubepack::journal {

// Goes into every fingerprint: raised whenever the split, the part numbering or what a part's
// result holds changes, so that results of an older build are refused rather than mixed in.
// The journal's and the shard result's versions are raised with it, so that their first
// check names the reason. 2: a puzzle is counted turned into the engine's orientation. 3: the
// split goes down by estimated work, branching on the piece or cell with the fewest fits.
// 4: the estimates take strata of the first step's fits, so the parts are others. 5: a
// seed whose search is small is walked whole, and its exact work may split it otherwise;
// pieces of one copy that fit one place only are put down first and the rest is split in a
// box of its own, so such a puzzle's parts are others.
inline constexpr std::uint32_t JobFormatVersion = 5;

// Bounds on what a result file may claim, so that reading one stays small: the rotations of a
// cube, 24, are the most any box has, and the finest split of any job is far below 2^24 parts.
using puzzle::MaxGroupOrder;
inline constexpr std::size_t MaxPartCount = std::size_t{1} << 24;
// The most workers a run has: -j takes 1 to this, and the default, the CPUs the process may
// run on, is held to it. So it is also the most a journal's time line or a shard result
// names, and what merge adds up stays small.
inline constexpr int MaxWorkers = 1024;

struct JobIdentity {
    std::uint64_t fingerprint = 0;
    std::size_t part_count = 0;
    std::string method; // the name of a puzzle::CountMethod
    int group_order = 1;

    friend bool operator==(const JobIdentity&, const JobIdentity&) = default;
};

struct PartResult {
    std::uint32_t part = 0;
    std::uint64_t packings = 0;
    // Burnside only: for each non-identity rotation of the group, the packings of the part
    // that it leaves unchanged (group_order - 1 entries); empty otherwise.
    std::vector<std::uint64_t> fixed;

    friend bool operator==(const PartResult&, const PartResult&) = default;
};

// The fingerprint of a job: FNV-1a over the format version, the options that change the
// count or the split (--all, the split's rule with its parameters, the items limit) and the
// puzzle's normal form, each on its own line. The puzzle text and the rule are opaque here:
// a puzzle file's normal form, or a fixed name for the built-in tables; the rule as the
// split names it. items is 0 for every whole job, the only jobs cubepack counts; a test's
// partial job of the first items is split from those alone (their estimates set its
// threshold), so its parts are others and its fingerprint names their number.
std::uint64_t job_fingerprint(std::string_view puzzle_normal_form, bool all,
                              std::string_view split_rule, std::uint32_t items);

// 16 lowercase hex digits, and back (nullopt unless exactly that form).
std::string fingerprint_text(std::uint64_t fingerprint);
std::optional<std::uint64_t> parse_fingerprint(std::string_view text);

// Whether the job counts by Burnside's lemma, whose results carry fixed counts.
bool counts_by_burnside(const JobIdentity& identity);

// Why an identity read from a file cannot be one (empty when it can): an unknown method, a
// group order or part count out of bounds.
std::string identity_problem(const JobIdentity& identity);

// Why a part's result does not fit the identity (empty when it does): its number is out of
// range, or it holds the wrong number of fixed counts for the method.
std::string result_problem(const JobIdentity& identity, const PartResult& result);

// Burnside only: for each rotation of the group, the results' packings that it leaves
// unchanged (entry 0, the identity: every packing). nullopt when a sum overflows or a result
// holds the wrong number of fixed counts.
std::optional<std::vector<std::uint64_t>> fixed_by_rotation(const JobIdentity& identity,
                                                            std::span<const PartResult> results);

// The total of a complete set of results: the sum of the packings, or for Burnside's lemma
// (the sum of the packings and of every fixed count) / group order. nullopt when the sum
// overflows or, for Burnside, does not divide: the counts cannot all be right.
std::optional<std::uint64_t> job_total(const JobIdentity& identity,
                                       std::span<const PartResult> results);

// Strict decimal: digits only, no sign, no leading zero (but "0"), at most max.
std::optional<std::uint64_t> parse_decimal(std::string_view text, std::uint64_t max = UINT64_MAX);

} // namespace cubepack::journal
