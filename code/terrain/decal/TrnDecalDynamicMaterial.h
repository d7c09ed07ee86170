#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "DspMaterial.h"

class CDspTexture;
class CGeoHeightField;

// The material of a dynamic terrain decal: an unlit coloured texture over heights that the node passes as shader
// constants, blended by one of the engine's blend modes (handler "TrnDecalDynamic"). The node writes the rows,
// the grid origin and the heights pointer; the owner of the node (effect element, ring visual) writes colour,
// alpha, glow alpha, blend mode and texture display. GUI thread only.
class CTrnDecalDynamicMaterial : public CDspMaterial {
public:
    static constexpr std::uint16_t kType = 0xFF03;
    static constexpr std::uint32_t kRenderFlags = 3328;
    static constexpr std::uint32_t kVertexFormat = 0x4000000;
    static constexpr float kAlphaReference = 8.0f / 255.0f;

    // The pixel shaders by texture display and blend mode; None draws nothing.
    enum EPixelShader : std::int32_t { None = -1, TDD, TDDP, TDDPPF, TDDPPA, TDDIP, TDDSA, TDDSB };

    // A texture given and not owned (null draws with no texture bound).
    CTrnDecalDynamicMaterial(const CGeoHeightField* heightField, CDspTexture* texture);
    // Loads the named texture and owns it; it samples a transparent border outside the unit square.
    CTrnDecalDynamicMaterial(const CGeoHeightField* heightField, const std::string& textureName);
    // Colour, blend mode, texture display, alpha, glow alpha and the changed flag of other; the named texture
    // loaded again and owned (an empty name shares other's texture, not owned). Rows, origin and heights start
    // fresh.
    CTrnDecalDynamicMaterial(const CTrnDecalDynamicMaterial& other, const std::string& textureName);
    ~CTrnDecalDynamicMaterial() override;

    // Normalises a pending blend-mode or texture-display write, then shaders, constants and states for one
    // shared grid mesh; → kVertexFormat, or 0 (nothing drawn) when no pixel shader fits or the device has no
    // variant.
    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                              std::uint32_t passArgument) override;
    std::uint32_t RenderShadowmap(CDspView&, const CDrwRenderContext&, const CDspMaterialDynamicData*) override {
        return 0;
    }
    std::uint16_t GetMaterialType() const override { return kType; }

    // A mode below 768 gets 769 added; 779 ("blend") becomes 780 and 772 becomes 771, each with texture
    // display 1.
    static void Normalize(std::int32_t& blendMode, std::int32_t& textureDisplay);
    static EPixelShader SelectPixelShader(std::int32_t textureDisplay, std::int32_t blendMode);

    // The effect element's writers: the floor of the value, and the changed flag.
    void SetBlendMode(float value);
    void SetTextureDisplay(float value);

    const CGeoHeightField* GetHeightField() const { return m_HeightField; }
    CDspTexture* GetTexture() const { return m_Texture; }
    bool OwnsTexture() const { return m_OwnedTexture != nullptr; }
    // The name the texture was loaded by (empty for a given texture).
    const std::string& GetTextureName() const { return m_TextureName; }

    std::array<float, 4> uRow{};
    std::array<float, 4> vRow{};
    std::array<float, 4> gridOrigin{};
    std::array<float, 3> colorRGB{1.0f, 1.0f, 1.0f};
    std::int32_t blendMode = 780;
    std::int32_t textureDisplay = 1;
    float alpha = 1.0f;
    float glowAlpha = 0.0f;
    // The node's (n + 1)² heights (at least 256 readable floats); null until the node fills them.
    const float* heights = nullptr;
    bool changed = false;

private:
    void LoadTexture(const std::string& textureName);

    const CGeoHeightField* m_HeightField;
    CDspTexture* m_Texture = nullptr;
    std::unique_ptr<CDspTexture> m_OwnedTexture;
    std::string m_TextureName;
};
