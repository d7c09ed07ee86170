#pragma once

#include <cstdint>

#include "GdAspect.h"
#include "GeoCylinder.h"
#include "GeoRay.h"
#include "MatVector3.h"

class CGdEntityPositioned;
class CGeoMesh;
class CGeoOBBTree;

// The collision aspect of a positioned entity (aspect type 11): the eye and target heights above the owner's
// position, and the body that rays and cylinders are tested against. Owners create it when they are set up,
// also after a save game is loaded: its save form is the bare aspect head, which the aspect factory passes
// over, so no collision class registers with the factory; the rebuilt aspect takes the read record's place
// and events, so that a loaded entity saves the bytes it was read from.
class CGdAspectCollisionBase : public CGdAspect {
public:
    // Eye height (0, height × 0.9, 0), target-point height (0, height × 0.6, 0).
    CGdAspectCollisionBase(CGdEntityPositioned& owner, float height);

    void DebugDump(CBaseStreamTextOutput& out) const override;
    // The aspect head, then the eye and the target-point heights.
    void Crc(CBaseStreamOutput& checksum) const override;

    // A ray in the owner's local frame, also the segment origin → origin + direction; the nearest hit as a
    // fraction numerator / denominator.
    virtual CGeoRayHit RayTest(const CGeoRay& ray) const = 0;

    const CMatVector3& GetEyeHeight() const { return m_EyeHeight; }
    const CMatVector3& GetTargetPointHeight() const { return m_TargetPointHeight; }
    // The height the aspect was made with (projectiles aim at it and launch from it).
    float GetHeight() const { return m_Height; }

protected:
    CGdEntityPositioned& PositionedOwner() const { return *m_Positioned; }
    // The wake five steps on with `key`; an aspect rebuilt while a save game is read keeps the read
    // record's place in the owner's aspect list and its events instead.
    void ArmWake(uint32_t key);

private:
    CMatVector3 m_EyeHeight;
    CMatVector3 m_TargetPointHeight;
    float m_Height;
    CGdEntityPositioned* m_Positioned;
};

// The body as an upright cylinder standing on the owner's position (figures, resource objects). Woken once,
// five steps after its creation, with key 11.
class CGdAspectCollisionCylinder : public CGdAspectCollisionBase {
public:
    static constexpr uint32_t kWakeKey = 11;

    // Radius 0.5 and height 2.0 when both are 0 (the eye and target heights stay 0 then).
    CGdAspectCollisionCylinder(CGdEntityPositioned& owner, float radius, float height);

    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    // The base feed, then height, radius and footpoint.
    void Crc(CBaseStreamOutput& checksum) const override;
    // Never hits.
    CGeoRayHit RayTest(const CGeoRay& ray) const override;
    // Whether the world-space cylinder `other` touches this body placed at the owner's world position:
    // false only when the two are disjoint (spans that only touch are not).
    virtual bool IntersectsCylinder(const CGeoCylinder& other) const;

    // In the owner's frame: the footpoint is always (0, 0, 0).
    const CGeoCylinder& GetCylinder() const { return m_Cylinder; }

private:
    CGeoCylinder m_Cylinder;
};

// The body as the collision mesh of the owner's model (buildings, objects). Both shapes are borrowed from the
// mesh cache, which outlives every world. Woken once, five steps after its creation, with key 10.
class CGdAspectCollisionMesh : public CGdAspectCollisionBase {
public:
    static constexpr uint32_t kWakeKey = 10;

    // `blockingShape`: the model's collision shape (the triangles' vertices); `collisionTree`: its box tree.
    // Either may be null.
    CGdAspectCollisionMesh(CGdEntityPositioned& owner, float height, const CGeoMesh* blockingShape,
                           const CGeoOBBTree* collisionTree);

    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    // The ray through the tree and its triangles; no hit (all zeros) unless both shapes are there.
    CGeoRayHit RayTest(const CGeoRay& ray) const override;

    const CGeoMesh* GetBlockingShape() const { return m_BlockingShape; }
    const CGeoOBBTree* GetCollisionTree() const { return m_CollisionTree; }

private:
    const CGeoMesh* m_BlockingShape;
    const CGeoOBBTree* m_CollisionTree;
};
