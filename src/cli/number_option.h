// The check of a number given on the command line: plain digits, within the option's range.
#pragma once

#include <cstdint>
#include <string>

namespace CLI {
class Validator;
}

namespace cubepack::cli {

// Refuses what is not plain digits ("'abc' is not a whole number", "'-5' ..."), then what lies
// outside least to most ("'0' is not from 1 to 1024"); range names the range in that message
// when the bare bounds would not read well.
CLI::Validator whole_number(std::uint64_t least, std::uint64_t most, std::string range = {});

} // namespace cubepack::cli
