#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BaseRegistration.h"
#include "DspMesh.h"
#include "DspStdMaterials.h"
#include "MatVector3.h"
#include "SphereMesh.h"
#include "VisNode.h"

class CDrwMeshNode;
class CMatKeyPointSpline;
class CSplinePickingNode;

// A vertex of the camera spline's line; the colour word is unused (the line takes its material's colour).
struct SVisSplineVertex {
    float x, y, z;
    std::uint32_t colour;
};
template <>
struct SDspStreamVertexFormat<SVisSplineVertex> {
    static constexpr std::uint32_t kStride = 16, kFormat = 0x1;
};

// Shows one camera track of the take being edited: the curve as a green line strip, a small blue sphere at
// every key and the three-axis handle the spline edit tool drags. Answers ray picks on the handle (first) and
// the key spheres. The spline is not owned and must outlive the node (or be replaced with SetSpline first).
// The node keeps itself in its scene's spatial index while it lives. GUI thread only; nothing here throws.
class CVisEditorCameraSpline : public CVisNotificationNode {
public:
    using SSplineVertex = SVisSplineVertex;
    struct SKeySphere {
        float radius = 0.0f;
        CMatVector3 position;
        CDrwMeshNode* node = nullptr;  // a child of this node
    };
    enum EPickedPart : int { PartNone = 0, PartKeySphere = 1, PartHandleX = 2, PartHandleY = 3, PartHandleZ = 4 };
    static constexpr float kKeySphereRadius = 0.1f;

    // The scene must outlive the node; a null spline shows nothing until SetSpline and Rebuild.
    CVisEditorCameraSpline(IDrwScene* scene, CMatKeyPointSpline* spline);
    ~CVisEditorCameraSpline() override;

    void SetSpline(CMatKeyPointSpline* spline) { m_Spline = spline; }
    // Key spheres follow the key count, every sphere moves to its key and the line is rebuilt from the
    // spline's table (one vertex per entry). Key points are offsets from the entity with the tag when one
    // carries it (turned by its visual node's frame with relativeRotation).
    void Rebuild(const std::string& tag, int relativeRotation);

    // The handle hangs under this node at the position (or the key sphere's; an index outside the spheres
    // changes nothing) until HideHandle.
    void ShowHandleAt(const CMatVector3& position);
    void ShowHandleAtKeySphere(int index);
    void HideHandle();

    // The handle first (parts 2-4 for its x, y and z sphere), then the key spheres in order (part 1 and the
    // sphere's index); a miss resets part and index to 0 and returns no hit.
    CGeoRayHit IntersectRay(const CGeoRay& ray, float tolerance) const override;
    int GetPickedPart() const { return m_PickedPart; }
    int GetPickedIndex() const { return m_PickedIndex; }
    // For a picked handle part the handle's direction from its centre, else the zero vector.
    CMatVector3 GetPickedHandleOffset() const;
    // Null outside the key spheres.
    const CMatVector3* GetKeySpherePosition(int index) const;

    const std::vector<SKeySphere>& GetKeySpheres() const { return m_KeySpheres; }
    const CDspStreamMesh<SSplineVertex>& GetLineMesh() const { return m_LineMesh; }
    CDrwMeshNode* GetLineNode() const { return m_LineNode; }
    CSplinePickingNode& GetPickingNode() const { return *m_PickingNode; }
    CSphereMesh& GetSphereMesh() { return m_SphereMesh; }
    CDspMonoColorMaterial& GetLineMaterial() { return m_LineMaterial; }
    CDspMonoColorMaterial& GetSphereMaterial() { return m_SphereMaterial; }

private:
    CDspStreamMesh<SSplineVertex> m_LineMesh;
    CDspMonoColorMaterial m_LineMaterial;
    CDspMonoColorMaterial m_SphereMaterial;
    std::vector<SKeySphere> m_KeySpheres;
    CSphereMesh m_SphereMesh;
    CMatKeyPointSpline* m_Spline;
    CDrwMeshNode* m_LineNode = nullptr;  // a child of this node
    // Detached while hidden, a child while shown; always owned here.
    std::unique_ptr<CSplinePickingNode> m_PickingNode;
    mutable int m_PickedIndex = 0;
    mutable int m_PickedPart = PartNone;
    CBaseRegistration m_TreeEntry;  // in the scene's spatial tree

    static CMatVector3 ToWorldPoint(const std::string& tag, int relativeRotation, const CMatVector3& p);
    void AddKeySphere(const CMatVector3& position);
    void AttachHandle(const CMatMatrix43& transform);
    // Enters the scene's index with the node's current bounds (moves the entry when already in).
    void EnterNodeSet();
    void LeaveNodeSet();
};

