/*
 * Declares a concrete handle class and adapts the model's optional value to the plain text that
 * host properties carry.
 */
#pragma once

#include "tavro/internal/clang/Define.hpp"
#include "tavro/internal/clang/hostbind/HandleClass.hpp"
#include "tavro/internal/clang/hostbind/templates/lattix/hostif/LattixWrapperInfo.hpp"

namespace tavro::internal::clang::hostif {

/// Host class "tavro.internal.clang.Define".
class DefineWrapper final : public lattix::hostif::LattixWrapperInfo<Define>,
                            public HandleClass<Define> {
public:
    using LattixWrapperInfo::LattixWrapperInfo;
    void defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const* client) override;
    bool isAbstract() const override { return false; }

    using Construct = ConstructMethod<Define>;

    /// The empty text when unset; a write always sets the value.
    static std::u16string getValue(Define* e) {
        return (*e)->getValue().value_or(std::u16string());
    }
    // Empty text is wrapped too, so writing it to an unset value leaves the value set but empty.
    // Both states read back as empty text through getValue. The handle must not be empty.
    static void setValue(Define* e, std::u16string v) {
        (*e)->setValue(boost::optional<std::u16string>(v));
    }
};

} // namespace tavro::internal::clang::hostif
