// `cubepack show`: packings from the arguments or standard input, drawn as they come.
#include "cli/show_command.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/input_file.h"
#include "cli/job_options.h"
#include "cli/list_command.h"
#include "cli/number_option.h"
#include "cli/output.h"
#include "cli/progress_line.h"
#include "cli/puzzle_option.h"
#include "packing/html_page.h"
#include "packing/layer_drawing.h"
#include "packing/packing_view.h"
#include "packing/puzzle_packing.h"
#include "packing/svg_picture.h"

namespace cubepack::cli {
namespace {

// The parser fills one instance of this before run_show reads it. An empty svg_file or html_file
// means that output was not asked for, and the option set-up refuses both together, as it does an
// index beside packings.
struct ShowOptions {
    std::vector<std::string> packings;
    std::uint64_t index = 0; // 0: no --index
    JobOptions job;
    std::string svg_file;
    std::string html_file;
    std::string colour = "auto";
    ProgressMode progress = ProgressMode::Auto; // for --index, which lists up to its line
};

// One line of text read as a packing of the puzzle being shown, ready to draw.
struct ViewReading {
    // Left default-made when the line could not be read, so check ok() before drawing it.
    packing::PackingView view;
    std::string problem;

    [[nodiscard]] bool ok() const { return problem.empty(); }
};

// A failed reading returns early with its reason, so view_of is reached only with a packing the
// rules accepted.
ViewReading read_view(const packing::PuzzleRules& rules, std::string_view line) {
    const packing::PuzzleReading reading = rules.read_line(line);
    if (!reading.ok()) return {{}, reading.problem};
    return {packing::view_of(rules, reading.packing), {}};
}

// Any choice but "always" and "never" is taken as auto, which looks at standard output, where the
// drawing goes, and not at standard error.
bool use_colour(const std::string& choice) {
    if (choice == "always") return true;
    if (choice == "never") return false;
    // NO_COLOR set to anything but the empty string turns colour off, whatever the terminal.
    const char* no_colour = std::getenv("NO_COLOR");
    return ::isatty(STDOUT_FILENO) == 1 && (no_colour == nullptr || *no_colour == '\0');
}

// Opening with "wb" empties an existing file first, so a write that fails part way does not leave
// the old contents behind. The reason for a failure is printed here; callers only turn false into
// an exit status.
bool write_file(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "%s: %s: cannot write: %s\n", ProgramName, path.c_str(),
                     std::strerror(errno));
        return false;
    }
    // A short count means failure. Empty bytes give 0 == 0 and count as written.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Saved now because fclose below may change errno.
    const int write_error = errno;
    // fclose comes first in the condition so that the file is closed even after a failed write. It
    // also flushes what stdio still buffers, so a full disk may show up only here.
    if (std::fclose(f) != 0 || !written) {
        // If the write went well, the close failed and errno is its reason; otherwise the saved
        // value is.
        std::fprintf(stderr, "%s: %s: cannot write: %s\n", ProgramName, path.c_str(),
                     std::strerror(written ? errno : write_error));
        return false;
    }
    return true;
}

// Draws each packing handed to it; the SVG, when asked for, holds the first and only one.
// For --html it draws nothing and keeps the lines for the page instead.
class Drawer {
public:
    // Keeps a reference, so the options must outlive the drawer. Colour is settled once here and
    // stays the same for every packing.
    Drawer(const ShowOptions& options) : options_(options), colour_(use_colour(options.colour)) {}

    // Returns an exit status to stop with, or -1 to go on.
    int draw(const packing::PackingView& p, const std::string& where) {
        if (!options_.html_file.empty()) return keep_for_page(p, where);
        // show_arguments refuses a second packing before drawing, but standard input is drawn as
        // it is read, so there the second is noticed only now, with the first already drawn and
        // its picture written.
        if (count_ > 0 && !options_.svg_file.empty()) {
            std::fprintf(stderr, "%s: %s: --svg draws one packing, and this is the second\n",
                         ProgramName, where.c_str());
            return ExitUsage;
        }
        // The blank line goes before each drawing but the first, so none trails the last.
        if (count_ > 0) std::fputc('\n', stdout);
        // Cleared so that a value left by an earlier call is not reported as the reason this write
        // failed.
        errno = 0;
        std::fputs(packing::draw_layers(p, colour_).c_str(), stdout);
        // A failed write ends the drawing there: quietly, for a reader that went away.
        if (std::ferror(stdout) != 0) {
            report_write_error(errno, "the drawing");
            // Either status stops the caller, ExitSuccess too, since only a negative result means
            // go on.
            return output_reader_gone() ? ExitSuccess : ExitFailure;
        }
        ++count_;
        // The picture follows the drawing, so when it cannot be written the drawing has already
        // gone to standard output.
        if (!options_.svg_file.empty() && !write_file(options_.svg_file, packing::svg_picture(p)))
            return ExitFailure;
        return -1;
    }
    // Packings kept for the page count as well as drawn ones, so zero means that no packing
    // arrived at all.
    [[nodiscard]] int count() const { return count_; }

