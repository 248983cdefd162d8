// Writing a journal's lines, sealing them, and reading one back.
#include "journal/journal_lines.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "puzzle/puzzle_geometry.h"

namespace cubepack::journal {
namespace {

using Record = std::variant<PartResult, JournalRun, std::string>;

// Defines the journal's text form in both directions. A value becomes a body of words joined by
// single spaces, and sealing adds a checksum and a newline; for reading, unseal strips the seal
// and parse_header or parse_record splits the body and checks its words. Problems come back as a
// string inside the returned variant instead of being thrown, so the caller can decide whether a
// bad line is an error. Nothing is remembered between lines, so a part recorded twice, or one
// outside the job, is not noticed here.
constexpr std::string_view SealMark = " #";
constexpr std::size_t SealBytes = 2 + 8; // " #" and 8 hex digits

std::string hex8(std::uint32_t value) {
    std::array<char, 9> text{};
    std::snprintf(text.data(), text.size(), "%08x", value);
    return text.data();
}

// Keeps the low 32 bits of the hash, as many as eight hex digits hold. Changing the hash or the
// cut would make existing journals fail their check.
std::uint32_t checksum(std::string_view body) {
    return static_cast<std::uint32_t>(puzzle::fnv1a64(body));
}

std::string sealed(std::string body) {
    const std::string seal = hex8(checksum(body));
    body += SealMark;
    body += seal;
    body += '\n';
    return body;
}

// Words split at single spaces; an empty word (two spaces, or one at an end) makes it fail.
std::optional<std::vector<std::string_view>> words_of(std::string_view body) {
    std::vector<std::string_view> words;
    std::size_t from = 0;
    for (;;) {
        const std::size_t space = body.find(' ', from);
        // Without a further space the length runs past the end and substr stops there, giving the
        // last word. An empty body fails, so a successful split holds at least one word and
        // callers may read the first without asking.
        const std::string_view word = body.substr(from, space - from);
        if (word.empty()) return std::nullopt;
        words.push_back(word);
        if (space == std::string_view::npos) return words;
        from = space + 1;
    }
}

// The value of "key=value", when the word has that key.
std::optional<std::string_view> value_of(std::string_view word, std::string_view key) {
    if (word.size() <= key.size() || word.substr(0, key.size()) != key || word[key.size()] != '=')
        return std::nullopt;
    return word.substr(key.size() + 1);
}

Record parse_part(std::span<const std::string_view> words) {
    if (words.size() < 3) return std::string("a part line needs its number and count");
    PartResult r;
    const auto part = parse_decimal(words[1], MaxPartCount);
    const auto packings = parse_decimal(words[2]);
    if (!part || !packings) return std::string("bad part number or count");
    r.part = static_cast<std::uint32_t>(*part);
    r.packings = *packings;
    // At least three words are present, so the subtraction cannot wrap. The exact number of fixed
    // counts depends on the job and is not tested here.
    if (words.size() - 3 > static_cast<std::size_t>(MaxGroupOrder))
        return std::string("more fixed counts than any group has rotations");
    for (const std::string_view w : words.subspan(3)) {
        const auto f = parse_decimal(w);
        if (!f) return "bad fixed count '" + std::string(w) + "'";
        r.fixed.push_back(*f);
    }
    return r;
}

Record parse_run(std::span<const std::string_view> words) {
    if (words.size() != 3) return std::string("a time line holds seconds and workers");
    JournalRun run;
    const std::string_view s = words[1];
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), run.seconds);
    const auto workers = parse_decimal(words[2], MaxWorkers);
    // Narrows what from_chars takes to plain decimals: "1e5" and "-0" parse as numbers but are
    // refused for their characters, and "1.2.3" because parsing stops before its end.
    if (error != std::errc{} || end != s.data() + s.size() || !std::isfinite(run.seconds) ||
        run.seconds < 0.0 || s.find_first_not_of("0123456789.") != std::string_view::npos)
        return std::string("bad seconds");
    if (!workers || *workers == 0) return std::string("bad worker count");
    run.workers = static_cast<int>(*workers);
    return run;
}

} // namespace

// The view returned points into the line passed in and is valid only as long as that text is. The
// line comes without its newline, since the digits are looked for at its very end.
std::variant<std::string_view, std::string> unseal(std::string_view line) {
    if (line.size() < SealBytes || line.substr(line.size() - SealBytes, 2) != SealMark)
        return std::string("no checksum at the end of the line");
    const std::string_view body = line.substr(0, line.size() - SealBytes);
    if (line.substr(line.size() - 8) != hex8(checksum(body)))
        return std::string("the checksum does not match the line");
    return body;
}

