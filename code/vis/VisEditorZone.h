#pragma once

#include <cstdint>
#include <memory>

#include "BaseRegistration.h"
#include "DspStdMaterials.h"
#include "GdEntityPositionedListener.h"
#include "VisNode.h"
#include "VisPickBall.h"

class CDrwMeshNode;
class CDspMesh;
class CGdEntityArea;
class CGdEntityAreaDefense;
class CGdEntityAreaNoBuild;
class CGdEntityPositioned;
class CGdEntityScriptZone;
class CGdPortalPoint;
class CQuadMesh;
class CSphereMesh;

// The editor's look of a zone entity that has none in the game: a one-coloured rectangle or sphere around
// the entity, and the red pick ball one unit above its position, the only thing a ray picks. The node
// follows its entity and deletes itself (leaving the manager's map) when the entity goes. Made only in the
// editor. GUI thread only.
class CVisEditorVisualisationNode : public CVisNotificationNode, public CGdEntityPositionedListener {
public:
    enum EShape : std::uint32_t { SHAPE_RECTANGLE = 0, SHAPE_SPHERE = 1 };

    ~CVisEditorVisualisationNode() override;

    // Only the pick ball answers.
    CGeoRayHit IntersectRay(const CGeoRay& ray, float tolerance) const override;
    // Re-sizes the shape from the entity (a radius or box edited in the property page shows at the next
    // frame). True.
    bool Update(CDspView& view) override;
    std::uint8_t GetVisualKind() const override { return 2; }

    void OnPositionedDestroyed(CGdEntityPositioned* entity) override;
    // The node takes the entity's transform, the pick sphere follows; the node's box in the spatial tree
    // starts at height 0 at the lowest.
    void OnVisPositionChanged(CGdEntityPositioned* entity, const CMatVector3& previous) override;

    std::uint32_t GetShapeKind() const { return m_ShapeKind; }
    const float* GetColour() const { return m_Colour; }
    // Null for the other shape.
    CQuadMesh* GetRectangleMesh() const { return m_Rectangle.get(); }
    CSphereMesh* GetSphereMesh() const { return m_Sphere.get(); }
    CDrwMeshNode* GetShapeNode() const { return m_ShapeNode; }
    const CVisPickBall& GetPickBall() const { return m_PickBall; }

protected:
    // Registers with the entity (not owned; it outlives the node) and hangs the pick ball.
    CVisEditorVisualisationNode(IDrwScene* scene, CGdEntityPositioned* entity, const float colour[3]);
    // Called once by the subclass's constructor: the shape, the entity's transform, the spatial tree.
    void SetupSphere(float radius);
    void SetupRectangle(const CMatVector3& a, const CMatVector3& b);
    // The subclass's per-frame re-size.
    virtual void UpdateShape() {}

private:
    void SetupShape(CDspMesh& mesh);

    CGdEntityPositioned* m_Positioned;
    std::uint32_t m_ShapeKind = SHAPE_RECTANGLE;
    float m_Colour[3];
    std::unique_ptr<CQuadMesh> m_Rectangle;
    std::unique_ptr<CSphereMesh> m_Sphere;
    std::unique_ptr<CDspSingleColorMaterial> m_ShapeMaterial;
    CDrwMeshNode* m_ShapeNode = nullptr;  // a child: owned through the node's children
    CVisPickBall m_PickBall;
    CBaseRegistration m_Listening;  // with the entity
    CBaseRegistration m_TreeEntry;  // in the scene's spatial tree
};

// Category 21: a white sphere of the area's radius.
class CVisEditorNoBuildArea : public CVisEditorVisualisationNode {
public:
    CVisEditorNoBuildArea(IDrwScene* scene, CGdEntityAreaNoBuild* area);

protected:
    void UpdateShape() override;

private:
    CGdEntityArea* m_Area;
};

// Category 20: as the no-build area.
class CVisEditorDefenseArea : public CVisEditorVisualisationNode {
public:
    CVisEditorDefenseArea(IDrwScene* scene, CGdEntityAreaDefense* area);

protected:
    void UpdateShape() override;

private:
    CGdEntityArea* m_Area;
};

// Category 22: a white sphere of a circular zone's radius, else a wire rectangle over the zone's box,
// centred on the node in x and z and keeping the box's heights.
class CVisEditorScriptZone : public CVisEditorVisualisationNode {
public:
    CVisEditorScriptZone(IDrwScene* scene, CGdEntityScriptZone* zone);

protected:
    void UpdateShape() override;

private:
    CGdEntityScriptZone* m_Zone;
};

// Category 19: the editor's portal dummy mesh at the portal point. Follows its entity and goes with it,
// also when the mesh is missing (then it draws nothing). GUI thread only.
class CVisEditorPortalPoint : public CVisNotificationNode, public CGdEntityPositionedListener {
public:
    static constexpr const char* kMesh = "./base/gfx/dummy_mesh_portal.drs";

    CVisEditorPortalPoint(IDrwScene* scene, CGdPortalPoint* point);
    ~CVisEditorPortalPoint() override;

    void RegisterListeners() override;
    void UnregisterListeners() override;
    std::uint8_t GetVisualKind() const override { return 2; }

    void OnPositionedDestroyed(CGdEntityPositioned* entity) override;
    void OnVisPositionChanged(CGdEntityPositioned* entity, const CMatVector3& previous) override;

    // The mesh node under this node; null when the mesh is missing.
    CDrwNode* GetModelNode() const { return m_Model; }

private:
    CGdPortalPoint* m_Point;
    CDrwNode* m_Model = nullptr;  // a child: owned through the node's children
    CBaseRegistration m_Listening;  // with the entity
    CBaseRegistration m_TreeEntry;  // in the scene's spatial tree
};
