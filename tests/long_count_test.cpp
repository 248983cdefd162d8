// Long counts end to end: a count killed part-way and resumed from its journal, shards merged
// back into the plain count, and merge's refusals of sets and files that do not add up.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "sanitized_build.h"
#include "child_process.h"
#include "journal/job_identity.h"
#include "journal/journal_file.h"
#include "journal/shard_result.h"

namespace cubepack::test {
namespace {

const char* const Cubepack = CUBEPACK_PATH;

// The packings of the first work item and of the first three (see work_parts_test).
constexpr std::uint64_t FirstItemPackings = 13048;
constexpr std::uint64_t FirstThreeItemsPackings = 13048 + 22993 + 15350;

// A count with options (count's, after the word) in killed_count_child, which kills itself
// with SIGKILL once its journal holds that many parts of its run.
ChildRun killed_count(std::vector<std::string> options, std::uint64_t parts) {
    options.insert(options.end(), {"--kill-after", std::to_string(parts)});
    return run_child(KILLED_COUNT_CHILD_PATH, options);
}

// The total a merge or count line starts with.
std::uint64_t total_of(const ChildRun& run) {
    return std::strtoull(run.out.c_str(), nullptr, 10);
}

// Files in a folder of the test's own, removed with it.
class ScratchFolder : public testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(folder_); }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    // Runs count --shard for each i of n on the first items, each written to a result file.
    std::vector<std::string> run_shards(std::uint32_t n, const std::string& items,
                                        const std::string& prefix) {
        return run_job_shards(n, {"--items", items}, prefix);
    }
    // The same for any job: job holds the options that choose it.
    std::vector<std::string> run_job_shards(std::uint32_t n, const std::vector<std::string>& job,
                                            const std::string& prefix) {
        std::vector<std::string> files;
        for (std::uint32_t i = 0; i < n; ++i) files.push_back(run_shard(i, n, job, prefix));
        return files;
    }
    // Shard i of n alone.
    std::string run_shard(std::uint32_t i, std::uint32_t n, const std::vector<std::string>& job,
                          const std::string& prefix) {
        std::vector<std::string> args{
            "count", "-j", "2", "--shard", std::to_string(i) + "/" + std::to_string(n), "--json"};
        args.insert(args.end(), job.begin(), job.end());
        const ChildRun run = run_cubepack(args);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string file = path(prefix + std::to_string(i) + ".json");
        write_file(file, run.out);
        return file;
    }

    std::string folder_ = scratch_path("long_count");
};

using ResumeTest = ScratchFolder;

// A count is killed, as by a crash, once 150 parts are in the journal; cubepack's next run
// counts only the rest and ends with the total of an uninterrupted run.
TEST_F(ResumeTest, AKilledCountGoesOnFromItsJournal) {
    const std::string journal = path("count.journal");
    const std::vector<std::string> job{"--items", "3", "-j", "3", "--journal", journal};
    const ChildRun killed = killed_count(job, 150);
    EXPECT_EQ(killed.signal, SIGKILL) << killed.err;
    EXPECT_EQ(killed.out, "");
    const journal::JournalContents part_way = journal::read_journal(journal);
    const std::size_t recorded = part_way.results.size();
    EXPECT_GE(recorded, 150U);
    EXPECT_LT(recorded, part_way.header.identity.part_count);
    EXPECT_TRUE(part_way.runs.empty());

    std::vector<std::string> args{"count"};
    args.insert(args.end(), job.begin(), job.end());
    args.push_back("--json");
    const ChildRun resumed = run_cubepack(args);
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    const auto out = nlohmann::json::parse(resumed.out);
    EXPECT_EQ(out["total"], FirstThreeItemsPackings);
    EXPECT_EQ(out["resumed_parts"], recorded);
    std::size_t counted_now = 0;
    for (const auto& w : out["per_worker"]) counted_now += w["parts"].get<std::size_t>();
    EXPECT_EQ(counted_now + recorded, part_way.header.identity.part_count);
    // This run's own share: the parts and packings the journal did not hold yet.
    std::uint64_t journal_packings = 0;
    for (const journal::PartResult& r : part_way.results) journal_packings += r.packings;
    EXPECT_EQ(out["run_parts"], counted_now);
    EXPECT_EQ(out["run_packings"], FirstThreeItemsPackings - journal_packings);
    EXPECT_GT(out["run_rate"].get<double>(), 0.0);

    // Every part once (the reader refuses a part recorded twice), and the run's time line.
    const journal::JournalContents done = journal::read_journal(journal);
    EXPECT_EQ(done.results.size(), done.header.identity.part_count);
    EXPECT_EQ(done.runs.size(), 1U);

    const ChildRun merged = run_cubepack({"merge", journal});
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(total_of(merged), FirstThreeItemsPackings);

    // Once more on the whole journal: the line says that every part came from it.
    args.pop_back();
    const ChildRun again = run_cubepack(args);
    ASSERT_EQ(again.status, 0) << again.err;
    const std::string parts = std::to_string(done.header.identity.part_count);
    EXPECT_NE(again.out.find(" workers, resumed: " + parts + " of " + parts +
                             " parts from the journal; this run: 0 parts, 0 packings, 0 per "
                             "second\n"),
              std::string::npos)
        << again.out;
    EXPECT_EQ(total_of(again), FirstThreeItemsPackings);
}

