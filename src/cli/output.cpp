// Standard output and its write errors.
#include "cli/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/command_line.h"

namespace cubepack::cli {

int write_output(std::string_view text) {
    errno = 0;
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return ExitSuccess;
    const int error = errno;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", ProgramName,
                 error != 0 ? std::strerror(error) : "write error");
    return ExitFailure;
}

} // namespace cubepack::cli
