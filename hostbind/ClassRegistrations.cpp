/*
 * Generates one registration function per entry of the class list and calls them all in list order
 * for a package. Each generated function goes through one template, which hands over the class
 * description and, for enumerations, installs text conversions. A new list entry needs its wrapper
 * header included here, because the generated code names both the wrapper and the native type.
 */
#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"

#include "tavro/internal/clang/hostbind/AnalysisWrapper.hpp"
#include "tavro/internal/clang/hostbind/CodeFormatWrapper.hpp"
#include "tavro/internal/clang/hostbind/CodeLocationPairWrapper.hpp"
#include "tavro/internal/clang/hostbind/CodeLocationWrapper.hpp"
#include "tavro/internal/clang/hostbind/CompileCommandWrapper.hpp"
#include "tavro/internal/clang/hostbind/DefineWrapper.hpp"
#include "tavro/internal/clang/hostbind/EnumerationClass.hpp"
#include "tavro/internal/clang/hostbind/LanguageStandardWrapper.hpp"
#include "tavro/internal/clang/hostbind/LinksAnalysisWrapper.hpp"
#include "tavro/internal/clang/hostbind/LinksInputWrapper.hpp"
#include "tavro/internal/clang/hostbind/LinksOutputWrapper.hpp"
#include "tavro/internal/clang/hostbind/LocationMapWrapper.hpp"
#include "tavro/internal/clang/hostbind/TraceAnalysisWrapper.hpp"
#include "tavro/internal/clang/hostbind/TraceLinkSupportWrapper.hpp"
#include "tavro/internal/clang/hostbind/TraceOutputWrapper.hpp"
#include "tavro/internal/clang/hostbind/UnalignedCodeLocationWrapper.hpp"
#include "tavro/internal/clang/hostbind/UtilsWrapper.hpp"

#include <type_traits>

namespace tavro::internal::clang::hostif {

namespace {

/// Hands the description of `Model`'s host class to the package; an enumeration then also
/// learns to accept its literals' text.
template <class Wrapper, class Model>
void registerHostClass(objsys::OBSPackage* package, char const* shortName, char const* fullName) {
    registerClassInfo<Wrapper>(package, shortName, fullName);
    // The test has to be made at compile time: EnumHostMeta is defined only for the enumerations,
    // so this call would not compile for another model type. It comes after the registration
    // because the conversions need the class to be known.
    if constexpr (std::is_enum_v<Model>)
        installTextConversions(fullName, EnumHostMeta<Model>::metaEnum());
}

} // namespace

#define TAVRO_CLANG_DEFINE_REGISTRATION(Name)                                                      \
    void register##Name##Wrapper(objsys::OBSPackage* package) {                                    \
        registerHostClass<Name##Wrapper, Name>(package, #Name, "tavro.internal.clang." #Name);     \
    }
// For example, X(Define) becomes registerDefineWrapper, which passes "Define" and
// "tavro.internal.clang.Define" with DefineWrapper as the description type.
TAVRO_CLANG_HOST_CLASSES(TAVRO_CLANG_DEFINE_REGISTRATION)
#undef TAVRO_CLANG_DEFINE_REGISTRATION

void registerHostClasses(objsys::OBSPackage* package) {
#define TAVRO_CLANG_REGISTER(Name) register##Name##Wrapper(package);
    // Analysis comes before LinksAnalysis and TraceAnalysis, whose superclass it is. An exception
    // from one call skips the rest.
    TAVRO_CLANG_HOST_CLASSES(TAVRO_CLANG_REGISTER)
#undef TAVRO_CLANG_REGISTER
}

} // namespace tavro::internal::clang::hostif
