#pragma once

// Symbols of libclangbridge are hidden unless marked with CLANGBRIDGE_API.
#define CLANGBRIDGE_API __attribute__((visibility("default")))
