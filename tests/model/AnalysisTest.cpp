// The analyses and their single-valued containment: the resolving getters, the setters with
// containment upkeep, createInto, the builder cascade, reflection, destruction, change
// records and the service input.

#include "tests/model/Support.hpp"

#include "tavro/internal/clang/LinksAnalysis.hpp"
#include "tavro/internal/clang/TraceAnalysis.hpp"
#include "tavro/internal/clang/model/SingleContainment.hpp"

#include <lattix/meta/AbstractMethodInvoker.hpp>
#include <lattix/meta/MetaRegistry.hpp>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <variant>

namespace modeltest {
namespace {

using Storage = lattix::ModelElement::Impl::Storage;

// The names "la" and "ta" given to the two analyses are the ones that appear in the expected
// journal lines. Both are new for each test and start without children.
class AnalysisTest : public ModelTest {
public:
    // The property accessors are static so that lambdas which do not capture the fixture can call
    // them too.
    static lattix::meta::Property const& inputProperty() {
        return mp().tavro_internal_clang_LinksAnalysis_Input;
    }
    static lattix::meta::Property const& outputProperty() {
        return mp().tavro_internal_clang_LinksAnalysis_Output;
    }
    static lattix::meta::Property const& traceOutputProperty() {
        return mp().tavro_internal_clang_TraceAnalysis_Output;
    }

    // The new child belongs to the model but to no analysis yet; the name makes it readable in
    // journal lines.
    LinksInput input(std::string const& n) {
        return name(n, LinksInput::create(model, boost::uuids::uuid()));
    }
    LinksOutput output(std::string const& n) {
        return name(n, LinksOutput::create(model, boost::uuids::uuid()));
    }

    /// A Value holding the handle, as reflection passes it.
    template <class C> static lattix::Value boxed(C const& child) {
        // The Value's type comes from the handle's static class C, so boxing a LinksInput gives a
        // Value typed LinksInput, whatever property it is then offered to.
        return values::makeSingle(lattix::meta::Type(C::metaClass()), child);
    }

    /// The element a Value holds.
    static lattix::ModelElement::Impl* held(lattix::Value const& v) {
        // Reads the payload as an element handle, so pass only Values that hold elements. A Value
        // without payload counts as holding none.
        return v.payload ? static_cast<lattix::ModelElement const*>(v.payload)->getImpl() : nullptr;
    }

