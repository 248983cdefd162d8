// Reading merge's inputs and checking them as one set.
#include "journal/result_merge.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "errors/input_error.h"
#include "journal/journal_reader.h"
#include "journal/shard_result.h"

namespace cubepack::journal {
namespace {

// At most this many part numbers or shards are named in one message; the rest are counted.
constexpr std::size_t NamedAtMost = 10;

// Reads a regular file whole, checking its size against the limit before any memory is set aside
// for it. It reads no further than the size first reported, so a file that grows meanwhile cannot
// exceed the limit either.
std::string file_text(const std::string& path, std::uint64_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw InputError("cannot open " + path + ": " + std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        throw InputError(path + ": not a regular file");
    if (static_cast<std::uint64_t>(info.st_size) > limit)
        throw InputError(path + ": " + std::to_string(info.st_size) +
                         " bytes, more than a shard result may hold");
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw InputError("cannot read " + path + ": " + std::strerror(errno));
        // The file became shorter since its size was taken; the text is cut to what was read, and
        // the parser judges it.
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    return text;
}

// Decides the format by the first bytes alone and leaves every check of the contents to the reader
// chosen. A file shorter than the magic word is not taken for a journal.
bool starts_journal(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false; // the reader that follows names the reason
    std::string start(JournalMagic.size(), '\0');
    const ssize_t n = ::read(fd, start.data(), start.size());
    ::close(fd);
    return n == static_cast<ssize_t>(start.size()) && start == JournalMagic;
}

// "a, b, c" and "and K more" past the first few.
template <typename T, typename Name>
std::string named_list(const std::vector<T>& items, Name name) {
    std::string text;
    for (std::size_t i = 0; i < items.size() && i < NamedAtMost; ++i)
        text += (i == 0 ? "" : ", ") + name(items[i]);
    // Twelve items give the first ten followed by "and 2 more".
    if (items.size() > NamedAtMost)
        text += " and " + std::to_string(items.size() - NamedAtMost) + " more";
    return text;
}

// Meant for repeats, so n is at least 2.
std::string times(std::size_t n) {
    return n == 2 ? "twice" : std::to_string(n) + " times";
}

// Whether every input is a shard of one split, so that check_shards can compare them.
bool one_split(std::span<const ResultInput> inputs) {
    return std::all_of(inputs.begin(), inputs.end(), [&](const ResultInput& in) {
        return in.shard.count == inputs.front().shard.count;
    });
}

// Checks the set of shards without looking at their parts: each index should be given exactly
// once. With a split in 4 and indices 0, 1, 1 and 3 given, it reports index 1 as given twice and
// index 2 as missing.
void check_shards(std::span<const ResultInput> inputs, std::vector<std::string>& problems) {
    if (!one_split(inputs)) return; // splits of different N: check_parts names every repeat
    const std::uint32_t count = inputs.front().shard.count;
    // Within one split the index alone identifies a shard, and the ordered map makes the messages
    // come out in index order.
    std::map<std::uint32_t, std::vector<std::string>> given;
    for (const ResultInput& in : inputs) given[in.shard.index].push_back(in.name);
    for (const auto& [index, names] : given)
        if (names.size() > 1)
            problems.push_back("shard " + shard_text({index, count}) + " given " +
                               times(names.size()) + ": " +
                               named_list(names, [](const std::string& n) { return n; }));
    std::vector<std::uint32_t> missing;
    for (std::uint32_t i = 0; i < count; ++i)
        if (given.find(i) == given.end()) missing.push_back(i);
    if (!missing.empty())
        problems.push_back(std::string(missing.size() == 1 ? "shard " : "shards ") +
                           named_list(missing,
                                      [count](std::uint32_t i) {
                                          return shard_text({i, count});
                                      }) +
                           (missing.size() == 1 ? " is missing" : " are missing"));
}

// One part as an input gave it: the part, the input and its place there.
struct Given {
    std::uint32_t part;
    std::uint32_t input;
    std::uint32_t place;
};

// Every part of every input once in part order, the earliest input's first; memory in
// proportion to the parts read, whatever part count the inputs claim.
std::vector<Given> given_parts(std::span<const ResultInput> inputs) {
    std::vector<Given> all;
    for (std::uint32_t k = 0; k < inputs.size(); ++k)
        for (std::uint32_t i = 0; i < inputs[k].parts.size(); ++i)
            all.push_back({inputs[k].parts[i].part, k, i});
    // Equal parts become neighbours, the earliest input's first. check_parts depends on both: it
    // finds repeats by looking at the entry before, and takes the first of each run as the one to
    // count.
    std::sort(all.begin(), all.end(), [](const Given& a, const Given& b) {
        return a.part != b.part ? a.part < b.part : a.input < b.input;
    });
    return all;
}

// Finds unfinished shards, repeats, disagreements and gaps. After the shard sizes, one walk over
// the sorted parts does the rest, keeping the first entry of each part in out.once and comparing
// the later ones with it.
void check_parts(std::span<const ResultInput> inputs, MergeOutcome& out) {
    const std::size_t part_count = out.identity.part_count;
    // A repeat between two shards of one split given twice is named by check_shards already;
    // any other repeat is named here, whatever the shards.
    const bool shards_named = one_split(inputs);
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const ResultInput& in = inputs[k];
        const std::size_t want = shard_part_count(part_count, in.shard);
        // Names the input to run again. Its absent parts also appear among the missing ones at the
        // end, unless another input supplies them.
        if (in.parts.size() < want)
            out.problems.push_back(in.name + ": shard " + shard_text(in.shard) + " holds " +
                                   std::to_string(in.parts.size()) + " of its " +
                                   std::to_string(want) +
                                   " parts, a run that did not finish (run it again with its "
                                   "journal)");
    }
    const std::vector<Given> all = given_parts(inputs);
    // Keyed by the pair of inputs, the earliest holder first, so that two overlapping files give
    // one message with a list instead of one message for each part.
    std::map<std::pair<std::size_t, std::size_t>, std::vector<std::uint32_t>> repeats;
    std::vector<std::string> disagreements;
    std::vector<std::uint32_t> missing; // the first few only; the rest are counted
    std::size_t distinct = 0;
    std::uint32_t next = 0;   // the lowest part not yet seen
    std::size_t earliest = 0; // in all, where the current part's first input is
    for (std::size_t j = 0; j < all.size(); ++j) {
        const Given& g = all[j];
        // A part number unlike the one before starts a new run of equal parts; the remaining
        // entries of a run are repeats.
        if (j == 0 || all[j - 1].part != g.part) {
            earliest = j;
            // The parts between the last one seen and this one are absent. With 0, 1 and 4 given
            // of 6, reaching 4 notes 2 and 3, and the loop after the walk notes 5. The cap ends
            // the loop early, so a huge claimed part count costs no time or memory here.
            for (; next < g.part && missing.size() < NamedAtMost; ++next) missing.push_back(next);
            // Set outright, since the loop above may have stopped at its cap before reaching this
            // part.
            next = g.part + 1;
            ++distinct;
            // Points into the inputs, so they must stay alive and unchanged for as long as the
            // outcome's list is used.
            out.once.push_back(&inputs[g.input].parts[g.place]);
            continue;
        }
        // Each repeat is compared with the first input that holds the part, not with the entry
        // just before: with three holders, the second and the third are both measured against the
        // first.
        const Given& e = all[earliest];
        const ResultInput& earlier = inputs[e.input];
        const ResultInput& in = inputs[g.input];
        const PartResult& before = earlier.parts[e.place];
        const PartResult& r = in.parts[g.place];
        // The comparison covers the fixed counts as well as the packings.
        if (!(before == r))
            disagreements.push_back("part " + std::to_string(r.part) + " has " +
                                    std::to_string(before.packings) + " packings in " +
                                    earlier.name + " but " + std::to_string(r.packings) + " in " +
                                    in.name);
        // Only the message about the repeat is left out for a shard given twice; a disagreement
        // between its two copies is still reported above.
        if (!(shards_named && earlier.shard == in.shard))
            repeats[{e.input, g.input}].push_back(r.part);
    }
    for (; next < part_count && missing.size() < NamedAtMost; ++next) missing.push_back(next);
    for (auto& [pair, parts] : repeats)
        out.problems.push_back(
            inputs[pair.second].name + " counts again " + std::to_string(parts.size()) + " part" +
            (parts.size() == 1 ? "" : "s") + " of " + inputs[pair.first].name + ": " +
            named_list(parts, [](std::uint32_t p) { return std::to_string(p); }));
    if (!disagreements.empty()) {
        // Disagreements are whole sentences, so they are capped here by the same limit instead of
        // going through named_list.
        const std::size_t shown = std::min(disagreements.size(), NamedAtMost);
        out.problems.insert(out.problems.end(), disagreements.begin(),
                            disagreements.begin() + static_cast<std::ptrdiff_t>(shown));
        if (disagreements.size() > shown)
            out.problems.push_back("and " + std::to_string(disagreements.size() - shown) +
                                   " more parts counted differently");
    }
    out.parts = distinct;
    // Relies on every part number being below part_count: then distinct cannot exceed it and the
    // unsigned subtraction does not wrap.
    if (const std::size_t absent = part_count - distinct; absent > 0) {
        std::string named = named_list(missing, [](std::uint32_t p) { return std::to_string(p); });
        // The list holds ten numbers at most, so named_list adds no remainder of its own. With 25
        // parts absent, ten are named and this adds "and 15 more".
        if (absent > missing.size())
            named += " and " + std::to_string(absent - missing.size()) + " more";
        out.problems.push_back(std::to_string(absent) + " of the job's " +
                               std::to_string(part_count) + " parts are missing: " + named);
    }
}

} // namespace

// Brings either kind of file into one form, so that the merge need not know which it was given.
// The readers check each file by itself; how the files fit together is left to merge_results.
ResultInput read_result_input(const std::string& path) {
    ResultInput in;
    in.name = path;
    if (starts_journal(path)) {
        JournalContents contents = read_journal(path);
        in.journal = true;
        in.identity = contents.header.identity;
        in.shard = contents.header.shard;
        // The runs of one journal follow each other, since its lock admits one at a time, so their
        // seconds add up while the workers are the largest number any run had. Runs of 100 s on 8
        // workers and 50 s on 4 count as 150 s on 8.
        for (const JournalRun& run : contents.runs) {
            in.seconds += run.seconds;
            in.workers = std::max(in.workers, run.workers);
        }
        in.parts = std::move(contents.results);
        in.warning = std::move(contents.warning);
        return in;
    }
    const std::string text = file_text(path, MaxShardResultBytes);
    // Looks at the first character that is not blank before parsing, so that an unrelated file
    // gets a message naming both accepted formats instead of a syntax error.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || text[first] != '{')
        throw InputError(path + ":1: neither a cubepack shard result nor a journal");
    ShardResult result = parse_shard_result(text, path);
    in.identity = std::move(result.identity);
    in.shard = result.shard;
    in.seconds = result.seconds;
    in.workers = result.workers;
    in.parts = std::move(result.parts);
    return in;
}

// Checks that each input holds only parts that its shard was dealt. The order must list each part
// number from 0 up to its size exactly once, because it is inverted here to find a part's position
// from its number.
std::vector<std::string> misplaced_parts(std::span<const ResultInput> inputs,
                                         std::span<const std::uint32_t> order) {
    std::vector<std::string> problems;
    // The shard of each part in each split given; the deal is round-robin over the order.
    std::vector<std::uint32_t> place(order.size());
    // With the order 2, 0, 1 the places of parts 0, 1 and 2 become 1, 2 and 0. In a split in two,
    // index 0 takes positions 0 and 2, which are parts 2 and 1, and index 1 takes part 0.
    for (std::uint32_t k = 0; k < order.size(); ++k) place[order[k]] = k;
    for (const ResultInput& in : inputs) {
        std::vector<std::uint32_t> wrong;
        // The range test comes first and guards the lookup; a number outside the order belongs to
        // no shard and is reported too.
        for (const PartResult& r : in.parts)
            if (r.part >= place.size() || place[r.part] % in.shard.count != in.shard.index)
                wrong.push_back(r.part);
        if (wrong.empty()) continue;
        // Parts stand in the order their input holds them, so they are sorted for the message.
        std::sort(wrong.begin(), wrong.end());
        problems.push_back(in.name + ": " + std::to_string(wrong.size()) + " part" +
                           (wrong.size() == 1 ? " is" : "s are") + " not dealt to shard " +
                           shard_text(in.shard) + ": " +
                           named_list(wrong, [](std::uint32_t p) { return std::to_string(p); }));
    }
    return problems;
}

// Draws min(k, n) different places below n by the first steps of a Fisher-Yates shuffle. The same
// seed, n and k give the same places in the same order on every machine.
std::vector<std::size_t> drawn_places(std::uint64_t seed, std::size_t n, std::size_t k) {
    // splitmix64, and a draw below a bound by rejection: no library distribution, whose
    // results may differ from one standard library to another.
    std::uint64_t state = seed;
    const auto next = [&state] {
        // The state advances by a fixed step and only a copy of it is mixed, so the mixing never
        // feeds back into the sequence.
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    };
    const auto below = [&next](std::uint64_t bound) {
        // The limit is a multiple of bound, and draws at or above it are repeated, so that every
        // remainder is equally likely. On a scale of 0 to 255 with bound 10 the limit would be
        // 250, leaving 25 values for each remainder. The bound must not be zero; the loop below
        // passes n - i, which is at least 1.
        const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
        std::uint64_t x = next();
        while (x >= limit) x = next();
        return x % bound;
    };
    std::vector<std::size_t> places(n);
    for (std::size_t i = 0; i < n; ++i) places[i] = i;
    k = std::min(k, n);
    // Step i chooses among the places from i on, so one already drawn cannot come up again. With n
    // = 5 the first draw is below 5, and the second is below 4 and counted from position 1.
    // Swapping keeps every place in the list exactly once.
    for (std::size_t i = 0; i < k; ++i)
        std::swap(places[i], places[i + static_cast<std::size_t>(below(n - i))]);
    places.resize(k);
    return places;
}

// Works in stages, each resting on the one before: the identities must agree, then the shards and
// parts must be complete and consistent, and only then is a total computed. A caller must look at
// the problems first, since the total is set only when there are none. At least one input is
// required, as the first serves as the reference for the others.
MergeOutcome merge_results(std::span<const ResultInput> inputs) {
    MergeOutcome out;
    const ResultInput& head = inputs.front();
    out.identity = head.identity;
    for (const ResultInput& in : inputs) {
        // Unlike the runs of one journal, the inputs are taken as having run side by side: the
        // longest time counts and the workers add up. Inputs of 100 s on 8 workers and 150 s on 4
        // give a time of 150 s and add 12 workers.
        out.seconds = std::max(out.seconds, in.seconds);
        out.workers += in.workers;
        if (in.identity.fingerprint != head.identity.fingerprint)
            out.problems.push_back(in.name + " is of another job (fingerprint " +
                                   fingerprint_text(in.identity.fingerprint) + ") than " +
                                   head.name + " (" + fingerprint_text(head.identity.fingerprint) +
                                   ")");
        else if (!(in.identity == head.identity))
            out.problems.push_back(in.name + " has the fingerprint of " + head.name +
                                   " but another part count, method or group order");
    }
    if (!out.problems.empty()) return out; // parts of different jobs cannot be compared

    // Both checks run even when the first finds something, so one merge reports everything that is
    // wrong with the set.
    check_shards(inputs, out.problems);
    check_parts(inputs, out);
    if (!out.problems.empty()) return out;

    // Each part once, though no part is repeated now: the total never adds a part twice.
    std::vector<PartResult> once;
    once.reserve(out.once.size());
    for (const PartResult* r : out.once) once.push_back(*r);
    // There is no total when the sum overflows or when Burnside's sum does not divide: with group
    // order 4 a sum of 24 gives 6, while 22 shows that some count is wrong.
    const auto total = job_total(out.identity, once);
    if (!total)
        out.problems.push_back("the parts' counts do not add up to a whole total (" +
                               out.identity.method + ", group order " +
                               std::to_string(out.identity.group_order) + ")");
    else
        out.total = *total;
    return out;
}

} // namespace cubepack::journal
