#pragma once

#include <memory>

#include "DrwNode.h"
#include "DspMesh.h"

class CDspTexturedMaterial;

// A camera-facing textured quad of its own mesh and material. The owner (the effects) sets the angle, half
// sizes, upright flag and the material's texture directly; the texture is not owned.
class CDrwBillboardNode : public CDrwNode {
public:
    // Position (3 floats), texture coordinates (2) and three floats the node does not set.
    using SBillboardVertex = SDspVertex_XYZ_Tex1;

    CDrwBillboardNode(float u, float v, float du, float dv, IDrwScene* scene,
                      std::unique_ptr<CDrwNodeLink> link = nullptr);
    // Copies the node part, material settings (texture borrowed), vertices, indices, angle, half sizes, upright
    // flag and the texture rectangle.
    CDrwBillboardNode(const CDrwBillboardNode& source, IDrwScene* scene);
    ~CDrwBillboardNode() override;

    using CDrwNode::Clone;
    std::unique_ptr<CDrwNode> Clone(IDrwScene* scene) const override;
    // Store a new pair and rewrite the texture coordinates only when it differs from the stored one.
    void SetTexCoordOrigin(float u, float v);
    void SetTexCoordSize(float du, float dv);
    // A cube of max(|half width|, |half height|)·√2 around the node into kind 0, the position into kind 3.
    void UpdateVolumes() override;
    // Turns the quad towards the view's camera (its up edge along the world's y axis with the upright flag)
    // and adds it with its material.
    void Render(CDrwRenderQueue& queue, float passArgument) override;
    // The vertex placement of Render for a camera matrix (rows right, up, forward).
    void FaceCamera(const CMatMatrix43& camera);

    float angle = 0.0f;
    float halfWidth = 1.0f;
    float halfHeight = 1.0f;
    uint32_t upright = 0;

    CDspStreamMesh<SBillboardVertex>& GetMesh() { return m_Mesh; }
    CDspTexturedMaterial& GetMaterial() { return *m_Material; }
    float GetTexCoordU() const { return m_U; }
    float GetTexCoordV() const { return m_V; }
    float GetTexCoordDU() const { return m_DU; }
    float GetTexCoordDV() const { return m_DV; }

private:
    void UpdateTexCoords();
    // The quad's corners in the node's frame for the camera's right and up vectors.
    void PlaceVertices(const CMatVector3& right, const CMatVector3& up);

    float m_U = 0.0f, m_V = 0.0f, m_DU = 0.0f, m_DV = 0.0f;
    CDspStreamMesh<SBillboardVertex> m_Mesh;
    std::unique_ptr<CDspTexturedMaterial> m_Material;
};
