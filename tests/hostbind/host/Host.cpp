#include "tests/hostbind/host/Host.hpp"

#include "bedrock/core/except/IException.hpp"
#include "tavro/internal/clang/messages/BaseMsgID.hpp"

#include <boost/uuid/uuid_io.hpp>
#include <br/i18n/Convert.hpp>
#include <hx/HostError.hpp>
#include <hx/matrix/detail/noninlined/HxArrayApi.hpp>
#include <hx/matrix/test/HxErrorLog.hpp>
#include <hx/test/Arrays.hpp>
#include <lattix/ModelElement.hpp>
#include <lattix/hostif/Framework.hpp>
#include <objsys/Class.hpp>
#include <objsys/ClassInfo.hpp>
#include <objsys/Functions.hpp>
#include <objsys/Interface.hpp>
#include <objsys/MethodInfo.hpp>
#include <objsys/PropInfo.hpp>
#include <objsys/Signature.hpp>
#include <objsys/TypeRepository.hpp>
#include <objsys/factory/basic/BindingRegistry.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace tavro::hosttest {

namespace api = matrix::detail::noninlined::hx_array_api;

namespace {

objsys::OBSInternedBase intern(std::string const& name) {
    return objsys::internal::makeInterned(name);
}

/// The script's misuse of the host, not something the binding raised.
[[noreturn]] void hostMisuse(std::string const& what) {
    // A std::logic_error matches neither of the first two handlers in caught(), so misuse shows up
    // there as kind Other, with this prefix in the text.
    throw std::logic_error("test host: " + what);
}

/// The interface of the array's first element, or null for an empty array.
objsys::OBSInterface* selfOf(Arr const& object) {
    if (api::hxIsEmpty(object.get()))
        return nullptr;
    return obsiGetArrayElement(object.get(), 0);
}

/// The raw cell of a script value given for a raw slot.
objsys::OBSValue rawCell(hxArray_tag const* value) {
    // A uint64 is read directly, so its 64 bits arrive unchanged. An empty one fails this test and
    // the next, and ends as misuse.
    if (api::hxGetClassID(value) == api::hxUINT64_CLASS && !api::hxIsEmpty(value))
        return objsys::OBSValue::fromRaw(api::hxGetUint64s(value)[0]);
    // Other numbers become signed 64-bit integers, so logical true gives 1. Only a scalar is
    // taken, even from a larger array.
    if ((api::hxIsNumeric(value) || api::hxIsLogical(value)) && !api::hxIsEmpty(value))
        return objsys::OBSValue::fromSigned(static_cast<std::int64_t>(api::hxGetScalar(value)));
    hostMisuse("a raw slot needs a number");
}

} // namespace

Arr& Arr::operator=(Arr&& other) noexcept {
    // Without this test, self-assignment would destroy the array and then store its dangling
    // pointer again.
    if (this != &other) {
        api::hxDestroyArray(array_);
        array_ = std::exchange(other.array_, nullptr);
    }
    return *this;
}

Arr::~Arr() {
    // Reached with null for a default, moved-from or released Arr.
    api::hxDestroyArray(array_);
}

Arr Arr::copy() const {
    return Arr(api::hxDuplicateArray(array_));
}

Arr const& Result::array(int i) const {
    // A raw output leaves an empty Arr in its slot, so asking for it as an array is misuse. The
    // reverse is not caught: u64() on an array output returns 0.
    if (i < 0 || i >= nOut || static_cast<std::size_t>(i) >= arrays.size() || !arrays[i])
        hostMisuse("no array output " + std::to_string(i));
    return arrays[i];
}

std::uint64_t Result::u64(int i) const {
    if (i < 0 || i >= nOut || static_cast<std::size_t>(i) >= raws.size())
        hostMisuse("no raw output " + std::to_string(i));
    return raws[i];
}

std::int64_t Result::i64(int i) const {
    // Same bits, read as signed: a raw cell with all 64 bits set gives -1.
    return static_cast<std::int64_t>(u64(i));
}

bool Result::logical(int i) const {
    return u64(i) != 0;
}

