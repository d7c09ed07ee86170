/*
 * One sphere mesh is drawn by three child nodes in different colours, while three separate pick
 * spheres answer the ray test. The pick spheres are not nodes, so SetTransform has to move them
 * itself.
 */
#include "SplinePickingNode.h"

#include "DrwMeshNode.h"
#include "GeoShapeIntersect.h"

namespace {

constexpr float kRed[3] = {1.0f, 0.0f, 0.0f};
constexpr float kGreen[3] = {0.0f, 1.0f, 0.0f};
constexpr float kBlue[3] = {0.0f, 0.0f, 1.0f};
// Used for the drawn and the pick spheres alike, which keeps their sizes equal.
constexpr float kPickRadius = 0.2f;
const CMatVector3 kAxes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

}  // namespace

CSplinePickingNode::CSplinePickingNode(IDrwScene* scene)
    : CDrwNode(scene), m_Red(kRed, 0), m_Green(kGreen, 0), m_Blue(kBlue, 0) {
    m_Sphere.SetSize(kPickRadius);
    CDspMonoColorMaterial* materials[3] = {&m_Red, &m_Green, &m_Blue};
    for (int i = 0; i < 3; ++i) {
        // Attached through the link, so owned (and deleted) by this node.
        new CDrwMeshNode(&m_Sphere, nullptr, materials[i], scene,
                         std::make_unique<CDrwNodeLinkDefault>(this, kAxes[i]));
        m_PickSpheres[i] = CGeoSphere(kPickRadius, kAxes[i]);
    }
    SetFlags(GetFlags() & ~(FlagOwnEntry | FlagHideInFog));
}

void CSplinePickingNode::SetTransform(const CMatMatrix43& local) {
    // A translation of (5, 0, 0) puts the x sphere at (6, 0, 0).
    for (int i = 0; i < 3; ++i) m_PickSpheres[i].centre = local.t + kAxes[i];
    CDrwNode::SetTransform(local);
}

CGeoRayHit CSplinePickingNode::IntersectRay(const CGeoRay& ray, float) const {
    for (int i = 0; i < 3; ++i) {
        const CGeoRayHit hit = IntersectRaySphere(ray, m_PickSpheres[i]);
        if (hit.hit) {
            // Index 0, 1 or 2 becomes axis 2, 3 or 4. The field is mutable because this const test
            // records it.
            m_PickedAxis = AxisX + i;
            return hit;
        }
    }
    return {};
}