TEST_F(ResumeTest, ATornLastLineIsDroppedWithAWarning) {
    const std::string journal = path("torn.journal");
    const std::vector<std::string> args{"count", "--items", "1", "-j", "2", "--journal", journal};
    ASSERT_EQ(run_cubepack(args).status, 0);
    std::ofstream(journal, std::ios::app) << "p 17 4";
    const std::size_t lines = split_lines(read_file(journal)).size();

    const ChildRun again = run_cubepack(args);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(first_line(again.err), "cubepack: warning: " + journal + ":" + std::to_string(lines) +
                                         ": dropped a torn last line (the line is "
                                         "unterminated): a run stopped while writing it");
    EXPECT_EQ(total_of(again), FirstItemPackings);
}

// A run stopped after its last part but before its time line: the parts make the total, but
// the time is unknown, and merge says so rather than a rate of 0 on 0 workers.
TEST_F(ResumeTest, AJournalWithNoRunThatEndedMergesWithoutATime) {
    const std::string journal = path("untimed.journal");
    const std::string puzzle = std::string(CUBEPACK_PUZZLES_DIR) + "/pentominoes-6x10.txt";
    ASSERT_EQ(run_cubepack({"count", "--puzzle", puzzle, "-j", "2", "--journal", journal}).status,
              0);
    std::string kept;
    for (const std::string& line : split_lines(read_file(journal)))
        if (line.rfind("t ", 0) != 0) kept += line + "\n";
    write_file(journal, kept);
    const ChildRun merged = run_cubepack({"merge", journal});
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(merged.out, "2339 packings, no time or rate: no run of " + journal + " ended\n");
    const ChildRun json = run_cubepack({"merge", "--json", journal});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto out = nlohmann::json::parse(json.out);
    EXPECT_EQ(out["total"], 2339);
    EXPECT_TRUE(out["seconds"].is_null());
    EXPECT_TRUE(out["workers"].is_null());
    EXPECT_EQ(out["untimed"], nlohmann::json::array({journal}));
}

TEST_F(ResumeTest, TheJournalOfAnotherJobIsRefused) {
    const std::string journal = path("one-item.journal");
    ASSERT_EQ(run_cubepack({"count", "--items", "1", "-j", "2", "--journal", journal}).status, 0);
    const std::string before = read_file(journal);
    // Another partial job, and the whole job, which cubepack counts: neither takes its parts.
    for (const std::vector<std::string>& job :
         {std::vector<std::string>{"--items", "2"}, std::vector<std::string>{}}) {
        std::vector<std::string> args{"count", "-j", "2", "--journal", journal};
        args.insert(args.end(), job.begin(), job.end());
        const ChildRun other = run_cubepack(args);
        EXPECT_EQ(other.status, 2);
        EXPECT_EQ(other.out, "");
        EXPECT_EQ(first_line(other.err).rfind(
                      "cubepack: " + journal + ": a journal of another job (fingerprint ", 0),
                  0U)
            << other.err;
        EXPECT_EQ(read_file(journal), before);
    }

    const ChildRun shard =
        run_cubepack({"count", "--items", "1", "-j", "2", "--journal", journal, "--shard", "1/2"});
    EXPECT_EQ(shard.status, 2);
    EXPECT_EQ(first_line(shard.err),
              "cubepack: " + journal + ": the journal of shard 0/1, this run is shard 1/2");
}

