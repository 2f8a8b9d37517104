#error "the consumer's own messages/Exception.hpp was reached from the library's headers"
