// The reflective invokers, on a small analysis-like class of their own: a const operation
// yielding the tooling input variant and a non-const one taking the output variant, with a
// subclass that overrides both. The operations' types are the package's opaque primitive
// types, whose type-identity names the weave registers.

#include "tavro/internal/clang/metamodel/Invokers.hpp"
#include "tests/metamodel/FactorySupport.hpp"

#include <lattix/meta/AbstractMetaPackage.hpp>
#include <lattix/meta/MetaRegistry.hpp>

#include <gtest/gtest.h>

#include <boost/uuid/random_generator.hpp>

#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace {

using namespace factories_test;
using lattix::Value;
using lattix::ValueMeta;
using tavro::tooling::VariantAnalysisInput;
using tavro::tooling::VariantAnalysisOutput;

/// An analysis-like element: links by default, trace in its subclass.
class Probe : public lattix::ModelElement {
public:
    // Declared here so that Probe::Impl names this class's own implementation; otherwise the name
    // would find the Impl inherited from lattix::ModelElement.
    class Impl;

    Probe() = default;
    // Takes any element implementation without checking its class, so whoever builds a Probe must
    // pass a Probe::Impl or a subclass; impl() below relies on that.
    explicit Probe(lattix::ModelElement::Impl* impl) : lattix::ModelElement(impl) {}

    static lattix::meta::Class const& metaClass() {
        static lattix::meta::Class const cls = lattix::test::makeClass("test.invokers.Probe");
        return cls;
    }
};

class Probe::Impl : public lattix::ModelElement::Impl {
public:
    explicit Impl(lattix::Model const& model) : lattix::ModelElement::Impl(model, {}) {}

    // TraceProbe inherits this, so both probes report the same metaclass and differ only in their
    // virtual operations.
    lattix::meta::Class const& getMetaClass() const override { return Probe::metaClass(); }

    virtual VariantAnalysisInput toVariantInput() const {
        return tavro::tooling::LinksAnalysis::Input{};
    }
    /// Takes the links alternative only, like a links analysis.
    virtual void fromVariantOutput(VariantAnalysisOutput const& output) {
        // std::get throws std::bad_variant_access while the argument is being evaluated, so a
        // refused output adds no entry.
        received.push_back(std::get<0>(output).diagnostics.getDiagnosticsAsString());
    }

    // One entry for each output accepted, holding its rendered diagnostics. An accepted output
    // without diagnostics still adds an empty string, so an empty vector means that no output was
    // accepted.
    std::vector<std::u16string> received;
};

// Reached through pointers to Probe::Impl members, so it shows that the invokers dispatch
// virtually instead of calling the base operation.
class TraceProbe : public Probe::Impl {
public:
    using Probe::Impl::Impl;

    VariantAnalysisInput toVariantInput() const override {
        return tavro::tooling::TraceAnalysis::Input{};
    }
    void fromVariantOutput(VariantAnalysisOutput const& output) override {
        received.push_back(std::get<1>(output).diagnostics.getDiagnosticsAsString());
    }
};

using ToInput = lattix::meta::ConstInvoker<VariantAnalysisInput, Probe>;
using FromOutput = lattix::meta::Invoker<void, Probe, VariantAnalysisOutput const&>;