using ShardMergeTest = ScratchFolder;

TEST_F(ShardMergeTest, AllShardsMergeToThePlainCount) {
    for (const std::uint32_t n : {1U, 3U, 7U}) {
        const std::vector<std::string> files = run_shards(n, "1", "n" + std::to_string(n) + "-");
        std::vector<std::string> args{"merge"};
        args.insert(args.end(), files.begin(), files.end());
        const ChildRun merged = run_cubepack(args);
        EXPECT_EQ(merged.status, 0) << merged.err;
        EXPECT_EQ(merged.err, "");
        EXPECT_EQ(total_of(merged), FirstItemPackings) << merged.out;
        EXPECT_NE(merged.out.find(" packings in "), std::string::npos) << merged.out;

        args.push_back("--json");
        const ChildRun json = run_cubepack(args);
        ASSERT_EQ(json.status, 0) << json.err;
        const auto out = nlohmann::json::parse(json.out);
        EXPECT_EQ(out["total"], FirstItemPackings);
        EXPECT_EQ(out["workers"], 2 * n);
        EXPECT_EQ(out["inputs"].size(), n);
    }
}

// Puzzle files shard and merge the same way, whatever their method: a symmetry piece, or
// Burnside's lemma, whose fixed counts travel with each part; shards of two puzzles never mix.
TEST_F(ShardMergeTest, PuzzleShardsMergeToTheirCount) {
    struct Case {
        const char* file;
        std::uint64_t total;
    };
    for (const Case& c : {Case{"pentominoes-6x10.txt", 2339}, Case{"dominoes-2x2x3.txt", 7},
                          Case{"symmetric-3x3x1.txt", 2}}) {
        const std::vector<std::string> job{"--puzzle",
                                           std::string(CUBEPACK_PUZZLES_DIR) + "/" + c.file};
        for (const std::uint32_t n : {1U, 3U, 7U}) {
            const std::vector<std::string> files =
                run_job_shards(n, job, std::string(c.file) + std::to_string(n) + "-");
            std::vector<std::string> args{"merge"};
            args.insert(args.end(), files.begin(), files.end());
            const ChildRun merged = run_cubepack(args);
            EXPECT_EQ(merged.status, 0) << c.file << " in " << n << ": " << merged.err;
            EXPECT_EQ(total_of(merged), c.total) << c.file << " in " << n;
        }
    }
    const std::vector<std::string> soma = run_job_shards(
        2, {"--puzzle", std::string(CUBEPACK_PUZZLES_DIR) + "/soma-3x3x3.txt"}, "soma");
    const std::vector<std::string> six = run_job_shards(
        2, {"--puzzle", std::string(CUBEPACK_PUZZLES_DIR) + "/pentominoes-6x10.txt"}, "six");
    const ChildRun mixed = run_cubepack({"merge", soma[0], six[1]});
    EXPECT_EQ(mixed.status, 1);
    EXPECT_NE(mixed.err.find(" is of another job (fingerprint "), std::string::npos) << mixed.err;
}

// A journal written for one puzzle is refused for another, never mixed in.
TEST_F(ResumeTest, TheJournalOfAnotherPuzzleIsRefused) {
    const std::string journal = path("puzzle.journal");
    const std::string dir = CUBEPACK_PUZZLES_DIR;
    ASSERT_EQ(
        run_cubepack({"count", "--puzzle", dir + "/soma-3x3x3.txt", "--journal", journal}).status,
        0);
    const ChildRun again =
        run_cubepack({"count", "--puzzle", dir + "/soma-3x3x3.txt", "--journal", journal});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(total_of(again), 480U);
    const ChildRun other =
        run_cubepack({"count", "--puzzle", dir + "/tetracubes-2x4x4.txt", "--journal", journal});
    EXPECT_EQ(other.status, 2);
    EXPECT_EQ(other.out, "");
    EXPECT_NE(other.err.find("fingerprint"), std::string::npos) << other.err;
}

