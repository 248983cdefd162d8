// An input of the front end, a named file or standard input, read in chunks with errors kept.
#pragma once

#include <string>
#include <string_view>

#include "packing/line_reader.h"

namespace cubepack::cli {

// How messages name standard input, which is also what the path "-" opens.
inline constexpr std::string_view StdinName = "<stdin>";

class InputFile {
public:
    // Opens path for reading; "-" is standard input. On failure is_open() is false and
    // error() says why.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    [[nodiscard]] bool is_open() const { return fd_ >= 0; }
    [[nodiscard]] const std::string& name() const { return name_; }
    // The system's reason for the last failure to open or read.
    [[nodiscard]] std::string error() const;

    // A source for a LineReader; it must not outlive this file.
    packing::ByteSource source();

private:
    std::string name_;
    int fd_ = -1;
    bool owned_ = false;
    int error_ = 0;
};

} // namespace cubepack::cli
