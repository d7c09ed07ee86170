#pragma once

// Where the rushing water finds the haze of the map's terrain: the address of its two consecutive four-float
// vectors (haze extinction per channel; constant, linear and quadratic term of the camera distance), null while
// the map has no terrain. The visualisation's terrain installs itself while it lives; the null source (the
// default) answers null, so the water is drawn without haze.
class IMtlTerrainHaze {
public:
    virtual ~IMtlTerrainHaze() = default;
    virtual const float* GetHazeVectors() const = 0;
};
// Installs the source (null: the null source; not owned, it must outlive its installation); → the previous one.
IMtlTerrainHaze* MtlSetTerrainHaze(IMtlTerrainHaze* source);
IMtlTerrainHaze& MtlGetTerrainHaze();
