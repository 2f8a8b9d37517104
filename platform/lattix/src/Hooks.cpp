/*
 * Resolves proxies from outcomes that tests script per model and proxy id, and gives tests handles
 * on otherwise internal state: liveness, reference counts, containment, strictness, metamodel
 * pieces. setResolution files an outcome under a model, and detail::resolve later finds it through
 * scriptedOutcome and turns it into an element, an empty handle, the proxy itself or an exception.
 * The scripts are keyed by raw model address, so a model that is deleted has to pass through
 * forgetModel. Scripts and counters share one ResolverState; the strict flag stands apart and is
 * read by the element notifications.
 */
#include "Detail.hpp"

#include <boost/uuid/uuid_io.hpp>

#include <atomic>
#include <map>
#include <mutex>

namespace lattix {
namespace {

using Script = std::vector<std::pair<ProxyId, test::Outcome>>;

/// Scripts and counters may be used from any thread; until a test scripts an outcome,
/// models leave without taking the lock. Handles are released outside the lock (a
/// release may delete a model, whose destructor forgets its scripts).
struct ResolverState {
    std::mutex mutex;
    std::map<Model::Impl const*, Script> scripts;
    std::atomic<bool> scripted{false};
    std::atomic<unsigned> resolves{0};
    std::atomic<unsigned> peeks{0};
};

ResolverState& resolver() {
    // Allocated once and not deleted, so a model destroyed during static destruction can still
    // call forgetModel on valid state.
    static auto* state = new ResolverState;
    return *state;
}

std::atomic<bool> g_strict{false};

/// The scripted outcome for id in model, copied out under the lock.
boost::optional<test::Outcome> scriptedOutcome(Model::Impl* model, ProxyId const& id) {
    auto& r = resolver();
    // Once set, the flag stays set, even after clearResolutions; from then on each lookup takes
    // the lock and may simply find nothing.
    if (!r.scripted.load(std::memory_order_acquire))
        return boost::none;
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.scripts.find(model);
    if (it == r.scripts.end())
        return boost::none;
    // setResolution replaces an entry whose id is already listed, so the first match is the sole
    // one.
    for (auto const& entry : it->second)
        if (entry.first == id)
            return entry.second;
    return boost::none;
}

/// A plain element of a given class, for fixtures.
class PlainElement : public ModelElement::Impl {
public:
    PlainElement(Model const& model, boost::uuids::uuid const& id, meta::Class const& metaClass)
        : ModelElement::Impl(model, id), m_class(metaClass) {}

