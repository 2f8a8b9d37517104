#pragma once

// Symbols of libobjsys are hidden unless marked with OBJSYS_API.
#define OBJSYS_API __attribute__((visibility("default")))
