// Rollback over the whole model: the input drives changes of every kind of collection and
// plain value (ordered and unordered element collections, the keyed element map with its
// proxy table, the keyed value map, single containments, containment moves, clears, range
// erases and copies, proxies and their resolution on reading, creation and destruction)
// inside a transaction, with nested transactions committed or not, exceptions thrown from
// inside a scope and failures injected into a change. Every scope that ends without commit
// must leave the model as it found it: each element's reflective values, its container and
// containing property, the collections in their order, the proxy tables, which elements are
// alive, and (after the outermost one) the reference counts.

#include "fuzz/FuzzSupport.hpp"
#include "tests/collections/Fixture.hpp"

#include "tavro/internal/clang/CompileCommand.hpp"
#include "tavro/internal/clang/Define.hpp"
#include "tavro/internal/clang/LinksAnalysis.hpp"
#include "tavro/internal/clang/LinksInput.hpp"
#include "tavro/internal/clang/LinksOutput.hpp"
#include "tavro/internal/clang/LocationMap.hpp"
#include "tavro/internal/clang/TraceAnalysis.hpp"
#include "tavro/internal/clang/TraceOutput.hpp"
#include "tavro/internal/clang/collections/ElementSequence.hpp"
#include "tavro/internal/clang/collections/UnorderedElementSet.hpp"
#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"
#include "tavro/internal/clang/values/ValueBoxing.hpp"

#include <lattix/Model.hpp>
#include <lattix/ReferenceCollection.hpp>
#include <lattix/test/Hooks.hpp>

#include <boost/optional.hpp>
#include <boost/uuid/nil_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace tavro::internal::clang;
namespace values = tavro::internal::clang::values;
using lattix::ModelElement;
using Tag = lattix::ModelElement::Impl::ReflectionPrivateTag;
using Lines = std::vector<std::string>;

// Builds a committed World, records it as sorted text lines, lets Run apply changes chosen by the
// input inside a transaction that is not committed, and compares the lines again. World keeps
// pools of element handles for Run to pick from, and labels that name an element alike in both
// snapshots. Nested scopes compare snapshots of their own without reference counts; the counts are
// compared at the outermost level, once scripted resolutions and new handles are dropped. Holder
// adds the unordered sets to the test node, and rowsOf tells a snapshot which properties to read.
MetaPackageClangbridge_lattix& mp() {
    return *MetaPackageClangbridge_lattix::getInstance();
}

/// Operations per input, and how deep scopes nest inside the outer transaction.
constexpr int MAX_OPERATIONS = 64;
// Changes start at depth 0 and a scope opens only below this value, so at most three are open
// inside the outer transaction, at depths 0, 1 and 2.
constexpr int MAX_DEPTH = 3;

// --- A node class with unordered sets ------------------------------------------------------
// The package has no unordered collection, so the collection tests' node stands in for one,
// with two sets of nodes added: Members (containment) and Loose (no upkeep). Its Children is
// an ordered containment.

using Node = fixture::Node;
using NodeSet = lattix::UnorderedElementSet<Node>;

struct SetMeta {
    lattix::meta::Property members;
    lattix::meta::Property loose;
};

// Built on first use and kept for the process. Holder compares incoming properties with these two,
// and its sets take their implementation pointers from here, so one lasting copy has to serve all
// nodes.
SetMeta const& setMeta() {
    static SetMeta const m = [] {
        using lattix::test::makeProperty;
        using lattix::test::PropertyOptions;
        // The composite option is what makes Members a containment; Loose is made with the default
        // options.
        PropertyOptions contained;
        contained.composite = true;
        return SetMeta{
            makeProperty(fixture::meta().base, u"Members", fixture::meta().base, contained),
            makeProperty(fixture::meta().base, u"Loose", fixture::meta().base, PropertyOptions())};
    }();
    return m;
}

// Answers for Members and Loose itself and passes other properties on to Node::Impl. The overrides
// decide through setFor, so a further set has to be added there, to setMeta and to rowsOf, or it
// would reach the base class or be left out of snapshots.
class Holder : public Node::Impl {
public:
    explicit Holder(lattix::Model const& model) : Node::Impl(model, fixture::meta().base) {}

    lattix::Value getPropertyValue(P property, Tag tag) const override {
        if (NodeSet* s = const_cast<Holder*>(this)->setFor(property)) {
            lattix::Value v{lattix::ValueMeta(property)};
            // The payload carries no type, and its readers, mapOf and World::cell, cast it back to
            // AbstractOwnedCollection. The pointer must therefore be converted to that base before
            // it is stored; a plain NodeSet pointer could be a different address.
            v.payload = static_cast<lattix::AbstractOwnedCollection*>(s);
            return v;
        }
        return Node::Impl::getPropertyValue(property, tag);
    }
    void inverseAdd(E element, P property) override {
        if (NodeSet* s = setFor(property))
            _basicAdd(s, element);
        else
            Node::Impl::inverseAdd(element, property);
    }
    void inverseRemove(E element, P property) override {
        if (NodeSet* s = setFor(property))
            _basicRemove(s, element);
        else
            Node::Impl::inverseRemove(element, property);
    }
    /// Contained nodes die before their container. A raw copy can make a set hold its own
    /// owner or an ancestor: a node met again on the way is left to the call destroying it.
    void doDestroy(bool a, bool b) override {
        if (destroying)
            return;
        // Done clears the flag on every way out, exceptions included. A destruction can be rolled
        // back and the same object live on, and a flag left set would turn its next destruction
        // into nothing.
        destroying = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } const done{destroying};
        // Members and children are gathered into a separate list before any of them is destroyed,
        // because destroying a child can change the collection that holds it. Loose is left out:
        // it does not own its nodes.
        std::vector<ModelElement> contained = members.getAllValues();
        for (Node const& child : children.getValues())
            contained.push_back(child);
        for (ModelElement const& child : contained)
            if (child && !child->isProxy())
                child.getImpl()->destroyRecursively(a, false, b);
        // Goes past Node::Impl to the base of the elements, since the children were already dealt
        // with above.
        ModelElement::Impl::doDestroy(a, b);
    }
    /// Drops the handles this node holds, so that no cycle outlives the input.
    void unlink() {
        Node::Impl::unlink();
        // Copying from an empty set that has no owner empties both sets. It is meant for nodes
        // whose transaction is over, when their handles would only keep one another alive.
        NodeSet const none{nullptr, setMeta().members.getImpl()};
        members.basicCopyValues(none);
        loose.basicCopyValues(none);
    }

    NodeSet members{this, setMeta().members.getImpl()};
    NodeSet loose{this, setMeta().loose.getImpl()};

