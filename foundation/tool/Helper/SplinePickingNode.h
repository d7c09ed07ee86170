#pragma once

#include <array>

#include "DrwNode.h"
#include "DspStdMaterials.h"
#include "GeoSphere.h"
#include "SphereMesh.h"

// The three-axis handle the camera-spline tool moves keys with: red, green and blue spheres (radius 0.2) at
// local (1, 0, 0), (0, 1, 0) and (0, 0, 1), drawn by three child mesh nodes, and three pick spheres that
// follow the handle's position. A ray test records which axis was hit. Owned like any node; the children
// go with it. GUI thread only.
class CSplinePickingNode : public CDrwNode {
public:
    enum EAxis : int { AxisNone = 0, AxisX = 2, AxisY = 3, AxisZ = 4 };

    explicit CSplinePickingNode(IDrwScene* scene);

    // Pick spheres at the translation + each axis (the rotation is ignored), then the node's transform.
    void SetTransform(const CMatMatrix43& local);
    // The x, then y, then z pick sphere; the first hit sets the picked axis and is returned. A miss reports
    // no hit and keeps the axis.
    CGeoRayHit IntersectRay(const CGeoRay& ray, float tolerance) const override;

    int GetPickedAxis() const { return m_PickedAxis; }
    void SetPickedAxis(int axis) { m_PickedAxis = axis; }
    const std::array<CGeoSphere, 3>& GetPickSpheres() const { return m_PickSpheres; }
    CSphereMesh& GetSphereMesh() { return m_Sphere; }

private:
    CDspMonoColorMaterial m_Red;
    CDspMonoColorMaterial m_Green;
    CDspMonoColorMaterial m_Blue;
    CSphereMesh m_Sphere;
    std::array<CGeoSphere, 3> m_PickSpheres;
    mutable int m_PickedAxis = AxisNone;
};
