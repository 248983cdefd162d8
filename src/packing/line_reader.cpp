// The line reader: a fixed chunk buffer and one line kept only up to its limit.
#include "packing/line_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace cubepack::packing {

ByteSource memory_source(std::string_view bytes) {
    auto rest = std::make_shared<std::string_view>(bytes);
    return [rest](std::span<char> into) {
        const std::size_t n = std::min(into.size(), rest->size());
        std::copy_n(rest->data(), n, into.data());
        rest->remove_prefix(n);
        return ChunkRead{n, false};
    };
}

LineReader::LineReader(ByteSource source, std::size_t line_limit, std::size_t chunk_size)
    : source_(std::move(source)), limit_(std::max<std::size_t>(line_limit, 1)),
      chunk_(std::max<std::size_t>(chunk_size, 1)) {
    // One byte more than the limit, for a "\r" that turns out to belong to the line end.
    text_.reserve(limit_ + 1);
}

bool LineReader::refill() {
    if (at_end_) return false;
    const ChunkRead got = source_(std::span<char>(chunk_));
    if (got.failed) failed_ = true;
    if (got.failed || got.size == 0) {
        at_end_ = true;
        return false;
    }
    pos_ = 0;
    end_ = std::min(got.size, chunk_.size());
    return true;
}

void LineReader::take(std::string_view piece) {
    length_ += piece.size();
    if (too_long_) return;
    if (text_.size() + piece.size() > limit_ + 1) {
        too_long_ = true;
        text_.clear();
        return;
    }
    text_.append(piece);
}

std::optional<Line> LineReader::next() {
    text_.clear();
    length_ = 0;
    too_long_ = false;
    bool started = false;
    for (;;) {
        if (pos_ == end_ && !refill()) {
            // The input ended: a last line without its newline still counts, unless the
            // read failed under it.
            if (!started || failed_) return std::nullopt;
            break;
        }
        started = true;
        const char* from = chunk_.data() + pos_;
        const auto* newline = static_cast<const char*>(std::memchr(from, '\n', end_ - pos_));
        const std::size_t size = newline ? static_cast<std::size_t>(newline - from) : end_ - pos_;
        take({from, size});
        pos_ += size;
        if (newline) {
            ++pos_;
            break;
        }
    }
    if (!too_long_ && !text_.empty() && text_.back() == '\r') {
        text_.pop_back();
        --length_;
    }
    if (text_.size() > limit_) {
        too_long_ = true;
        text_.clear();
    }
    return Line{++number_, too_long_ ? std::string_view{} : std::string_view{text_}, length_,
                too_long_};
}

} // namespace cubepack::packing
