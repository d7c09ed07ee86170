#pragma once

#include <cstdint>

#include "GdEntityRef.h"

// The editor's own argument types, written so in signal signatures (connections must name them the same).
using b32 = int32_t;  // a 32-bit boolean
using u32 = uint32_t;
// The game's entity id.
using CGdID = CGdEntityRef;