// The fields are found by position, so a change to the order in header_line has to be made here
// too. Nothing of a partly read header is returned: the first problem found is the result.
std::variant<JournalHeader, std::string> parse_header(std::string_view body) {
    const auto words = words_of(body);
    if (!words || words->size() != 7 || (*words)[0] != JournalMagic)
        return std::string("not a cubepack journal header");
    if ((*words)[1] != std::to_string(JournalFileVersion))
        return "journal format " + std::string((*words)[1]) + ", this program writes " +
               std::to_string(JournalFileVersion) +
               ": another cubepack's journal, whose parts need not be this one's; give this "
               "run another file";
    JournalHeader h;
    const auto fingerprint = value_of((*words)[2], "fingerprint");
    const auto parts = value_of((*words)[3], "parts");
    const auto method = value_of((*words)[4], "method");
    const auto group = value_of((*words)[5], "group");
    const auto shard = value_of((*words)[6], "shard");
    if (!fingerprint || !parts || !method || !group || !shard)
        return std::string("a header field is missing or out of place");
    const auto fp = parse_fingerprint(*fingerprint);
    const auto count = parse_decimal(*parts, MaxPartCount);
    const auto order = parse_decimal(*group, MaxGroupOrder);
    if (!fp) return "bad fingerprint '" + std::string(*fingerprint) + "'";
    if (!count || !order) return std::string("bad part count or group order");
    h.identity = {*fp, static_cast<std::size_t>(*count), std::string(*method),
                  static_cast<int>(*order)};
    if (const std::string why = identity_problem(h.identity); !why.empty()) return why;
    const auto parsed = parse_shard(*shard);
    if (const auto* why = std::get_if<std::string>(&parsed)) return "bad shard: " + *why;
    h.shard = std::get<Shard>(parsed);
    return h;
}

// The first word chooses the parser, "p" for a part and "t" for a time line. A header is not
// accepted here, as its first word is the magic.
Record parse_record(std::string_view body) {
    const auto words = words_of(body);
    if (!words) return std::string("not a journal line");
    if ((*words)[0] == "p") return parse_part(*words);
    if ((*words)[0] == "t") return parse_run(*words);
    return std::string("not a journal line");
}

std::string header_line(const JournalHeader& header) {
    const JobIdentity& id = header.identity;
    return sealed(std::string(JournalMagic) + " " + std::to_string(JournalFileVersion) +
                  " fingerprint=" + fingerprint_text(id.fingerprint) +
                  " parts=" + std::to_string(id.part_count) + " method=" + id.method + " group=" +
                  std::to_string(id.group_order) + " shard=" + shard_text(header.shard));
}

namespace {

// Shared by part_line and part_seal, so the seal given for a result is the one its line carries.
std::string part_body(const PartResult& result) {
    std::string body = "p " + std::to_string(result.part) + " " + std::to_string(result.packings);
    for (const std::uint64_t f : result.fixed) {
        body += ' ';
        body += std::to_string(f);
    }
    return body;
}

} // namespace

std::string part_line(const PartResult& result) {
    return sealed(part_body(result));
}

// Gives the eight digits that end the result's line, without the mark. Equal results give equal
// seals, but the digits are only 32 bits of a hash, so equal seals do not prove equal results.
std::string part_seal(const PartResult& result) {
    return hex8(checksum(part_body(result)));
}

// Fixed notation with three decimals, because parse_run refuses an exponent: 12.5 seconds on 8
// workers has the body "t 12.500 8".
std::string run_line(const JournalRun& run) {
    std::array<char, 64> seconds{};
    std::snprintf(seconds.data(), seconds.size(), "%.3f", run.seconds);
    return sealed(std::string("t ") + seconds.data() + " " + std::to_string(run.workers));
}

// Room for the longest line allowed for each part, plus the header and the time lines. With group
// order 1 a part takes at most 2 + 11 + 21 + 10 + 1 = 45 bytes, so 1000 parts add 45000.
std::uint64_t journal_size_limit(const JournalHeader& header) {
    // A part line: "p", its number, its count and group_order - 1 fixed counts, each at most
    // 20 digits and a space, and the seal.
    const std::uint64_t part_bytes =
        2 + 11 + 21 * static_cast<std::uint64_t>(header.identity.group_order) + SealBytes + 1;
    const std::uint64_t run_bytes = 64;
    return MaxJournalLineBytes + header.identity.part_count * part_bytes +
           MaxJournalRuns * run_bytes;
}

} // namespace cubepack::journal
