// The failure of a file or argument from outside, which the commands report with status 2.
#pragma once

#include <stdexcept>

namespace cubepack::journal {

// The message names the file (and line) and says why; it is shown as it is.
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace cubepack::journal
