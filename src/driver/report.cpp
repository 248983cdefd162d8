// Formatting of the result line.
#include "driver/report.h"

#include <cstdio>

namespace cubepack {

std::int32_t elapsed_milliseconds(Clock::time_point start, Clock::time_point end) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count();
    return static_cast<std::int32_t>(ms);
}

std::string format_result_line(std::uint32_t total, std::int32_t elapsed_ms) {
    constexpr std::int32_t MsPerSecond = 1000;
    constexpr std::int32_t MsPerMinute = 60 * MsPerSecond;
    constexpr std::int32_t MsPerHour = 60 * MsPerMinute;
    constexpr std::int32_t HoursPerDay = 24;
    constexpr std::int32_t SixtyMinutesOrSeconds = 60;

    const std::int32_t hours = (elapsed_ms / MsPerHour) % HoursPerDay;
    const std::int32_t minutes = (elapsed_ms / MsPerMinute) % SixtyMinutesOrSeconds;
    const std::int32_t seconds = (elapsed_ms / MsPerSecond) % SixtyMinutesOrSeconds;
    const std::int32_t millis = elapsed_ms % MsPerSecond;
    // No test before the division: a zero time yields the IEEE infinity or NaN.
    const double rate = static_cast<double>(total) / (static_cast<double>(elapsed_ms) * 0.001);

    // Longest line: a 10-digit total and a rate of at most 2^32 / 0.001 (13 integer digits).
    char line[128];
    const int n = std::snprintf(
        line, sizeof line, "%lu Solutions found. Elapsed time %02d:%02d:%02d.%03d.  %lf L/s\n",
        static_cast<unsigned long>(total), hours, minutes, seconds, millis, rate);
    return std::string(line, static_cast<std::size_t>(n));
}

} // namespace cubepack
