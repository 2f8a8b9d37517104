#pragma once

// Symbols of libux are hidden unless marked with UX_API.
#define UX_API __attribute__((visibility("default")))
