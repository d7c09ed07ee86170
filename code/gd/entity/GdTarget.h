#pragma once

#include "GdEntityRef.h"
#include "MatVector2.h"

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;

// What a job, command or spell works on: an entity reference and a position on the map plane (world x and
// z). A bare position is (category 8, sub-category 0, id 0) with the position; an entity target carries
// the entity's reference and where it was last seen. A plain value.
class CGdTarget {
public:
    CGdEntityRef Ref;
    float X = 0.0f;
    float Y = 0.0f;

    CGdTarget() = default;
    // A target at a bare position.
    explicit CGdTarget(const CMatVector2& position);

    // Without `update` the stored position. With it: (0, 0) for category 0 and for an invalid reference to
    // anything but the world; figures, objects and resource objects (1, 3, 5) first copy the entity's current
    // position into the target when it is registered; buildings and the world keep the stored position;
    // every other category gives (0, 0).
    CMatVector2 GetPosition(bool update);

    // 20 bytes: the reference, then X and Y. Load throws the stream's error on short data.
    void Save(CBaseStreamOutput& out) const;
    void Load(CBaseStreamInput& in);
    // The same 20 bytes.
    void Crc(CBaseStreamOutput& checksum) const;
    void DebugDump(CBaseStreamTextOutput& out) const;

    bool operator==(const CGdTarget&) const = default;
};
