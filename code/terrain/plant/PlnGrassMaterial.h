#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "DspMaterial.h"

class CDspStdTexture;
class CTrnMain;

// The seventeen words of a grass layer: P0 is an integer (blades per sector), the others floats.
struct SPlnGrassParameters {
    std::int32_t bladesPerSector = 40;  // P0
    float bladeWidth = 2.0f;            // P1 (also the cell extent of the height queries)
    float bladeHeight = 2.0f;           // P2
    float sizeVariation = 0.15f;        // P3
    float windAmplitude = 0.1f;         // P4
    float windFrequency = 0.5f;         // P5 (cycles per second)
    // P6 and P7 are named after a fade that starts and ends, but the shaders make blades fully visible up to
    // 2·P6 − P7 and gone from P6 on; kept as the layers were tuned against it.
    float fadeStart = 40.0f;            // P6
    float fadeEnd = 60.0f;              // P7
    float fadeThird = 0.2f;             // P8 (third fade component, also the light wobble)
    float colorVariation = 0.15f;       // P9
    float brightnessEmpty = 0.85f;      // P10 (brightness at density 0)
    float brightnessFull = 0.7f;        // P11 (brightness at density 1)
    std::array<float, 3> baseColor{0.05f, 0.7f, 0.0f};  // P12-P14
    float tipBladeShare = 1.0f;         // P15: the upper corners carry terrain weight 1 − P15
    float footBladeShare = 0.0f;        // P16: the lower corners carry terrain weight 1 − P16

    bool operator==(const SPlnGrassParameters&) const = default;
};

// The material of one grass layer: the blade texture, the parameter block the sectors and shaders read, and the
// device set-up for a grass sector mesh (handler "DrwGrass"). Grass casts no shadow. Holds the terrain (not
// owned; it outlives the material) for its display maps. GUI thread only.
class CPlnGrassMaterial : public CDspMaterial {
public:
    static constexpr std::uint16_t kType = 0xFF04;
    static constexpr std::uint32_t kRenderFlags = 2048;
    // SGrassVertex's vertex elements.
    static constexpr std::uint32_t kVertexFormat = 0x8018005;
    static constexpr float kTwoPi = 6.2831855f;

    // Default parameters; the blade texture is loaded from the path's file title and extension with the path's
    // drive and directory as the texture service's second search directory (linear filter, clamped). A texture
    // that cannot be loaded is said in the log (once per path and run) and stands in as one clear texel, which
    // the alpha test drops: the blades are not drawn.
    CPlnGrassMaterial(const std::string& texturePath, CTrnMain* terrain);
    ~CPlnGrassMaterial() override;

    // Shaders, constants and states for one grass sector; → kVertexFormat, or 0 below pixel shader 2.0.
    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                              std::uint32_t passArgument) override;
    // Grass casts no shadow.
    std::uint32_t RenderShadowmap(CDspView&, const CDrwRenderContext&, const CDspMaterialDynamicData*) override {
        return 0;
    }
    std::uint16_t GetMaterialType() const override { return kType; }

    SPlnGrassParameters& Parameters() { return m_Parameters; }
    const SPlnGrassParameters& Parameters() const { return m_Parameters; }
    CDspStdTexture* GetTexture() const { return m_Texture.get(); }
    CTrnMain* GetTerrain() const { return m_Terrain; }

    // (−1 / (P7 − P6), P6 / (P7 − P6), P8, 0).
    static std::array<float, 4> FadeConstant(const SPlnGrassParameters& p);
    // (t · P5 · 2π, P4, 0, 0) for the accumulated frame time t.
    static std::array<float, 4> WindConstant(const SPlnGrassParameters& p, float time);

private:
    CTrnMain* m_Terrain;
    std::unique_ptr<CDspStdTexture> m_Texture;
    SPlnGrassParameters m_Parameters;
};
