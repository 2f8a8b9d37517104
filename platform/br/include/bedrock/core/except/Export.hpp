#pragma once

// Symbols of libbr are hidden unless marked with BR_API.
#define BR_API __attribute__((visibility("default")))
