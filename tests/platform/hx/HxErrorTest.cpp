/*
 * Checks that do_legacy_hx_error returns to its caller and leaves a record that lastHxError and
 * hxErrorCount can read back. The record outlives a single call, so the test empties it first and
 * again at the end.
 */
#include "hx/matrix/detail/HxError.hpp"
#include "hx/matrix/test/HxErrorLog.hpp"
#include "tavro/internal/clang/messages/ExceptionTypes.hpp"
#include "tavro/internal/clang/messages/Messages.hpp"

#include <gtest/gtest.h>

namespace {

namespace except = bedrock::core::except;

/// A user error without a message identity.
class PlainUserError : public except::IUserException {
public:
    boost::exception_detail::clone_base const* clone() const override {
        return new PlainUserError(*this);
    }
    void rethrow() const override { throw *this; }
};

TEST(HxErrorTest, RecordsEachErrorAndReturns) {
    matrix::test::resetHxErrors();
    EXPECT_FALSE(matrix::test::lastHxError());

    except::Exception<Tavro::FE::LLVMException> const first(Tavro::FE::LLVMException("x"));
    matrix::detail::do_legacy_hx_error(first);
    auto recorded = matrix::test::lastHxError();
    ASSERT_TRUE(recorded);
    // The id joins the namespaces and the class name with single colons, unlike the C++ spelling.
    EXPECT_EQ(recorded->id, "Tavro:FE:LLVMException");
    EXPECT_EQ(recorded->text, first.what());

    matrix::detail::do_legacy_hx_error(PlainUserError());
    recorded = matrix::test::lastHxError();
    ASSERT_TRUE(recorded);
    // An error with no identity still replaces the last record, with an empty id.
    EXPECT_EQ(recorded->id, "");
    EXPECT_EQ(matrix::test::hxErrorCount(), 2u);

    matrix::test::resetHxErrors();
    EXPECT_FALSE(matrix::test::lastHxError());
    EXPECT_EQ(matrix::test::hxErrorCount(), 0u);
}

} // namespace
