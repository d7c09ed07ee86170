/*
 * Keeps one pointer to the current haze source that never becomes null, because a static null
 * object takes the place of a missing source.
 */
#include "MtlTerrainHaze.h"

namespace {

// The null source: no terrain, no haze.
class CNullTerrainHaze : public IMtlTerrainHaze {
public:
    const float* GetHazeVectors() const override { return nullptr; }
};

CNullTerrainHaze g_NullHaze;
IMtlTerrainHaze* g_Haze = &g_NullHaze;

}  // namespace

IMtlTerrainHaze* MtlSetTerrainHaze(IMtlTerrainHaze* source) {
    // The null object is reported as null, so passing the result back restores the earlier state.
    IMtlTerrainHaze* previous = g_Haze == &g_NullHaze ? nullptr : g_Haze;
    g_Haze = source ? source : &g_NullHaze;
    return previous;
}

IMtlTerrainHaze& MtlGetTerrainHaze() {
    return *g_Haze;
}
