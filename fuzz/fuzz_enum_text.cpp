// The enumerations' three text forms: whatever text a form accepts names a value whose
// text reads back as the same value; a literal's decimal text reads back exactly; the
// Value side accepts what the enumeration side accepts and gives the same text.

#include "fuzz/FuzzSupport.hpp"

#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"
#include "tavro/internal/clang/values/EnumSerializers.hpp"

#include <exception>
#include <optional>

namespace {

using namespace tavro::internal::clang;
using lattix::meta::DefaultPropertySerializer;

// Runs a number and a text from the input through an enumeration's name, decimal and
// public-identifier serializers and checks that reading and writing agree. The first byte picks
// one of two enumerations. checkAll then tests the number as an enumeration value and hands the
// text to checkForm once per serializer, which compares the enumeration calls with the boxed Value
// calls. The Forms objects are static, so they are built when first needed and reused by later
// inputs.
template <class E> struct Forms {
    explicit Forms(lattix::meta::Enum const& e) : type(e), name(e), value(e), publicId(e) {}
    lattix::meta::Enum type;
    lattix::meta::EnumPropertySerializerAsName<E> name;
    lattix::meta::EnumPropertySerializerAsValue<E> value;
    lattix::meta::EnumPropertySerializerAsPublicId<E> publicId;
};

// Turns a refusal into an empty optional, so that acceptance can be compared like a value. An
// exception not derived from std::exception passes through.
template <class E>
std::optional<E> parsed(DefaultPropertySerializer<E> const& form, std::u16string const& text) {
    try {
        return form.parseEnumValue(text);
    } catch (std::exception const&) {
        return std::nullopt;
    }
}

template <class E>
void checkForm(DefaultPropertySerializer<E> const& form, lattix::meta::Enum const& type,
               std::u16string const& text, bool named) {
    std::optional<E> const e = parsed(form, text);
    std::optional<lattix::Value> boxed;
    try {
        boxed = form.parseValue(text, type);
    } catch (std::exception const&) {
    }
    fuzz::check(e.has_value() == boxed.has_value(),
                "the Value side accepts what the enumeration side accepts");
    if (!e)
        return;
    // The comparison goes by value and not against the input text, so a form may accept another
    // spelling than the one it writes.
    std::u16string const again = form.serializeEnumValue(*e);
    fuzz::check(!named || !again.empty(), "an accepted name belongs to a literal");
    fuzz::check(parsed(form, again) == e, "the text of an accepted value reads back as that value");
    // e is set here and boxed had to agree with it above, so boxed is read without another test.
    fuzz::check(form.serializeValue(*boxed) == again, "the Value side gives the same text");
}

template <class E> void checkAll(Forms<E>& f, fuzz::Reader& in) {
    std::int32_t const any = static_cast<std::int32_t>(in.u32());
    // The number may belong to no literal. The name form then gives an empty text, which the
    // checks below use as the sign of that.
    E const e = static_cast<E>(any);
    std::u16string const name = f.name.serializeEnumValue(e);
    std::optional<E> const byValue = parsed<E>(f.value, f.value.serializeEnumValue(e));
    fuzz::check(byValue == (name.empty() ? std::nullopt : std::optional<E>(e)),
                "a literal's decimal text reads back, any other value's is refused");
    if (!name.empty()) {
        fuzz::check(parsed<E>(f.name, name) == e, "a literal's name reads back");
        fuzz::check(f.publicId.serializeEnumValue(e) == name,
                    "no literal has a public identifier of its own");
    }
    std::u16string const text = in.text16(24);
    checkForm<E>(f.name, f.type, text, true);
    checkForm<E>(f.value, f.type, text, false);
    checkForm<E>(f.publicId, f.type, text, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    static MetaPackageClangbridge_lattix& mp = *MetaPackageClangbridge_lattix::getInstance();
    static Forms<LanguageStandard> language(mp.tavro_internal_clang_LanguageStandard);
    static Forms<TraceLinkSupport> trace(mp.tavro_internal_clang_TraceLinkSupport);
    fuzz::Reader in(data, size);
    if (in.byte() % 2 == 0)
        checkAll(language, in);
    else
        checkAll(trace, in);
    return 0;
}
