// `cubepack info` end to end: the facts of a few puzzles against values known apart from the
// engine, and against what a count of the same job reports.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"

namespace cubepack::test {
namespace {

std::string example(const std::string& name) {
    return std::string(CUBEPACK_PUZZLES_DIR) + "/" + name;
}

// One piece type's facts, where they are known apart from the engine.
struct KnownPiece {
    const char* name;
    int copies;
    int orientations;
    int placements; // -1: not checked
};

struct InfoCase {
    const char* file; // empty: the built-in puzzle
    int cells;
    int board_words;
    const char* method;
    int group_order;
    bool reflections;
    bool has_pivot;
    const char* pieces_left;
    std::vector<KnownPiece> pieces;
    int parts = -1;               // of the whole job, where known; -1: not checked
    std::vector<std::string> job; // options that keep the count short, for info and count
};

void PrintTo(const InfoCase& c, std::ostream* out) {
    *out << (*c.file == '\0' ? "the built-in puzzle" : c.file);
}

nlohmann::json piece_named(const nlohmann::json& info, const std::string& name) {
    for (const auto& p : info.at("pieces"))
        if (p.at("name") == name) return p;
    return nullptr;
}

class InfoTest : public testing::TestWithParam<InfoCase> {};

TEST_P(InfoTest, SaysWhatTheCountDoes) {
    const InfoCase& c = GetParam();
    std::vector<std::string> puzzle;
    if (*c.file != '\0') puzzle = {"--puzzle", example(c.file)};
    std::vector<std::string> args{"info", "--json"};
    args.insert(args.end(), puzzle.begin(), puzzle.end());
    if (c.parts >= 0) {
        const ChildRun whole = run_cubepack(args);
        ASSERT_EQ(whole.status, 0) << whole.err;
        EXPECT_EQ(nlohmann::json::parse(whole.out).at("parts"), c.parts);
    }
    puzzle.insert(puzzle.end(), c.job.begin(), c.job.end());
    args.insert(args.end(), c.job.begin(), c.job.end());
    const ChildRun run = run_cubepack(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const nlohmann::json info = nlohmann::json::parse(run.out);

    EXPECT_EQ(info.at("cells"), c.cells);
    EXPECT_EQ(info.at("board_words"), c.board_words);
    EXPECT_EQ(info.at("method"), c.method);
    EXPECT_EQ(info.at("group_order"), c.group_order);
    EXPECT_EQ(info.at("reflections"), c.reflections);
    EXPECT_EQ(!info.at("pivot").is_null(), c.has_pivot);
    EXPECT_EQ(info.at("pieces_left"), c.pieces_left);
    for (const KnownPiece& k : c.pieces) {
        const nlohmann::json p = piece_named(info, k.name);
        ASSERT_FALSE(p.is_null()) << k.name;
        EXPECT_EQ(p.at("copies"), k.copies) << k.name;
        EXPECT_EQ(p.at("orientations"), k.orientations) << k.name;
        if (k.placements >= 0) {
            EXPECT_EQ(p.at("placements"), k.placements) << k.name;
        }
    }
    // No placement of a symmetry piece stays put under any map of the group but the identity,
    // so its placements fall into classes of the group's order each.
    if (!info.at("symmetry_piece").is_null()) {
        const nlohmann::json s = piece_named(info, info.at("symmetry_piece"));
        EXPECT_EQ(s.at("filed_placements").get<int>() * c.group_order,
                  s.at("placements").get<int>());
    }
    // The one-core time brackets its own figure, and is an upper one exactly where the search
    // below the split takes the fewest fits first or counts through the memo.
    const nlohmann::json& seconds = info.at("estimated_seconds");
    EXPECT_GT(seconds.at("value").get<double>(), 0.0);
    EXPECT_LT(seconds.at("low").get<double>(), seconds.at("value").get<double>());
    EXPECT_GT(seconds.at("high").get<double>(), seconds.at("value").get<double>());
    EXPECT_EQ(seconds.at("upper_bound"),
              info.at("target") == "fewest-fits" || !info.at("completion_memo").is_null());
    // Without a pivot the empty board is the one work item.
    if (!c.has_pivot) {
        EXPECT_EQ(info.at("work_items"), 1);
    }

    // A count of the same job, through a journal, names the same job.
    const std::string journal = scratch_path("info.journal");
    std::vector<std::string> count{"count", "-j", "4", "--json", "--journal", journal};
    count.insert(count.end(), puzzle.begin(), puzzle.end());
    const ChildRun counted = run_cubepack(count);
    std::filesystem::remove(journal);
    ASSERT_EQ(counted.status, 0) << counted.err;
    const nlohmann::json out = nlohmann::json::parse(counted.out);
    for (const char* key : {"parts", "fingerprint", "method", "group_order", "reflections"})
        EXPECT_EQ(info.at(key), out.at(key)) << key;

    // The human form says the same in its sections.
    std::vector<std::string> human{"info"};
    human.insert(human.end(), puzzle.begin(), puzzle.end());
    const ChildRun text = run_cubepack(human);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("fingerprint   " + info.at("fingerprint").get<std::string>() + "\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find(", " + std::to_string(info.at("parts").get<int>()) + " part"),
              std::string::npos)
        << text.out;
    EXPECT_EQ(text.out.find("\nmemo ") == std::string::npos, info.at("completion_memo").is_null())
        << text.out;
}

// The memo of late-stage boards is named where a count keeps one, by Burnside's lemma too
// (its identity's count), and not for a job of a few hundred nodes.
TEST(InfoMemoTest, NamesTheMemoWhereACountKeepsOne) {
    for (const auto& [file, memo] : {std::pair{"trominoes-3x3x8.txt", true},
                                     std::pair{"dominoes-3x22.txt", true},
                                     std::pair{"dominoes-2x2x3.txt", false}}) {
        const ChildRun run = run_cubepack({"info", "--json", "--puzzle", example(file)});
        ASSERT_EQ(run.status, 0) << run.err;
        const nlohmann::json info = nlohmann::json::parse(run.out);
        EXPECT_EQ(info.at("method"), "burnside") << file;
        EXPECT_EQ(!info.at("completion_memo").is_null(), memo) << file;
        if (memo) {
            EXPECT_EQ(info.at("completion_memo").at("bytes_per_worker").get<std::uint64_t>(),
                      16 * info.at("completion_memo").at("slots").get<std::uint64_t>())
                << file;
        }
    }
}

// Placements counted by hand: a domino lies along x, y or z of the 2 x 2 x 3 box in 6 + 6 + 8
// ways, and along the 3 x 22 strip in 3 x 21 + 2 x 22; the built-in K (2 x 2 x 1) has 3
// orientations and 40 places, its 40 work items. Each heptomino of the 24 x 16 drawing fits
// its own pocket only (see the file), so they are put down first and the job is the 2 x 24
// strip on one word, where a domino lies in 23 x 2 + 24 ways and no piece but the dominoes
// is left to pivot on. A tromino lies in the 3 x 3 x 8 box along x or y in 24 ways each, and
// along z in 3 x 3 x 6. The built-in job's count is kept to its first work item.
// clang-format off
const std::vector<InfoCase> InfoCases = {
    {"", 60, 1, "symmetry-piece", 4, false, true, "graph",
     {{"K", 1, 3, 40}, {"G", 1, 24, -1}}, -1, {"--items", "1"}},
    {"dominoes-2x2x3.txt", 12, 1, "burnside", 8, false, false, "graph",
     {{"D", 6, 3, 20}}, -1, {}},
    {"soma-3x3x3-mirror.txt", 27, 1, "burnside", 48, true, true, "graph",
     {{"V", 1, 12, -1}, {"T", 1, 12, -1}}, -1, {}},
    {"dominoes-3x22.txt", 66, 2, "burnside", 4, false, false, "graph",
     {{"D", 33, 3, 107}}, -1, {}},
    {"heptominoes-24x16.txt", 195, 1, "burnside", 1, false, false, "graph",
     {{"A", 1, 24, 1}, {"F", 1, 6, 1}, {"d", 24, 3, 70}}, -1, {}},
    {"trominoes-3x3x8.txt", 72, 2, "all", 8, false, false, "graph",
     {{"I", 23, 3, 102}, {"M", 3, 1, 72}}, -1, {"--all"}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Puzzles, InfoTest, testing::ValuesIn(InfoCases),
                         [](const testing::TestParamInfo<InfoCase>& param) {
                             std::string name =
                                 *param.param.file == '\0' ? "builtin" : param.param.file;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// The fingerprints that journals and shard results of whole jobs carry, as the builds before
// wrote them: a change here would refuse every journal and shard of that job written so far.
// A test's partial job of the first item is another split, with a fingerprint of its own.
TEST(InfoFingerprintTest, WholeJobsKeepTheirFingerprints) {
    const auto fingerprint_of = [](std::vector<std::string> args) {
        args.insert(args.begin(), {"info", "--json"});
        const ChildRun run = run_cubepack(args);
        EXPECT_EQ(run.status, 0) << run.err;
        return nlohmann::json::parse(run.out).at("fingerprint").get<std::string>();
    };
    const std::pair<std::vector<std::string>, const char*> jobs[] = {
        {{}, "7e265f306ab4ad15"},
        {{"--all"}, "cb8d8696037dedb0"},
        {{"--puzzle", example("pentominoes-6x10.txt")}, "ee6527ed89ad1d53"},
        {{"--puzzle", example("soma-3x3x3-mirror.txt")}, "cfdc6a1d5b7a120c"},
        {{"--puzzle", example("trominoes-3x3x8.txt"), "--all"}, "8b4066ac614d580f"},
    };
    for (const auto& [args, fingerprint] : jobs)
        EXPECT_EQ(fingerprint_of(args), fingerprint) << testing::PrintToString(args);
    EXPECT_NE(fingerprint_of({"--items", "1"}), "7e265f306ab4ad15");
}

TEST(InfoErrorsTest, ABadPuzzleIsOneLineAndAUsageError) {
    const ChildRun bad = run_cubepack({"info", "--puzzle", "-"}, with_stdin("box 2 1\n"));
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err.rfind("<stdin>:1: ", 0), 0U) << bad.err;
    EXPECT_EQ(split_lines(bad.err).size(), 1U) << bad.err;

    const std::string file = scratch_path("bad.txt");
    write_file(file, "box 2 1 1\npiece D : 0,0,0 2,0,0\n");
    const ChildRun torn = run_cubepack({"info", "--json", "--puzzle", file});
    std::filesystem::remove(file);
    EXPECT_EQ(torn.status, 2);
    EXPECT_EQ(torn.out, "");
    EXPECT_EQ(torn.err.rfind(file + ":2: ", 0), 0U) << torn.err;
    EXPECT_EQ(split_lines(torn.err).size(), 1U) << torn.err;

    const ChildRun missing = run_cubepack({"info", "--puzzle", file});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err.rfind(file + ": ", 0), 0U) << missing.err;
}

// show reads its packings from standard input when none are given: the puzzle cannot come
// from there too.
TEST(InfoErrorsTest, ShowRefusesThePuzzleAndThePackingsBothOnStandardInput) {
    const ChildRun both = run_cubepack({"show", "--puzzle", "-"}, with_stdin("box 2 1 1\n"));
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.out, "");
    EXPECT_EQ(first_line(both.err),
              "cubepack: standard input cannot hold both the puzzle (--puzzle -) and the "
              "packings: give the packings as arguments, or name a puzzle file");
}

} // namespace
} // namespace cubepack::test
