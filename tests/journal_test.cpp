// The journal of long counts: its round trip, torn lines, refusals and shared appends; shards
// and their results; the total of a job's parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <numeric>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <variant>
#include <vector>

#include "child_process.h"
#include "errors/input_error.h"
#include "journal/job_identity.h"
#include "journal/journal_file.h"
#include "journal/result_merge.h"
#include "journal/shard.h"
#include "journal/shard_result.h"
#include "puzzle/count_method.h"

namespace cubepack::journal {
namespace {

using puzzle::CountMethod;
using test::read_file;
using test::scratch_path;
using test::write_file;

std::string name_of(CountMethod method) {
    return std::string(puzzle::method_name(method));
}

JobIdentity burnside_job() {
    return {0x0123456789abcdefULL, 50, name_of(CountMethod::Burnside), 4};
}

JobIdentity plain_job() {
    return {0xfedcba9876543210ULL, 300, name_of(CountMethod::PieceClasses), 4};
}

// The message of the InputError that f throws, or "" when it throws none.
template <typename F>
std::string input_error_of(F f) {
    try {
        f();
    } catch (const InputError& e) {
        return e.what();
    }
    return "";
}

TEST(JobFingerprintTest, EveryInputChangesIt) {
    const std::uint64_t base = job_fingerprint("puzzle", false, "rule", 0);
    EXPECT_EQ(job_fingerprint("puzzle", false, "rule", 0), base);
    const std::set<std::uint64_t> all{base, job_fingerprint("puzzle!", false, "rule", 0),
                                      job_fingerprint("puzzle", true, "rule", 0),
                                      job_fingerprint("puzzle", false, "rule 2", 0),
                                      job_fingerprint("puzzle", false, "rule", 1)};
    EXPECT_EQ(all.size(), 5U);
    EXPECT_EQ(parse_fingerprint(fingerprint_text(base)), base);
    EXPECT_EQ(fingerprint_text(0xabcULL), "0000000000000abc");
    EXPECT_FALSE(parse_fingerprint("0000000000000ABC")); // one spelling only
    EXPECT_FALSE(parse_fingerprint("abc"));
}

// The 2-colourings of a square's corners up to rotation are 6 (Burnside: the identity fixes
// 16, the quarter turns 2 each, the half turn 4; 24 / 4). Split over two parts, they must
// still add up to 6.
TEST(JobTotalTest, BurnsideAddsTheFixedCountsAndDividesByTheGroupOrder) {
    JobIdentity square{1, 2, name_of(CountMethod::Burnside), 4};
    const std::vector<PartResult> parts{{0, 10, {1, 3, 1}}, {1, 6, {1, 1, 1}}};
    EXPECT_EQ(job_total(square, parts), 6U);
    EXPECT_EQ(fixed_by_rotation(square, parts), (std::vector<std::uint64_t>{16, 2, 4, 2}));

    const std::vector<PartResult> off_by_one{{0, 10, {1, 3, 1}}, {1, 7, {1, 1, 1}}};
    EXPECT_FALSE(job_total(square, off_by_one)); // 25 / 4: some count is wrong
    const std::vector<PartResult> narrow{{0, 10, {1, 3, 1}}, {1, 6, {1, 1}}};
    EXPECT_FALSE(job_total(square, narrow)); // a rotation's count is missing
    // 2^64 - 3 + 3 wraps round to 0, which 4 divides: only the overflow shows it wrong.
    const std::vector<PartResult> huge{{0, UINT64_MAX - 2, {1, 1, 1}}, {1, 0, {0, 0, 0}}};
    EXPECT_FALSE(job_total(square, huge));

    square.method = name_of(CountMethod::PieceClasses);
    EXPECT_EQ(job_total(square, {{{0, 10, {}}, {1, 6, {}}}}), 16U);
    EXPECT_FALSE(job_total(square, {{{0, UINT64_MAX, {}}, {1, 1, {}}}})); // overflow
}

TEST(ShardTest, ParsesOnlyPlainIndexOverCount) {
    for (const auto& [text, index, count] : std::vector<std::tuple<std::string, int, int>>{
             {"0/1", 0, 1}, {"2/8", 2, 8}, {"999999/1000000", 999999, 1000000}}) {
        const auto shard = parse_shard(text);
        ASSERT_TRUE(std::holds_alternative<Shard>(shard)) << text;
        EXPECT_EQ(std::get<Shard>(shard),
                  (Shard{static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(count)}));
        EXPECT_EQ(shard_text(std::get<Shard>(shard)), text);
    }
    for (const std::string text :
         {"",     "1",    "/",     "1/",   "/3",    "3/3",       "4/3",
          "0/0",  "-1/3", "+1/3",  " 1/3", "1/3 ",  "1 /3",      "01/3",
          "1/03", "1//3", "1/3/4", "a/b",  "1.0/3", "0/1000001", "0/99999999999999999999"}) {
        EXPECT_TRUE(std::holds_alternative<std::string>(parse_shard(text))) << "'" << text << "'";
    }
}

// Against the plain rule: the part at place k of the order goes to shard k mod N.
TEST(ShardTest, DealsTheOrderRoundRobinAndCoversEveryPartOnce) {
    std::vector<std::uint32_t> order(103);
    std::iota(order.begin(), order.end(), 0U);
    std::reverse(order.begin(), order.end());
    std::rotate(order.begin(), order.begin() + 40, order.end());
    for (const std::uint32_t n : {1U, 3U, 7U, 103U, 200U}) {
        std::vector<std::uint32_t> seen;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::vector<std::uint32_t> mine = shard_parts(order, {i, n});
            EXPECT_EQ(mine.size(), shard_part_count(order.size(), {i, n})) << i << "/" << n;
            std::vector<std::uint32_t> expected;
            for (std::size_t k = 0; k < order.size(); ++k)
                if (k % n == i) expected.push_back(order[k]);
            EXPECT_EQ(mine, expected) << i << "/" << n;
            seen.insert(seen.end(), mine.begin(), mine.end());
        }
        std::sort(seen.begin(), seen.end());
        std::vector<std::uint32_t> every(order.size());
        std::iota(every.begin(), every.end(), 0U);
        EXPECT_EQ(seen, every) << n;
    }
}

TEST(ShardResultTest, RoundTripsThroughItsText) {
    ShardResult result{burnside_job(), {1, 3}, 12.5, 6, {{7, 100, {4, 0, 4}}, {1, 20, {0, 0, 0}}}};
    const nlohmann::ordered_json extra{{"note", "kept"}};
    const std::string text = shard_result_text(result, extra);
    const ShardResult back = parse_shard_result(text, "r.json");
    std::sort(result.parts.begin(), result.parts.end(),
              [](const PartResult& a, const PartResult& b) { return a.part < b.part; });
    EXPECT_EQ(back.identity, result.identity);
    EXPECT_EQ(back.shard, result.shard);
    EXPECT_EQ(back.seconds, result.seconds);
    EXPECT_EQ(back.workers, result.workers);
    EXPECT_EQ(back.parts, result.parts);
    const std::string one = "[1, 20, 0, 0, 0, \"" + part_seal(result.parts[0]) + "\"]";
    const std::string seven = "[7, 100, 4, 0, 4, \"" + part_seal(result.parts[1]) + "\"]";
    EXPECT_NE(text.find("\n    " + one + ",\n    " + seven + "\n"), std::string::npos) << text;

    // A fixed count raised by a multiple of the group order still divides, and no sum covers
    // it: the part's seal does.
    std::string raised = text;
    raised.replace(raised.find(seven), 15, "[7, 100, 8, 0, 4");
    EXPECT_EQ(input_error_of([&] { parse_shard_result(raised, "r.json"); }),
              "r.json: parts[1]: part 7 does not match its seal: the file is damaged or was "
              "edited");
}

// The parts --recount draws: distinct, all of them when asked for more, and the same for a
// seed on any machine (seed 0 pinned to the draws of splitmix64, computed apart).
TEST(DrawnPlacesTest, DistinctFromTheSeedAlone) {
    for (const std::size_t k : {0U, 1U, 7U, 50U, 60U}) {
        const std::vector<std::size_t> drawn = drawn_places(12345, 50, k);
        EXPECT_EQ(drawn.size(), std::min<std::size_t>(k, 50));
        EXPECT_EQ(std::set<std::size_t>(drawn.begin(), drawn.end()).size(), drawn.size());
        for (const std::size_t p : drawn) EXPECT_LT(p, 50U);
    }
    EXPECT_EQ(drawn_places(9, 1000, 20), drawn_places(9, 1000, 20));
    EXPECT_NE(drawn_places(9, 1000, 20), drawn_places(10, 1000, 20));
    EXPECT_EQ(drawn_places(0, 10, 3), (std::vector<std::size_t>{5, 1, 9}));
}

class JournalTest : public testing::Test {
protected:
    void SetUp() override { path_ = scratch_path("journal"); }
    void TearDown() override { std::filesystem::remove(path_); }

