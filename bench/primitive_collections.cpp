// Collections of plain values beside the standard containers they wrap: inserting and
// looking up code-location pairs in the keyed map, appending strings to a sequence.
// Each goal is printed beside its ratio at the end of the run.

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/Goals.hpp"

#include <benchmark/benchmark.h>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "lattix/meta/AbstractMetaPackage.hpp"
#include "lattix/meta/Impl.hpp"
#include "lattix/meta/MetaRegistry.hpp"
#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"
#include "tavro/internal/clang/values/PrimitiveMap.hpp"
#include "tavro/internal/clang/values/PrimitiveSequence.hpp"

namespace {

using tavro::internal::clang::CodeLocationPair;
using tavro::internal::clang::UnalignedCodeLocation;
using Map = lattix::PrimitiveMap<UnalignedCodeLocation, CodeLocationPair>;

// Also spelled out as text: kSlowCase and the goal names in main contain "100000" and have to
// change together with this value.
constexpr std::size_t N = 100000;

// Gets the meta-package built during static initialization, before main, so that no case pays for
// it inside its timed loop.
struct Setup {
    Setup() { tavro::internal::clang::MetaPackageClangbridge_lattix::getInstance(); }
};
Setup const setup;

/// N pairs at distinct positions, in shuffled order.
std::vector<CodeLocationPair> const& pairs() {
    // Built on the first call and shared afterwards, so each map case works on the same pairs in
    // the same order.
    static std::vector<CodeLocationPair> const all = [] {
        std::vector<CodeLocationPair> v(N);
        for (std::size_t i = 0; i < N; ++i) {
            // Quotient and remainder together identify i, so no two keys are equal: 0 gives {1,
            // 1}, 79 gives {1, 80}, 80 gives {2, 1} and 99999 gives {1250, 80}.
            v[i].unalignedLocation = {i / 80 + 1, i % 80 + 1};
            v[i].alignedLocation.startOffset = i;
        }
        // The fixed seed repeats the same order in every run with the same library. Without the
        // shuffle the keys would arrive in ascending order, a special case for a sorted container.
        std::shuffle(v.begin(), v.end(), std::mt19937_64(42));
        return v;
    }();
    return all;
}

// The number at the end makes the values distinct. The prefix alone has 26 characters, more than
// the usual standard libraries store inside a std::u16string, so copying one allocates memory.
std::vector<std::u16string> strings(std::size_t n) {
    std::vector<std::u16string> v;
    v.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::string const s = "/usr/include/component/dir" + std::to_string(i);
        v.emplace_back(s.begin(), s.end());
    }
    return v;
}

// Creates one property on the first call. The static handle keeps it, so the raw pointer handed
// out does not depend on a temporary handle.
lattix::meta::Property::Impl* uniqueProperty() {
    static lattix::meta::Property const property = [] {
        // Held until the lambda returns, so the thaw spans the creation of the property and both
        // setters below.
        auto thawer = lattix::meta::MetaRegistry::getInstance().getFreezer().thaw();
        auto p = lattix::meta::AbstractMetaPackage().createProperty(
            u"Strings", lattix::ValueFlags(lattix::VF_MANY), false,
            boost::uuids::to_string(boost::uuids::random_generator()()));
        p->setIsOrdered(true);
        // This flag is what sets UniqueSequenceAppend apart from SequenceAppend, which passes a
        // null property.
        p->setIsUnique(true);
        return p;
    }();
    return property.getImpl();
}

