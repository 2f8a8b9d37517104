/*
 * Declares the singleton that builds the metamodel and holds its handles as members. The X-macro
 * table is the single source for the members: the class body expands it into declarations, and
 * element() expands it again into a switch from position to member. The first getInstance() call
 * runs the private constructor, which calls initialize(); that removes a leftover root, creates a
 * new one, then runs three instantiate steps followed by three weave steps. A static_assert in the
 * .cpp file ties the object's size to MEMBER_COUNT, so a table row and the count have to change
 * together.
 */
#pragma once

#include <cstddef>
#include <string>

#include <lattix/meta/AbstractMetaPackage.hpp>
#include <lattix/meta/Handles.hpp>

#include "tavro/internal/clang/Export.hpp"

namespace lattix {
// A declaration is enough for element()'s return type in this header; defining or calling
// element() needs the complete class.
class ModelElement;
namespace meta {
// The build steps take the registry by pointer only, so the full definition is needed just where
// they are called and implemented.
class MetaRegistry;
// Passed by pointer to the weave steps alone; the instantiate steps do not receive it.
class PropertySerializerRegistry;
} // namespace meta
} // namespace lattix

// The members of the meta-package in their fixed order: X(position, handle class, member).
// Other subsystems address metamodel elements through these members, so neither the order
// nor the handle class of a member may change.
#define TAVRO_CLANG_META_MEMBERS(X)                                                                \
    X(0, Package, rootPackage)                                                                     \
    X(1, Package, tavro)                                                                           \
    X(2, Package, tavro_internal)                                                                  \
    X(3, Package, tavro_internal_clang)                                                            \
    X(4, Class, tavro_internal_clang_Analysis)                                                     \
    X(5, Operation, tavro_internal_clang_Analysis_toVariantInput)                                  \
    X(6, Operation, tavro_internal_clang_Analysis_fromVariantOutput)                               \
    X(7, Argument, tavro_internal_clang_Analysis_fromVariantOutput_aOutput)                        \
    X(8, Operation, tavro_internal_clang_Analysis_runAnalyses)                                     \
    X(9, Argument, tavro_internal_clang_Analysis_runAnalyses_aCommands)                            \
    X(10, Argument, tavro_internal_clang_Analysis_runAnalyses_aAnalyses)                           \
    X(11, Class, tavro_internal_clang_CodeFormat)                                                  \
    X(12, Operation, tavro_internal_clang_CodeFormat_runFormat)                                    \
    X(13, Argument, tavro_internal_clang_CodeFormat_runFormat_aFileSet)                            \
    X(14, DataType, tavro_internal_clang_CodeLocation)                                             \
    X(15, Property, tavro_internal_clang_CodeLocation_StartOffset)                                 \
    X(16, Property, tavro_internal_clang_CodeLocation_EndOffset)                                   \
    X(17, Property, tavro_internal_clang_CodeLocation_StartLine)                                   \
    X(18, Property, tavro_internal_clang_CodeLocation_StartColumn)                                 \
    X(19, Property, tavro_internal_clang_CodeLocation_EndLine)                                     \
    X(20, Property, tavro_internal_clang_CodeLocation_EndColumn)                                   \
    X(21, DataType, tavro_internal_clang_CodeLocationPair)                                         \
    X(22, Property, tavro_internal_clang_CodeLocationPair_UnalignedLocation)                       \
    X(23, Property, tavro_internal_clang_CodeLocationPair_AlignedLocation)                         \
    X(24, Class, tavro_internal_clang_CompileCommand)                                              \
    X(25, Property, tavro_internal_clang_CompileCommand_SrcFile)                                   \
    X(26, Property, tavro_internal_clang_CompileCommand_WorkingDir)                                \
    X(27, Property, tavro_internal_clang_CompileCommand_Language)                                  \
    X(28, Property, tavro_internal_clang_CompileCommand_IncludeDirs)                               \
    X(29, Property, tavro_internal_clang_CompileCommand_Defines)                                   \
    X(30, Class, tavro_internal_clang_Define)                                                      \
    X(31, Property, tavro_internal_clang_Define_Key)                                               \
    X(32, Property, tavro_internal_clang_Define_Value)                                             \
    X(33, Class, tavro_internal_clang_LinksAnalysis)                                               \
    X(34, Property, tavro_internal_clang_LinksAnalysis_Input)                                      \
    X(35, Property, tavro_internal_clang_LinksAnalysis_Output)                                     \
    X(36, Class, tavro_internal_clang_LinksInput)                                                  \
    X(37, Property, tavro_internal_clang_LinksInput_TraceLinkSupport)                              \
    X(38, Property, tavro_internal_clang_LinksInput_AllowedFiles)                                  \
    X(39, Class, tavro_internal_clang_LinksOutput)                                                 \
    X(40, Property, tavro_internal_clang_LinksOutput_Links)                                        \
    X(41, Property, tavro_internal_clang_LinksOutput_Diags)                                        \
    X(42, Property, tavro_internal_clang_LinksOutput_NumLinks)                                     \
    X(43, Property, tavro_internal_clang_LinksOutput_NumDiags)                                     \
    X(44, Class, tavro_internal_clang_LocationMap)                                                 \
    X(45, Property, tavro_internal_clang_LocationMap_File)                                         \
    X(46, Property, tavro_internal_clang_LocationMap_LocationMap)                                  \
    X(47, Class, tavro_internal_clang_TraceAnalysis)                                               \
    X(48, Property, tavro_internal_clang_TraceAnalysis_Output)                                     \
    X(49, Class, tavro_internal_clang_TraceOutput)                                                 \
    X(50, Property, tavro_internal_clang_TraceOutput_LocationMapByFile)                            \
    X(51, Property, tavro_internal_clang_TraceOutput_Diags)                                        \
    X(52, DataType, tavro_internal_clang_UnalignedCodeLocation)                                    \
    X(53, Property, tavro_internal_clang_UnalignedCodeLocation_Line)                               \
    X(54, Property, tavro_internal_clang_UnalignedCodeLocation_Column)                             \
    X(55, Class, tavro_internal_clang_Utils)                                                       \
    X(56, Operation, tavro_internal_clang_Utils_isClangToolingAvailable)                           \
    X(57, PrimitiveType, tavro_internal_clang_UInteger64)                                          \
    X(58, PrimitiveType, tavro_internal_clang_VariantAnalysisInput)                                \
    X(59, PrimitiveType, tavro_internal_clang_VariantAnalysisOutput)                               \
    X(60, Enum, tavro_internal_clang_LanguageStandard)                                             \
    X(61, EnumLiteral, tavro_internal_clang_LanguageStandard_C90)                                  \
    X(62, EnumLiteral, tavro_internal_clang_LanguageStandard_C99)                                  \
    X(63, EnumLiteral, tavro_internal_clang_LanguageStandard_C11)                                  \
    X(64, EnumLiteral, tavro_internal_clang_LanguageStandard_C17)                                  \
    X(65, EnumLiteral, tavro_internal_clang_LanguageStandard_GNU_C90)                              \
    X(66, EnumLiteral, tavro_internal_clang_LanguageStandard_GNU_C99)                              \
    X(67, EnumLiteral, tavro_internal_clang_LanguageStandard_GNU_C11)                              \
    X(68, EnumLiteral, tavro_internal_clang_LanguageStandard_GNU_C17)                              \
    X(69, EnumLiteral, tavro_internal_clang_LanguageStandard_CXX03)                                \
    X(70, EnumLiteral, tavro_internal_clang_LanguageStandard_CXX11)                                \
    X(71, EnumLiteral, tavro_internal_clang_LanguageStandard_CXX14)                                \
    X(72, EnumLiteral, tavro_internal_clang_LanguageStandard_CXX17)                                \
    X(73, EnumLiteral, tavro_internal_clang_LanguageStandard_GNU_CXX03)                            \
    X(74, EnumLiteral, tavro_internal_clang_LanguageStandard_GNU_CXX11)                            \
    X(75, EnumLiteral, tavro_internal_clang_LanguageStandard_GNU_CXX14)                            \
    X(76, EnumLiteral, tavro_internal_clang_LanguageStandard_GNU_CXX17)                            \
    X(77, EnumLiteral, tavro_internal_clang_LanguageStandard_CUDA_CXX03)                           \
    X(78, EnumLiteral, tavro_internal_clang_LanguageStandard_CUDA_CXX11)                           \
    X(79, EnumLiteral, tavro_internal_clang_LanguageStandard_CUDA_CXX14)                           \
    X(80, EnumLiteral, tavro_internal_clang_LanguageStandard_CUDA_CXX17)                           \
    X(81, EnumLiteral, tavro_internal_clang_LanguageStandard_CUDA_GNU_CXX03)                       \
    X(82, EnumLiteral, tavro_internal_clang_LanguageStandard_CUDA_GNU_CXX11)                       \
    X(83, EnumLiteral, tavro_internal_clang_LanguageStandard_CUDA_GNU_CXX14)                       \
    X(84, EnumLiteral, tavro_internal_clang_LanguageStandard_CUDA_GNU_CXX17)                       \
    X(85, EnumLiteral, tavro_internal_clang_LanguageStandard_CUDA_CUDA)                            \
    X(86, Enum, tavro_internal_clang_TraceLinkSupport)                                             \
    X(87, EnumLiteral, tavro_internal_clang_TraceLinkSupport_INCLUDE_TRACE_LINKS)                  \
    X(88, EnumLiteral, tavro_internal_clang_TraceLinkSupport_EXCLUDE_TRACE_LINKS)