// A complete set of three shards of the first item, and sets that are not: each merge fails
// with status 1 and names what is wrong.
TEST_F(ShardMergeTest, IncompleteOrMixedSetsAreNamed) {
    const std::vector<std::string> s = run_shards(3, "1", "s");
    const std::vector<std::string> other = run_shards(1, "2", "other");

    // Shard 2 with one part counted differently (its sum mended, so that the file itself is
    // sound).
    journal::ShardResult changed = journal::parse_shard_result(read_file(s[2]), s[2]);
    changed.parts[0].packings += 1;
    const std::string bad_count = path("changed.json");
    write_file(bad_count, journal::shard_result_text(changed));

    // Halves and quarters of one job (the pentominoes in 6 x 10, quick), with the first half
    // given twice, once as its journal: shards of different N, so only the parts show the
    // repeat.
    const std::vector<std::string> pentominoes{"--puzzle", std::string(CUBEPACK_PUZZLES_DIR) +
                                                               "/pentominoes-6x10.txt"};
    const std::string half = run_shard(0, 2, pentominoes, "h");
    const std::string quarter1 = run_shard(1, 4, pentominoes, "q");
    const std::string quarter3 = run_shard(3, 4, pentominoes, "q");
    const std::string half_journal = path("h0.journal");
    std::vector<std::string> journal_run{"count", "-j",        "2",         "--shard",
                                         "0/2",   "--journal", half_journal};
    journal_run.insert(journal_run.end(), pentominoes.begin(), pentominoes.end());
    ASSERT_EQ(run_cubepack(journal_run).status, 0);

    // A journal of shard 1 that a crash stopped after a few parts.
    const std::string stopped = path("stopped.journal");
    ASSERT_EQ(
        killed_count({"--items", "1", "-j", "1", "--shard", "1/3", "--journal", stopped}, 5).signal,
        SIGKILL);

    struct Set {
        std::vector<std::string> files;
        std::vector<std::string> says; // each on a line of its own on standard error
    };
    // The same fingerprint with another part count, as no writer makes: refused before any
    // part of it is looked up.
    journal::ShardResult longer = journal::parse_shard_result(read_file(s[2]), s[2]);
    longer.identity.part_count += 1000;
    const std::string longer_file = path("longer.json");
    write_file(longer_file, journal::shard_result_text(longer));

    const std::string part = std::to_string(changed.parts[0].part);
    for (const Set& set :
         {Set{{s[0], s[1]}, {"cubepack: shard 2/3 is missing"}},
          Set{{s[0], s[1], s[2], s[1]}, {"cubepack: shard 1/3 given twice: " + s[1] + ", " + s[1]}},
          Set{{s[0], s[1], s[2], other[0]},
              {"cubepack: " + other[0] + " is of another job (fingerprint ",
               "cubepack: no total: the results are not one complete set"}},
          Set{{s[0], s[1], s[2], bad_count},
              {"cubepack: shard 2/3 given twice: " + s[2] + ", " + bad_count,
               "cubepack: part " + part + " has " + std::to_string(changed.parts[0].packings - 1) +
                   " packings in " + s[2] + " but " + std::to_string(changed.parts[0].packings) +
                   " in " + bad_count}},
          Set{{half, half_journal, quarter1, quarter3},
              {"cubepack: " + half_journal + " counts again ", " parts of " + half + ": "}},
          Set{{s[0], s[1], longer_file},
              {"cubepack: " + longer_file + " has the fingerprint of " + s[0] +
               " but another part count, method or group order"}},
          Set{{longer_file, s[0], s[1]},
              {"cubepack: " + s[0] + " has the fingerprint of " + longer_file +
               " but another part count, method or group order"}},
          Set{{s[0], stopped, s[2]},
              {"cubepack: " + stopped + ": shard 1/3 holds ", " parts are missing: "}}}) {
        std::vector<std::string> args{"merge"};
        args.insert(args.end(), set.files.begin(), set.files.end());
        const ChildRun merged = run_cubepack(args);
        EXPECT_EQ(merged.status, 1) << merged.err;
        EXPECT_EQ(merged.out, "");
        for (const std::string& line : set.says)
            EXPECT_NE(merged.err.find(line), std::string::npos) << "wanted: " << line << "\ngot:\n"
                                                                << merged.err;
    }
}

