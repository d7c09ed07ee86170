#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "DspMaterial.h"
#include "MtlWaterParameters.h"

class CDspTexture;

// The material of a water decal: a volume texture whose third coordinate is the effect's time, drawn on the
// decal's grid at the water level and moved by the waves of the water preset under it (handler
// "TrnDecalDynamicWater"). strings[0] and strings[1] name the colour and wave presets; the material re-reads
// them whenever the presets change, for its whole life. The node writes the rows, the grid origin, the cell
// size, the water level and the preset names; the owner of the node (the effect element) writes colour, alpha,
// time and the time address. GUI thread only.
class CTrnWaterDecalMaterial : public CDspMaterial, public CMtlWaterParametersListener {
public:
    static constexpr std::uint16_t kType = 0x7764;
    static constexpr std::uint32_t kRenderFlags = 5120;
    static constexpr std::uint32_t kVertexFormat = 0x6000013;
    static constexpr std::uint32_t kLoadFlags = 512;
    static constexpr float kAlphaReference = 4.0f / 255.0f;
    // Texture addresses of the time coordinate.
    static constexpr std::uint32_t kTimeRepeat = 0x501, kTimeClamp = 0x502, kTimeClampToTransparency = 0x503;

    // Loads the named volume texture and owns it: linear, a transparent grey border in u and v, time wrapped.
    explicit CTrnWaterDecalMaterial(const std::string& textureName);
    // Settings and parameter blocks of other; other's texture shared, not owned (other's must outlive this);
    // preset names empty until the node's next water lookup.
    explicit CTrnWaterDecalMaterial(const CTrnWaterDecalMaterial& other);
    ~CTrnWaterDecalMaterial() override;
    CTrnWaterDecalMaterial& operator=(const CTrnWaterDecalMaterial&) = delete;

    // Nothing (0) while the light intensity is 0 or less or the device has no variant; else shaders, constants
    // and states for the node's shared grid mesh → kVertexFormat.
    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                              std::uint32_t passArgument) override;
    // The decal's waved grid into the shadow map, alpha-tested at 0.5 through its texture; nothing (0) while the
    // light intensity is 0 or less or the display has no shadow-map pixel stage.
    std::uint32_t RenderShadowmap(CDspView& view, const CDrwRenderContext& context,
                                  const CDspMaterialDynamicData* data) override;
    std::uint16_t GetMaterialType() const override { return kType; }
    void Describe(CDspMaterialDescription&) const override {}

    // Both presets copied again from the named ones; an empty name gives zero parameters (no water).
    void OnWaterParametersChanged() override;

    const std::string& GetColorPresetName() const { return strings[0]; }
    const std::string& GetWavePresetName() const { return strings[1]; }
    // Stores the names without reading the presets.
    void SetPresetNames(const std::string& colorPreset, const std::string& wavePreset);

    // The effect element's writers.
    void SetColor(float r, float g, float b) { colorRGB = {r, g, b}; }
    void SetAlpha(float value) { alpha = value; }
    void SetTime(float value) { time = value; }
    // The texture's address in the time coordinate (kTimeRepeat, kTimeClamp or kTimeClampToTransparency).
    void SetTimeAddress(std::uint32_t address);
    // The "Time Address" choices "repeat", "clamp" and "clamp to transparency"; false (address untouched) for
    // any other text.
    static bool TimeAddressFromChoice(std::string_view choice, std::uint32_t& address);

    CDspTexture* GetTexture() const { return m_Texture; }
    bool OwnsTexture() const { return m_OwnedTexture != nullptr; }

    std::array<float, 2> cellSize{1.0f, 1.0f};
    float waterLevel = 0.0f;
    float time = 0.0f;
    std::array<float, 3> colorRGB{1.0f, 1.0f, 1.0f};
    float alpha = 1.0f;
    std::array<float, 4> uRow{};
    std::array<float, 4> vRow{};
    std::array<float, 4> gridOrigin{};
    // Copied from the named presets; the decal passes read only the waves.
    CMtlWaterParameters::SColorParameters colorParameters{};
    CMtlWaterParameters::SWaveConstants waveParameters{};

private:
    CDspTexture* m_Texture = nullptr;
    std::unique_ptr<CDspTexture> m_OwnedTexture;
};