private:
    bool destroying = false;

    // A null result means that the property is not one of the two sets, which the overrides take
    // as the sign to call the base class.
    NodeSet* setFor(lattix::meta::Property const& property) {
        if (property == setMeta().members)
            return &members;
        if (property == setMeta().loose)
            return &loose;
        return nullptr;
    }
};

Node makeNode(lattix::Model const& model) {
    return Node(new Holder(model));
}
/// The node's own state; a null handle throws, as the model would.
Holder& of(Node const& n) {
    if (!n)
        throw std::runtime_error("dead node");
    // The cast relies on every node of this program coming from makeNode. A Node built on a plain
    // Node::Impl would be read as a Holder it is not.
    return *static_cast<Holder*>(n.getImpl());
}

// --- What a snapshot reads -----------------------------------------------------------------

/// How one property's value is shown.
enum class Cell { Text, Number, Language, TraceLinks, Child, Collection };

// The cell kind decides which type World::cell asks the value for, so it has to fit the property's
// declared type.
struct Row {
    lattix::meta::Property property;
    Cell cell;
};

/// The properties of each class, read through reflection.
std::vector<Row> const& rowsOf(lattix::meta::Class const& cls) {
    // Keyed by the address of the class's implementation and filled once, on the first call. The
    // metadata it points to must last as long as the process.
    static std::map<void const*, std::vector<Row>> const rows = [] {
        auto& m = mp();
        std::map<void const*, std::vector<Row>> r;
        r[m.tavro_internal_clang_CompileCommand.getImpl()] = {
            {m.tavro_internal_clang_CompileCommand_SrcFile, Cell::Text},
            {m.tavro_internal_clang_CompileCommand_WorkingDir, Cell::Text},
            {m.tavro_internal_clang_CompileCommand_Language, Cell::Language},
            {m.tavro_internal_clang_CompileCommand_IncludeDirs, Cell::Collection},
            {m.tavro_internal_clang_CompileCommand_Defines, Cell::Collection}};
        r[m.tavro_internal_clang_Define.getImpl()] = {
            {m.tavro_internal_clang_Define_Key, Cell::Text},
            {m.tavro_internal_clang_Define_Value, Cell::Text}};
        r[m.tavro_internal_clang_LinksAnalysis.getImpl()] = {
            {m.tavro_internal_clang_LinksAnalysis_Input, Cell::Child},
            {m.tavro_internal_clang_LinksAnalysis_Output, Cell::Child}};
        r[m.tavro_internal_clang_LinksInput.getImpl()] = {
            {m.tavro_internal_clang_LinksInput_TraceLinkSupport, Cell::TraceLinks},
            {m.tavro_internal_clang_LinksInput_AllowedFiles, Cell::Collection}};
        r[m.tavro_internal_clang_LinksOutput.getImpl()] = {
            {m.tavro_internal_clang_LinksOutput_Links, Cell::Text},
            {m.tavro_internal_clang_LinksOutput_Diags, Cell::Text},
            {m.tavro_internal_clang_LinksOutput_NumLinks, Cell::Number},
            {m.tavro_internal_clang_LinksOutput_NumDiags, Cell::Number}};
        r[m.tavro_internal_clang_LocationMap.getImpl()] = {
            {m.tavro_internal_clang_LocationMap_File, Cell::Text},
            {m.tavro_internal_clang_LocationMap_LocationMap, Cell::Collection}};
        r[m.tavro_internal_clang_TraceAnalysis.getImpl()] = {
            {m.tavro_internal_clang_TraceAnalysis_Output, Cell::Child}};
        r[m.tavro_internal_clang_TraceOutput.getImpl()] = {
            {m.tavro_internal_clang_TraceOutput_LocationMapByFile, Cell::Collection},
            {m.tavro_internal_clang_TraceOutput_Diags, Cell::Text}};
        r[fixture::meta().base.getImpl()] = {{fixture::meta().children, Cell::Collection},
                                             {setMeta().members, Cell::Collection},
                                             {setMeta().loose, Cell::Collection}};
        return r;
    }();
    static std::vector<Row> const none;
    // A class without an entry gets the shared empty list; its elements then show their label,
    // state and container but no values. The list is static because a reference to it is returned.
    auto const found = rows.find(cls.getImpl());
    return found == rows.end() ? none : found->second;
}

std::string narrow(std::u16string const& s) {
    std::string r;
    for (char16_t c : s)
        r += c >= 0x20 && c < 0x7f ? std::string(1, static_cast<char>(c))
                                   : "\\u" + std::to_string(static_cast<unsigned>(c));
    return r;
}

// The identity numbered 3 by proxyId below reads fuzz/p3; a part after @ appears only when the
// identity names another model.
std::string proxyIdText(lattix::ProxyId const& id) {
    return narrow(id.id.first) + "/" + narrow(id.id.second) +
           (id.otherModel ? "@" + narrow(*id.otherModel) : "");
}

/// The fuzzed model: elements by class, the names of the elements in snapshots, and the
/// proxy identities handed out.
class World {
public:
    // Declared first and so destroyed last, after the pools have let go of their elements.
    lattix::Model model = lattix::Model::create(u"fuzz");
    // The pools keep handles of destroyed and rolled-back elements as well, so later picks can hit
    // a dead element. Each handle also adds to its element's reference count.
    std::vector<CompileCommand> commands;
    std::vector<Define> defines;
    std::vector<LinksAnalysis> linksAnalyses;
    std::vector<LinksInput> inputs;
    std::vector<LinksOutput> linksOutputs;
    std::vector<TraceAnalysis> traceAnalyses;
    std::vector<TraceOutput> traceOutputs;
    std::vector<LocationMap> maps;
    std::vector<Node> nodes;
    std::vector<lattix::ProxyId> proxyIds;

