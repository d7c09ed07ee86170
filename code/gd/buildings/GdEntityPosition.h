#pragma once

#include <cstdint>

#include "MatMatrix43.h"

class CBaseStreamInput;
class CBaseStreamOutput;

// One locator of a building: the figure that reserved it, the incoming counters and one world transform
// per figure radius type (1 to 3). Only the translations are used as places; a zero translation means the
// place does not exist for that radius type.
struct CGdEntityPosition {
    static constexpr uint32_t kSavedSize = 13 + 3 * 48;

    uint32_t Entity = 0;
    float Radius = 0.0f;
    uint8_t RadiusType = 0;
    uint16_t IncomingEnemy = 0;
    uint16_t IncomingSelf = 0;
    CMatMatrix43 Transforms[3];

    CGdEntityPosition() = default;
    // The transform becomes radius type 1's; types 2 and 3 stay identities.
    CGdEntityPosition(const CMatMatrix43& transform, uint32_t entity, float radius, uint8_t radiusType);

    // Radius types outside 1 to 3 always count as offered.
    bool HasLocatorOfKind(uint8_t kind) const;
    // A copy of the transform of the radius type; the identity for types outside 1 to 3.
    CMatMatrix43 GetLocatorOfKind(uint8_t kind) const;

    // Takes over every field of `other`.
    void CopyEntityPlacement(const CGdEntityPosition& other) { *this = other; }

    // The scalars (13 bytes, packed), then the three transforms.
    void Save(CBaseStreamOutput& out) const;
    void Load(CBaseStreamInput& in);
};

// 12 floats: the three rotation rows, then the translation.
void GdSaveTransform(CBaseStreamOutput& out, const CMatMatrix43& transform);
void GdLoadTransform(CBaseStreamInput& in, CMatMatrix43& transform);
