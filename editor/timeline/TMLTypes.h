#pragma once

#include <cstdint>

// The 32-bit boolean of the editor's signal signatures, spelled the same so connections by name match.
// Declared here as well so the timeline needs no other editor header.
using b32 = int32_t;