// What the seals cannot catch, a count that was wrong when it was written (a faulty machine)
// or a file rewritten whole, --recount does: it counts parts again here and compares.
TEST_F(ShardMergeTest, RecountFindsWhatTheSealsCannot) {
    // The pentominoes in 6 x 10: 1647 parts, 2339 packings, counted in a blink.
    const std::string puzzle = std::string(CUBEPACK_PUZZLES_DIR) + "/pentominoes-6x10.txt";
    const std::vector<std::string> s = run_job_shards(3, {"--puzzle", puzzle}, "r");
    // Shard 2 with one part's count wrong, written whole by the writer, seals and all.
    journal::ShardResult wrong = journal::parse_shard_result(read_file(s[2]), s[2]);
    wrong.parts[0].packings += 1;
    const std::string wrong_file = path("wrong.json");
    write_file(wrong_file, journal::shard_result_text(wrong));
    const std::string part = std::to_string(wrong.parts[0].part);

    // Unchecked, the set adds up: one packing too many, with status 0.
    const ChildRun plain = run_cubepack({"merge", s[0], s[1], wrong_file});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(total_of(plain), 2339U + 1);

    // Every part recounted finds it, naming the part and the file.
    const std::vector<std::string> recount{"--recount", "100000", "--puzzle", puzzle, "-j", "2"};
    std::vector<std::string> args{"merge", s[0], s[1], wrong_file};
    args.insert(args.end(), recount.begin(), recount.end());
    const ChildRun caught = run_cubepack(args);
    EXPECT_EQ(caught.status, 1) << caught.err;
    EXPECT_EQ(caught.out, "");
    EXPECT_NE(caught.err.find("cubepack: --recount: part " + part + " has " +
                              std::to_string(wrong.parts[0].packings) + " packings in " +
                              wrong_file + " but " + std::to_string(wrong.parts[0].packings - 1) +
                              " counted again here\n"),
              std::string::npos)
        << caught.err;

    // A sound set passes; the seed is printed, and the same seed draws the same parts.
    args = {"merge",     s[0], s[1],       s[2],   "--json", "--seed", "7",
            "--recount", "5",  "--puzzle", puzzle, "-j",     "2"};
    const ChildRun first = run_cubepack(args);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "cubepack: recounting 5 of the " +
                             std::to_string(nlohmann::json::parse(first.out)["parts"].get<int>()) +
                             " parts, chosen by seed 7 (--seed 7 chooses them again)\n"
                             "cubepack: the 5 recounted parts agree\n");
    const auto drawn = nlohmann::json::parse(first.out)["recount"];
    EXPECT_EQ(drawn["seed"], 7);
    EXPECT_EQ(drawn["parts"].size(), 5U);
    EXPECT_EQ(nlohmann::json::parse(run_cubepack(args).out)["recount"], drawn);

    // Two parts swapped between shards 1 and 2: each part once, each file sound, but not the
    // deal; only the job, which --recount builds, knows it.
    journal::ShardResult one = journal::parse_shard_result(read_file(s[1]), s[1]);
    journal::ShardResult two = journal::parse_shard_result(read_file(s[2]), s[2]);
    std::swap(one.parts[0], two.parts[0]);
    const std::string one_file = path("one.json");
    const std::string two_file = path("two.json");
    write_file(one_file, journal::shard_result_text(one));
    write_file(two_file, journal::shard_result_text(two));
    const ChildRun swapped =
        run_cubepack({"merge", s[0], one_file, two_file, "--recount", "0", "--puzzle", puzzle});
    EXPECT_EQ(swapped.status, 1) << swapped.err;
    EXPECT_NE(swapped.err.find("cubepack: " + one_file + ": 1 part is not dealt to shard 1/3: " +
                               std::to_string(one.parts[0].part) + "\n"),
              std::string::npos)
        << swapped.err;

    // Options of another job are a usage error.
    const ChildRun other = run_cubepack({"merge", s[0], s[1], s[2], "--recount", "1", "--puzzle",
                                         std::string(CUBEPACK_PUZZLES_DIR) + "/soma-3x3x3.txt"});
    EXPECT_EQ(other.status, 2);
    EXPECT_EQ(first_line(other.err).rfind("cubepack: --recount: the job of these options ", 0), 0U)
        << other.err;
}

