#pragma once

#include <memory>

#include "BaseRegistration.h"
#include "DrwMeshNode.h"
#include "DspStdMaterials.h"
#include "GdEntityPositionedListener.h"
#include "GeoAABox.h"
#include "VisNode.h"

class CGdEntityAtmoZone;
class CGdEntityMusicZone;
class CGdEntityZone;
class CQuadMesh;
class CSphereMesh;

// The editor's look of an atmosphere zone (green) or a music zone (magenta, half transparent): a sphere of
// the zone's radius or a box of its extent, drawn only while the visualisation sound's debug display is on.
// Follows its zone (position, radius and box, the latter at the next frame) and goes with it. The node
// factory makes it in the editor only. GUI thread only.
class CVisSoundDebugNode : public CVisNotificationNode, public CGdEntityPositionedListener {
public:
    // The shape under the node: a mesh node that draws only while the debug display is on.
    class CVisSoundDebugHideNode : public CDrwMeshNode {
    public:
        using CDrwMeshNode::CDrwMeshNode;
        void Render(CDrwRenderQueue& queue, float passArgument) override;
    };

    // Registers with the zone (not owned; it outlives the node or deletes it).
    CVisSoundDebugNode(IDrwScene* scene, CGdEntityAtmoZone* zone);
    CVisSoundDebugNode(IDrwScene* scene, CGdEntityMusicZone* zone);
    // Unregisters, leaves the spatial tree; the meshes go.
    ~CVisSoundDebugNode() override;

    // The shape mesh and its node (replacing any earlier shape).
    void CreateSphere(float radius);
    void CreateBox(const CMatVector3& minimum, const CMatVector3& maximum);

    // Per frame: the shape follows the zone and the node moves in the spatial tree. True.
    bool Refresh();
    bool Update(CDspView&) override { return Refresh(); }
    // The zone moved: the node takes its transform and moves in the spatial tree.
    void OnPositionChanged();
    void OnVisPositionChanged(CGdEntityPositioned* entity, const CMatVector3& previous) override;
    void OnPositionedDestroyed(CGdEntityPositioned* entity) override;

    CVisSoundDebugHideNode* GetShapeNode() const { return m_ShapeNode; }
    CQuadMesh* GetBoxMesh() const { return m_BoxMesh.get(); }
    CSphereMesh* GetSphereMesh() const { return m_SphereMesh.get(); }
    const CDspSingleColorMaterial& GetMaterial() const { return *m_Material; }
    // Null for the other kind, and both once the zone has gone.
    CGdEntityAtmoZone* GetAtmoZone() const { return m_AtmoZone; }
    CGdEntityMusicZone* GetMusicZone() const { return m_MusicZone; }
    // The box the node takes in the spatial tree, in world space.
    const CGeoAABox& GetBox() const { return m_Box; }

private:
    CVisSoundDebugNode(IDrwScene* scene, CGdEntityZone* zone, const float rgb[3], float alpha);
    void SetupShape();
    void ShowShape(CDspMesh& mesh);
    // The node's box with a negative minimum height raised to 0, for the tree.
    CGeoAABox GroundedBox() const;
    void MoveInTree();

    CVisSoundDebugHideNode* m_ShapeNode = nullptr;  // a child: owned through the node's children
    std::unique_ptr<CQuadMesh> m_BoxMesh;
    std::unique_ptr<CSphereMesh> m_SphereMesh;
    CGdEntityAtmoZone* m_AtmoZone = nullptr;
    CGdEntityMusicZone* m_MusicZone = nullptr;
    CGdEntityZone* m_Zone;
    CGeoAABox m_Box{-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    std::unique_ptr<CDspSingleColorMaterial> m_Material;
    CBaseRegistration m_TreeEntry;  // in the scene's spatial tree
    CBaseRegistration m_Listening;  // with the zone
};
