#pragma once

#include <cstdint>

class CGdEntityPositioned;
class CGeoHeightField;
struct CMatVector3;

// Whether a shooter sees its target: the line from the shooter's eye to the target's aim point lies within
// range, above the terrain and clear of the bodies of third entities. Blockers are the entities of the
// category mask that the spatial index finds along the line and that have a collision aspect.
class CGdLineOfSight {
public:
    // 1 when the line from the source's eye (position + EyeHeight) to the target's aim point (position +
    // TargetPointHeight) is free, against the world's height field; 0 when either has no collision aspect or
    // no world exists. `range` 0 sets no limit; a building target gets 15 units more.
    static int32_t IsFree(const CGdEntityPositioned& source, const CGdEntityPositioned* target, float range,
                          uint32_t categoryMaskLow, uint32_t categoryMaskHigh);
    // The same test between two given points over `terrain`. `source` and `target` may be null; they are
    // never blockers themselves. A query that finds nothing at all is blocked when the target's own category
    // is in the mask: the ray should at least have met the target.
    static int32_t IsSegmentFree(const CGdEntityPositioned* source, const CGdEntityPositioned* target,
                                 const CMatVector3& start, const CMatVector3& end, const CGeoHeightField& terrain,
                                 float range, uint32_t categoryMaskLow, uint32_t categoryMaskHigh);
};