using MergeInputTest = ScratchFolder;

// Files that are not results: each stops merge with status 2 and one line naming the file
// and why, and the run reads on to name the others.
TEST_F(MergeInputTest, FilesThatAreNoResultsAreNamed) {
    const journal::JobIdentity job{0x00000000000000aaULL, 4, "symmetry-piece", 4};
    const std::string good = journal::shard_result_text({job, {0, 1}, 1.0, 2, {{0, 5, {}}}});
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const auto edited = [&](const std::string& from, const std::string& to) {
        return replaced(good, from, to);
    };
    const std::string header = journal::header_line({job, {0, 1}});
    const std::string p1 = journal::part_line({1, 3, {}});
    // A part's array as the file writes it, sealed.
    const auto part = [](std::uint32_t p, std::uint64_t packings) {
        return "[" + std::to_string(p) + ", " + std::to_string(packings) + ", \"" +
               journal::part_seal({p, packings, {}}) + "\"]";
    };
    const std::string p0 = part(0, 5);

    struct Bad {
        std::string name;
        std::string text;
        std::string says; // after "cubepack: FILE"
    };
    const std::vector<Bad> cases{
        {"words", "hello\n", ":1: neither a cubepack shard result nor a journal"},
        {"empty", "", ":1: neither a cubepack shard result nor a journal"},
        {"syntax", "{\n  \"format\": 1,\n  oops\n}\n", ":3: not valid JSON: "},
        {"array", "[1, 2]\n", ":1: neither a cubepack shard result nor a journal"},
        {"overflow", "{\"seconds\": 1E999}\n", ": not valid JSON: number overflow parsing '1E999'"},
        {"deep", "{\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
         ": not a cubepack shard result"},
        {"format", edited("cubepack-shard-result", "other"), ": not a cubepack shard result"},
        {"version", edited("\"version\": 5", "\"version\": 6"),
         ": version: 6; this program reads version 5"},
        {"older", edited("\"version\": 5", "\"version\": 1"),
         ": version: 1, written before shard results carried checksums; this program reads "
         "version 5 (merge the shard's journal, or count the shard again)"},
        {"older split", edited("\"version\": 5", "\"version\": 2"),
         ": version: 2, of an older split into other parts; this program reads version 5 "
         "(count the shard again)"},
        {"last split", edited("\"version\": 5", "\"version\": 4"),
         ": version: 4, of an older split into other parts; this program reads version 5 "
         "(count the shard again)"},
        {"fingerprint", edited("00000000000000aa", "AA"), ": fingerprint: not 16 lowercase hex"},
        {"method", edited("symmetry-piece", "guess"), ": unknown method 'guess'"},
        {"shard", edited("\"0/1\"", "\"1/1\""), ": shard: I must be below N"},
        {"no parts", edited("\"parts\"", "\"trap\""), ": parts: missing"},
        {"past the job", edited(p0, part(4, 5)), ": parts[0]: part 4 is past the job's 4"},
        {"negative", edited(p0, "[0, -5, \"0\"]"), ": parts[0]: not all whole numbers"},
        {"width", edited(p0, "[0, 5, 1, \"0\"]"),
         ": parts[0]: not an array of 2 whole numbers (part, packings) and a seal"},
        {"unsealed", edited(p0, "[0, 5]"), ": parts[0]: not an array of 2 whole numbers"},
        {"twice", edited(p0, p0 + ", " + p0), ": parts[1]: part 0 is listed twice"},
        {"too many", edited(p0, p0 + ", [1, 0], [2, 0], [3, 0], [3, 0]"),
         ": parts: 5 parts, shard 0/1 has only 4"},
        {"sum", edited("\"packings\": 5", "\"packings\": 6"),
         ": packings: 6, but the parts add up to 5"},
        // A part's count edited with the sum, as a hand would: its seal no longer fits.
        {"seal", replaced(edited("\"packings\": 5", "\"packings\": 6"), "[0, 5,", "[0, 6,"),
         ": parts[0]: part 0 does not match its seal: the file is damaged or was edited"},
        // A field each part's seal does not cover: the checksum over the whole does.
        {"checksum", edited("\"seconds\": 1.0", "\"seconds\": 1.5"),
         ": checksum: does not match the file's fields and parts"},
        {"no checksum", edited("\"checksum\"", "\"sum\""), ": checksum: missing"},
        {"workers", edited("\"workers\": 2", "\"workers\": 1025"),
         ": workers: not a whole number from 0 to 1024"},
        {"no workers", edited("\"workers\": 2", "\"workers\": 0"),
         ": workers: 0, but every run has a worker"},
        {"journal line", header + "p 1 3 #00000000\n" + p1, ":2: the checksum does not match"},
        {"journal twice", header + p1 + p1, ":3: part 1 is recorded twice"},
        {"journal range", header + journal::part_line({9, 3, {}}), ":2: part 9 is past"},
        {"journal fixed", header + journal::part_line({1, 3, {1, 1, 1}}), ":2: part 1 has 3 fixed"},
        {"journal long", header + std::string(5000, 'p') + "\n", ":2: a line of more than 2048"},
        {"journal workers", header + journal::run_line({1.0, journal::MaxWorkers + 1}) + p1,
         ":2: bad worker count"},
        {"journal header", "cubepack-journal 5 parts=4 #00000000\n", ":1: damaged header: "},
        // The header an older build wrote, checksum and all.
        {"old journal",
         "cubepack-journal 1 fingerprint=7c77bc65f60fb1b0 parts=594 method=symmetry-piece "
         "group=4 shard=0/1 #fdeacb07\n",
         ":1: journal format 1, this program writes 5: another cubepack's journal"},
        {"journal no workers", header + journal::run_line({1.0, 0}) + p1, ":2: bad worker count"},
        {"journal few fixed",
         journal::header_line({{0xaaULL, 4, "burnside", 4}, {0, 1}}) +
             journal::part_line({1, 3, {1}}),
         ":2: part 1 has 1 fixed counts, the method burnside wants 3"},
    };
    std::vector<std::string> args{"merge"};
    for (const Bad& c : cases) {
        std::string name = c.name;
        std::replace(name.begin(), name.end(), ' ', '-');
        args.push_back(path(name));
        write_file(args.back(), c.text);
    }
    // Too big to read: a sparse file of a shard result's size limit and one byte more, and a
    // journal far longer than its header's four parts can fill.
    args.push_back(path("huge"));
    write_file(args.back(), "{");
    std::filesystem::resize_file(args.back(), journal::MaxShardResultBytes + 1);
    args.push_back(path("long-journal"));
    write_file(args.back(), header + p1);
    std::filesystem::resize_file(args.back(), std::uint64_t{64} << 20);
    args.push_back(path("absent"));
    args.push_back(folder_);

    const ChildRun merged = run_cubepack(args);
    EXPECT_EQ(merged.status, 2);
    EXPECT_EQ(merged.out, "");
    const std::vector<std::string> lines = split_lines(merged.err);
    ASSERT_EQ(lines.size(), cases.size() + 4) << merged.err;
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(lines[i].rfind("cubepack: " + args[i + 1] + cases[i].says, 0), 0U)
            << cases[i].name << ": " << lines[i];
    const std::size_t k = cases.size();
    EXPECT_EQ(lines[k], "cubepack: " + path("huge") + ": 67108865 bytes, more than a shard " +
                            "result may hold");
    EXPECT_NE(lines[k + 1].find("more than a journal of its header can hold"), std::string::npos)
        << lines[k + 1];
    EXPECT_EQ(lines[k + 2].rfind("cubepack: cannot open " + path("absent") + ": ", 0), 0U)
        << lines[k + 2];
    EXPECT_EQ(lines[k + 3], "cubepack: " + folder_ + ": not a regular file");
}

