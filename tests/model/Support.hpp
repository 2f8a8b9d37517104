#pragma once

// Test support for the element classes: a model, the journal as short lines naming the
// elements a test registers, and a matcher for raised messages.

#include "tavro/internal/clang/CodeLocationPair.hpp"
#include "tavro/internal/clang/CompileCommand.hpp"
#include "tavro/internal/clang/Define.hpp"
#include "tavro/internal/clang/messages/Exception.hpp"
#include "tavro/internal/clang/messages/Messages.hpp"
#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"
#include "tavro/internal/clang/values/ValueBoxing.hpp"

#include <lattix/Model.hpp>
#include <lattix/ModelElement.hpp>
#include <lattix/ProxyId.hpp>
#include <lattix/meta/Impl.hpp>
#include <lattix/test/Hooks.hpp>
#include <lattix/test/Journal.hpp>

#include <boost/optional.hpp>

#include "tests/messages/ExpectMessage.hpp"
#include "tests/platform/lattix/JournalOn.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace boost {
/// Optional texts print as "none" or the text.
inline void PrintTo(optional<std::u16string> const& v, std::ostream* os) {
    if (!v)
        *os << "none";
    else
        ::testing::internal::UniversalPrint(*v, os);
}
} // namespace boost

namespace modeltest {

using namespace tavro::internal::clang;
using Lines = std::vector<std::string>;
using lattix::test::Kind;
using tavro_test::expectMessage;
using tavro_test::LATTIX_MESSAGES;
using tavro_test::TAVRO_FE;

inline MetaPackageClangbridge_lattix& mp() {
    return *MetaPackageClangbridge_lattix::getInstance();
}

/// A model, announcements outside a transaction refused, and names for the elements a test
/// wants to see in the journal.
class ModelTest : private lattix_test::JournalOn, public ::testing::Test {
public:
    void SetUp() override {
        mp();
        lattix::test::strictTransactions(true);
        lattix::test::clearFailures();
        lattix::test::clearResolutions();
        lattix::test::resetCounts();
        lattix::test::Journal::clear();
    }

    void TearDown() override {
        lattix::test::clearFailures();
        lattix::test::clearResolutions();
        lattix::test::strictTransactions(false);
    }

    /// Registers a name for the element's journal lines.
    template <class H> H const& name(std::string const& n, H const& h) {
        names[h.getImpl()] = n;
        return h;
    }

    CompileCommand command(std::string const& n = "cc") {
        return name(n, CompileCommand::create(model, boost::uuids::uuid()));
    }
    Define define(std::string const& n) {
        return name(n, Define::create(model, boost::uuids::uuid()));
    }

    /// Makes the element a proxy of this model.
    void makeProxy(lattix::ModelElement const& e, std::string const& id) {
        lattix::test::makeProxy(e, proxyId(id));
    }
    static lattix::ProxyId proxyId(std::string const& id) {
        return lattix::ProxyId{{u"m", std::u16string(id.begin(), id.end())}, boost::none};
    }

    std::string nameOf(void const* impl) const {
        if (!impl)
            return "-";
        auto const found = names.find(impl);
        return found == names.end() ? "?" : found->second;
    }

    /// The journal since the last clear, restricted to the kinds given: the kind, then the
    /// property index of an announcement, then the names of the elements concerned.
    Lines journal(std::vector<Kind> const& shown) const {
        Lines r;
        for (lattix::test::Event const& e : lattix::test::Journal::events()) {
            if (std::find(shown.begin(), shown.end(), e.kind) == shown.end())
                continue;
            std::string line = lattix::test::kindName(e.kind);
            if (e.kind == Kind::NotifyModifying)
                line += " " + std::to_string(e.index);
            if (e.kind == Kind::BaseCall)
                line += " " + e.text;
            if (e.element && e.kind != Kind::TxBegin && e.kind != Kind::TxCommit &&
                e.kind != Kind::TxAbort)
                line += " " + nameOf(e.element);
            if (e.other)
                line += "," + nameOf(e.other);
            r.push_back(line);
        }
        return r;
    }

    /// Transactions and announcements.
    Lines changes() const {
        return journal({Kind::TxBegin, Kind::TxCommit, Kind::TxAbort, Kind::NotifyModifying,
                        Kind::NotifyCreated});
    }

    /// One plain property: a write of the value it holds, a write of another value, and the
    /// index that the change announces.
    struct SetterCase {
        char const* property;
        std::string element; ///< the name of the element written
        std::function<void()> same;
        std::function<void()> other;
        unsigned long index;
    };

    /// Each case: writing the held value announces nothing; another value opens a
    /// transaction, announces its index once and commits; writing it again does nothing.
    void expectSettersSkipUnchanged(std::vector<SetterCase> const& cases) {
        for (SetterCase const& c : cases) {
            SCOPED_TRACE(c.property);
            lattix::test::Journal::clear();
            c.same();
            EXPECT_EQ(changes(), Lines{});
            c.other();
            EXPECT_EQ(
                changes(),
                (Lines{"TxBegin", "NotifyModifying " + std::to_string(c.index) + " " + c.element,
                       "TxCommit"}));
            lattix::test::Journal::clear();
            c.other();
            EXPECT_EQ(changes(), Lines{});
        }
    }

    /// Each case on a proxy: both writes raise "CannotModifyProxy" and announce nothing.
    void expectSettersRefuseProxy(std::vector<SetterCase> const& cases) {
        for (SetterCase const& c : cases) {
            SCOPED_TRACE(c.property);
            lattix::test::Journal::clear();
            expectMessage(c.same, LATTIX_MESSAGES, "CannotModifyProxy", {});
            expectMessage(c.other, LATTIX_MESSAGES, "CannotModifyProxy", {});
            EXPECT_EQ(changes(), Lines{});
        }
    }

    /// A new old-value store of `e` with the given changed bits set.
    static std::unique_ptr<lattix::ModelElement::Impl::Storage>
    store(lattix::ModelElement const& e, std::vector<unsigned long> const& bits) {
        std::unique_ptr<lattix::ModelElement::Impl::Storage> s(e->createStorage());
        for (unsigned long bit : bits)
            s->changedBits().set(bit);
        return s;
    }

    lattix::Model model = lattix::Model::create(u"m");
    std::map<void const*, std::string> names;
};

/// A pair at the unaligned position line:column whose aligned location starts at offset.
inline CodeLocationPair pairAt(std::uint64_t line, std::uint64_t column, std::uint64_t offset) {
    CodeLocationPair p;
    p.setUnalignedLocation(UnalignedCodeLocation().setLine(line).setColumn(column));
    CodeLocation aligned;
    aligned.setStartOffset(offset);
    p.setAlignedLocation(aligned);
    return p;
}

/// A string Value of the framework's String type.
inline lattix::Value text(std::u16string const& s) {
    return values::makeSingle(mp().tavro_internal_clang_CompileCommand_SrcFile->getType(), s);
}

/// A single Value of the type without a payload.
inline lattix::Value noPayload(lattix::meta::Type const& type) {
    lattix::Value v;
    v.type = type;
    v.kind = lattix::ValueMeta::KIND_SINGLE;
    return v;
}

inline lattix::ModelElement::Impl::ReflectionPrivateTag const& publicAccess() {
    return lattix::ModelElement::Impl::PUBLIC_ACCESS;
}

} // namespace modeltest
