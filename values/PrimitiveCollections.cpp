// The compiled part of the collections of plain values and their explicit instances.

#include <stdexcept>
#include <string>

#include "lattix/meta/Impl.hpp"
#include "tavro/internal/clang/values/PrimitiveMap.hpp"
#include "tavro/internal/clang/values/PrimitiveSequence.hpp"
#include "tavro/internal/clang/values/PrimitiveSet.hpp"

namespace lattix::internal {

meta::Type primitiveStringType() {
    // Kept for the process; the framework's standard handle is filled first when empty.
    static meta::Type const type = tavro::internal::clang::values::standardStringType();
    return type;
}

// A null property, as a collection without one passes, counts as not unique.
bool isUniqueProperty(meta::Property::Impl const* property) {
    return property && property->isUnique();
}

// An empty handle gives an empty Type, which callers can test, instead of a null dereference.
meta::Type typeOfProperty(meta::Property const& property) {
    auto const* impl = property.getImpl();
    return impl ? impl->getType() : meta::Type();
}

// Called with "insert", 5 and 3, it reports "insert: index 5 is out of range for a sequence of 3
// values". The operation must not be null, because a std::string is built from it.
void throwIndexOutOfRange(char const* operation, std::uint64_t index, std::uint64_t size) {
    throw std::out_of_range(std::string(operation) + ": index " + std::to_string(index) +
                            " is out of range for a sequence of " + std::to_string(size) +
                            " values");
}

} // namespace lattix::internal

namespace lattix {

using tavro::internal::clang::CodeLocation;
using tavro::internal::clang::CodeLocationPair;
using tavro::internal::clang::LanguageStandard;
using tavro::internal::clang::TraceLinkSupport;
using tavro::internal::clang::UnalignedCodeLocation;

// Strings get the vector form only; no set of strings is instantiated here.
template class PrimitiveCollection<std::u16string, std::vector<std::u16string>>;
template class PrimitiveSequence<std::u16string>;

// Base classes are listed one by one because explicitly instantiating a derived class does not
// instantiate the members it inherits. The list has to agree with the extern declarations in the
// headers.
#define TAVRO_PRIMITIVE_INSTANCES(V)                                                               \
    template class PrimitiveCollection<V, std::vector<V>>;                                         \
    template class PrimitiveSequence<V>;                                                           \
    template class PrimitiveCollection<V, std::set<V>>;                                            \
    template class PrimitiveSetBase<V, std::set<V>>;                                               \
    template class PrimitiveSet<V>;

TAVRO_PRIMITIVE_INSTANCES(CodeLocation)
TAVRO_PRIMITIVE_INSTANCES(UnalignedCodeLocation)
TAVRO_PRIMITIVE_INSTANCES(CodeLocationPair)
TAVRO_PRIMITIVE_INSTANCES(LanguageStandard)
TAVRO_PRIMITIVE_INSTANCES(TraceLinkSupport)
#undef TAVRO_PRIMITIVE_INSTANCES

template class PrimitiveCollection<CodeLocationPair,
                                   std::map<UnalignedCodeLocation, CodeLocationPair>>;
// Also instantiates the nested Associative view, since a class's explicit instantiation covers its
// member classes.
template class PrimitiveAssociativeContainer<UnalignedCodeLocation, CodeLocationPair,
                                             std::map<UnalignedCodeLocation, CodeLocationPair>>;
// The container argument must be exactly the std::map that PrimitiveMap passes to its base;
// another comparator or allocator would name an unrelated class.
template class PrimitiveMapBase<UnalignedCodeLocation, CodeLocationPair,
                                std::map<UnalignedCodeLocation, CodeLocationPair>>;
template class PrimitiveMap<UnalignedCodeLocation, CodeLocationPair>;

} // namespace lattix
