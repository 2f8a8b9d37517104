#pragma once

// Symbols of libclangbridge_lattix are hidden unless marked with TAVRO_CLANG_API.
// Class templates whose instances are thrown or caught across library boundaries
// (the message exceptions) are marked too, so their type information is shared.
#define TAVRO_CLANG_API __attribute__((visibility("default")))