/// A new operation of the registry model with that result type (none when empty).
lattix::meta::Operation makeOperation(char16_t const* name, lattix::meta::Type const& result) {
    // The guard must outlive both the creation and the setting of the type, and it gives the thaw
    // back on return. The random identity keeps operations apart, since the registry outlives the
    // fixtures that add to it.
    lattix::Model::Thawer thawer = lattix::meta::MetaRegistry::getInstance().getFreezer().thaw();
    lattix::meta::Operation op = lattix::meta::AbstractMetaPackage().createOperation(
        name, boost::uuids::random_generator()());
    if (result.getImpl() != nullptr)
        op->setType(result);
    return op;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own operations,
// invokers and probes, and with nothing received.
class InvokersTest : public ::testing::Test {
protected:
    // Members are initialized before this body runs, so both operations exist here although they
    // are declared further down. The thaws inside makeOperation have ended by then, hence a new
    // one for installing the invokers.
    InvokersTest() {
        lattix::Model::Thawer thawer =
            lattix::meta::MetaRegistry::getInstance().getFreezer().thaw();
        lattix::meta::AbstractMetaPackage const package;
        package.setInvoker(toInput, new ToInput(toInput, &Probe::Impl::toVariantInput));
        package.setInvoker(fromOutput, new FromOutput(fromOutput, &Probe::Impl::fromVariantOutput));
    }

    // Goes straight to the invoker instead of through the element, so that empty and dead targets
    // reach the invoker's own check and are not stopped by the handle's arrow.
    boost::optional<Value> call(lattix::meta::Operation const& op,
                                lattix::ModelElement const& target,
                                std::vector<Value> const& args) {
        return op->getInvoker()->invoke(target, args);
    }

    /// A single Value of the output type holding `output`, as the framework would pass it.
    static Value outputValue(VariantAnalysisOutput const& output) {
        // The payload is a heap copy that belongs to the Value. Both functions cast back to the
        // exact variant type, because a void pointer can be neither deleted nor copied as such.
        Value v;
        v.type = meta().tavro_internal_clang_VariantAnalysisOutput;
        v.kind = ValueMeta::KIND_SINGLE;
        v.deleter = [](void* p) { delete static_cast<VariantAnalysisOutput*>(p); };
        v.cloner = [](void const* p) -> void* {
            return new VariantAnalysisOutput(*static_cast<VariantAnalysisOutput const*>(p));
        };
        v.payload = new VariantAnalysisOutput(output);
        return v;
    }

    static VariantAnalysisOutput traceOutput(std::u16string const& diag) {
        tavro::tooling::TraceAnalysis::Output out;
        out.diagnostics.add(tavro::tooling::Diagnostic(1, diag));
        // Converts to the variant's alternative 1, the one TraceProbe reads and the links probe
        // refuses.
        return out;
    }

    // The meta() argument is evaluated before makeOperation thaws the registry, so a metamodel
    // still to be built is built outside that thaw.
    lattix::meta::Operation const toInput =
        makeOperation(u"toVariantInput", meta().tavro_internal_clang_VariantAnalysisInput);
    lattix::meta::Operation const fromOutput = makeOperation(u"fromVariantOutput", {});
    lattix::Model const model = lattix::Model::create(u"invokers");
    Probe const links{new Probe::Impl(model)};
    Probe const trace{new TraceProbe(model)};
};

// The cast is unchecked: pass only non-empty probes. Reading the implementation directly also
// works for a killed probe, whose handle would refuse access.
Probe::Impl& impl(Probe const& p) {
    return static_cast<Probe::Impl&>(*p.getImpl());
}

TEST_F(InvokersTest, ToVariantInputBoxesTheTargetsOwnAlternative) {
    for (Probe const* target : {&links, &trace}) {
        std::size_t const expected = target == &links ? 0 : 1;
        SCOPED_TRACE(expected);
        // Through the element's reflective call, which finds the installed invoker.
        boost::optional<Value> result =
            (*target)->invoke(toInput, {}, lattix::ModelElement::Impl::PUBLIC_ACCESS);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->kind, ValueMeta::KIND_SINGLE);
        EXPECT_EQ(result->type, meta().tavro_internal_clang_VariantAnalysisInput);
        EXPECT_FALSE(result->reflective);
        EXPECT_TRUE(result->managed);
        ASSERT_NE(result->payload, nullptr);
        EXPECT_EQ(static_cast<VariantAnalysisInput const*>(result->payload)->index(), expected);
        // The payload functions are the variant's: a copy is a new equal variant.
        Value const copy(*result);
        // A different address with an equal content rules out a shared payload, which two Values
        // would otherwise both delete.
        ASSERT_NE(copy.payload, nullptr);
        EXPECT_NE(copy.payload, result->payload);
        ASSERT_NE(copy.comparator, nullptr);
        EXPECT_TRUE(copy.comparator(copy.payload, result->payload));
    }
}

TEST_F(InvokersTest, FromVariantOutputHandsTheVariantOverAndReturnsNoValue) {
    boost::optional<Value> const result =
        fromOutput->getInvoker()->invoke(trace, {outputValue(traceOutput(u"seen"))});
    EXPECT_FALSE(result);
    // The newline comes from rendering the diagnostics; the text added was just "seen".
    EXPECT_EQ(impl(trace).received, std::vector<std::u16string>{u"seen\n"});
}

TEST_F(InvokersTest, WrongArgumentCountIsInvalidValueWhateverTheTarget) {
    // A trace output, which the links probe would refuse with std::bad_variant_access. If a call
    // got as far as the operation, the error would therefore not be InvalidValue.
    Value const arg = outputValue(traceOutput(u"x"));
    struct Row {
        lattix::meta::Operation const* op;
        std::vector<Value> args;
    };
    Row const rows[] = {
        {&toInput, {arg}},
        {&fromOutput, {}},
        {&fromOutput, {arg, arg}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.args.size());
        // Three rows with two targets make six calls; a valid target does not excuse the count,
        // and an empty one does not change the message.
        for (lattix::ModelElement const& target :
             {lattix::ModelElement(links), lattix::ModelElement()})
            expectMessage([&] { call(*row.op, target, row.args); }, LATTIX_MESSAGES, "InvalidValue",
                          {});
    }
    EXPECT_TRUE(impl(links).received.empty());
}

