// Tests of the provenance: every field present, the host's readers on awkward files, --version.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "sanitized_build.h"
#include "cli/cpu_affinity.h"
#include "cli/provenance.h"

namespace cubepack::cli {
namespace {

// The keys come back in the order the object stores them. ordered_json keeps insertion order,
// where plain nlohmann::json would sort them by name, so comparing this list with an expected one
// checks the field order as well as the names.
std::vector<std::string> keys_of(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

// Exactly the documented fields, in the documented order, none of them blank.
TEST(Provenance, JsonHoldsEveryFieldWithAValue) {
    const nlohmann::ordered_json json = provenance_json(read_host_provenance());
    ASSERT_TRUE(json.is_object());
    // The key lists are asserted before anything is read by key, because at() throws on a missing
    // key; this way a wrong shape stops the test with the whole document printed.
    ASSERT_EQ(keys_of(json), (std::vector<std::string>{"build", "host"})) << json.dump(2);
    const nlohmann::ordered_json& build = json.at("build");
    const nlohmann::ordered_json& host = json.at("host");
    ASSERT_EQ(keys_of(build), (std::vector<std::string>{"version", "source", "compiler",
                                                        "build_type", "flags", "architecture"}))
        << json.dump(2);
    ASSERT_EQ(keys_of(host), (std::vector<std::string>{"cpu_model", "cpus_available", "os",
                                                       "os_release", "distribution"}))
        << json.dump(2);
    // The list holds pointers because a braced list of the objects themselves would copy both.
    for (const auto* object : {&build, &host})
        for (const auto& item : object->items()) {
            // This is the one numeric field. It would fail the string check, so it is tested by
            // itself below.
            if (item.key() == "cpus_available") continue;
            ASSERT_TRUE(item.value().is_string()) << item.key();
            EXPECT_FALSE(item.value().get<std::string>().empty()) << item.key();
        }
    EXPECT_EQ(build.at("version"), CUBEPACK_PROJECT_VERSION);

    const nlohmann::ordered_json& cpus = host.at("cpus_available");
    ASSERT_TRUE(cpus.is_number_integer());
    EXPECT_GE(cpus.get<int>(), 1);
    // The expected count comes from a second call, so this relies on the CPUs open to the process
    // staying the same between the two.
    EXPECT_EQ(cpus.get<int>(), available_cpus());
}

// A sanitizer build must say so in its flags, or a benchmark figure from it could pass for
// an optimised build's.
TEST(Provenance, FlagsNameTheSanitizerOfThisBuild) {
    const std::string& flags = build_provenance().flags;
#ifdef CUBEPACK_TEST_SANITIZED
    EXPECT_NE(flags.find("-fsanitize="), std::string::npos) << flags;
#else
    EXPECT_EQ(flags.find("-fsanitize="), std::string::npos) << flags;
#endif
}

TEST(Provenance, VersionTextIsFourLinesLedByTheVersion) {
    const std::string text = version_text();
    const std::string first = text.substr(0, text.find('\n'));
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the line begins with this prefix.
    EXPECT_EQ(first.rfind(std::string("cubepack ") + CUBEPACK_PROJECT_VERSION + " (", 0), 0U)
        << first;
    EXPECT_EQ(first.back(), ')') << first;
    EXPECT_NE(first.find(build_provenance().source), std::string::npos) << first;
    // Three newlines separate four lines, provided that the text does not end with one, which the
    // next check settles.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
    EXPECT_NE(text.back(), '\n') << "CLI11 ends the line itself";
    EXPECT_NE(text.find("compiler: " + build_provenance().compiler), std::string::npos) << text;
    EXPECT_NE(text.find(build_provenance().architecture), std::string::npos) << text;
}

struct ReaderCase {
    const char* name;
    std::string file;
    std::string expected;
};
// googletest finds this overload by the argument's type and prints the case's name in place of its
// contents, which for one case run to three million characters.
void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << c.name;
}

// The two readers have separate suites over the same case type, so each runs only on its own table
// of files.
class CpuModelTest : public ::testing::TestWithParam<ReaderCase> {};
class PrettyNameTest : public ::testing::TestWithParam<ReaderCase> {};

// Whatever the file holds, the field is short printable UTF-8 that JSON can carry.
void expect_printable_field(const std::string& field) {
    EXPECT_FALSE(field.empty());
    // The limit counts bytes, not characters.
    EXPECT_LE(field.size(), 200U);
    // With its default settings dump() throws on invalid UTF-8, so this line is the encoding
    // check.
    EXPECT_NO_THROW((void)nlohmann::json(field).dump()) << field;
    // Without the cast, bytes of multi-byte characters would be negative where char is signed, and
    // would fail as control bytes.
    for (const char c : field)
        EXPECT_GE(static_cast<unsigned char>(c), 0x20) << "control byte in " << field;
}

TEST_P(CpuModelTest, ReadsTheModelName) {
    std::istringstream in(GetParam().file);
    const std::string model = cpu_model_from(in);
    EXPECT_EQ(model, GetParam().expected);
    expect_printable_field(model);
}

TEST_P(PrettyNameTest, ReadsThePrettyName) {
    std::istringstream in(GetParam().file);
    const std::string name = pretty_name_from(in);
    EXPECT_EQ(name, GetParam().expected);
    expect_printable_field(name);
}

// googletest builds test names from this, so case names must be unique within a table and use only
// letters and digits.
std::string case_name(const ::testing::TestParamInfo<ReaderCase>& param_info) {
    return param_info.param.name;
}

const std::string LongModel(300, 'x');

// The first "model name" wins, and the shorter key "model" before it must not match. Each refused
// byte becomes one question mark: the overlong pair and the three-byte surrogate give five, and
// the C1 control gives two although its encoding is well formed. That literal is split because the
// hex escape would otherwise take in the following digit 1.
INSTANTIATE_TEST_SUITE_P(
    Files, CpuModelTest,
    ::testing::Values(
        ReaderCase{"X86",
                   "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\n"
                   "model\t\t: 85\nmodel name\t: Intel(R) Xeon(R) Gold 6230 CPU @ 2.10GHz\n"
                   "processor\t: 1\nmodel name\t: second\n",
                   "Intel(R) Xeon(R) Gold 6230 CPU @ 2.10GHz"},
        ReaderCase{"NoModelName", "processor\t: 0\nBogoMIPS\t: 50.00\nCPU part\t: 0xd0c\n",
                   "unknown"},
        ReaderCase{"EmptyFile", "", "unknown"},
        ReaderCase{"EmptyValue", "model name\t:   \n", "unknown"},
        ReaderCase{"BlanksFolded", "model name :   Intel(R)   Core(TM)\t i7  \n",
                   "Intel(R) Core(TM) i7"},
        ReaderCase{"LastLineUnterminated", "model name: Last", "Last"},
        ReaderCase{"EscapesAndBadBytes", "model name: A\x1b[2J\x07 B\xff\xc3\n", "A?[2J? B??"},
        ReaderCase{"C1ControlRefused",
                   "model name: x\xc2\x9b"
                   "1m\n",
                   "x??1m"},
        ReaderCase{"Utf8Kept", "model name: Cortex\xe2\x84\xa2 \xf0\x9f\x98\x80\n",
                   "Cortex\xe2\x84\xa2 \xf0\x9f\x98\x80"},
        ReaderCase{"OverlongAndSurrogateRefused", "model name: \xc0\xaf\xed\xa0\x80\n", "?????"},
        ReaderCase{"LongValueCut", "model name: " + LongModel + "\n", std::string(200, 'x')},
        // Reading stops at the file bound, here before the field.
        ReaderCase{"HugeLineBeforeTheField", std::string(3'000'000, 'y') + "\nmodel name: late\n",
                   "unknown"}),
    case_name);

// The key must match whole, so neither NAME nor PRETTY_NAMES counts. Either kind of surrounding
// quote is removed, a backslash before an inner quote is dropped, and a value left empty reads as
// unknown, like an absent one.
INSTANTIATE_TEST_SUITE_P(
    Files, PrettyNameTest,
    ::testing::Values(
        ReaderCase{"Debian",
                   "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
                   "Debian GNU/Linux 12 (bookworm)"},
        ReaderCase{"SingleQuoted", "PRETTY_NAME='Alpine Linux v3.19'\n", "Alpine Linux v3.19"},
        ReaderCase{"Unquoted", "ID=arch\nPRETTY_NAME=Arch\n", "Arch"},
        ReaderCase{"EscapedQuote", "PRETTY_NAME=\"The \\\"best\\\" one\"\n", "The \"best\" one"},
        ReaderCase{"Absent", "NAME=Linux\nID=linux\n", "unknown"},
        ReaderCase{"OnlyAPrefix", "PRETTY_NAMES=\"not this\"\n", "unknown"},
        ReaderCase{"EmptyQuotes", "PRETTY_NAME=\"\"\n", "unknown"}),
    case_name);

} // namespace
} // namespace cubepack::cli
