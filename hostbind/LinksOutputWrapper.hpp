/*
 * Binds LinksOutput to the host, with a getter and setter pair for each property; define receives
 * them as plain function pointers, so the accessors are static and keep no state.
 */
#pragma once

#include "tavro/internal/clang/LinksOutput.hpp"
#include "tavro/internal/clang/hostbind/HandleClass.hpp"
#include "tavro/internal/clang/hostbind/templates/lattix/hostif/LattixWrapperInfo.hpp"

namespace tavro::internal::clang::hostif {

/// Host class "tavro.internal.clang.LinksOutput".
class LinksOutputWrapper final : public lattix::hostif::LattixWrapperInfo<LinksOutput>,
                                 public HandleClass<LinksOutput> {
public:
    using LattixWrapperInfo::LattixWrapperInfo;
    void defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const* client) override;
    bool isAbstract() const override { return false; }

    using Construct = ConstructMethod<LinksOutput>;

    static std::u16string getLinks(LinksOutput* e) { return (*e)->getLinks(); }
    // The text is taken by value on purpose of type deduction: a const reference here would not
    // match the getter's std::u16string, and field could not settle on one type.
    static void setLinks(LinksOutput* e, std::u16string v) { (*e)->setLinks(v); }
    static std::u16string getDiags(LinksOutput* e) { return (*e)->getDiags(); }
    static void setDiags(LinksOutput* e, std::u16string v) { (*e)->setDiags(v); }
    // The counts are unsigned 64-bit values held apart from the texts; these accessors do not
    // derive them from the text or compare the two.
    static std::uint64_t getNumLinks(LinksOutput* e) { return (*e)->getNumLinks(); }
    static void setNumLinks(LinksOutput* e, std::uint64_t v) { (*e)->setNumLinks(v); }
    static std::uint64_t getNumDiags(LinksOutput* e) { return (*e)->getNumDiags(); }
    static void setNumDiags(LinksOutput* e, std::uint64_t v) { (*e)->setNumDiags(v); }
};

} // namespace tavro::internal::clang::hostif
