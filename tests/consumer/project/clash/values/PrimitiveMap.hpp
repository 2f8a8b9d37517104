#error "the consumer's own values/PrimitiveMap.hpp was reached from the library's headers"
