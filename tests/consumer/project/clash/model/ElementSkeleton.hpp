#error "the consumer's own model/ElementSkeleton.hpp was reached from the library's headers"
