// Class descriptions and method objects come from the C allocator and go back through
// the host's `uxFree`: when the host deletes them, and when a member is refused.

#include "tests/hostbind/host/Host.hpp"

#include "tavro/internal/clang/hostbind/ClassDefinition.hpp"
#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"
#include "tavro/internal/clang/hostbind/templates/objsys/factory/ObjsysFactoryClassInfo.hpp"
#include "tavro/internal/clang/hostbind/templates/objsys/factory/impl/MethodImpl.hpp"

#include <gtest/gtest.h>
#include <ux/test/Hooks.hpp>

#include <memory>

namespace tavro::hosttest {
namespace {

namespace h = tavro::internal::clang::hostif;

TEST(HostAllocation, TheHostFreesDescriptionsAndMethodsWithUxFree) {
    std::size_t const before = ux::test::freeCount();
    {
        Host host;
        host.registerClass(&h::registerCodeLocationWrapper);
        host.describe("tavro.internal.clang.CodeLocation");
    } // the host's teardown deletes what it owns
    // One class info, its constructor and its three comparison methods.
    EXPECT_EQ(ux::test::freeCount() - before, 5u);
}

void noCall(objsys::factory::impl::StoredCall<objsys::factory::impl::NoBody> const&,
            objsys::OBSClient const*, int&, objsys::OBSValue*, int, objsys::OBSValue const*) {}

/// A class whose definer adds one good method and then one with an unknown type.
class RefusedMemberInfo final
    : public objsys::factory::NonHandleClassInfo<tavro::internal::clang::CodeLocation,
                                                 tavro::internal::clang::CodeLocation> {
public:
    using NonHandleClassInfo::NonHandleClassInfo;
    void defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const*) override {
        using Ctor = objsys::factory::impl::ObjsysConstructor;
        h::addMethod(builder,
                     std::make_unique<Ctor>("good", objsys::factory::MethodAttributes(0), &noCall),
                     "", "void");
        h::addMethod(builder,
                     std::make_unique<Ctor>("bad", objsys::factory::MethodAttributes(0), &noCall),
                     "", "void", "no such type");
    }
};

void registerRefusedMember(objsys::OBSPackage* package) {
    h::registerClassInfo<RefusedMemberInfo>(package, "Refused", "tavro.internal.clang.Refused");
}

TEST(HostAllocation, AMethodWhoseSignatureIsRefusedIsFreedBeforeTheErrorPasses) {
    Host host;
    host.registerClass(&registerRefusedMember);
    std::size_t const before = ux::test::freeCount();
    Caught c = caught([&] { host.describe("tavro.internal.clang.Refused"); });
    EXPECT_EQ(c.id, "objsys:factory:BadSignature");
    // The refused method by the definer, the added one by the host's cleanup.
    EXPECT_EQ(ux::test::freeCount() - before, 2u);
}

} // namespace
} // namespace tavro::hosttest