// A header that claims the most parts a job may have is 113 bytes: what merge holds stays in
// proportion to the parts it read, so it names them missing within a small address space.
TEST_F(MergeInputTest, AClaimedPartCountTakesNoMemoryOfItsOwn) {
#ifdef CUBEPACK_TEST_SANITIZED
    GTEST_SKIP() << "a sanitizer reserves more address space than the limit";
#else
    const std::string journal = path("claims.journal");
    write_file(journal, journal::header_line(
                            {{0xaaULL, journal::MaxPartCount, "symmetry-piece", 4}, {0, 1}}));
    const ChildRun merged =
        run_child("sh", {"-c", "ulimit -v 60000 && exec \"$0\" merge \"$1\"", Cubepack, journal});
    EXPECT_EQ(merged.status, 1) << merged.err;
    EXPECT_NE(merged.err.find(": 16777216 of the job's 16777216 parts are missing: 0, 1, 2, 3, 4, "
                              "5, 6, 7, 8, 9 and 16777206 more\n"),
              std::string::npos)
        << merged.err;
#endif
}

// Each shard writes its own packings; together they are the whole list, each line once.
TEST(ListShardTest, TheShardsTogetherAreTheWholeList) {
    const ChildRun whole = run_cubepack({"list", "--items", "1", "-j", "2"});
    ASSERT_EQ(whole.status, 0);
    std::vector<std::string> expected = split_lines(whole.out);
    std::unordered_map<std::string, std::size_t> place;
    for (std::size_t k = 0; k < expected.size(); ++k) place[expected[k]] = k;
    ASSERT_EQ(place.size(), expected.size()); // no packing is listed twice
    std::vector<std::string> got;
    for (int i = 0; i < 3; ++i) {
        const ChildRun shard =
            run_cubepack({"list", "--items", "1", "-j", "2", "--shard", std::to_string(i) + "/3"});
        ASSERT_EQ(shard.status, 0) << shard.err;
        const std::vector<std::string> lines = split_lines(shard.out);
        EXPECT_GT(lines.size(), expected.size() / 6) << i; // a fair share, not all or none
        // In list order: the whole list's lines in the order they come there.
        std::vector<std::size_t> places;
        for (const std::string& line : lines) places.push_back(place.at(line));
        EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << i;
        got.insert(got.end(), lines.begin(), lines.end());
    }
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
}

