// Parsing the command line and dispatching to the chosen subcommand.
#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "errors/fatal_error.h"

#include "cli/bench_command.h"
#include "cli/check_command.h"
#include "cli/count_command.h"
#include "cli/info_command.h"
#include "cli/list_command.h"
#include "cli/merge_command.h"
#include "cli/output.h"
#include "cli/provenance.h"
#include "cli/show_command.h"

namespace cubepack::cli {
namespace {

// CLI11 may name a failure over several lines; the first says what went wrong.
std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// The hint names the subcommand's own help when the error is in one.
int usage_error(const CLI::App& app, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", ProgramName, first_line(message).c_str());
    const auto chosen = app.get_subcommands();
    if (chosen.empty())
        std::fprintf(stderr, "Run '%s --help' for usage.\n", ProgramName);
    else
        std::fprintf(stderr, "Run '%s %s --help' for usage.\n", ProgramName,
                     chosen.front()->get_name().c_str());
    return ExitUsage;
}

// Help goes where any output goes: a standard output that cannot take it is a failure.
int print_help(const CLI::App& app, const CLI::Error& e) {
    std::ostringstream text;
    const int status = app.exit(e, text, std::cerr);
    return write_output(text.str()) == ExitSuccess ? status : ExitFailure;
}

// Memory that runs out once the tables are built, in the search, the journal or the report,
// stops the run as it does while they are built: one line and the same status.
[[noreturn]] void out_of_memory() {
    fatal_error("out of memory after building the tables");
}

} // namespace

int run_subcommand(const CommandRunner& runner) {
    try {
        return runner();
    } catch (const std::bad_alloc&) {
        out_of_memory();
    } catch (const std::system_error& e) {
        // A thread that cannot start for want of memory, as a journal's writer.
        if (e.code() == std::errc::resource_unavailable_try_again) out_of_memory();
        std::fprintf(stderr, "%s: %s\n", ProgramName, e.what());
        return ExitFailure;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", ProgramName, e.what());
        return ExitFailure;
    }
}

int run_command_line(int argc, const char* const* argv) {
    // A reader that goes away is an EPIPE on a write, not a signal that kills the run: every
    // subcommand then ends there, quietly (output.h).
    std::signal(SIGPIPE, SIG_IGN);
    CLI::App app{"Counts the packings of twelve polycubes into a 3 x 4 x 5 box, on every core.",
                 ProgramName};
    app.set_version_flag(
        "--version", [] { return version_text(); },
        "Print the version and the build it came from, then exit");
    app.footer("Run 'cubepack <subcommand> --help' for the options of one subcommand.\n"
               "Exit status: 0 success, 1 the run failed, 2 a usage error.");

    CommandTable commands;
    add_count_command(app, commands);
    add_bench_command(app, commands);
    add_list_command(app, commands);
    add_check_command(app, commands);
    add_show_command(app, commands);
    add_merge_command(app, commands);
    add_info_command(app, commands);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return print_help(app, e);
    } catch (const CLI::CallForAllHelp& e) {
        return print_help(app, e);
    } catch (const CLI::CallForVersion&) {
        return write_output(version_text() + "\n");
    } catch (const CLI::ExtrasError& e) {
        // The first stray word: before any subcommand a misspelt subcommand, else an
        // option or argument that the subcommand does not take.
        std::vector<std::string> extras = app.remaining();
        for (const CLI::App* sub : app.get_subcommands())
            if (extras.empty()) extras = sub->remaining();
        if (extras.empty()) return usage_error(app, e.what());
        const std::string& word = extras.front();
        if (word.rfind('-', 0) == 0) return usage_error(app, "unknown option '" + word + "'");
        if (app.get_subcommands().empty())
            return usage_error(app, "unknown subcommand '" + word + "'");
        return usage_error(app, "unexpected argument '" + word + "'");
    } catch (const CLI::ParseError& e) {
        return usage_error(app, e.what());
    }

    for (const auto& [sub, runner] : commands)
        if (sub->parsed()) return run_subcommand(runner);
    return usage_error(app,
                       "a subcommand is required (count, bench, list, show, check, merge or info)");
}

} // namespace cubepack::cli