TEST_F(InvokersTest, EmptyForeignOrDeadTargetIsInvalidValue) {
    Item const foreign = Item::create(model);
    Probe const dead{new Probe::Impl(model)};
    lattix::test::kill(dead);
    // A links output is one that a live links probe accepts, so only the target can be the reason
    // for the refusal.
    Value const arg = outputValue(tavro::tooling::LinksAnalysis::Output{});
    for (lattix::ModelElement const& target :
         {lattix::ModelElement(), lattix::ModelElement(foreign), lattix::ModelElement(dead)}) {
        expectMessage([&] { call(toInput, target, {}); }, LATTIX_MESSAGES, "InvalidValue", {});
        expectMessage([&] { call(fromOutput, target, {arg}); }, LATTIX_MESSAGES, "InvalidValue",
                      {});
    }
    EXPECT_TRUE(impl(dead).received.empty());
}

TEST_F(InvokersTest, ArgumentOfAnotherTypeOrKindIsRefusedBeforeTheCall) {
    lattix::meta::Type const string = lattix::meta::MetaRegistry::getInstance().getType(u"String");
    // The payload stays null on purpose: the refusal has to come from type and kind alone. A
    // missing payload is no reason by itself, as the next test shows.
    auto single = [](lattix::meta::Type const& type, std::int32_t kind) {
        Value v;
        v.type = type;
        v.kind = kind;
        return v;
    };
    struct Row {
        char const* what;
        Value arg;
        std::u16string name;
    };
    // The message names the argument's own type. In the sequence row that is the expected type
    // itself, since only the kind is wrong; without a type the name is empty.
    Row const rows[] = {
        {"a String", single(string, ValueMeta::KIND_SINGLE), u"String"},
        {"a sequence of the output type",
         single(meta().tavro_internal_clang_VariantAnalysisOutput, ValueMeta::KIND_SEQUENCE),
         u"tavro.internal.clang.VariantAnalysisOutput"},
        {"the other opaque type",
         single(meta().tavro_internal_clang_VariantAnalysisInput, ValueMeta::KIND_SINGLE),
         u"tavro.internal.clang.VariantAnalysisInput"},
        {"a datatype", single(meta().tavro_internal_clang_CodeLocation, ValueMeta::KIND_SINGLE),
         u"tavro.internal.clang.CodeLocation"},
        {"no type at all", single(lattix::meta::Type(), ValueMeta::KIND_SINGLE), u""},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.what);
        expectMessage([&] { call(fromOutput, links, {row.arg}); }, LATTIX_MESSAGES,
                      "CannotCastIncompatibleTypes", {row.name});
    }
    EXPECT_TRUE(impl(links).received.empty());
}

TEST_F(InvokersTest, OutputWithoutPayloadIsADefaultLinksOutput) {
    Value bare;
    bare.type = meta().tavro_internal_clang_VariantAnalysisOutput;
    bare.kind = ValueMeta::KIND_SINGLE;
    EXPECT_FALSE(call(fromOutput, links, {bare}));
    // A default variant holds its first alternative, here the links output, and with no
    // diagnostics it renders as an empty string. The vector thus has one entry, not none.
    EXPECT_EQ(impl(links).received, std::vector<std::u16string>{u""});
    // The trace override fails in its own operation, and the error passes through.
    EXPECT_THROW(call(fromOutput, trace, {bare}), std::bad_variant_access);
    EXPECT_TRUE(impl(trace).received.empty());
}

TEST_F(InvokersTest, AResultOfAnUnregisteredTypeIsRefused) {
    lattix::meta::Operation const op = makeOperation(
        u"toVariantInput", lattix::meta::MetaRegistry::getInstance().getType(u"String"));
    // Built directly and not installed on the operation. Target and argument count are valid, so
    // the error comes from the declared result type, String, which does not match the variant that
    // the member function returns.
    ToInput const invoker(op, &Probe::Impl::toVariantInput);
    expectMessage([&] { invoker.invoke(links, {}); }, LATTIX_MESSAGES,
                  "CannotCastIncompatibleTypes", {u"String"});
}

} // namespace
