/*
 * Puts particle systems into a scene as draw nodes. The base class takes a reference to the shared
 * quad mesh before the derived constructor builds its emitter or satellite, because that object is
 * handed the mesh. Render then queues the mesh with the system as its material, reaching the
 * derived object through GetSystem. UpdateVolumes turns the system's extent into a world-space
 * draw volume, and Clone goes through the copy constructors.
 */
#include "PtlParticleNodes.h"

#include "DrwRenderQueue.h"
#include "PtlEmitter.h"
#include "PtlMesh.h"
#include "PtlSatellite.h"

// ---- shared part ----

CPtlParticleNode::CPtlParticleNode(IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link)
    : CDrwNode(scene, std::move(link)), m_Mesh(CPtlMesh::GetSharedInstance()) {}

// Takes a reference of its own instead of copying the source's pointer, because the destructor
// gives one back for the copy too.
CPtlParticleNode::CPtlParticleNode(const CPtlParticleNode& source, IDrwScene* scene)
    : CDrwNode(source, scene), m_Mesh(CPtlMesh::GetSharedInstance()) {}

// The derived node has deleted its particle system by now.
CPtlParticleNode::~CPtlParticleNode() { CPtlMesh::ReleaseSharedInstance(); }

void CPtlParticleNode::SetDrawVolume(const CGeoAABox& localBox) {
    m_Volumes.Clear();
    // The box is stored in world space as of this call, so a moved node needs UpdateVolumes again.
    m_Volumes.SetBBox(CDrwVolumes::Draw, localBox.Transform(GetWorldTransform()));
}

void CPtlParticleNode::Render(CDrwRenderQueue& queue, float passArgument) {
    CDrwNode::Render(queue, passArgument);
    CPtlParticleSystem& system = GetSystem();
    // With the 2048 triangles of 1024 particles, 100 particles give 200 and a limited draw, while
    // 1024 or 1500 particles give 2048 or 3000 and pass null.
    const bool partial =
        system.dynamicData.primitiveCount < static_cast<std::int64_t>(m_Mesh->GetPrimitiveCount());
    queue.AddMesh(*this, *m_Mesh, system, partial ? &system.dynamicData : nullptr, passArgument, nullptr);
}

// ---- emitter ----

CPtlEmitterNode::CPtlEmitterNode(std::int32_t, const std::string& textureName, IDrwScene* scene,
                                 std::unique_ptr<CDrwNodeLink> link)
    : CPtlParticleNode(scene, std::move(link)), m_Emitter(std::make_unique<CPtlEmitter>(textureName, GetMesh())) {
    UpdateVolumes();
    SetFlags(GetFlags() | kMeshFlags);
    SetRenderMask(kDrawOrder);
}

CPtlEmitterNode::CPtlEmitterNode(const CPtlEmitterNode& source, IDrwScene* scene)
    : CPtlParticleNode(source, scene), m_Emitter(std::make_unique<CPtlEmitter>(*source.m_Emitter, GetMesh())) {}

// The emitter was built on the shared mesh, so it goes before the base destructor gives the mesh
// reference back.
CPtlEmitterNode::~CPtlEmitterNode() { m_Emitter.reset(); }

std::unique_ptr<CDrwNode> CPtlEmitterNode::Clone(IDrwScene* scene) const {
    return std::unique_ptr<CDrwNode>(new CPtlEmitterNode(*this, scene));
}

void CPtlEmitterNode::UpdateVolumes() {
    if (m_Emitter) SetDrawVolume(m_Emitter->GetBounds());
}

CPtlParticleSystem& CPtlEmitterNode::GetSystem() const { return *m_Emitter; }

// ---- satellite ----

CPtlSatelliteNode::CPtlSatelliteNode(std::int32_t particleCount, const std::string& textureName, IDrwScene* scene,
                                     std::unique_ptr<CDrwNodeLink> link)
    : CPtlParticleNode(scene, std::move(link)),
      m_Satellite(std::make_unique<CPtlSatellite>(textureName, GetMesh())) {
    m_Satellite->settings.SetParticles(particleCount);
    UpdateVolumes();
    SetFlags(GetFlags() | FlagOwnEntry);
    SetRenderMask(kDrawOrder);
}

CPtlSatelliteNode::CPtlSatelliteNode(const CPtlSatelliteNode& source, IDrwScene* scene)
    : CPtlParticleNode(source, scene),
      m_Satellite(std::make_unique<CPtlSatellite>(*source.m_Satellite, GetMesh())) {}

CPtlSatelliteNode::~CPtlSatelliteNode() { m_Satellite.reset(); }

std::unique_ptr<CDrwNode> CPtlSatelliteNode::Clone(IDrwScene* scene) const {
    return std::unique_ptr<CDrwNode>(new CPtlSatelliteNode(*this, scene));
}

void CPtlSatelliteNode::UpdateVolumes() {
    if (!m_Satellite) return;
    const SPtlSatelliteParameters& p = m_Satellite->settings.parameters;
    // A particle centred at the radius still reaches outwards by its size: radius 2 and start size
    // 0.5 give a box of ±2.5.
    const float r = p.radius + p.startSize;
    SetDrawVolume(CGeoAABox(-r, -r, -r, r, r, r));
}

CPtlParticleSystem& CPtlSatelliteNode::GetSystem() const { return *m_Satellite; }
