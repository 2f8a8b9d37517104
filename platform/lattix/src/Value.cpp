#include "Detail.hpp"

namespace lattix {

ValueMeta::ValueMeta(meta::Property const& p) : property(p), kind(KIND_SINGLE) {
    if (!p.getImpl())
        return;
    type = p->getType();
    if (p->isMany())
        kind = p->isOrdered() ? KIND_SEQUENCE : KIND_SET;
}

namespace {
/// Moves the payload and its functions from `from` to `to`, leaving `from` without.
void steal(Value& to, Value& from) noexcept {
    to.payload = from.payload;
    to.deleter = from.deleter;
    to.cloner = from.cloner;
    to.comparator = from.comparator;
    to.extractor = from.extractor;
    to.hasher = from.hasher;
    from.payload = nullptr;
    from.deleter = nullptr;
    from.cloner = nullptr;
    from.comparator = nullptr;
    from.extractor = nullptr;
    from.hasher = nullptr;
}
} // namespace

Value::Value() = default;

Value::Value(ValueMeta const& meta) : ValueMeta(meta) {}

Value::Value(Value const& other)
    : ValueMeta(other), deleter(other.deleter), cloner(other.cloner), comparator(other.comparator),
      extractor(other.extractor), hasher(other.hasher) {
    if (other.payload)
        payload = other.cloner ? other.cloner(other.payload) : other.payload;
}

Value::Value(Value&& other) noexcept : ValueMeta(std::move(other)) {
    steal(*this, other);
}

Value& Value::operator=(Value const& other) {
    if (this != &other) {
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        release();
        ValueMeta::operator=(std::move(other));
        steal(*this, other);
    }
    return *this;
}

Value::~Value() {
    release();
}

void Value::release() noexcept {
    if (payload && deleter)
        deleter(payload);
    payload = nullptr;
}

} // namespace lattix
