/*
 * Builds messages and compares their component, key and arguments with a table of expected values.
 * allMessages() supplies that table, and expectIdentity() checks one message against its row, once
 * for fresh messages and once for copies. The remaining tests cover what the table does not:
 * encodings, embedded NULs, and identities built directly from a component, a key and a slot
 * count.
 */
#include "tavro/internal/clang/messages/Messages.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using resource_core::BaseMsgID;
using Argument = BaseMsgID::Argument;
using Arguments = std::vector<Argument>;

// make returns a BaseMsgID, so the specific message class is converted on return and the checks
// see just what the BaseMsgID carries.
struct MessageCase {
    char const* name;
    std::function<BaseMsgID()> make;
    char const* component;
    char const* key;
    Arguments arguments;
};

std::vector<MessageCase> allMessages() {
    namespace fe = Tavro::FE;
    namespace lm = lattix::messages;
    namespace hl = component_Hostlang::catalog_class;
    using namespace std::string_literals;
    // The s suffix decides the expected variant alternative: u"..."s is a std::u16string and
    // "..."s a std::string. Dropping or changing a prefix changes what the row demands, not only
    // how it is spelled.
    return {
        {"ClangUnavailable",
         [] { return fe::ClangUnavailable(); },
         "Tavro:FE",
         "ClangUnavailable",
         {}},
        {"LLVMException",
         [] { return fe::LLVMException("no compiler: \xc3\xa9"s); },
         "Tavro:FE",
         "LLVMException",
         {"no compiler: \xc3\xa9"s}},
        {"NoSuchType",
         [] { return lm::NoSuchType(u"UInteger64"); },
         "lattix:messages",
         "NoSuchType",
         {u"UInteger64"s}},
        {"NoSuchProperty",
         [] { return lm::NoSuchProperty(u"Line", u"tavro.internal.clang.CodeLocation"); },
         "lattix:messages",
         "NoSuchProperty",
         {u"Line"s, u"tavro.internal.clang.CodeLocation"s}},
        {"NoSuchPropertyEmptyHandle",
         [] { return lm::NoSuchProperty(u"", u"tavro.internal.clang.CodeLocation"); },
         "lattix:messages",
         "NoSuchProperty",
         {u""s, u"tavro.internal.clang.CodeLocation"s}},
        {"CannotCastIncompatibleTypesType",
         [] { return lm::CannotCastIncompatibleTypes(u"tavro.internal.clang.CodeLocation"s); },
         "lattix:messages",
         "CannotCastIncompatibleTypes",
         {u"tavro.internal.clang.CodeLocation"s}},
        {"CannotCastIncompatibleTypesHostClass",
         [] { return lm::CannotCastIncompatibleTypes("tavro.internal.clang.TraceLinkSupport"s); },
         "lattix:messages",
         "CannotCastIncompatibleTypes",
         {"tavro.internal.clang.TraceLinkSupport"s}},
        {"InvalidValue", [] { return lm::InvalidValue(); }, "lattix:messages", "InvalidValue", {}},
        {"CannotModifyProxy",
         [] { return lm::CannotModifyProxy(); },
         "lattix:messages",
         "CannotModifyProxy",
         {}},
        {"CannotAddIncompatibleTypes",
         [] {
             return lm::CannotAddIncompatibleTypes(u"tavro.internal.clang.Define",
                                                   u"tavro.internal.clang.LocationMap");
         },
         "lattix:messages",
         "CannotAddIncompatibleTypes",
         {u"tavro.internal.clang.Define"s, u"tavro.internal.clang.LocationMap"s}},
        {"CannotAddSecondObject",
         [] { return lm::CannotAddSecondObject(); },
         "lattix:messages",
         "CannotAddSecondObject",
         {}},
        {"CannotAddNonExistentObject",
         [] { return lm::CannotAddNonExistentObject(); },
         "lattix:messages",
         "CannotAddNonExistentObject",
         {}},
        {"UniquenessConstraint",
         [] { return lm::UniquenessConstraint(); },
         "lattix:messages",
         "UniquenessConstraint",
         {}},
        {"CannotCreateCrossModelAssociation",
         [] { return lm::CannotCreateCrossModelAssociation(); },
         "lattix:messages",
         "CannotCreateCrossModelAssociation",
         {}},
        {"CannotCreateWithoutModel",
         [] { return lm::CannotCreateWithoutModel(); },
         "lattix:messages",
         "CannotCreateWithoutModel",
         {}},
        {"lattix InvalidHandle",
         [] { return lm::InvalidHandle(); },
         "lattix:messages",
         "InvalidHandle",
         {}},
        {"InvalidHandle",
         [] { return hl::key_InvalidHandle(); },
         "Hostlang:class",
         "InvalidHandle",
         {}},
    };
}

