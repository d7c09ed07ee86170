#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "DspDisplayServices.h"

class CDspRendertargetTexture;
class CDspTexturedMaterial;
class CDspView;
template <typename T>
class CDspStreamMesh;
struct SDspVertex_XYZ_Tex1;

namespace gpu {
class IDspEffect;
}  // namespace gpu

// The post procedures of the display: a chain of six accumulation targets, each half the size of the one before,
// with the "Accu" view that draws into them, and the effect files of the further post effects. "accuLoad" copies
// the current view's picture into level 0, "accuBlur" filters it down the chain, "accuSuperposition" adds the
// levels back up, "accuReturn" draws the result over the current view; "glowProcedure" runs all four when the
// display grants glow. The chain exists only with pixel shader 2.0; without it every procedure does nothing.
// The display creates and releases everything with its device (IDspPostEffects). GUI thread only.
class CDspPostEffects : public IDspPostEffects {
public:
    static constexpr std::uint32_t kLevels = 6;
    static constexpr std::uint32_t kEffects = 9;

    CDspPostEffects();
    ~CDspPostEffects() override;
    CDspPostEffects(const CDspPostEffects&) = delete;
    CDspPostEffects& operator=(const CDspPostEffects&) = delete;

    void CreateAccumulationTargets(gpu::IDspDevice& device) override;
    void ReleaseAccumulationTargets() override;
    void LoadEffects(gpu::IDspDevice& device) override;
    void ReleaseEffects() override;
    std::int32_t RunPostProcedure(const std::string& name) override;
    void SetEffectTexture(std::int32_t textureHandle, const std::string& parameter) override;

    // The steps; each does nothing without the chain. AccuLoad and AccuReturn → 0 (their callers' result).
    std::int32_t AccuLoad();
    void AccuBlur();
    void AccuSuperposition();
    std::int32_t AccuReturn(std::uint32_t displayMode, std::uint32_t blendMode);

    // Level i's target (null without the chain), its size and its region x0, y0, x1, y1 in texture coordinates.
    CDspRendertargetTexture* GetLevel(std::uint32_t i) const { return m_Levels[i].get(); }
    std::uint32_t GetLevelWidth(std::uint32_t i) const { return m_Widths[i]; }
    std::uint32_t GetLevelHeight(std::uint32_t i) const { return m_Heights[i]; }
    const std::array<float, 4>& GetRegion(std::uint32_t i) const { return m_Regions[i]; }
    CDspView* GetAccuView() const { return m_AccuView; }
    // The edge address mode of the last blur (0x502 clamp or 0x503 border; 0 before the first).
    std::uint32_t GetBlurAddressMode() const { return m_BlurAddressMode; }

    // Effect i in the order of the file table (null while not loaded), its technique and "gTime" of the first.
    gpu::IDspEffect* GetEffect(std::uint32_t i) const { return m_Effects[i].get(); }
    std::uint32_t GetTechnique(std::uint32_t i) const { return m_Techniques[i]; }
    std::uint32_t GetTimeParameter() const { return m_TimeParameter; }
    static const char* GetEffectFile(std::uint32_t i);
    static const char* GetTechniqueName(std::uint32_t i);

private:
    // The quad over the whole viewport, its texture coordinates from the region.
    void SetQuadRegion(const std::array<float, 4>& region);
    // Points the "Accu" view at level i with the viewport of `region` (at the top of the level) and begins it.
    bool BeginLevel(std::uint32_t i, const std::array<float, 4>& region);
    void DrawQuad(CDspView& view, CDspTexturedMaterial& material);

    std::array<std::unique_ptr<CDspRendertargetTexture>, kLevels> m_Levels;
    std::array<std::uint32_t, kLevels> m_Widths{};
    std::array<std::uint32_t, kLevels> m_Heights{};
    std::array<std::array<float, 4>, kLevels> m_Regions{};
    CDspView* m_AccuView = nullptr;  // released through CDspView::Release
    std::unique_ptr<CDspStreamMesh<SDspVertex_XYZ_Tex1>> m_Quad;
    std::uint32_t m_BlurAddressMode = 0;

    std::array<std::shared_ptr<gpu::IDspEffect>, kEffects> m_Effects;
    std::array<std::uint32_t, kEffects> m_Techniques{};
    std::uint32_t m_TimeParameter = 0;
};

// The display's post effects (the one installed by default).
CDspPostEffects& DspPostEffectsService();
