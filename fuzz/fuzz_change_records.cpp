// The setters of a compile command and a define with arbitrary UTF-16 and any language
// value, and their change records: getters and reflection give what was set, the old-value
// store gives what there was before, dropping unchanged entries keeps exactly the changed
// ones, and restoring from the store gives the state before the changes back.

#include "fuzz/FuzzSupport.hpp"

#include "tavro/internal/clang/CompileCommand.hpp"
#include "tavro/internal/clang/Define.hpp"
#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"
#include "tavro/internal/clang/values/ValueBoxing.hpp"

#include <lattix/Model.hpp>

#include <boost/optional.hpp>
#include <boost/uuid/nil_generator.hpp>

#include <memory>
#include <vector>

namespace {

using namespace tavro::internal::clang;
namespace values = tavro::internal::clang::values;
using Storage = lattix::ModelElement::Impl::Storage;

MetaPackageClangbridge_lattix& mp() {
    return *MetaPackageClangbridge_lattix::getInstance();
}
// The reflective reads below, getPropertyValue and getOldValue, take this tag as their last
// argument.
lattix::ModelElement::Impl::ReflectionPrivateTag const& tag() {
    return lattix::ModelElement::Impl::PUBLIC_ACCESS;
}

/// The plain state of both elements.
struct State {
    std::u16string srcFile, workingDir;
    // read() overwrites this default, so it never stands for an element's own initial language.
    LanguageStandard language = LanguageStandard::C90;
    std::vector<std::u16string> includeDirs;
    std::u16string key;
    // None and an empty string are different states here and compare unequal.
    boost::optional<std::u16string> value;

    bool operator==(State const& o) const {
        return srcFile == o.srcFile && workingDir == o.workingDir && language == o.language &&
               includeDirs == o.includeDirs && key == o.key && value == o.value;
    }
};

// Goes through the public getters alone, so comparing the result with a shadow State tests setters
// and getters together.
State read(CompileCommand const& c, Define const& d) {
    State s;
    s.srcFile = c->getSrcFile();
    s.workingDir = c->getWorkingDir();
    s.language = c->getLanguage();
    s.includeDirs = c->getIncludeDirs().values();
    s.key = d->getKey();
    s.value = d->getValue();
    return s;
}

/// Applies one setter call from the input to the elements and to the shadow state.
void change(fuzz::Reader& in, CompileCommand const& c, Define const& d, State& s) {
    // One byte picks the case, then the case takes its own bytes: 9 gives 9 % 7 = 2, the language.
    // Once the input has run out, byte() gives 0, which means case 0 with an empty text, so a call
    // is valid at any point.
    switch (in.byte() % 7) {
    case 0:
        s.srcFile = in.text16();
        c->setSrcFile(s.srcFile);
        break;
    case 1:
        s.workingDir = in.text16();
        c->setWorkingDir(s.workingDir);
        break;
    case 2:
        // Values without an enumerator are wanted too: four FF bytes become -1 before the cast to
        // the enum.
        s.language = static_cast<LanguageStandard>(static_cast<std::int32_t>(in.u32()));
        c->setLanguage(s.language);
        break;
    case 3:
        // The same string goes to both sides; duplicates and empty entries are allowed and order
        // counts in the comparison.
        s.includeDirs.push_back(in.text16());
        c->getIncludeDirsMutable().push_back(s.includeDirs.back());
        break;
    case 4:
        s.key = in.text16();
        d->setKey(s.key);
        break;
    case 5:
        // Multiples of 3 unset the value, as does exhausted input. Otherwise the text may still be
        // empty, which is a set value.
        if (in.byte() % 3 == 0)
            s.value = boost::none;
        else
            s.value = in.text16();
        d->setValue(s.value);
        break;
    default:
        s.includeDirs.clear();
        c->getIncludeDirsMutable().clear();
    }
}

// Compares the reflected cells with the shadow state. Include dirs are not compared here, only
// through read().
void checkReflection(CompileCommand const& c, Define const& d, State const& s) {
    auto& m = mp();
    fuzz::check(c->getPropertyValue(m.tavro_internal_clang_CompileCommand_SrcFile, tag())
                        .getValue<std::u16string>() == s.srcFile,
                "reflected SrcFile");
    fuzz::check(c->getPropertyValue(m.tavro_internal_clang_CompileCommand_WorkingDir, tag())
                        .getValue<std::u16string>() == s.workingDir,
                "reflected WorkingDir");
    fuzz::check(values::readEnumCell<LanguageStandard>(c->getPropertyValue(
                    m.tavro_internal_clang_CompileCommand_Language, tag())) == s.language,
                "reflected Language");
    fuzz::check(
        d->getPropertyValue(m.tavro_internal_clang_Define_Key, tag()).getValue<std::u16string>() ==
            s.key,
        "reflected Key");
    fuzz::check(d->getPropertyValue(m.tavro_internal_clang_Define_Value, tag())
                        .getValue<boost::optional<std::u16string>>() == s.value,
                "reflected Value");
}

// Expects stores filled by saveAll when the elements were in state old, and runs before
// revertUnchanged drops entries from them.
void checkOldValues(Storage const& cs, Storage const& ds, State const& old) {
    auto& m = mp();
    fuzz::check(cs.getOldValue(m.tavro_internal_clang_CompileCommand_SrcFile, tag())
                        .getValue<std::u16string>() == old.srcFile,
                "old SrcFile");
    fuzz::check(cs.getOldValue(m.tavro_internal_clang_CompileCommand_WorkingDir, tag())
                        .getValue<std::u16string>() == old.workingDir,
                "old WorkingDir");
    fuzz::check(values::readEnumCell<LanguageStandard>(cs.getOldValue(
                    m.tavro_internal_clang_CompileCommand_Language, tag())) == old.language,
                "old Language");
    fuzz::check(
        ds.getOldValue(m.tavro_internal_clang_Define_Key, tag()).getValue<std::u16string>() ==
            old.key,
        "old Key");
    lattix::Value const value = ds.getOldValue(m.tavro_internal_clang_Define_Value, tag());
    // An unset old value is expected as a cell of kind none, not as an empty optional, so the
    // optional is only read out when old.value is set. An old empty string takes the first branch.
    fuzz::check(old.value ? value.getValue<boost::optional<std::u16string>>() == old.value
                          : value.kind == lattix::ValueMeta::KIND_NONE,
                "old Value");
}

/// A store of the element with every property's old value saved.
std::unique_ptr<Storage> saveAll(lattix::ModelElement::Impl const& e, unsigned long count) {
    // The caller owns the store that createStorage returns, hence the unique_ptr.
    std::unique_ptr<Storage> s(e.createStorage());
    // Property indices start at 1 and count is the last index, inclusive.
    for (unsigned long i = 1; i <= count; ++i) {
        // The bit marks property i as recorded, and copyValue then saves the element's present
        // value, so this has to happen before the changes under test.
        s->changedBits().set(i);
        e.copyValue(s.get(), i);
    }
    return s;
}

} // namespace

