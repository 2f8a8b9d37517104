/*
 * Builds a small fixture model and turns its state into lines of text, so that two states can be
 * compared with plain equality. SetUp calls build, which makes each element with an identity from
 * fixed, and fixed enters that identity's name in labels. snapshot then walks the model and prints
 * each element through label and values, which read elements by name and not by address, so lines
 * from two separately built models can match. A test that builds again must first assign a new
 * model and clear labels.
 */
#pragma once

// The model a rollback test changes, and a reading of the whole of it to compare before and
// after: elements, values, collections, containers and reference counts.

#include "tests/model/bridge/BridgeSupport.hpp"

#include "tavro/internal/clang/LinksInput.hpp"
#include "tavro/internal/clang/LinksOutput.hpp"
#include "tavro/internal/clang/LocationMap.hpp"
#include "tavro/internal/clang/TraceOutput.hpp"

#include <boost/uuid/nil_generator.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace rollbacktest {

using namespace bridgetest;

// Keeps one char per UTF-16 unit, so only ASCII text comes through unchanged; the fixture's texts
// are all ASCII.
inline std::string narrow(std::u16string const& s) {
    return std::string(s.begin(), s.end());
}

class RollbackTest : public BridgeTest {
public:
    void SetUp() override {
        BridgeTest::SetUp();
        // Changes outside a transaction are part of what is swept.
        lattix::test::strictTransactions(false);
        // build creates and changes elements with no transaction open, so it has to come after
        // strict mode is switched off.
        build();
    }

    /// A fixed identity per fixture element, so that two fixtures read alike.
    boost::uuids::uuid fixed(std::string const& n) {
        boost::uuids::uuid id = boost::uuids::nil_uuid();
        id.data[0] = 0x7f;
        // The number of names so far plus one: cc gets 1, d1 gets 2. Clearing labels starts the
        // numbering again, and identities stay distinct only while labels holds at most 255 names
        // before the call.
        id.data[15] = static_cast<std::uint8_t>(labels.size() + 1);
        labels[id] = n;
        return id;
    }

    /// A command with an include directory and a define, a links analysis with its input and
    /// an old output, a trace analysis whose output holds one location map, and loose
    /// elements for the appends.
    void build() {
        cc = CompileCommand::create(model, fixed("cc"));
        cc->setSrcFile(u"a.c");
        cc->getIncludeDirsMutable().push_back(u"/inc");
        d1 = Define::create(model, fixed("d1"));
        d1->setKey(u"A");
        d1->setValue(std::u16string(u"1"));
        cc->getDefinesMutable().push_back(d1);

        la = LinksAnalysis::create(model, fixed("la"));
        LinksInput const in = LinksInput::create(model, fixed("li"));
        in->getAllowedFilesMutable().push_back(u"a.c");
        la->setInput(in);
        // With an output already in place, setOutput and runAnalyses have an old element to
        // replace and not just an empty slot to fill.
        LinksOutput const old = LinksOutput::create(model, fixed("lo"));
        old->setLinks(u"old");
        la->setOutput(old);

        ta = TraceAnalysis::create(model, fixed("ta"));
        to = TraceOutput::create(model, fixed("to"));
        to->setDiags(u"old");
        ta->setOutput(to);
        map = LocationMap::create(model, fixed("map"));
        // The file is the key under which the trace output holds the map, so it is set before the
        // insert below.
        map->setFile(u"a.c");
        map->getLocationMapMutable().insert(pairAt(1, 1, 5), lattix::COLLISION_RAISE);
        to->getLocationMapByFileMutable().insert(map, lattix::COLLISION_RAISE);

        looseDefine = Define::create(model, fixed("looseDefine"));
        looseMap = LocationMap::create(model, fixed("looseMap"));
        looseMap->setFile(u"c.c");
        looseOutput = LinksOutput::create(model, fixed("looseOutput"));
    }

    std::string label(lattix::ModelElement const& e) const {
        // An empty handle, such as an analysis without an output, reads as "-".
        if (!e.getImpl())
            return "-";
        auto const found = labels.find(e->getUuid());
        if (found != labels.end())
            return found->second;
        // A new element: its class and where it stands.
        std::string held = "-";
        // Climbs the containers until one has a registered name or there is no container left. A
        // new define that stands nowhere reads as Define<->, and two new elements of one class in
        // the same place share a label.
        if (lattix::ModelElement const c = lattix::test::containerOf(e); c.getImpl())
            held = label(c) + "." + narrow(lattix::test::featureOf(e)->getName());
        return narrow(e->getMetaClass()->getName()) + "<" + held + ">";
    }

