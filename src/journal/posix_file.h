// What the journal's reader and writer share about POSIX files: the reason of a failed call,
// and a descriptor closed when its scope ends.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace cubepack::journal {

// Why the last system call failed, for a message.
inline std::string system_reason() {
    return std::strerror(errno);
}

// Closes the descriptor unless it was handed on (set to -1).
struct FdGuard {
    int fd = -1;
    explicit FdGuard(int handle) : fd(handle) {}
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    ~FdGuard() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace cubepack::journal
