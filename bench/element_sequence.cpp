// Appending, looking up and removing 10,000 elements in an element sequence, against a
// plain std::vector of the same handles. Items per second give the cost of one operation.

#include "tests/collections/Fixture.hpp"

#include <lattix/test/Journal.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using fixture::Node;

constexpr int kElements = 10000;

struct Elements {
    Elements() : model(lattix::Model::create(u"bench")) {
        lattix::test::Journal::setEnabled(false);
        nodes.reserve(kElements);
        for (int i = 0; i < kElements; ++i)
            nodes.push_back(Node::create(model));
        owner = Node::create(model);
    }
    lattix::Model model;
    std::vector<Node> nodes;
    Node owner;
};

Elements& elements() {
    static Elements* e = new Elements();
    return *e;
}

// Every sequence below stores the Plain property, which has no upkeep, so that the
// collection's own cost is measured.
void fill(lattix::ElementSequence<Node>& seq) {
    for (Node const& n : elements().nodes)
        seq.push_back(n);
}

void BM_SequenceAppend(benchmark::State& state) {
    for (auto _ : state) {
        lattix::ElementSequence<Node> seq(elements().owner.getImpl(), false,
                                          fixture::meta().plain.getImpl());
        fill(seq);
        benchmark::DoNotOptimize(seq.size());
        state.PauseTiming();
        seq.basicClear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

void BM_VectorAppend(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<Node> v;
        for (Node const& n : elements().nodes)
            v.push_back(n);
        benchmark::DoNotOptimize(v.data());
        state.PauseTiming();
        v.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

void BM_SequenceLookup(benchmark::State& state) {
    lattix::ElementSequence<Node> seq(elements().owner.getImpl(), false,
                                      fixture::meta().plain.getImpl());
    fill(seq);
    lattix::GenericSequenceInterface& view =
        *static_cast<lattix::GenericSequenceInterface*>(seq.getGenericInterface());
    for (auto _ : state) {
        for (Node const& n : elements().nodes)
            benchmark::DoNotOptimize(view.genericIndexOf(n));
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

void BM_VectorLookup(benchmark::State& state) {
    std::vector<Node> v(elements().nodes);
    for (auto _ : state) {
        for (Node const& n : elements().nodes) {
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
    for (auto _ : state) {
        state.PauseTiming();
        fill(seq);
        state.ResumeTiming();
        for (Node const& n : elements().nodes)
            view.genericRemove(n);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

void BM_VectorRemove(benchmark::State& state) {
    std::vector<Node> v;
    for (auto _ : state) {
        state.PauseTiming();
        v = elements().nodes;
        state.ResumeTiming();
        for (Node const& n : elements().nodes)
            v.erase(std::find(v.begin(), v.end(), n));
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

} // namespace

BENCHMARK(BM_SequenceAppend);
BENCHMARK(BM_VectorAppend);
BENCHMARK(BM_SequenceLookup);
BENCHMARK(BM_VectorLookup);
BENCHMARK(BM_SequenceRemove);
BENCHMARK(BM_VectorRemove);
