/*
 * Hangs a translucent red sphere node under an owner node and keeps a separate sphere for ray
 * tests. The drawn ball moves with the owner, while the tested sphere stays where Make or
 * SetCentre put it, so a moved owner needs a SetCentre call.
 */
#include "VisPickBall.h"

#include "DrwMeshNode.h"
#include "GeoShapeIntersect.h"
#include "SphereMesh.h"

namespace {
constexpr float kPickBallBlack[3] = {0.0f, 0.0f, 0.0f};
constexpr float kPickBallRed[3] = {1.0f, 0.0f, 0.0f};
}  // namespace

void VisShowWireColour(CDspSingleColorMaterial& material, const float rgb[3]) {
    for (int c = 0; c < 3; ++c) {
        material.diffuse[c] = 0.0f;
        material.specular[c] = 0.0f;
        material.third[c] = rgb[c];
    }
}

CVisPickBall::CVisPickBall() : m_Material(kPickBallBlack, 0) {}

CVisPickBall::~CVisPickBall() = default;

void CVisPickBall::Make(CDrwNode& owner, IDrwScene* scene, float localHeight, const CMatVector3& centre) {
    m_Material.alpha = 0.5f;
    m_Material.flags = 5120;
    // Replaces the black of the constructor; alpha and flags keep the values set above.
    VisShowWireColour(m_Material, kPickBallRed);
    m_Sphere = CGeoSphere(1.0f, centre);
    m_Mesh = std::make_unique<CSphereMesh>();
    // Drawn size and pick radius are set separately; change both together.
    m_Mesh->SetSize(1.0f);
    auto ball = std::make_unique<CDrwMeshNode>(m_Mesh.get(), nullptr, &m_Material, scene,
                                               std::make_unique<CDrwNodeLinkDefault>(&owner, CMatVector3()));
    CMatMatrix43 local;
    local.t = {0.0f, localHeight, 0.0f};
    ball->SetTransform(local);
    m_Node = ball.release();  // owned by the owner as its child
}

CGeoRayHit CVisPickBall::Intersect(const CGeoRay& ray) const { return IntersectRaySphere(ray, m_Sphere); }
