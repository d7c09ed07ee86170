#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DrwBillboardNode.h"
#include "FxElementFrame.h"
#include "FxNode.h"

class CDspStdTexture;

// The effect element of a camera-facing textured quad. The element owns its texture; copies draw the texture
// of the element they were copied from. Its "Shape" cell wraps in both directions of the atlas, whose size
// along U and V is 2^exponent.
class CFxNodeBillboard : public CFxNode, public CDrwBillboardNode {
public:
    // The texture with size bias 2, linear and clamped; blended (779) with render flags 5120.
    CFxNodeBillboard(SFxContext* context, const std::string& textureFile, IDrwScene* scene,
                     std::unique_ptr<CDrwNodeLink> link = nullptr);
    CFxNodeBillboard(const CFxNodeBillboard& source, IDrwScene* scene);
    ~CFxNodeBillboard() override;

    void ApplyScalar(std::int32_t id, float value) override;
    void ApplyVector(std::int32_t id, const CMatVector3& value) override;
    void Describe(SFxDescription& description) const override;

    using CDrwNode::Clone;
    std::unique_ptr<CDrwNode> Clone(IDrwScene* scene) const override;
    bool Update(CDspView& view) override;

    // Null in copies.
    const CDspStdTexture* GetOwnTexture() const { return m_Texture.get(); }
    std::int32_t GetDivisionExponentU() const { return m_DivisionExponentU; }
    std::int32_t GetDivisionExponentV() const { return m_DivisionExponentV; }

private:
    std::unique_ptr<CDspStdTexture> m_Texture;
    std::int32_t m_DivisionExponentU = 0;
    std::int32_t m_DivisionExponentV = 0;
    FxElement::CFrame m_Frame;
};
