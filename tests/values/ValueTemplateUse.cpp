// One use of a lattix::Value member template, chosen by VALUE_TEMPLATE_USE (1 to 9, or 0
// for all of them). The suite compiles it with and without values/ValueBoxing.hpp: with
// the header every use compiles, without it none may.

#include "lattix/Value.hpp"
#include "tavro/internal/clang/CodeLocation.hpp"

#include <vector>

#ifdef WITH_VALUE_BOXING
#include "tavro/internal/clang/values/ValueBoxing.hpp"
#endif

#ifndef VALUE_TEMPLATE_USE
#define VALUE_TEMPLATE_USE 0
#endif
#define USES(n) (VALUE_TEMPLATE_USE == 0 || VALUE_TEMPLATE_USE == (n))

using tavro::internal::clang::CodeLocation;

void useValueTemplates(lattix::Value& v) {
#if USES(1)
    v.checkCompatible<unsigned long>();
#endif
#if USES(2)
    unsigned long cell = v.getValue<unsigned long>();
    (void)cell;
#endif
#if USES(3)
    v.deleter = &lattix::Value::genericDeleter<CodeLocation>;
#endif
#if USES(4)
    v.cloner = &lattix::Value::genericCloner<CodeLocation>;
#endif
#if USES(5)
    v.comparator = &lattix::Value::genericComparator<CodeLocation>;
#endif
#if USES(6)
    v.hasher = &lattix::Value::genericHasher<CodeLocation>;
#endif
#if USES(7)
    v.extractor = &lattix::Value::typeMapperBasedExtractor<std::vector<CodeLocation>>;
#endif
#if USES(8)
    bool single = lattix::Value::isSingleOfType<CodeLocation>(v);
    (void)single;
#endif
#if USES(9)
    CodeLocation location = lattix::Value::extractPayload<CodeLocation>(nullptr, v);
    (void)location;
#endif
}
