// The program's run order and its handling of an unwritable standard output.
#include "driver/program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "errors/fatal_error.h"
#include "driver/report.h"
#include "driver/worker_threads.h"
#include "tables/registry.h"
#include "tables/table_build.h"

namespace cubepack {
namespace {

// The third output line marks the tables complete. It is flushed at once: into a pipe or a
// file it would otherwise wait in the buffer until the result line, long after. A failed
// write shows in the flush after the result line.
void write_tables_complete_line() {
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

// Flushes standard output; on failure names the program and the reason on standard error.
bool flush_output(const char* program_name) {
    errno = 0;
    const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    if (!failed) return true;
    const int error = errno;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program_name,
                 error != 0 ? std::strerror(error) : "write error");
    return false;
}

} // namespace

int run_program(const char* program_name, SearchPhase phase) {
    set_fatal_error_program(program_name);
    std::fwrite(Banner.data(), 1, Banner.size(), stdout);
    // Flushing here shows the banner before the long search and lets an unwritable output
    // stop the run at once instead of after it.
    if (!flush_output(program_name)) return 1;

    const Clock::time_point start = Clock::now();
    const PieceSetNode root = build_tables(write_tables_complete_line);
    const int pivot = select_pivot_piece();
    const PieceSetNode start_node = find_start_node(root, pivot);
    WorkQueue queue = prepare_work_queue(pivot);

    std::uint32_t total = 0;
    try {
        total = phase(queue, start_node);
    } catch (const WorkerStartError& e) {
        std::fprintf(stderr, "%s: %s\n", program_name, e.what()); // says what failed itself
        release_all();
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: search failed: %s\n", program_name, e.what());
        release_all();
        return 1;
    }
    const Clock::time_point end = Clock::now();

    const std::string line = format_result_line(total, elapsed_milliseconds(start, end));
    std::fwrite(line.data(), 1, line.size(), stdout);
    release_all();
    return flush_output(program_name) ? 0 : 1;
}

} // namespace cubepack