    // Labels the element by class and running number, then stores it. The number is the count of
    // labels so far, so the first element gets #0. The stored handle keeps the address in use, so
    // the label cannot come to mean another element meanwhile. The returned reference lasts until
    // the same pool grows again.
    template <class T> T const& named(std::vector<T>& pool, T const& e) {
        if (e.getImpl())
            labels[e.getImpl()] =
                narrow(e->getMetaClass()->getName()) + "#" + std::to_string(labels.size());
        pool.push_back(e);
        return pool.back();
    }

    // An element without a label, such as one whose creation threw before it was returned, is
    // shown by class and identifier, which stay the same from one snapshot to the next.
    std::string label(ModelElement const& e) const {
        if (!e.getImpl())
            return "-";
        auto const found = labels.find(e.getImpl());
        return found != labels.end() ? found->second
                                     : narrow(e->getMetaClass()->getName()) + "@" +
                                           boost::uuids::to_string(e.getImpl()->getUuid());
    }

    /// Every element of the model's index, one sorted line each.
    Lines snapshot(bool counts) const {
        Lines r;
        for (ModelElement const& e : model->elements()) {
            ModelElement::Impl* const impl = e.getImpl();
            // A handle can test false and still have an implementation: the element is dead but
            // remembered. That is why label and this loop go by getImpl.
            std::string line = label(e) + (e ? "" : " dead");
            if (impl->isProxy())
                line += " proxy " + (impl->getProxyId() ? proxyIdText(*impl->getProxyId()) : "?");
            if (counts)
                // The handle of the listing itself does not count.
                line += " refs " + std::to_string(lattix::test::refCount(e) - 1);
            // The containing property is asked for only when there is a container, since its name
            // is read straight away.
            if (ModelElement const c = lattix::test::containerOf(e); c.getImpl())
                line += " in " + label(c) + "." + narrow(lattix::test::featureOf(e)->getName());
            for (Row const& row : rowsOf(impl->getMetaClass()))
                line += " | " + narrow(row.property->getName()) + "=" + cell(*impl, row);
            r.push_back(line);
        }
        // The order of the model's index is no part of what rollback promises, so the lines are
        // sorted before they are compared.
        std::sort(r.begin(), r.end());
        // Added after the sort as the last line; it shows a scope that was left open or closed
        // twice.
        r.push_back("open transactions " + std::to_string(model->transactionDepth()));
        return r;
    }

    /// The pools, nodes last.
    auto pools() {
        // This order is relied on in two places: sizes and forgetNewElements pair pools with
        // numbers by position, and the latter takes the last number to be that of the nodes.
        return std::tie(commands, defines, linksAnalyses, inputs, linksOutputs, traceAnalyses,
                        traceOutputs, maps, nodes);
    }

    /// Drops the handles made since the pools had these sizes, and the links of those nodes.
    void forgetNewElements(std::vector<std::size_t> const& sizes) {
        // Unlinking comes before the handles are dropped, as nodes holding each other would
        // otherwise never reach a count of zero. After build there are 7 nodes; if the input made
        // two more, those at 7 and 8 are unlinked and the pool shrinks to 7.
        for (std::size_t i = sizes.back(); i < nodes.size(); ++i)
            static_cast<Holder*>(nodes[i].getImpl())->unlink();
        std::size_t k = 0;
        // The comma fold runs from left to right, so k steps through the sizes in the order of
        // pools().
        std::apply([&](auto&... pool) { (pool.resize(sizes[k++]), ...); }, pools());
    }
    std::vector<std::size_t> sizes() {
        return std::apply(
            [](auto const&... pool) { return std::vector<std::size_t>{pool.size()...}; }, pools());
    }

private:
    // An exception raised by a read becomes part of the text, so one property that cannot be read
    // does not end the snapshot, and the same error must show up again after the rollback.
    std::string cell(ModelElement::Impl const& e, Row const& row) const {
        try {
            // Proxies are not resolved here, because resolving changes the model and the snapshot
            // would alter what it records.
            lattix::Value const v =
                e.getPropertyValue(row.property, ModelElement::Impl::NO_PROXY_RESOLVE);
            // Keeps an unset value apart from an empty text, which shows as two quotes.
            if (v.kind == lattix::ValueMeta::KIND_NONE)
                return "none";
            switch (row.cell) {
            case Cell::Text:
                return "'" + narrow(v.getValue<std::u16string>()) + "'";
            case Cell::Number:
                return std::to_string(v.getValue<unsigned long>());
            case Cell::Language:
                return std::to_string(static_cast<int>(values::readEnumCell<LanguageStandard>(v)));
            case Cell::TraceLinks:
                return std::to_string(static_cast<int>(values::readEnumCell<TraceLinkSupport>(v)));
            case Cell::Child:
                return label(v.getValue<ModelElement>());
            case Cell::Collection:
                return collection(static_cast<lattix::AbstractOwnedCollection const*>(v.payload));
            }
        } catch (std::exception const& x) {
            return std::string("raised ") + x.what();
        }
        return "?";
    }

    /// No table and an empty one read alike.
    template <class Table> std::string proxyTable(Table const* table) const {
        if (!table || table->empty())
            return "";
        Lines ids;
        for (auto const& entry : *table)
            ids.push_back(proxyIdText(entry.first) + "->" + label(entry.second));
        // The table's own order is not compared, only which identity leads to which element.
        std::sort(ids.begin(), ids.end());
        std::string r = " proxies{";
        for (std::string const& id : ids)
            r += id + ";";
        return r + "}";
    }

