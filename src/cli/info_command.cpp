// `cubepack info`: the puzzle as read and as the engine numbers it, and the job a count makes.
#include "cli/info_command.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "cli/job_options.h"
#include "cli/output.h"
#include "job/job_estimate.h"
#include "job/packing_job.h"
#include "puzzle/builtin_puzzle.h"
#include "puzzle/puzzle_geometry.h"

namespace cubepack::cli {
namespace {

// Describes the job that a count of a puzzle would make, without running that count. run_info
// loads the puzzle, job_info prepares and estimates the job and gathers the facts in one JSON
// object, and that object is either dumped or turned into text by format_job_info. The text takes
// its facts from the object's keys, so a key renamed or retyped in job_info has to change in
// format_job_info too. The job may number piece types and cells differently from the file, so
// job_info translates pieces and the kept cell back to the file's names and coordinates before
// storing them.
struct InfoOptions {
    PuzzleChoice puzzle;
    JobScope scope;
    bool json = false;
};

nlohmann::ordered_json box_json(puzzle::BoxSize box) {
    return {{"x", box.x}, {"y", box.y}, {"z", box.z}};
}

// Expects an object from box_json: x 3, y 4 and z 5 give "3 x 4 x 5".
std::string box_text(const nlohmann::ordered_json& box) {
    return std::to_string(box["x"].get<int>()) + " x " + std::to_string(box["y"].get<int>()) +
           " x " + std::to_string(box["z"].get<int>());
}

// A piece by its name in the file, or null for none.
nlohmann::ordered_json piece_name(const puzzle::Puzzle& puzzle, const std::vector<int>& file_type,
                                  std::int32_t job_type) {
    // A negative type means none and becomes a JSON null, which format_job_info tests for.
    if (job_type < 0) return nullptr;
    // file_type leads from a position in the whole job's type order to an index in the file's
    // list. A type of a job of the rest must go through normal_of first.
    const auto t = static_cast<std::size_t>(file_type[static_cast<std::size_t>(job_type)]);
    return std::string(1, puzzle.pieces[t].name);
}

// A time to plan by, in the unit a person would say it in.
std::string duration_text(double seconds) {
    char text[32];
    // Each unit is kept until two of the next are reached: 90 seconds stays "90 s", 5400 seconds
    // reads "90 min" and 172800 seconds reads "2.0 days". Below one second two significant digits
    // are shown, so 0.0123 reads "0.012 s".
    if (seconds < 1.0)
        std::snprintf(text, sizeof text, "%.2g s", seconds);
    else if (seconds < 120.0)
        std::snprintf(text, sizeof text, "%.0f s", seconds);
    else if (seconds < 7200.0)
        std::snprintf(text, sizeof text, "%.0f min", seconds / 60.0);
    else if (seconds < 172800.0)
        std::snprintf(text, sizeof text, "%.1f h", seconds / 3600.0);
    else
        std::snprintf(text, sizeof text, "%.1f days", seconds / 86400.0);
    return text;
}

std::string bytes_text(std::size_t bytes) {
    char text[32];
    // MiB starts at 1048576 bytes and is the largest unit: 1536 bytes read "1.5 KiB" and 3145728
    // bytes "3.0 MiB".
    if (bytes < 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f KiB", static_cast<double>(bytes) / 1024.0);
    else
        std::snprintf(text, sizeof text, "%.1f MiB",
                      static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

// Only 1 takes the singular, so zero reads as "0 cells".
std::string plural(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

int run_info(InfoOptions& options) {
    if (const int status = load_puzzle(options.puzzle, options.scope); status != ExitSuccess)
        return status;
    // The split on as many threads as a count's default workers (the parts are the same).
    options.scope.split_threads = default_workers();
    // Built in full for both forms of output, so the text and the JSON report the same facts.
    const nlohmann::ordered_json info = job_info(options.puzzle, options.scope);
    return write_output(options.json ? info.dump(2) + "\n" : format_job_info(info));
}

} // namespace

// Expects a scope whose puzzle is already loaded. A null scope.puzzle stands for the built-in
// puzzle here, as it does in bench.
nlohmann::ordered_json job_info(const PuzzleChoice& choice, const JobScope& scope) {
    const auto begin = std::chrono::steady_clock::now();
    const PackingJob job = prepare_job(scope);
    const JobEstimate estimate = estimate_job(job);
    // Made by the same call as a tracked count's identity, from the scope and the prepared job, so
    // the fingerprint shown below is derived in the same way.
    const journal::JobIdentity identity = job_identity(scope, job);

    // The built-in tables keep the file's types in its order; a puzzle file's job takes them
    // in the order of its normal form.
    const puzzle::Puzzle& given =
        scope.puzzle != nullptr ? *scope.puzzle : puzzle::builtin_puzzle();
    // Indexed by the job's type order, holding the index in the file's list. For the built-in
    // puzzle the two orders agree, so it is 0, 1, 2 and so on.
    std::vector<int> file_type(given.pieces.size());
    if (scope.puzzle != nullptr)
        file_type = puzzle::normal_order(given);
    else
        std::iota(file_type.begin(), file_type.end(), 0);
    // The inverse of file_type, indexed by the file's order. If file_type is 2, 0, 1, then
    // job_type becomes 1, 2, 0. This relies on file_type naming each type once; a type left out
    // would keep 0 and show another type's figures.
    std::vector<std::size_t> job_type(given.pieces.size());
    for (std::size_t t = 0; t < file_type.size(); ++t)
        job_type[static_cast<std::size_t>(file_type[t])] = t;

    const std::vector<puzzle::Rotation> turns = puzzle::piece_turns(given);
    nlohmann::ordered_json pieces = nlohmann::ordered_json::array();
    // The rows follow the file's order, while the placement counts in job.facts follow the job's,
    // so those two are looked up through job_type.
    for (std::size_t t = 0; t < given.pieces.size(); ++t) {
        const puzzle::PieceType& p = given.pieces[t];
        pieces.push_back({{"name", std::string(1, p.name)},
                          {"cells", p.size()},
                          {"copies", p.copies},
                          {"orientations", puzzle::orientations(p.cubes, turns).size()},
                          {"placements", job.facts.placements[job_type[t]]},
                          {"filed_placements", job.facts.filed_placements[job_type[t]]}});
    }
    // A job of the rest numbers the cells of the rest's box.
    const auto& rest = job.forced.engine_sides;
    // Forced pieces are tested first, because the search then runs in the smaller box of the rest
    // whatever the file's box was. Otherwise the box stays as given for the built-in puzzle or a
    // job kept as filed, and is turned for other puzzles.
    const puzzle::BoxSize engine_box =
        job.forced.count != 0 ? puzzle::BoxSize{rest[0], rest[1], rest[2]}
        : scope.as_filed || scope.puzzle == nullptr
            ? given.box
            : puzzle::turned_box(puzzle::engine_turn(given), given.box);
    // The pivot and the symmetry piece are the job's types: a job of the rest names the
    // normal form's types by normal_type.
    const auto normal_of = [&job](std::int32_t t) {
        // A negative type passes through, so that piece_name can still turn it into null. An empty
        // normal_type means that the numbers need no translation.
        return t < 0 || job.forced.normal_type.empty()
                   ? t
                   : job.forced.normal_type[static_cast<std::size_t>(t)];
    };
    // The plan's list ends with one extra entry, so 101 entries are 100 work items. The size is
    // unsigned, so the list must hold at least that terminator.
    const std::size_t items = job.plan.items.size() - 1; // less the terminator

    // An ordered object keeps its keys in the order they are set, so the order of these statements
    // is the order in the printed JSON.
    nlohmann::ordered_json out;
    out["puzzle"] = puzzle_label(choice);
    out["box"] = box_json(given.box);
    out["fills_box"] = given.fills_box();
    out["cells"] = given.target.count();
    out["engine_box"] = box_json(engine_box);
    out["board_words"] = job.facts.board_words;
    out["piece_types"] = given.pieces.size();
    out["piece_count"] = given.piece_count();
    out["pieces"] = pieces;
    out["rules"] = {{"mirror_packings", given.rules.mirror_packings},
                    {"mirror_pieces", given.rules.mirror_pieces},
                    {"one_sided", given.rules.one_sided}};
    out["method"] = method_name(job.group.method);
    out["group_order"] = job.group.rotations.size();
    out["reflections"] = job.group.reflections;
    out["symmetry_piece"] = piece_name(given, file_type, normal_of(job.group.symmetry));
    // The kept cell in the file's coordinates: the job numbers the cells of its own turn.
    if (job.group.classes.cell >= 0) {
        const int file = job.text.file_cell[static_cast<std::size_t>(job.group.classes.cell)];
        const int x = given.box.x;
        const int y = given.box.y;
        // Splits the cell index with x running fastest, then y, then z. In a 3 x 4 x 5 box, index
        // 31 gives x = 31 % 3 = 1, y = 31 / 3 % 4 = 2 and z = 31 / 12 = 2.
        out["symmetry_cell"] = {{"cell", {file % x, file / x % y, file / (x * y)}},
                                {"classes", job.group.classes.kept.size()}};
    } else {
        // Set to null rather than left out, because format_job_info reads the key without asking
        // whether it exists.
        out["symmetry_cell"] = nullptr;
    }
    out["pivot"] = piece_name(given, file_type, normal_of(job.plan.pivot));
    out["forced_pieces"] = job.forced.count;
    // format_job_info compares this string and the target's below with literals, so a changed
    // spelling has to be changed there as well.
    out["pieces_left"] = job.facts.counted ? "counted" : "graph";
    out["target"] = job.plan.target.rule == TargetRule::FewestFits ? "fewest-fits" : "first-empty";
    out["target_probe"] = {{"first_empty_nodes", job.plan.target.first_nodes},
                           {"first_empty_tested", job.plan.target.first_scanned},
                           {"first_empty_seconds", job.plan.target.first_seconds},
                           {"fewest_fits_nodes", job.plan.target.fewest_nodes},
                           {"fewest_fits_seconds", job.plan.target.fewest_seconds},
                           {"seconds", job.plan.target.seconds}};
    // A scope.items of 0 sets no limit. Otherwise the smaller number counts: of 500 items a limit
    // of 20 leaves 20, and a limit of 800 leaves 500.
    out["work_items"] = scope.items == 0 ? items : std::min<std::size_t>(items, scope.items);
    out["split_share"] = scope.split.parts;
    out["parts"] = job.plan.parts.size();
    out["fingerprint"] = journal::fingerprint_text(identity.fingerprint);
    out["table_bytes"] = job.facts.table_bytes;
    // The memo does not change what is counted, only how fast: it is no part of the identity.
    if (job.plan.memo.job != 0)
        out["completion_memo"] = {{"slots", job.plan.memo.slots},
                                  {"bytes_per_worker", job.plan.memo.bytes()}};
    else
        out["completion_memo"] = nullptr;
    out["estimated_work"] = estimate.total_effort;
    out["estimated_seconds"] = {{"value", estimate.seconds},
                                {"low", estimate.seconds_low},
                                {"high", estimate.seconds_high},
                                {"upper_bound", estimate.upper_bound}};
    // The time spent in this function, taken last so that it includes the preparation and the
    // estimate. It is not a forecast of the count, which is estimated_seconds.
    out["seconds"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return out;
}

// Needs the keys that job_info sets, with their types. The object is const, so reading a missing
// key with [] does not add one and is undefined in nlohmann's library.
std::string format_job_info(const nlohmann::ordered_json& info) {
    std::string text;
    const auto line = [&text](const char* label, const std::string& value) {
        char head[32];
        // Pads the label to 14 columns so that the values line up. Only the label passes through
        // the small buffer; the value is appended as a string and is not cut.
        std::snprintf(head, sizeof head, "%-14s", label);
        text += head + value + "\n";
    };
    const auto yes_no = [](const nlohmann::ordered_json& flag) { return flag.get<bool>(); };

    line("puzzle", info["puzzle"].get<std::string>());
    line("box", box_text(info["box"]) + " as written, " +
                    (yes_no(info["fills_box"]) ? "filled: " : "a shape of ") +
                    plural(info["cells"].get<std::uint64_t>(), "cell", "cells"));
    line("engine", box_text(info["engine_box"]) + " (the cells' order), a board of " +
                       plural(info["board_words"].get<std::uint64_t>(), "word", "words"));

    std::string rules;
    // The comma goes in front of a name only when one is already there, so two set rules read
    // "mirror packings, one-sided".
    for (const auto& [key, name] :
         {std::pair{"mirror_packings", "mirror packings"},
          std::pair{"mirror_pieces", "mirror pieces"}, std::pair{"one_sided", "one-sided"}})
        if (yes_no(info["rules"][key])) rules += (rules.empty() ? "" : ", ") + std::string(name);
    line("rules", rules.empty() ? "none (pieces turn freely, rotated packings count once)" : rules);

    text += "\n";
    line("pieces", plural(info["piece_types"].get<std::uint64_t>(), "type", "types") + ", " +
                       plural(info["piece_count"].get<std::uint64_t>(), "piece", "pieces"));
    char row[160];
    // These column widths repeat those of the row format in the loop below; a change to one needs
    // the same change in the other.
    std::snprintf(row, sizeof row, "  %-5s %6s %7s %13s %11s %8s\n", "name", "cells", "copies",
                  "orientations", "placements", "filed");
    text += row;
    for (const auto& p : info["pieces"]) {
        // The counts are cast because %llu expects unsigned long long, while std::uint64_t is
        // unsigned long on some platforms.
        std::snprintf(row, sizeof row, "  %-5s %6d %7d %13d %11llu %8llu\n",
                      p["name"].get<std::string>().c_str(), p["cells"].get<int>(),
                      p["copies"].get<int>(), p["orientations"].get<int>(),
                      static_cast<unsigned long long>(p["placements"].get<std::uint64_t>()),
                      static_cast<unsigned long long>(p["filed_placements"].get<std::uint64_t>()));
        text += row;
    }

    text += "\n";
    const std::string method = info["method"].get<std::string>();
    const std::uint64_t order = info["group_order"].get<std::uint64_t>();
    // The names come from method_name. One that matches none of the three is described as counting
    // all packings, so a new method needs its own branch here.
    if (method == "symmetry-piece")
        line("counting", "symmetry piece: each packing once with its copies under the group");
    else if (method == "symmetry-cell")
        line("counting", "symmetry cell: each packing once with its copies under the group");
    else if (method == "burnside")
        line("counting", "Burnside's lemma: the packings each map keeps, averaged over the group");
    else
        line("counting", "all: every packing, its copies under the group too");
    line("group",
         plural(order, "map", "maps") +
             (yes_no(info["reflections"]) ? ", mirror maps among them" : ", rotations only"));
    if (!info["symmetry_piece"].is_null()) {
        // The number of classes is not stored for a symmetry piece; it is that piece's filed
        // placements, found by name. The loop does not stop at a match, so it relies on names
        // being distinct.
        std::uint64_t classes = 0;
        for (const auto& p : info["pieces"])
            if (p["name"] == info["symmetry_piece"])
                classes = p["filed_placements"].get<std::uint64_t>();
        line("symmetry", "piece " + info["symmetry_piece"].get<std::string>() + ", " +
                             plural(classes, "class representative", "class representatives"));
    } else if (!info["symmetry_cell"].is_null()) {
        // Reached only when there is no symmetry piece. The three coordinates are already the
        // file's, as job_info converted them.
        const auto& cell = info["symmetry_cell"];
        const auto& at = cell["cell"];
        line("symmetry", "cell " + std::to_string(at[0].get<int>()) + "," +
                             std::to_string(at[1].get<int>()) + "," +
                             std::to_string(at[2].get<int>()) +
                             " (every map keeps it), its placements by " +
                             plural(cell["classes"].get<std::uint64_t>(), "class representative",
                                    "class representatives"));
    } else {
        line("symmetry", "none");
    }
    line("pivot", info["pivot"].is_null()
                      ? "none (every type has copies: the empty board is the one work item)"
                      : "piece " + info["pivot"].get<std::string>() +
                            " (its placements are the work items)");
    // Written only when some piece is forced; the engine line above then shows the box of the
    // rest.
    if (const auto forced = info["forced_pieces"].get<std::uint64_t>(); forced != 0)
        line("forced", plural(forced, "piece", "pieces") +
                           " of one place only, put down first: the rest is searched in the "
                           "engine's box above");
    line("search", info["pieces_left"] == "graph" ? "the piece-set graph of the pieces left"
                                                  : "counts of the pieces left (no graph)");
    const auto& probe = info["target_probe"];
    // Reads one pair of figures from the probe by their keys, with three significant digits:
    // 1234567 nodes and 0.25 seconds give "1.23e+06 nodes, 0.25 s".
    const auto estimate = [&probe](const char* nodes, const char* seconds) {
        char figure[64];
        std::snprintf(figure, sizeof figure, "%.3g nodes, %.3g s", probe[nodes].get<double>(),
                      probe[seconds].get<double>());
        return std::string(figure);
    };
    std::string search_order = info["target"] == "fewest-fits"
                            ? "the fewest fitting placements first"
                            : "the first empty cell in scan order";
    // Zero nodes means there is no figure to show. The fewest-fits figure is nested inside, so it
    // appears only next to the first-empty one.
    if (probe["first_empty_nodes"].get<double>() > 0.0)
        search_order += " (probed: first empty cell ~" +
                 estimate("first_empty_nodes", "first_empty_seconds") +
                 (probe["fewest_fits_nodes"].get<double>() > 0.0
                      ? "; fewest fits ~" + estimate("fewest_fits_nodes", "fewest_fits_seconds")
                      : std::string()) +
                 ")";
    line("target", search_order);
    line("work", plural(info["work_items"].get<std::uint64_t>(), "item", "items") + ", " +
                     plural(info["parts"].get<std::uint64_t>(), "part", "parts") +
                     " (none above about 1/" +
                     std::to_string(info["split_share"].get<std::uint64_t>()) +
                     " of the estimated work)");
    line("fingerprint", info["fingerprint"].get<std::string>());
    line("tables", bytes_text(info["table_bytes"].get<std::size_t>()));
    // The memo is null when the plan has none, and the line is then left out.
    if (const auto& memo = info["completion_memo"]; !memo.is_null())
        line("memo", "late-stage boards' counts kept, " +
                         bytes_text(memo["bytes_per_worker"].get<std::size_t>()) +
                         " a worker (dropped under 1 hit in " + std::to_string(MemoMinHitShare) +
                         " lookups)");
    const auto& seconds = info["estimated_seconds"];
    char nodes[32];
    // The work is a whole number in the JSON and becomes a double for %.3g, so 45000000 reads
    // "4.5e+07".
    std::snprintf(nodes, sizeof nodes, "%.3g",
                  static_cast<double>(info["estimated_work"].get<std::uint64_t>()));
    // An upper bound adds "at most" in front and a reason at the end. The reason is the target
    // rule when it is fewest-fits and the memo otherwise; a plain estimate just closes the
    // bracket.
    line("estimate", std::string(nodes) + " search nodes; one core " +
                         (seconds["upper_bound"].get<bool>() ? "at most ~" : "~") +
                         duration_text(seconds["value"].get<double>()) + " (" +
                         duration_text(seconds["low"].get<double>()) + " to " +
                         duration_text(seconds["high"].get<double>()) +
                         (!seconds["upper_bound"].get<bool>() ? ")"
                          : info["target"] == "fewest-fits"
                              ? ", as searched by the first empty cell; the fewest fits go faster)"
                              : ", as searched without the memo, which goes faster)"));
    return text;
}

void add_info_command(CLI::App& app, CommandTable& commands) {
    // The option bindings and the runner share this object, which has to outlive this function
    // because parsing comes later.
    auto options = std::make_shared<InfoOptions>();
    CLI::App* sub = app.add_subcommand(
        "info", "Say what a count of the puzzle would do: its pieces, method, parts and work, "
                "without searching");
    add_puzzle_option(*sub, options->puzzle);
    // Works on the same PuzzleChoice as the puzzle option above, so run_info finds both settings
    // in one place when it loads the puzzle.
    add_all_option(*sub, options->puzzle);
    sub->add_flag("--json", options->json,
                  "Print one JSON object with the same facts instead of the sections");
    // As count's, for the fingerprint of a test's partial job.
    add_test_scope_options(*sub, options->scope);
    commands.emplace_back(sub, [options] { return run_info(*options); });
}

} // namespace cubepack::cli
