#pragma once

// A test host: holds the class system (with the framework's host package) as the
// scripting host would and drives the
// binding like a script (construct, call, get, set), recording every error it sees.
// Linked mode: the test program links the product's objects and registers classes
// itself.

#include <boost/uuid/uuid.hpp>
#include <lattix/ModelElementHandle.hpp>
#include <objsys/Value.hpp>
#include <objsys/test/Hooks.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct hxArray_tag;

namespace objsys {
class OBSPackage;
class OBSClassInfo;
class OBSMethodInfo;
class OBSPropInfo;
} // namespace objsys

namespace tavro::hosttest {

/// Owns one host array; move-only.
class Arr {
public:
    Arr() = default;
    explicit Arr(hxArray_tag* array) : array_(array) {}
    Arr(Arr&& other) noexcept : array_(std::exchange(other.array_, nullptr)) {}
    Arr& operator=(Arr&& other) noexcept;
    Arr(Arr const&) = delete;
    Arr& operator=(Arr const&) = delete;
    ~Arr();

    hxArray_tag* get() const { return array_; }
    explicit operator bool() const { return array_ != nullptr; }
    /// A deep copy (object arrays share their objects).
    Arr copy() const;
    hxArray_tag* release() { return std::exchange(array_, nullptr); }

private:
    hxArray_tag* array_ = nullptr;
};

/// The outputs of a call or a property read, read by their declared types.
struct Result {
    int nOut = 0;
    std::vector<Arr> arrays;         ///< per output; empty for raw outputs
    std::vector<std::uint64_t> raws; ///< per output; 0 for array outputs

    Arr const& array(int i) const;
    std::uint64_t u64(int i) const;
    std::int64_t i64(int i) const;
    bool logical(int i) const;
};

/// A class as its definer declared it.
struct ClassView {
    struct Superclass {
        std::string name;
        int a, b, c;
    };
    struct Property {
        std::string name;
        std::string typeString;
        std::uint32_t attributes;
        bool hasSetter;
        objsys::OBSPropInfo* info;
    };
    struct Method {
        std::string name;
        std::vector<std::string> inputs;  ///< input type strings
        std::vector<std::string> outputs; ///< result type strings
        int optionalInputs;
        objsys::OBSMethodInfo* info;
    };
    objsys::OBSClassInfo* info = nullptr;
    std::vector<Superclass> superclasses;
    objsys::OBSMethodInfo* constructor = nullptr;
    std::vector<Method> methods;      ///< in the definer's order, the constructor included
    std::vector<Property> properties; ///< in the definer's order
};

/// What a call raised.
struct Caught {
    enum Kind { Message, Host, Other } kind = Other;
    std::string id; ///< "component:key" of a message, the stand-in's id of a host error
    std::string component;
    std::string key;
    std::vector<std::string> args; ///< message arguments as UTF-8 text (integers in decimal)
    std::string text;              ///< what()
    std::size_t hxCalls = 0;       ///< calls of the host's error path during the call
};

struct Options {};

class Host {
public:
    explicit Host(Options = {});
    ~Host();
    Host(Host const&) = delete;
    Host& operator=(Host const&) = delete;

    /// Linked mode: calls a registration function with the package "tavro.internal.clang".
    void registerClass(void (*registration)(objsys::OBSPackage*));
    ClassView const& describe(std::string const& fullName);

    Arr text(std::u16string const&);
    /// One field of a structure; the value is shared so field lists can be written inline.
    struct Field {
        Field(std::string name, Arr&& value)
            : name(std::move(name)), value(std::make_shared<Arr>(std::move(value))) {}
        std::string name;
        std::shared_ptr<Arr> value;
    };
    /// A 1xN structure, each element holding a copy of every field.
    Arr structure(std::vector<Field> fields, std::size_t elements = 1);
    Arr uuid(boost::uuids::uuid const&);
    Arr model(lattix::Model const&);
    /// A rows x (n / rows) string array.
    Arr strings(std::vector<std::u16string> const& texts, std::size_t rows = 1);
    /// A 1xN cell array of copies; a null entry leaves its cell unset.
    Arr cell(std::vector<Arr const*> const& cells);
    Arr number(double);
    Arr logical(bool);
    Arr empty();
    /// One array of those objects, in linear order.
    Arr objects(std::vector<Arr const*> objects, std::size_t rows = 1);

    Arr construct(std::string const& cls, std::vector<Arr const*> args);
    Result call(std::string const& cls, std::string const& method, std::vector<Arr const*> args,
                int nOut = 1);
    Result get(Arr const& object, std::string const& property);
    void set(Arr const& object, std::string const& property, Arr const& value);
    void set(Arr const& object, std::string const& property, std::uint64_t raw);
    /// The property of class `cls` on an object of any class.
    Result getAs(std::string const& cls, Arr const& object, std::string const& property);
    void setAs(std::string const& cls, Arr const& object, std::string const& property,
               Arr const& value);
    /// The method called with exactly these cells; `nullOut` passes no output cells,
    /// `underConstruction` goes into out[0] when given.
    Result invokeRaw(objsys::OBSMethodInfo& method, int nOut, std::vector<objsys::OBSValue> in,
                     bool nullOut = false, Arr const* underConstruction = nullptr);

    bool same(Arr const&, Arr const&) const;
    std::string classOf(Arr const&) const;
    void* native(Arr const&, std::string const& cls) const;
    /// The element bound to the object (an empty handle for none).
    lattix::ModelElement element(Arr const&) const;
    bool isBound(void const* native) const;

    std::size_t liveArrays() const;
    std::size_t liveObjects() const;
    objsys::test::Log const& log() const;

private:
    ClassView::Property const& findProperty(std::string const& cls, std::string const& property);
    objsys::OBSMethodInfo& findMethod(std::string const& cls, std::string const& method);
    Result invoke(objsys::OBSMethodInfo& method, int nOut, std::vector<Arr const*> const& args);
    Result read(objsys::OBSMethodInfo const& method, int nOut,
                std::vector<objsys::OBSValue> const& out);

    struct State;
    State* state_;
};

/// What `action` raised; fails the test when it raised nothing.
Caught caught(std::function<void()> const& action);

} // namespace tavro::hosttest
