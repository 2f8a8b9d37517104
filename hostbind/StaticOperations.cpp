#include "tavro/internal/clang/hostbind/StaticOperations.hpp"

#include "tavro/internal/clang/Analysis.hpp"
#include "tavro/internal/clang/CodeFormat.hpp"
#include "tavro/internal/clang/CompileCommand.hpp"
#include "tavro/internal/clang/Utils.hpp"
#include "tavro/internal/clang/hostbind/Conversions.hpp"

#include <hx/matrix/detail/noninlined/HxArrayApi.hpp>
#include <objsys/factory/Strings.hpp>

#include <string>
#include <vector>

namespace tavro::internal::clang::hostif {

namespace api = matrix::detail::noninlined::hx_array_api;

namespace {

/// Refuses a non-empty array that is not an object array of class `X` or of a subclass
/// (numbers, text, enumeration values, other objects) as a whole, before any of its
/// elements is looked at: reading one can make a host object for it.
template <class X> void requireArrayOf(hxArray_tag const* array) {
    if (hxArrayNumberOfElements(array) > 0 &&
        !(obIsOBJSYS(array) && api::hxIsA(array, hostClassName(X::metaClass()).c_str())))
        requireHandle(lattix::ModelElement());
}

/// One handle per element of the array, in linear order; empty for an object of
/// another class.
template <class X> std::vector<X> elementsOf(hxArray_tag const* array) {
    std::size_t const count = hxArrayNumberOfElements(array);
    std::vector<X> elements;
    elements.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        elements.push_back(interfaceToElement<X>(obGetArrayElement(array, i)));
    return elements;
}

template <class X> void requireHandles(std::vector<X> const& elements) {
    for (X const& element : elements)
        requireHandle(element);
}

/// The texts of a string vector or of a cell array of char arrays, each whole (a 0
/// included); null gives none. Anything else is reported by the host's error functions, and
/// should they return, refused with "InvalidValue" rather than formatting a partial list.
std::vector<std::u16string> fileSet(hxArray_tag const* files) {
    std::vector<std::u16string> texts;
    if (files == nullptr)
        return texts;
    if (objsys::factory::isStringVector(files))
        return objsys::factory::extractFromStringVector(files);
    if (api::hxGetClassID(files) != api::hxCELL_CLASS) {
        objsys::factory::errorMustBeCellArray();
        refuseInvalidValue();
    }
    std::size_t const count = hxArrayNumberOfElements(files);
    for (std::size_t i = 0; i < count; ++i) {
        hxArray_tag const* cell = api::hxGetCell(files, i);
        if (cell == nullptr || api::hxGetClassID(cell) != api::hxCHAR_CLASS) {
            objsys::factory::errorMustBeString(static_cast<int>(i));
            refuseInvalidValue();
        }
        // Every code unit: a name cut at a 0 would format another file.
        texts.emplace_back(api::hxGetChars(cell), hxArrayNumberOfElements(cell));
    }
    return texts;
}

} // namespace

void RunAnalysesMethod::invoke(objsys::OBSClient const*, int& nOut, objsys::OBSValue*, int nIn,
                               objsys::OBSValue const* in) {
    hxArray_tag const* const commandArray = inputArray(nIn, in, 0);
    hxArray_tag const* const analysisArray = inputArray(nIn, in, 1);
    requireArrayOf<CompileCommand>(commandArray);
    requireArrayOf<Analysis>(analysisArray);
    std::vector<CompileCommand> const commands = elementsOf<CompileCommand>(commandArray);
    std::vector<Analysis> const analyses = elementsOf<Analysis>(analysisArray);
    requireHandles(commands);
    requireHandles(analyses);
    Analysis::runAnalyses(commands, analyses);
    nOut = 0;
}

void RunFormatMethod::invoke(objsys::OBSClient const*, int& nOut, objsys::OBSValue*, int nIn,
                             objsys::OBSValue const* in) {
    CodeFormat::runFormat(fileSet(inputArray(nIn, in, 0)));
    nOut = 0;
}

void IsClangToolingAvailableMethod::invoke(objsys::OBSClient const*, int& nOut,
                                           objsys::OBSValue* out, int, objsys::OBSValue const*) {
    bool const available = Utils::isClangToolingAvailable();
    nOut = 1;
    if (out != nullptr)
        out[0] = objsys::OBSValue::fromRaw(available ? 1 : 0);
}

} // namespace tavro::internal::clang::hostif