    LinksAnalysis links = name("la", LinksAnalysis::create(model, boost::uuids::uuid()));
    TraceAnalysis trace = name("ta", TraceAnalysis::create(model, boost::uuids::uuid()));
};

// --- Setters and containment ---------------------------------------------------------------

TEST_F(AnalysisTest, SettingAChildContainsItAndReplacingItUncontainsTheOldOne) {
    LinksOutput const a = output("a");
    LinksOutput const b = output("b");
    // Taken before the analysis holds anything, as the baseline for the check at the end. It
    // serves for b as well, which was created in the same way.
    std::int32_t const count = lattix::test::refCount(a);
    EXPECT_FALSE(lattix::test::containerOf(a));
    lattix::test::Journal::clear();

    links->setOutput(a);
    EXPECT_EQ(lattix::test::containerOf(a), links);
    EXPECT_EQ(lattix::test::featureOf(a), outputProperty());
    links->setOutput(b);
    EXPECT_FALSE(lattix::test::containerOf(a));
    EXPECT_EQ(lattix::test::containerOf(b), links);
    EXPECT_EQ(links->getOutput(), b);
    links->setOutput(LinksOutput());
    EXPECT_FALSE(lattix::test::containerOf(b));
    EXPECT_FALSE(links->hasOutput());
    EXPECT_FALSE(links->getOutput().getImpl());

    // Three transactions, one for each setter call. The 2 is the index of Output. The first call
    // has no old child to release, the second releases a before it contains b, and the third only
    // releases b. The announcement comes before any containment change, which the failure test
    // below depends on.
    EXPECT_EQ(journal({Kind::TxBegin, Kind::TxCommit, Kind::NotifyModifying,
                       Kind::SetContainedByThis, Kind::BasicSetUncontained}),
              (Lines{"TxBegin", "NotifyModifying 2 la", "SetContainedByThis la,a", "TxCommit",
                     "TxBegin", "NotifyModifying 2 la", "BasicSetUncontained la,a",
                     "SetContainedByThis la,b", "TxCommit", "TxBegin", "NotifyModifying 2 la",
                     "BasicSetUncontained la,b", "TxCommit"}));
    // The owner's references are gone.
    EXPECT_EQ(lattix::test::refCount(a), count);
    EXPECT_EQ(lattix::test::refCount(b), count);
}

TEST_F(AnalysisTest, SettingTheCurrentChildDoesNothing) {
    LinksInput const in = input("in");
    // Arranging and setting are separate steps so that the journal can be cleared between them;
    // otherwise the changes made while arranging would be counted.
    struct Case {
        char const* what;
        std::function<void(AnalysisTest&)> arrange;
        std::function<void(AnalysisTest&)> set;
    };
    std::vector<Case> const cases = {
        {"empty while unset", [](AnalysisTest&) {},
         [](AnalysisTest& t) { t.links->setInput(LinksInput()); }},
        {"the stored element", [&in](AnalysisTest& t) { t.links->setInput(in); },
         [&in](AnalysisTest& t) { t.links->setInput(in); }},
        {"the stored element through reflection", [&in](AnalysisTest& t) { t.links->setInput(in); },
         [&in](AnalysisTest& t) {
             t.links->setPropertyValue(inputProperty(), boxed(in), publicAccess());
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange(*this);
        lattix::test::Journal::clear();
        c.set(*this);
        // Not even an empty transaction is expected: the comparison with the stored child has to
        // come before one is begun.
        EXPECT_EQ(changes(), Lines{});
        // The next case starts from an unset Input again.
        links->setInput(LinksInput());
    }
}

TEST_F(AnalysisTest, SetterRefusals) {
    LinksOutput const a = output("a");
    // An element of another model cannot be contained here. The refusal must leave the stored
    // child in place and the foreign one without a container.
    lattix::Model const other = lattix::Model::create(u"other");
    LinksOutput const foreign = LinksOutput::create(other, boost::uuids::uuid());
    links->setOutput(a);

    EXPECT_THROW(links->setOutput(foreign), lattix::FrameworkError);
    EXPECT_EQ(links->getOutput(), a);
    EXPECT_FALSE(lattix::test::containerOf(foreign));

    // Through reflection the property's type is checked at run time, and the message names the
    // type that was offered, not the one expected.
    expectMessage(
        [&] { links->setPropertyValue(outputProperty(), boxed(input("in")), publicAccess()); },
        LATTIX_MESSAGES, "CannotCastIncompatibleTypes", {u"tavro.internal.clang.LinksInput"});
    expectMessage([&] { links->setPropertyValue(outputProperty(), text(u"x"), publicAccess()); },
                  LATTIX_MESSAGES, "CannotCastIncompatibleTypes", {u"String"});
    EXPECT_EQ(links->getOutput(), a);

    // A proxy refuses even the removal of its child, and does so before a transaction begins, as
    // the empty change list shows. The mark is removed again before the child is read back.
    makeProxy(links, "la");
    lattix::test::Journal::clear();
    expectMessage([&] { links->setOutput(LinksOutput()); }, LATTIX_MESSAGES, "CannotModifyProxy",
                  {});
    EXPECT_EQ(changes(), Lines{});
    lattix::test::clearProxy(links);
    EXPECT_EQ(links->getOutput(), a);
}

TEST_F(AnalysisTest, AFailedAnnouncementEndsTheTransactionUncommittedAndKeepsTheChild) {
    LinksOutput const a = output("a");
    LinksOutput const b = output("b");
    links->setOutput(a);
    // The setter announces before it touches containment, so a failure at this point must leave a
    // contained and b free, with no partial exchange to undo.
    lattix::test::failAt(Kind::NotifyModifying);
    EXPECT_THROW(links->setOutput(b), lattix::test::InjectedFailure);
    EXPECT_EQ(links->getOutput(), a);
    EXPECT_EQ(lattix::test::containerOf(a), links);
    EXPECT_FALSE(lattix::test::containerOf(b));
}

TEST_F(AnalysisTest, InverseUpkeepStoresWithoutContainmentCalls) {
    LinksOutput const a = output("a");
    LinksOutput const other = output("other");
    links->setOutput(a);
    lattix::test::Journal::clear();
    model->beginTransaction(false).commit();
    {
        // The inverse operations begin no transaction of their own in this test; the caller
        // provides one around all three.
        lattix::Transaction tx = model->beginTransaction(false);
        // The slot holds a, yet passing another element empties it: the removal does not depend on
        // being given the stored child.
        links->inverseRemove(other, outputProperty());
        EXPECT_FALSE(links->hasOutput());
        links->inverseAdd(other, outputProperty());
        EXPECT_EQ(links->getOutput(), other);
        links->basicDisassociateAll();
        EXPECT_FALSE(links->hasOutput());
        tx.commit();
    }
    // Three changes give two announcements and no containment call. Calling back into containment
    // from here would repeat work that belongs to the setters.
    EXPECT_EQ(journal({Kind::NotifyModifying, Kind::SetContainedByThis, Kind::BasicSetUncontained}),
              (Lines{"NotifyModifying 2 la", "NotifyModifying 2 la"}));
}

TEST_F(AnalysisTest, MovingAChildToAnotherAnalysisEmptiesTheFirst) {
    LinksOutput const a = output("a");
    LinksAnalysis const second = name("second", LinksAnalysis::create(model, {}));
    links->setOutput(a);
    // The child is not removed from the first analysis beforehand. Containing it elsewhere has to
    // empty the old slot, or two owners would hold the same child.
    second->setOutput(a);
    EXPECT_EQ(lattix::test::containerOf(a), second);
    EXPECT_FALSE(links->hasOutput());
    EXPECT_EQ(second->getOutput(), a);
}

// --- Resolving reads -----------------------------------------------------------------------

TEST_F(AnalysisTest, AStoredProxyIsResolvedOnceByTheFirstResolvingRead) {
    TraceOutput const target = name("target", TraceOutput::create(model, {}));
    TraceOutput const p = name("p", TraceOutput::create(model, {}));
    makeProxy(p, "p");
    // Counted after the element became a proxy but before the analysis stores it, so a return to
    // this number shows that the owner let go of it.
    std::int32_t const count = lattix::test::refCount(p);
    // Stores the proxy directly, without the announcement and containment work of setOutput.
    trace->basicSetOutput(p);
    lattix::test::setResolution(model, proxyId("p"), lattix::test::Outcome::element(target));

    // Both tags must hand out the proxy itself. The resolve count is checked before the first
    // public read, since that read replaces the stored element.
    for (auto const* tag : {&lattix::ModelElement::Impl::NO_PROXY_RESOLVE,
                            &lattix::ModelElement::Impl::IN_MEMORY_ONLY})
        EXPECT_EQ(held(trace->getPropertyValue(traceOutputProperty(), *tag)), p.getImpl());
    EXPECT_EQ(lattix::test::resolveCount(), 0u);

    lattix::test::Journal::clear();
    lattix::Value const v = trace->getPropertyValue(traceOutputProperty(), publicAccess());
    EXPECT_EQ(held(v), target.getImpl());
    EXPECT_EQ(v.type, lattix::meta::Type(TraceOutput::metaClass()));
    EXPECT_EQ(trace->getOutput(), target);
    EXPECT_EQ(trace->getOutput(), target);
    // Three resolving reads, one through reflection and two through the getter, but a single
    // resolution: the first read stores the target in place of p.
    EXPECT_EQ(journal({Kind::ModelResolve}), Lines{"ModelResolve ta,p"});
    // Replacing a proxy by its target is not a modification, so it needs neither a transaction nor
    // an announcement.
    EXPECT_EQ(changes(), Lines{});
    EXPECT_EQ(lattix::test::refCount(p), count);
}

TEST_F(AnalysisTest, AProxyWithoutUsableResolutionStays) {
    struct Case {
        char const* what;
        lattix::test::Outcome outcome;
    };
    TraceOutput const dead = TraceOutput::create(model, {});
    // In each case the model answers, but with something that must not replace the stored proxy.
    // The getter then returns the proxy itself instead of failing or emptying the slot.
    std::vector<Case> const cases = {
        {"empty", lattix::test::Outcome::empty()},
        {"still a proxy", lattix::test::Outcome::stillProxy()},
        {"dead", lattix::test::Outcome::dead(dead)},
        // An element of another class would be read as the child class.
        {"another class", lattix::test::Outcome::element(links)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        TraceOutput const p = name("p", TraceOutput::create(model, {}));
        makeProxy(p, "p");
        trace->basicSetOutput(p);
        lattix::test::setResolution(model, proxyId("p"), c.outcome);
        EXPECT_EQ(trace->getOutput(), p);
        EXPECT_TRUE(trace->hasOutput());
        // A second read gives the same result, so the failed attempt has not disturbed the slot.
        EXPECT_EQ(trace->getOutput(), p);
        // Every round uses the same proxy identity, so an outcome left behind would reach into the
        // next one.
        lattix::test::clearResolutions();
    }
}

TEST_F(AnalysisTest, ADeadChildIsKeptOnlyWithTheOwnersWord) {
    struct Case {
        char const* what;
        bool sameWord;
    };
    for (Case const& c : {Case{"same word", true}, Case{"other word", false}}) {
        SCOPED_TRACE(c.what);
        LinksInput const in = input("in");
        std::int32_t const count = lattix::test::refCount(in);
        // From here the analysis holds one reference more than the baseline, and killing the
        // element does not by itself take that away.
        links->basicSetInput(in);
        lattix::test::kill(in);
        // The two rounds differ only in this word. Left alone, it matches the owner's; once
        // changed, it no longer does.
        if (!c.sameWord)
            lattix::test::setKeepDropWord(in, 7);
        // A dead child never counts as present. With the same word the getter still returns it and
        // the count stays at baseline plus one; with another word the slot is emptied and the
        // count falls back to the baseline.
        EXPECT_FALSE(links->hasInput());
        EXPECT_EQ(links->getInput().getImpl(), c.sameWord ? in.getImpl() : nullptr);
        EXPECT_EQ(lattix::test::refCount(in), c.sameWord ? count + 1 : count);
        links->basicSetInput(LinksInput());
    }
}

TEST_F(AnalysisTest, ATaggedWriteDropsAStoredProxyInsteadOfResolvingIt) {
    LinksOutput const p = output("p");
    LinksOutput const real = output("real");
    makeProxy(p, "p");
    std::int32_t const count = lattix::test::refCount(p);
    links->basicSetOutput(p);
    // A working resolution is prepared on purpose, so that an attempt to resolve p would succeed
    // and show up in the journal.
    lattix::test::setResolution(model, proxyId("p"), lattix::test::Outcome::element(output("x")));
    lattix::test::Journal::clear();
    links->setPropertyValue(outputProperty(), boxed(real),
                            lattix::ModelElement::Impl::NO_PROXY_RESOLVE);
    EXPECT_EQ(links->getOutput(), real);
    // The old proxy is let go without being resolved and without an uncontain call, yet the
    // reference to it is still released.
    EXPECT_EQ(journal({Kind::ModelResolve, Kind::BasicSetUncontained}), Lines{});
    EXPECT_EQ(lattix::test::refCount(p), count);
}

// --- Reflection ----------------------------------------------------------------------------

TEST_F(AnalysisTest, Reflection) {
    EXPECT_FALSE(links->hasPropertyValue(inputProperty(), publicAccess()));
    // An unset property reads as a Value that has the declared type and no element, so callers can
    // still tell what kind of child belongs there.
    lattix::Value const unset = links->getPropertyValue(inputProperty(), publicAccess());
    EXPECT_EQ(unset.type, inputProperty()->getType());
    EXPECT_EQ(held(unset), nullptr);

    LinksInput const in = input("in");
    std::int32_t const count = lattix::test::refCount(in);
    links->setPropertyValue(inputProperty(), boxed(in), publicAccess());
    EXPECT_TRUE(links->hasPropertyValue(inputProperty(), publicAccess()));
    EXPECT_FALSE(links->hasPropertyValue(outputProperty(), publicAccess()));
    lattix::Value const v = links->getPropertyValue(inputProperty(), publicAccess());
    EXPECT_EQ(held(v), in.getImpl());
    EXPECT_EQ(v.getValue<LinksInput>(), in);
    lattix::Value const copy(v);
    EXPECT_EQ(lattix::test::refCount(in), count + 3); // the owner and two Values

    // The reverse of the unset read: a typed Value without payload removes the child.
    lattix::Value none;
    none.type = inputProperty()->getType();
    links->setPropertyValue(inputProperty(), none, publicAccess());
    EXPECT_FALSE(links->hasInput());

    struct Index {
        lattix::ModelElement element;
        unsigned long index;
        lattix::meta::Property property;
    };
    // Indexes count within the concrete class: 1 is Input for a links analysis but Output for a
    // trace analysis. The same numbers appear in the NotifyModifying lines and select the bits of
    // the change records.
    for (Index const& i : {Index{links, 1, inputProperty()}, Index{links, 2, outputProperty()},
                           Index{trace, 1, traceOutputProperty()}})
        EXPECT_EQ(i.element->getPropertyByIndex(i.index), i.property);
    EXPECT_EQ(links->getMetaClass(), LinksAnalysis::metaClass());
    EXPECT_EQ(trace->getMetaClass(), TraceAnalysis::metaClass());
    EXPECT_TRUE(LinksAnalysis::metaClass()->conformsTo(Analysis::metaClass()));
}

// --- createInto and builders ---------------------------------------------------------------

TEST_F(AnalysisTest, CreateIntoMakesTheChildInTheOwnersModelAndContainsIt) {
    // The builder is given no model; the child has to end up in the model of the analysis that
    // creates it.
    TraceOutput::Builder builder;
    lattix::test::Journal::clear();
    TraceOutput const made =
        trace->createIntoOutput(TraceOutput::BuilderWrapper(builder), boost::uuids::uuid());
    name("made", made);
    EXPECT_EQ(trace->getOutput(), made);
    EXPECT_EQ(lattix::test::containerOf(made), trace);
    EXPECT_EQ(made->getModel(), model);
    // The outer transaction encloses two inner ones, the first for creating the child and the
    // second for setting it. If the setting is refused, the outer one can end without commit and
    // cover the creation too.
    EXPECT_EQ(changes(), (Lines{"TxBegin", "TxBegin", "NotifyCreated made", "TxCommit", "TxBegin",
                                "NotifyModifying 1 ta", "TxCommit", "TxCommit"}));
    // The test's handle, the model's and the owner's.
    EXPECT_EQ(lattix::test::refCount(made), 3);
}

TEST_F(AnalysisTest, CreateIntoAProxyRefusesAfterMakingTheChild) {
    makeProxy(links, "la");
    LinksOutput::Builder builder;
    lattix::test::Journal::clear();
    expectMessage(
        [&] {
            links->createIntoOutput(LinksOutput::BuilderWrapper(builder), boost::uuids::uuid());
        },
        LATTIX_MESSAGES, "CannotModifyProxy", {});
    // The child is created before the owner is asked, so the journal is not empty. What matters is
    // the last event: the enclosing transaction ends uncommitted.
    Lines const seen = journal({Kind::TxBegin, Kind::TxCommit, Kind::TxAbort, Kind::NotifyCreated});
    // Stops the test here if there are no lines, because back() on an empty vector is undefined.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "TxAbort");
    lattix::test::clearProxy(links);
    EXPECT_FALSE(links->hasOutput());
}

TEST_F(AnalysisTest, TheBuilderCascadeMakesInputThenOutputAfterTheAnalysis) {
    LinksAnalysis::Builder builder(model);
    // Declared with the base type because setOrAdd takes the pointer by reference and empties it
    // when it accepts the builder; a pointer to the derived builder would not bind.
    std::unique_ptr<lattix::ModelElement::Builder> in = std::make_unique<LinksInput::Builder>();
    std::unique_ptr<lattix::ModelElement::Builder> out = std::make_unique<LinksOutput::Builder>();
    // Output is handed over first although Input is expected to be made first: the order of
    // creation does not follow the order of these calls.
    builder.setOrAdd(outputProperty(), out);
    builder.setOrAdd(inputProperty(), in);
    EXPECT_FALSE(in);
    EXPECT_FALSE(out);
    lattix::test::Journal::clear();
    LinksAnalysis const made(builder.create(boost::uuids::uuid()));
    // The elements are made inside create, so they can be named only afterwards, but still before
    // the journal is turned into text.
    name("made", made);
    LinksInput const i = made->getInput();
    LinksOutput const o = made->getOutput();
    ASSERT_TRUE(i);
    ASSERT_TRUE(o);
    name("i", i);
    name("o", o);
    EXPECT_EQ(lattix::test::containerOf(i), made);
    EXPECT_EQ(lattix::test::containerOf(o), made);
    // The analysis comes first, since a child needs an existing owner. Then each child is created,
    // announced on the owner and contained before the next one begins: i at index 1, then o at
    // index 2.
    EXPECT_EQ(journal({Kind::NotifyCreated, Kind::NotifyModifying, Kind::SetContainedByThis}),
              (Lines{"NotifyCreated made", "NotifyCreated i", "NotifyModifying 1 made",
                     "SetContainedByThis made,i", "NotifyCreated o", "NotifyModifying 2 made",
                     "SetContainedByThis made,o"}));
}

TEST_F(AnalysisTest, OnlyConformingChildBuildersAreTaken) {
    struct Case {
        char const* what;
        lattix::meta::Property property;
        std::function<std::unique_ptr<lattix::ModelElement::Builder>()> child;
    };
    std::vector<Case> const cases = {
        {"an output builder for Input", inputProperty(),
         [] { return std::make_unique<LinksOutput::Builder>(); }},
        {"a trace output builder for Output", outputProperty(),
         [] { return std::make_unique<TraceOutput::Builder>(); }},
        {"a null builder", inputProperty(), [] { return nullptr; }},
        {"a links output builder for the trace Output", traceOutputProperty(),
         [] { return std::make_unique<LinksOutput::Builder>(); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        LinksAnalysis::Builder builder(model);
        std::unique_ptr<lattix::ModelElement::Builder> child = c.child();
        // A refused builder must stay with the caller. Comparing with the state before the call
        // also covers the null case, where the pointer is empty from the start.
        bool const hadChild = child != nullptr;
        lattix::test::Journal::clear();
        EXPECT_THROW(builder.setOrAdd(c.property, child), lattix::FrameworkError);
        EXPECT_EQ(child != nullptr, hadChild);
        // A builder that does not fit is passed on to the base class, which raises the error. No
        // set bit may remain, or a later create would count a child that was never taken.
        EXPECT_EQ(journal({Kind::BaseCall}), Lines{"BaseCall setOrAdd builder"});
        EXPECT_FALSE(builder.setBits().any());
    }
    // The overload taking a Value refuses as well: a containment property is filled from a child
    // builder, not from text.
    TraceAnalysis::Builder builder(model);
    EXPECT_THROW(builder.setOrAdd(traceOutputProperty(), text(u"x")), lattix::FrameworkError);
}

TEST_F(AnalysisTest, TheFlagMakesTheAnalysisWithoutItsChildren) {
    TraceAnalysis::Builder builder(model);
    std::unique_ptr<lattix::ModelElement::Builder> out = std::make_unique<TraceOutput::Builder>();
    builder.setOrAdd(traceOutputProperty(), out);
    // doCreate is called directly here instead of through create, so the test sets up the
    // orchestrator itself and commits it once the analysis exists.
    lattix::ModelElement::Builder::Orchestrator orchestrator(builder);
    TraceAnalysis const made(builder.doCreate(true, boost::uuids::uuid()));
    // The builder did accept an output builder, so the missing child is due to the flag alone.
    EXPECT_FALSE(made->hasOutput());
    orchestrator.commit();
}

// --- Destruction ---------------------------------------------------------------------------

TEST_F(AnalysisTest, DestroyingAnAnalysisDestroysInputThenOutput) {
    LinksInput const in = input("in");
    LinksOutput const out = output("out");
    links->setInput(in);
    links->setOutput(out);
    // One child is turned into a proxy to show that it is destroyed like a loaded one.
    makeProxy(out, "out");
    lattix::test::Journal::clear();
    {
        lattix::Transaction tx = model->beginTransaction(false);
        links->destroy();
        tx.commit();
    }
    // Each slot is announced and then its child destroyed, Input (1) before Output (2).
    EXPECT_EQ(journal({Kind::NotifyModifying, Kind::DestroyRecursively}),
              (Lines{"NotifyModifying 1 la", "DestroyRecursively in", "NotifyModifying 2 la",
                     "DestroyRecursively out"}));
    // The destroyed analysis is read through its implementation: its handle refuses access.
    EXPECT_FALSE(links.getImpl()->hasInput());
    EXPECT_FALSE(links.getImpl()->getOutput().getImpl());
    EXPECT_FALSE(in);
    // One reference is left for each child, the test's own handle; the analysis and the model have
    // both let go.
    EXPECT_EQ(lattix::test::refCount(in), 1);
    EXPECT_EQ(lattix::test::refCount(out), 1);
}

// --- Change records ------------------------------------------------------------------------

TEST_F(AnalysisTest, MemberAccessThroughAnEmptyOrDeadHandleRaisesInvalidHandle) {
    LinksInput const in = input("in");
    links->setInput(in);
    LinksAnalysis const gone = LinksAnalysis::create(model, boost::uuids::uuid());
    gone->destroy();
    Define const killed = define("d");
    lattix::test::kill(killed);
    struct Case {
        char const* name;
        std::function<void()> access;
    };
    // In the first case the analysis is alive and its getter returns an empty handle, so the error
    // arises at the second arrow. The others fail at their first arrow, through an empty,
    // destroyed or killed element.
    std::vector<Case> const cases{
        {"output of an analysis that never ran", [&] { trace->getOutput()->getDiags(); }},
        {"empty command", [] { CompileCommand()->getSrcFile(); }},
        {"empty analysis", [] { Analysis()->toVariantInput(); }},
        {"destroyed analysis", [&] { gone->getInput(); }},
        {"killed define", [&] { killed->getKey(); }},
    };
    lattix::test::Journal::clear();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        expectMessage(c.access, LATTIX_MESSAGES, "InvalidHandle", {});
    }
    // The handle check comes before any work, so the refused accesses leave no transaction,
    // announcement or resolution behind.
    EXPECT_TRUE(lattix::test::Journal::events().empty());
    // A live element is reached as before.
    EXPECT_EQ(links->getInput(), in);
    EXPECT_FALSE(trace->hasOutput());
}

TEST_F(AnalysisTest, RecordsCountTheContainmentProperties) {
    // The caller owns the records these functions return, hence the unique_ptr around each.
    EXPECT_EQ(
        std::unique_ptr<lattix::ModelElement::Impl::Changes>(links->createChanges())->getCount(),
        2u);
    // Bits are addressed by property index, and the indexes start at 1, so the set is one larger
    // than the count: three bits for indexes 1 and 2, two bits for index 1 alone.
    EXPECT_EQ(std::unique_ptr<Storage>(links->createStorage())->changedBits().size(), 3u);
    EXPECT_EQ(
        std::unique_ptr<lattix::ModelElement::Impl::Changes>(trace->createChanges())->getCount(),
        1u);
    EXPECT_EQ(std::unique_ptr<Storage>(trace->createStorage())->changedBits().size(), 2u);
}

TEST_F(AnalysisTest, SettingBackToTheSavedChildIsUnchanged) {
    LinksOutput const a = output("a");
    LinksOutput const b = output("b");
    links->setOutput(a);
    std::unique_ptr<Storage> const s = store(links, {1, 2});
    // Saving has to happen before the change, because copyValue takes whatever the analysis holds
    // at that moment.
    links->copyValue(s.get(), 1);
    links->copyValue(s.get(), 2);
    links->setOutput(b);
    // The storage still gives a while the analysis already holds b.
    EXPECT_EQ(held(s->getOldValue(outputProperty(), publicAccess())), a.getImpl());
    links->setOutput(a);
    // Compares the saved values with the current ones and clears the bits of those that agree.
    // Output went from a to b and back to a, so nothing remains changed.
    s->revertUnchanged(links.getImpl());
    EXPECT_FALSE(s->changedBits().test(2));
    EXPECT_FALSE(s->changedBits().test(1)); // both empty

    // The counter-example: a is saved, b is current, and so the bit for Output must survive the
    // same call.
    std::unique_ptr<Storage> const t = store(links, {2});
    links->copyValue(t.get(), 2);
    links->setOutput(b);
    t->revertUnchanged(links.getImpl());
    EXPECT_TRUE(t->changedBits().test(2));
}

TEST_F(AnalysisTest, RestoringPutsBackTheSavedChildWithoutAnnouncing) {
    LinksInput const in = input("in");
    LinksOutput const a = output("a");
    links->setInput(in);
    links->setOutput(a);
    std::unique_ptr<Storage> const s = store(links, {2});
    links->copyValue(s.get(), 1); // saved but its bit is clear
    links->copyValue(s.get(), 2);
    links->setInput(LinksInput());
    links->setOutput(LinksOutput());
    lattix::test::Journal::clear();
    // Only properties whose bit is set are put back. Output returns to a, while Input stays empty
    // although its value was copied into the storage.
    links->copyStateFromStorage(s.get());
    EXPECT_EQ(links->getOutput(), a);
    EXPECT_FALSE(links->hasInput());
    EXPECT_EQ(journal({Kind::NotifyModifying, Kind::SetContainedByThis}), Lines{});

    lattix::Value const old = s->getOldValue(outputProperty(), publicAccess());
    EXPECT_EQ(old.type, lattix::meta::Type(LinksOutput::metaClass()));
    // With its bit clear, Input counts as not saved, so the old value is empty even though in was
    // copied earlier.
    lattix::Value const unsaved = s->getOldValue(inputProperty(), publicAccess());
    EXPECT_EQ(held(unsaved), nullptr);
}

// --- Service input and output --------------------------------------------------------------

TEST_F(AnalysisTest, EachAnalysisGivesItsEmptyInputAlternative) {
    // The position in the variant tells the service which analysis to run: 0 for links, 1 for
    // trace.
    EXPECT_EQ(links->toVariantInput().index(), 0u);
    EXPECT_EQ(trace->toVariantInput().index(), 1u);
}

TEST_F(AnalysisTest, TheOtherOutputAlternativeIsRefusedBeforeAnyChange) {
    struct Case {
        char const* what;
        Analysis analysis;
        tavro::tooling::VariantAnalysisOutput wrong;
    };
    std::vector<Case> const cases = {
        {"links", links, tavro::tooling::TraceAnalysis::Output{}},
        {"trace", trace, tavro::tooling::LinksAnalysis::Output{}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        lattix::test::Journal::clear();
        // Written out instead of using EXPECT_THROW because the message text is checked as well as
        // the exception's type.
        try {
            c.analysis->fromVariantOutput(c.wrong);
            ADD_FAILURE() << "accepted";
        } catch (std::bad_variant_access const& e) {
            EXPECT_STREQ(e.what(), "Unexpected index");
        }
        // The alternative is examined before a transaction is begun, so a wrong output leaves no
        // trace in the model.
        EXPECT_EQ(changes(), Lines{});
    }
}

} // namespace
} // namespace modeltest

namespace modeltest {
namespace {

TEST_F(AnalysisTest, TheRegisteredInvokersReachTheAnalysesOperations) {
    // Both operations are declared on the common Analysis class, and the concrete analysis is
    // found by virtual dispatch.
    lattix::meta::Operation const& toInput = mp().tavro_internal_clang_Analysis_toVariantInput;
    lattix::meta::Operation const& fromOutput =
        mp().tavro_internal_clang_Analysis_fromVariantOutput;
    ASSERT_NE(toInput->getInvoker(), nullptr);
    ASSERT_NE(fromOutput->getInvoker(), nullptr);
    struct Case {
        char const* what;
        Analysis analysis;
        std::size_t index;
    };
    for (Case const& c : {Case{"links", links, 0}, Case{"trace", trace, 1}}) {
        SCOPED_TRACE(c.what);
        boost::optional<lattix::Value> const result = toInput->getInvoker()->invoke(c.analysis, {});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->type, mp().tavro_internal_clang_VariantAnalysisInput);
        ASSERT_NE(result->payload, nullptr);
        EXPECT_EQ(
            static_cast<tavro::tooling::VariantAnalysisInput const*>(result->payload)->index(),
            c.index);

        // The other analysis's output is refused by the operation itself.
        using Output = tavro::tooling::VariantAnalysisOutput;
        lattix::Value output;
        output.type = mp().tavro_internal_clang_VariantAnalysisOutput;
        output.kind = lattix::ValueMeta::KIND_SINGLE;
        // The cloner is needed as well as the deleter: building the argument list below copies the
        // Value, and each copy must own its own variant.
        output.deleter = [](void* p) { delete static_cast<Output*>(p); };
        output.cloner = [](void const* p) -> void* {
            return new Output(*static_cast<Output const*>(p));
        };
        // Deliberately crossed: the links analysis gets alternative 1 and the trace analysis
        // alternative 0. Type and kind are correct, so the invoker lets the argument through to
        // the operation.
        output.payload =
            c.index == 0 ? new Output(std::in_place_index<1>) : new Output(std::in_place_index<0>);
        EXPECT_THROW(fromOutput->getInvoker()->invoke(c.analysis, {output}),
                     std::bad_variant_access);
    }
    // Not an analysis.
    expectMessage([&] { toInput->getInvoker()->invoke(input("in"), {}); }, LATTIX_MESSAGES,
                  "InvalidValue", {});
}

} // namespace
} // namespace modeltest

namespace modeltest {
namespace {

TEST_F(AnalysisTest, TheRegisteredFactoriesMakeTheAnalysesBuildersAndCollections) {
    lattix::meta::MetaRegistry& registry = lattix::meta::MetaRegistry::getInstance();
    for (lattix::meta::Class const* cls :
         {&LinksAnalysis::metaClass(), &TraceAnalysis::metaClass()}) {
        // Tells the classes apart by address, which works because metaClass() returns a reference
        // to the same object each time.
        SCOPED_TRACE(cls == &LinksAnalysis::metaClass() ? "links" : "trace");
        ASSERT_NE(registry.getCollectionFactory(*cls), nullptr);
        auto const factory = registry.getBuilderFactory(*cls);
        // Stops the test before the call below, since a class without a registered factory would
        // leave nothing to call.
        ASSERT_NE(factory, nullptr);
        std::unique_ptr<lattix::ModelElement::Builder> const builder = factory(model);
        // Checked on the builder and again on the element it makes, so a factory registered under
        // the wrong class shows up at the first of the two steps.
        EXPECT_EQ(builder->getMetaClass(), *cls);
        lattix::ModelElement const made = builder->create(boost::uuids::uuid());
        ASSERT_TRUE(made);
        EXPECT_EQ(made->getMetaClass(), *cls);
    }
}

} // namespace
} // namespace modeltest
