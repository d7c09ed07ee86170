#pragma once

#include <array>
#include <cstdint>

#include "DspMaterial.h"

class CDspTexture;
class CTrnDisplay;

// What a static decal reads of the terrain display: the grid's mapping to world x and z, the light texture with
// its grid-to-texture rows, the projected sun-shadow texture with the first two columns of its two projections
// (previous, current) and the blend value between them.
struct STrnDecalGround {
    std::array<float, 4> gridScale{1.0f, 1.0f, 0.0f, 0.0f};
    std::array<float, 4> gridOffset{};
    std::array<float, 4> lightMapScale{};
    std::array<float, 4> lightMapOffset{};
    std::array<float, 4> previousColumns[2]{};
    std::array<float, 4> currentColumns[2]{};
    float shadowBlend = 0.0f;
    const CDspTexture* lightTexture = nullptr;
    const CDspTexture* shadowTexture = nullptr;

    // The values of a display.
    static STrnDecalGround FromDisplay(const CTrnDisplay& display);
};

// The material of a static terrain decal: the decal texture (colour and opacity) and an optional gloss texture
// (specular colour, ambient weight), both not owned, lit like the terrain under it (handler "TrnDecal"). The
// u and v rows are written by the node on every mesh rebuild. Decals cast no shadow. GUI thread only.
class CTrnDecalMaterial : public CDspMaterial {
public:
    static constexpr std::uint16_t kType = 0xFF01;
    static constexpr std::uint32_t kRenderFlags = 3072;
    static constexpr std::uint32_t kVertexFormat = 0x2220000;
    static constexpr float kAlphaReference = 4.0f / 255.0f;

    // The display is not owned and must outlive the material; without one the material draws with its own
    // ground values (`ground`). Each texture given is set to its own sampler states: linear filter, clamped.
    CTrnDecalMaterial(const CTrnDisplay* display, CDspTexture* texture, CDspTexture* gloss);
    ~CTrnDecalMaterial() override;

    // Shaders, constants and states for one decal mesh; → kVertexFormat, or 0 (nothing drawn) for a light pass
    // of intensity 0 or less, a shadow technique without a decal shader, or a device without a variant.
    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                              std::uint32_t passArgument) override;
    std::uint32_t RenderShadowmap(CDspView&, const CDrwRenderContext&, const CDspMaterialDynamicData*) override {
        return 0;
    }
    std::uint16_t GetMaterialType() const override { return kType; }

    // The light colour C and ambient A as the shaders take them: as they are in linear colour space, else
    // C' = √C and A' = √(A + C) − √C per channel (so C' + A' = √(A + C)). Fourth components 0.
    static void ConvertLight(const float color[3], const float ambient[3], bool linear, float outColor[4],
                             float outAmbient[4]);

    const CTrnDisplay* GetDisplay() const { return m_Display; }
    CDspTexture* GetTexture() const { return m_Texture; }
    CDspTexture* GetGloss() const { return m_Gloss; }
    std::array<float, 4> uRow{};
    std::array<float, 4> vRow{};
    // What the last pass read of the display (kept as set when there is none).
    STrnDecalGround ground;

private:
    const CTrnDisplay* m_Display;
    CDspTexture* m_Texture;
    CDspTexture* m_Gloss;
};
