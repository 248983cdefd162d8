// Fingerprints, the checks of identities and results, and the total.
#include "journal/job_identity.h"

#include <charconv>

#include "puzzle/count_method.h"
#include "puzzle/puzzle_geometry.h"

namespace cubepack::journal {

// Gives a counting job its fingerprint, checks what is claimed about the job and its parts, and
// adds the parts up. The checks return an empty string when nothing is wrong, while the parsers
// and sums return nullopt on failure. An identity should pass identity_problem before
// result_problem uses its group order. The sums test each addition for overflow, so a total that
// does not fit is refused rather than wrapped.
std::uint64_t job_fingerprint(std::string_view puzzle_normal_form, bool all,
                              std::string_view split_rule, std::uint32_t items) {
    std::string material = "cubepack job format " + std::to_string(JobFormatVersion) + "\n";
    material += "all " + std::to_string(all ? 1 : 0) + "\n";
    material += "split ";
    material += split_rule;
    material += "\n";
    material += "items " + std::to_string(items) + "\n";
    // The puzzle text goes last, after the fixed lines, so nothing in it can be taken for one of
    // them. Any change to this layout changes the fingerprints.
    material += puzzle_normal_form;
    return puzzle::fnv1a64(material);
}

std::string fingerprint_text(std::uint64_t fingerprint) {
    constexpr std::string_view Digits = "0123456789abcdef";
    std::string text(16, '0');
    // Fills from the last digit backwards, four bits at a time: 0x2a writes 'a', then '2', and the
    // rest become zeros.
    for (std::size_t i = 16; i-- > 0; fingerprint >>= 4) text[i] = Digits[fingerprint & 15U];
    return text;
}

std::optional<std::uint64_t> parse_fingerprint(std::string_view text) {
    // Sixteen hex digits are exactly 64 bits, so the shifts below lose nothing. With capitals
    // refused too, each value has one accepted spelling, the one fingerprint_text writes.
    if (text.size() != 16) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return std::nullopt;
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    return value;
}

bool counts_by_burnside(const JobIdentity& identity) {
    return identity.method == puzzle::method_name(puzzle::CountMethod::Burnside);
}

std::string identity_problem(const JobIdentity& identity) {
    if (!puzzle::parse_method(identity.method)) {
        using puzzle::MethodNames;
        std::string known;
        for (std::size_t i = 0; i < MethodNames.size(); ++i)
            known += std::string(i == 0 ? "" : i + 1 == MethodNames.size() ? " or " : ", ") +
                     std::string(MethodNames[i]);
        return "unknown method '" + identity.method + "' (" + known + ")";
    }
    // A group order of at least 1 also keeps the subtraction in result_problem from going
    // negative.
    if (identity.group_order < 1 || identity.group_order > MaxGroupOrder)
        return "group order " + std::to_string(identity.group_order) + " is not 1 to " +
               std::to_string(MaxGroupOrder);
    if (identity.part_count < 1 || identity.part_count > MaxPartCount)
        return "part count " + std::to_string(identity.part_count) + " is not 1 to " +
               std::to_string(MaxPartCount);
    return {};
}

std::string result_problem(const JobIdentity& identity, const PartResult& result) {
    if (result.part >= identity.part_count)
        return "part " + std::to_string(result.part) + " is past the job's " +
               std::to_string(identity.part_count) + " parts";
    // Burnside needs one count per group element, but the identity's is packings itself, so a
    // group of order 24 wants 23 more. Other methods must carry none.
    const std::size_t want =
        counts_by_burnside(identity) ? static_cast<std::size_t>(identity.group_order - 1) : 0;
    if (result.fixed.size() != want)
        return "part " + std::to_string(result.part) + " has " +
               std::to_string(result.fixed.size()) + " fixed counts, the method " +
               identity.method + " wants " + std::to_string(want);
    return {};
}

std::optional<std::vector<std::uint64_t>> fixed_by_rotation(const JobIdentity& identity,
                                                            std::span<const PartResult> results) {
    if (identity.group_order < 1) return std::nullopt;
    std::vector<std::uint64_t> fixed(static_cast<std::size_t>(identity.group_order), 0);
    for (const PartResult& r : results) {
        // The sizes must match before the loop below, which writes to fixed[g + 1].
        if (r.fixed.size() + 1 != fixed.size()) return std::nullopt;
        // Slot 0 belongs to the identity, which fixes every packing; the recorded counts follow,
        // shifted by one.
        if (__builtin_add_overflow(fixed[0], r.packings, &fixed[0])) return std::nullopt;
        for (std::size_t g = 0; g < r.fixed.size(); ++g)
            if (__builtin_add_overflow(fixed[g + 1], r.fixed[g], &fixed[g + 1]))
                return std::nullopt;
    }
    return fixed;
}

std::optional<std::uint64_t> job_total(const JobIdentity& identity,
                                       std::span<const PartResult> results) {
    if (counts_by_burnside(identity)) {
        const auto fixed = fixed_by_rotation(identity, results);
        // The counts are summed over all parts before the one division, since a single part's sum
        // need not divide evenly. By Burnside's lemma, sums of 10, 2, 0, 0 in a group of order 4
        // give 12 / 4 = 3.
        if (!fixed) return std::nullopt;
        return puzzle::burnside_orbits(*fixed);
    }
    std::uint64_t sum = 0;
    for (const PartResult& r : results)
        if (__builtin_add_overflow(sum, r.packings, &sum)) return std::nullopt;
    return sum;
}

std::optional<std::uint64_t> parse_decimal(std::string_view text, std::uint64_t max) {
    // The largest 64-bit value has 20 digits. "0" passes but "07" does not, so each number has one
    // spelling.
    if (text.empty() || text.size() > 20 || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    for (const char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Twenty digits can still exceed 64 bits, as twenty nines do; from_chars reports that as an
    // error.
    if (error != std::errc{} || end != text.data() + text.size() || value > max)
        return std::nullopt;
    return value;
}

} // namespace cubepack::journal