    // Finds the concrete collection by trying the known types in turn. Sequences and keyed maps
    // are written in their own order, so a rollback that restores the members in another order is
    // noticed. The two kinds with a proxy table return early to append it.
    std::string collection(lattix::AbstractOwnedCollection const* c) const {
        std::string r = "[";
        if (auto const* texts = dynamic_cast<lattix::PrimitiveSequence<std::u16string> const*>(c)) {
            for (std::u16string const& s : texts->values())
                r += "'" + narrow(s) + "';";
        } else if (auto const* pairs =
                       dynamic_cast<LocationMap::Impl::LocationMapCollection const*>(c)) {
            for (auto const& entry : pairs->values()) {
                CodeLocationPair const& p = entry.second;
                r += std::to_string(entry.first.getLine()) + ":" +
                     std::to_string(entry.first.getColumn()) + "=" +
                     std::to_string(p.getUnalignedLocation().getLine()) + ":" +
                     std::to_string(p.getUnalignedLocation().getColumn()) + "@" +
                     std::to_string(p.getAlignedLocation().getStartOffset()) + ";";
            }
        } else if (auto const* defs =
                       dynamic_cast<CompileCommand::Impl::DefinesCollection const*>(c)) {
            for (Define const& d : defs->getValues())
                r += label(d) + ";";
        } else if (auto const* children = dynamic_cast<lattix::ElementSequence<Node> const*>(c)) {
            for (Node const& n : children->getValues())
                r += label(n) + ";";
        } else if (auto const* byFile =
                       dynamic_cast<TraceOutput::Impl::LocationMapByFileCollection const*>(c)) {
            for (auto const& entry : *byFile)
                r += narrow(entry.first) + "=" + label(entry.second) + ";";
            r += "]" + proxyTable(byFile->getProxyTable());
            return r;
        } else if (auto const* set = dynamic_cast<NodeSet const*>(c)) {
            // Unordered sets may come back from a rollback in another iteration order, so their
            // labels are sorted first.
            Lines members;
            for (Node const& n : *set)
                members.push_back(label(n));
            std::sort(members.begin(), members.end());
            for (std::string const& m : members)
                r += m + ";";
            r += "]" + proxyTable(set->getProxyTable());
            return r;
        } else {
            // This text is the same before and after a change, so changes to a kind of collection
            // not handled above would go unnoticed.
            return "unknown collection";
        }
        return r + "]";
    }

    std::map<void const*, std::string> labels;
};

// --- The changes ---------------------------------------------------------------------------

/// Thrown from inside a scope to leave it by an exception.
struct Abandon {};

// Callers pass the number of identities handed out so far. build uses 0 to 2, so the first one the
// input makes is p3.
lattix::ProxyId proxyId(unsigned n) {
    std::string const digits = "p" + std::to_string(n);
    return lattix::ProxyId{{u"fuzz", std::u16string(digits.begin(), digits.end())}, boost::none};
}

lattix::CollisionResolution collision(std::uint8_t b) {
    static lattix::CollisionResolution const rules[] = {
        lattix::COLLISION_RAISE, lattix::COLLISION_KEEP, lattix::COLLISION_REPLACE};
    return rules[b % 3];
}

/// A pair from one byte: few keys, so that they collide, and an offset that tells pairs apart.
CodeLocationPair pairOf(std::uint8_t b) {
    CodeLocation aligned{};
    aligned.setStartOffset(b >> 3);
    return CodeLocationPair()
        .setUnalignedLocation(UnalignedCodeLocation().setLine(b % 3).setColumn((b >> 2) % 2))
        .setAlignedLocation(aligned);
}

/// Prints what two snapshots disagree on.
void explain(Lines const& want, Lines const& got) {
    // A minus marks a line that the second snapshot lacks and a plus one that it gained; a changed
    // element shows up as one of each.
    for (std::string const& line : want)
        if (std::find(got.begin(), got.end(), line) == got.end())
            std::fprintf(stderr, "- %s\n", line.c_str());
    for (std::string const& line : got)
        if (std::find(want.begin(), want.end(), line) == want.end())
            std::fprintf(stderr, "+ %s\n", line.c_str());
}

void expectSame(Lines const& want, Lines const& got, char const* what) {
    if (want != got)
        explain(want, got);
    fuzz::check(want == got, what);
}

/// Applies the changes the input names to a world.
class Run {
public:
    Run(World& world, fuzz::Reader& in) : w(world), in(in) {}

    /// Up to `count` changes, each counted against the input's budget.
    void changes(int depth, int count) {
        // The budget is a member, so nested scopes draw on the same 64 as the outer loop. A nested
        // scope of seven plain changes uses eight: itself and its seven.
        for (int i = 0; i < count && budget > 0 && !in.empty(); ++i) {
            --budget;
            change(depth);
        }
    }

private:
    // The index has one place more than the pool, and that one gives an empty handle. With three
    // elements, byte 7 gives 7 % 4 = 3 and so no element. Calls through an empty handle throw, and
    // change takes that as a refusal.
    template <class T> T pick(std::vector<T> const& pool) {
        std::size_t const i = in.byte() % (pool.size() + 1);
        return i < pool.size() ? pool[i] : T();
    }
    // The result runs from 0 to size inclusive, which suits insertion points and range ends. To
    // reach an existing element, callers first make sure there is one and pass size - 1. With size
    // 0 no input byte is used.
    std::size_t index(std::size_t size) { return size ? in.byte() % (size + 1) : 0; }
    /// A few file names often, so that keys collide, or any short text.
    std::u16string text() {
        static char16_t const* const common[] = {u"", u"a.c", u"b.c", u"c.c", u"d.c"};
        // Five of eight values pick a common name, the empty one among them; the other three read
        // a short text from the input.
        std::uint8_t const b = in.byte() % 8;
        return b < 5 ? std::u16string(common[b]) : in.text16(4);
    }
    ModelElement anyElement() {
        switch (in.byte() % 9) {
        case 0:
            return pick(w.commands);
        case 1:
            return pick(w.defines);
        case 2:
            return pick(w.linksAnalyses);
        case 3:
            return pick(w.inputs);
        case 4:
            return pick(w.linksOutputs);
        case 5:
            return pick(w.traceAnalyses);
        case 6:
            return pick(w.traceOutputs);
        case 7:
            return pick(w.maps);
        default:
            return pick(w.nodes);
        }
    }

