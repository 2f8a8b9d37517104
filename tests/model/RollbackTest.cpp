// A failed change leaves the model as it was: each operation of the table runs once cleanly,
// counting the framework's call points, then once per call point with that point failing.
// After every failure the whole model (elements, values, collections, containers, reference
// counts) reads as before the operation, and running the operation again gives the clean
// result.

#include "tests/model/RollbackSupport.hpp"

#include <lattix/Builder.hpp>

namespace rollbacktest {
namespace {

// One row of the table. run is called on a freshly built fixture and, after a failure, again on
// that same fixture, so it reaches its elements through the test it is given and keeps nothing
// between calls. An empty prepare means that the plain fixture is used.
struct Operation {
    char const* name;
    std::function<void(RollbackTest&)> run;
    /// Grows the fixture before the operation, outside the sweep.
    std::function<void(RollbackTest&)> prepare = {};
};

// The entries each prepare step adds. Those steps run again for every failing call point, so the
// duration of the sweep grows with this number.
constexpr int LONG = 10000;

// Gives distinct keys, such as K12 for u"K" and 12, which the inserts with COLLISION_RAISE rely
// on.
std::u16string numbered(char16_t const* prefix, int i) {
    std::string const digits = std::to_string(i);
    return prefix + std::u16string(digits.begin(), digits.end());
}

/// Commits many changes at once, so that growing the fixture stays quick.
template <class Fill> void inOneTransaction(RollbackTest& t, Fill fill) {
    lattix::Transaction transaction = t.model->beginTransaction(false);
    fill();
    // If fill throws, this line is not reached and the transaction ends without a commit, which
    // undoes what fill had done.
    transaction.commit();
}

tooling::TraceAnalysis::Output twoFiles() {
    tooling::TraceAnalysis::Output out;
    // Each start offset repeats its position, 3:4 as 34, so a mixed-up pair would show in the
    // snapshot. The fixture already holds a map for a.c but none for b.c, so the run meets both a
    // known and a new file.
    out.locations[u"a.c"][{1, 2}] = tooling::CodeLocation{12, 0, 0, 0, 0, 0};
    out.locations[u"a.c"][{3, 4}] = tooling::CodeLocation{34, 0, 0, 0, 0, 0};
    out.locations[u"b.c"][{5, 6}] = tooling::CodeLocation{56, 0, 0, 0, 0, 0};
    out.diagnostics = diagnostics({{1, u"warn"}});
    return out;
}

std::unique_ptr<lattix::ModelElement::Builder> defineBuilder(std::u16string const& key) {
    auto b = std::make_unique<Define::Builder>();
    b->setKey(key);
    return b;
}

std::vector<Operation> const& operations() {
    // The table is built once and outlives each test object, so its functions receive the test as
    // an argument and do not capture it.
    static std::vector<Operation> const table = {
        {"runAnalyses, links",
         [](RollbackTest& t) {
             // Set within run, so that the rerun after a failure gets the same answer as the clean
             // run.
             t.service->setOutputs({linksOutput()});
             Analysis::runAnalyses({t.cc}, {t.la});
         }},
        {"runAnalyses, trace over two files",
         [](RollbackTest& t) {
             t.service->setOutputs({traceOutput(twoFiles())});
             Analysis::runAnalyses({t.cc}, {t.ta});
         }},
        {"create", [](RollbackTest& t) { CompileCommand::create(t.model, boost::uuids::uuid()); }},
        {"builder with two children",
         [](RollbackTest& t) {
             CompileCommand::Builder b(t.model);
             b.setSrcFile(u"b.c");
             // Two children, so that a failure can also strike when the first is already added.
             // setOrAdd needs a named pointer of the base builder type, hence the variable.
             for (char16_t const* key : {u"X", u"Y"}) {
                 std::unique_ptr<lattix::ModelElement::Builder> child = defineBuilder(key);
                 b.setOrAdd(mp().tavro_internal_clang_CompileCommand_Defines, child);
             }
             b.create(boost::uuids::uuid());
         }},
        {"createIntoDefines",
         [](RollbackTest& t) {
             Define::Builder b;
             b.setKey(u"B");
             t.cc->createIntoDefines(Define::BuilderWrapper(b), boost::uuids::uuid());
         }},
        {"createIntoLocationMapByFile",
         [](RollbackTest& t) {
             LocationMap::Builder b;
             // The fixture's output already holds a map for a.c, so this one needs another key.
             b.setFile(u"b.c");
             t.to->createIntoLocationMapByFile(LocationMap::BuilderWrapper(b),
                                               boost::uuids::uuid());
         }},
        {"LocationMap::setFile", [](RollbackTest& t) { t.map->setFile(u"z.c"); }},
        {"destroy of a define", [](RollbackTest& t) { t.d1->destroy(); }},
        {"destroy of a trace analysis with its output", [](RollbackTest& t) { t.ta->destroy(); }},
        {"append to Defines",
         [](RollbackTest& t) { t.cc->getDefinesMutable().push_back(t.looseDefine); }},
        {"insert into LocationMapByFile",
         [](RollbackTest& t) {
             t.to->getLocationMapByFileMutable().insert(t.looseMap, lattix::COLLISION_RAISE);
         }},
        {"append to IncludeDirs",
         [](RollbackTest& t) { t.cc->getIncludeDirsMutable().push_back(u"/more"); }},
        {"insert into a location map",
         [](RollbackTest& t) {
             t.map->getLocationMapMutable().insert(pairAt(7, 7, 77), lattix::COLLISION_RAISE);
         }},
        {"setOutput with another output", [](RollbackTest& t) { t.la->setOutput(t.looseOutput); }},
        {"append to Defines of 10,000",
         [](RollbackTest& t) { t.cc->getDefinesMutable().push_back(t.looseDefine); },
         [](RollbackTest& t) {
             // cc ends up with d1 followed by K0 to K9999, so the define that the operation
             // appends is number 10,002.
             inOneTransaction(t, [&t] {
                 for (int i = 0; i < LONG; ++i) {
                     Define const d = Define::create(t.model, boost::uuids::uuid());
                     d->setKey(numbered(u"K", i));
                     t.cc->getDefinesMutable().push_back(d);
                 }
             });
         }},
        {"append to AllowedFiles of 10,000",
         [](RollbackTest& t) { t.la->getInput()->getAllowedFilesMutable().push_back(u"new.c"); },
         [](RollbackTest& t) {
             // The list already holds a.c, so f0 to f9999 bring it to 10,001 entries before new.c
             // is appended.
             inOneTransaction(t, [&t] {
                 LinksInput const in = t.la->getInput();
                 for (int i = 0; i < LONG; ++i)
                     in->getAllowedFilesMutable().push_back(numbered(u"f", i));
             });
         }},
        {"insert into LocationMapByFile of 10,000",
         [](RollbackTest& t) {
             t.to->getLocationMapByFileMutable().insert(t.looseMap, lattix::COLLISION_RAISE);
         },
         [](RollbackTest& t) {
             inOneTransaction(t, [&t] {
                 for (int i = 0; i < LONG; ++i) {
                     LocationMap const m = LocationMap::create(t.model, boost::uuids::uuid());
                     // The file is the key, so it is set before the insert. m0 to m9999 meet
                     // neither the fixture's a.c nor the c.c of looseMap.
                     m->setFile(numbered(u"m", i));
                     t.to->getLocationMapByFileMutable().insert(m, lattix::COLLISION_RAISE);
                 }
             });
         }},
        {"insert into a location map of 10,000",
         [](RollbackTest& t) {
             t.map->getLocationMapMutable().insert(pairAt(7, 7, 77), lattix::COLLISION_RAISE);
         },
         [](RollbackTest& t) {
             inOneTransaction(t, [&t] {
                 for (int i = 0; i < LONG; ++i)
                     t.map->getLocationMapMutable().insert(pairAt(100 + i, 1, i),
                                                           lattix::COLLISION_RAISE);
             });
         }},
    };
    return table;
}

TEST_F(RollbackTest, EveryFailingCallPointLeavesTheModelAsItWasAndARerunCompletes) {
    for (Operation const& op : operations()) {
        SCOPED_TRACE(op.name);
        // The clean run, in a model of its own.
        model = lattix::Model::create(u"m");
        // Each build adds 11 names, and the one identity byte that varies has only 256 values.
        // Without clearing, the many rebuilds of this test would soon give two elements the same
        // identity.
        labels.clear();
        build();
        if (op.prepare)
            op.prepare(*this);
        Lines const before = snapshot();
        // Counting starts after the first snapshot and is read before the second, so that the
        // framework calls made by snapshot itself are not taken for points of the operation.
        lattix::test::countPoints();
        op.run(*this);
        unsigned const points = lattix::test::pointsCounted();
        Lines const after = snapshot();
        // An operation that changes nothing would pass the comparisons below without proving
        // anything.
        EXPECT_NE(after, before);
        // With no points the loop below would not run at all, and the operation would count as
        // tested.
        EXPECT_GT(points, 0u);

        // The numbers come from the clean run, so they fit only if the operation reaches the same
        // points in the same order each time. That is why the fixture is rebuilt in the same way
        // for each point.
        for (unsigned point = 0; point < points; ++point) {
            SCOPED_TRACE("failing call point " + std::to_string(point));
            model = lattix::Model::create(u"m");
            labels.clear();
            build();
            if (op.prepare)
                op.prepare(*this);
            // Stops the whole test, since neither the point numbers nor the expected snapshots
            // apply to a fixture that differs.
            ASSERT_EQ(snapshot(), before);
            // Armed only now, so that the failure strikes in the operation and not in build,
            // prepare or the snapshot above.
            lattix::test::failAtPoint(point);
            bool failed = false;
            try {
                op.run(*this);
            } catch (std::exception const&) {
                failed = true;
            }
            // Comes before the next snapshot and the rerun, so that a failure still armed cannot
            // strike there.
            lattix::test::clearFailures();
            if (!failed) {
                ADD_FAILURE() << "the failure was not reported";
                // The operation ran through and changed the model, so the comparison with the old
                // state no longer applies.
                continue;
            }
            EXPECT_EQ(snapshot(), before);
            // Runs on the same model that saw the failure, so leftovers of the failed attempt
            // would show as a difference from the clean result, which came from another model.
            op.run(*this);
            EXPECT_EQ(snapshot(), after);
        }
    }
}

} // namespace
} // namespace rollbacktest

