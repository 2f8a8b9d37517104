// The product loaded as a host loads it and driven by a script from load to the last
// released array: registrations, package, elements built and analysed, outputs read.

#include "tests/hostbind/PackageNames.hpp"
#include "tests/hostbind/Script.hpp"
#include "tests/hostbind/host/Module.hpp"

#include <hx/matrix/test/HxErrorLog.hpp>
#include <lattix/Model.hpp>
#include <lattix/hostif/test/Hooks.hpp>
#include <lattix/meta/MetaRegistry.hpp>
#include <objsys/Package.hpp>
#include <objsys/factory/basic/BindingRegistry.hpp>
#include <objsys/test/Hooks.hpp>
#include <tavro/tooling/test/ServiceHooks.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <br/i18n/Convert.hpp>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace tavro::hosttest {
namespace {

/// A fresh folder, removed afterwards.
struct Folder {
    // mkdtemp overwrites the X's of its argument in place, so the pattern is held in a mutable
    // string and handed over through data(). The folder exists as soon as the constructor returns.
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "hostbind-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string path;
};

TEST(EndToEnd, ScriptRunsAnalysesThroughTheLoadedPackage) {
    // The host is declared before the module and so is destroyed after it, even when an ASSERT
    // leaves the test early.
    Host host;
    tavro::tooling::test::resetService();
    Module product;
    product.load();
    // Checked between load() and initialize(), so the registrations have to happen while the
    // module is being loaded.
    EXPECT_EQ(registrarCalls("register"), MarshaledTypes);
    EXPECT_TRUE(
        lattix::meta::MetaRegistry::getInstance().getType(u"tavro.internal.clang.CodeLocation"));
    EXPECT_TRUE(Module::isMapped("liblangcompat.so.0"));

    product.initialize();
    // The log is emptied here so that the AddClass entries read below stem from
    // initializePackage() alone.
    objsys::test::clearLog();
    product.initializePackage();
    std::vector<std::string> added;
    for (objsys::test::LogEntry const& e : host.log())
        if (e.op == "AddClass") {
            EXPECT_EQ(e.numbers, std::vector<long long>{2});
            added.push_back(e.name);
        }
    // Vectors compare element by element: a class added twice, left out or added in another order
    // fails here.
    EXPECT_EQ(added, PackageClasses);

    // Both baselines are taken after the package is set up, so the comparisons at the end cover
    // only what the script run leaves behind.
    std::size_t const startArrays = host.liveArrays();
    std::size_t const hostErrors = matrix::test::hxErrorCount();
    Folder folder;
    ScriptReading const read = runScript(host, folder.path);

    EXPECT_EQ(read.runAnalysesOutputs, 0);
    auto const calls = tavro::tooling::test::recordedCalls();
    // The size checks that guard an index are ASSERTs, because the lines after them would
    // otherwise read past the end of the vector.
    ASSERT_EQ(calls.analyzeCalls.size(), 1u);
    auto const& analyzed = calls.analyzeCalls[0];
    ASSERT_EQ(analyzed.commands.size(), 2u);
    EXPECT_EQ(analyzed.commands[0].getSrcFile(), br::i18n::utf8_to_ustring(folder.path + "/a.c"));
    ASSERT_EQ(analyzed.commands[0].getDefines().size(), 1u);
    EXPECT_EQ(analyzed.commands[1].getSrcFile(), u"b.c");
    EXPECT_TRUE(analyzed.commands[1].getDefines().empty());
    EXPECT_EQ(analyzed.inputs.size(), 2u);

    EXPECT_EQ(read.linksOutputClass, "tavro.internal.clang.LinksOutput");
    nlohmann::json const links = nlohmann::json::parse(br::i18n::ustring_to_utf8(read.links));
    ASSERT_TRUE(links.is_object());
#ifdef TAVRO_REAL_CLANG
    // a.c: `answer` defined at offset 4 and called at offset 56; `main` an anchor alone.
    std::string const a = folder.path + "/a.c";
    // Turns the entries of one kind for a.c into strings of start offset and text, such as "4
    // answer". A set makes the comparison independent of the document's order, but two entries
    // with the same offset and text count as one.
    auto starts = [&](char const* kind) {
        std::set<std::string> r;
        for (auto const& e : links.at(kind).at(a))
            r.insert(std::to_string(e.at("Interval").at("TextStart").get<std::uint64_t>()) + " " +
                     e.at("Text").get<std::string>());
        return r;
    };
    EXPECT_EQ(starts("Anchors"), (std::set<std::string>{"4 answer", "36 main"})) << links.dump();
    EXPECT_EQ(starts("References"), (std::set<std::string>{"56 answer"})) << links.dump();
    EXPECT_EQ(read.numLinks, 1u);
#else
    // A missing "References" key yields a null value, which counts as empty, so the document may
    // either leave the key out or hold an empty container.
    EXPECT_TRUE(links.value("References", nlohmann::json()).empty()) << links.dump();
    EXPECT_EQ(read.numLinks, 0u);
#endif
    EXPECT_EQ(read.numDiags, 1u);
    EXPECT_NE(read.linksDiags.find(u"b.c"), std::u16string::npos);
    EXPECT_EQ(read.traceOutputClass, "tavro.internal.clang.TraceOutput");
    EXPECT_EQ(read.traceDiags, read.linksDiags);
    EXPECT_EQ(read.locationMapsClass, "lattix.Map");
    EXPECT_EQ(read.locationMaps, 2u) << "one location map per source";
    EXPECT_EQ(read.languageValue, 23);
    EXPECT_EQ(read.languageLiteral, u"CXX17");
    EXPECT_EQ(read.secondLanguageLiteral, u"GNU_C11");
    EXPECT_EQ(read.traceLinkSupport, u"EXCLUDE_TRACE_LINKS");

    // Everything the script held is released: no host object, no binding, only the
    // literal value object the script copied from stays with its literal.
    EXPECT_EQ(host.liveObjects(), 0u);
    EXPECT_EQ(objsys::factory::basic::BindingRegistry::bindingCount(), 0u);
    // The subtraction is unsigned: ending with fewer arrays than at the start would wrap to a huge
    // number and fail as well.
    EXPECT_LE(host.liveArrays() - startArrays, 2u) << "the GNU_C11 value object and its values";
    EXPECT_EQ(matrix::test::hxErrorCount(), hostErrors) << "no host error raised";

    // The live counts are read while the product is still loaded. Shutting down then mirrors the
    // start: terminate() before close(), as initialize() came after load().
    product.terminate();
    product.close();
}

// The README's smallest script as it stands there (readme_script.inc): its source file is
// missing, so the document lists the file without entries.
TEST(EndToEnd, ReadmeScriptRunsAsWritten) {
    Host host;
    tavro::tooling::test::resetService();
    Module product;
    product.load();
    product.initialize();
    product.initializePackage();
    {
        // The block ends the life of the model and of what the included script declares before
        // live objects are counted. The script must leave its JSON text in a variable named
        // `document`.
        lattix::Model const model = lattix::Model::create(u"readme");
#include "readme_script.inc"
        nlohmann::json const doc = nlohmann::json::parse(br::i18n::ustring_to_utf8(document));
        // at() throws when a key is missing, so the file has to be listed with an empty array;
        // leaving it out is not enough.
        EXPECT_EQ(doc.at("Anchors").at("/src/a.c"), nlohmann::json::array()) << doc.dump();
        EXPECT_EQ(doc.at("References").at("/src/a.c"), nlohmann::json::array());
    }
    EXPECT_EQ(host.liveObjects(), 0u);
    product.terminate();
    product.close();
}

} // namespace
} // namespace tavro::hosttest