// The first byte sets how many changes, 0 to 3, come before the snapshot; what is left of the
// input drives the recorded ones. The elements, the shadow state s and the copy old are then
// compared with the stores.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    mp();
    fuzz::Reader in(data, size);
    lattix::Model const model = lattix::Model::create(u"fuzz");
    CompileCommand const c = CompileCommand::create(model, boost::uuids::nil_uuid());
    Define const d = Define::create(model, boost::uuids::nil_uuid());
    // Starting from what the getters return avoids assuming any defaults of a new element.
    State s = read(c, d);

    // Values before the recorded changes.
    for (std::size_t k = in.byte() % 4; k > 0; --k)
        change(in, c, d, s);
    fuzz::check(read(c, d) == s, "getters give what was set");
    // Has to describe the same moment as the two stores, so no change may come between this copy
    // and saveAll.
    State const old = s;
    std::unique_ptr<Storage> const cs =
        saveAll(*c.getImpl(), CompileCommand::Impl::PROPERTY_COUNT - 1);
    std::unique_ptr<Storage> const ds = saveAll(*d.getImpl(), Define::Impl::PROPERTY_COUNT);

    // Every change takes at least its selector byte, so the loop ends. With no input left it does
    // not run, and no property differs from old.
    while (!in.empty())
        change(in, c, d, s);
    fuzz::check(read(c, d) == s, "getters give what was set");
    checkReflection(c, d, s);
    checkOldValues(*cs, *ds, old);

    // Dropping unchanged entries keeps the bits of the properties that differ.
    cs->revertUnchanged(c.getImpl());
    ds->revertUnchanged(d.getImpl());
    // The net difference counts, not the number of setter calls: a path set from A to B and back
    // to A must leave its bit clear.
    fuzz::check(cs->changedBits().test(CompileCommand::Impl::SRC_FILE) ==
                    (old.srcFile != s.srcFile),
                "SrcFile bit");
    fuzz::check(cs->changedBits().test(CompileCommand::Impl::WORKING_DIR) ==
                    (old.workingDir != s.workingDir),
                "WorkingDir bit");
    fuzz::check(cs->changedBits().test(CompileCommand::Impl::LANGUAGE) ==
                    (old.language != s.language),
                "Language bit");
    // Index 1 is the key and 2 the value.
    fuzz::check(ds->changedBits().test(1) == (old.key != s.key), "Key bit");
    fuzz::check(ds->changedBits().test(2) == (old.value != s.value), "Value bit");

    // Restoring from full stores gives the old state back.
    for (unsigned long i = 1; i < CompileCommand::Impl::PROPERTY_COUNT; ++i)
        cs->changedBits().set(i);
    // revertUnchanged clears the bits of unchanged properties, so they are set again to make the
    // restore cover both properties.
    ds->changedBits().set(1);
    ds->changedBits().set(2);
    c->copyStateFromStorage(cs.get());
    d->copyStateFromStorage(ds.get());
    // This is also the check that include dirs went through the store correctly, since the
    // old-value and bit checks above leave them out.
    fuzz::check(read(c, d) == old, "restoring gives the old state back");
    checkReflection(c, d, old);
    return 0;
}
