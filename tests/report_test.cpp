// Tests of the banner, the result line and the clock arithmetic behind its time fields.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "driver/report.h"

namespace cubepack {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

struct ParsedLine {
    unsigned long total = 0;
    long hours = 0;
    long minutes = 0;
    long seconds = 0;
    long millis = 0;
    double rate = 0.0;
};

// Reads a line of the shape "<total> Solutions found. Elapsed time hh:mm:ss.mmm.  <rate> L/s\n"
// back into numbers, character by character. The rate must be digits, a point and six
// digits unless any_rate is set (then any text without blanks, such as inf or nan).
class LineReader {
public:
    explicit LineReader(const std::string& line) : line_(line) {}

    bool read(ParsedLine& out, bool any_rate) {
        std::size_t total_digits = 0;
        if (!digits(0, out.total, total_digits) || total_digits == 0 || total_digits > 10)
            return false;
        unsigned long h = 0;
        unsigned long m = 0;
        unsigned long s = 0;
        unsigned long ms = 0;
        std::size_t n = 0;
        if (!(literal(" Solutions found. Elapsed time ") && digits(2, h, n) && literal(":") &&
              digits(2, m, n) && literal(":") && digits(2, s, n) && literal(".") &&
              digits(3, ms, n) && literal(".  ")))
            return false;
        out.hours = static_cast<long>(h);
        out.minutes = static_cast<long>(m);
        out.seconds = static_cast<long>(s);
        out.millis = static_cast<long>(ms);

        const std::string tail = " L/s\n";
        if (line_.size() < pos_ + tail.size() ||
            line_.compare(line_.size() - tail.size(), tail.size(), tail) != 0)
            return false;
        const std::string rate = line_.substr(pos_, line_.size() - tail.size() - pos_);
        if (rate.empty() || rate.find_first_of(" \n") != std::string::npos) return false;
        if (!any_rate) {
            const std::size_t point = rate.find('.');
            if (point == std::string::npos || point == 0 || rate.size() - point - 1 != 6)
                return false;
            for (std::size_t i = 0; i < rate.size(); ++i)
                if (i != point && !std::isdigit(static_cast<unsigned char>(rate[i]))) return false;
        }
        out.rate = std::strtod(rate.c_str(), nullptr);
        return true;
    }

private:
    // Exactly width digits, or as many as there are when width is 0.
    bool digits(std::size_t width, unsigned long& value, std::size_t& count) {
        value = 0;
        count = 0;
        while (pos_ < line_.size() && std::isdigit(static_cast<unsigned char>(line_[pos_])) &&
               (width == 0 || count < width)) {
            value = value * 10 + static_cast<unsigned long>(line_[pos_] - '0');
            ++pos_;
            ++count;
        }
        return width == 0 || count == width;
    }

    bool literal(const std::string& text) {
        if (line_.compare(pos_, text.size(), text) != 0) return false;
        pos_ += text.size();
        return true;
    }

    const std::string& line_;
    std::size_t pos_ = 0;
};

bool parse_line(const std::string& line, ParsedLine& out, bool any_rate = false) {
    return LineReader(line).read(out, any_rate);
}

// The reader itself must refuse lines that are off by one character.
TEST(LineReaderTest, AcceptsOnlyTheExactShape) {
    ParsedLine p;
    EXPECT_TRUE(parse_line("12 Solutions found. Elapsed time 01:02:03.004.  3.250000 L/s\n", p));
    EXPECT_EQ(p.total, 12U);
    EXPECT_EQ(p.hours * 10000000 + p.minutes * 100000 + p.seconds * 1000 + p.millis, 10203004);
    EXPECT_DOUBLE_EQ(p.rate, 3.25);
    for (const char* bad : {"12 Solutions found. Elapsed time 01:02:03.004. 3.250000 L/s\n",
                            "12 Solutions found. Elapsed time 1:02:03.004.  3.250000 L/s\n",
                            "12 Solutions found. Elapsed time 01:02:03.04.  3.250000 L/s\n",
                            "12 Solutions found. Elapsed time 01:02:03.004.  3.25 L/s\n",
                            "12 Solutions found. Elapsed time 01:02:03.004.  3.250000 L/s",
                            "-12 Solutions found. Elapsed time 01:02:03.004.  3.250000 L/s\n",
                            " Solutions found. Elapsed time 01:02:03.004.  3.250000 L/s\n"})
        EXPECT_FALSE(parse_line(bad, p)) << bad;
}

TEST(BannerTest, IsOneAddressLineFollowedByAnEmptyLine) {
    const std::string banner(Banner);
    ASSERT_GE(banner.size(), 3U);
    EXPECT_EQ(banner.find('\n'), banner.size() - 2)
        << "only the last two characters are line breaks";
    EXPECT_EQ(banner.substr(banner.size() - 2), "\n\n");
    EXPECT_NE(banner.find('@'), std::string::npos) << "the banner names a contact address";
    EXPECT_EQ(banner.find('%'), std::string::npos) << "the banner is plain text, not a format";
}

// The banner names the release series, the first two numbers of the version that
// cubepack --version prints in full: the two never disagree beyond the last number.
TEST(BannerTest, NamesTheSeriesOfTheProjectVersion) {
    const std::string version = CUBEPACK_PROJECT_VERSION;
    const std::string series = version.substr(0, version.find('.', version.find('.') + 1));
    EXPECT_EQ(std::string(Banner).rfind("cubepack " + series + " -- ", 0), 0U)
        << Banner << " against " << version;
}

struct LineCase {
    std::uint32_t total;
    std::int32_t elapsed_ms;
    const char* line;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.total << " in " << c.elapsed_ms << " ms";
}

class ResultLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ResultLineTest, MatchesTheExpectedLine) {
    const LineCase& c = GetParam();
    EXPECT_EQ(format_result_line(c.total, c.elapsed_ms), c.line);
}

