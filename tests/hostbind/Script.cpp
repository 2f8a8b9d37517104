/*
 * Plays a small script against the package's host classes and gathers what a script would see in a
 * ScriptReading. A C source is written to the given folder, compile commands and analyses are
 * built in a new model through the host, the analyses are run, and their outputs and some
 * enumeration properties are read back. Small helpers convert text in both directions and fetch
 * enumeration literals. The outputs are read only after the run, and the host arrays live in an
 * inner block that ends before the model does.
 */
#include "tests/hostbind/Script.hpp"

#include <hx/matrix/detail/noninlined/HxArrayApi.hpp>
#include <lattix/AbstractOwnedCollection.hpp>
#include <lattix/Model.hpp>
#include <lattix/ReferenceCollection.hpp>
#include <objsys/Class.hpp>
#include <objsys/EnumInfo.hpp>

#include <fstream>
#include <stdexcept>

namespace tavro::hosttest {

namespace api = matrix::detail::noninlined::hx_array_api;

namespace {

// Ends with the dot, so a class name can be appended directly.
std::string const Package = "tavro.internal.clang.";

// Widens char by char, so the text has to be ASCII; a longer UTF-8 sequence would become one unit
// for each byte.
std::u16string wide(std::string const& text) {
    return std::u16string(text.begin(), text.end());
}

/// A copy of the literal's value object, as a script gets it.
Arr literal(std::string const& enumClass, std::string const& name) {
    objsys::OBSClass* cls =
        objsys::OBSClass::getClass(objsys::internal::makeInterned(enumClass), nullptr);
    objsys::OBSEnumInfo* found =
        cls != nullptr ? cls->findEnumerationValue(objsys::internal::makeInterned(name)) : nullptr;
    // An unknown class and an unknown literal both end here, as the lookup is skipped when the
    // class is null.
    if (found == nullptr)
        throw std::logic_error("script: no literal " + enumClass + "." + name);
    return Arr(api::hxDuplicateArray(found->getValueObject()));
}

} // namespace

std::u16string textOf(Arr const& array) {
    // The length comes from the element count and not from a terminator.
    char16_t const* chars = api::hxGetChars(array.get());
    return std::u16string(chars, chars + api::hxGetNumberOfElements(array.get()));
}

ScriptReading runScript(Host& host, std::string const& folder) {
    std::string const source = folder + "/a.c";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the analyses run.
    std::ofstream(source)
        << "int answer(void) { return 42; }\nint main(void) { return answer(); }\n";

    ScriptReading read;
    lattix::Model model = lattix::Model::create(u"script");
    {
        Arr m = host.model(model);
        Arr init = host.structure({{"SrcFile", host.text(wide(source))},
                                   {"WorkingDir", host.text(wide(folder))},
                                   {"Language", host.text(u"CXX17")}});
        // The first command gets its properties from a structure at construction and its language
        // as text; the second is filled by setters and takes a literal object, which covers both
        // ways.
        Arr cc1 = host.construct(Package + "CompileCommand", {&m, &init});
        Arr cc2 = host.construct(Package + "CompileCommand", {&m});
        host.set(cc2, "SrcFile", host.text(u"b.c"));
        host.set(cc2, "Language", literal(Package + "LanguageStandard", "GNU_C11"));

        Arr key = host.structure({{"Key", host.text(u"NDEBUG")}});
        Result define = host.call(Package + "CompileCommand", "createIntoDefines", {&cc1, &key});
        host.set(define.array(0), "Value", host.text(u"1"));

        Arr la = host.construct(Package + "LinksAnalysis", {&m});
        Arr allowed = host.structure({{"AllowedFiles", host.strings({wide(source)})}});
        Result input = host.call(Package + "LinksAnalysis", "createIntoInput", {&la, &allowed});
        host.set(input.array(0), "TraceLinkSupport", host.text(u"EXCLUDE_TRACE_LINKS"));
        Arr ta = host.construct(Package + "TraceAnalysis", {&m});

        Arr commands = host.objects({&cc1, &cc2});
        Arr analyses = host.objects({&la, &ta});
        // Called with no outputs requested; the number that comes back is kept for the caller.
        read.runAnalysesOutputs =
            host.call(Package + "Analysis", "runAnalyses", {&commands, &analyses}, 0).nOut;

        Result linksOut = host.get(la, "Output");
        // A reference into linksOut, which therefore has to stay a named variable while the output
        // is read; traceOut below serves the same purpose.
        Arr const& lo = linksOut.array(0);
        read.linksOutputClass = host.classOf(lo);
        read.links = textOf(host.get(lo, "Links").array(0));
        read.numLinks = host.get(lo, "NumLinks").u64(0);
        read.numDiags = host.get(lo, "NumDiags").u64(0);
        read.linksDiags = textOf(host.get(lo, "Diags").array(0));

        Result traceOut = host.get(ta, "Output");
        Arr const& to = traceOut.array(0);
        read.traceOutputClass = host.classOf(to);
        read.traceDiags = textOf(host.get(to, "Diags").array(0));
        Result maps = host.get(to, "LocationMapByFile");
        read.locationMapsClass = host.classOf(maps.array(0));
        // The native pointer is first taken as the general collection type, and the dynamic cast
        // then finds out whether it can list its elements. If not, locationMaps keeps its initial
        // value.
        auto const* collection = static_cast<lattix::AbstractOwnedCollection const*>(
            host.native(maps.array(0), read.locationMapsClass));
        if (auto const* elements = dynamic_cast<lattix::ReferenceCollection const*>(collection))
            read.locationMaps = elements->getAllValues().size();

        Result language = host.get(cc1, "Language");
        read.languageValue =
            host.call(Package + "LanguageStandard", "getValue", {&language.array(0)}).i64(0);
        read.languageLiteral = textOf(
            host.call(Package + "LanguageStandard", "getLiteral", {&language.array(0)}).array(0));
        Result second = host.get(cc2, "Language");
        read.secondLanguageLiteral = textOf(
            host.call(Package + "LanguageStandard", "getLiteral", {&second.array(0)}).array(0));
        // The property was set as text above and is read back as an enumeration object, whose
        // literal name is then asked for.
        Result support = host.get(input.array(0), "TraceLinkSupport");
        read.traceLinkSupport = textOf(
            host.call(Package + "TraceLinkSupport", "getLiteral", {&support.array(0)}).array(0));
    }

    return read;
}

} // namespace tavro::hosttest
