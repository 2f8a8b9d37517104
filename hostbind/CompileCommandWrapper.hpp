/*
 * Declares a concrete handle class that can be constructed from the host and can create defines
 * inside itself.
 */
#pragma once

#include "tavro/internal/clang/CompileCommand.hpp"
#include "tavro/internal/clang/hostbind/HandleClass.hpp"
#include "tavro/internal/clang/hostbind/templates/lattix/hostif/LattixWrapperInfo.hpp"

namespace tavro::internal::clang::hostif {

/// Host class "tavro.internal.clang.CompileCommand".
class CompileCommandWrapper final : public lattix::hostif::LattixWrapperInfo<CompileCommand>,
                                    public HandleClass<CompileCommand> {
public:
    using LattixWrapperInfo::LattixWrapperInfo;
    void defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const* client) override;
    bool isAbstract() const override { return false; }

    using Construct = ConstructMethod<CompileCommand>;
    // The storing step of createIntoDefines, run after self's handle and proxy checks. It holds no
    // state, since a fresh object is made for each call. The child goes to the end of the list,
    // and if storing fails, createInto destroys it.
    struct AppendDefine {
        void operator()(CompileCommand::Impl& self, Define const& define) const {
            self.getDefinesMutable().push_back(define);
        }
    };
    using CreateIntoDefines = CreateIntoMethod<CompileCommand, Define, AppendDefine>;
};

} // namespace tavro::internal::clang::hostif