// A new map is built and destroyed in each iteration, and that is part of the time, as it is in
// StdMapInsert.
void KeyedMapInsert(benchmark::State& state) {
    for (auto _ : state) {
        // The map gets the member function that yields a pair's key, so insert below takes the
        // pair alone.
        Map map{lattix::ModelElement::CollectionPrivateTag(),
                &CodeLocationPair::getUnalignedLocation, nullptr, nullptr};
        // The keys are distinct, so COLLISION_KEEP has nothing to decide in this loop.
        for (auto const& p : pairs())
            map.insert(p, lattix::COLLISION_KEEP);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(KeyedMapInsert)->Unit(benchmark::kMillisecond);

void StdMapInsert(benchmark::State& state) {
    for (auto _ : state) {
        std::map<UnalignedCodeLocation, CodeLocationPair> map;
        // The key is derived from the pair here too, which keeps the work comparable with the
        // keyed map's insert.
        for (auto const& p : pairs())
            map.emplace(p.getUnalignedLocation(), p);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(StdMapInsert)->Unit(benchmark::kMillisecond);

/// Lookup through the keyed view, as reflection does it: boxed key in, boxed pair out.
void KeyedMapLookupBoxed(benchmark::State& state) {
    Map map{lattix::ModelElement::CollectionPrivateTag(), &CodeLocationPair::getUnalignedLocation,
            nullptr, nullptr};
    for (auto const& p : pairs())
        map.insert(p, lattix::COLLISION_KEEP);
    // The cast is unchecked and relies on this map's generic interface being an associative one.
    // The view belongs to the map and is used only while the map is in scope.
    auto* view =
        static_cast<lattix::GenericPrimitiveAssociativeInterface*>(map.getGenericInterface());
    lattix::meta::Type const keyType = view->getKeyType();
    std::vector<lattix::Value> keys;
    // Keys are boxed before timing starts, so the loop measures the lookup and what it returns,
    // but not the boxing of the key.
    for (auto const& p : pairs())
        keys.push_back(lattix::internal::boxPrimitive(p.getUnalignedLocation(), keyType));
    // One iteration is a whole pass over N keys, in all three lookup cases: 10 ms reported means
    // 100 ns per lookup.
    for (auto _ : state) {
        for (auto const& key : keys)
            benchmark::DoNotOptimize(view->getValuesForKey(key));
    }
}
BENCHMARK(KeyedMapLookupBoxed)->Unit(benchmark::kMillisecond);

/// Lookup of the owning element's code: the typed container.
void KeyedMapLookupTyped(benchmark::State& state) {
    Map map{lattix::ModelElement::CollectionPrivateTag(), &CodeLocationPair::getUnalignedLocation,
            nullptr, nullptr};
    for (auto const& p : pairs())
        map.insert(p, lattix::COLLISION_KEEP);
    // Each key looked up was inserted above, so find does not return end() and its result can be
    // dereferenced directly.
    for (auto _ : state) {
        for (auto const& p : pairs())
            benchmark::DoNotOptimize(map.values().find(p.getUnalignedLocation())->second);
    }
}
BENCHMARK(KeyedMapLookupTyped)->Unit(benchmark::kMillisecond);

// Copies the pair it finds, so the baseline includes the cost of handing out a value.
void StdMapLookup(benchmark::State& state) {
    std::map<UnalignedCodeLocation, CodeLocationPair> map;
    for (auto const& p : pairs())
        map.emplace(p.getUnalignedLocation(), p);
    for (auto _ : state) {
        for (auto const& p : pairs())
            benchmark::DoNotOptimize(CodeLocationPair(map.find(p.getUnalignedLocation())->second));
    }
}
BENCHMARK(StdMapLookup)->Unit(benchmark::kMillisecond);

// The strings are prepared outside the loop; only the copies made by push_back are timed.
void SequenceAppend(benchmark::State& state) {
    auto const values = strings(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        lattix::PrimitiveSequence<std::u16string> seq{lattix::ModelElement::CollectionPrivateTag(),
                                                      nullptr, nullptr};
        for (auto const& s : values)
            seq.push_back(s);
        benchmark::DoNotOptimize(seq.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SequenceAppend)->Arg(N)->Unit(benchmark::kMillisecond);

/// The framework's share of one change: the operation scope and the announcement alone.
void ChangeScopeOnly(benchmark::State& state) {
    lattix::PrimitiveSequence<std::u16string> seq{lattix::ModelElement::CollectionPrivateTag(),
                                                  nullptr, nullptr};
    for (auto _ : state) {
        // The sequence stays empty, since nothing is appended between modifying and commit. Each
        // operation is destroyed at the end of its turn, before the next one opens.
        for (std::size_t i = 0; i < N; ++i) {
            lattix::AbstractOwnedCollection::Operation operation(seq);
            seq.modifying();
            operation.commit();
        }
    }
    state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(ChangeScopeOnly)->Unit(benchmark::kMillisecond);

/// Each append first searches the whole sequence for an equal value: quadratic. The
/// 100000-value case takes minutes, so a plain run leaves it out; run it with
/// --benchmark_filter=UniqueSequenceAppend (or any filter that names it).
void UniqueSequenceAppend(benchmark::State& state) {
    auto const values = strings(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        lattix::PrimitiveSequence<std::u16string> seq{lattix::ModelElement::CollectionPrivateTag(),
                                                      nullptr, uniqueProperty()};
        // No value repeats, so a search has to go through everything stored so far: 0 + 1 + ... +
        // 999 = 499,500 comparisons for 1,000 values, and 49,995,000 for 10,000, about a hundred
        // times as many.
        for (auto const& s : values)
            seq.push_back(s);
        benchmark::DoNotOptimize(seq.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(UniqueSequenceAppend)->Arg(1000)->Arg(10000)->Arg(N)->Unit(benchmark::kMillisecond);

// Does not reserve, so the vector's regrowth is part of the baseline. The size N is the one
// SequenceAppend is compared with.
void StdVectorAppend(benchmark::State& state) {
    auto const values = strings(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::u16string> seq;
        for (auto const& s : values)
            seq.push_back(s);
        benchmark::DoNotOptimize(seq.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(StdVectorAppend)->Arg(1000)->Arg(10000)->Arg(N)->Unit(benchmark::kMillisecond);

/// Name of the case that a plain run leaves out.
constexpr char const* kSlowCase = "UniqueSequenceAppend/100000";

} // namespace

// Goals find their cases by reported name, so renaming a case or changing its Arg means editing
// the text here. In the default filter the leading minus excludes what matches, and the anchors
// limit that to the one slow case; sizes 1000 and 10000 still run.
int main(int argc, char** argv) {
    // Without a filter of the caller's own, everything but the slow case runs.
    return bench::run(argc, argv,
                      {{"ChangeScopeOnly", "", 25, "change scope (open, modifying, commit)"},
                       {"SequenceAppend/100000", "StdVectorAppend/100000", 1.5,
                        "string append vs vector<u16string>::push_back"},
                       {"KeyedMapInsert", "StdMapInsert", 1.3, "keyed map insert vs std::map"}},
                      std::string("-^") + kSlowCase + "$");
}
