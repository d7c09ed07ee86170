#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "DspMaterial.h"

class CDspStdTexture;

// The per-draw data of a tree mesh: vector 0 holds the alpha value (x, 0..1) and two block references, the
// wind matrices and the leaf rocking matrices (16 four-float values each: four matrices of four rows, every
// row dotted with (x, y, z, 1)). The blocks belong to the tree wind and outlive the draw.
struct CPlnMaterialDynamicData : public CDspMaterialDynamicData {
    static constexpr std::uint32_t kBlockFloats = 64;

    CPlnMaterialDynamicData() : CDspMaterialDynamicData(1, 0) {
        vectors[0][0] = vectors[0][1] = vectors[0][2] = vectors[0][3] = 0.0f;
    }

    // The alpha value of the draw (vector 0's x); 0 without data.
    static float AlphaOf(const CDspMaterialDynamicData* data) { return data ? data->GetVector(0)[0] : 0.0f; }

    const float* windMatrices = nullptr;
    const float* rockingMatrices = nullptr;
};

// The vertices the tree shaders read. Wind: x the matrix index (integer part), y the weight (0 stays, 1 moves
// with the matrix). Leaf vertices carry the leaf centre as their position and (table row, size, rocking
// matrix) in place of a binormal.
struct SPlnBranchVertex {
    static constexpr std::uint32_t kFormat = 0xE3801;
    float position[3], normal[3], texCoord[2], texCoord2[2], wind[2], tangent[3], binormal[3];
};
struct SPlnFrondVertex {
    static constexpr std::uint32_t kFormat = 0xE0801;
    float position[3], normal[3], texCoord[2], texCoord2[2], wind[2];
};
struct SPlnLeafVertex {
    static constexpr std::uint32_t kFormat = 0x61801;
    float position[3], normal[3], texCoord[2], wind[2], card[3];
};

// What the three tree materials share: the four colour triples and the float of the tree's material record.
class CPlnTreeMaterialBase : public CDspMaterial {
public:
    explicit CPlnTreeMaterialBase(std::uint32_t renderFlags) : CDspMaterial(renderFlags) {}

    std::array<std::array<float, 3>, 4> treeColors{
        {{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}}};
    float treeValue = 0.0f;
};

// Bark of a tree (handler "Plants_Branch"). A title beginning with "blank" has no texture: such a tree's
// branches are not drawn. GUI thread only.
class CPlnBranchMaterial : public CPlnTreeMaterialBase {
public:
    static constexpr std::uint16_t kType = 0xF001;
    static constexpr std::uint32_t kRenderFlags = 1024;

    explicit CPlnBranchMaterial(const std::string& textureTitle);
    ~CPlnBranchMaterial() override;

    // → SPlnBranchVertex::kFormat | the vertex shader's activation result; 0 without a texture.
    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context,
                              const CDspMaterialDynamicData* data, std::uint32_t passArgument) override;
    // → SPlnBranchVertex::kFormat; 0 without a texture or when the shadow-map pass refuses.
    std::uint32_t RenderShadowmap(CDspView& view, const CDrwRenderContext& context,
                                  const CDspMaterialDynamicData* data) override;
    std::uint16_t GetMaterialType() const override { return kType; }

    // Replaces the second texture (the branch shadow texture).
    void SetSecondTexture(const std::string& title);
    CDspStdTexture* GetTexture() const { return m_Texture.get(); }
    CDspStdTexture* GetSecondTexture() const { return m_SecondTexture.get(); }

private:
    std::unique_ptr<CDspStdTexture> m_Texture;
    std::unique_ptr<CDspStdTexture> m_SecondTexture;
};

// Fronds and leaves: their texture comes from the plant textures (not owned) and is cut out by the draw's
// alpha.
class CPlnCutoutMaterial : public CPlnTreeMaterialBase {
public:
    using CPlnTreeMaterialBase::CPlnTreeMaterialBase;

    void SetTexture(CDspTexture* texture) {
        m_Texture = texture;
        alphaTexture = texture;
    }
    CDspTexture* GetTexture() const { return m_Texture; }

protected:
    CDspTexture* m_Texture = nullptr;
};

// Fronds of a tree (handler "Plants_Frond").
class CPlnFrondMaterial : public CPlnCutoutMaterial {
public:
    static constexpr std::uint16_t kType = 0xF002;
    static constexpr std::uint32_t kRenderFlags = 2048;

    CPlnFrondMaterial() : CPlnCutoutMaterial(kRenderFlags) {}

    // → SPlnFrondVertex::kFormat | the vertex shader's activation result.
    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context,
                              const CDspMaterialDynamicData* data, std::uint32_t passArgument) override;
    // → SPlnFrondVertex::kFormat; 0 when the shadow-map pass refuses.
    std::uint32_t RenderShadowmap(CDspView& view, const CDrwRenderContext& context,
                                  const CDspMaterialDynamicData* data) override;
    std::uint16_t GetMaterialType() const override { return kType; }

    std::int32_t secondValue = 0;
};

// Leaves of a tree (handler "Plants_Leaf"): camera-facing cards spanned from the leaf table.
class CPlnLeafMaterial : public CPlnCutoutMaterial {
public:
    static constexpr std::uint16_t kType = 0xF003;
    static constexpr std::uint32_t kRenderFlags = 2048;
    static constexpr std::uint32_t kMaxTableEntries = 48;

    CPlnLeafMaterial() : CPlnCutoutMaterial(kRenderFlags) {}

    // → SPlnLeafVertex::kFormat | the vertex shader's activation result.
    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context,
                              const CDspMaterialDynamicData* data, std::uint32_t passArgument) override;
    // → SPlnLeafVertex::kFormat; 0 when the shadow-map pass refuses.
    std::uint32_t RenderShadowmap(CDspView& view, const CDrwRenderContext& context,
                                  const CDspMaterialDynamicData* data) override;
    std::uint16_t GetMaterialType() const override { return kType; }

    // Copies the first `count` four-float entries (at most kMaxTableEntries).
    void SetLeafTable(const float* entries, std::uint32_t count);
    const float* GetLeafTable() const { return m_Table[0].data(); }
    std::uint32_t GetLeafTableCount() const { return m_TableCount; }

private:
    std::array<std::array<float, 4>, kMaxTableEntries> m_Table{};
    std::uint32_t m_TableCount = 0;
};