namespace tavro::internal::clang {

/// Owns the metamodel of package tavro.internal.clang. Built once per process by the first
/// getInstance() and never destroyed; after the build its members never change, so reading
/// them needs no lock.
class TAVRO_CLANG_API MetaPackageClangbridge_lattix : public lattix::meta::AbstractMetaPackage {
public:
    /// Number of handle members.
    static constexpr std::size_t MEMBER_COUNT = 89;

    /// Identity of the nameless root package, used to find a root left by an earlier build.
    static constexpr char ROOT_IDENTITY[] = "0ff85c9f-42ee-3e9b-b575-09903f75cc79";
    /// Namespace URI of the root package; the packages append "/" and their qualified name.
    static constexpr char16_t ROOT_URI[] =
        u"http://www.tavro.example/lattix/clangbridge_lattix/r01";

    /// The meta-package; the first call builds and registers the metamodel. An exception of
    /// the build reaches the caller and leaves the instance unbuilt, so the next call retries.
    static MetaPackageClangbridge_lattix* getInstance();

    /// A counted handle on the member at `position` (0 to 88); empty for any other position.
    lattix::ModelElement element(std::size_t position) const;

// Turns one row into one public member; the semicolon is part of the macro because the table puts
// nothing between its rows. Row 5, for example, becomes "lattix::meta::Operation
// tavro_internal_clang_Analysis_toVariantInput;". The position is dropped here, so a position used
// twice would still compile at this point and is caught in element(), where two equal case labels
// are an error.
#define TAVRO_CLANG_META_DECLARE(position, handle, member) lattix::meta::handle member;
    // Rows expand in table order, so the members are constructed from rootPackage onwards and
    // destroyed in reverse. A further data member beside this list, or a virtual function in the
    // class, would enlarge the object and fail the size static_assert, which leaves room for
    // exactly 89 handles of ModelElement's size.
    TAVRO_CLANG_META_MEMBERS(TAVRO_CLANG_META_DECLARE)
#undef TAVRO_CLANG_META_DECLARE

private:
    // Runs the whole build, so an object that exists is a finished one. It is private because a
    // second object would do harm: its initialize() would find the live root of the first by
    // ROOT_IDENTITY and destroy it, leaving the first object's handles on a metamodel that has
    // been removed.
    MetaPackageClangbridge_lattix();
    // A copy would hold a second set of counted handles on the same elements without having built
    // or registered anything. Deleting it also keeps the compiler from supplying a move
    // constructor.
    MetaPackageClangbridge_lattix(MetaPackageClangbridge_lattix const&) = delete;
    // Assignment would swap the handles under readers that use the members without a lock.
    MetaPackageClangbridge_lattix& operator=(MetaPackageClangbridge_lattix const&) = delete;

