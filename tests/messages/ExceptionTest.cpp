/*
 * Raises messages as C++ exceptions and checks what arrives in the handler: dynamic type,
 * identity, arguments, text and the bases it can be caught through. The tests pass a raising
 * function to caughtAs, which hands back a clone for inspection, or to isCaughtAs, which only
 * answers whether a handler for that type matches. Further tests follow copies, clones and
 * rethrown objects, the host error log that hxErrMsgId writes to, and the internal and
 * out-of-memory exceptions. The host error log is shared state, so the test that counts its
 * entries resets it first.
 */
#include "tavro/internal/clang/messages/Exception.hpp"

#include "br/i18n/Convert.hpp"
#include "hx/matrix/test/HxErrorLog.hpp"

#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

namespace except = bedrock::core::except;
using namespace std::string_literals;
using NoSuchType = lattix::messages::NoSuchType;
using NoSuchTypeException = except::Exception<NoSuchType, std::exception, void>;
using LLVMExceptionException = except::Exception<Tavro::FE::LLVMException, std::exception, void>;

/// Runs `raise` and returns what it threw, caught as `E`; fails the test when
/// nothing or something else was thrown.
template <class E> std::unique_ptr<E const> caughtAs(std::function<void()> const& raise) {
    // The caught object dies when its handler ends, so the caller gets a clone. The clone keeps
    // the dynamic type, which lets callers catch by a base such as IMsgIDException and still
    // compare typeid with the concrete class. A failure is recorded without stopping the test and
    // gives null, so callers assert the pointer before using it.
    try {
        raise();
    } catch (E const& e) {
        return std::unique_ptr<E const>(dynamic_cast<E const*>(e.clone()));
    } catch (...) {
        ADD_FAILURE() << "not caught as " << typeid(E).name();
        return nullptr;
    }
    ADD_FAILURE() << "nothing thrown";
    return nullptr;
}

// False means either that another type was thrown or that nothing was. Unlike caughtAs it records
// no failure, which makes it usable for the negative checks.
template <class E> bool isCaughtAs(std::function<void()> const& raise) {
    try {
        raise();
    } catch (E const&) {
        return true;
    } catch (...) {
        return false;
    }
    return false;
}

// Named because several tests need the same exception; it fits both helpers as a std::function.
void raiseNoSuchType() {
    lattix::reportException(NoSuchType(u"UInteger64"));
}

// One raised message and what the handler should find. The id is the component, a colon and the
// key, where the component may itself contain colons: "Tavro:FE" and "LLVMException" give
// "Tavro:FE:LLVMException". The type can be held by reference because type_info objects live until
// the program ends.
struct RaisedCase {
    char const* id;
    std::function<void()> raise;
    std::type_info const& type;
    std::size_t argumentCount;
};

