// Reading the host's provenance, and both halves as JSON and as the --version text.
#include "cli/provenance.h"

#include <sys/utsname.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <fstream>
#include <initializer_list>
#include <string_view>

#include "cli/cpu_affinity.h"
#include "cli/recorded_build.h"

namespace cubepack::cli {
namespace {

constexpr std::string_view Unknown = "unknown";

// Bounds on what is read from a host file: a longer line is cut, a longer file is read
// only this far, and a field is kept to a length that fits a line of a report.
constexpr std::size_t MaxLineBytes = 4096;
constexpr std::size_t MaxFileBytes = std::size_t{1} << 20;
constexpr std::size_t MaxFieldBytes = 200;

// One line without its line break into `line`, cut at MaxLineBytes; `budget` counts down
// the bytes left to read from the file. False once nothing more can be read.
bool read_line(std::istream& in, std::string& line, std::size_t& budget) {
    line.clear();
    bool read_any = false;
    while (budget > 0) {
        const int c = in.get();
        if (c == std::char_traits<char>::eof()) break;
        --budget;
        read_any = true;
        if (c == '\n') return true;
        if (line.size() < MaxLineBytes) line.push_back(static_cast<char>(c));
    }
    return read_any;
}

// The length of the valid UTF-8 sequence at the start of `text` if it encodes a printable
// character, else 0. Overlong forms, surrogates, values past U+10FFFF and the C1 controls
// (which some terminals obey) are all refused.
std::size_t printable_utf8_length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead >= 0x20 && lead < 0x7F) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80; // the range of the second byte, which rules out the bad forms
    unsigned char high = 0xBF;
    if (lead == 0xC2) {
        length = 2;
        low = 0xA0; // U+0080 to U+009F are the C1 controls
    } else if (lead > 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

// Printable text from raw bytes: runs of blanks become one space and the ends are trimmed,
// anything unprintable or invalid becomes '?', and the result stops at MaxFieldBytes
// without splitting a character. Nothing left means "unknown".
std::string printable_field(std::string_view raw) {
    std::string text;
    bool pending_space = false;
    for (std::size_t i = 0; i < raw.size();) {
        if (raw[i] == ' ' || raw[i] == '\t') {
            pending_space = !text.empty();
            ++i;
            continue;
        }
        const std::size_t length = printable_utf8_length(raw.substr(i));
        const std::string_view piece = length == 0 ? std::string_view("?") : raw.substr(i, length);
        if (text.size() + (pending_space ? 1 : 0) + piece.size() > MaxFieldBytes) break;
        if (pending_space) text += ' ';
        pending_space = false;
        text += piece;
        i += length == 0 ? 1 : length;
    }
    return text.empty() ? std::string(Unknown) : text;
}

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// os-release quotes a value with " or ' and escapes with a backslash inside quotes.
std::string unquoted(std::string_view value) {
    value = trim(value);
    if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') ||
        value.back() != value.front())
        return std::string(value);
    value = value.substr(1, value.size() - 2);
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        text += value[i];
    }
    return text;
}

std::string pretty_name_of_first(std::initializer_list<const char*> paths) {
    for (const char* path : paths) {
        std::ifstream in(path, std::ios::binary);
        if (in) return pretty_name_from(in);
    }
    return std::string(Unknown);
}

} // namespace

std::string cpu_model_from(std::istream& cpuinfo) {
    std::size_t budget = MaxFileBytes;
    std::string line;
    while (read_line(cpuinfo, line, budget)) {
        const auto colon = line.find(':');
        if (colon != std::string::npos &&
            trim(std::string_view(line).substr(0, colon)) == "model name")
            return printable_field(std::string_view(line).substr(colon + 1));
    }
    return std::string(Unknown);
}

std::string pretty_name_from(std::istream& os_release) {
    constexpr std::string_view Key = "PRETTY_NAME=";
    std::size_t budget = MaxFileBytes;
    std::string line;
    while (read_line(os_release, line, budget))
        if (line.starts_with(Key)) return printable_field(unquoted(line.substr(Key.size())));
    return std::string(Unknown);
}

const BuildProvenance& build_provenance() {
    static const BuildProvenance build = recorded_build();
    return build;
}

HostProvenance read_host_provenance() {
    HostProvenance host;
    {
        std::ifstream cpuinfo("/proc/cpuinfo", std::ios::binary);
        host.cpu_model = cpuinfo ? cpu_model_from(cpuinfo) : std::string(Unknown);
    }
    host.cpus_available = available_cpus();
    utsname names{};
    if (uname(&names) == 0) {
        host.os = printable_field(names.sysname);
        host.os_release = printable_field(names.release);
    } else {
        host.os = host.os_release = Unknown;
    }
    // The file's two places, in the order that os-release(5) gives.
    host.distribution = pretty_name_of_first({"/etc/os-release", "/usr/lib/os-release"});
    return host;
}

nlohmann::ordered_json provenance_json(const HostProvenance& host) {
    const BuildProvenance& build = build_provenance();
    return {
        {"build",
         {{"version", build.version},
          {"source", build.source},
          {"compiler", build.compiler},
          {"build_type", build.build_type},
          {"flags", build.flags},
          {"architecture", build.architecture}}},
        {"host",
         {{"cpu_model", host.cpu_model},
          {"cpus_available", host.cpus_available},
          {"os", host.os},
          {"os_release", host.os_release},
          {"distribution", host.distribution}}},
    };
}

std::string version_text() {
    const BuildProvenance& build = build_provenance();
    return "cubepack " + build.version + " (" + build.source + ")\n" +
           "compiler: " + build.compiler + "\n" + "build: " + build.build_type +
           ", flags: " + build.flags + "\n" + "architecture: " + build.architecture;
}

} // namespace cubepack::cli
