#pragma once

#include <cstdint>

#include "GeoAABox.h"
#include "GeoSphere.h"

// The bounding volumes of a draw node: one box and one sphere per volume kind, each kind valid when its
// flag is set. A kind's sphere is always derived from its box. Plain value type.
class CDrwVolumes {
public:
    // 0 what the node draws, 1 the light volume of light sources, 3 the node's position volume (2 unused).
    enum EType : int32_t { Draw = 0, Light = 1, Unused = 2, Position = 3, Count = 4 };

    CDrwVolumes() = default;

    bool IsSet(EType kind) const { return IsKind(kind) && m_Flags[kind] != 0; }
    // The box or sphere of a kind. Asking for a kind that is not set (or no kind at all) reports a critical
    // error naming the operation; the stored (cleared) value is returned when the user goes on.
    const CGeoAABox& GetBBox(EType kind) const;
    const CGeoSphere& GetBSphere(EType kind) const;

    // All kinds invalid, their boxes and spheres zeroed.
    void Clear();
    // Stores the box, sets the kind valid and derives its sphere. An invalid kind is ignored.
    void SetBBox(EType kind, const CGeoAABox& box);
    // For each kind set in other: grows this kind's box to contain other's and rebuilds the sphere, or copies
    // box and sphere when the kind is not set here. Kinds not set in other stay as they are.
    void Merge(const CDrwVolumes& other);
    void Add(const CDrwVolumes& other) { Merge(other); }

private:
    static bool IsKind(int kind) { return kind >= 0 && kind < Count; }

    int32_t m_Flags[Count] = {};
    CGeoAABox m_Boxes[Count];
    CGeoSphere m_Spheres[Count] = {{0.0f, {}}, {0.0f, {}}, {0.0f, {}}, {0.0f, {}}};
};
