#pragma once

// Symbols of libhx are hidden unless marked with HX_API.
#define HX_API __attribute__((visibility("default")))
