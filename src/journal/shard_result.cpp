// Writing a shard result and checking one that was read.
#include "journal/shard_result.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "errors/input_error.h"
#include "journal/journal_lines.h"
#include "puzzle/puzzle_geometry.h"

namespace cubepack::journal {
namespace {

using Json = nlohmann::json;

// Builds one entry of the parts array: part 7 with 12 packings and no fixed counts becomes [7, 12,
// "seal"]. The seal goes between the quotes unescaped, so part_seal must return text that needs no
// JSON escaping.
std::string part_array(const PartResult& r) {
    std::string text = "[" + std::to_string(r.part) + ", " + std::to_string(r.packings);
    for (const std::uint64_t f : r.fixed) text += ", " + std::to_string(f);
    return text + ", \"" + part_seal(r) + "\"]";
}

// The shortest text that reads back as the same double, as the checksum sees the seconds.
std::string exact_text(double value) {
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
    // the error code of to_chars is not looked at.
    std::array<char, 32> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    return {text.data(), end};
}

// The 1-based line of a byte offset into text.
std::size_t line_of(std::string_view text, std::size_t byte) {
    // The parser may report an offset past the last character, so it is clamped before it is used
    // as an iterator distance. With one newline before the offset the answer is 2.
    const std::size_t end = std::min(byte, text.size());
    return 1 + static_cast<std::size_t>(
                   std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

// Reads the object's fields, each checked as it is taken; every failure names the field.
class Fields {
public:
    // Only references are kept, so the parsed document and the name must both outlive this object.
    Fields(const Json& object, const std::string& name) : object_(object), name_(name) {}

    // Never returns, which lets callers use a value straight after the check that would have
    // failed it.
    [[noreturn]] void fail(const std::string& field, const std::string& why) const {
        throw InputError(name_ + ": " + field + ": " + why);
    }

    const Json& get(const std::string& field) const {
        // Uses find because operator[] on a const object has no defined result for a missing key.
        // The reference returned points into the document.
        const auto it = object_.find(field);
        if (it == object_.end()) fail(field, "missing");
        return *it;
    }

    std::string text(const std::string& field) const {
        const Json& v = get(field);
        if (!v.is_string()) fail(field, "not a string");
        return v.get<std::string>();
    }

    std::uint64_t whole(const std::string& field, std::uint64_t max) const {
        // The type is tested before the value is taken, since converting first would wrap -1 and
        // cut 2.5 down to 2. The parser stores integers too large for 64 bits as floating point,
        // so they are refused here as well.
        const Json& v = get(field);
        if (!v.is_number_unsigned() || v.get<std::uint64_t>() > max)
            fail(field, "not a whole number from 0 to " + std::to_string(max));
        return v.get<std::uint64_t>();
    }

    double seconds(const std::string& field) const {
        const Json& v = get(field);
        if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0.0)
            fail(field, "not a number of seconds");
        return v.get<double>();
    }

private:
    const Json& object_;
    const std::string& name_;
};

} // namespace

// Lets the JSON library write the header fields, then reopens that text to append the parts by
// hand. Field names, number forms and part order must stay in step with parse_shard_result, which
// recomputes the checksum from what it reads.
std::string shard_result_text(const ShardResult& result, const nlohmann::ordered_json& extra) {
    std::uint64_t packings = 0;
    for (const PartResult& r : result.parts) packings += r.packings;
    nlohmann::ordered_json head;
    head["format"] = ShardResultFormat;
    head["version"] = ShardResultVersion;
    head["fingerprint"] = fingerprint_text(result.identity.fingerprint);
    head["method"] = result.identity.method;
    head["group_order"] = result.identity.group_order;
    head["part_count"] = result.identity.part_count;
    head["shard"] = shard_text(result.shard);
    head["seconds"] = result.seconds;
    head["workers"] = result.workers;
    head["packings"] = packings;
    // A key in extra that repeats a field set above replaces its value, while the checksum is
    // still taken from result, so extra must use names of its own.
    for (const auto& [key, value] : extra.items()) head[key] = value;

    // Sorted in a copy, leaving the caller's result as it was. The sort has to come before the
    // checksum, which depends on the order of the parts, and the reader sees them in the order
    // written.
    ShardResult sorted_result = result;
    std::vector<PartResult>& sorted = sorted_result.parts;
    std::sort(sorted.begin(), sorted.end(),
              [](const PartResult& a, const PartResult& b) { return a.part < b.part; });
    head["checksum"] = fingerprint_text(shard_result_checksum(sorted_result));

    // The parts one to a line rather than one number to a line, as dump(2) would have them.
    std::string text = head.dump(2);
    text.erase(text.size() - 2); // the closing "\n}"
    text += ",\n  \"parts\": [";
    for (std::size_t i = 0; i < sorted.size(); ++i)
        text += (i == 0 ? "\n    " : ",\n    ") + part_array(sorted[i]);
    // An empty list closes on the same line as "parts": [].
    text += sorted.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return text;
}

// Hashes one line of name and value per field, then one seal per line. Any change to this text,
// even to spacing or order, makes existing files fail their checksum, so it calls for a new
// ShardResultVersion.
std::uint64_t shard_result_checksum(const ShardResult& result) {
    std::string material =
        std::string(ShardResultFormat) + " " + std::to_string(ShardResultVersion) + "\n";
    material += "fingerprint " + fingerprint_text(result.identity.fingerprint) + "\n";
    material += "method " + result.identity.method + "\n";
    material += "group_order " + std::to_string(result.identity.group_order) + "\n";
    material += "part_count " + std::to_string(result.identity.part_count) + "\n";
    material += "shard " + shard_text(result.shard) + "\n";
    // std::to_string would keep only six decimals and let small changes to the seconds go
    // unnoticed.
    material += "seconds " + exact_text(result.seconds) + "\n";
    material += "workers " + std::to_string(result.workers) + "\n";
    std::uint64_t packings = 0;
    for (const PartResult& r : result.parts) packings += r.packings;
    material += "packings " + std::to_string(packings) + "\n";
    for (const PartResult& r : result.parts) material += part_seal(r) + "\n";
    return puzzle::fnv1a64(material);
}

// Checks run from the outside in: size, JSON syntax, format, version, header fields, each part,
// then the sum and checksum. Later steps rely on earlier ones, and the first failure throws, so no
// partly read result is returned.
ShardResult parse_shard_result(std::string_view text, const std::string& name) {
    // Tested before parsing, so that an oversized text never gets built into a document.
    if (text.size() > MaxShardResultBytes)
        throw InputError(name + ": " + std::to_string(text.size()) + " bytes, more than a " +
                         "shard result may hold");
    Json doc;
    try {
        doc = Json::parse(text);
    } catch (const Json::parse_error& e) {
        std::string why = e.what();
        // nlohmann's message: "[json.exception.parse_error.101] parse error at line 1, ...: x"
        if (const std::size_t colon = why.rfind(": "); colon != std::string::npos)
            why = why.substr(colon + 2);
        throw InputError(name + ":" + std::to_string(line_of(text, e.byte)) +
                         ": not valid JSON: " + why);
    } catch (const Json::exception& e) {
        // A number too large for a double, which the parser gives no place for.
        std::string why = e.what();
        // Drops the library's bracketed exception name and keeps the reason after it. A message
        // without a bracket is kept whole.
        if (const std::size_t bracket = why.find("] "); bracket != std::string::npos)
            why = why.substr(bracket + 2);
        throw InputError(name + ": not valid JSON: " + why);
    }
    if (!doc.is_object()) throw InputError(name + ":1: not a cubepack shard result");
    const Fields fields(doc, name);
    // The contains test comes first because operator[] on this non-const document would insert a
    // null for a missing key.
    if (!doc.contains("format") || !doc["format"].is_string() ||
        doc["format"].get<std::string>() != ShardResultFormat)
        throw InputError(name + ": not a cubepack shard result (no \"format\": \"" +
                         std::string(ShardResultFormat) + "\")");
    // Read ahead of the other fields, so that a file with another layout is refused for its
    // version and not for some field it lacks.
    if (const std::uint64_t version =
            fields.whole("version", std::numeric_limits<std::uint32_t>::max());
        version != static_cast<std::uint64_t>(ShardResultVersion)) {
        // Version 1 had no seals, but its shard's journal may be of this split; versions 2
        // to 4 are of older splits, whose parts are other parts.
        const bool older_split =
            version >= 2 && version < static_cast<std::uint64_t>(ShardResultVersion);
        // Version 3 is told to count the shard again, as its parts are not this program's parts.
        // Versions 1, 0 or 7 are pointed to the journal as well.
        fields.fail("version",
                    std::to_string(version) +
                        (version == 1    ? ", written before shard results carried checksums; "
                         : older_split ? ", of an older split into other parts; "
                                         : "; ") +
                        "this program reads version " + std::to_string(ShardResultVersion) +
                        (older_split ? " (count the shard again)"
                                     : " (merge the shard's journal, or count the shard again)"));
    }

    ShardResult result;
    const auto fingerprint = parse_fingerprint(fields.text("fingerprint"));
    if (!fingerprint) fields.fail("fingerprint", "not 16 lowercase hex digits");
    result.identity.fingerprint = *fingerprint;
    result.identity.method = fields.text("method");
    result.identity.group_order = static_cast<int>(fields.whole("group_order", MaxGroupOrder));
    result.identity.part_count = static_cast<std::size_t>(fields.whole("part_count", MaxPartCount));
    // Must pass before group_order and part_count are used below to set the entry width and the
    // limits on the parts.
    if (const std::string why = identity_problem(result.identity); !why.empty())
        throw InputError(name + ": " + why);
    const auto shard = parse_shard(fields.text("shard"));
    if (const auto* why = std::get_if<std::string>(&shard)) fields.fail("shard", *why);
    result.shard = std::get<Shard>(shard);
    result.seconds = fields.seconds("seconds");
    result.workers = static_cast<int>(fields.whole("workers", MaxWorkers));
    // The range check above lets 0 through, and in ResultInput 0 workers means that no run ended,
    // so a result file may not claim it.
    if (result.workers == 0) fields.fail("workers", "0, but every run has a worker");
    const std::uint64_t packings = fields.whole("packings", UINT64_MAX);
    const auto checksum = parse_fingerprint(fields.text("checksum"));
    if (!checksum) fields.fail("checksum", "not 16 lowercase hex digits");

    const Json& parts = fields.get("parts");
    if (!parts.is_array()) fields.fail("parts", "not an array");
    // With 10 parts, shard 1/4 is dealt places 1, 5 and 9, so at most 3 entries are accepted.
    // Fewer are not refused here, and whether each part belongs to the shard is not checked, as
    // that needs the hand-out order.
    const std::size_t most = shard_part_count(result.identity.part_count, result.shard);
    if (parts.size() > most)
        fields.fail("parts", std::to_string(parts.size()) + " parts, shard " +
                                 shard_text(result.shard) + " has only " + std::to_string(most));
    // How many whole numbers precede the seal. Counting by Burnside with group order 24 gives 25:
    // part, packings and 23 fixed counts. Otherwise it is 2.
    const std::size_t width = counts_by_burnside(result.identity)
                                  ? static_cast<std::size_t>(result.identity.group_order) + 1
                                  : 2;
    // Held to the parts read, not to the part count the file claims.
    std::unordered_set<std::uint64_t> seen;
    seen.reserve(parts.size());
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Json& entry = parts[i];
        const std::string where = "parts[" + std::to_string(i) + "]";
        // The exact size is checked first, so every index up to width, where the seal sits, exists
        // in the entry.
        if (!entry.is_array() || entry.size() != width + 1)
            fields.fail(where, "not an array of " + std::to_string(width) +
                                   " whole numbers (part, packings" +
                                   (width > 2 ? ", fixed counts" : "") + ") and a seal");
        for (std::size_t k = 0; k < width; ++k)
            if (!entry[k].is_number_unsigned()) fields.fail(where, "not all whole numbers");
        // Kept in 64 bits until it is known to be in range. Narrowed first, 4294967296 would pass
        // as part 0.
        const std::uint64_t part = entry[0].get<std::uint64_t>();
        if (part >= result.identity.part_count)
            fields.fail(where, "part " + std::to_string(part) + " is past the job's " +
                                   std::to_string(result.identity.part_count) + " parts");
        if (!seen.insert(part).second)
            fields.fail(where, "part " + std::to_string(part) + " is listed twice");
        PartResult r;
        r.part = static_cast<std::uint32_t>(part);
        r.packings = entry[1].get<std::uint64_t>();
        for (std::size_t k = 2; k < width; ++k) r.fixed.push_back(entry[k].get<std::uint64_t>());
        const Json& seal = entry[width];
        // The seal is recomputed from the values just read, so r must be complete, fixed counts
        // included, before this comparison.
        if (!seal.is_string() || seal.get<std::string>() != part_seal(r))
            fields.fail(where, "part " + std::to_string(part) +
                                   " does not match its seal: the file is damaged or was edited");
        // Without the overflow test a wrapped sum could happen to equal the stated packings.
        if (__builtin_add_overflow(sum, r.packings, &sum))
            fields.fail("packings", "the parts add up to more than 2^64");
        // Parts stay in file order, which the checksum below depends on.
        result.parts.push_back(std::move(r));
    }
    if (sum != packings)
        fields.fail("packings",
                    std::to_string(packings) + ", but the parts add up to " + std::to_string(sum));
    // Comes last because it covers the whole result. It catches what the seals and the sum cannot,
    // such as changed seconds or workers, reordered entries, or a removed part whose packings were
    // also taken off the total.
    if (*checksum != shard_result_checksum(result))
        fields.fail("checksum", "does not match the file's fields and parts: the file is "
                                "damaged or was edited");
    return result;
}

} // namespace cubepack::journal
