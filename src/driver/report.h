// The program's banner, its clock readings and the result line.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace cubepack {

// Output lines 1 and 2: a contact address and an empty line.
inline constexpr std::string_view Banner =
    "cubepack 1.0 -- results and questions to cubepack@example.org\n\n";

using Clock = std::chrono::steady_clock;

// Milliseconds from start to end, narrowed to the signed 32-bit value the report uses.
// The readings are subtracted as time points, so a long uptime cannot wrap them.
std::int32_t elapsed_milliseconds(Clock::time_point start, Clock::time_point end);

// The result line, newline included:
// "<total> Solutions found. Elapsed time hh:mm:ss.mmm.  <rate> L/s". Hours wrap at 24;
// the rate is total / seconds in double precision with no guard, so 0 ms gives inf or nan.
std::string format_result_line(std::uint32_t total, std::int32_t elapsed_ms);

} // namespace cubepack
