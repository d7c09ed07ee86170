#pragma once

#include <memory>

#include "DspStdMaterials.h"
#include "GeoRay.h"
#include "GeoSphere.h"

class CDrwMeshNode;
class CDrwNode;
class CSphereMesh;
class IDrwScene;
struct CMatVector3;

// Wire meshes (the editor's boxes and spheres) have no normals to light: the material shows the colour as
// its unlit term alone, so a wire is drawn in its colour whatever the light.
void VisShowWireColour(CDspSingleColorMaterial& material, const float rgb[3]);

// The editor's spot to click on a visual without a pickable look of its own: a translucent red ball of
// radius 1 hung under the visual, and the sphere the ray picks are tested against. The ball node is the
// owner's child (deleted with it); mesh and material live here and go before it. GUI thread only.
class CVisPickBall {
public:
    CVisPickBall();
    ~CVisPickBall();
    CVisPickBall(const CVisPickBall&) = delete;
    CVisPickBall& operator=(const CVisPickBall&) = delete;

    // Hangs the ball under the owner at (0, localHeight, 0) of its frame; the pick sphere is centred at
    // `centre` (world).
    void Make(CDrwNode& owner, IDrwScene* scene, float localHeight, const CMatVector3& centre);
    CGeoRayHit Intersect(const CGeoRay& ray) const;
    void SetCentre(const CMatVector3& centre) { m_Sphere.centre = centre; }

    // Null until made.
    CDrwMeshNode* GetNode() const { return m_Node; }
    CSphereMesh* GetMesh() const { return m_Mesh.get(); }
    const CGeoSphere& GetSphere() const { return m_Sphere; }
    const CDspSingleColorMaterial& GetMaterial() const { return m_Material; }

private:
    CDspSingleColorMaterial m_Material;
    std::unique_ptr<CSphereMesh> m_Mesh;
    CDrwMeshNode* m_Node = nullptr;
    CGeoSphere m_Sphere;
};