    /// One change; what the model refuses is caught here.
    void change(int depth) {
        // A refused change is not undone here. What it did before it threw stays in the
        // surrounding transaction, which must undo it if it ends without commit, so half-made
        // changes are tested too.
        try {
            // changeMapByFile and nested own two of the twenty values each, so they come up twice
            // as often as the others.
            switch (in.byte() % 20) {
            case 0:
                return create();
            case 1:
                return createInto();
            case 2:
                return setText();
            case 3:
                return setOther();
            case 4:
                return setReflectively();
            case 5:
                return changeTexts();
            case 6:
                return changeDefines();
            case 7:
            case 8:
                return changeMapByFile();
            case 9:
                return changePairs();
            case 10:
                return changeChild();
            case 11:
                return changeNodes();
            case 12:
                return addProxy();
            case 13:
                return removeProxy();
            case 14:
                return resolve();
            case 15:
                return read();
            case 16:
                return destroy();
            case 17:
            case 18:
                return nested(depth);
            default:
                return failing(depth);
            }
        } catch (Abandon const&) {
            throw;
        } catch (...) {
        }
    }

    void create() {
        switch (in.byte() % 9) {
        case 0:
            w.named(w.commands, CompileCommand::create(w.model, boost::uuids::uuid()));
            break;
        case 1:
            // The element goes into the pool before its key is set. If the setter throws, the pool
            // still holds the new element and a later change can pick it.
            w.named(w.defines, Define::create(w.model, boost::uuids::uuid()))->setKey(text());
            break;
        case 2:
            w.named(w.linksAnalyses, LinksAnalysis::create(w.model, boost::uuids::uuid()));
            break;
        case 3:
            w.named(w.inputs, LinksInput::create(w.model, boost::uuids::uuid()));
            break;
        case 4:
            w.named(w.linksOutputs, LinksOutput::create(w.model, boost::uuids::uuid()));
            break;
        case 5:
            w.named(w.traceAnalyses, TraceAnalysis::create(w.model, boost::uuids::uuid()));
            break;
        case 6:
            w.named(w.traceOutputs, TraceOutput::create(w.model, boost::uuids::uuid()));
            break;
        case 7:
            w.named(w.maps, LocationMap::create(w.model, boost::uuids::uuid()))->setFile(text());
            break;
        default:
            w.named(w.nodes, makeNode(w.model));
        }
    }

    void createInto() {
        // The text is read before the handle is tested, so the same bytes are consumed whether or
        // not there is a container. The builder's element is created and placed in the container
        // by one call.
        if (in.byte() % 2) {
            CompileCommand const c = pick(w.commands);
            Define::Builder b;
            b.setKey(text());
            if (c)
                w.named(w.defines, c->createIntoDefines(Define::BuilderWrapper(b), {}));
        } else {
            TraceOutput const o = pick(w.traceOutputs);
            LocationMap::Builder b;
            b.setFile(text());
            if (o)
                w.named(w.maps, o->createIntoLocationMapByFile(LocationMap::BuilderWrapper(b), {}));
        }
    }

    void setText() {
        // The selector and the text are read before an element is picked, so the bytes are taken
        // in the same order in all seven cases.
        std::uint8_t const which = in.byte() % 7;
        std::u16string const t = text();
        switch (which) {
        case 0:
            return pick(w.commands)->setSrcFile(t);
        case 1:
            return pick(w.commands)->setWorkingDir(t);
        case 2:
            return pick(w.defines)->setKey(t);
        case 3:
            return pick(w.linksOutputs)->setLinks(t);
        case 4:
            return pick(w.linksOutputs)->setDiags(t);
        case 5:
            return pick(w.traceOutputs)->setDiags(t);
        default:
            // Renames the map's key where a trace output holds it.
            return pick(w.maps)->setFile(t);
        }
    }

    void setOther() {
        switch (in.byte() % 5) {
        case 0:
            // The number is cast without a check, so the setter may be handed one that belongs to
            // no literal.
            return pick(w.commands)->setLanguage(static_cast<LanguageStandard>(in.byte() % 64));
        case 1:
            return pick(w.inputs)->setTraceLinkSupport(
                static_cast<TraceLinkSupport>(in.byte() % 3));
        case 2:
            return pick(w.linksOutputs)->setNumLinks(in.u16());
        case 3:
            return pick(w.linksOutputs)->setNumDiags(in.u16());
        default: {
            Define const d = pick(w.defines);
            if (in.byte() % 2)
                d->setValue(text());
            else
                d->setValue(boost::none);
        }
        }
    }

    /// A text, an empty value or a child through reflection.
    void setReflectively() {
        ModelElement const e = anyElement();
        if (!e.getImpl())
            return;
        // Rows are shared with the snapshot, so a property set through reflection here is also one
        // that the comparison reads.
        std::vector<Row> const& rows = rowsOf(e.getImpl()->getMetaClass());
        if (rows.empty())
            return;
        Row const& row = rows[in.byte() % rows.size()];
        lattix::Value value;
        switch (row.cell) {
        case Cell::Text:
            // One value in four clears the property with an empty value of its type instead of
            // setting a text.
            value = in.byte() % 4 ? values::makeSingle(row.property->getType(), text())
                                  : values::makeEmpty(row.property->getType());
            break;
        case Cell::Child:
            // The child has to come from the pool that fits the property. The last branch stands
            // for the one remaining child row, the output of TraceAnalysis; a new child row in
            // rowsOf needs a branch of its own.
            if (row.property == mp().tavro_internal_clang_LinksAnalysis_Input)
                value = values::makeSingle(row.property->getType(), pick(w.inputs));
            else if (row.property == mp().tavro_internal_clang_LinksAnalysis_Output)
                value = values::makeSingle(row.property->getType(), pick(w.linksOutputs));
            else
                value = values::makeSingle(row.property->getType(), pick(w.traceOutputs));
            break;
        // Numbers, enumerations and collections are not set this way; the change ends without
        // effect.
        default:
            return;
        }
        e->setPropertyValue(row.property, value, ModelElement::Impl::PUBLIC_ACCESS);
    }

