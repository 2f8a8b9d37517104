// Host arrays of any shape handed to the product as a script would: to the value
// marshalers' fromHxArray and toValueVector (and back through toHxArray), and as the
// argument cells of the methods and constructors of every class the package registers.
// Every call ends in a result or in an error of the library or the host, and afterwards
// no host array made for or by the call is left.

#include "fuzz/FuzzSupport.hpp"

#include <bedrock/core/except/IException.hpp>
#include <hx/HostError.hpp>
#include <hx/matrix/UniqueHx.hpp>
#include <hx/matrix/detail/noninlined/HxArrayApi.hpp>
#include <hx/test/Arrays.hpp>
#include <lattix/Value.hpp>
#include <lattix/hostif/Framework.hpp>
#include <lattix/hostif/TypeMarshalerRegistrar.hpp>
#include <lattix/meta/MetaRegistry.hpp>
#include <objsys/Class.hpp>
#include <objsys/Functions.hpp>
#include <objsys/MethodInfo.hpp>
#include <objsys/Package.hpp>
#include <objsys/Signature.hpp>
#include <objsys/test/Hooks.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

// Keeps a pool of owned host arrays, `made`, and takes up to eight steps on it, each building an
// array, sending one through a marshaler and back, or passing some to a method or constructor.
// Results join the pool, so later steps work on what earlier ones produced. Classes must be
// registered before the marshalers are looked up, and both must be done before the live arrays are
// counted, so that what the set-up keeps is not charged to the input. Calls run through answered,
// which separates permitted errors from others, and the pool is gone before the second count.
extern "C" void HLInitialize_clangbridge_lattix();

