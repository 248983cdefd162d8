// Splitting the work items by estimated work, and ordering the parts.
#include "split/split_seeds.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <numeric>

#include "errors/fatal_error.h"
#include "split/split_queue.h"

namespace cubepack {

bool CellClasses::keeps(std::int32_t type, const BoardMask& cells) const {
    return std::find(kept.begin(), kept.end(), std::pair{type, cells}) != kept.end();
}

JobSplit split_seeds(std::span<const WorkPart> seeds, std::span<const BoardMask> neighbours,
                     const SplitRule& rule, int threads, const CellClasses* classes) {
    std::vector<std::uint64_t> seed_effort;
    std::vector<std::vector<std::uint64_t>> class_efforts(seeds.size());
    std::uint64_t total = 0;
    const auto seed_probes = std::max<std::uint32_t>(
        rule.probes, SeedProbes / static_cast<std::uint32_t>(std::max<std::size_t>(seeds.size(), 1)));
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const WorkPart& seed = seeds[i];
        with_split_step(seed, [&]<Direction D, typename Scan>(auto node, const auto& board) {
            if (classes == nullptr) {
                seed_effort.push_back(seed_estimate<D, Scan, decltype(node)>(
                    node, board, seed.start, seed.item, seed_probes));
            } else {
                // The seed's work is that of the kept placements only: the probes are shared
                // among them.
                Splitter s;
                s.neighbours = neighbours;
                s.classes = classes;
                const auto each = std::max<std::uint32_t>(
                    rule.probes,
                    seed_probes / static_cast<std::uint32_t>(std::max<std::size_t>(classes->kept.size(), 1)));
                class_efforts[i] = s.class_step_efforts<D, Scan>(seed, node, board, each);
                std::uint64_t sum = 1;
                for (const std::uint64_t e : class_efforts[i]) sum = saturating_add(sum, e);
                seed_effort.push_back(sum);
            }
            total = saturating_add(total, seed_effort.back());
        });
    }
    std::uint64_t threshold =
        std::max(total / std::max<std::uint32_t>(rule.parts, 1), rule.min_work);
    const bool large = total / std::max<std::uint32_t>(rule.parts, 1) > rule.min_work;
    // Each item is split on its own, so the items can be split on several threads and the
    // parts come out the same: the threads take the next item in turn, and the items' parts
    // are put together in item order. Where the items are fewer than the threads can share,
    // the boards below them are split as tasks of their own too, while few tasks wait (a job
    // of one item, such as 32 dominoes in 4 x 4 x 4, would else be split on one thread).
    const std::size_t workers = static_cast<std::size_t>(std::max(threads, 1));
    const bool deferring = workers > 1 && seeds.size() < TasksPerThread * workers;
    for (;;) {
        SplitQueue queue;
        queue.wanted = deferring ? TasksPerThread * workers : 0;
        std::atomic<bool> overflow{false};
        queue.work = [&] {
            bool may_defer = false;
            while (SplitTask* task = queue.take(may_defer)) {
                Splitter& s = task->split;
                s.rule = rule;
                s.neighbours = neighbours;
                s.threshold = threshold;
                s.large = large;
                s.classes = classes;
                s.queue = &queue;
                s.defer_at = may_defer ? task->part.step_count + 1 : -1;
                WorkPart part = task->part;
                part.steps = s.steps.data(); // a counted part's pieces come from its steps
                if (!overflow) {
                    with_split_step(part,
                                    [&]<Direction D, typename Scan>(auto node, const auto& board) {
                                        s.visit<D, Scan, decltype(node)>(
                                            part, node, board, task->effort, task->forced);
                                    });
                }
                if (s.overflow) overflow = true;
                queue.done();
            }
        };
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            SplitTask& item = queue.tasks.emplace_back();
            item.part = seeds[i];
            item.effort = seed_effort[i];
            item.split.class_efforts = class_efforts[i];
        }
        {
            const std::lock_guard lock(queue.mutex);
            queue.limit = std::min(workers, seeds.size());
            while (queue.threads < queue.limit) queue.start_helper();
            if (deferring) queue.limit = workers;
        }
        queue.work();
        queue.helpers.join(); // every task is done: the helpers have returned or are returning
        std::size_t parts = 0;
        for (const SplitTask& t : queue.tasks) parts += t.split.parts.size();
        if (!overflow && parts <= MaxSplitParts) {
            // Each task's steps, then its parts with those of the tasks it left in their
            // places; the items in order.
            std::vector<WorkPart> out;
            std::vector<SplitStep> held;
            const auto put = [&](const auto& self, std::size_t t) -> void {
                Splitter& s = queue.tasks[t].split;
                const auto base = static_cast<std::int32_t>(held.size());
                for (SplitStep step : s.steps) {
                    if (step.before >= 0) step.before += base;
                    held.push_back(step);
                }
                std::size_t left = 0;
                for (std::size_t j = 0; j <= s.parts.size(); ++j) {
                    for (; left < s.deferred.size() && s.deferred[left].at == j; ++left)
                        self(self, s.deferred[left].task);
                    if (j == s.parts.size()) break;
                    WorkPart p = s.parts[j];
                    if (p.last_step >= 0) p.last_step += base;
                    out.push_back(p);
                }
                s = Splitter{};
            };
            for (std::size_t i = 0; i < seeds.size(); ++i) put(put, i);
            auto steps = std::make_shared<const std::vector<SplitStep>>(std::move(held));
            for (WorkPart& p : out) p.steps = steps->data();
            return {std::move(out), std::move(steps)};
        }
        threshold = saturating_mul(threshold, 4);
    }
}

std::uint64_t estimate_effort(const WorkPart& part) {
    return part.effort;
}

std::vector<std::uint32_t> hand_out_order(std::span<const WorkPart> parts) {
    std::vector<std::uint64_t> effort(parts.size());
    std::transform(parts.begin(), parts.end(), effort.begin(), estimate_effort);
    std::vector<std::uint32_t> order(parts.size());
    std::iota(order.begin(), order.end(), 0U);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return effort[a] > effort[b]; });
    return order;
}

} // namespace cubepack