struct Host::State {
    // Keyed by full class name. A std::map keeps its elements in place on insertion, so references
    // handed out by describe() survive later calls to it.
    std::map<std::string, ClassView> views;
};

Host::Host(Options) : state_(new State) {
    // Reset comes before registration, as it also removes packages and would take the framework
    // package with it. Two Hosts must not overlap, since each one resets the state the other is
    // using.
    objsys::test::reset();
    lattix::hostif::registerFrameworkPackage();
}

Host::~Host() {
    // Every object, description, package and conversion goes with the reset.
    objsys::test::reset();
    // The views still hold plain pointers into descriptions the reset has dropped. Deleting them
    // is fine because their destructors never follow those pointers.
    delete state_;
}

void Host::registerClass(void (*registration)(objsys::OBSPackage*)) {
    // Cached views may not match what is about to be registered. References obtained earlier from
    // describe() dangle from here on.
    state_->views.clear();
    registration(objsys::test::addEmptyPackage("tavro.internal.clang"));
}

// Builds the view on the first request for a name and returns the cached one afterwards. The
// reference holds until the next registerClass(). An unknown class throws before anything is
// cached.
ClassView const& Host::describe(std::string const& fullName) {
    auto found = state_->views.find(fullName);
    if (found != state_->views.end())
        return found->second;
    objsys::OBSClass* cls = objsys::OBSClass::getClass(intern(fullName), nullptr);
    if (cls == nullptr)
        hostMisuse("unknown class " + fullName);
    // The class must be defined before its builder is read, as the lists below come from its
    // definer.
    cls->define();
    objsys::OBSClassBuilder const& builder = cls->getBuilder();
    ClassView view;
    view.info = cls->getClassInfo();
    for (auto const& s : builder.getSuperclasses())
        view.superclasses.push_back({s.name.c_str(), s.a, s.b, s.c});
    for (objsys::OBSPropInfo* p : builder.getProperties())
        view.properties.push_back(
            {p->getName(), p->getValueTypeString(), p->getAttributes(), !p->isReadOnly(), p});
    auto names = [](std::vector<objsys::OBSInternedBase> const& types) {
        std::vector<std::string> out;
        for (auto const& t : types)
            out.push_back(t.c_str());
        return out;
    };
    for (objsys::OBSMethodInfo* m : builder.getMethods()) {
        objsys::OBSMethodSignature const* s = m->getMethodSignature();
        // A method without a signature is still listed, with empty type lists and no optional
        // inputs.
        view.methods.push_back({m->getName(),
                                s ? names(s->getInputTypes()) : std::vector<std::string>{},
                                s ? names(s->getOutputTypes()) : std::vector<std::string>{},
                                s ? s->getNumberOfOptionalInputs() : 0, m});
        // The constructor is the first method named like the class's short name. Without one the
        // pointer stays null, which construct() reports.
        if (view.constructor == nullptr && cls->getShortName() == m->getName())
            view.constructor = m;
    }
    return state_->views.emplace(fullName, std::move(view)).first->second;
}

Arr Host::text(std::u16string const& value) {
    return Arr(api::hxCreateString_UTF16(value));
}

Arr Host::structure(std::vector<Field> fields, std::size_t elements) {
    std::vector<std::string> names;
    for (auto const& f : fields)
        names.push_back(f.name);
    Arr s(api::hxCreateStructMatrix(1, elements, names));
    for (std::size_t i = 0; i < elements; ++i)
        for (auto const& f : fields) {
            // Each element needs its own copy, because the structure takes over what it is given:
            // 2 fields and 3 elements make 6 copies.
            Arr value = f.value->copy();
            api::hxSetField(s.get(), i, f.name.c_str(), value.get());
            // Released only after the set, so a throwing set leaves the copy with Arr, which
            // destroys it. Without the release, the array would be destroyed while the structure
            // holds it.
            value.release();
        }
    return s;
}

Arr Host::uuid(boost::uuids::uuid const& id) {
    std::string const t = boost::uuids::to_string(id);
    // The UUID text is plain ASCII, so widening each char to char16_t gives correct UTF-16.
    return text(std::u16string(t.begin(), t.end()));
}

Arr Host::model(lattix::Model const& m) {
    return Arr(lattix::hostif::announceModel(m));
}

