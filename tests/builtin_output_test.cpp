// The built-in job's output, byte for byte: the lines list writes and their order, show's
// drawings, check's messages and the journal a run records. The expected bytes are in pinned/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"

namespace cubepack::test {
namespace {

constexpr const char* Known = "AAABCFFFFHHFAJABCEBEEBHHJJJGCIGEEBKHGCJGCIGIIKKKDLLDDLDLLDKL";

std::string pinned(const char* name) {
    return read_file((std::filesystem::path(__FILE__).parent_path() / "pinned" / name).string());
}

// 64-bit FNV-1a, written out here so that a pinned hash is this file's own.
std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

// The first packings of the whole job, on one worker and on several.
TEST(BuiltInOutput, ListsTheFirstPackings) {
    for (const char* workers : {"1", "4"}) {
        const ChildRun run = run_cubepack({"list", "--limit", "3", "-j", workers});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, pinned("list-limit-3.txt")) << "-j " << workers;
        EXPECT_EQ(run.err, "");
    }
}

// Every packing of the first work item, in order: the order of the parts and of the search
// inside each. The hash stands for 13048 lines of 61 bytes.
TEST(BuiltInOutput, ListsTheFirstItemInItsOrder) {
    const ChildRun run = run_cubepack({"list", "--items", "1", "-j", "4"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.size(), std::size_t{13048} * 61);
    EXPECT_EQ(fnv1a(run.out), 0x0c5bd02f8bbc6865ULL);
}

TEST(BuiltInOutput, ShowsAPackingAsTextAndPicture) {
    const std::string svg = scratch_path("known.svg");
    const ChildRun plain = run_cubepack({"show", "--color", "never", Known, "--svg", svg});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, pinned("show-known.txt"));
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(read_file(svg), pinned("known.svg"));
    std::remove(svg.c_str());

    const ChildRun colour = run_cubepack({"show", "--color", "always", Known});
    EXPECT_EQ(colour.status, 0);
    EXPECT_EQ(colour.out, pinned("show-known-colour.txt"));

    const ChildRun listed =
        run_cubepack({"show", "--color", "never", "--items", "1", "-j", "2", "--index", "3"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out, pinned("show-index-3.txt"));
    EXPECT_EQ(listed.err, "");
}

// Valid lines, bad ones and repeats, the same and turned.
TEST(BuiltInOutput, ChecksValidInvalidAndRepeatedLines) {
    const ChildRun run = run_cubepack({"check"}, with_stdin(pinned("check-input.txt")));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, pinned("check-stdout.txt"));
    EXPECT_EQ(run.err, pinned("check-stderr.txt"));
}

// A journal names the job by its fingerprint and part count, and records each part by its
// number: a journal written before must still fit the job (until the job format changes, when
// the file's version refuses it; 2: the cells of a puzzle file are numbered the engine's way;
// 3: the split goes down by estimated work).
TEST(BuiltInOutput, RecordsTheSameJournal) {
    const std::string path = scratch_path("journal");
    const ChildRun run = run_cubepack({"count", "--items", "1", "-j", "2", "--journal", path});
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = split_lines(read_file(path));
    std::remove(path.c_str());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "cubepack-journal 5 fingerprint=dd6549bb06fef669 parts=3561 "
                        "method=symmetry-piece group=4 shard=0/1 #996fddd7");
    // The parts finish in any order; each one's line is the same. The last line holds the
    // run's time.
    std::vector<std::string> parts;
    for (const std::string& line : lines)
        if (line.starts_with("p ")) parts.push_back(line);
    std::sort(parts.begin(), parts.end());
    std::string joined;
    for (const std::string& p : parts) joined += p + '\n';
    EXPECT_EQ(parts.size(), 3561U);
    EXPECT_EQ(fnv1a(joined), 0xec2bc36cc01c4860ULL);
}

} // namespace
} // namespace cubepack::test
