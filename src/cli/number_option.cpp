// Checking a number given on the command line.
#include "cli/number_option.h"

#include <CLI/CLI.hpp>

#include <charconv>

namespace cubepack::cli {

// Builds the check that an option runs on its text: an empty string returned means that the text
// passes, and any other string is the error message.
CLI::Validator whole_number(std::uint64_t least, std::uint64_t most, std::string range) {
    if (range.empty()) range = "from " + std::to_string(least) + " to " + std::to_string(most);
    return CLI::Validator(
        [least, most, range](const std::string& text) -> std::string {
            std::uint64_t value = 0;
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), value);
            const bool digits =
                !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
            // Tested before the range, so that -5 is refused as no whole number, while
            // 18446744073709551616 (2^64), all digits, overflows from_chars and gets the range
            // message.
            if (!digits) return "'" + text + "' is not a whole number";
            if (error != std::errc{} || end != text.data() + text.size() || value < least ||
                value > most)
                return "'" + text + "' is not " + range;
            return {};
        },
        "");
}

} // namespace cubepack::cli
