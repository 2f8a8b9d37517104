#pragma once

// Test hooks: failure injection, scripted proxy resolution, element and model
// manipulation, and metamodel fixtures.

#include "lattix/Model.hpp"
#include "lattix/ModelElement.hpp"
#include "lattix/ProxyId.hpp"
#include "lattix/meta/Handles.hpp"
#include "lattix/test/Journal.hpp"

#include <boost/uuid/uuid.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace lattix {
namespace test {

/// Thrown by an injected failure without a thrower of its own.
class LATTIX_API InjectedFailure : public std::runtime_error {
public:
    explicit InjectedFailure(std::string const& what);
    ~InjectedFailure() override;
};

/// Makes the call of that kind throw, after skipping `skip` calls, before the
/// call takes effect. Default throw: InjectedFailure (std::system_error for Lock).
/// Sticky failures throw on every later call too.
LATTIX_API void failAt(Kind kind, unsigned skip = 0, std::function<void()> thrower = {},
                       bool sticky = false);
LATTIX_API void clearFailures();
/// Makes the call point at position `skip` (from 0, every kind counted) throw, as failAt.
LATTIX_API void failAtPoint(unsigned skip, std::function<void()> thrower = {});
/// Counts the call points passed from now on, of every kind, until pointsCounted.
LATTIX_API void countPoints();
/// The call points passed since countPoints; counting stops.
LATTIX_API unsigned pointsCounted();
/// The armed failure of kind, if any: skips, or throws (called through checkFailure).
LATTIX_API void fireFailure(Kind kind);
/// Throws when a failure is armed for kind (called by the framework); one relaxed
/// load while nothing is armed.
inline void checkFailure(Kind kind) {
    if (hookState.load(std::memory_order_relaxed) & HOOK_FAILURES)
        fireFailure(kind);
}

// Proxies.
LATTIX_API void makeProxy(ModelElement const& element, ProxyId const& id);
LATTIX_API void clearProxy(ModelElement const& element);

/// What resolving one ProxyId gives.
struct LATTIX_API Outcome {
    enum class What { Element, Empty, StillProxy, Throw };

    static Outcome element(ModelElement const& element);
    static Outcome empty();
    /// element, killed now.
    static Outcome dead(ModelElement const& element);
    static Outcome stillProxy();
    static Outcome throwing(std::function<void()> thrower = {});

    What what = What::Empty;
    ModelElement target;
    std::function<void()> thrower;
};

LATTIX_API void setResolution(Model const& model, ProxyId const& id, Outcome const& outcome);
LATTIX_API void clearResolutions();
LATTIX_API unsigned resolveCount();
LATTIX_API unsigned peekCount();
LATTIX_API void resetCounts();

// Elements and models.
/// A plain element of that class.
LATTIX_API ModelElement makeElement(Model const& model, meta::Class const& metaClass,
                                    boost::uuids::uuid const& id = boost::uuids::uuid());
/// Clears the alive flag, no upkeep.
LATTIX_API void kill(ModelElement const& element);
LATTIX_API std::int32_t refCount(ModelElement const& element);
LATTIX_API ModelElement containerOf(ModelElement const& element);
LATTIX_API meta::Property featureOf(ModelElement const& element);
LATTIX_API void setKeepDropWord(ModelElement const& element, std::uint64_t word);
/// Marks the model dead while handles remain.
LATTIX_API void killModel(Model const& model);
LATTIX_API void setDeferral(Model const& model, std::int32_t deferral);
/// When on, announcements outside a transaction throw.
LATTIX_API void strictTransactions(bool on);
LATTIX_API bool strictTransactions();

// Metamodel.
LATTIX_API void removeStandardType(std::u16string const& name);
LATTIX_API void restoreStandardTypes();
/// Empties the StandardTypes handles.
LATTIX_API void resetStandardTypeHandles();
/// A class in the registry model with that qualified name (its name the last part).
LATTIX_API meta::Class makeClass(std::string const& qualifiedName,
                                 meta::Class const& superclass = meta::Class());

struct PropertyOptions {
    bool composite = false;
    bool ordered = false;
    bool unique = false;
    std::uint32_t upper = 0xFFFFFFFFu;
    meta::Property qualifiedBy;
    bool crossModel = false;
};
/// A property owned by owner, its index the next free one. Its flags: many when
/// upper > 1, keyed when qualifiedBy is set.
LATTIX_API meta::Property makeProperty(meta::StructuredType const& owner,
                                       std::u16string const& name, meta::Type const& type,
                                       PropertyOptions const& options = PropertyOptions());
LATTIX_API void setPublicId(meta::EnumLiteral const& literal, std::u16string const& id);
LATTIX_API void setHostClassName(meta::Type const& type, std::string const& name);
/// Registry mutex and freezer.
LATTIX_API int maxDepth();
LATTIX_API void resetMaxDepth();
LATTIX_API int thawDepth();

} // namespace test
} // namespace lattix