    // Fills the members under the registry's lock, with the model thawed. The stale root is
    // removed in one transaction and the new metamodel is built in a second one, so a failing
    // build does not bring the old root back. The new root is registered only after the commit, so
    // an exception in a build step leaves it unregistered. If the registration itself throws, the
    // committed root stays in the model, and the next attempt finds it by its identity and removes
    // it. Nothing called from here may call getInstance(), since re-entering the initialization of
    // a function-local static is undefined.
    void initialize();

    // First build step. It runs inside the open build transaction, when rootPackage already has
    // its identity, name and URI and the other members are still empty. Like the other steps it
    // returns nothing, so an exception is its only way to report failure; that skips the commit
    // and the registration.
    void instantiate_tavro(lattix::meta::MetaRegistry* registry);
    // Runs second, between the steps for the outer and the inner package; it locks the registry
    // mutex that initialize() already holds, which works only because that mutex is recursive.
    void instantiate_tavro_internal(lattix::meta::MetaRegistry* registry);
    // Last of the instantiate steps. When it returns, the instantiate phase is over and the weave
    // steps may start.
    void instantiate_tavro_internal_clang(lattix::meta::MetaRegistry* registry);

    // First step of the second phase. All three instantiate steps have finished by now, so a weave
    // step can refer to what any of them made, whichever package it belongs to. Moving a weave
    // step ahead of an instantiate step would lose that guarantee. Both pointers come from
    // references to singletons and are not null.
    void weave_tavro(lattix::meta::MetaRegistry* registry,
                     lattix::meta::PropertySerializerRegistry* serializers);
    // Runs in the same transaction as the instantiate steps, so both phases are committed
    // together.
    void weave_tavro_internal(lattix::meta::MetaRegistry* registry,
                              lattix::meta::PropertySerializerRegistry* serializers);
    // Last step before the commit. The root package is still unregistered while it runs, so it has
    // to reach the metamodel through the members or the model and not through a lookup of the
    // registered root.
    void weave_tavro_internal_clang(lattix::meta::MetaRegistry* registry,
                                    lattix::meta::PropertySerializerRegistry* serializers);
};

} // namespace tavro::internal::clang
