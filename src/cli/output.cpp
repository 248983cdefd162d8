// Standard output and its write errors.
#include "cli/output.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/command_line.h"

namespace cubepack::cli {
namespace {

// Writes a command's result through stdio and sorts the write errors: EPIPE sets this flag without
// a message, others are reported on standard error. write_output then reads the flag to choose
// between a quiet exit and a failure status.
std::atomic<bool> reader_gone{false};

} // namespace

void report_write_error(int error, std::string_view what) {
    if (error == EPIPE) {
        reader_gone = true;
        return;
    }
    std::fprintf(stderr, "%s: cannot write %.*s: %s\n", ProgramName, static_cast<int>(what.size()),
                 what.data(), error != 0 ? std::strerror(error) : "write error");
}

bool flush_output(std::string_view what) {
    // Cleared so that an error already marked on the stream is not reported with a stale errno; 0
    // prints as "write error".
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
    report_write_error(errno, what);
    return false;
}

bool output_reader_gone() {
    return reader_gone;
}

int write_output(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (flush_output("to standard output")) return ExitSuccess;
    if (output_reader_gone()) {
        // _Exit need not flush open streams, so standard error is flushed first.
        std::fflush(stderr);
        std::_Exit(ExitSuccess);
    }
    return ExitFailure;
}

} // namespace cubepack::cli