    template <class C> std::string labelList(C const& handles) const {
        std::string r;
        // Keeps the collection's order, so a mere reordering also shows as a difference.
        for (auto const& h : handles)
            r += label(h) + ";";
        return r;
    }

    static std::string texts(std::vector<std::u16string> const& v) {
        std::string r;
        for (std::u16string const& s : v)
            r += narrow(s) + ";";
        return r;
    }

    /// The values of the element's own properties.
    std::string values(lattix::ModelElement const& e) const {
        // The class of the Impl picks the reading. An element class without a branch here reads as
        // "?", and changes to its properties stay invisible to snapshot until a branch is added.
        lattix::ModelElement::Impl* const impl = e.getImpl();
        if (auto* c = dynamic_cast<CompileCommand::Impl*>(impl))
            return narrow(c->getSrcFile()) + " " + std::to_string(int(c->getLanguage())) + " I{" +
                   texts(c->getIncludeDirs().values()) + "} D{" +
                   labelList(c->getDefines().getValues()) + "}";
        if (auto* d = dynamic_cast<Define::Impl*>(impl))
            return narrow(d->getKey()) + "=" + (d->getValue() ? narrow(*d->getValue()) : "unset");
        if (auto* a = dynamic_cast<LinksAnalysis::Impl*>(impl))
            return "in " + label(a->getInput()) + " out " + label(a->getOutput());
        if (auto* t = dynamic_cast<TraceAnalysis::Impl*>(impl))
            return "out " + label(t->getOutput());
        if (auto* i = dynamic_cast<LinksInput::Impl*>(impl))
            return std::to_string(int(i->getTraceLinkSupport())) + " " +
                   texts(i->getAllowedFiles().values());
        if (auto* o = dynamic_cast<LinksOutput::Impl*>(impl))
            return narrow(o->getLinks()) + " " + narrow(o->getDiags()) + " " +
                   std::to_string(o->getNumLinks()) + "/" + std::to_string(o->getNumDiags());
        if (auto* o = dynamic_cast<TraceOutput::Impl*>(impl)) {
            std::string r = narrow(o->getDiags()) + " M{";
            // Prints the key next to the map's label, so a map that is still filed under its
            // former file name shows up.
            for (auto const& entry : o->getLocationMapByFile())
                r += narrow(entry.first) + ":" + label(entry.second) + ";";
            return r + "}";
        }
        if (auto* m = dynamic_cast<LocationMap::Impl*>(impl)) {
            std::string r = narrow(m->getFile()) + " P{";
            // The fixture's one pair, pairAt(1, 1, 5), reads as 1:1@5.
            for (auto const& entry : m->getLocationMap().values())
                r += std::to_string(entry.second.getUnalignedLocation().getLine()) + ":" +
                     std::to_string(entry.second.getUnalignedLocation().getColumn()) + "@" +
                     std::to_string(entry.second.getAlignedLocation().getStartOffset()) + ";";
            return r + "}";
        }
        return "?";
    }

    /// Every element of the model, one sorted line each: what it is, whether it is alive, its
    /// reference count, its container and property, and its values.
    Lines snapshot() const {
        std::vector<lattix::ModelElement> const all = model->elements();
        std::vector<std::int32_t> counts;
        // Counts are read first, while all holds the only extra handles. The container handles
        // made further down could otherwise raise the count of whichever element they point to.
        for (lattix::ModelElement const& e : all)
            counts.push_back(lattix::test::refCount(e));
        Lines r;
        for (std::size_t i = 0; i < all.size(); ++i) {
            lattix::ModelElement const& e = all[i];
            lattix::ModelElement const c = lattix::test::containerOf(e);
            std::string line = label(e) + (e ? "" : " dead") + " refs " + std::to_string(counts[i]);
            if (c.getImpl())
                line += " in " + label(c) + "." + narrow(lattix::test::featureOf(e)->getName());
            r.push_back(line + " | " + values(e));
        }
        // Sorting takes the order in which the model lists its elements out of the comparison.
        std::sort(r.begin(), r.end());
        // Added after the sort, so it is the last line. It makes a snapshot comparable only with
        // one taken at the same transaction depth, and reveals a transaction left open.
        r.push_back("open transactions " + std::to_string(model->transactionDepth()));
        return r;
    }

    std::map<boost::uuids::uuid, std::string> labels;
    // These handles are references too and count in the snapshot, so two snapshots match only if
    // the test holds the same handles at both times.
    CompileCommand cc;
    Define d1;
    LinksAnalysis la;
    TraceAnalysis ta;
    TraceOutput to;
    LocationMap map;
    Define looseDefine;
    LocationMap looseMap;
    LinksOutput looseOutput;
};

} // namespace rollbacktest