Arr Host::strings(std::vector<std::u16string> const& texts, std::size_t rows) {
    // Zero rows give a 0x0 array instead of a division by zero; 6 texts in 2 rows give 2x3. Texts
    // are then stored by linear index.
    Arr s(api::hxCreateStringMatrix(rows, rows == 0 ? 0 : texts.size() / rows));
    for (std::size_t i = 0; i < texts.size(); ++i)
        api::hxSetStringElement(s.get(), i, texts[i]);
    return s;
}

Arr Host::cell(std::vector<Arr const*> const& cells) {
    Arr c(api::hxCreateCellMatrix(1, cells.size()));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Skipping keeps the index, so {a, null, b} still gives three cells, with b in the last.
        if (cells[i] == nullptr)
            continue;
        Arr value = cells[i]->copy();
        api::hxSetCell(c.get(), i, value.get());
        value.release();
    }
    return c;
}

Arr Host::number(double value) {
    return Arr(api::hxCreateDoubleScalar(value));
}

Arr Host::logical(bool value) {
    return Arr(api::hxCreateLogicalScalar(value));
}

Arr Host::empty() {
    return Arr(api::hxCreateNumericMatrix(0, 0, api::hxDOUBLE_CLASS, api::hxREAL));
}

Arr Host::objects(std::vector<Arr const*> objects, std::size_t rows) {
    // The zero test must precede the remainder, which would divide by zero. 6 objects in 4 rows
    // leave a remainder of 2 and are refused.
    if (objects.empty() || rows == 0 || objects.size() % rows != 0)
        hostMisuse("objects: a non-empty rows x cols list");
    std::vector<objsys::OBSInterface*> interfaces;
    for (Arr const* object : objects)
        interfaces.push_back(obsiGetArrayElement(object->get(), 0));
    // The class of the whole array is taken from the first object; the others are not compared
    // with it.
    return Arr(objsys::test::makeObjectArray(interfaces, rows, objects.size() / rows,
                                             intern(classOf(*objects.front()))));
}

Arr Host::construct(std::string const& cls, std::vector<Arr const*> args) {
    ClassView const& view = describe(cls);
    if (view.constructor == nullptr)
        hostMisuse(cls + " has no constructor");
    // The object exists before its constructor runs, and the constructor receives it in out[0]. If
    // the constructor throws, this Arr destroys it.
    Arr object(objsys::test::newObjectUnderConstruction(intern(cls)));
    std::vector<objsys::OBSValue> in;
    for (Arr const* arg : args)
        in.push_back(objsys::OBSValue::fromArray(arg->get()));
    int nOut = 1;
    objsys::OBSValue out[1] = {objsys::OBSValue::fromArray(object.get())};
    view.constructor->invoke(objsys::test::defaultClient(), nOut, out, static_cast<int>(in.size()),
                             in.data());
    return object;
}

objsys::OBSMethodInfo& Host::findMethod(std::string const& cls, std::string const& method) {
    // Called for its effects: it defines the class and throws for an unknown one, so the
    // getClass() result below can be used without a null test.
    describe(cls);
    objsys::OBSMethodInfo* found =
        objsys::OBSClass::getClass(intern(cls), nullptr)->findMethod(intern(method));
    if (found == nullptr)
        hostMisuse(cls + " has no method " + method);
    return *found;
}

// Searches only the properties that this class's builder lists. The result points into the cached
// view, so it lives as long as that view.
ClassView::Property const& Host::findProperty(std::string const& cls, std::string const& property) {
    for (auto const& p : describe(cls).properties)
        if (p.name == property)
            return p;
    hostMisuse(cls + " has no property " + property);
}

Result Host::call(std::string const& cls, std::string const& method, std::vector<Arr const*> args,
                  int nOut) {
    return invoke(findMethod(cls, method), nOut, args);
}