// The whole list, once, in four shards under GNU parallel as docs/long-counts.md runs the
// count's, and read by two checks: from outside the search, every packing is an exact cover
// of the box by the twelve pieces and no two are copies of each other under the box's
// rotations, by the built-in puzzle's geometry and by its file's, which holds the file to the
// same packings by its own tables.
TEST_F(ShardMergeTest, TheListInFourShardsUnderGnuParallelChecksOutSlow) {
    if (std::system("parallel --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GNU parallel is not installed (tools/install-deps ci)";
    const std::string command = "parallel --halt now,fail=1 '" + std::string(Cubepack) +
                                " list -j 2 --shard {}/4 > " + path("shard-{}.txt") +
                                "' ::: 0 1 2 3";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::string lines;
    for (int i = 0; i < 4; ++i) {
        std::ifstream in(path("shard-" + std::to_string(i) + ".txt"), std::ios::binary);
        const std::string shard{std::istreambuf_iterator<char>(in), {}};
        EXPECT_FALSE(shard.empty()) << i;
        lines += shard;
    }
    const std::string puzzle = std::string(CUBEPACK_PUZZLES_DIR) + "/builtin-3x4x5.txt";
    for (const std::vector<std::string>& check :
         {std::vector<std::string>{"check"}, std::vector<std::string>{"check", "--puzzle", puzzle}}) {
        const ChildRun run = run_cubepack(check, with_stdin(lines));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "409963 lines read: 409963 valid, 0 invalid, 0 duplicates\n")
            << check.size();
    }
}

} // namespace
} // namespace cubepack::test