    // Writes the page of the packings kept; returns an exit status.
    int write_page(const packing::PuzzleRules& rules, std::string puzzle_name) {
        // The kept lines are moved out, so call this once, after the last draw(). run_show gets
        // here only after a success, which means at least one packing was kept and first_ is set.
        const packing::PageContent content =
            packing::page_content(rules, std::move(puzzle_name), std::move(lines_), first_);
        return write_file(options_.html_file, packing::html_page(content)) ? ExitSuccess
                                                                           : ExitFailure;
    }

private:
    // Keeps just the text of each packing, and the whole view of the first alone.
    int keep_for_page(const packing::PackingView& p, const std::string& where) {
        // Tested before adding, so exactly MaxPagePackings are accepted and the next one is
        // refused.
        if (lines_.size() == packing::MaxPagePackings) {
            std::fprintf(stderr,
                         "%s: %s: a page holds at most %zu packings, and this is one more: cut "
                         "the list, as with `cubepack list --limit %zu` or `head -n %zu`, or "
                         "choose one with --index N\n",
                         ProgramName, where.c_str(), packing::MaxPagePackings,
                         packing::MaxPagePackings, packing::MaxPagePackings);
            return ExitUsage;
        }
        // Must come before the push_back, after which lines_ is no longer empty.
        if (lines_.empty()) first_ = p;
        lines_.push_back(p.text);
        ++count_;
        return -1;
    }

    const ShowOptions& options_;
    bool colour_;
    int count_ = 0;
    std::vector<std::string> lines_; // for --html
    packing::PackingView first_;
};

// What the page's title calls the puzzle: its file's name, or the built-in puzzle.
std::string page_puzzle_name(const std::string& path) {
    // "a/b/box.txt" gives "box.txt"; a path without a slash, "-" included, is used whole.
    if (path.empty()) return "the built-in puzzle";
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int show_arguments(const ShowOptions& options, const packing::PuzzleRules& rules, Drawer& drawer) {
    // Every argument is read before anything is drawn, so that a bad one draws nothing.
    std::vector<packing::PackingView> packings;
    for (std::size_t i = 0; i < options.packings.size(); ++i) {
        ViewReading reading = read_view(rules, options.packings[i]);
        if (!reading.ok()) {
            std::fprintf(stderr, "%s: argument %zu: %s\n", ProgramName, i + 1,
                         reading.problem.c_str());
            return ExitUsage;
        }
        packings.push_back(std::move(reading.view));
    }
    // Checked while nothing is drawn yet, so too many arguments leave no partial output.
    if (!options.svg_file.empty() && packings.size() > 1) {
        std::fprintf(stderr, "%s: --svg draws one packing, %zu were given\n", ProgramName,
                     packings.size());
        return ExitUsage;
    }
    for (std::size_t i = 0; i < packings.size(); ++i)
        if (const int stop = drawer.draw(packings[i], "argument " + std::to_string(i + 1));
            stop >= 0)
            return stop;
    return ExitSuccess;
}

// Reads and draws line by line, so packings before a bad line stay drawn. With --html they are
// only kept, and a bad line means no page is written.
int show_standard_input(const packing::PuzzleRules& rules, Drawer& drawer) {
    InputFile in("-");
    packing::LineReader reader(in.source());
    while (const auto line = reader.next()) {
        const std::string where = in.name() + ':' + std::to_string(line->number);
        const ViewReading reading =
            line->too_long
                ? ViewReading{{}, "line too long: " + std::to_string(line->length) + " bytes"}
                : read_view(rules, line->text);
        // Covers both an overlong line, which is never handed to the rules, and one that they
        // refuse.
        if (!reading.ok()) {
            std::fprintf(stderr, "%s: %s\n", where.c_str(), reading.problem.c_str());
            return ExitUsage;
        }
        if (const int stop = drawer.draw(reading.view, where); stop >= 0) return stop;
    }
    // The loop ends alike at the end of the input and on a read error; this tells them apart.
    if (reader.failed()) {
        std::fprintf(stderr, "%s: cannot read: %s\n", in.name().c_str(), in.error().c_str());
        return ExitUsage;
    }
    if (drawer.count() == 0) {
        std::fprintf(stderr, "%s: no packing to show: give one as an argument or on %s\n",
                     ProgramName, in.name().c_str());
        return ExitUsage;
    }
    return ExitSuccess;
}

// The index-th line (from 1) of what `cubepack list` writes, found by listing up to it.
int show_list_line(const ShowOptions& options, const packing::PuzzleRules& rules, Drawer& drawer) {
    // Gathers all the list's output up to the wanted line, which is then the last one in it.
    std::string text;
    OrderedOutput output(
        [&text](std::string_view part) {
            text += part;
            return 0;
        },
        options.index);
    // A copy, because loading the puzzle changes the job and the options are const.
    JobOptions job = options.job;
    if (const int status = load_job_puzzle(job); status != ExitSuccess) return status;
    if (job.scope.puzzle != nullptr)
        if (const int status = require_text_form(*job.scope.puzzle, job.puzzle.path);
            status != ExitSuccess)
            return status;
    {
        std::optional<ProgressLine> line;
        list_packings(job, output, std::nullopt, start_progress(options.progress, line));
    } // the line is erased here, before anything is drawn
    // The list ended before the index. Past this check at least one line was written, since the
    // index is 1 or more here, so the arithmetic below has text to work on.
    if (output.lines_written() < options.index) {
        std::fprintf(stderr, "%s: --index %" PRIu64 ": the list has only %" PRIu64 " packings\n",
                     ProgramName, options.index, output.lines_written());
        return ExitUsage;
    }
    // The search starts before the final line break, to find the one that ends the line before.
    // For "AB\nCD\n", size 6, it starts at 4, finds 2 and gives 3, and the substr takes 6 - 1 - 3
    // = 2 characters, "CD". For "AB\n" nothing is found and the line starts at 0.
    const std::size_t last = text.rfind('\n', text.size() - 2) + 1; // npos + 1 is 0
    const ViewReading reading = read_view(rules, text.substr(last, text.size() - 1 - last));
    // The line came from the program's own list, not from the user, so this is an internal error
    // and not a usage error.
    if (!reading.ok()) throw std::logic_error("the list wrote a bad line: " + reading.problem);
    const int stop = drawer.draw(reading.view, "index " + std::to_string(options.index));
    // There is just this one packing, so "go on" becomes success.
    return stop >= 0 ? stop : ExitSuccess;
}

int run_show(const ShowOptions& options) {
    // Reading the puzzle from "-" takes standard input to its end, which would leave no packings
    // for show_standard_input.
    if (options.job.puzzle.path == "-" && options.index == 0 && options.packings.empty()) {
        std::fprintf(stderr,
                     "%s: standard input cannot hold both the puzzle (--puzzle -) and "
                     "the packings: give the packings as arguments, or name a puzzle file\n",
                     ProgramName);
        return ExitUsage;
    }
    const std::optional<puzzle::Puzzle> puzzle = chosen_puzzle(options.job.puzzle.path);
    // chosen_puzzle has already printed the reason.
    if (!puzzle) return ExitUsage;
    const packing::PuzzleRules rules(*puzzle);
    Drawer drawer(options);
    // The packings come from the list, the arguments or, when there are none, standard input.
    int status = options.index > 0          ? show_list_line(options, rules, drawer)
                 : options.packings.empty() ? show_standard_input(rules, drawer)
                                            : show_arguments(options, rules, drawer);
    // After any failure the page is skipped, so an existing file of that name is left as it was.
    if (status == ExitSuccess && !options.html_file.empty())
        status = drawer.write_page(rules, page_puzzle_name(options.job.puzzle.path));
    if (std::ferror(stdout) != 0) return status; // named where it failed
    // Buffered output may fail only when flushed. An earlier failure keeps its own status, and a
    // reader that went away does not turn success into failure.
    if (!flush_output("the drawing") && !output_reader_gone())
        return status == ExitSuccess ? ExitFailure : status;
    return status;
}

} // namespace