Result Host::invoke(objsys::OBSMethodInfo& method, int nOut, std::vector<Arr const*> const& args) {
    objsys::OBSMethodSignature const& signature = *method.getMethodSignature();
    auto const& types = signature.getInputTypes();
    int const nIn = static_cast<int>(args.size());
    // With 2 required and 3 declared inputs, 2 or 3 arguments pass, while 1 or 4 are misuse.
    if (nIn < signature.getNumberOfRequiredInputs() || nIn > static_cast<int>(types.size()))
        hostMisuse(std::string(method.getName()) + ": wrong number of inputs");
    std::vector<objsys::OBSValue> in;
    // The declared type, not the value, picks the form. Array cells only borrow from args, which
    // keep ownership.
    for (int i = 0; i < nIn; ++i)
        in.push_back(objsys::travelsRaw(types[i]) ? rawCell(args[i]->get())
                                                  : objsys::OBSValue::fromArray(args[i]->get()));
    // At least one cell exists even for nOut 0, so out.data() points at real storage.
    std::vector<objsys::OBSValue> out(std::max(nOut, 1));
    // The call gets its own variable for the count, and read() uses the value it holds afterwards.
    int n = nOut;
    method.invoke(objsys::test::defaultClient(), n, out.data(), nIn, in.data());
    return read(method, n, out);
}

// Takes ownership of every array output, so the same cells must not be read twice. Both vectors
// grow together, which keeps index i the same output in each.
Result Host::read(objsys::OBSMethodInfo const& method, int nOut,
                  std::vector<objsys::OBSValue> const& out) {
    auto const& types = method.getMethodSignature()->getOutputTypes();
    Result result;
    result.nOut = nOut;
    for (int i = 0; i < nOut && static_cast<std::size_t>(i) < out.size(); ++i) {
        // An output beyond the declared types counts as an array.
        bool const raw = static_cast<std::size_t>(i) < types.size() && objsys::travelsRaw(types[i]);
        result.raws.push_back(raw ? out[i].asRaw() : 0);
        result.arrays.push_back(raw ? Arr() : Arr(out[i].asArray()));
    }
    return result;
}

// Skips the input count check and the conversion done by invoke(), so tests can pass cells that do
// not fit the signature.
Result Host::invokeRaw(objsys::OBSMethodInfo& method, int nOut, std::vector<objsys::OBSValue> in,
                       bool nullOut, Arr const* underConstruction) {
    std::vector<objsys::OBSValue> out(std::max(nOut, 1));
    if (underConstruction != nullptr)
        out[0] = objsys::OBSValue::fromArray(underConstruction->get());
    int n = nOut;
    method.invoke(objsys::test::defaultClient(), n, nullOut ? nullptr : out.data(),
                  static_cast<int>(in.size()), in.data());
    // With no output cells there is nothing to read. An object under construction still belongs to
    // the caller's Arr, and read() would wrap it in a second owner and destroy it twice. Only the
    // count is returned, so the Result accessors throw for any index.
    if (nullOut || underConstruction != nullptr) {
        Result result;
        result.nOut = n;
        return result;
    }
    return read(method, n, out);
}

Result Host::get(Arr const& object, std::string const& property) {
    return getAs(classOf(object), object, property);
}

Result Host::getAs(std::string const& cls, Arr const& object, std::string const& property) {
    ClassView::Property const& p = findProperty(cls, property);
    objsys::OBSInterface* self = selfOf(object);
    objsys::OBSValue const value = p.info->getValue(self);
    Result result;
    result.nOut = 1;
    if (objsys::travelsRaw(intern(p.typeString))) {
        result.raws.push_back(value.asRaw());
        result.arrays.emplace_back();
    } else {
        // The script gets its own copy; the original goes back to the property.
        result.raws.push_back(0);
        result.arrays.emplace_back(api::hxDuplicateArray(value.asArray()));
    }
    // Comes after the copy, as the value belongs to the property and may not be used once
    // released. Raw values are released too.
    p.info->releaseValue(self, value);
    return result;
}

void Host::set(Arr const& object, std::string const& property, Arr const& value) {
    setAs(classOf(object), object, property, value);
}

