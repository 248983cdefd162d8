// Standard output and its write errors.
#include "cli/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/command_line.h"

namespace cubepack::cli {

bool flush_output(std::string_view what) {
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
    const int error = errno;
    std::fprintf(stderr, "%s: cannot write %.*s: %s\n", ProgramName, static_cast<int>(what.size()),
                 what.data(), error != 0 ? std::strerror(error) : "write error");
    return false;
}

int write_output(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return flush_output("to standard output") ? ExitSuccess : ExitFailure;
}

} // namespace cubepack::cli
