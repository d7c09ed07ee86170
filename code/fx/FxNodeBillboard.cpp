/*
 * Turns effect track values into the look and placement of a textured quad. A numeric parameter id
 * selects the material field, texture window or quad dimension to write, and ids without a case
 * are ignored. Translation is handed to m_Frame, which Update then rebuilds for the node. The two
 * division exponents are stored between calls because the texture window of id 24 is computed from
 * them, so they have to be in place before that id is applied.
 */
#include "FxNodeBillboard.h"

#include "DspBaseTextures.h"
#include "DspStdMaterials.h"
#include "DspTexture.h"
#include "MatVector3.h"

namespace {
constexpr std::uint32_t kBillboardBlend = 779;
constexpr std::uint32_t kBillboardOpaqueBlend = 770;
constexpr std::uint32_t kBillboardOpaqueFlags = 1024;
constexpr std::uint32_t kBillboardBlendedFlags = 5120;
}  // namespace

CFxNodeBillboard::CFxNodeBillboard(SFxContext* context, const std::string& textureFile, IDrwScene* scene,
                                   std::unique_ptr<CDrwNodeLink> link)
    : CFxNode(context),
      CDrwBillboardNode(0.0f, 0.0f, 1.0f, 1.0f, scene, std::move(link)),
      m_Texture(std::make_unique<CDspStdTexture>(textureFile, 2.0f, 0)) {
    SetFileName(textureFile);
    m_Texture->UseOwnSampling(CDspBaseTextures::kFilterLinear, CDspBaseTextures::kAddressClamp);
    CDspTexturedMaterial& material = GetMaterial();
    material.texture = m_Texture.get();
    material.alphaTexture = m_Texture.get();
    // m_Texture stays the owner; both material slots are plain pointers to that one object.
    material.owned = false;
    material.blendMode = kBillboardBlend;
    material.renderKeys[0] = kBillboardBlendedFlags;
    material.normaliseOnFirstDraw = true;
}

// The node's copy borrows the source's texture.
CFxNodeBillboard::CFxNodeBillboard(const CFxNodeBillboard& source, IDrwScene* scene)
    : CFxNode(source),
      CDrwBillboardNode(source, scene),
      m_DivisionExponentU(source.m_DivisionExponentU),
      m_DivisionExponentV(source.m_DivisionExponentV) {}

// Defined here because the header only forward-declares CDspStdTexture, and destroying the
// unique_ptr needs the complete type.
CFxNodeBillboard::~CFxNodeBillboard() = default;

std::unique_ptr<CDrwNode> CFxNodeBillboard::Clone(IDrwScene* scene) const {
    return std::unique_ptr<CDrwNode>(new CFxNodeBillboard(*this, scene));
}

void CFxNodeBillboard::ApplyScalar(std::int32_t id, float value) {
    CDspTexturedMaterial& material = GetMaterial();
    switch (id) {
        case 5:
            material.alpha = value;
            break;
        case 8: {
            // Blend mode and render key change together: 770 takes flags 1024, any other mode
            // 5120.
            const std::int32_t mode = FxElement::Floored(value);
            material.blendMode = std::uint32_t(mode);
            material.renderKeys[0] =
                mode == std::int32_t(kBillboardOpaqueBlend) ? kBillboardOpaqueFlags : kBillboardBlendedFlags;
            material.normaliseOnFirstDraw = true;
            break;
        }
        // Picks one atlas cell, counting along U first. With exponents 2 and 1 the atlas is 4 by
        // 2, so shape 6 starts at U 2/4 and V 1/2 and covers 0.25 by 0.5. Shape 9 wraps: U is 1/4
        // and V is (9 / 4) % 2 = 0.
        case 24: {
            const std::uint32_t du = FxElement::PowerOfTwo(m_DivisionExponentU);
            const std::uint32_t dv = FxElement::PowerOfTwo(m_DivisionExponentV);
            const std::uint32_t n = FxElement::ShapeNumber(value);
            SetTexCoordOrigin(float(n % du) / float(du), float((n / du) % dv) / float(dv));
            SetTexCoordSize(1.0f / float(du), 1.0f / float(dv));
            break;
        }
        // The sense is inverted: 0.4 floors to 0 and sets upright to 1, while 1.0 clears it.
        case 43:
            upright = FxElement::Floored(value) == 0 ? 1u : 0u;
            break;
        case 44:
            material.SetAlphaReference(value);
            break;
        // Changing an exponent does not move the current texture window; that waits for the next
        // id 24.
        case 53:
            m_DivisionExponentU = FxElement::Floored(value);
            break;
        case 54:
            m_DivisionExponentV = FxElement::Floored(value);
            break;
        case 55:
            material.displayMode = std::uint32_t(FxElement::Floored(value));
            material.normaliseOnFirstDraw = true;
            break;
        case 60:
            material.glowAlpha = value;
            break;
        default:
            break;
    }
}

void CFxNodeBillboard::ApplyVector(std::int32_t id, const CMatVector3& value) {
    switch (id) {
        case FxElement::Translate:
            m_Frame.Translate(*this, value);
            break;
        // The quad faces the camera, so only the turn about z matters and x and y are dropped.
        case FxElement::Rotate:
            angle = value.z;
            break;
        // The values are half extents: a scale of (1, 2) gives a quad 2 wide and 4 high.
        case FxElement::Scale:
            halfWidth = value.x;
            halfHeight = value.y;
            break;
        case 4: {
            CDspTexturedMaterial& material = GetMaterial();
            material.tint[0] = value.x;
            material.tint[1] = value.y;
            material.tint[2] = value.z;
            material.useVertexColor = false;
            break;
        }
        default:
            break;
    }
}

// An id newly handled in the switches above must be listed here too, or the description will not
// offer it.
void CFxNodeBillboard::Describe(SFxDescription& description) const {
    description.typeName = "Billboard";
    CFxNode::Describe(description);
    FxElement::AppendParameters(description, {0, 1, 2, 4, 5, 60, 8, 53, 54, 24, 44, 43, 55});
}

bool CFxNodeBillboard::Update(CDspView&) {
    m_Frame.Rebuild(*this, *this);
    return true;
}
