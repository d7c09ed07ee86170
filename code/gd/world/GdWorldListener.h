#pragma once

#include <cstdint>

#include "GdEntityListener.h"

class CGdWorld;
struct SGdCellRect;

// What the world tells its listeners (the terrain display, the path display, the editor). Derives from
// CGdEntityListener by single, non-virtual inheritance (the listener lists rely on it); every event does
// nothing by default.
class CGdWorldListener : public CGdEntityListener {
public:
    using ListenerInterface = CGdWorldListener;
    using ListenerExtends = CGdEntityListener;

    // A texture slot was set.
    virtual void OnTextureChanged(CGdWorld* /*world*/, uint32_t /*slot*/) {}
    // A grid update was committed: the cells x0 ≤ c < x1, z0 ≤ r < z1 of `rect`; `typesChanged` when
    // terrain types were painted.
    virtual void OnGridChanged(CGdWorld* /*world*/, const SGdCellRect& /*rect*/, uint32_t /*typesChanged*/) {}
    // Flag bits 0x4 or 0x8 were set (`set` 1) or cleared (0) at a cell; `bits` as passed.
    virtual void OnWorldFlagsChanged(CGdWorld* /*world*/, uint32_t /*column*/, uint32_t /*row*/,
                                     uint32_t /*set*/, uint8_t /*bits*/) {}
};