namespace rollbacktest {
namespace {

TEST_F(RollbackTest, AnInnerTransactionThatDoesNotCommitUndoesOnlyItsOwnChanges) {
    {
        lattix::Transaction outer = model->beginTransaction(false);
        cc->setSrcFile(u"outer.c");
        // Taken inside the outer transaction, because the snapshot includes the transaction depth
        // and is compared at the same depth below.
        Lines const inside = snapshot();
        {
            lattix::Transaction inner = model->beginTransaction(false);
            // The outer transaction has already changed this property, so the undo has to stop at
            // outer.c and not go back to a.c.
            cc->setSrcFile(u"inner.c");
            cc->getIncludeDirsMutable().push_back(u"/inner");
            d1->setKey(u"Z");
            cc->getDefinesMutable().push_back(looseDefine);
        }
        EXPECT_EQ(snapshot(), inside);
        outer.commit();
    }
    EXPECT_EQ(cc->getSrcFile(), u"outer.c");
    EXPECT_EQ(cc->getIncludeDirs().values(), std::vector<std::u16string>{u"/inc"});
    EXPECT_EQ(d1->getKey(), u"A");
}

TEST_F(RollbackTest, WhatAnInnerTransactionCommittedGoesWithTheOuterOne) {
    Lines const before = snapshot();
    {
        lattix::Transaction outer = model->beginTransaction(false);
        {
            lattix::Transaction inner = model->beginTransaction(false);
            Define::Builder b;
            b.setKey(u"B");
            cc->createIntoDefines(Define::BuilderWrapper(b), boost::uuids::uuid());
            cc->setSrcFile(u"inner.c");
            // The inner changes now belong to the outer transaction, which ends without a commit
            // and has to take them back together with its own.
            inner.commit();
        }
        // The test still holds d1, so after the undo the element has to be alive again with its
        // old reference count.
        d1->destroy();
        map->setFile(u"z.c");
        EXPECT_NE(snapshot(), before);
    }
    EXPECT_EQ(snapshot(), before);
}

} // namespace
} // namespace rollbacktest