    void changeTexts() {
        // Both owners are picked whichever is used, which keeps the bytes taken the same. Only the
        // chosen one is dereferenced, so an empty pick for the other does no more than use a byte.
        bool const dirs = in.byte() % 2;
        CompileCommand const c = pick(w.commands);
        LinksInput const i = pick(w.inputs);
        lattix::PrimitiveSequence<std::u16string>& texts =
            dirs ? c->getIncludeDirsMutable() : i->getAllowedFilesMutable();
        switch (in.byte() % 5) {
        case 0:
            return texts.push_back(text());
        case 1:
            texts.insert(texts.begin() + index(texts.size()), text());
            return;
        case 2:
            if (!texts.empty())
                texts.erase(texts.begin() + index(texts.size() - 1));
            return;
        case 3:
            return texts.clear();
        default: {
            // The source is a command's include directories even when the target is an input's
            // allowed files. It may also be the target itself, which makes this a copy of a list
            // onto itself.
            CompileCommand const other = pick(w.commands);
            return texts.copyContents(other->getIncludeDirs());
        }
        }
    }

    void changeDefines() {
        CompileCommand const c = pick(w.commands);
        CompileCommand::Impl::DefinesCollection& defines = c->getDefinesMutable();
        std::size_t const size = defines.getValues().size();
        switch (in.byte() % 8) {
        case 0:
            // A define held elsewhere moves here.
            return defines.push_back(pick(w.defines));
        case 1:
            defines.insert(defines.begin() + index(size), pick(w.defines));
            return;
        case 2:
            if (size)
                defines.erase(defines.begin() + index(size - 1));
            return;
        case 3: {
            // The second index is bounded by what is left after the first, so the range stays in
            // order and within the list. With five defines and first 2, last lies between 2 and 5;
            // empty ranges and the whole list are possible.
            std::size_t const first = index(size);
            std::size_t const last = first + index(size - first);
            defines.erase(defines.begin() + first, defines.begin() + last);
            return;
        }
        case 4:
            if (size)
                defines[index(size - 1)] = pick(w.defines);
            return;
        case 5:
            return defines.copyContents(pick(w.commands)->getDefines());
        case 6:
            // Removes by element and not by position; the define picked may well not be in this
            // command.
            return defines.getGenericInterface()->genericRemove(pick(w.defines));
        default:
            return defines.getGenericInterface()->genericClear();
        }
    }

    /// The map's state without resolving; the getter would resolve.
    static TraceOutput::Impl::LocationMapByFileCollection& mapOf(TraceOutput const& o) {
        lattix::Value const v =
            o->getPropertyValue(mp().tavro_internal_clang_TraceOutput_LocationMapByFile,
                                ModelElement::Impl::NO_PROXY_RESOLVE);
        // The untyped payload goes back to the collection base first and from there to the
        // concrete map, the reverse of how it was stored.
        return *static_cast<TraceOutput::Impl::LocationMapByFileCollection*>(
            static_cast<lattix::AbstractOwnedCollection*>(v.payload));
    }

    void changeMapByFile() {
        TraceOutput const o = pick(w.traceOutputs);
        TraceOutput::Impl::LocationMapByFileCollection& map = mapOf(o);
        std::size_t const size = map.size();
        switch (in.byte() % 8) {
        case 0:
        case 1:
            // A map held by another output moves here; a proxy goes to the proxy table.
            return map.insert(pick(w.maps), collision(in.byte()));
        case 2:
            if (size)
                map.erase(std::next(map.begin(), index(size - 1)));
            return;
        case 3: {
            // The range is chosen as in changeDefines, but the iterators are advanced with
            // std::next.
            std::size_t const first = index(size);
            std::size_t const last = first + index(size - first);
            map.erase(std::next(map.begin(), first), std::next(map.begin(), last));
            return;
        }
        case 4:
            // Both sides are picked from the same pool, so an output can be copied onto itself.
            return map.copyContents(mapOf(pick(w.traceOutputs)));
        case 5:
            return map.getGenericInterface()->genericRemove(pick(w.maps));
        case 6:
            return map.getGenericInterface()->genericClear();
        default:
            // Unlike insert above, the generic call takes no collision rule, so a key already
            // present is left to the collection's own way of handling it.
            return map.getGenericInterface()->genericAdd(pick(w.maps));
        }
    }

    void changePairs() {
        LocationMap::Impl::LocationMapCollection& pairs = pick(w.maps)->getLocationMapMutable();
        switch (in.byte() % 4) {
        case 0:
        case 1:
            // Six possible keys make repeats likely, and the second byte chooses whether a repeat
            // raises, keeps the old pair or replaces it.
            return pairs.insert(pairOf(in.byte()), collision(in.byte()));
        case 2:
            return pairs.clear();
        default:
            return pairs.copyContents(pick(w.maps)->getLocationMap());
        }
    }

    /// The single containments; a child held elsewhere moves.
    void changeChild() {
        // The child can be an empty handle, one already in place, or one held by another analysis;
        // that last case changes two containers in one call, and a rollback has to restore both.
        switch (in.byte() % 3) {
        case 0:
            return pick(w.linksAnalyses)->setInput(pick(w.inputs));
        case 1:
            return pick(w.linksAnalyses)->setOutput(pick(w.linksOutputs));
        default:
            return pick(w.traceAnalyses)->setOutput(pick(w.traceOutputs));
        }
    }

    void changeNodes() {
        Node const n = pick(w.nodes);
        // One byte carries two choices: the lowest bit picks the set and the next three the
        // operation. Byte 7 means Members and operation 3, which erases from the start of the set.
        std::uint8_t const op = in.byte();
        NodeSet& set = op & 1 ? of(n).members : of(n).loose;
        lattix::ElementSequence<Node>& children = of(n).children;
        switch ((op >> 1) % 8) {
        case 0:
        case 1:
            set.insert(pick(w.nodes));
            return;
        case 2:
            if (set.size())
                set.erase(std::next(set.begin(), index(set.size() - 1)));
            return;
        case 3:
            // Erases a prefix of 0 up to all members. Which nodes those are depends on the set's
            // iteration order.
            return set.erase(set.begin(), std::next(set.begin(), index(set.size())));
        case 4:
            // The source is a Members set even when the target is Loose, so nodes contained
            // elsewhere are copied into both kinds of set.
            return set.copyContents(of(pick(w.nodes)).members);
        case 5:
            return set.getGenericInterface()->genericClear();
        case 6:
            return children.push_back(pick(w.nodes));
        default:
            if (children.size())
                children.erase(children.begin() + index(children.size() - 1));
        }
    }