    meta::Class const& getMetaClass() const override { return m_class; }

private:
    // Held by value because getMetaClass hands out a reference, which thus stays valid as long as
    // the element does.
    meta::Class m_class;
};

} // namespace

namespace detail {

// Picks the answer from the script if there is one, else falls back to the same answer as Empty.
// That answer depends on peek: for a proxy p without a script, a peek returns p unchanged, while a
// real resolution returns an empty handle. Scripted Element, StillProxy and Throw outcomes act
// alike for both.
ModelElement resolve(Model::Impl* model, ModelElement const& proxy, bool peek) {
    auto& r = resolver();
    (peek ? r.peeks : r.resolves).fetch_add(1, std::memory_order_relaxed);
    if (!proxy.getImpl() || !proxy->isProxy())
        return proxy;
    // A proxy that carries no id cannot match a script and gets the fallback.
    boost::optional<ProxyId> id = proxy->getProxyId();
    boost::optional<test::Outcome> outcome = id ? scriptedOutcome(model, *id) : boost::none;
    if (outcome) {
        switch (outcome->what) {
        case test::Outcome::What::Element:
            return outcome->target;
        case test::Outcome::What::Empty:
            return peek ? proxy : ModelElement();
        case test::Outcome::What::StillProxy:
            return proxy;
        case test::Outcome::What::Throw:
            // A thrower that returns normally does not cancel the failure; control goes on to the
            // InjectedFailure below.
            if (outcome->thrower)
                outcome->thrower();
            throw test::InjectedFailure("injected resolution failure");
        }
    }
    return peek ? proxy : ModelElement();
}

// Called by the model's destructor. Without it a new model allocated at the same address would
// inherit the old one's script.
void forgetModel(Model::Impl const* model) {
    auto& r = resolver();
    if (!r.scripted.load(std::memory_order_acquire))
        return;
    // Declared ahead of the lock so that it is destroyed after the unlock. The extracted node
    // holds element handles, and dropping them under the mutex could lead back into this function,
    // which would lock the same non-recursive mutex twice.
    decltype(r.scripts)::node_type gone;
    std::lock_guard<std::mutex> lock(r.mutex);
    gone = r.scripts.extract(model);
}

bool strict() {
    return g_strict.load(std::memory_order_relaxed);
}

} // namespace detail

namespace test {

void makeProxy(ModelElement const& element, ProxyId const& id) {
    ModelElement::Impl::Hooks::setProxy(element.getImpl(), id);
}

void clearProxy(ModelElement const& element) {
    ModelElement::Impl::Hooks::setProxy(element.getImpl(), boost::none);
}

Outcome Outcome::element(ModelElement const& element) {
    Outcome o;
    o.what = What::Element;
    o.target = element;
    return o;
}

Outcome Outcome::empty() {
    return Outcome();
}

// The element is killed here, while the outcome is being built, not when a resolution later
// returns it.
Outcome Outcome::dead(ModelElement const& element) {
    kill(element);
    return Outcome::element(element);
}

Outcome Outcome::stillProxy() {
    Outcome o;
    o.what = What::StillProxy;
    return o;
}

Outcome Outcome::throwing(std::function<void()> thrower) {
    Outcome o;
    o.what = What::Throw;
    o.thrower = std::move(thrower);
    return o;
}

void setResolution(Model const& model, ProxyId const& id, Outcome const& outcome) {
    auto& r = resolver();
    // Receives the outcome being replaced and, standing before the lock, releases its handle only
    // after the unlock.
    Outcome replaced;
    std::lock_guard<std::mutex> lock(r.mutex);
    // Set before the entry is in place, but under the mutex: a reader that sees true then waits
    // for the lock and finds the finished entry.
    r.scripted.store(true, std::memory_order_release);
    auto& list = r.scripts[model.getImpl()];
    for (auto& entry : list)
        if (entry.first == id) {
            replaced = std::move(entry.second);
            entry.second = outcome;
            return;
        }
    list.emplace_back(id, outcome);
}

void clearResolutions() {
    // Takes over the whole map; the inner block ends the lock first, and the handles are released
    // when the function returns.
    std::map<Model::Impl const*, Script> gone;
    {
        auto& r = resolver();
        std::lock_guard<std::mutex> lock(r.mutex);
        gone.swap(r.scripts);
    }
}

unsigned resolveCount() {
    return resolver().resolves.load(std::memory_order_relaxed);
}
unsigned peekCount() {
    return resolver().peeks.load(std::memory_order_relaxed);
}

// Two separate stores, so a resolution running on another thread may be counted between them.
void resetCounts() {
    resolver().resolves.store(0, std::memory_order_relaxed);
    resolver().peeks.store(0, std::memory_order_relaxed);
}

ModelElement makeElement(Model const& model, meta::Class const& metaClass,
                         boost::uuids::uuid const& id) {
    // Construction registers the element, which throws if the model is gone or frozen, or if a
    // live element has the same id. Registration also takes a reference for the model, so the
    // element outlives the returned handle. A nil id is replaced by a new one.
    return ModelElement(new PlainElement(model, id, metaClass));
}

void kill(ModelElement const& element) {
    if (element.getImpl())
        ModelElement::Impl::Hooks::kill(element.getImpl());
}

// The caller's own handle is part of the count; a null handle gives 0.
std::int32_t refCount(ModelElement const& element) {
    return element.getImpl() ? element->getRefCount() : 0;
}

// Reads the stored container as it is, so a container that is a proxy comes back unresolved and no
// resolution is counted.
ModelElement containerOf(ModelElement const& element) {
    return element.getImpl() ? element->basicContainer() : ModelElement();
}

meta::Property featureOf(ModelElement const& element) {
    return element.getImpl() ? element->containmentFeature() : meta::Property();
}

void setKeepDropWord(ModelElement const& element, std::uint64_t word) {
    if (element.getImpl())
        ModelElement::Impl::Hooks::setKeepDropWord(element.getImpl(), word);
}

void killModel(Model const& model) {
    if (model.getImpl())
        model.getImpl()->kill();
}

// Reaches the wanted depth through the same suspend and resume calls that ResolutionSuspender
// makes, rereading the depth after each one.
void setDeferral(Model const& model, std::int32_t deferral) {
    Model::Impl* m = model.getImpl();
    while (m->getProxyResolutionDeferral() < deferral)
        m->suspendProxyResolution();
    while (m->getProxyResolutionDeferral() > deferral)
        m->resumeProxyResolution();
}

void strictTransactions(bool on) {
    g_strict.store(on, std::memory_order_relaxed);
}
bool strictTransactions() {
    return g_strict.load(std::memory_order_relaxed);
}

void removeStandardType(std::u16string const& name) {
    meta::MetaRegistry::getInstance().removeStandardType(name);
}
void restoreStandardTypes() {
    meta::MetaRegistry::getInstance().restoreStandardTypes();
}

void resetStandardTypeHandles() {
    meta::StandardTypes::integerMeta = meta::PrimitiveType();
    meta::StandardTypes::uinteger64Meta = meta::PrimitiveType();
    meta::StandardTypes::stringMeta = meta::PrimitiveType();
}

meta::Class makeClass(std::string const& qualifiedName, meta::Class const& superclass) {
    // Must come before the thawer: locals die in reverse order, so the Freeze event that the
    // thawer's end may note still falls into the quiet stretch.
    detail::Quiet quiet;
    auto& registry = meta::MetaRegistry::getInstance();
    Model::Thawer thawer = registry.getFreezer().thaw();
    // Without a dot rfind gives npos, and npos + 1 wraps to 0, so the whole name is taken; "a.b.C"
    // gives "C".
    std::string name = qualifiedName.substr(qualifiedName.rfind('.') + 1);
    meta::Class c =
        meta::AbstractMetaPackage().createClass(detail::utf16(name), qualifiedName, false,
                                                detail::uuidText(ElementImpl::generateNewUuid()));
    // An empty superclass handle puts the class directly under ModelElement.
    c->setSuperclass(superclass.getImpl() ? superclass : ModelElement::metaClass());
    return c;
}

meta::Property makeProperty(meta::StructuredType const& owner, std::u16string const& name,
                            meta::Type const& type, PropertyOptions const& options) {
    detail::Quiet quiet;
    auto& registry = meta::MetaRegistry::getInstance();
    Model::Thawer thawer = registry.getFreezer().thaw();
    meta::AbstractMetaPackage package;
    // With upper 5 and no qualifier the flags are VF_MANY alone; with upper 1 and a qualifier they
    // are VF_KEYED alone.
    ValueFlags flags((options.upper > 1 ? VF_MANY : 0) |
                     (options.qualifiedBy.getImpl() ? VF_KEYED : 0));
    meta::Property p = package.createProperty(name, flags, options.composite,
                                              detail::uuidText(ElementImpl::generateNewUuid()));
    p->setOwningType(owner);
    p->setType(type);
    p->setUpper(options.upper);
    p->setIsOrdered(options.ordered);
    p->setIsUnique(options.unique);
    // Goes with VF_KEYED above: both depend on the same test, so a keyed property has its
    // qualifier set.
    if (options.qualifiedBy.getImpl())
        p->setQualifiedBy(options.qualifiedBy);
    p->setCrossModelRestricted(options.crossModel);
    package.setPropertyIndex(p, static_cast<std::int32_t>(owner->getOwnedProperties().size()));
    return p;
}

void setPublicId(meta::EnumLiteral const& literal, std::u16string const& id) {
    literal->setPublicId(id);
}

void setHostClassName(meta::Type const& type, std::string const& name) {
    type->setHostClassName(name);
}

int maxDepth() {
    return meta::MetaRegistry::getInstance().getMutex().maxDepth();
}
void resetMaxDepth() {
    meta::MetaRegistry::getInstance().getMutex().resetMaxDepth();
}
int thawDepth() {
    return meta::MetaRegistry::getInstance().getFreezer().thawDepth();
}

} // namespace test
} // namespace lattix
