#error "the consumer's own collections/ElementMap.hpp was reached from the library's headers"