    /// A new proxy of this model: a location map for an output's proxy table, a node for a
    /// set's, a define for a sequence slot.
    void addProxy() {
        lattix::ProxyId const id = proxyId(static_cast<unsigned>(w.proxyIds.size()));
        switch (in.byte() % 3) {
        case 0: {
            LocationMap const m = w.named(w.maps, LocationMap::create(w.model, {}));
            m->setFile(text());
            // The file name is set while the map is still an ordinary element. The identity is
            // recorded before the insertion, so that resolve can script this proxy even if the
            // insertion throws, as it does when no output was picked.
            lattix::test::makeProxy(m, id);
            w.proxyIds.push_back(id);
            return mapOf(pick(w.traceOutputs)).insert(m, lattix::COLLISION_RAISE);
        }
        case 1: {
            Node const n = w.named(w.nodes, makeNode(w.model));
            lattix::test::makeProxy(n, id);
            w.proxyIds.push_back(id);
            of(pick(w.nodes)).members.insert(n);
            return;
        }
        default: {
            Define const d = w.named(w.defines, Define::create(w.model, {}));
            lattix::test::makeProxy(d, id);
            w.proxyIds.push_back(id);
            return pick(w.commands)->getDefinesMutable().push_back(d);
        }
        }
    }

    void removeProxy() {
        // The element is picked from the whole pool, so it may be a proxy in the table, an
        // ordinary member or one that is not there at all.
        if (in.byte() % 2)
            return mapOf(pick(w.traceOutputs)).getGenericInterface()->genericRemove(pick(w.maps));
        of(pick(w.nodes)).members.getGenericInterface()->genericRemove(pick(w.nodes));
    }

    /// Scripts what a proxy resolves to; the next read that resolves uses it.
    void resolve() {
        if (w.proxyIds.empty())
            return;
        // Identities are not taken back on rollback, so one whose element is already dead can be
        // scripted too.
        lattix::ProxyId const& id = w.proxyIds[in.byte() % w.proxyIds.size()];
        lattix::test::Outcome outcome;
        switch (in.byte() % 6) {
        case 0:
            // The target's class is not matched to the proxy's, so a map's identity may resolve to
            // a node or a define, and the pick may be empty. The reading code has to cope with
            // such answers.
            outcome = lattix::test::Outcome::element(pick(w.maps));
            break;
        case 1:
            outcome = lattix::test::Outcome::element(pick(w.nodes));
            break;
        case 2:
            outcome = lattix::test::Outcome::element(pick(w.defines));
            break;
        case 3: {
            // Killing is not undone: only an element made in this scope is killed.
            LocationMap const m = w.named(w.maps, LocationMap::create(w.model, {}));
            m->setFile(text());
            outcome = lattix::test::Outcome::dead(m);
            break;
        }
        case 4:
            outcome = lattix::test::Outcome::stillProxy();
            break;
        default:
            outcome = lattix::test::Outcome::empty();
        }
        // The script belongs to the test hooks and not to the transaction, so rolling back does
        // not remove it. It also keeps a handle of its target until the entry point clears it.
        lattix::test::setResolution(w.model, id, outcome);
        if (in.byte() % 2)
            read();
    }

    /// Reads that resolve proxies.
    void read() {
        // The values read are thrown away. What counts is that resolving can replace proxies
        // inside the collections, which makes a read a change that rollback must undo.
        switch (in.byte() % 5) {
        case 0:
            pick(w.traceOutputs)->getLocationMapByFile();
            return;
        case 1:
            pick(w.traceOutputs)
                ->getPropertyValue(mp().tavro_internal_clang_TraceOutput_LocationMapByFile,
                                   ModelElement::Impl::PUBLIC_ACCESS);
            return;
        case 2:
            pick(w.commands)->getDefines().getAllValues();
            return;
        case 3:
            of(pick(w.nodes)).members.resolveAll();
            return;
        default:
            pick(w.linksAnalyses)->getInput();
        }
    }

    void destroy() {
        // The pick may already be dead, or contain other elements that die with it, so a rollback
        // may have to revive a whole tree with its links.
        ModelElement const e = anyElement();
        if (e.getImpl())
            e->destroy();
    }

    /// A nested transaction that commits, ends without commit, or is left by an exception;
    /// one that does not commit must give back the model as it found it.
    void nested(int depth) {
        if (depth >= MAX_DEPTH)
            return;
        // 0 commits, 1 leaves the scope without a commit and 2 throws.
        std::uint8_t const how = in.byte() % 3;
        int const count = in.byte() % 8;
        // Reference counts are left out, because the pools and the scripted resolutions keep
        // handles taken inside the scope after it has ended. A scope that commits needs no
        // snapshot; its changes are left for an outer scope to undo.
        Lines const before = how ? w.snapshot(false) : Lines();
        try {
            // Declared inside the try block, so that it has ended, and rolled back unless
            // committed, before the handler and the comparison run.
            lattix::Transaction t = w.model->beginTransaction(false);
            changes(depth + 1, count);
            if (how == 0)
                t.commit();
            else if (how == 2)
                throw Abandon();
        } catch (Abandon const&) {
        }
        if (how)
            expectSame(before, w.snapshot(false), "a nested transaction rolls back");
    }

    /// One change failing at a call point, inside a nested transaction that then rolls back.
    void failing(int depth) {
        if (depth >= MAX_DEPTH)
            return;
        Lines const before = w.snapshot(false);
        {
            lattix::Transaction t = w.model->beginTransaction(false);
            // Arms one of sixteen call points. A change that passes fewer points than that
            // completes normally, and the rollback is checked all the same.
            lattix::test::failAtPoint(in.byte() % 16);
            try {
                // Passing the depth limit keeps the change from opening a scope of its own. It is
                // called directly and so is not counted against the budget. An injected error is
                // mostly swallowed inside change itself.
                change(MAX_DEPTH);
            } catch (...) {
                lattix::test::clearFailures();
                throw;
            }
            // Disarmed while t is still open: a failure left armed could otherwise strike during
            // the rollback at the end of this block. The handler above does the same when an
            // exception leaves.
            lattix::test::clearFailures();
        }
        expectSame(before, w.snapshot(false), "a failed change rolls back");
    }

