// Attribute bits of method objects: what each bit answers, and how a stored-call
// method adjusts the bits it is given.

#include "tavro/internal/clang/hostbind/templates/objsys/factory/MethodAttributes.hpp"
#include "tavro/internal/clang/hostbind/templates/objsys/factory/impl/MethodImpl.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

using objsys::factory::MethodAttributes;

// Tables pair raw attribute bits with the answers they must give, asked of MethodAttributes itself
// and of method objects built from it. Building a method object can change the bits, so the tests
// compare what attributes() reports with what was passed in. The function type given to MethodImpl
// decides which adjustment applies. The small functions below only supply pointers of the right
// types and are not invoked by the tests.
struct Answers {
    // Locked and visible are true when no bit is set, because their bits 0x1 and 0x2 switch them
    // off. The other flags start false and are switched on by their bits.
    bool locked, visible, sealed, isStatic, abstract, destructible;
    int access;
    bool overridesAll;
};

// Its first parameter must name the same function type as the MethodImpl it is passed to,
// otherwise the method object can't be built.
void noCall(objsys::factory::impl::StoredCall<void (*)()> const&, objsys::OBSClient const*, int&,
            objsys::OBSValue*, int, objsys::OBSValue const*) {}
void plainBody() {}

struct Member {
    // Has the shape of a comparison method: const, with one const reference argument. What matters
    // to the tests is this type, not the result.
    bool compare(Member const&) const { return true; }
};
void noMemberCall(objsys::factory::impl::StoredCall<bool (Member::*)(Member const&) const> const&,
                  objsys::OBSClient const*, int&, objsys::OBSValue*, int, objsys::OBSValue const*) {
}

TEST(MethodAttributes, EachBitAnswersItsQuery) {
    struct Case {
        std::uint32_t bits;
        Answers expected;
    };
    // Access is a number drawn from three bits: 0x40 gives 5, 0x80 gives 1 and 0x100 gives 2. When
    // several are set, 0x80 wins over 0x100, which wins over 0x40, so 0x40 | 0x100 gives 2 and all
    // three together give 1. 520 is 0x8 | 0x200, hence static and overriding all. 0x3F sets the
    // six low bits, which makes locked and visible false and the next four true.
    Case const cases[] = {
        {0x0, {true, true, false, false, false, false, 0, false}},
        {0x1, {false, true, false, false, false, false, 0, false}},
        {0x2, {true, false, false, false, false, false, 0, false}},
        {0x4, {true, true, true, false, false, false, 0, false}},
        {0x8, {true, true, false, true, false, false, 0, false}},
        {0x10, {true, true, false, false, true, false, 0, false}},
        {0x20, {true, true, false, false, false, true, 0, false}},
        {0x40, {true, true, false, false, false, false, 5, false}},
        {0x80, {true, true, false, false, false, false, 1, false}},
        {0x100, {true, true, false, false, false, false, 2, false}},
        {0x40 | 0x80, {true, true, false, false, false, false, 1, false}},
        {0x40 | 0x100, {true, true, false, false, false, false, 2, false}},
        {0x80 | 0x100, {true, true, false, false, false, false, 1, false}},
        {0x40 | 0x80 | 0x100, {true, true, false, false, false, false, 1, false}},
        {0x200, {true, true, false, false, false, false, 0, true}},
        {0x1000, {true, true, false, false, false, false, 0, false}},
        // The four values the binding uses.
        {520, {true, true, false, true, false, false, 0, true}},
        {0x1002, {true, false, false, false, false, false, 0, false}},
        {0x3F, {false, false, true, true, true, true, 0, false}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << "bits 0x" << std::hex << c.bits);
        MethodAttributes const a(c.bits);
        // Through a method object too: its queries read the same bits. A member-function
        // body keeps every bit but 0x1000.
        auto const method = std::make_unique<
            objsys::factory::impl::MethodImpl<bool (Member::*)(Member const&) const>>(
            "m", a, &noMemberCall, &Member::compare);
        // For example, 0x1002 is stored as 0x2, while 520 is stored unchanged.
        EXPECT_EQ(method->attributes().bits(), c.bits & ~MethodAttributes::Instance);
        // The cast to the base class makes the queries go through the OBSMethodInfo interface and
        // not through the concrete method type.
        for (objsys::OBSMethodInfo const* m :
             {static_cast<objsys::OBSMethodInfo const*>(method.get())}) {
            EXPECT_EQ(m->isLocked(), c.expected.locked);
            EXPECT_EQ(m->isVisible(), c.expected.visible);
            EXPECT_EQ(m->isSealed(), c.expected.sealed);
            EXPECT_EQ(m->isStatic(), c.expected.isStatic);
            EXPECT_EQ(m->isAbstract(), c.expected.abstract);
            EXPECT_EQ(m->isDestructible(), c.expected.destructible);
            EXPECT_EQ(m->getMemberAccess(), c.expected.access);
            EXPECT_EQ(m->doesMethodOverrideAllSignatures(), c.expected.overridesAll);
        }
        // The bare attributes are asked two of the queries, one whose bit switches it off and one
        // whose bit switches it on.
        EXPECT_EQ(a.isLocked(), c.expected.locked);
        EXPECT_EQ(a.doesMethodOverrideAllSignatures(), c.expected.overridesAll);
    }
}

