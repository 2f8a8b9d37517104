// Collections of plain values in a process where their value types are not registered.
// Kept in its own executable: the registry cannot forget a type once it knows it.

#include <string>
#include <vector>

#include "tests/platform/lattix/JournalOn.hpp"

#include <gtest/gtest.h>

#include "lattix/meta/MetaRegistry.hpp"
#include "lattix/test/Hooks.hpp"
#include "lattix/test/Journal.hpp"
#include "tavro/internal/clang/messages/Exception.hpp"
#include "tavro/internal/clang/messages/Messages.hpp"
#include "tavro/internal/clang/values/PrimitiveMap.hpp"
#include "tavro/internal/clang/values/PrimitiveSet.hpp"

namespace {

using tavro::internal::clang::CodeLocationPair;
using tavro::internal::clang::LanguageStandard;
using tavro::internal::clang::UnalignedCodeLocation;
using Map = lattix::PrimitiveMap<UnalignedCodeLocation, CodeLocationPair>;
using Incompatible = bedrock::core::except::Exception<lattix::messages::CannotCastIncompatibleTypes,
                                                      std::exception, void>;

// Each test gets a fresh fixture. JournalOn is listed first among the bases, so it is constructed
// before the gtest base and before the containers below.
class Unregistered : private lattix_test::JournalOn, public ::testing::Test {
protected:
    void SetUp() override {
        for (char16_t const* name : {u"tavro.internal.clang.CodeLocationPair",
                                     u"tavro.internal.clang.UnalignedCodeLocation",
                                     u"tavro.internal.clang.LanguageStandard"}) {
            // The lookup after the kill checks that the name is really gone. A fatal failure here
            // ends SetUp, and gtest then skips the test body.
            auto& registry = lattix::meta::MetaRegistry::getInstance();
            if (auto type = registry.getType(name))
                lattix::test::kill(type);
            ASSERT_FALSE(registry.getType(name));
        }
        // The containers are filled only after the types are gone, with one value each. Clearing
        // the journal last leaves only what the test body itself causes.
        map.insert(CodeLocationPair{{1, 1}, {}}, lattix::COLLISION_KEEP);
        set.insert(LanguageStandard::CXX17);
        lattix::test::Journal::clear();
    }

    /// The arguments of the CannotCastIncompatibleTypes that op raises, none when it raises none.
    template <class Op>
    static std::vector<resource_core::BaseMsgID::Argument> incompatibility(Op op) {
        // Only this exact exception type is caught; anything else escapes and fails the test. An
        // empty result never equals naming(), which holds one argument, so a call that raises
        // nothing fails the comparison too.
        try {
            op();
        } catch (Incompatible const& e) {
            return e.GetBaseMsgIDObj().getArguments();
        }
        return {};
    }
    static std::vector<resource_core::BaseMsgID::Argument> naming(char16_t const* name) {
        return {std::u16string(name)};
    }

    // Declared before map and set because both initializers use it, and members are initialized in
    // declaration order.
    lattix::ModelElement::CollectionPrivateTag tag;
    Map map{tag, &CodeLocationPair::getUnalignedLocation, nullptr, nullptr};
    lattix::PrimitiveSet<LanguageStandard> set{tag, nullptr, nullptr};
};

TEST_F(Unregistered, ListingsAreEmptyWhateverTheContainerHolds) {
    EXPECT_FALSE(map.getCollectionType());
    EXPECT_TRUE(map.getAllValues().empty());
    EXPECT_TRUE(set.getAllValues().empty());
    // A size of 1 shows that the empty listings above do not come from an empty container.
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(set.size(), 1u);
}

TEST_F(Unregistered, KeyedReadsNameTheMissingType) {
    auto* view =
        static_cast<lattix::GenericPrimitiveAssociativeInterface*>(map.getGenericInterface());
    EXPECT_EQ(incompatibility([&] { view->getKeys(); }),
              naming(u"tavro.internal.clang.UnalignedCodeLocation"));
    // The key passed here is a default-constructed Value, yet the error expected names the value
    // type, whereas getKeys names the key type.
    EXPECT_EQ(incompatibility([&] { view->getValuesForKey(lattix::Value()); }),
              naming(u"tavro.internal.clang.CodeLocationPair"));
    // Both refused reads must leave no journal entry for the map.
    EXPECT_TRUE(lattix::test::Journal::kinds(&map).empty());
}

} // namespace