// The size assertion must come before the loop, which indexes both vectors by the expected size.
// When it fails it leaves only this function, so the callers go on with their next message.
void expectIdentity(BaseMsgID const& msg, MessageCase const& expected) {
    EXPECT_EQ(msg.getComponent(), expected.component);
    EXPECT_EQ(msg.getKey(), expected.key);
    // Variant equality compares the alternative first, then the value.
    ASSERT_EQ(msg.getArguments().size(), expected.arguments.size());
    for (std::size_t i = 0; i < expected.arguments.size(); ++i) {
        SCOPED_TRACE("argument " + std::to_string(i));
        // Compared separately so that a failure tells a wrong encoding from a wrong value: the
        // same text as std::string and as std::u16string differs here already.
        EXPECT_EQ(msg.getArguments()[i].index(), expected.arguments[i].index());
        EXPECT_EQ(msg.getArguments()[i], expected.arguments[i]);
    }
}

TEST(MessagesTest, EveryMessageHasItsComponentKeyAndArguments) {
    for (auto const& message : allMessages()) {
        SCOPED_TRACE(message.name);
        expectIdentity(message.make(), message);
    }
}

TEST(MessagesTest, CopiesKeepEveryArgumentsAlternative) {
    for (auto const& message : allMessages()) {
        SCOPED_TRACE(message.name);
        BaseMsgID const original = message.make();
        // The copy is checked against the table and not against the original, so a fault shared by
        // both would still show.
        BaseMsgID const copy(original);
        expectIdentity(copy, message);
    }
}

// Both constructors take the text x.Y, one as UTF-16 and one as bytes. Component and key agree,
// yet the arguments must differ, because variants holding different alternatives are unequal
// whatever their contents.
TEST(MessagesTest, EqualTextsInDifferentEncodingsStayDistinct) {
    lattix::messages::CannotCastIncompatibleTypes const wide(std::u16string(u"x.Y"));
    lattix::messages::CannotCastIncompatibleTypes const narrow(std::string("x.Y"));
    EXPECT_EQ(wide.getComponent(), narrow.getComponent());
    EXPECT_EQ(wide.getKey(), narrow.getKey());
    EXPECT_NE(wide.getArguments(), narrow.getArguments());
}

TEST(MessagesTest, LiteralArgumentStopsAtTheFirstNul) {
    EXPECT_EQ(lattix::messages::NoSuchType(u"UInteger64").getArguments().at(0),
              Argument(std::u16string(u"UInteger64")));
    // The literal has five units before its terminator: a, b, NUL, c, d. Only the first two may
    // arrive, so the length comes from the first NUL and not from the array size.
    EXPECT_EQ(lattix::messages::NoSuchType(u"ab\0cd").getArguments().at(0),
              Argument(std::u16string(u"ab")));
}

TEST(MessagesTest, IdentityBuiltInPlaceEqualsTheMessageClass) {
    // The last parameter is the number of argument slots; zero gives the empty list a message
    // without arguments has.
    BaseMsgID const inPlace("lattix:messages", "CannotCreateWithoutModel", 0);
    lattix::messages::CannotCreateWithoutModel const message;
    EXPECT_EQ(inPlace.getComponent(), message.getComponent());
    EXPECT_EQ(inPlace.getKey(), message.getKey());
    EXPECT_TRUE(inPlace.getArguments().empty());
}

TEST(MessagesTest, UnfilledSlotsHoldTheIntegerZero) {
    // Two slots are requested and none is filled, so the list already has its full length and each
    // entry is a std::int64_t zero. Parentheses in Arguments(2, ...) below select the constructor
    // that takes a count and a value.
    BaseMsgID const slots("c", "k", 2);
    EXPECT_EQ(slots.getArguments(), Arguments(2, Argument(std::int64_t{0})));
}

} // namespace
