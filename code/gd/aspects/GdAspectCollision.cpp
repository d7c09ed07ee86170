/*
 * Gives a positioned entity its eye and target heights and a body for collision tests, either a
 * cylinder or a mesh. The base constructor sets the heights, the derived one fills in its body and
 * then calls ArmWake with its own key. Rays are answered by the mesh through its box tree,
 * cylinder overlaps by the cylinder body placed at the owner's current position.
 */
#include "GdAspectCollision.h"

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdEntityPositioned.h"
#include "GdTriggerManager.h"
#include "GeoIntersection.h"
#include "GeoOBBTree.h"

namespace {
constexpr uint32_t kWakeDelay = 5;

void WriteCollisionVector(CBaseStreamOutput& out, const CMatVector3& v) {
    out << v.x << v.y << v.z;
}

void DumpVector(CBaseStreamTextOutput& out, const CMatVector3& v) {
    out << v.x << ", " << v.y << ", " << v.z << "\n";
}
}  // namespace

// A height of 2 puts the eyes at 1.8 and the target point at 1.2 above the owner's position.
CGdAspectCollisionBase::CGdAspectCollisionBase(CGdEntityPositioned& owner, float height)
    : CGdAspect(owner, TYPE_COLLISION),
      m_EyeHeight(0.0f, height * 0.9f, 0.0f),
      m_TargetPointHeight(0.0f, height * 0.6f, 0.0f),
      m_Height(height),
      m_Positioned(&owner) {}

// Called at the end of the derived constructors, when the body is complete. When the owner adopts
// the aspect, no new trigger is added, as it would come on top of the events taken over.
void CGdAspectCollisionBase::ArmWake(uint32_t key) {
    // One rebuilt after loading carries on with the events of the record it replaces.
    if (m_Positioned->AdoptLoadedCollision(*this)) return;
    CGdTriggerManager::GetInstance().TriggerAddDelayed(this, kWakeDelay, key);
}

void CGdAspectCollisionBase::Crc(CBaseStreamOutput& checksum) const {
    CGdAspect::Crc(checksum);
    WriteCollisionVector(checksum, m_EyeHeight);
    WriteCollisionVector(checksum, m_TargetPointHeight);
}

void CGdAspectCollisionBase::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    // The qualified call bypasses the override, so this number covers only the aspect head and the
    // two heights, while the cylinder's dump prints one for all its fields.
    CGdAspectCollisionBase::Crc(crc);
    out << "# AspectCollisionBase #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    CGdAspect::DebugDump(out);
    out << "EyeHeight: x, y, z: ";
    DumpVector(out, m_EyeHeight);
    out << "TargetPointHeight: x, y, z: ";
    DumpVector(out, m_TargetPointHeight);
    out << "# \\AspectCollisionBase #\n";
}

CGdAspectCollisionCylinder::CGdAspectCollisionCylinder(CGdEntityPositioned& owner, float radius, float height)
    : CGdAspectCollisionBase(owner, height) {
    m_Cylinder.radius = radius;
    m_Cylinder.height = height;
    // Both must be 0 for the default body: radius 0 with height 3 is kept as given. The base has
    // already worked out its heights from the 0 passed in.
    if (radius == 0.0f && height == 0.0f) {
        m_Cylinder.radius = 0.5f;
        m_Cylinder.height = 2.0f;
    }
    ArmWake(kWakeKey);
}

int CGdAspectCollisionCylinder::Trigger(uint32_t) {
    return 1;
}

void CGdAspectCollisionCylinder::Crc(CBaseStreamOutput& checksum) const {
    CGdAspectCollisionBase::Crc(checksum);
    // Height goes in before radius, and swapping them would change the checksum.
    checksum << m_Cylinder.height << m_Cylinder.radius << m_Cylinder.x << m_Cylinder.y << m_Cylinder.z;
}

void CGdAspectCollisionCylinder::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# AspectCollisionCylinder #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    CGdAspectCollisionBase::DebugDump(out);
    out << "Height: " << m_Cylinder.height << "\n";
    out << "Radius: " << m_Cylinder.radius << "\n";
    out << "Footpoint: x, y, z";
    DumpVector(out, CMatVector3(m_Cylinder.x, m_Cylinder.y, m_Cylinder.z));
    out << "# \\AspectCollisionCylinder #\n";
}

CGeoRayHit CGdAspectCollisionCylinder::RayTest(const CGeoRay&) const {
    return CGeoRayHit();
}

bool CGdAspectCollisionCylinder::IntersectsCylinder(const CGeoCylinder& other) const {
    // Works on a copy, so that the stored cylinder keeps its footpoint at the origin and the
    // owner's position is read afresh for each test.
    CGeoCylinder placed = m_Cylinder;
    const CMatVector3& position = PositionedOwner().GetWorldPosition();
    placed.x = position.x;
    placed.y = position.y;
    placed.z = position.z;
    // Any result but Outside counts, so one body wholly within the other is a hit too.
    return CGeoIntersection(other, placed).result != CGeoIntersection::Outside;
}

CGdAspectCollisionMesh::CGdAspectCollisionMesh(CGdEntityPositioned& owner, float height,
                                               const CGeoMesh* blockingShape,
                                               const CGeoOBBTree* collisionTree)
    : CGdAspectCollisionBase(owner, height), m_BlockingShape(blockingShape), m_CollisionTree(collisionTree) {
    ArmWake(kWakeKey);
}

int CGdAspectCollisionMesh::Trigger(uint32_t) {
    return 1;
}

// The mesh does not override Crc, so its shapes are in no checksum and the Crc line comes from the
// base block.
void CGdAspectCollisionMesh::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# AspectCollisionMesh #\n";
    CGdAspectCollisionBase::DebugDump(out);
    out << "# \\AspectCollisionMesh #\n";
}

CGeoRayHit CGdAspectCollisionMesh::RayTest(const CGeoRay& ray) const {
    // The tree's triangles index the shape's vertices: one without the other is no collision mesh.
    if (!m_CollisionTree || !m_BlockingShape) return CGeoRayHit();
    return IntersectRayOBBTree(ray, *m_CollisionTree, m_BlockingShape);
}
