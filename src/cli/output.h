// Writing a subcommand's result to standard output, with a write error as a failure.
//
// One rule for every subcommand: a reader of standard output that goes away (EPIPE; SIGPIPE
// is ignored) ends the run there, quietly, with the status it has so far: 0 for what only
// writes (count, bench, list, show, merge, help), the verdict for check. It wanted no more,
// as `head` does.
#pragma once

#include <string_view>

namespace cubepack::cli {

// Flushes standard output; on failure writes "cubepack: cannot write <what>: <reason>" on
// standard error and returns false. A reader gone is a failure too, but with no message.
bool flush_output(std::string_view what);

// For a write to standard output that failed with error: says why on standard error, as
// flush_output does, or for EPIPE notes the reader gone.
void report_write_error(int error, std::string_view what);

// Whether a write found standard output's reader gone.
bool output_reader_gone();

// Writes text and flushes; on failure says why on standard error and returns 1, else 0. A
// reader gone ends the process here with status 0, whatever runs still (workers, the progress
// line): there is nothing left to write for.
int write_output(std::string_view text);

} // namespace cubepack::cli
