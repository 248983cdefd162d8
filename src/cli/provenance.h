// Where a run came from: the build (fixed when it was compiled) and the host (read at run time).
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <istream>
#include <string>

namespace cubepack::cli {

// Recorded when the build is configured and compiled; no field is ever empty.
struct BuildProvenance {
    std::string version;      // the project's version, such as "1.0.0"
    std::string source;       // `git describe --always --dirty` of the source, or "unknown"
    std::string compiler;     // id and version, such as "GNU 12.2.0"
    std::string build_type;   // such as "Release"
    std::string flags;        // the compile flags that shape the code, or "none"
    std::string architecture; // the target processor, such as "x86_64"
};

// Read from the machine this process runs on; no text field is ever empty.
struct HostProvenance {
    std::string cpu_model;    // "model name" in /proc/cpuinfo, or "unknown"
    int cpus_available = 1;   // the CPUs this process may run on (its affinity mask)
    std::string os;           // the kernel's name, such as "Linux"
    std::string os_release;   // the kernel's release
    std::string distribution; // PRETTY_NAME in os-release, or "unknown"
};

const BuildProvenance& build_provenance();

// Contract: never fails; what cannot be read is "unknown".
HostProvenance read_host_provenance();

// {"build": {version, source, compiler, build_type, flags, architecture},
//  "host": {cpu_model, cpus_available, os, os_release, distribution}}
nlohmann::ordered_json provenance_json(const HostProvenance& host);

// For `cubepack --version`: "cubepack <version> (<source>)", then the compiler, the build
// type with its flags and the architecture, one to a line, without a final line break.
std::string version_text();

// The readers behind read_host_provenance, for files the process did not write: they read
// a bounded amount, and what they return is printable text of bounded length that is
// valid UTF-8 (so it can go to a terminal or into JSON), or "unknown".
std::string cpu_model_from(std::istream& cpuinfo);
std::string pretty_name_from(std::istream& os_release);

} // namespace cubepack::cli
