#error "the consumer's own collections/Constrainables.hpp was reached from the library's headers"
