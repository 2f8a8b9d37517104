/*
 * Declares the description of a host class backed by an element handle, with the accessors and
 * method types its definition lists. Scalars and texts cross by value, while collections cross as
 * pointers to the element's own collection.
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
    // The store step for createIntoDefines: it puts the newly created child into the parent's
    // collection. An exception from here makes createInto destroy the child.
    struct AppendDefine {
        void operator()(CompileCommand::Impl& self, Define const& define) const {
            self.getDefinesMutable().push_back(define);
        }
    };
    using CreateIntoDefines = CreateIntoMethod<CompileCommand, Define, AppendDefine>;

    // The first dereference gives the handle and the arrow then reaches the element, so the handle
    // must have passed SelfAccess::check, which refuses empty and dead ones.
    static std::u16string getSrcFile(CompileCommand* e) { return (*e)->getSrcFile(); }
    static void setSrcFile(CompileCommand* e, std::u16string v) { (*e)->setSrcFile(v); }
    static std::u16string getWorkingDir(CompileCommand* e) { return (*e)->getWorkingDir(); }
    static void setWorkingDir(CompileCommand* e, std::u16string v) { (*e)->setWorkingDir(v); }
    static LanguageStandard getLanguage(CompileCommand* e) { return (*e)->getLanguage(); }
    static void setLanguage(CompileCommand* e, LanguageStandard v) { (*e)->setLanguage(v); }
    static CompileCommand::Impl::IncludeDirsCollection const* getIncludeDirs(CompileCommand* e) {
        // Takes the address of the collection returned by reference, so no copy is made.
        return &(*e)->getIncludeDirs();
    }
    static CompileCommand::Impl::DefinesCollection const* getDefines(CompileCommand* e) {
        return &(*e)->getDefines();
    }
};

} // namespace tavro::internal::clang::hostif
