// The tests' partial jobs: the hidden --items option.
#include "support/partial_jobs.h"

#include <CLI/CLI.hpp>

#include "cli/number_option.h"

namespace cubepack::test {

void add_items_option(CLI::App& sub, JobScope& scope) {
    sub.add_option("--items", scope.items, "Only the first K work items")
        ->check(cli::whole_number(1, MaxItems))
        ->group("");
}

} // namespace cubepack::test