TEST(ExceptionTest, EveryMessageIsRaisedWithItsIdentity) {
    namespace fe = Tavro::FE;
    namespace lm = lattix::messages;
    namespace hl = component_Hostlang::catalog_class;
    using except::Exception;
    // Three ways of raising are covered: the two Tavro::FE messages are thrown directly, the
    // lattix ones go through reportException, and the last one goes through hxErrMsgId.
    std::vector<RaisedCase> const cases = {
        {"Tavro:FE:ClangUnavailable",
         [] { throw Exception<fe::ClangUnavailable>(fe::ClangUnavailable()); },
         typeid(Exception<fe::ClangUnavailable>), 0},
        {"Tavro:FE:LLVMException",
         [] { throw Exception<fe::LLVMException>(fe::LLVMException("boom")); },
         typeid(Exception<fe::LLVMException>), 1},
        {"lattix:messages:NoSuchType", raiseNoSuchType, typeid(Exception<lm::NoSuchType>), 1},
        {"lattix:messages:NoSuchProperty",
         [] { lattix::reportException(lm::NoSuchProperty(u"", u"T")); },
         typeid(Exception<lm::NoSuchProperty>), 2},
        {"lattix:messages:CannotCastIncompatibleTypes",
         [] { lattix::reportException(lm::CannotCastIncompatibleTypes("h.C"s)); },
         typeid(Exception<lm::CannotCastIncompatibleTypes>), 1},
        {"lattix:messages:InvalidValue", [] { lattix::reportException(lm::InvalidValue()); },
         typeid(Exception<lm::InvalidValue>), 0},
        {"lattix:messages:CannotModifyProxy",
         [] { lattix::reportException(lm::CannotModifyProxy()); },
         typeid(Exception<lm::CannotModifyProxy>), 0},
        {"lattix:messages:CannotAddIncompatibleTypes",
         [] { lattix::reportException(lm::CannotAddIncompatibleTypes(u"A", u"B")); },
         typeid(Exception<lm::CannotAddIncompatibleTypes>), 2},
        {"lattix:messages:CannotAddSecondObject",
         [] { lattix::reportException(lm::CannotAddSecondObject()); },
         typeid(Exception<lm::CannotAddSecondObject>), 0},
        {"lattix:messages:CannotAddNonExistentObject",
         [] { lattix::reportException(lm::CannotAddNonExistentObject()); },
         typeid(Exception<lm::CannotAddNonExistentObject>), 0},
        {"lattix:messages:UniquenessConstraint",
         [] { lattix::reportException(lm::UniquenessConstraint()); },
         typeid(Exception<lm::UniquenessConstraint>), 0},
        {"lattix:messages:CannotCreateCrossModelAssociation",
         [] { lattix::reportException(lm::CannotCreateCrossModelAssociation()); },
         typeid(Exception<lm::CannotCreateCrossModelAssociation>), 0},
        {"lattix:messages:CannotCreateWithoutModel",
         [] { lattix::reportException(lm::CannotCreateWithoutModel()); },
         typeid(Exception<lm::CannotCreateWithoutModel>), 0},
        {"lattix:messages:InvalidHandle", [] { lattix::reportException(lm::InvalidHandle()); },
         typeid(Exception<lm::InvalidHandle>), 0},
        {"Hostlang:class:InvalidHandle", [] { hxErrMsgId(hl::key_InvalidHandle()); },
         typeid(Exception<hl::key_InvalidHandle>), 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.id);
        auto const e = caughtAs<except::IMsgIDException>(c.raise);
        // Leaves the whole test on null, since the lines below dereference the pointer; later
        // cases are then not run.
        ASSERT_TRUE(e);
        // typeid on a reference to a polymorphic class yields the dynamic type, so this compares
        // the full Exception instantiation and not IMsgIDException.
        auto const& eObject = *e;
        EXPECT_EQ(typeid(eObject), c.type);
        EXPECT_EQ(e->GetID(), c.id);
        resource_core::BaseMsgID const& msg = e->GetBaseMsgIDObj();
        // The identity is checked by two routes: GetID() above, and here component and key joined
        // by hand.
        EXPECT_EQ(msg.getComponent() + ":" + msg.getKey(), c.id);
        EXPECT_EQ(msg.getArguments().size(), c.argumentCount);
        // Raises a second time, as the first exception was consumed by caughtAs.
        EXPECT_TRUE(isCaughtAs<std::exception>(c.raise));
    }
}

TEST(ExceptionTest, ReportedMessageIsCaughtThroughEveryBase) {
    EXPECT_TRUE(isCaughtAs<NoSuchTypeException>(raiseNoSuchType));
    EXPECT_TRUE(isCaughtAs<std::exception>(raiseNoSuchType));
    EXPECT_TRUE(isCaughtAs<except::IMsgIDException>(raiseNoSuchType));
    EXPECT_TRUE(isCaughtAs<except::IUserException>(raiseNoSuchType));
    EXPECT_TRUE(isCaughtAs<except::IException>(raiseNoSuchType));
    EXPECT_TRUE(isCaughtAs<boost::exception>(raiseNoSuchType));
    EXPECT_TRUE(isCaughtAs<boost::exception_detail::clone_base>(raiseNoSuchType));
    // The negative half: a user exception must not match handlers for internal ones, nor those for
    // the same template instantiated with another message.
    EXPECT_FALSE(isCaughtAs<except::IInternalException>(raiseNoSuchType));
    EXPECT_FALSE(isCaughtAs<LLVMExceptionException>(raiseNoSuchType));
}

TEST(ExceptionTest, FreshExceptionHasAnEmptyBoostPart) {
    try {
        raiseNoSuchType();
    } catch (boost::exception const& e) {
        // Null means that no function, file or line of the throw site was attached on the way
        // through reportException.
        EXPECT_EQ(boost::get_error_info<boost::throw_function>(e), nullptr);
        EXPECT_EQ(boost::get_error_info<boost::throw_file>(e), nullptr);
        EXPECT_EQ(boost::get_error_info<boost::throw_line>(e), nullptr); // line -1
    }
}

