#pragma once

// Identities of proxies.

#include <boost/optional.hpp>

#include <string>

namespace lattix {

/// Two strings that together identify an element.
struct ElementId {
    std::u16string first;
    std::u16string second;
};

inline bool operator==(ElementId const& a, ElementId const& b) {
    return a.first == b.first && a.second == b.second;
}
inline bool operator!=(ElementId const& a, ElementId const& b) {
    return !(a == b);
}

/// The identity of a proxy; otherModel is set when it refers into another model.
struct ProxyId {
    ElementId id;
    boost::optional<std::u16string> otherModel;
};

inline bool operator==(ProxyId const& a, ProxyId const& b) {
    return a.id == b.id && a.otherModel == b.otherModel;
}
inline bool operator!=(ProxyId const& a, ProxyId const& b) {
    return !(a == b);
}

} // namespace lattix
