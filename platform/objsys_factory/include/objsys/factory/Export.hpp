#pragma once

// Symbols of libobjsys_factory are hidden unless marked with OBJSYS_FACTORY_API.
#define OBJSYS_FACTORY_API __attribute__((visibility("default")))