    World& w;
    fuzz::Reader& in;
    // The bound on work per input, used up across all depths and never refilled.
    int budget = MAX_OPERATIONS;
};

/// Committed before the input runs: two of each container, loose elements to move in, and
/// proxies waiting in an output's table, a node set and a command's defines.
void build(World& w) {
    // The whole starting model is made in one transaction that commits at the end, so the outer
    // rollback later has to stop exactly at this state.
    lattix::Transaction t = w.model->beginTransaction(false);
    for (int i = 0; i < 2; ++i) {
        CompileCommand const c = w.named(w.commands, CompileCommand::create(w.model, {}));
        c->setSrcFile(i ? u"b.c" : u"a.c");
        c->getIncludeDirsMutable().push_back(u"/inc");
        for (char16_t const* key : {u"A", u"B"}) {
            Define const d = w.named(w.defines, Define::create(w.model, {}));
            d->setKey(key);
            d->setValue(std::u16string(u"1"));
            c->getDefinesMutable().push_back(d);
        }
    }
    // Held by no command, so it can be moved in without leaving another container first.
    w.named(w.defines, Define::create(w.model, {}))->setKey(u"C");

    for (int i = 0; i < 3; ++i) {
        w.named(w.linksAnalyses, LinksAnalysis::create(w.model, {}));
        w.named(w.inputs, LinksInput::create(w.model, {}))
            ->getAllowedFilesMutable()
            .push_back(u"a.c");
        w.named(w.linksOutputs, LinksOutput::create(w.model, {}))->setLinks(u"old");
    }
    // The three analyses end up full, with an input only, and empty. One input and two outputs
    // stay loose, so setting a child covers a free child as well as one taken from another
    // analysis.
    w.linksAnalyses[0]->setInput(w.inputs[0]);
    w.linksAnalyses[0]->setOutput(w.linksOutputs[0]);
    w.linksAnalyses[1]->setInput(w.inputs[1]);

    for (int i = 0; i < 2; ++i) {
        TraceAnalysis const a = w.named(w.traceAnalyses, TraceAnalysis::create(w.model, {}));
        TraceOutput const o = w.named(w.traceOutputs, TraceOutput::create(w.model, {}));
        a->setOutput(o);
        for (char16_t const* file : {u"a.c", u"b.c"}) {
            LocationMap const m = w.named(w.maps, LocationMap::create(w.model, {}));
            m->setFile(file);
            m->getLocationMapMutable().insert(pairOf(static_cast<std::uint8_t>(8 * i + 1)),
                                              lattix::COLLISION_RAISE);
            o->getLocationMapByFileMutable().insert(m, lattix::COLLISION_RAISE);
        }
    }
    w.named(w.traceOutputs, TraceOutput::create(w.model, {}));
    // Two loose maps: a.c meets a key that both filled outputs already have, so inserting it there
    // needs a collision rule, while c.c is new to their ordinary entries. The output made just
    // before is empty and takes either.
    for (char16_t const* file : {u"a.c", u"c.c"})
        w.named(w.maps, LocationMap::create(w.model, {}))->setFile(file);

    for (int i = 0; i < 6; ++i)
        w.named(w.nodes, makeNode(w.model));
    // Node 0 contains nodes 1 and 2 through Members and node 4 through Children, and refers to
    // node 3 without containing it. Node 5 stays free.
    of(w.nodes[0]).members.insert(w.nodes[1]);
    of(w.nodes[0]).members.insert(w.nodes[2]);
    of(w.nodes[0]).loose.insert(w.nodes[3]);
    of(w.nodes[0]).children.push_back(w.nodes[4]);

    // Proxies, each with a scripted resolution set only by the input.
    LocationMap const pm = w.named(w.maps, LocationMap::create(w.model, {}));
    pm->setFile(u"c.c");
    Node const pn = w.named(w.nodes, makeNode(w.model));
    Define const pd = w.named(w.defines, Define::create(w.model, {}));
    for (ModelElement const& p : {ModelElement(pm), ModelElement(pn), ModelElement(pd)}) {
        // The identity is made from the size before it is added, so the map gets p0, the node p1
        // and the define p2.
        w.proxyIds.push_back(proxyId(static_cast<unsigned>(w.proxyIds.size())));
        lattix::test::makeProxy(p, w.proxyIds.back());
    }
    // Inserted only after they were turned into proxies, so the collections receive them as
    // proxies from the start.
    w.traceOutputs[0]->getLocationMapByFileMutable().insert(pm, lattix::COLLISION_RAISE);
    of(w.nodes[0]).members.insert(pn);
    w.commands[1]->getDefinesMutable().push_back(pd);
    // Without this commit the starting model itself would be rolled back when t ends.
    t.commit();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    // Both calls set up static metadata that the World's elements refer to, so they come before
    // it. Later inputs find it ready.
    mp();
    setMeta();
    World w;
    build(w);
    // Taken with reference counts, and together with the pool sizes below, so both describe the
    // same moment.
    Lines const before = w.snapshot(true);
    std::vector<std::size_t> const sizes = w.sizes();

    fuzz::Reader in(data, size);
    {
        // Never committed: leaving the block is what rolls back everything the input did, nested
        // commits included.
        lattix::Transaction t = w.model->beginTransaction(false);
        Run(w, in).changes(0, MAX_OPERATIONS);
    }
    // The scripts hold their targets; the elements made inside are dead now.
    lattix::test::clearResolutions();
    // Handles in new pool entries and in the sets of new nodes still point at old elements and
    // would raise their counts, so they are dropped before the second snapshot.
    w.forgetNewElements(sizes);
    expectSame(before, w.snapshot(true), "the transaction rolls back");

    // Sizes of zero empty all pools and unlink the nodes from build too, so that nodes which hold
    // each other do not survive the World.
    w.forgetNewElements(std::vector<std::size_t>(sizes.size(), 0));
    return 0;
}
