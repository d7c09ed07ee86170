#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DrwNode.h"

class CPtlEmitter;
class CPtlMesh;
class CPtlParticleSystem;
class CPtlSatellite;

// What both particle draw nodes share: a reference to the shared particle mesh, held from construction to
// destruction, and the draw of their particle system (the material) with that mesh.
class CPtlParticleNode : public CDrwNode {
public:
    static constexpr std::uint32_t kDrawOrder = 16;

    ~CPtlParticleNode() override;

    // The system's per-draw data limits the draw to 2 × count triangles only while that is below the mesh's
    // primitive count; otherwise the whole mesh (1024 particles) is drawn.
    void Render(CDrwRenderQueue& queue, float passArgument) override;

    CPtlMesh* GetMesh() const { return m_Mesh; }
    virtual CPtlParticleSystem& GetSystem() const = 0;

protected:
    CPtlParticleNode(IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link);
    CPtlParticleNode(const CPtlParticleNode& source, IDrwScene* scene);
    // Clears the volumes; the draw volume becomes the local box through the world transform.
    void SetDrawVolume(const CGeoAABox& localBox);

private:
    CPtlMesh* m_Mesh;
};

// The draw node of an effect's emitter.
class CPtlEmitterNode : public CPtlParticleNode {
public:
    // The emitter keeps its default count until the effect sets one; `particleCount` is not used.
    CPtlEmitterNode(std::int32_t particleCount, const std::string& textureName, IDrwScene* scene,
                    std::unique_ptr<CDrwNodeLink> link = nullptr);
    // The node part copied; a new emitter copied from the source's, on the shared mesh.
    CPtlEmitterNode(const CPtlEmitterNode& source, IDrwScene* scene);
    ~CPtlEmitterNode() override;

    using CDrwNode::Clone;
    std::unique_ptr<CDrwNode> Clone(IDrwScene* scene) const override;
    // The emitter's bounds through the world transform.
    void UpdateVolumes() override;

    CPtlEmitter& GetEmitter() const { return *m_Emitter; }
    CPtlParticleSystem& GetSystem() const override;

private:
    std::unique_ptr<CPtlEmitter> m_Emitter;
};

// The draw node of an effect's satellite.
class CPtlSatelliteNode : public CPtlParticleNode {
public:
    // The count is set on the satellite's settings; it draws from the next ApplyChanges on.
    CPtlSatelliteNode(std::int32_t particleCount, const std::string& textureName, IDrwScene* scene,
                      std::unique_ptr<CDrwNodeLink> link = nullptr);
    CPtlSatelliteNode(const CPtlSatelliteNode& source, IDrwScene* scene);
    ~CPtlSatelliteNode() override;

    using CDrwNode::Clone;
    std::unique_ptr<CDrwNode> Clone(IDrwScene* scene) const override;
    // ±(radius + start size) on every axis through the world transform; radius weights, sine sizes, geometry
    // and the trail do not widen it.
    void UpdateVolumes() override;

    CPtlSatellite& GetSatellite() const { return *m_Satellite; }
    CPtlParticleSystem& GetSystem() const override;

private:
    std::unique_ptr<CPtlSatellite> m_Satellite;
};
