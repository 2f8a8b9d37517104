// The links input and output, the property-less classes and the abstract analysis, as
// tables over the classes where they share behaviour: setters' journals, reflection,
// builders, change records, handles and query constrainables.

#include "tavro/internal/clang/Analysis.hpp"
#include "tavro/internal/clang/CodeFormat.hpp"
#include "tavro/internal/clang/LinksInput.hpp"
#include "tavro/internal/clang/LinksOutput.hpp"
#include "tavro/internal/clang/Utils.hpp"
#include "tests/model/Support.hpp"

#include <lattix/Builder.hpp>
#include <lattix/test/Hooks.hpp>

#include <memory>

namespace modeltest {
namespace {

/// A concrete analysis, so that the abstract class's implementation can be reached.
class ProbeAnalysis : public Analysis::Impl {
public:
    using Analysis::Impl::Impl;
    tavro::tooling::VariantAnalysisInput toVariantInput() const override { return {}; }
    void fromVariantOutput(tavro::tooling::VariantAnalysisOutput const&) override {}
};

/// A Value of the framework's UInteger64 type.
lattix::Value number(unsigned long n) {
    // The type is taken from NumLinks, but NumDiags is set with such values too, so the two
    // properties have to share one type.
    return values::makeSingle(mp().tavro_internal_clang_LinksOutput_NumLinks->getType(), n);
}

lattix::Value linkSupport(TraceLinkSupport s) {
    // The value carries the enum itself as its type, which is what the setter compares.
    return values::makeEnumSingle(mp().tavro_internal_clang_TraceLinkSupport, s);
}

class ClassTest : public ModelTest {
public:
    LinksInput input = name("in", LinksInput::create(model, boost::uuids::uuid()));
    LinksOutput output = name("out", LinksOutput::create(model, boost::uuids::uuid()));
    CodeFormat format = name("fmt", CodeFormat::create(model, boost::uuids::uuid()));
    Utils utils = name("utils", Utils::create(model, boost::uuids::uuid()));
    // The class is abstract, so the handle is put round a probe implementation made directly
    // instead of coming from a create call.
    Analysis analysis = name("an", Analysis(new ProbeAnalysis(model, boost::uuids::uuid())));

