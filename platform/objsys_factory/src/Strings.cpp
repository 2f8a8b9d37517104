#include "Detail.hpp"

#include "hx/matrix/detail/noninlined/HxArrayApi.hpp"
#include "objsys/factory/Strings.hpp"
#include "objsys/factory/test/Hooks.hpp"

namespace api = matrix::detail::noninlined::hx_array_api;

namespace objsys::factory {

namespace {

struct ErrorSwitch {
    bool errorsReturn = false;
    std::vector<test::ErrorCall> calls;

    static ErrorSwitch& get() {
        static ErrorSwitch* instance = [] {
            // Installing the hooks on first use ensures that a reset reaches this log even if no
            // binding was ever made.
            installHooks();
            return new ErrorSwitch; // never deleted: usable at exit
        }();
        return *instance;
    }
};

} // namespace

void resetStrings() {
    ErrorSwitch& s = ErrorSwitch::get();
    s.errorsReturn = false;
    s.calls.clear();
}

std::u16string extractString(hxArray_tag const* array) {
    if (api::hxIsChar(array)) {
        return std::u16string(api::hxGetChars(array), api::hxGetNumberOfElements(array));
    }
    if (api::hxGetClassID(array) == api::hxSTRING_CLASS && api::hxGetNumberOfElements(array) == 1) {
        return api::hxGetStringElement(array, 0);
    }
    fail("objsys:factory:MustBeText",
         std::string("text expected, not ") +
             (array == nullptr ? "nothing" : api::hxGetClassName(array)));
}

bool isStringVector(hxArray_tag const* array) {
    if (api::hxGetClassID(array) != api::hxSTRING_CLASS) {
        return false;
    }
    std::size_t const* dims = api::hxGetDimensions(array);
    // Counts the dimensions above 1: 1x5, 5x1 and 1x1x4 have one and pass, 1x0 has none and
    // passes, 2x3 has two and fails.
    std::size_t longDims = 0;
    for (std::size_t i = 0; i < api::hxGetNumberOfDimensions(array); ++i) {
        if (dims[i] > 1) {
            ++longDims;
        }
    }
    return longDims <= 1;
}

std::vector<std::u16string> extractFromStringVector(hxArray_tag const* array) {
    // Only the class is checked, not the shape: a 2x3 array gives six strings and an empty one
    // gives an empty list.
    if (api::hxGetClassID(array) != api::hxSTRING_CLASS) {
        fail("objsys:factory:MustBeText", "a string array expected");
    }
    std::vector<std::u16string> texts;
    std::size_t const n = api::hxGetNumberOfElements(array);
    texts.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        texts.push_back(api::hxGetStringElement(array, i));
    }
    return texts;
}

MustBeStringError::MustBeStringError(int index)
    : hx::HostError("objsys:factory:MustBeString",
                    "element " + std::to_string(index) + " must be text"),
      m_index(index) {}

MustBeStringError::~MustBeStringError() = default;

void errorMustBeCellArray() {
    ErrorSwitch& s = ErrorSwitch::get();
    // Logged before the switch is looked at, so calls that throw are recorded too.
    s.calls.push_back(test::ErrorCall{"objsys:factory:MustBeCellArray", -1});
    if (!s.errorsReturn) {
        fail("objsys:factory:MustBeCellArray", "a cell array or a string vector expected");
    }
}

void errorMustBeString(int index) {
    ErrorSwitch& s = ErrorSwitch::get();
    s.calls.push_back(test::ErrorCall{"objsys:factory:MustBeString", index});
    if (!s.errorsReturn) {
        // The derived type carries the index to the catcher: for index 2 the text reads "element 2
        // must be text" and `index()` answers 2.
        throw MustBeStringError(index);
    }
}

namespace test {

void errorsReturn(bool on) {
    ErrorSwitch::get().errorsReturn = on;
}

std::vector<ErrorCall> const& errorCalls() {
    return ErrorSwitch::get().calls;
}

} // namespace test

} // namespace objsys::factory
