#pragma once

// Shared test support: a model with named nodes, the journal rendered as short lines, and
// a matcher for raised messages.

#include "tests/collections/Fixture.hpp"

#include "tavro/internal/clang/messages/Exception.hpp"
#include "tavro/internal/clang/messages/Messages.hpp"

#include <lattix/test/Hooks.hpp>
#include <lattix/test/Journal.hpp>

#include "tests/messages/ExpectMessage.hpp"
#include "tests/platform/lattix/JournalOn.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace lattix {
/// Handles print as their implementation's address.
inline void PrintTo(ModelElement const& e, std::ostream* os) {
    *os << static_cast<void const*>(e.getImpl());
}
} // namespace lattix

namespace fixture {

using Sequence = lattix::ElementSequence<Node>;
using Lines = std::vector<std::string>;
using tavro_test::expectMessage;
using tavro_test::LATTIX_MESSAGES;

inline lattix::GenericSequenceInterface& viewOf(Sequence& s) {
    return *static_cast<lattix::GenericSequenceInterface*>(s.getGenericInterface());
}

/// A model and the nodes a test names. Every node is unlinked at the end, so that the
/// handles the nodes hold of each other (owner and Back) end with the test.
class Nodes : private lattix_test::JournalOn, public ::testing::Test {
public:
    void SetUp() override {
        meta();
        lattix::test::clearResolutions();
        lattix::test::clearFailures();
        lattix::test::resetCounts();
        lattix::test::Journal::clear();
    }

    void TearDown() override {
        for (auto& entry : named)
            entry.second.impl()->unlink();
        lattix::test::clearResolutions();
        lattix::test::clearFailures();
    }

    /// A new node under `name`, of class test.Base unless said otherwise.
    Node node(std::string const& name, lattix::meta::Class const& cls = meta().base) {
        Node n = Node::create(model, cls);
        named[name] = n;
        return n;
    }

    /// A node that is a proxy under `id` (its second part `name`), in this model.
    Node proxy(std::string const& name, bool otherModel = false) {
        Node p = node(name);
        lattix::test::makeProxy(p, proxyId(name, otherModel));
        return p;
    }

    static lattix::ProxyId proxyId(std::string const& name, bool otherModel = false) {
        lattix::ProxyId id{{u"m", std::u16string(name.begin(), name.end())}, boost::none};
        if (otherModel)
            id.otherModel = std::u16string(u"elsewhere");
        return id;
    }

    /// Makes resolving the proxy `name` give `outcome`.
    void resolves(std::string const& name, lattix::test::Outcome const& outcome,
                  bool otherModel = false) {
        lattix::test::setResolution(model, proxyId(name, otherModel), outcome);
    }

    std::string nameOf(void const* impl) const {
        if (impl == nullptr)
            return "-";
        for (auto const& entry : named) {
            if (entry.second.getImpl() == impl)
                return entry.first;
        }
        return "?";
    }

    /// The names of the handles, in order.
    template <class Handles> Lines names(Handles const& handles) const {
        Lines r;
        for (lattix::ModelElement const& h : handles)
            r.push_back(nameOf(h.getImpl()));
        return r;
    }

    /// The container of each named node, as "node:container" lines, for the nodes given.
    Lines containers(std::vector<std::string> const& which) const {
        Lines r;
        for (std::string const& n : which) {
            r.push_back(n + ":" + nameOf(lattix::test::containerOf(named.at(n)).getImpl()));
        }
        return r;
    }

    /// The journal of the collection operations, upkeep calls and resolutions, one line per
    /// event: the kind and the named elements it concerns.
    Lines journal() const {
        using lattix::test::Kind;
        static std::vector<Kind> const shown = {Kind::NotifyModifying,
                                                Kind::OpOpen,
                                                Kind::Modifying,
                                                Kind::OpCommit,
                                                Kind::OpEnd,
                                                Kind::SetContainedByThis,
                                                Kind::MovedOut,
                                                Kind::BasicSetContainer,
                                                Kind::BasicSetUncontained,
                                                Kind::InverseAddThis,
                                                Kind::InverseRemoveThis,
                                                Kind::InverseContainsThis,
                                                Kind::BasicAdd,
                                                Kind::BasicRemove,
                                                Kind::BasicClear,
                                                Kind::BasicCopyValues,
                                                Kind::Resolve,
                                                Kind::Peek,
                                                Kind::ModelResolve};
        Lines r;
        for (lattix::test::Event const& e : lattix::test::Journal::events()) {
            if (std::find(shown.begin(), shown.end(), e.kind) == shown.end())
                continue;
            // The collections only ever clear a container link; setting one is the
            // framework's own step inside SetContainedByThis.
            if (e.kind == Kind::BasicSetContainer && e.other)
                continue;
            std::string line = lattix::test::kindName(e.kind);
            if (scopeKinds(e.kind)) {
                r.push_back(line);
                continue;
            }
            std::string const a = e.element ? nameOf(e.element) : "";
            std::string const b = e.other ? nameOf(e.other) : "";
            if (!a.empty() || !b.empty())
                line += " " + a + (b.empty() ? "" : "," + b);
            r.push_back(line);
        }
        return r;
    }

    /// Scope events name the collection's owner only; they are shown by kind.
    static bool scopeKinds(lattix::test::Kind k) {
        using lattix::test::Kind;
        return k == Kind::OpOpen || k == Kind::Modifying || k == Kind::OpCommit || k == Kind::OpEnd;
    }

    lattix::Model model = lattix::Model::create(u"m");
    std::map<std::string, Node> named;
};

/// The nodes most tests start from: an owner o, plain nodes a and b, and a proxy p.
class OwnerNodes : public Nodes {
public:
    void SetUp() override {
        Nodes::SetUp();
        o = node("o");
        a = node("a");
        b = node("b");
        p = proxy("p");
    }

    Node o, a, b, p;
};

} // namespace fixture