namespace {

namespace api = matrix::detail::noninlined::hx_array_api;

// makeArray picks from this list with a byte modulo 2, so it needs two entries, and a third would
// not be reached.
std::vector<std::string> const Enumerations = {"tavro.internal.clang.LanguageStandard",
                                               "tavro.internal.clang.TraceLinkSupport"};
std::vector<std::string> const ValueTypes = {
    "tavro.internal.clang.LanguageStandard", "tavro.internal.clang.TraceLinkSupport",
    "tavro.internal.clang.CodeLocation", "tavro.internal.clang.CodeLocationPair",
    "tavro.internal.clang.UnalignedCodeLocation"};

objsys::OBSInternedBase intern(std::string const& name) {
    return objsys::internal::makeInterned(name);
}

/// The package's classes, registered once for the whole run.
std::vector<objsys::OBSClass*> const& packageClasses() {
    // The static initializer runs the whole registration on the first call; later calls return the
    // same list.
    static std::vector<objsys::OBSClass*> const classes = [] {
        // The reset comes before anything is registered, and the framework package goes in ahead
        // of the package's own entry point. The classes are listed once the package is
        // initialized, then defined one by one before use.
        objsys::test::reset();
        lattix::hostif::registerFrameworkPackage();
        HLInitialize_clangbridge_lattix();
        objsys::OBSPackage* package =
            objsys::OBSPackage::getPackage(intern("tavro.internal.clang"));
        fuzz::check(package != nullptr, "the entry point registers the package");
        package->initialize();
        std::vector<objsys::OBSClass*> found = package->getClasses();
        for (objsys::OBSClass* cls : found)
            cls->define();
        return found;
    }();
    return classes;
}

std::vector<lattix::hostif::ValueMarshaler*> const& marshalers() {
    static std::vector<lattix::hostif::ValueMarshaler*> const found = [] {
        std::vector<lattix::hostif::ValueMarshaler*> all;
        for (std::string const& name : ValueTypes) {
            // The names are plain ASCII, so widening them character by character gives correct
            // UTF-16.
            lattix::meta::Type const type = lattix::meta::MetaRegistry::getInstance().getType(
                std::u16string(name.begin(), name.end()));
            lattix::hostif::ValueMarshaler* m = lattix::hostif::TypeMarshalerRegistrar::find(type);
            fuzz::check(m != nullptr, "every value type has its marshaler after load");
            all.push_back(m);
        }
        return all;
    }();
    return found;
}

/// One host array of any kind, shape and content taken off the input; nested up to
/// `depth` levels.
hxArray_tag* makeArray(fuzz::Reader& in, int depth) {
    // Rows run from 0 to 2 and columns from 0 to 3, so empty arrays occur and count is at most 6.
    // Bytes 5 and 7, for example, give a 2 by 3 array.
    std::size_t const rows = in.byte() % 3;
    std::size_t const cols = in.byte() % 4;
    std::size_t const count = rows * cols;
    switch (in.byte() % 11) {
    case 0: {
        hxArray_tag* a = api::hxCreateNumericMatrix(rows, cols, api::hxDOUBLE_CLASS, api::hxREAL);
        for (std::size_t i = 0; i < count; ++i) {
            // Copying raw bits reaches NaN, infinities and subnormal numbers. The following byte
            // keeps them if odd; otherwise a whole number from 0 to 69 is stored, which is
            // likelier to be accepted as a line or a count.
            std::uint64_t const bits = in.u64();
            double value;
            static_assert(sizeof value == sizeof bits, "a double is 64 bits");
            std::memcpy(&value, &bits, sizeof value);
            api::hxGetDoubles(a)[i] = in.byte() % 2 ? value : static_cast<double>(in.byte() % 70);
        }
        return a;
    }
    case 1: {
        hxArray_tag* a = api::hxCreateNumericMatrix(rows, cols, api::hxINT32_CLASS, api::hxREAL);
        for (std::size_t i = 0; i < count; ++i)
            api::hxGetInt32s(a)[i] = static_cast<std::int32_t>(in.smallOrAny());
        return a;
    }
    case 2: {
        hxArray_tag* a = api::hxCreateNumericMatrix(rows, cols, api::hxUINT64_CLASS, api::hxREAL);
        for (std::size_t i = 0; i < count; ++i)
            api::hxGetUint64s(a)[i] = in.smallOrAny();
        return a;
    }
    case 3:
        return api::hxCreateLogicalScalar(in.byte() % 2 != 0);
    case 4:
        return hx::test::makeCharArray(in.text16());
    case 5: {
        // Literal names are what the enumerations read; anything else is refused.
        static char16_t const* const names[] = {u"C90",
                                                u"CXX11",
                                                u"CXX17",
                                                u"CUDA_CUDA",
                                                u"INCLUDE_TRACE_LINKS",
                                                u"EXCLUDE_TRACE_LINKS",
                                                u""};
        return api::hxCreateString_UTF16(names[in.byte() % 7]);
    }
    case 6: {
        // Owned while it is filled, since building an element can throw, and the half-filled cell
        // array must then still be destroyed.
        matrix::unique_hx a(api::hxCreateCellMatrix(rows, cols));
        for (std::size_t i = 0; i < count; ++i)
            if (depth > 0 && in.byte() % 4 != 0) {
                // The element stays owned here until hxSetCell has returned; releasing it earlier
                // would leak it if that call threw. Nesting ends at depth 0, where the condition
                // above skips every cell.
                matrix::unique_hx element(makeArray(in, depth - 1));
                api::hxSetCell(a.get(), i, element.get());
                element.release();
            }
        return a.release();
    }
    case 7: {
        matrix::unique_hx a(api::hxCreateStructMatrix(rows, cols, {"Line", "SrcFile"}));
        for (std::size_t i = 0; i < count; ++i)
            if (depth > 0 && in.byte() % 2 != 0) {
                // At most one of the two fields is set per struct element, so no field value put
                // in earlier is overwritten and lost.
                char const* field = in.byte() % 2 ? "Line" : "SrcFile";
                matrix::unique_hx value(makeArray(in, depth - 1));
                api::hxSetField(a.get(), i, field, value.get());
                value.release();
            }
        return a.release();
    }
    case 8: {
        hxArray_tag* a = api::hxCreateStringMatrix(rows, cols);
        for (std::size_t i = 0; i < count; ++i)
            api::hxSetStringElement(a, i, in.byte() % 2 ? std::u16string(u"CXX14") : in.text16(6));
        return a;
    }
    case 9: {
        // This array is not released after the call below, so it is destroyed here whether that
        // call returns or throws. Its integers are arbitrary and may match no literal.
        matrix::unique_hx values(
            api::hxCreateNumericMatrix(rows, cols, api::hxINT32_CLASS, api::hxREAL));
        for (std::size_t i = 0; i < count; ++i)
            api::hxGetInt32s(values.get())[i] = static_cast<std::int32_t>(in.smallOrAny());
        return obCreateBuiltinBasedArrayFromUnderlyingArray(intern(Enumerations[in.byte() % 2]),
                                                            values.get());
    }
    default: {
        std::string const& cls = ValueTypes[in.byte() % ValueTypes.size()];
        if (in.byte() % 2)
            return obCreateOBJSYSEmpty(intern(cls));
        // The argument is built even when the call below passes a count of zero, and it stays
        // owned here in both cases.
        matrix::unique_hx argument(api::hxCreateDoubleScalar(static_cast<double>(in.byte() % 64)));
        hxArray_tag* args[] = {argument.get()};
        return obConstructObjectWithClient(intern(cls), in.byte() % 2, args,
                                           objsys::test::defaultClient());
    }
    }
}

/// Runs `action`; errors of the library and of the host are answers too.
template <class F> void answered(F const& action) {
    try {
        action();
    } catch (bedrock::core::except::IException const&) {
    } catch (hx::HostError const&) {
    } catch (...) {
        // Reached by whatever is neither of the two error types above, a standard exception
        // outside them included.
        fuzz::check(false, "a call ends in a result or an error of the library or the host");
    }
}

void marshal(fuzz::Reader& in, std::vector<matrix::unique_hx>& made) {
    lattix::hostif::ValueMarshaler& m = *marshalers()[in.byte() % marshalers().size()];
    // This is the array's own address and not a reference into the vector, so it stays valid when
    // push_back below reallocates the pool. An empty pool gives a null argument.
    hxArray_tag* given = made.empty() ? nullptr : made[in.byte() % made.size()].get();
    answered([&] {
        if (in.byte() % 2) {
            lattix::Value const value = m.fromHxArray(given);
            made.push_back(matrix::from_hostlang(m.toHxArray(value)));
        } else {
            std::vector<lattix::Value> const values = m.toValueVector(given);
            made.push_back(matrix::from_hostlang(m.fromValueVector(values)));
        }
    });
}

void callMethod(fuzz::Reader& in, std::vector<matrix::unique_hx>& made) {
    objsys::OBSClass* cls = packageClasses()[in.byte() % packageClasses().size()];
    auto const& methods = cls->getBuilder().getMethods();
    if (methods.empty())
        return;
    objsys::OBSMethodInfo* method = methods[in.byte() % methods.size()];
    objsys::OBSMethodSignature const& signature = *method->getMethodSignature();
    std::vector<hxArray_tag*> arrays;
    std::vector<objsys::OBSValue> cells;
    // The count runs from 0 to one more than the signature declares, so missing and surplus
    // arguments both occur: two declared inputs give 0 to 3.
    int const nIn = static_cast<int>(in.byte() % (signature.getInputTypes().size() + 2));
    for (int i = 0; i < nIn; ++i) {
        bool const none = made.empty() || in.byte() % 4 == 0;
        hxArray_tag* a = none ? nullptr : made[in.byte() % made.size()].get();
        arrays.push_back(a);
        // A surplus argument has no declared type, hence the bound check before the type is read.
        // A raw position gets a number in its cell, while the array picked for it still goes into
        // `arrays` for the constructor path.
        bool const raw = static_cast<std::size_t>(i) < signature.getInputTypes().size() &&
                         objsys::travelsRaw(signature.getInputTypes()[i]);
        cells.push_back(raw ? objsys::OBSValue::fromRaw(in.smallOrAny())
                            : objsys::OBSValue::fromArray(a));
    }
    // A constructor is recognised by bearing the short name of its class.
    if (std::string(method->getName()) == cls->getShortName()) {
        // A constructor: the host makes the object under construction and passes only
        // arrays it has.
        arrays.erase(std::remove(arrays.begin(), arrays.end(), nullptr), arrays.end());
        answered([&] {
            made.push_back(matrix::from_hostlang(
                obConstructObjectWithClient(cls->getInternedName(), static_cast<int>(arrays.size()),
                                            arrays.data(), objsys::test::defaultClient())));
        });
        return;
    }
    std::size_t const outputs = signature.getOutputTypes().size();
    // The extra slot gives the call somewhere to write even when the signature declares no
    // outputs.
    std::vector<objsys::OBSValue> out(outputs + 1);
    int nOut = static_cast<int>(in.byte() % (outputs + 1));
    bool const nullOut = in.byte() % 8 == 0;
    answered([&] {
        method->invoke(objsys::test::defaultClient(), nOut, nullOut ? nullptr : out.data(), nIn,
                       cells.data());
    });
    // With no output cells passed, nothing was handed back to take over.
    if (nullOut)
        return;
    // With nOut 0 the first declared output is still collected, because a call may return one
    // value unasked. This also runs after a failed call, so that an array already written to a
    // cell finds an owner. Raw outputs are numbers and need none.
    for (std::size_t i = 0; i < outputs && static_cast<int>(i) < std::max(nOut, 1); ++i)
        if (!objsys::travelsRaw(signature.getOutputTypes()[i]))
            made.push_back(matrix::from_hostlang(out[i].asArray()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    // Called for their set-up alone; the results are fetched again where they are used.
    packageClasses();
    marshalers();
    objsys::test::clearLog(); // the host logs every construction; keep the run's memory flat
    // The baseline for the leak check, taken after the set-up so that arrays held for the whole
    // run are part of it.
    std::size_t const start = hx::test::liveArrayCount();
    {
        fuzz::Reader in(data, size);
        std::vector<matrix::unique_hx> made;
        for (int i = 0; i < 8 && !in.empty(); ++i) {
            switch (in.byte() % 3) {
            case 0:
                answered([&] { made.push_back(matrix::from_hostlang(makeArray(in, 2))); });
                break;
            case 1:
                marshal(in, made);
                break;
            default:
                callMethod(in, made);
                break;
            }
        }
    }
    // The pool went out of scope with the block above, so a count over the baseline means that a
    // call kept or lost an array.
    fuzz::check(hx::test::liveArrayCount() == start, "every host array made is destroyed");
    return 0;
}
