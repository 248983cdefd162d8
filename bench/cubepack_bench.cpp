// Micro-benchmarks: the table build, and single work items in each search direction.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "search/work_list.h"
#include "tables/registry.h"
#include "tables/table_build.h"

namespace cubepack {
namespace {

inline SolutionCounter BenchCounter;

// Keeps the build's own "\n" out of the benchmark's report.
PieceSetNode build_tables_quietly() {
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    PieceSetNode root = build_tables();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(null);
    close(saved);
    return root;
}

void BM_TableBuild(benchmark::State& state) {
    for (auto _ : state) {
        release_all();
        benchmark::DoNotOptimize(build_tables_quietly());
    }
    state.counters["blocks"] = static_cast<double>(registry_count());
}
BENCHMARK(BM_TableBuild)->Unit(benchmark::kMillisecond);

// Runs work item state.range(0) of the sorted list in its own direction.
void BM_WorkItem(benchmark::State& state) {
    release_all();
    const PieceSetNode root = build_tables_quietly();
    const int pivot = select_pivot_piece();
    const PieceSetNode start = find_start_node(root, pivot);
    const WorkQueue queue = prepare_work_queue(pivot);
    const CellSet item = queue.list[state.range(0)];
    for (auto _ : state) {
        BenchCounter.value = 0;
        search_work_item<BenchCounter>(start, item);
        benchmark::DoNotOptimize(BenchCounter.value);
    }
    state.counters["solutions"] = BenchCounter.value;
    state.SetLabel(direction_of(item) == Direction::Descending ? "descending" : "ascending");
}
// Two cheap items and the two heaviest of each direction.
BENCHMARK(BM_WorkItem)
    ->Arg(27)
    ->Arg(24)
    ->Arg(25)
    ->Arg(38)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
} // namespace cubepack

BENCHMARK_MAIN();