    // A journal of burnside_job() holding parts 0, 1 and 2, closed again.
    void write_three_parts() {
        OpenedJournal opened = open_journal(path_, burnside_job());
        for (std::uint32_t p = 0; p < 3; ++p) opened.journal->append(result(p));
    }

    static PartResult result(std::uint32_t part) {
        return {part, 1000ULL + part, {part, 2ULL * part, 3ULL * part}};
    }

    std::string path_;
};

TEST_F(JournalTest, RecordsPartsAndRunsAndGivesThemBack) {
    {
        OpenedJournal opened = open_journal(path_, burnside_job(), {2, 5});
        EXPECT_TRUE(opened.recorded.empty());
        EXPECT_EQ(opened.warning, "");
        opened.journal->append(result(4));
        opened.journal->append({9, 0, {0, 0, 0}});
        opened.journal->append_run({1.25, 3});
        opened.journal->append(result(11));
    }
    const OpenedJournal again = open_journal(path_, burnside_job(), {2, 5});
    EXPECT_EQ(again.recorded, (std::vector<PartResult>{result(4), {9, 0, {0, 0, 0}}, result(11)}));
    const JournalContents contents = read_journal(path_);
    ASSERT_EQ(contents.runs.size(), 1U);
    EXPECT_EQ(contents.runs[0].seconds, 1.25);
    EXPECT_EQ(contents.runs[0].workers, 3);
    EXPECT_EQ(contents.header.shard, (Shard{2, 5}));
    EXPECT_EQ(contents.warning, "");
}

// The largest group and counts at their widest still make a line the reader takes.
TEST_F(JournalTest, TheLongestLineRoundTrips) {
    const JobIdentity cube{7, MaxPartCount, name_of(CountMethod::Burnside), MaxGroupOrder};
    const PartResult widest{static_cast<std::uint32_t>(MaxPartCount - 1), UINT64_MAX,
                            std::vector<std::uint64_t>(MaxGroupOrder - 1, UINT64_MAX)};
    EXPECT_LE(part_line(widest).size(), MaxJournalLineBytes + 1); // with its newline
    open_journal(path_, cube).journal->append(widest);
    EXPECT_EQ(open_journal(path_, cube).recorded, std::vector<PartResult>{widest});
}

// Workers append at once: every line lands whole, once, whichever thread syncs it.
TEST_F(JournalTest, AppendsFromManyThreadsAllLand) {
    constexpr std::uint32_t Threads = 6;
    constexpr std::uint32_t PerThread = 50;
    {
        OpenedJournal opened = open_journal(path_, plain_job());
        std::vector<std::thread> threads;
        for (std::uint32_t t = 0; t < Threads; ++t)
            threads.emplace_back([&opened, t] {
                for (std::uint32_t k = 0; k < PerThread; ++k)
                    opened.journal->append({t * PerThread + k, k, {}});
            });
        for (std::thread& t : threads) t.join();
    }
    const JournalContents contents = read_journal(path_);
    ASSERT_EQ(contents.results.size(), Threads * PerThread);
    std::set<std::uint32_t> parts;
    for (const PartResult& r : contents.results) {
        parts.insert(r.part);
        EXPECT_EQ(r.packings, r.part % PerThread);
    }
    EXPECT_EQ(parts.size(), Threads * PerThread);
}

// What a crash mid-write can leave at the end: each is dropped with a warning naming its
// line, cut off the file, and the journal goes on cleanly after it.
TEST_F(JournalTest, DropsATornLastLineAndAppendsAfterIt) {
    write_three_parts();
    const std::string whole = read_file(path_);
    const std::string line = part_line(result(3));
    for (const std::string& tail :
         {line.substr(0, 5), line.substr(0, line.size() - 1),
          line.substr(0, line.size() - 3) + "\n", std::string("p 3 1003 3 6 9 #00000000\n"),
          std::string(7, '\0')}) {
        write_file(path_, whole + tail);
        {
            OpenedJournal opened = open_journal(path_, burnside_job());
            EXPECT_EQ(opened.warning.rfind(path_ + ":5: dropped a torn last line", 0), 0U)
                << opened.warning;
            EXPECT_EQ(opened.recorded.size(), 3U);
            EXPECT_EQ(read_file(path_), whole);
            opened.journal->append(result(3));
        }
        const OpenedJournal again = open_journal(path_, burnside_job());
        EXPECT_EQ(again.warning, "");
        EXPECT_EQ(again.recorded.size(), 4U);
    }
}

// A header cut short is a journal that recorded nothing yet: it starts anew. Anything else
// that is not a journal is left alone.
TEST_F(JournalTest, StartsAnewOnlyOverACutShortHeader) {
    const std::string header = header_line({burnside_job(), {}});
    write_file(path_, header.substr(0, 20));
    {
        const OpenedJournal opened = open_journal(path_, burnside_job());
        EXPECT_NE(opened.warning.find("cut short"), std::string::npos) << opened.warning;
    }
    EXPECT_EQ(read_file(path_), header);

    write_file(path_, "{\"format\": \"cubepack-shard-result\"}\n");
    EXPECT_EQ(input_error_of([&] { open_journal(path_, burnside_job()); }),
              path_ + ":1: not a cubepack journal");
    EXPECT_EQ(read_file(path_), "{\"format\": \"cubepack-shard-result\"}\n");
}

TEST_F(JournalTest, RefusesTheJournalOfAnotherJobOrShardAndLeavesItAlone) {
    write_three_parts();
    const std::string before = read_file(path_);
    struct Other {
        JobIdentity identity;
        Shard shard;
        std::string says;
    };
    JobIdentity fingerprint = burnside_job(), parts = fingerprint, method = fingerprint,
                group = fingerprint;
    fingerprint.fingerprint ^= 1;
    parts.part_count = 51;
    method.method = name_of(CountMethod::All);
    group.group_order = 2;
    for (const Other& other :
         {Other{fingerprint, {}, "a journal of another job (fingerprint 0123"},
          Other{parts, {}, "has 50 parts, this run's 51"},
          Other{method, {}, "counts by burnside, this run by all"},
          Other{group, {}, "group order is 4, this run's 2"},
          Other{burnside_job(), {0, 2}, "of shard 0/1, this run is shard 0/2"}}) {
        const std::string error =
            input_error_of([&] { open_journal(path_, other.identity, other.shard); });
        EXPECT_EQ(error.rfind(path_ + ": ", 0), 0U) << error;
        EXPECT_NE(error.find(other.says), std::string::npos) << error;
    }
    EXPECT_EQ(read_file(path_), before);
}

TEST_F(JournalTest, OneRunAtATime) {
    const OpenedJournal first = open_journal(path_, plain_job());
    EXPECT_EQ(input_error_of([&] { open_journal(path_, plain_job()); }),
              path_ + ": the journal is in use by another run");
}

} // namespace
} // namespace cubepack::journal