// Expected lines worked out by hand from the field rules: h = ms / 3600000 mod 24,
// m = ms / 60000 mod 60, s = ms / 1000 mod 60, mmm = ms mod 1000, rate = total / seconds.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResultLineTest,
    ::testing::Values(
        LineCase{1000, 2000, "1000 Solutions found. Elapsed time 00:00:02.000.  500.000000 L/s\n"},
        LineCase{7, 3723004, "7 Solutions found. Elapsed time 01:02:03.004.  0.001880 L/s\n"},
        LineCase{0, 999, "0 Solutions found. Elapsed time 00:00:00.999.  0.000000 L/s\n"},
        LineCase{1, 60000, "1 Solutions found. Elapsed time 00:01:00.000.  0.016667 L/s\n"},
        // 25 hours: the hours field wraps at 24 and no day count is written.
        LineCase{90000, 90000000,
                 "90000 Solutions found. Elapsed time 01:00:00.000.  1.000000 L/s\n"},
        LineCase{3, 86400000, "3 Solutions found. Elapsed time 00:00:00.000.  0.000035 L/s\n"},
        LineCase{12, 86399999, "12 Solutions found. Elapsed time 23:59:59.999.  0.000139 L/s\n"},
        // The longest time the signed 32-bit millisecond count can hold: 596 h 31 m 23.647 s.
        LineCase{1, std::numeric_limits<std::int32_t>::max(),
                 "1 Solutions found. Elapsed time 20:31:23.647.  0.000000 L/s\n"},
        // Totals with the top bit set stay unsigned, in the count and in the rate.
        LineCase{2147483648U, 1000,
                 "2147483648 Solutions found. Elapsed time 00:00:01.000.  2147483648.000000 L/s\n"},
        LineCase{4294967295U, 1000,
                 "4294967295 Solutions found. Elapsed time 00:00:01.000.  4294967295.000000 L/s\n"},
        LineCase{
            4294967295U, 1,
            "4294967295 Solutions found. Elapsed time 00:00:00.001.  4294967295000.000000 L/s\n"},
        // A full run of the single-threaded program, as it printed it.
        LineCase{409963, 27350,
                 "409963 Solutions found. Elapsed time 00:00:27.350.  14989.506399 L/s\n"}),
    [](const ::testing::TestParamInfo<LineCase>& info_case) {
        // Negative numbers and the sign bit: names of letters and digits only.
        const auto digits = [](std::int64_t v) {
            return (v < 0 ? "Minus" : "") + std::to_string(v < 0 ? -v : v);
        };
        return "Total" + std::to_string(info_case.param.total) + "Ms" +
               digits(info_case.param.elapsed_ms);
    });