TEST(ExceptionTest, WhatNamesTheIdentityAndArgumentsThroughEveryView) {
    LLVMExceptionException const e(Tavro::FE::LLVMException("clang crashed"));
    // Both bases declare what(), so the text is read through each of them to show that they agree.
    std::exception const& asStd = e;
    except::IException const& asBase = e;
    EXPECT_STREQ(asStd.what(), asBase.what());
    EXPECT_STREQ(asStd.what(), "Tavro:FE:LLVMException(\"clang crashed\")");
    // The text lives with the exception: repeated calls hand out the same text.
    EXPECT_EQ(asStd.what(), asBase.what());

    // An empty argument still takes its place as a pair of quotes, so the number of arguments
    // stays readable. With no arguments at all the parentheses go too, as the next case shows.
    except::Exception<lattix::messages::NoSuchProperty> const two(
        lattix::messages::NoSuchProperty(u"", u"a.B"));
    EXPECT_STREQ(two.what(), "lattix:messages:NoSuchProperty(\"\", \"a.B\")");
    except::Exception<lattix::messages::InvalidValue> const none{lattix::messages::InvalidValue()};
    EXPECT_STREQ(none.what(), "lattix:messages:InvalidValue");
    EXPECT_EQ(none.ToUstringImpl(), u"lattix:messages:InvalidValue");
}

TEST(ExceptionTest, CopyKeepsIdentityMessageAndText) {
    LLVMExceptionException const original(Tavro::FE::LLVMException("boom"));
    LLVMExceptionException const copy(original);
    EXPECT_EQ(copy.GetID(), original.GetID());
    EXPECT_STREQ(copy.what(), original.what());
    EXPECT_EQ(copy.GetBaseMsgIDObj().getArguments(), original.GetBaseMsgIDObj().getArguments());
    // Different addresses show that the copy has a message of its own and does not point into the
    // original.
    EXPECT_NE(&copy.GetBaseMsgIDObj(), &original.GetBaseMsgIDObj());
}

TEST(ExceptionTest, CloneOutlivesItsOriginalAndKeepsItsType) {
    std::unique_ptr<boost::exception_detail::clone_base const> clone;
    {
        LLVMExceptionException const original(Tavro::FE::LLVMException("boom"));
        // The original is destroyed at the end of this block, so the checks below would fail on a
        // clone that still referred to it.
        clone.reset(original.clone());
    }
    auto const* e = dynamic_cast<LLVMExceptionException const*>(clone.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetID(), "Tavro:FE:LLVMException");
    EXPECT_EQ(e->GetBaseMsgIDObj().getArguments().at(0),
              resource_core::BaseMsgID::Argument("boom"s));
    // Deleted through clone_base by the unique_ptr.
}

TEST(ExceptionTest, RethrowThrowsACopyOfTheSameType) {
    std::unique_ptr<boost::exception_detail::clone_base const> clone;
    try {
        raiseNoSuchType();
    } catch (boost::exception_detail::clone_base const& e) {
        // Cloned inside the handler because e is gone once it ends.
        clone.reset(e.clone());
    }
    ASSERT_TRUE(clone);
    // Two more copies follow the first clone: rethrow() throws one and caughtAs clones that. Type,
    // id and argument must survive the whole chain.
    auto const rethrown = caughtAs<NoSuchTypeException>([&] { clone->rethrow(); });
    ASSERT_TRUE(rethrown);
    auto const& rethrownObject = *rethrown;
    EXPECT_EQ(typeid(rethrownObject), typeid(NoSuchTypeException));
    EXPECT_EQ(rethrown->GetID(), "lattix:messages:NoSuchType");
    EXPECT_EQ(rethrown->GetBaseMsgIDObj().getArguments().at(0),
              resource_core::BaseMsgID::Argument(std::u16string(u"UInteger64")));
}

TEST(ExceptionTest, HxErrMsgIdPassesTheHostErrorPathThenThrows) {
    // Other tests here call hxErrMsgId too, so the count has to start from zero.
    matrix::test::resetHxErrors();
    auto const raise = [] { hxErrMsgId(component_Hostlang::catalog_class::key_InvalidHandle()); };
    auto const e = caughtAs<except::IMsgIDException>(raise);
    ASSERT_TRUE(e);
    // caughtAs calls raise exactly once, hence one entry.
    EXPECT_EQ(matrix::test::hxErrorCount(), 1u);
    auto const recorded = matrix::test::lastHxError();
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->id, "Hostlang:class:InvalidHandle");
    EXPECT_EQ(recorded->text, e->what());

    matrix::test::resetHxErrors();
    EXPECT_TRUE(isCaughtAs<NoSuchTypeException>(raiseNoSuchType));
    EXPECT_EQ(matrix::test::hxErrorCount(), 0u) << "reportException does not go through the host";
}

