#pragma once

// Symbols of liblattix_hostif are hidden unless marked with LATTIX_HOSTIF_API.
#define LATTIX_HOSTIF_API __attribute__((visibility("default")))