void Host::setAs(std::string const& cls, Arr const& object, std::string const& property,
                 Arr const& value) {
    ClassView::Property const& p = findProperty(cls, property);
    if (!p.hasSetter)
        throw hx::HostError("objsys:ReadOnlyProperty", property + " is read-only");
    if (objsys::travelsRaw(intern(p.typeString))) {
        p.info->setValue(selfOf(object), rawCell(value.get()));
        return;
    }
    // Text written to a property of a type the host converts text to ("<type>
    // property", as for the enumerations) reaches the setter converted; anything else,
    // empty arrays and numbers included, as it is.
    Arr converted;
    if (api::hxIsChar(value.get()) || api::hxGetClassID(value.get()) == api::hxSTRING_CLASS) {
        objsys::OBSTypeConversion const* conversion = objsys::OBSTypeRepository::getConversion(
            intern("any"), intern(p.typeString + " property"));
        if (conversion != nullptr)
            converted = Arr(conversion->convert(value.get()));
    }
    p.info->setValue(selfOf(object),
                     objsys::OBSValue::fromArray(converted ? converted.get() : value.get()));
}

void Host::set(Arr const& object, std::string const& property, std::uint64_t raw) {
    ClassView::Property const& p = findProperty(classOf(object), property);
    // Hands the cell straight to the setter, with no read-only test and no look at the declared
    // type. The caller must know that the property takes a raw value.
    p.info->setValue(selfOf(object), objsys::OBSValue::fromRaw(raw));
}

bool Host::same(Arr const& a, Arr const& b) const {
    objsys::OBSInterface* x = selfOf(a);
    // Compares the identity of the first elements, not their contents. The null test makes two
    // empty arrays differ.
    return x != nullptr && x == selfOf(b);
}

std::string Host::classOf(Arr const& object) const {
    return api::hxGetClassName(object.get());
}

void* Host::native(Arr const& object, std::string const& cls) const {
    objsys::OBSInterface* self = selfOf(object);
    return self == nullptr ? nullptr : self->getNativeObject(intern(cls));
}

lattix::ModelElement Host::element(Arr const& object) const {
    // native() returns an untyped pointer, so the cast relies on the object's class being bound to
    // a model element.
    return lattix::ModelElement(
        static_cast<lattix::ModelElement::Impl*>(native(object, classOf(object))));
}

bool Host::isBound(void const* native) const {
    return objsys::factory::basic::BindingRegistry::isBound(native);
}

std::size_t Host::liveArrays() const {
    return hx::test::liveArrayCount();
}

std::size_t Host::liveObjects() const {
    return objsys::test::liveObjectCount();
}

objsys::test::Log const& Host::log() const {
    return objsys::test::log();
}

Caught caught(std::function<void()> const& action) {
    std::size_t const before = matrix::test::hxErrorCount();
    Caught c;
    try {
        action();
        // Records a nonfatal failure, so the test continues with an otherwise blank result of kind
        // Other.
        ADD_FAILURE() << "nothing was raised";
    } catch (bedrock::core::except::IMsgIDException const& e) {
        resource_core::BaseMsgID const& id = e.GetBaseMsgIDObj();
        c.kind = Caught::Message;
        c.component = id.getComponent();
        c.key = id.getKey();
        c.id = c.component + ":" + c.key;
        // Arguments keep their order. Integer 42 becomes "42", narrow strings are copied, and the
        // remaining alternative, UTF-16, is converted to UTF-8.
        for (auto const& a : id.getArguments()) {
            if (auto const* n = std::get_if<std::int64_t>(&a))
                c.args.push_back(std::to_string(*n));
            else if (auto const* s = std::get_if<std::string>(&a))
                c.args.push_back(*s);
            else
                c.args.push_back(br::i18n::ustring_to_utf8(std::get<std::u16string>(a)));
        }
        // The message interface need not be a std::exception. If it is not, the text stays empty.
        if (auto const* s = dynamic_cast<std::exception const*>(&e))
            c.text = s->what();
    } catch (hx::HostError const& e) {
        c.kind = Caught::Host;
        c.id = e.id();
        c.text = e.what();
    } catch (std::exception const& e) {
        c.text = e.what();
    } catch (...) {
        c.text = "unknown exception";
    }
    // The counter runs on across calls, so the difference is what counts: 3 before and 5 after
    // give 2.
    c.hxCalls = matrix::test::hxErrorCount() - before;
    return c;
}

} // namespace tavro::hosttest