    /// Every element of the fixture with its class and number of own properties.
    struct Element {
        char const* what;
        lattix::ModelElement element;
        lattix::meta::Class cls;
        // Property indices run from 1 to this number. One more than it is therefore the first
        // index without a property, and also the size of a change store, whose slot 0 belongs to
        // no property.
        unsigned long count;
    };
    // The two classes with properties must stay in front, because propertyless drops the first two
    // entries by position. Each call makes new handles to the same elements, so changes made
    // through an entry reach the fixture.
    std::vector<Element> elements() const {
        return {{"LinksInput", input, mp().tavro_internal_clang_LinksInput, 2},
                {"LinksOutput", output, mp().tavro_internal_clang_LinksOutput, 4},
                {"CodeFormat", format, mp().tavro_internal_clang_CodeFormat, 0},
                {"Utils", utils, mp().tavro_internal_clang_Utils, 0},
                {"Analysis", analysis, mp().tavro_internal_clang_Analysis, 0}};
    }
    /// The elements of the classes without properties.
    std::vector<Element> propertyless() const {
        std::vector<Element> r = elements();
        r.erase(r.begin(), r.begin() + 2);
        return r;
    }
};

// --- Setters -------------------------------------------------------------------------------

class SetterTableTest : public ClassTest {
public:
    std::vector<SetterCase> cases() {
        LinksInput const in = input;
        LinksOutput const out = output;
        auto const& support = mp().tavro_internal_clang_LinksInput_TraceLinkSupport;
        auto const& diags = mp().tavro_internal_clang_LinksOutput_Diags;
        auto const& numDiags = mp().tavro_internal_clang_LinksOutput_NumDiags;
        return {
            {"TraceLinkSupport", "in",
             [in] { in->setTraceLinkSupport(TraceLinkSupport::INCLUDE_TRACE_LINKS); },
             [in] { in->setTraceLinkSupport(TraceLinkSupport::EXCLUDE_TRACE_LINKS); }, 1},
            {"TraceLinkSupport by reflection", "in",
             [in, support] {
                 in->setPropertyValue(support, linkSupport(TraceLinkSupport::EXCLUDE_TRACE_LINKS),
                                      publicAccess());
             },
             [in, support] {
                 in->setPropertyValue(support, noPayload(support->getType()), publicAccess());
             },
             1},
            {"Links", "out", [out] { out->setLinks(u""); }, [out] { out->setLinks(u"{}"); }, 1},
            {"Diags by reflection", "out",
             [out, diags] { out->setPropertyValue(diags, text(u""), publicAccess()); },
             [out, diags] { out->setPropertyValue(diags, text(u"warning"), publicAccess()); }, 2},
            {"NumLinks", "out", [out] { out->setNumLinks(0); }, [out] { out->setNumLinks(3); }, 3},
            {"NumDiags by reflection", "out",
             [out, numDiags] { out->setPropertyValue(numDiags, number(0), publicAccess()); },
             [out, numDiags] { out->setPropertyValue(numDiags, number(~0UL), publicAccess()); }, 4},
        };
    }
};

TEST_F(SetterTableTest, UnchangedIsSkippedAndAChangeAnnouncesItsIndexOnce) {
    expectSettersSkipUnchanged(cases());
    // These are the values that the last row for each property leaves behind; the enum is back at
    // its start because the row without a payload ran second.
    EXPECT_EQ(input->getTraceLinkSupport(), TraceLinkSupport::INCLUDE_TRACE_LINKS);
    EXPECT_EQ(output->getDiags(), u"warning");
    EXPECT_EQ(output->getNumDiags(), ~0UL);
}

TEST_F(SetterTableTest, AProxyRefusesEvenTheValueItHolds) {
    makeProxy(input, "in");
    makeProxy(output, "out");
    // The refusal has to come before the comparison with the current value, or a call that changes
    // nothing would slip through on a proxy.
    expectSettersRefuseProxy(cases());
    EXPECT_EQ(output->getNumLinks(), 0u);
    // Asking for the mutable list is not yet a change, so a proxy allows it.
    EXPECT_NO_THROW(input->getAllowedFilesMutable());
}

// --- Reflection ----------------------------------------------------------------------------

TEST_F(ClassTest, HasPropertyValue) {
    struct Case {
        char const* what;
        lattix::ModelElement element;
        lattix::meta::Property property;
        bool before;
        std::function<void()> fill;
    };
    LinksInput::Impl* const in = input.getImpl();
    // A plain property counts as having a value even while it holds its initial empty text or 0,
    // so its fill does nothing. A list counts once it has an entry, which is why AllowedFiles is
    // the row that starts with false.
    std::vector<Case> const cases = {
        {"TraceLinkSupport", input, mp().tavro_internal_clang_LinksInput_TraceLinkSupport, true,
         [] {}},
        {"AllowedFiles", input, mp().tavro_internal_clang_LinksInput_AllowedFiles, false,
         [in] { in->getAllowedFilesMutable().push_back(u"a.c"); }},
        {"Links", output, mp().tavro_internal_clang_LinksOutput_Links, true, [] {}},
        {"NumDiags", output, mp().tavro_internal_clang_LinksOutput_NumDiags, true, [] {}},
    };
    for (Case const& t : cases) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(t.element->hasPropertyValue(t.property, publicAccess()), t.before);
        t.fill();
        EXPECT_TRUE(t.element->hasPropertyValue(t.property, publicAccess()));
    }
}

TEST_F(ClassTest, ValuesAreBoxedWithTheirPropertyType) {
    input->setTraceLinkSupport(TraceLinkSupport::EXCLUDE_TRACE_LINKS);
    output->setNumLinks(7);
    output->setLinks(u"[]");
    auto const& support = mp().tavro_internal_clang_LinksInput_TraceLinkSupport;
    lattix::Value const s = input->getPropertyValue(support, publicAccess());
    EXPECT_EQ(s.type, mp().tavro_internal_clang_TraceLinkSupport);
    EXPECT_EQ(*static_cast<unsigned long const*>(s.payload), 1u);

    auto const& numLinks = mp().tavro_internal_clang_LinksOutput_NumLinks;
    lattix::Value const n = output->getPropertyValue(numLinks, publicAccess());
    EXPECT_EQ(n.type, numLinks->getType());
    EXPECT_EQ(n.getValue<unsigned long>(), 7u);
    EXPECT_EQ(output->getPropertyValue(mp().tavro_internal_clang_LinksOutput_Links, publicAccess())
                  .getValue<std::u16string>(),
              u"[]");

    lattix::Value const files =
        input->getPropertyValue(mp().tavro_internal_clang_LinksInput_AllowedFiles, publicAccess());
    EXPECT_EQ(files.payload,
              static_cast<lattix::AbstractOwnedCollection const*>(&input->getAllowedFiles()));
    EXPECT_EQ(files.deleter, nullptr);
    EXPECT_EQ(files.kind, lattix::ValueMeta::KIND_SEQUENCE);
}

TEST_F(ClassTest, WrongTypesAndCollectionsAreRefusedBeforeAnythingChanges) {
    auto const& numLinks = mp().tavro_internal_clang_LinksOutput_NumLinks;
    auto const& support = mp().tavro_internal_clang_LinksInput_TraceLinkSupport;
    expectMessage([&] { output->setPropertyValue(numLinks, text(u"3"), publicAccess()); },
                  LATTIX_MESSAGES, "CannotCastIncompatibleTypes", {u"String"});
    expectMessage(
        [&] {
            output->setPropertyValue(mp().tavro_internal_clang_LinksOutput_Links, number(3),
                                     publicAccess());
        },
        LATTIX_MESSAGES, "CannotCastIncompatibleTypes", {u"UInteger64"});
    expectMessage([&] { input->setPropertyValue(support, number(1), publicAccess()); },
                  LATTIX_MESSAGES, "CannotCastIncompatibleTypes", {u"UInteger64"});
    EXPECT_THROW(input->setPropertyValue(mp().tavro_internal_clang_LinksInput_AllowedFiles,
                                         text(u"a.c"), publicAccess()),
                 lattix::FrameworkError);
    EXPECT_EQ(changes(), Lines{});
    EXPECT_EQ(output->getNumLinks(), 0u);
    EXPECT_EQ(output->getLinks(), u"");
    EXPECT_FALSE(input->hasAllowedFiles());
}

TEST_F(ClassTest, PropertiesByIndexAndTheRestGoToTheBase) {
    // The two properties of the links input come first, in index order, and the four of the links
    // output follow. Output index i is thus found at i + 1: index 1 is entry 2, Links, and index 4
    // is entry 5, NumDiags.
    std::vector<lattix::meta::Property> const own = {
        mp().tavro_internal_clang_LinksInput_TraceLinkSupport,
        mp().tavro_internal_clang_LinksInput_AllowedFiles,
        mp().tavro_internal_clang_LinksOutput_Links,
        mp().tavro_internal_clang_LinksOutput_Diags,
        mp().tavro_internal_clang_LinksOutput_NumLinks,
        mp().tavro_internal_clang_LinksOutput_NumDiags};
    EXPECT_EQ(input->getPropertyByIndex(1), own[0]);
    EXPECT_EQ(input->getPropertyByIndex(2), own[1]);
    for (unsigned long i = 1; i <= 4; ++i)
        EXPECT_EQ(output->getPropertyByIndex(i), own[i + 1]) << i;
    for (Element const& e : elements()) {
        SCOPED_TRACE(e.what);
        lattix::test::Journal::clear();
        // Index 0 and the first index past the end both go to the base, which answers with an
        // empty property. For a class without properties these are 0 and 1.
        EXPECT_FALSE(e.element->getPropertyByIndex(0).getImpl());
        EXPECT_FALSE(e.element->getPropertyByIndex(e.count + 1).getImpl());
        EXPECT_EQ(lattix::test::Journal::count(Kind::BaseCall), 2u);
        // A property of another class is the base's, for every slot.
        auto const& foreign = mp().tavro_internal_clang_CompileCommand_SrcFile;
        lattix::test::Journal::clear();
        // SrcFile has index 1 in its own class, an index that LinksInput and LinksOutput use as
        // well, so this also shows that a slot checks the property itself and not just its number.
        EXPECT_THROW(e.element->hasPropertyValue(foreign, publicAccess()), lattix::FrameworkError);
        EXPECT_THROW(e.element->getPropertyValue(foreign, publicAccess()), lattix::FrameworkError);
        EXPECT_THROW(e.element->setPropertyValue(foreign, text(u"x"), publicAccess()),
                     lattix::FrameworkError);
        EXPECT_THROW(e.element->inverseAdd(e.element, foreign), lattix::FrameworkError);
        EXPECT_THROW(e.element->inverseRemove(e.element, foreign), lattix::FrameworkError);
        Lines const expected = {"BaseCall hasPropertyValue " + nameOf(e.element.getImpl()),
                                "BaseCall getPropertyValue " + nameOf(e.element.getImpl()),
                                "BaseCall setPropertyValue " + nameOf(e.element.getImpl()),
                                "BaseCall inverseAdd " + nameOf(e.element.getImpl()),
                                "BaseCall inverseRemove " + nameOf(e.element.getImpl())};
        EXPECT_EQ(journal({Kind::BaseCall}), expected);
    }
}

// --- Builders and creation -----------------------------------------------------------------

TEST_F(ClassTest, NewElementsHoldTheInitialValuesWhetherCreatedOrBuiltWithNothingSet) {
    LinksInput::Builder inputs(model);
    LinksOutput::Builder outputs(model);
    LinksInput const built(inputs.create(boost::uuids::uuid()));
    LinksOutput const made(outputs.create(boost::uuids::uuid()));
    for (LinksInput const& in : {input, built}) {
        EXPECT_EQ(in->getTraceLinkSupport(), TraceLinkSupport::INCLUDE_TRACE_LINKS);
        EXPECT_FALSE(in->hasAllowedFiles());
    }
    for (LinksOutput const& out : {output, made}) {
        EXPECT_EQ(out->getLinks(), u"");
        EXPECT_EQ(out->getDiags(), u"");
        EXPECT_EQ(out->getNumLinks(), 0u);
        EXPECT_EQ(out->getNumDiags(), 0u);
    }
}

TEST_F(ClassTest, CreateAnnouncesAndNeedsAModel) {
    struct Case {
        char const* what;
        std::function<lattix::ModelElement(lattix::Model const&)> create;
    };
    std::vector<Case> const cases = {
        {"LinksInput", [](lattix::Model const& m) { return LinksInput::create(m, {}); }},
        {"LinksOutput", [](lattix::Model const& m) { return LinksOutput::create(m, {}); }},
        {"CodeFormat", [](lattix::Model const& m) { return CodeFormat::create(m, {}); }},
        {"Utils", [](lattix::Model const& m) { return Utils::create(m, {}); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        lattix::test::Journal::clear();
        lattix::ModelElement const made = name("new", c.create(model));
        EXPECT_EQ(changes(), (Lines{"TxBegin", "NotifyCreated new", "TxCommit"}));
        EXPECT_EQ(made->getModel(), model);
        lattix::test::Journal::clear();
        expectMessage([&] { c.create(lattix::Model()); }, LATTIX_MESSAGES,
                      "CannotCreateWithoutModel", {});
        EXPECT_EQ(changes(), Lines{});
    }
}

/// A links input builder whose pending list a test may clear.
class OpenInputBuilder : public LinksInput::Builder {
public:
    using BuilderImpl::doAddAllowedFiles;
    using BuilderImpl::doClearAllowedFiles;
    using BuilderImpl::doSetTraceLinkSupport;
    using LinksInput::Builder::Builder;
};

TEST_F(ClassTest, BuilderValuesCountOnlyWithTheirBitAndListsAppend) {
    OpenInputBuilder in(model);
    // This stores EXCLUDE_TRACE_LINKS without its bit, so the first element built below still has
    // INCLUDE_TRACE_LINKS.
    in.doSetTraceLinkSupport(TraceLinkSupport::EXCLUDE_TRACE_LINKS);
    auto const& files = mp().tavro_internal_clang_LinksInput_AllowedFiles;
    in.setOrAdd(files, text(u"a.c"));
    // Entries are appended without a check for duplicates, and doAddAllowedFiles appends its two
    // behind them: a.c, a.c, b.c, c.c.
    in.setOrAdd(files, text(u"a.c"));
    in.doAddAllowedFiles({u"b.c", u"c.c"});
    LinksInput const i(in.create(boost::uuids::uuid()));
    EXPECT_EQ(i->getTraceLinkSupport(), TraceLinkSupport::INCLUDE_TRACE_LINKS);
    EXPECT_EQ(i->getAllowedFiles().values(),
              (std::vector<std::u16string>{u"a.c", u"a.c", u"b.c", u"c.c"}));

    in.setOrAdd(mp().tavro_internal_clang_LinksInput_TraceLinkSupport,
                linkSupport(TraceLinkSupport::EXCLUDE_TRACE_LINKS));
    // The pending list is emptied while its bit stays set. The same builder then makes a second,
    // separate element, so j has no files although i was built with four.
    in.doClearAllowedFiles();
    EXPECT_TRUE(in.setBits().test(LinksInput::Impl::ALLOWED_FILES));
    LinksInput const j(in.create(boost::uuids::uuid()));
    EXPECT_EQ(j->getTraceLinkSupport(), TraceLinkSupport::EXCLUDE_TRACE_LINKS);
    EXPECT_FALSE(j->hasAllowedFiles());

    LinksOutput::Builder out(model);
    out.setLinks(u"{}").setDiags(u"d").setNumDiags(2);
    out.setOrAdd(mp().tavro_internal_clang_LinksOutput_NumLinks, number(5));
    LinksOutput const o(out.create(boost::uuids::uuid()));
    EXPECT_EQ(o->getLinks(), u"{}");
    EXPECT_EQ(o->getDiags(), u"d");
    EXPECT_EQ(o->getNumLinks(), 5u);
    EXPECT_EQ(o->getNumDiags(), 2u);
    EXPECT_EQ(out.setBits().count(), 4u);
}

TEST_F(ClassTest, WhatABuilderDoesNotServeReachesTheFrameworkAndSetsNoBit) {
    struct Case {
        char const* what;
        std::unique_ptr<lattix::ModelElement::Builder> builder;
        lattix::meta::Property property;
        std::size_t bits;
    };
    std::vector<Case> cases;
    cases.push_back({"LinksInput", std::make_unique<LinksInput::Builder>(model),
                     mp().tavro_internal_clang_LinksOutput_Links, 3});
    cases.push_back({"LinksOutput", std::make_unique<LinksOutput::Builder>(model),
                     mp().tavro_internal_clang_LinksOutput_Links, 5});
    cases.push_back({"CodeFormat", std::make_unique<CodeFormat::Builder>(model),
                     mp().tavro_internal_clang_LinksOutput_Links, 1});
    cases.push_back({"Utils", std::make_unique<Utils::Builder>(),
                     mp().tavro_internal_clang_LinksOutput_Links, 1});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.builder->setBits().size(), c.bits);
        lattix::test::Journal::clear();
        std::unique_ptr<lattix::ModelElement::Builder> child =
            std::make_unique<LinksOutput::Builder>(model);
        EXPECT_THROW(c.builder->setOrAdd(c.property, child), lattix::FrameworkError);
        EXPECT_NE(child, nullptr);
        if (c.bits == 1) {
            EXPECT_THROW(c.builder->setOrAdd(c.property, text(u"x")), lattix::FrameworkError);
            EXPECT_EQ(lattix::test::Journal::count(Kind::BaseCall), 2u);
        } else {
            EXPECT_EQ(lattix::test::Journal::count(Kind::BaseCall), 1u);
        }
        EXPECT_TRUE(c.builder->setBits().none());
    }
    // A wrong type for a served property is refused before any bit is set.
    LinksOutput::Builder out(model);
    expectMessage([&] { out.setOrAdd(mp().tavro_internal_clang_LinksOutput_NumLinks, text(u"1")); },
                  LATTIX_MESSAGES, "CannotCastIncompatibleTypes", {u"String"});
    EXPECT_TRUE(out.setBits().none());
}

TEST_F(ClassTest, TheAnalysisBuilderPartServesNothing) {
    // The part refers to a framework builder and hands on its model to the element made from it; a
    // builder of another class serves for that.
    LinksOutput::Builder framework(model);
    Analysis::Impl::BuilderImpl part(framework);
    std::unique_ptr<lattix::ModelElement::Builder> child =
        std::make_unique<LinksOutput::Builder>(model);
    auto const& output = mp().tavro_internal_clang_LinksAnalysis_Output;
    // The part reports NOT_SERVED instead of throwing, so a caller can go on and try elsewhere,
    // and the child builder is left with its owner.
    EXPECT_EQ(part.doSetOrAdd(output, child), model::NOT_SERVED);
    EXPECT_EQ(part.doSetOrAdd(output, text(u"x")), model::NOT_SERVED);
    EXPECT_NE(child, nullptr);
    EXPECT_EQ(&part.builder(), &framework);
    ProbeAnalysis made(part, boost::uuids::uuid());
    EXPECT_EQ(made.getModel(), model);
}

// --- Change records ------------------------------------------------------------------------

using Storage = lattix::ModelElement::Impl::Storage;

TEST_F(ClassTest, RecordsCountTheOwnProperties) {
    for (Element const& e : elements()) {
        SCOPED_TRACE(e.what);
        std::unique_ptr<lattix::ModelElement::Impl::Changes> const changes(
            e.element->createChanges());
        EXPECT_EQ(changes->getCount(), e.count);
        std::unique_ptr<Storage> const store(e.element->createStorage());
        EXPECT_EQ(store->getCount(), e.count + 1);
        EXPECT_EQ(store->changedBits().size(), e.count + 1);
    }
}

TEST_F(ClassTest, PlainValuesAreUnchangedWhenTheyEqualTheOldOnes) {
    struct Case {
        char const* what;
        lattix::ModelElement element;
        unsigned long index;
        std::function<void()> change;
        std::function<void()> back;
    };
    LinksInput const in = input;
    LinksOutput const out = output;
    std::vector<Case> const cases = {
        {"TraceLinkSupport", in, 1,
         [in] { in->setTraceLinkSupport(TraceLinkSupport::EXCLUDE_TRACE_LINKS); },
         [in] { in->setTraceLinkSupport(TraceLinkSupport::INCLUDE_TRACE_LINKS); }},
        {"Links", out, 1, [out] { out->setLinks(u"{}"); }, [out] { out->setLinks(u""); }},
        {"Diags", out, 2, [out] { out->setDiags(u"d"); }, [out] { out->setDiags(u""); }},
        {"NumLinks", out, 3, [out] { out->setNumLinks(1); }, [out] { out->setNumLinks(0); }},
        {"NumDiags", out, 4, [out] { out->setNumDiags(1); }, [out] { out->setNumDiags(0); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Storage> const s(c.element->createStorage());
        // The value is saved while it is still the initial one, and the bit is then set by hand,
        // as copyValue is not relied on to do it.
        c.element->copyValue(s.get(), c.index);
        s->changedBits().set(c.index);
        c.change();
        // The bit survives while the old and the current value differ and goes once they are equal
        // again, so a change and its reversal leave no mark.
        s->revertUnchanged(c.element.getImpl());
        EXPECT_TRUE(s->changedBits().test(c.index));
        c.back();
        s->revertUnchanged(c.element.getImpl());
        EXPECT_FALSE(s->changedBits().test(c.index));
    }
}

TEST_F(ClassTest, OldValuesAreBoxedLikeCurrentOnesAndRestoredWithoutAnnouncing) {
    output->setLinks(u"{}");
    output->setNumLinks(9);
    std::unique_ptr<Storage> const s(output->createStorage());
    // All four are saved and marked, also Diags, which does not change, so restoring covers every
    // property of the class.
    for (unsigned long i = 1; i <= 4; ++i) {
        output->copyValue(s.get(), i);
        s->changedBits().set(i);
    }
    output->setLinks(u"[]");
    output->setNumLinks(1);
    output->setNumDiags(4);
    auto const& numLinks = mp().tavro_internal_clang_LinksOutput_NumLinks;
    // The old number comes back in the same boxed form as a current one: 9, while the property
    // already holds 1.
    lattix::Value const old = s->getOldValue(numLinks, publicAccess());
    EXPECT_EQ(old.type, numLinks->getType());
    EXPECT_EQ(old.getValue<unsigned long>(), 9u);

    lattix::test::Journal::clear();
    output->copyStateFromStorage(s.get());
    EXPECT_EQ(journal({Kind::NotifyModifying}), Lines{});
    EXPECT_EQ(output->getLinks(), u"{}");
    EXPECT_EQ(output->getNumLinks(), 9u);
    EXPECT_EQ(output->getNumDiags(), 0u);

    // A clear bit leaves the old value to the base, whatever the store holds.
    s->changedBits().reset(3);
    lattix::test::Journal::clear();
    s->getOldValue(numLinks, publicAccess());
    EXPECT_EQ(journal({Kind::BaseCall}), Lines{"BaseCall getOldValue"});
}

TEST_F(ClassTest, AllowedFilesAreSavedOnlyWhenNotEmptyAndASavedListIsNeverCompared) {
    auto const index = LinksInput::Impl::ALLOWED_FILES;
    auto const& files = mp().tavro_internal_clang_LinksInput_AllowedFiles;
    {
        // Nothing saved: unchanged while the list stays empty.
        std::unique_ptr<Storage> const s(input->createStorage());
        // copyValue saves nothing for an empty list, so the store later takes a missing list to
        // mean that it was empty.
        input->copyValue(s.get(), index);
        s->changedBits().set(index);
        s->revertUnchanged(input.getImpl());
        EXPECT_FALSE(s->changedBits().test(index));
        // revertUnchanged has just cleared the bit, so it is set again to look at a list that did
        // change.
        s->changedBits().set(index);
        input->getAllowedFilesMutable().push_back(u"a.c");
        s->revertUnchanged(input.getImpl());
        EXPECT_TRUE(s->changedBits().test(index));
        // Restoring with nothing saved empties the list.
        input->copyStateFromStorage(s.get());
        EXPECT_FALSE(input->hasAllowedFiles());
    }
    {
        // The block above left the list empty, so a.c is its one entry here.
        input->getAllowedFilesMutable().push_back(u"a.c");
        std::unique_ptr<Storage> const s(input->createStorage());
        input->copyValue(s.get(), index);
        s->changedBits().set(index);
        s->revertUnchanged(input.getImpl());
        EXPECT_TRUE(s->changedBits().test(index));
        lattix::Value const old = s->getOldValue(files, publicAccess());
        auto const* saved = static_cast<LinksInput::Impl::AllowedFilesCollection const*>(
            static_cast<lattix::AbstractOwnedCollection const*>(old.payload));
        // The saved list must be a copy of its own; if it shared the element's list, the push of
        // b.c below would change the old value too and the old state could not be restored.
        EXPECT_NE(saved, &input->getAllowedFiles());
        EXPECT_EQ(saved->values(), (std::vector<std::u16string>{u"a.c"}));
        input->getAllowedFilesMutable().push_back(u"b.c");
        lattix::test::Journal::clear();
        input->copyStateFromStorage(s.get());
        EXPECT_EQ(journal({Kind::NotifyModifying}), Lines{});
        EXPECT_EQ(input->getAllowedFiles().values(), (std::vector<std::u16string>{u"a.c"}));
    }
    {
        // Reading an unsaved list keeps an empty saved one, so the bit then stays.
        input->getAllowedFilesMutable().clear();
        std::unique_ptr<Storage> const s(input->createStorage());
        s->changedBits().set(index);
        lattix::Value const old = s->getOldValue(files, publicAccess());
        EXPECT_NE(old.payload, nullptr);
        s->revertUnchanged(input.getImpl());
        EXPECT_TRUE(s->changedBits().test(index));
    }
}

TEST_F(ClassTest, RecordsOfClassesWithoutPropertiesAreTheBase) {
    for (Element const& e : propertyless()) {
        SCOPED_TRACE(e.what);
        std::unique_ptr<Storage> const s(e.element->createStorage());
        lattix::test::Journal::clear();
        // Index 1 is past the end for these classes. copyValue and copyStateFromStorage leave no
        // base call in the journal, so the two lines expected below come from revertUnchanged and
        // getOldValue.
        e.element->copyValue(s.get(), 1);
        e.element->copyStateFromStorage(s.get());
        s->revertUnchanged(e.element.getImpl());
        s->getOldValue(mp().tavro_internal_clang_LinksOutput_Links, publicAccess());
        EXPECT_EQ(journal({Kind::BaseCall}),
                  (Lines{"BaseCall revertUnchanged " + nameOf(e.element.getImpl()),
                         "BaseCall getOldValue"}));
    }
}

// --- Lifecycle, handles, queries -----------------------------------------------------------

std::vector<lattix::AbstractOwnedCollection*> invalidated;
// The hook takes a plain function, which has no access to a fixture, so the collections are
// gathered in a variable outside it.
void recordInvalidated(lattix::ElementImpl*, lattix::AbstractOwnedCollection* collection) {
    invalidated.push_back(collection);
}

TEST_F(ClassTest, InvalidateReportsAllowedFilesOnly) {
    invalidated.clear();
    lattix::ElementImpl::m_callback = &recordInvalidated;
    for (Element const& e : elements())
        e.element->invalidate();
    lattix::ElementImpl::m_callback = nullptr;
    EXPECT_EQ(invalidated,
              (std::vector<lattix::AbstractOwnedCollection*>{&input->getAllowedFilesMutable()}));
}

TEST_F(ClassTest, DestroyingGoesToTheBaseAndDisassociatingKeepsValues) {
    input->getAllowedFilesMutable().push_back(u"a.c");
    // Disassociating cuts links to other elements; the file names are plain texts and stay, unlike
    // the defines of a compile command.
    input->basicDisassociateAll();
    EXPECT_EQ(input->getAllowedFiles().size(), 1u);
    for (Element const& e : elements()) {
        SCOPED_TRACE(e.what);
        lattix::test::Journal::clear();
        e.element->destroy();
        // The implementation is still there to be named, because handles hold it, but the handle
        // now tests as false.
        EXPECT_EQ(journal({Kind::Destroyed}), Lines{"Destroyed " + nameOf(e.element.getImpl())});
        EXPECT_FALSE(e.element);
    }
}

TEST_F(ClassTest, HandlesCountReferencesAndNameTheirClass) {
    for (Element const& e : elements()) {
        SCOPED_TRACE(e.what);
        std::int32_t const held = lattix::test::refCount(e.element);
        {
            lattix::ModelElement const copy = e.element;
            EXPECT_EQ(lattix::test::refCount(e.element), held + 1);
        }
        EXPECT_EQ(lattix::test::refCount(e.element), held);
        EXPECT_EQ(e.element->getMetaClass(), e.cls);
    }
    {
        LinksInput const self = input->This();
        LinksOutput const generic(static_cast<lattix::ModelElement const&>(output));
        Analysis const a = analysis->This();
        EXPECT_EQ(self, input);
        EXPECT_EQ(generic.getImpl(), output.getImpl());
        EXPECT_EQ(a, analysis);
        EXPECT_EQ(CodeFormat(format)->This(), format);
        EXPECT_EQ(Utils(utils)->This(), utils);
    }
    EXPECT_EQ(LinksInput::metaClass(), mp().tavro_internal_clang_LinksInput);
    EXPECT_EQ(Analysis::metaClass(), mp().tavro_internal_clang_Analysis);
    std::set<void const*> const tags = {LinksInput::Uuid(), LinksOutput::Uuid(),
                                        CodeFormat::Uuid(), Utils::Uuid(),
                                        Analysis::Uuid(),   CompileCommand::Uuid()};
    EXPECT_EQ(tags.size(), 6u);
    Analysis const empty;
    EXPECT_FALSE(empty);
    empty.addRef();
    empty.removeRef();
}

TEST_F(ClassTest, QueryConstrainablesNameTheirProperties) {
    EXPECT_EQ(&LinksInput::traceLinkSupport(), &LinksInput::traceLinkSupport());
    EXPECT_EQ(LinksInput::traceLinkSupport().getProperty(),
              mp().tavro_internal_clang_LinksInput_TraceLinkSupport);
    EXPECT_EQ(LinksOutput::links().getProperty(), mp().tavro_internal_clang_LinksOutput_Links);
    EXPECT_EQ(LinksOutput::diags().getProperty(), mp().tavro_internal_clang_LinksOutput_Diags);
    EXPECT_EQ(LinksOutput::numLinks().getProperty(),
              mp().tavro_internal_clang_LinksOutput_NumLinks);
    EXPECT_EQ(LinksOutput::numDiags().getProperty(),
              mp().tavro_internal_clang_LinksOutput_NumDiags);

    lattix::query::AbstractQuery query;
    LinksOutput::Constrainables const out({query, lattix::query::INCLUDE_SUBCLASSES});
    EXPECT_EQ(out.getMetaClass(), LinksOutput::metaClass());
    EXPECT_EQ(&out.numDiags.getAttachment().getConstrainables(), &out);
    EXPECT_EQ(out.numDiags.getProperty(), mp().tavro_internal_clang_LinksOutput_NumDiags);
    EXPECT_EQ(out.links.getProperty(), mp().tavro_internal_clang_LinksOutput_Links);
    LinksInput::Constrainables const in({query, lattix::query::EXACT_CLASS});
    EXPECT_EQ(in.traceLinkSupport.getProperty(),
              mp().tavro_internal_clang_LinksInput_TraceLinkSupport);
    EXPECT_EQ(Analysis::Constrainables({query, lattix::query::EXACT_CLASS}).getMetaClass(),
              Analysis::metaClass());
    EXPECT_EQ(CodeFormat::Constrainables({query, lattix::query::EXACT_CLASS}).getMetaClass(),
              CodeFormat::metaClass());
    EXPECT_EQ(
        Utils::Constrainables(query, Utils::metaClass(), lattix::query::EXACT_CLASS).getMetaClass(),
        Utils::metaClass());
}

} // namespace
} // namespace modeltest
