// Appending, looking up and removing elements in an element sequence, against a plain
// std::vector of the same handles. Items per second give the cost of one operation; the
// goals are printed at the end of the run.

#include "tests/collections/Fixture.hpp"

#include "bench/Goals.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using fixture::Node;

// Elements per round in the benchmarks that take no size argument.
constexpr int kElements = 10000;
// Number of nodes made, and so the upper limit for the sizes registered below: the benchmarks
// index the nodes without a check.
constexpr int kMostElements = 100000;

struct Elements {
    Elements() : model(lattix::Model::create(u"bench")) {
        nodes.reserve(kMostElements);
        for (int i = 0; i < kMostElements; ++i)
            nodes.push_back(Node::create(model));
        // Not one of `nodes`, so appending those to its children never makes it contain itself.
        owner = Node::create(model);
    }
    lattix::Model model;
    std::vector<Node> nodes;
    Node owner;
};

// Made on the first call and never deleted, so the 100,000 nodes are not torn down at exit.
Elements& elements() {
    static Elements* e = new Elements();
    return *e;
}

// Every sequence below stores the Plain property, which has no upkeep, so that the
// collection's own cost is measured.
void fill(lattix::ElementSequence<Node>& seq) {
    for (int i = 0; i < kElements; ++i)
        seq.push_back(elements().nodes[i]);
}

void BM_SequenceAppend(benchmark::State& state) {
    for (auto _ : state) {
        lattix::ElementSequence<Node> seq(elements().owner.getImpl(), false,
                                          fixture::meta().plain.getImpl());
        fill(seq);
        benchmark::DoNotOptimize(seq.size());
        state.PauseTiming();
        // Empties the sequence while the timer is paused. Its destructor runs after the timer
        // resumes, so elements still present then would add their removal to the append time.
        seq.basicClear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

void BM_VectorAppend(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<Node> v;
        for (int i = 0; i < kElements; ++i)
            v.push_back(elements().nodes[i]);
        benchmark::DoNotOptimize(v.data());
        state.PauseTiming();
        // As in BM_SequenceAppend, the handles are released untimed; only freeing the buffer is
        // left for the destructor.
        v.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

void BM_SequenceLookup(benchmark::State& state) {
    lattix::ElementSequence<Node> seq(elements().owner.getImpl(), false,
                                      fixture::meta().plain.getImpl());
    fill(seq);
    // Index lookup and removal by element go through the generic interface. The reference belongs
    // to `seq` and must not outlive it.
    lattix::GenericSequenceInterface& view =
        *static_cast<lattix::GenericSequenceInterface*>(seq.getGenericInterface());
    for (auto _ : state) {
        for (int i = 0; i < kElements; ++i)
            benchmark::DoNotOptimize(view.genericIndexOf(elements().nodes[i]));
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

// The baseline is a linear search: the element at position i takes i + 1 comparisons, about 5,000
// on average for 10,000 elements.
void BM_VectorLookup(benchmark::State& state) {
    std::vector<Node> v(elements().nodes.begin(), elements().nodes.begin() + kElements);
    for (auto _ : state) {
        for (int i = 0; i < kElements; ++i) {
            Node const& n = elements().nodes[i];
            benchmark::DoNotOptimize(std::find(v.begin(), v.end(), n) - v.begin());
        }
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

void BM_SequenceRemove(benchmark::State& state) {
    lattix::ElementSequence<Node> seq(elements().owner.getImpl(), false,
                                      fixture::meta().plain.getImpl());
    lattix::GenericSequenceInterface& view =
        *static_cast<lattix::GenericSequenceInterface*>(seq.getGenericInterface());
    // One sequence serves all rounds. Each round removes all that fill() put in, so the next fill
    // starts from an empty sequence again.
    for (auto _ : state) {
        state.PauseTiming();
        fill(seq);
        state.ResumeTiming();
        // Removes in the order of insertion, so the element to go is at the front each time.
        for (int i = 0; i < kElements; ++i)
            view.genericRemove(elements().nodes[i]);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

void BM_VectorRemove(benchmark::State& state) {
    std::vector<Node> v;
    for (auto _ : state) {
        state.PauseTiming();
        v.assign(elements().nodes.begin(), elements().nodes.begin() + kElements);
        state.ResumeTiming();
        // The search succeeds at the first comparison, as the element wanted is at the front. The
        // cost lies in erase, which moves the remaining handles down by one: 9,999 for the first
        // removal, none for the last.
        for (int i = 0; i < kElements; ++i)
            v.erase(std::find(v.begin(), v.end(), elements().nodes[i]));
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

/// Appending to a containment sequence of the owner: each element gets its container.
/// The elements leave again (with upkeep) outside the timed part.
void BM_ContainmentAppend(benchmark::State& state) {
    auto const n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        // Held in an optional so that reset() can destroy the sequence while the timer is paused;
        // a plain local would be destroyed after it resumes.
        std::optional<lattix::ElementSequence<Node>> seq;
        seq.emplace(elements().owner.getImpl(), false, fixture::meta().children.getImpl());
        for (std::size_t i = 0; i < n; ++i)
            seq->push_back(elements().nodes[i]);
        benchmark::DoNotOptimize(seq->size());
        state.PauseTiming();
        // Must come before the reset: the same nodes are appended again in the next round and have
        // to be without a container by then.
        seq->erase(seq->begin(), seq->end());
        seq.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The counterpart of BM_ContainmentAppend, with the same sizes and the same nodes.
void BM_VectorAppendN(benchmark::State& state) {
    auto const n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        std::vector<Node> v;
        for (std::size_t i = 0; i < n; ++i)
            v.push_back(elements().nodes[i]);
        benchmark::DoNotOptimize(v.data());
        state.PauseTiming();
        v.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_ContainmentAppend)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_VectorAppendN)->Arg(1000)->Arg(10000)->Arg(100000);
// Registered without arguments, so the names carry no size suffix and match the ones used in the
// goal as they are.
BENCHMARK(BM_SequenceAppend);
BENCHMARK(BM_VectorAppend);
BENCHMARK(BM_SequenceLookup);
BENCHMARK(BM_VectorLookup);
BENCHMARK(BM_SequenceRemove);
BENCHMARK(BM_VectorRemove);

int main(int argc, char** argv) {
    elements(); // made before any timing
    // Containment append against a vector is shown, with no goal: it is a small share of
    // a real call.
    std::vector<bench::Goal> goals;
    // Both cases append 10,000 handles, so the times per item compare directly: at 10 ns for the
    // vector, the sequence may take up to 30 ns.
    goals.push_back({"BM_SequenceAppend", "BM_VectorAppend", 3, "plain append vs vector, 10000"});
    return bench::run(argc, argv, goals);
}
