// Splits any byte stream into lines in bounded memory: long lines are measured, never stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cubepack::packing {

// What one read from a source gave: size bytes at the start of the span (0 at the end of the
// input), or a failure, after which the reader reads no more.
struct ChunkRead {
    std::size_t size = 0;
    bool failed = false;
};
using ByteSource = std::function<ChunkRead(std::span<char>)>;

// A source over bytes in memory, which must outlive it.
ByteSource memory_source(std::string_view bytes);

struct Line {
    std::uint64_t number = 0; // 1 for the first line
    std::string_view text;    // without its line end; empty when too long
    std::uint64_t length = 0; // bytes before the line end, counted on past the limit
    bool too_long = false;
};

inline constexpr std::size_t DefaultLineLimit = 4096;
inline constexpr std::size_t DefaultChunkSize = std::size_t{64} * 1024;

class LineReader {
public:
    // Contract: line_limit and chunk_size are at least 1. Memory stays at about
    // line_limit + chunk_size bytes whatever the input holds.
    explicit LineReader(ByteSource source, std::size_t line_limit = DefaultLineLimit,
                        std::size_t chunk_size = DefaultChunkSize);

    // Contract: the next line, or nothing at the end of the input or after a failed read.
    // A line ends at "\n" or "\r\n" or at the end of the input (so a missing final newline
    // loses nothing); any other byte, NUL and "\r" included, is part of the line. A line of
    // more than line_limit bytes comes back with too_long set and no text. The text stays
    // valid until the next call.
    std::optional<Line> next();

    // Whether the source reported a failure; the lines before it were delivered.
    [[nodiscard]] bool failed() const { return failed_; }

private:
    bool refill();
    void take(std::string_view piece);

    ByteSource source_;
    std::size_t limit_;
    std::vector<char> chunk_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool at_end_ = false;
    bool failed_ = false;
    std::uint64_t number_ = 0;
    std::string text_;
    std::uint64_t length_ = 0;
    bool too_long_ = false;
};

} // namespace cubepack::packing