// The parser writes into the options after this function has returned, so they are shared and the
// command's callback keeps them alive.
void add_show_command(CLI::App& app, CommandTable& commands) {
    auto options = std::make_shared<ShowOptions>();
    CLI::App* sub = app.add_subcommand(
        "show", "Draw packings given in the text form as their layers, or as a picture");
    CLI::Option* packings = sub->add_option("PACKING", options->packings,
                                            "Packings in the text form, 60 letters A to L for the "
                                            "built-in puzzle (default: one a "
                                            "line on standard input)")
                                ->type_name("");
    // The range starts at 1, which leaves 0 free to mean that no index was given.
    sub->add_option("--index", options->index,
                    "Draw the N-th packing (from 1) that `cubepack list` writes")
        ->check(whole_number(1, std::uint64_t{1} << 48, "from 1 to 2^48"))
        ->type_name("N")
        ->excludes(packings);
    add_job_options(*sub, options->job);
    CLI::Option* svg =
        sub->add_option("--svg", options->svg_file,
                        "Also write the packing as an SVG picture to this file (one packing only)")
            ->type_name("FILE");
    sub->add_option("--html", options->html_file,
                    "Instead of drawing, write the packings (up to " +
                        std::to_string(packing::MaxPagePackings) +
                        ") as one web page to this file, to turn, pull apart and step through "
                        "in 3-D; it needs no network")
        ->type_name("FILE")
        ->excludes(svg);
    sub->add_option("--color", options->colour,
                    "Colour the letters: auto (on a terminal, unless NO_COLOR is set), "
                    "always or never")
        ->check(CLI::IsMember({"auto", "always", "never"}).description(""))
        ->type_name("auto|always|never");
    add_progress_option(*sub, options->progress)
        ->description("With --index, a progress line on standard error while the list runs "
                      "up to it (auto: when that is a terminal)");
    sub->footer("Exit status: 0 drawn, 1 the drawing, the picture or the page cannot be written,\n"
                "2 a usage error, a bad puzzle file or a bad packing (named as 'argument N' or\n"
                "'<stdin>:LINE').");
    commands.emplace_back(sub, [options] { return run_show(*options); });
}

} // namespace cubepack::cli