TEST(MethodAttributes, StoredCallMethodsAdjustTheGivenBits) {
    struct Case {
        char const* body;
        std::uint32_t given, stored;
        bool instance;
    };
    // The static bit 0x8 is added to a plain function unless 0x1000 marks it as an instance
    // method: 0 becomes 0x8, but 0x1002 stays as it is. A member function only loses 0x1000, so
    // 0x1008 becomes 0x8.
    Case const cases[] = {
        {"plain", 0, 0x8, false},        // a plain function is static
        {"plain", 0x208, 0x208, false},  // "StaticMetaClass"
        {"plain", 0x1002, 0x1002, true}, // hidden instance methods keep their bits
        {"member", 0, 0, false},         // comparison methods
        {"member", 0x1000, 0, false},    {"member", 0x1008, 0x8, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.body << " 0x" << std::hex << c.given);
        // The function type is a template argument and must be known at compile time, so the table
        // can only name it and each kind needs its own branch.
        if (std::string(c.body) == "plain") {
            auto const m = std::make_unique<objsys::factory::impl::MethodImpl<void (*)()>>(
                "m", MethodAttributes(c.given), &noCall, &plainBody);
            EXPECT_EQ(m->attributes().bits(), c.stored);
            EXPECT_EQ(m->call().instance, c.instance);
        } else {
            auto const m = std::make_unique<
                objsys::factory::impl::MethodImpl<bool (Member::*)(Member const&) const>>(
                "m", MethodAttributes(c.given), &noMemberCall, &Member::compare);
            EXPECT_EQ(m->attributes().bits(), c.stored);
            // Stays false for a member function even when 0x1000 was given, unlike for a plain
            // function.
            EXPECT_EQ(m->call().instance, c.instance);
        }
    }
}

TEST(MethodAttributes, FixedAnswersOfEveryMethodObject) {
    // The call argument is null, so this object can answer queries but has nothing to run.
    auto const m = std::make_unique<objsys::factory::impl::ObjsysConstructor>(
        "CodeLocation", MethodAttributes(0x40), nullptr);
    EXPECT_STREQ(m->getName(), "CodeLocation");
    // The two descriptions differ when there is no text: this one is an empty string, the detailed
    // one is null, so a caller must handle both.
    EXPECT_STREQ(m->getDescription(), "");
    EXPECT_EQ(m->getDetailedDescription(), nullptr);
    EXPECT_TRUE(m->isLookupScope());
    EXPECT_TRUE(m->isFirstArgDispatch());
    EXPECT_FALSE(m->isExplicit());
    // Follows the same bits as the member access in the table above: 0x40 gives 5.
    EXPECT_EQ(m->getExtendedAccess().access, 5);
    EXPECT_EQ(m->attributes().bits(), 0x40u) << "a constructor keeps its bits";
}

} // namespace
