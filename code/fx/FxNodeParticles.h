#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "FxElementFrame.h"
#include "FxNode.h"
#include "PtlParticleNodes.h"

// The texture atlas of a particle element: `division` cells along each side, picked by the three "Shape"
// numbers row by row (the row is not wrapped, so a number past the cells points below the atlas).
struct SFxParticleAtlas {
    std::uint32_t division = 8;
    float cellSize = 0.125f;

    // 24 Shape, 41 Shape2, 42 Shape3 and 52 Particle Texture Division into the system's settings; false for
    // any other id.
    template <typename TSettings>
    bool Apply(TSettings& settings, std::int32_t id, float value);
};

// The effect element that streams particles: one object that is both the effect node and the emitter's draw
// node. Static parameter 5 "FXVersion" 0 selects the emitter's legacy mode.
class CFxNodeEmitter : public CFxNode, public CPtlEmitterNode {
public:
    CFxNodeEmitter(SFxContext* context, std::int32_t particleCount, const std::string& textureFile,
                   IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link = nullptr);
    CFxNodeEmitter(const CFxNodeEmitter& source, IDrwScene* scene);
    ~CFxNodeEmitter() override;

    void SetParameter(const SFxStaticParameter& parameter) override;
    void GetParameter(SFxStaticParameter& parameter) const override;
    void ApplyScalar(std::int32_t id, float value) override;
    void ApplyVector(std::int32_t id, const CMatVector3& value) override;
    void Describe(SFxDescription& description) const override;

    using CDrwNode::Clone;
    std::unique_ptr<CDrwNode> Clone(IDrwScene* scene) const override;
    // The effect's age into the system, the transform and animated tracks anew, the pending emitter changes.
    bool Update(CDspView& view) override;

    const SFxParticleAtlas& GetAtlas() const { return m_Atlas; }

private:
    SFxParticleAtlas m_Atlas;
    FxElement::CFrame m_Frame;
};

// The effect element of particles circling their source. Every scalar value is followed by the satellite's
// pending changes with the trail rebuilt; vector values are not.
class CFxNodeSatellite : public CFxNode, public CPtlSatelliteNode {
public:
    CFxNodeSatellite(SFxContext* context, std::int32_t particleCount, const std::string& textureFile,
                     IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link = nullptr);
    CFxNodeSatellite(const CFxNodeSatellite& source, IDrwScene* scene);
    ~CFxNodeSatellite() override;

    void ApplyScalar(std::int32_t id, float value) override;
    void ApplyVector(std::int32_t id, const CMatVector3& value) override;
    void Describe(SFxDescription& description) const override;

    using CDrwNode::Clone;
    std::unique_ptr<CDrwNode> Clone(IDrwScene* scene) const override;
    bool Update(CDspView& view) override;

    const SFxParticleAtlas& GetAtlas() const { return m_Atlas; }

private:
    SFxParticleAtlas m_Atlas;
    FxElement::CFrame m_Frame;
};

template <typename TSettings>
bool SFxParticleAtlas::Apply(TSettings& settings, std::int32_t id, float value) {
    if (id == 52) {
        division = FxElement::PowerOfTwo(FxElement::Floored(value));
        cellSize = 1.0f / float(division);
        settings.SetCellSize(cellSize, cellSize);
        return true;
    }
    if (id != 24 && id != 41 && id != 42) return false;
    const std::uint32_t n = FxElement::ShapeNumber(value);
    const float u = float(n % division) * cellSize;
    const float v = float(n / division) * cellSize;
    if (id == 24)
        settings.SetShapeOffset(u, v);
    else if (id == 41)
        settings.SetShape2Offset(u, v);
    else
        settings.SetShape3Offset(u, v);
    return true;
}
