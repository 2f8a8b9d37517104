#error                                                                                             \
    "the consumer's own metamodel/MetaPackageClangbridge_lattix.hpp was reached from the library's headers"
