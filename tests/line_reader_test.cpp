// The line reader: line ends, a missing final newline, long lines, any chunk size, failures.
#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "packing/line_reader.h"

namespace cubepack::packing {
namespace {

// A line as the tests write it: its text, or "<too long: N>".
std::vector<std::string> lines_of(std::string_view input, std::size_t limit, std::size_t chunk) {
    LineReader reader(memory_source(input), limit, chunk);
    std::vector<std::string> out;
    std::uint64_t expected_number = 1;
    while (const auto line = reader.next()) {
        EXPECT_EQ(line->number, expected_number++);
        out.push_back(line->too_long ? "<too long: " + std::to_string(line->length) + ">"
                                     : std::string(line->text));
        if (!line->too_long) {
            EXPECT_EQ(line->length, line->text.size());
        }
    }
    EXPECT_FALSE(reader.failed());
    return out;
}

struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> lines;
};

// Every case holds for every chunk size: a line end or a "\r\n" split across two reads must
// not change a thing.
TEST(LineReader, SplitsLinesAlikeForEveryChunkSize) {
    using namespace std::string_literals;
    const std::vector<Case> cases{
        {"empty input", "", {}},
        {"one newline", "\n", {""}},
        {"plain lines", "ab\ncd\n", {"ab", "cd"}},
        {"no final newline", "ab\ncd", {"ab", "cd"}},
        {"CRLF", "ab\r\ncd\r\n", {"ab", "cd"}},
        {"CRLF, no final newline", "ab\r\ncd", {"ab", "cd"}},
        {"lone CR stays in the line", "a\rb\r\r\n", {"a\rb\r"}},
        {"empty lines", "\n\r\n\nx", {"", "", "", "x"}},
        {"NUL bytes stay", "a\0b\n\0"s, {"a\0b"s, "\0"s}},
        {"exactly at the limit", "12345678\n", {"12345678"}},
        {"at the limit with CRLF", "12345678\r\n", {"12345678"}},
        {"one over the limit", "123456789\nok\n", {"<too long: 9>", "ok"}},
        {"far over, unterminated", "ok\n" + std::string(100, 'x'), {"ok", "<too long: 100>"}},
    };
    constexpr std::size_t Limit = 8;
    for (std::size_t chunk : std::initializer_list<std::size_t>{1, 2, 3, 7, 64})
        for (const Case& c : cases)
            EXPECT_EQ(lines_of(c.input, Limit, chunk), c.lines) << c.what << ", chunk " << chunk;
}

// A megabyte without a line end is measured and dropped: the reader keeps at most the limit.
TEST(LineReader, MeasuresAMegabyteLineWithoutKeepingIt) {
    const std::string input = std::string(1 << 20, 'A') + "\nnext\n";
    EXPECT_EQ(lines_of(input, DefaultLineLimit, DefaultChunkSize),
              (std::vector<std::string>{"<too long: 1048576>", "next"}));
}

TEST(LineReader, StopsAtAFailedReadKeepingTheLinesBefore) {
    int reads = 0;
    LineReader reader(
        [&reads](std::span<char> into) {
            if (reads++ > 0) return ChunkRead{0, true};
            const std::string_view first = "one\ntw";
            std::copy(first.begin(), first.end(), into.begin());
            return ChunkRead{first.size(), false};
        },
        DefaultLineLimit, 64);
    const auto line = reader.next();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, "one");
    EXPECT_FALSE(reader.next()) << "the half line before the failure is not a line";
    EXPECT_TRUE(reader.failed());
    EXPECT_FALSE(reader.next());
}

} // namespace
} // namespace cubepack::packing
