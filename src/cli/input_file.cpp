// Plain POSIX reads, so that a directory or a device error is named by the system's reason.
#include "cli/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cubepack::cli {

InputFile::InputFile(const std::string& path) {
    // Standard input was not opened here, so owned_ stays false and the destructor leaves it open.
    if (path == "-") {
        name_ = StdinName;
        fd_ = STDIN_FILENO;
        return;
    }
    name_ = path;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        error_ = errno;
    else
        owned_ = true;
}

InputFile::~InputFile() {
    if (owned_) ::close(fd_);
}

std::string InputFile::error() const {
    return std::strerror(error_);
}

packing::ByteSource InputFile::source() {
    return [this](std::span<char> into) {
        for (;;) {
            const ssize_t got = ::read(fd_, into.data(), into.size());
            // A read of 0 bytes is the end of the input, passed on as an empty chunk without the
            // failure flag.
            if (got >= 0) return packing::ChunkRead{static_cast<std::size_t>(got), false};
            // A signal that interrupts the read before any data came is no error: read again.
            if (errno == EINTR) continue;
            error_ = errno;
            return packing::ChunkRead{0, true};
        }
    };
}

} // namespace cubepack::cli