namespace rollbacktest {
namespace {

TEST_F(RollbackTest, ElementsChangedThenDestroyedWithNoHandleLeftComeBackOrGo) {
    for (bool const commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "not committed");
        model = lattix::Model::create(u"m");
        labels.clear();
        build();
        // Only the model and their containers hold these now.
        d1 = Define();
        to = TraceOutput();
        map = LocationMap();
        // Only the model holds this one.
        looseDefine = Define();
        // Taken after the handles are dropped, because the snapshot contains the reference counts.
        Lines const before = snapshot();
        {
            lattix::Transaction transaction = model->beginTransaction(false);
            for (lattix::ModelElement const& e : model->elements()) {
                // The test's own handles are empty now, so the two defines are found by their
                // labels.
                if (label(e) != "d1" && label(e) != "looseDefine")
                    continue;
                Define const d(e);
                d->setKey(u"Z");
                d->destroy();
            }
            // Changed first and then destroyed along with ta: an undo has to bring the output back
            // with the text "old", not "new", and the map without the pair at 9:9.
            ta->getOutput()->setDiags(u"new");
            ta->getOutput()->getLocationMapByFile().begin()->second->getLocationMapMutable().insert(
                pairAt(9, 9, 99), lattix::COLLISION_RAISE);
            ta->destroy();
            if (commit)
                transaction.commit();
        }
        if (!commit) {
            EXPECT_EQ(snapshot(), before);
            continue;
        }
        // A line starts with the element's label and a space, and rfind from position 0 matches
        // only there. The space in each search text makes it match the whole label, and a mention
        // of the name later in a line does not count.
        for (std::string const& line : snapshot())
            for (char const* gone : {"d1 ", "to ", "map ", "looseDefine "})
                EXPECT_NE(line.rfind(gone, 0), 0u) << line;
        // d1 was the only define of cc, so destroying it empties the collection.
        EXPECT_EQ(cc->getDefines().getValues().size(), 0u);
    }
}

TEST_F(RollbackTest, AnInnerTransactionUndoesBackToItsStartWhateverTheOuterOneSaved) {
    Lines const before = snapshot();
    {
        lattix::Transaction outer = model->beginTransaction(false);
        cc->setSrcFile(u"outer.c");
        {
            // A property the outer scope has not saved yet.
            lattix::Transaction inner = model->beginTransaction(false);
            cc->setLanguage(LanguageStandard::C11);
            // Once committed, this language becomes part of the state to which the later inner
            // transactions return.
            inner.commit();
        }
        Lines const middle = snapshot();
        // The second round starts from an undone state, so it fails if the first undo left
        // something behind.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            lattix::Transaction inner = model->beginTransaction(false);
            // Both values were already changed inside the outer transaction: the undo has to
            // return to C11 and outer.c, not to the values of the fixture.
            cc->setLanguage(LanguageStandard::C17);
            cc->setSrcFile(u"inner.c");
            cc->getDefinesMutable().push_back(looseDefine);
            cc->getIncludeDirsMutable().push_back(u"/inner");
            d1->setKey(u"Z");
            EXPECT_NE(snapshot(), middle);
        }
        EXPECT_EQ(snapshot(), middle);
    }
    // The outer transaction never commits, so the C11 set by the committed inner one goes as well.
    EXPECT_EQ(snapshot(), before);
}

} // namespace
} // namespace rollbacktest
