#pragma once

// Test hosts with classes registered, and the value classes' fixture.

#include "tests/hostbind/host/Host.hpp"

#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"

#include <gtest/gtest.h>
#include <lattix/Model.hpp>
#include <lattix/test/Journal.hpp>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>

namespace tavro::hosttest {

inline std::string const CodeLocationClass = "tavro.internal.clang.CodeLocation";
inline std::string const UnalignedClass = "tavro.internal.clang.UnalignedCodeLocation";
inline std::string const PairClass = "tavro.internal.clang.CodeLocationPair";
inline std::uint64_t const Largest = std::numeric_limits<std::uint64_t>::max();

/// A test host with some classes registered. Every test must leave no script array and
/// no host object behind, whatever path it took.
class HostFixture : public ::testing::Test {
protected:
    void registerClasses(std::initializer_list<void (*)(objsys::OBSPackage*)> registrations) {
        for (auto registration : registrations)
            host.registerClass(registration);
        startArrays = host.liveArrays();
    }
    void TearDown() override {
        EXPECT_EQ(host.liveArrays(), startArrays) << "script arrays left behind";
        EXPECT_EQ(host.liveObjects(), 0u) << "host objects left behind";
    }

    Host host;
    std::size_t startArrays = 0;
};

/// How many elements a model holds, as far as the framework's journal saw them made and
/// destroyed while the counter lives.
class ElementCounter {
public:
    explicit ElementCounter(lattix::Model const& model) : model_(model.getImpl()) {
        lattix::test::Journal::clear();
        lattix::test::Journal::setEnabled(true);
    }
    ~ElementCounter() {
        lattix::test::Journal::setEnabled(false);
        lattix::test::Journal::clear();
    }
    ElementCounter(ElementCounter const&) = delete;
    ElementCounter& operator=(ElementCounter const&) = delete;

    std::ptrdiff_t elements() const {
        return count(lattix::test::Kind::NotifyCreated) - count(lattix::test::Kind::Destroyed);
    }

private:
    std::ptrdiff_t count(lattix::test::Kind kind) const {
        std::ptrdiff_t n = 0;
        for (auto const& event : lattix::test::Journal::events(kind))
            n += event.model == model_ ? 1 : 0;
        return n;
    }

    lattix::Model::Impl const* model_;
};

/// The three value classes.
class ValueHostTest : public HostFixture {
protected:
    void SetUp() override {
        namespace h = tavro::internal::clang::hostif;
        registerClasses({&h::registerCodeLocationWrapper, &h::registerCodeLocationPairWrapper,
                         &h::registerUnalignedCodeLocationWrapper});
    }

    /// A new object of `cls` with the given uint64 fields set.
    Arr make(std::string const& cls,
             std::vector<std::pair<char const*, std::uint64_t>> fields = {}) {
        Arr object = host.construct(cls, {});
        for (auto const& [name, value] : fields)
            host.set(object, name, value);
        return object;
    }
};

} // namespace tavro::hosttest
