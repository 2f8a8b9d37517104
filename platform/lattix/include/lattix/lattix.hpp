#pragma once

// Everything of the model framework.

#include "lattix/AbstractOwnedCollection.hpp"
#include "lattix/Builder.hpp"
#include "lattix/ElementImpl.hpp"
#include "lattix/Fwd.hpp"
#include "lattix/Model.hpp"
#include "lattix/ModelElement.hpp"
#include "lattix/ProxyId.hpp"
#include "lattix/ReferenceCollection.hpp"
#include "lattix/ReflectiveDataType.hpp"
#include "lattix/SaturatedBloomFilter.hpp"
#include "lattix/Value.hpp"
#include "lattix/meta/AbstractMetaPackage.hpp"
#include "lattix/meta/AbstractMethodInvoker.hpp"
#include "lattix/meta/Handles.hpp"
#include "lattix/meta/Impl.hpp"
#include "lattix/meta/MetaRegistry.hpp"
#include "lattix/meta/Serializers.hpp"
#include "lattix/meta/StandardTypes.hpp"
#include "lattix/query/Query.hpp"
#include "lattix/services/hashers/LattixHasher.hpp"