// Reads every line back and rebuilds the time and rate from its fields, over a spread of
// times that crosses every field boundary and wraps the hours several times.
TEST(ResultLineFieldsTest, ReadBackToTheElapsedTimeAndRate) {
    std::vector<std::int32_t> times{1,       59,      999,      1000,     59999,    60000,
                                    3599999, 3600000, 86399999, 86400000, 86400001, 2147483647};
    constexpr std::int64_t WideStep = 16777259;
    for (std::int64_t ms = 1; ms < std::numeric_limits<std::int32_t>::max(); ms += WideStep)
        times.push_back(static_cast<std::int32_t>(ms));
    for (std::int32_t ms = 1; ms < 200000; ms += 997) times.push_back(ms);

    const std::uint32_t totals[] = {0U, 1U, 409963U, 2147483648U, 4294967295U};
    constexpr long MsPerDay = 86400000;
    for (std::uint32_t total : totals) {
        for (std::int32_t ms : times) {
            const std::string line = format_result_line(total, ms);
            ParsedLine p;
            ASSERT_TRUE(parse_line(line, p)) << line;
            EXPECT_EQ(p.total, total) << line;
            EXPECT_LT(p.hours, 24) << line;
            EXPECT_LT(p.minutes, 60) << line;
            EXPECT_LT(p.seconds, 60) << line;
            const long rebuilt = ((p.hours * 60 + p.minutes) * 60 + p.seconds) * 1000 + p.millis;
            EXPECT_EQ(rebuilt, static_cast<long>(ms) % MsPerDay) << line;
            const double expected_rate =
                static_cast<double>(total) * 1000.0 / static_cast<double>(ms);
            EXPECT_NEAR(p.rate, expected_rate, 1e-6 + expected_rate * 1e-12) << line;
        }
    }
}

// No guard before the division: zero milliseconds gives the IEEE quotient and no trap.
TEST(ResultLineFieldsTest, ZeroTimeGivesANonFiniteRate) {
    struct ZeroCase {
        std::uint32_t total;
        bool nan;
    };
    for (const ZeroCase c : {ZeroCase{5, false}, ZeroCase{4294967295U, false}, ZeroCase{0, true}}) {
        const std::string line = format_result_line(c.total, 0);
        ParsedLine p;
        ASSERT_TRUE(parse_line(line, p, true)) << line;
        EXPECT_EQ(p.total, c.total) << line;
        EXPECT_EQ(p.hours + p.minutes + p.seconds + p.millis, 0) << line;
        if (c.nan) {
            EXPECT_TRUE(std::isnan(p.rate)) << line;
        } else {
            EXPECT_TRUE(std::isinf(p.rate)) << line;
            EXPECT_GT(p.rate, 0.0) << line;
        }
    }
}

struct ElapsedCase {
    const char* name;
    nanoseconds start_since_epoch;
    nanoseconds span;
    std::int32_t expected_ms;
};

void PrintTo(const ElapsedCase& c, std::ostream* os) {
    *os << c.name;
}

class ElapsedMillisecondsTest : public ::testing::TestWithParam<ElapsedCase> {};

TEST_P(ElapsedMillisecondsTest, SubtractsTimePointsAndTruncates) {
    const ElapsedCase& c = GetParam();
    const Clock::time_point start{std::chrono::duration_cast<Clock::duration>(c.start_since_epoch)};
    const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(c.span);
    EXPECT_EQ(elapsed_milliseconds(start, end), c.expected_ms);
}

// 300 days of uptime is far more milliseconds than 32 bits hold; only the difference counts.
constexpr nanoseconds LongUptime = std::chrono::hours(24 * 300);

INSTANTIATE_TEST_SUITE_P(
    Cases, ElapsedMillisecondsTest,
    ::testing::Values(
        ElapsedCase{"Whole", nanoseconds(0), milliseconds(1234), 1234},
        ElapsedCase{"SubMillisecondTruncated", nanoseconds(0),
                    milliseconds(1234) + nanoseconds(999999), 1234},
        ElapsedCase{"UnderOneMillisecond", nanoseconds(0), nanoseconds(999999), 0},
        ElapsedCase{"Zero", nanoseconds(0), nanoseconds(0), 0},
        ElapsedCase{"LongUptime", LongUptime, milliseconds(1234), 1234},
        // 0.9 ms into a millisecond plus 1234.2 ms: rounding each reading first would give 1235.
        ElapsedCase{"SubtractedBeforeTruncating", LongUptime + nanoseconds(900000),
                    milliseconds(1234) + nanoseconds(200000), 1234},
        ElapsedCase{"LongestSpan", LongUptime,
                    milliseconds(std::numeric_limits<std::int32_t>::max()),
                    std::numeric_limits<std::int32_t>::max()}),
    [](const ::testing::TestParamInfo<ElapsedCase>& param_info) {
        return std::string(param_info.param.name);
    });

// Two real readings taken around a pause come out at least as long as the pause.
TEST(ElapsedMillisecondsClockTest, RealReadingsCoverAPause) {
    const Clock::time_point start = Clock::now();
    const Clock::time_point until = start + milliseconds(20);
    while (Clock::now() < until) {
    }
    const std::int32_t ms = elapsed_milliseconds(start, Clock::now());
    EXPECT_GE(ms, 20);
    EXPECT_LT(ms, 60000);
}

} // namespace
} // namespace cubepack
