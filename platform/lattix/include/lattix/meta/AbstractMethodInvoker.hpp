#pragma once

// The reflective call of one operation.

#include "lattix/ModelElement.hpp"
#include "lattix/Value.hpp"

#include <boost/optional.hpp>

#include <vector>

namespace lattix {
namespace meta {

class LATTIX_API AbstractMethodInvoker {
public:
    virtual ~AbstractMethodInvoker();
    virtual boost::optional<Value> invoke(ModelElement const& target,
                                          std::vector<Value> const& arguments) const = 0;
};

} // namespace meta
} // namespace lattix
