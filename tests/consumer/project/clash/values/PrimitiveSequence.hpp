#error "the consumer's own values/PrimitiveSequence.hpp was reached from the library's headers"
