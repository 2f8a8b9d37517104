/*
 * Checks how exceptions describe themselves: their identity, their text in UTF-16 and UTF-8, and
 * the conversion of strings between the two. A message type supplies component, key and arguments,
 * from which the exception wrapping it builds identity and text. A user error without a message
 * shows what the interfaces give when there is nothing to report. The tests share no state and
 * need no order.
 */
#include "bedrock/core/except/BadAlloc.hpp"
#include "bedrock/core/except/IException.hpp"
#include "tavro/internal/clang/messages/ExceptionTypes.hpp"
#include "tavro/internal/clang/messages/Messages.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

namespace except = bedrock::core::except;

/// A message with an unfilled (integer) slot and a UTF-16 argument.
class Counted : public resource_core::BaseMsgID {
public:
    // Reserves two slots and fills only the second, so slot 0 keeps its default and prints as 0.
    explicit Counted(std::u16string const& name) : BaseMsgID("test:catalog", "Counted", 2) {
        setArgument(1, name);
    }
};

class PlainUserError : public except::IUserException {
public:
    // Returns a new heap copy that the caller has to delete.
    boost::exception_detail::clone_base const* clone() const override {
        return new PlainUserError(*this);
    }
    void rethrow() const override { throw *this; }
};

TEST(ExceptionInterfacesTest, ErrorIdentityIsComponentAndKeyOfItsArgument) {
    except::Exception<Counted> const e(Counted(u"n"));
    EXPECT_EQ(e.GetID(), "test:catalog:Counted");
    // Only the argument counts, not the exception it is called on.
    EXPECT_EQ(e.get_error_id(lattix::messages::InvalidValue()), "lattix:messages:InvalidValue");
}

TEST(ExceptionInterfacesTest, MessageTextShowsEveryArgumentKind) {
    except::Exception<Counted> const e(Counted(u"\u00e9t\u00e9"));
    EXPECT_EQ(e.GetUnicodeMessageTxt(), u"test:catalog:Counted(0, \"\u00e9t\u00e9\")");
    EXPECT_EQ(e.ToUstringImpl(), e.GetUnicodeMessageTxt());
    // what() gives the UTF-8 form, in which each accented letter takes two bytes.
    EXPECT_STREQ(e.what(), "test:catalog:Counted(0, \"\xc3\xa9t\xc3\xa9\")");
}

TEST(ExceptionInterfacesTest, ConvertStrWidensUtf8AndKeepsUtf16) {
    PlainUserError const user;
    except::IException const& base = user;
    EXPECT_EQ(base.convert_str(std::string("caf\xc3\xa9")), u"caf\u00e9");
    EXPECT_EQ(base.convert_str(std::u16string(u"caf\u00e9")), u"caf\u00e9");
}

TEST(ExceptionInterfacesTest, UserErrorWithoutIdentityHasAnEmptyText) {
    PlainUserError const user;
    EXPECT_EQ(user.ToUstringImpl(), u"");
    EXPECT_STREQ(user.what(), "");
}

TEST(ExceptionInterfacesTest, OutOfMemoryTextNeedsNoAllocation) {
    auto const error = except::bad_alloc();
    EXPECT_GT(std::strlen(error.what()), 0u);
    // The text is that of the wrapped internal error, not one built for the call.
    EXPECT_STREQ(error.what(), error.internal.what());
}

} // namespace
