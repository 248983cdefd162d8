// A puzzle's forced pieces: those of one copy that fit one place only, put down before the job.
#include "job/forced_pieces.h"

#include <algorithm>
#include <utility>

namespace cubepack {

// Measured on the heptominoes in 24 x 16 (21 pieces each forced into its own pocket, 24
// dominoes in a 2 x 24 strip), count -j 1 --all: the search of the strip on a board of
// eight words took 109 M of 164 M instructions, the tables and the split of the 384-cell box
// 44 M more; the strip alone is one word, its tables 19 KiB, and the whole count far the
// quicker.
std::optional<ForcedRest> forced_rest(const puzzle::Puzzle& normal,
                                      std::span<const std::vector<puzzle::CellMask>> placed) {
    if (normal.rules.one_sided || normal.pivot || normal.symmetry) return std::nullopt;
    const std::size_t types = normal.pieces.size();
    // In the whole target a forced piece has one placement: most puzzles have none.
    bool some = false;
    for (std::size_t t = 0; t < types; ++t)
        some = some || (normal.pieces[t].copies == 1 && placed[t].size() == 1);
    if (!some) return std::nullopt;
    ForcedRest out;
    out.forced.resize(types);
    puzzle::CellMask left = normal.target;
    puzzle::CellMask gone; // the forced pieces' cells
    for (bool more = true; more;) {
        more = false;
        for (std::size_t t = 0; t < types; ++t) {
            if (normal.pieces[t].copies != 1 || !out.forced[t].empty()) continue;
            // The places in the cells left are the places that miss the forced pieces; two
            // are enough to know.
            std::size_t n = 0;
            puzzle::CellMask only;
            for (auto m = placed[t].begin(); m != placed[t].end() && n < 2; ++m)
                if ((*m & gone).empty() && n++ == 0) only = *m;
            if (n == 0) return std::nullopt;
            if (n != 1) continue;
            out.forced[t] = only;
            left = left & ~only;
            gone = gone | only;
            ++out.forced_count;
            more = true;
        }
    }
    if (out.forced_count == 0 || out.forced_count == types || left.empty()) return std::nullopt;
    if (puzzle::rotation_group(normal).size() != 1) return std::nullopt;

    const puzzle::BoxSize box = normal.box;
    puzzle::Cube low{box.x, box.y, box.z};
    puzzle::Cube high{-1, -1, -1};
    left.for_each([&](int c) {
        const puzzle::Cube q = box.cube(c);
        low = {std::min(low.x, q.x), std::min(low.y, q.y), std::min(low.z, q.z)};
        high = {std::max(high.x, q.x), std::max(high.y, q.y), std::max(high.z, q.z)};
    });
    out.offset = low;
    puzzle::Puzzle& rest = out.rest;
    rest.box = {high.x - low.x + 1, high.y - low.y + 1, high.z - low.z + 1};
    rest.target = puzzle::CellMask{};
    left.for_each([&](int c) {
        const puzzle::Cube q = box.cube(c);
        rest.target.set(rest.box.cell({q.x - low.x, q.y - low.y, q.z - low.z}));
    });
    rest.rules = normal.rules;
    for (std::size_t t = 0; t < types; ++t)
        if (out.forced[t].empty()) {
            rest.pieces.push_back(normal.pieces[t]);
            out.kept.push_back(static_cast<int>(t));
        }
    return out;
}

RestPuzzle rest_puzzle(const ForcedRest& forced, std::span<const std::string> characters) {
    RestPuzzle rest{puzzle::normalise(forced.rest), {}, {}};
    for (const int t : rest.normalised.order) {
        rest.normal_type.push_back(forced.kept[static_cast<std::size_t>(t)]);
        rest.characters.push_back(characters[static_cast<std::size_t>(rest.normal_type.back())]);
    }
    return rest;
}

void put_forced_pieces(PackingJob& job, const ForcedRest& forced, const RestPuzzle& rest,
                       puzzle::BoxSize normal_box, std::span<const int> to_file, int file_cells,
                       std::span<const std::string> characters) {
    const std::vector<int> to_rest = puzzle::file_cells(forced.rest, rest.normalised.turn);
    job.text.file_cell.resize(to_rest.size());
    for (std::size_t c = 0; c < to_rest.size(); ++c) {
        const puzzle::Cube q = forced.rest.box.cube(to_rest[c]);
        const puzzle::Cube at{q.x + forced.offset.x, q.y + forced.offset.y, q.z + forced.offset.z};
        job.text.file_cell[c] = to_file[static_cast<std::size_t>(normal_box.cell(at))];
    }
    job.text.blank.assign(static_cast<std::size_t>(file_cells), '.');
    for (std::size_t t = 0; t < forced.forced.size(); ++t)
        forced.forced[t].for_each([&](int c) {
            job.text.blank[static_cast<std::size_t>(to_file[static_cast<std::size_t>(c)])] =
                characters[t][0];
        });
    job.text.blank += '\n';
    std::vector<std::size_t> placements(forced.forced.size(), 1);
    std::vector<std::size_t> filed(forced.forced.size(), 0);
    for (std::size_t i = 0; i < rest.normal_type.size(); ++i) {
        placements[static_cast<std::size_t>(rest.normal_type[i])] = job.facts.placements[i];
        filed[static_cast<std::size_t>(rest.normal_type[i])] = job.facts.filed_placements[i];
    }
    job.facts.placements = std::move(placements);
    job.facts.filed_placements = std::move(filed);
    job.forced.normal_type = rest.normal_type;
    job.forced.count = forced.forced_count;
    const puzzle::BoxSize sides = rest.normalised.puzzle.box;
    job.forced.engine_sides = {sides.x, sides.y, sides.z};
}

} // namespace cubepack