TEST(ExceptionTest, AnonymousInternalExceptionCarriesNoTextOfTheFailure) {
    using Anonymous = except::detail::AnonymousInternalException<std::exception>;
    auto const raise = [] {
        try {
            throw std::logic_error("secret detail");
        } catch (std::exception const&) {
            // Built without arguments, so nothing of the logic_error being handled is passed on.
            throw Anonymous();
        }
    };
    auto const e = caughtAs<except::IInternalException>(raise);
    ASSERT_TRUE(e);
    auto const& eObject = *e;
    EXPECT_EQ(typeid(eObject), typeid(Anonymous));
    // The expected text is taken from a default std::exception at run time, because its wording
    // depends on the standard library.
    EXPECT_EQ(e->ToUstringImpl(), br::i18n::utf8_to_ustring(std::exception().what()));
    EXPECT_EQ(std::string(e->what()).find("secret"), std::string::npos);
    EXPECT_TRUE(isCaughtAs<std::exception>(raise));
    EXPECT_TRUE(isCaughtAs<except::IException>(raise));
    EXPECT_FALSE(isCaughtAs<except::IUserException>(raise));
    EXPECT_EQ(boost::get_error_info<boost::throw_line>(*e), nullptr);
}

TEST(ExceptionTest, AnonymousRuntimeErrorKeepsTheToolingText) {
    using Anonymous = except::detail::AnonymousInternalException<std::runtime_error>;
    // The bytes c3 a9 are UTF-8 for U+00E9. ToUstringImpl() must decode the two bytes into one
    // UTF-16 unit, while what() must return them unchanged.
    std::string const text = "format failed in caf\xc3\xa9.cpp";
    auto const raise = [&] { throw Anonymous(std::runtime_error(text)); };
    auto const e = caughtAs<Anonymous>(raise);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->ToUstringImpl(), u"format failed in caf\u00e9.cpp");
    EXPECT_STREQ(e->what(), text.c_str());
    std::runtime_error const& asRuntime = *e;
    EXPECT_STREQ(asRuntime.what(), text.c_str());
    EXPECT_TRUE(isCaughtAs<std::runtime_error>(raise));

    auto const rethrown = caughtAs<except::IInternalException>([&] { e->rethrow(); });
    ASSERT_TRUE(rethrown);
    auto const& rethrownObject = *rethrown;
    EXPECT_EQ(typeid(rethrownObject), typeid(Anonymous));
    EXPECT_EQ(rethrown->ToUstringImpl(), e->ToUstringImpl());
}

TEST(ExceptionTest, OutOfMemoryIsABadAllocButNoIException) {
    auto const raise = [] { throw except::bad_alloc(); };
    // Handlers are tried in order, so the IException one comes first: if the object had that base,
    // it would be caught there and reported.
    try {
        raise();
    } catch (except::IException const&) {
        ADD_FAILURE() << "caught as IException";
    } catch (std::bad_alloc const& e) {
        EXPECT_STRNE(e.what(), "");
        auto const* impl = dynamic_cast<except::detail::bad_alloc_impl const*>(&e);
        ASSERT_NE(impl, nullptr);
        EXPECT_STREQ(impl->what(), impl->internal.what());
        EXPECT_EQ(impl->internal.ToUstringImpl(),
                  br::i18n::utf8_to_ustring(std::bad_alloc().what()));
        // The copy must give the same text by itself, as a thrown object may be copied.
        except::detail::bad_alloc_impl const copy(*impl);
        EXPECT_STREQ(copy.what(), impl->what());
    }
    EXPECT_TRUE(isCaughtAs<boost::exception_detail::clone_base>(raise));
}

TEST(ExceptionTest, OutOfMemoryCloneRethrowsTheWrappedType) {
    auto const original = except::bad_alloc();
    // Only the clone_base view is used from here on, so the concrete type must come back out of
    // clone() and rethrow() by themselves.
    boost::exception_detail::clone_base const& base = original;
    std::unique_ptr<boost::exception_detail::clone_base const> clone(base.clone());
    EXPECT_TRUE(isCaughtAs<except::detail::bad_alloc_impl>([&] { clone->rethrow(); }));
}

} // namespace
