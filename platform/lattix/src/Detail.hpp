#pragma once

// Internals shared by the stand-in's sources.

#include "lattix/lattix.hpp"
#include "lattix/test/Hooks.hpp"
#include "lattix/test/Journal.hpp"

#include <new>
#include <string>

namespace lattix {
namespace detail {

/// Records one journal event when it goes out of scope. While the journal is off it
/// builds nothing: the event is constructed only when it will be recorded.
class Note {
public:
    explicit Note(test::Kind kind) : m_on(test::Journal::isEnabled()) {
        if (m_on) {
            new (&m_event) test::Event;
            m_event.kind = kind;
        }
    }
    Note(Note const&) = delete;
    Note& operator=(Note const&) = delete;
    ~Note() {
        if (m_on) {
            record();
            m_event.~Event();
        }
    }

    Note& model(Model::Impl const* m) {
        if (m_on)
            m_event.model = m;
        return *this;
    }
    Note& element(ElementImpl const* e) {
        if (m_on)
            m_event.element = e;
        return *this;
    }
    Note& other(ElementImpl const* e) {
        if (m_on)
            m_event.other = e;
        return *this;
    }
    Note& collection(AbstractOwnedCollection const* c) {
        if (m_on)
            m_event.collection = c;
        return *this;
    }
    Note& property(meta::Property const& p) {
        if (m_on)
            m_event.property = p.getImpl();
        return *this;
    }
    Note& property(meta::Property::Impl const* p) {
        if (m_on)
            m_event.property = p;
        return *this;
    }
    Note& index(std::uint64_t i) {
        if (m_on)
            m_event.index = i;
        return *this;
    }
    Note& depth(int d) {
        if (m_on)
            m_event.depth = d;
        return *this;
    }
    Note& flag(bool f) {
        if (m_on)
            m_event.flag = f;
        return *this;
    }
    Note& text(std::string t) {
        if (m_on)
            m_event.text = std::move(t);
        return *this;
    }
    Note& text(char const* t) {
        if (m_on)
            m_event.text = t;
        return *this;
    }
    /// Whether the event will be recorded (to skip building an expensive text).
    bool on() const { return m_on; }

private:
    void record();

    bool m_on;
    union {
        test::Event m_event;
    };
};

/// While one exists, nothing is journaled and no failure is injected (the
/// framework's own set-up work). Counted per thread only while a hook is on.
class Quiet {
public:
    Quiet();
    Quiet(Quiet const&) = delete;
    Quiet& operator=(Quiet const&) = delete;
    ~Quiet();
    static bool active();

private:
    bool m_counted;
};

/// Fails an armed injection of kind, then records the event; in that order.
void checkAndNote(test::Kind kind);

/// The registry's model implementation once the registry exists; else null.
Model::Impl* registryModel();
/// Adds a type created in the registry model to the registry's list.
void noteRegistryType(meta::Type::Impl* type);

/// The meta classes of the framework's own element kinds.
struct MetaClasses {
    meta::Class modelElement, model, type, structuredType, typedElement, package, cls, dataType,
        primitiveType, enumType, enumLiteral, property, operation, argument;
};
MetaClasses const& metaClasses();

/// The scripted resolver of a model.
ModelElement resolve(Model::Impl* model, ModelElement const& proxy, bool peek);
void forgetModel(Model::Impl const* model);

bool strict();

/// Drops every orchestrator's record of a deleted element.
void forgetElement(ModelElement::Impl const* element);

std::u16string utf16(std::string const& text);
std::string utf8(std::u16string const& text);
std::string uuidText(boost::uuids::uuid const& id);

[[noreturn]] void fail(FrameworkError::Code code, std::string const& what);

} // namespace detail

/// Reaches the element implementation's private state for the hooks.
struct ModelElement::Impl::Hooks {
    static Model::Impl* model(ModelElement::Impl const* e) { return e->m_model; }
    static void setProxy(ModelElement::Impl* e, boost::optional<ProxyId> const& id) {
        e->m_isProxy = bool(id);
        e->m_proxyId = id ? std::make_unique<ProxyId>(*id) : nullptr;
    }
    static void kill(ModelElement::Impl* e) { e->setAlive(false); }
    static ModelElement::Impl* container(ModelElement::Impl const* e) { return e->m_container; }
    static meta::Property::Impl* feature(ModelElement::Impl const* e) { return e->m_feature; }
    /// Held by its model: stays until destroyed or until its registration is undone.
    static bool registered(ModelElement::Impl const* e) { return e->m_registered; }
    /// An element of the registry's model, which is never deleted.
    static bool keptForever(ModelElement::Impl const* e) {
        return e->m_model && e->m_model == detail::registryModel();
    }
    static std::size_t& logSaved(ModelElement::Impl* e) { return e->m_logSaved; }
    static std::size_t& logRegistered(ModelElement::Impl* e) { return e->m_logRegistered; }
    static unsigned long containerIndex(ModelElement::Impl const* e) { return e->m_containerIndex; }
    static void setLink(ModelElement::Impl* e, ModelElement::Impl* container,
                        meta::Property const& feature, unsigned long index) {
        e->setContainerLink(container, feature, index);
    }
    /// Undoes a destruction: alive again and held by its model.
    static void revive(ModelElement::Impl* e) {
        e->setAlive(true);
        if (e->m_model && !e->m_registered) {
            e->m_registered = true;
            e->addRef();
        }
    }
    /// Undoes a creation: dead, uncontained, out of its model's index and released by
    /// it, and no longer naming the model (like the elements of a dead model).
    static void remove(ModelElement::Impl* e) {
        ModelElement keep(e);
        e->setAlive(false);
        e->setContainerLink(nullptr, meta::Property(), ModelElement::Impl::NO_INDEX);
        if (Model::Impl* model = e->m_model) {
            model->unregisterElement(e);
            model->releaseElement(e);
            e->m_model = nullptr;
        }
    }
    static void setKeepDropWord(ModelElement::Impl* e, std::uint64_t w) {
        e->m_keepDropWord = w;
        e->m_hasKeepDropWord = true;
    }
};

} // namespace lattix
