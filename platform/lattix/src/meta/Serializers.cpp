#include "../Detail.hpp"

#include <map>
#include <memory>

namespace lattix {
namespace meta {

using test::Kind;

DatatypeSerializer::~DatatypeSerializer() = default;
boost::optional<Value> DatatypeSerializer::fromOptionalValue(Value const&) const {
    return boost::none;
}
Value DatatypeSerializer::toOptionalValue(Value const& value) const {
    return value;
}

PropertySerializer::~PropertySerializer() = default;
boost::optional<std::u16string> PropertySerializer::serializeOptionalValue(Value const&) const {
    return boost::none;
}
Value PropertySerializer::toOptionalValue(Value const& value) const {
    return value;
}
void PropertySerializer::releaseValue(Value&&, Type const&) const {}

struct PropertySerializerRegistry::State {
    struct Formats {
        Type type;
        std::vector<std::pair<std::string, std::unique_ptr<PropertySerializer>>> byFormat;
    };
    std::map<ElementImpl const*, std::pair<DataType, std::unique_ptr<DatatypeSerializer>>>
        datatypes;
    std::map<ElementImpl const*, Formats> properties;
};

PropertySerializerRegistry& PropertySerializerRegistry::getInstance() {
    static PropertySerializerRegistry* instance = new PropertySerializerRegistry;
    return *instance;
}

PropertySerializerRegistry::PropertySerializerRegistry() : m_state(new State) {}

void PropertySerializerRegistry::registerDatatypeSerializer(DataType const& type,
                                                            DatatypeSerializer* serializer) {
    // Owned from the call on, also when the call fails.
    std::unique_ptr<DatatypeSerializer> owned(serializer);
    test::checkFailure(Kind::RegisterDatatypeSerializer);
    detail::Note(Kind::RegisterDatatypeSerializer).element(type.getImpl());
    auto& slot = m_state->datatypes[type.getImpl()];
    slot.first = type;
    slot.second = std::move(owned);
}

void PropertySerializerRegistry::registerPropertySerializer(Type const& type,
                                                            PropertySerializer* serializer,
                                                            std::string const& formatName) {
    std::unique_ptr<PropertySerializer> owned(serializer);
    test::checkFailure(Kind::RegisterPropertySerializer);
    detail::Note(Kind::RegisterPropertySerializer).element(type.getImpl()).text(formatName);
    auto& formats = m_state->properties[type.getImpl()];
    formats.type = type;
    for (auto& entry : formats.byFormat)
        if (entry.first == formatName) {
            entry.second = std::move(owned);
            return;
        }
    formats.byFormat.emplace_back(formatName, std::move(owned));
}

DatatypeSerializer const*
PropertySerializerRegistry::getDatatypeSerializer(Type const& type) const {
    auto it = m_state->datatypes.find(type.getImpl());
    return it == m_state->datatypes.end() ? nullptr : it->second.second.get();
}

PropertySerializer const*
PropertySerializerRegistry::getPropertySerializer(Type const& type,
                                                  std::string const& formatName) const {
    auto it = m_state->properties.find(type.getImpl());
    if (it == m_state->properties.end())
        return nullptr;
    for (auto const& entry : it->second.byFormat)
        if (entry.first == formatName)
            return entry.second.get();
    return nullptr;
}

std::vector<std::string> PropertySerializerRegistry::formats(Type const& type) const {
    std::vector<std::string> out;
    auto it = m_state->properties.find(type.getImpl());
    if (it != m_state->properties.end())
        for (auto const& entry : it->second.byFormat)
            out.push_back(entry.first);
    return out;
}

} // namespace meta

ReflectiveDataType::ReflectiveDataType(meta::DataType const& type) : m_type(type) {}

boost::optional<Value> ReflectiveDataType::toNonReflectiveDataTypeValue() const {
    meta::DatatypeSerializer const* serializer =
        meta::PropertySerializerRegistry::getInstance().getDatatypeSerializer(m_type);
    if (!serializer)
        return boost::none;
    Value value = serializer->createDefaultValue();
    for (auto const& entry : m_values)
        value = serializer->setPropertyValue(value, entry.first, entry.second);
    return value;
}

} // namespace lattix
