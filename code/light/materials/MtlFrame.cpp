/*
 * Supplies the steps the special materials have in common, from loading to drawing. At startup the
 * kinds are registered with a reader each, so that a type code in a stream leads to the matching
 * constructor, which can fetch its textures through MtlLoadTexture. When drawing, a handler fills
 * an SMtlMainPass and MtlRenderMainPass activates the sets, calls the handler's bind function and
 * sets the render states. Descriptions by type code take a separate route through a switch.
 */
#include "MtlFrame.h"

#include <bit>
#include <string>

#include "BaseMemoryStream.h"
#include "DrwRenderContext.h"
#include "DspBaseMain.h"
#include "DspBaseTextures.h"
#include "DspGeneratedShader.h"
#include "DspMaterial.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspStdMaterials.h"
#include "DspStdMaterialHandler.h"
#include "DspTexture.h"
#include "DspView.h"
#include "MtlBlackHole.h"
#include "MtlDiffuseSpecular.h"
#include "MtlLava.h"
#include "MtlReflectRefract.h"
#include "MtlRushwater.h"
#include "MtlRushwater2.h"
#include "MtlVolumetricFog.h"
#include "MtlSH4.h"

CDspStdTexture* MtlLoadTexture(const CDspMaterial& material, std::uint32_t tag, bool keepSharedSampling,
                               std::uint32_t loadFlags) {
    std::string name;
    std::uint32_t value = 0;
    if (!material.FindTexture(tag, name, value)) return nullptr;
    bool loadedBefore = false;
    if (keepSharedSampling) {
        // Has to be asked before the texture is created below, because afterwards the name could
        // be found on account of this very load. Without a texture manager the texture counts as
        // new and gets its own sampling.
        if (CDspBaseTextures* textures = DspGetTextures()) loadedBefore = textures->FindByName(name) >= 0;
    }
    auto* texture = new CDspStdTexture(name, std::bit_cast<float>(value), loadFlags);
    if (!loadedBefore) texture->UseOwnSampling(CDspBaseTextures::kFilterLinear, CDspBaseTextures::kAddressWrap);
    return texture;
}

void MtlApplyOpacityStates(CDspRenderState& rs, float o) {
    if (o < 1.0f) {
        rs.ApplyBlendMode(781);
        rs.SetBlendColor(o, o, o, o);
    } else {
        rs.SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_ZERO, DSP_BLEND_ONE);
    }
    rs.SetDepthTest(DSP_CMP_LESSEQUAL, o >= 0.5f);
    rs.SetCullMode(DSP_CULL_CCW);
}

std::uint32_t MtlRenderMainPass(CDspView& view, const CDrwRenderContext& context, const SMtlMainPass& pass) {
    // Written as a negation so that a NaN opacity is turned away as well.
    if (!(context.opacity > 0.0f)) return 0;
    CDspRenderState* rs = DspGetRenderState();
    if (!rs) return 0;
    // The vertex set goes first because the shadow rows and the bind function write constants
    // through its map. pass.vertex is used unchecked and must be set.
    const std::uint32_t result = pass.vertex->Activate(context, pass.maxPointLights) | pass.format;

    CDspGeneratedPixelShader* pixel = pass.pixel;
    const bool shadows = DspShadowsOn(context);
    if (shadows) {
        DspWriteShadowRows(*pass.vertex, context);
        const std::int32_t quality = DspShadowMapQuality();
        // With shadows on, the unshadowed set is no fallback: a quality without a set leaves pixel
        // null, and bind is then skipped along with everything it writes, vertex constants
        // included. The states below are still applied and the result is returned.
        pixel = quality >= 0 && quality <= 2 ? pass.shadow[quality] : nullptr;
    }
    if (pixel) {
        pixel->Activate();
        if (pass.bind) pass.bind(*pixel);
        if (shadows) DspBindTextureEntry(*pixel, pass.shadowMapEntry, context.shadowTexture);
    }

    MtlApplyOpacityStates(*rs, context.opacity);
    rs->SetColorSpace(DSP_COLORSPACE_LINEAR);
    // Without an override in the view the reference is 1 * 0.5 = 0.5.
    rs->SetAlphaTest(pass.alphaTest ? DSP_CMP_GREATEREQUAL : DSP_CMP_OFF, DspGlowOffsetOr(view, 1.0f) * 0.5f);
    return result;
}

namespace {

// The display's standard kinds describe themselves through an instance; an empty version-5 record makes one.
std::unique_ptr<CDspMaterial> EmptyStandardMaterial(std::uint16_t typeCode) {
    static const unsigned char kRecord[32] = {0x05, 0xD0, 0xDE, 0xFA, 0xFF, 0xFF, 0xFF, 0xFF};
    CBaseMemoryStreamInput in(kRecord, sizeof kRecord, false);
    return DspCreateStandardMaterial(typeCode, in);
}

// Turns a constructor into a plain function whose address RegisterKind can take; T needs a
// constructor from a stream.
template <typename T>
std::unique_ptr<CDspMaterial> Read(CBaseStreamInput& in) {
    return std::make_unique<T>(in);
}

}  // namespace

void MtlRegisterMaterialKinds() {
    // The initialiser of a function-local static runs once, which makes repeated calls harmless. A
    // new kind needs a line here and a case in DescribeMaterialType, or it can be read but not
    // described by its own code.
    static const bool registered = [] {
        CDspMaterial::RegisterKind(CMtlDiffuseSpecular::kType, &Read<CMtlDiffuseSpecular>);
        CDspMaterial::RegisterKind(CMtlDiffuseSpecularAmbientOcclusion::kType,
                                   &Read<CMtlDiffuseSpecularAmbientOcclusion>);
        CDspMaterial::RegisterKind(CMtlDiffuseSpecularAmbientOcclusionPerVertex::kType,
                                   &Read<CMtlDiffuseSpecularAmbientOcclusionPerVertex>);
        CDspMaterial::RegisterKind(CMtlDiffuseSpecularMaskedColor::kType, &Read<CMtlDiffuseSpecularMaskedColor>);
        CDspMaterial::RegisterKind(CMtlRushwater::kType, &Read<CMtlRushwater>);
        CDspMaterial::RegisterKind(CMtlRushwater2::kType, &Read<CMtlRushwater2>);
        CDspMaterial::RegisterKind(CMtlBlackHole::kType, &Read<CMtlBlackHole>);
        CDspMaterial::RegisterKind(CMtlLava::kType, &Read<CMtlLava>);
        CDspMaterial::RegisterKind(CMtlReflectRefract::kType, &Read<CMtlReflectRefract>);
        CDspMaterial::RegisterKind(CMtlVolumetricFog::kType, &Read<CMtlVolumetricFog>);
        CDspMaterial::RegisterKind(CMtlSH4::kType, &Read<CMtlSH4>);
        return true;
    }();
    (void)registered;
}

bool DescribeMaterialType(CDspMaterialDescription& d, std::uint16_t typeCode) {
    switch (typeCode) {
    case CMtlDiffuseSpecular::kType: CMtlDiffuseSpecular::DescribeKind(d); return true;
    case CMtlDiffuseSpecularAmbientOcclusion::kType: CMtlDiffuseSpecularAmbientOcclusion::DescribeKind(d); return true;
    case CMtlDiffuseSpecularAmbientOcclusionPerVertex::kType:
        CMtlDiffuseSpecularAmbientOcclusionPerVertex::DescribeKind(d);
        return true;
    case CMtlDiffuseSpecularMaskedColor::kType: CMtlDiffuseSpecularMaskedColor::DescribeKind(d); return true;
    case CMtlRushwater::kType: CMtlRushwater::DescribeKind(d); return true;
    case CMtlRushwater2::kType: CMtlRushwater2::DescribeKind(d); return true;
    case CMtlBlackHole::kType: CMtlBlackHole::DescribeKind(d); return true;
    case CMtlLava::kType: CMtlLava::DescribeKind(d); return true;
    case CMtlReflectRefract::kType: CMtlReflectRefract::DescribeKind(d); return true;
    case CMtlVolumetricFog::kType: CMtlVolumetricFog::DescribeKind(d); return true;
    case CMtlSH4::kType: CMtlSH4::DescribeKind(d); return true;
    default: break;
    }
    // Reached only by codes the switch doesn't know, so a special kind takes precedence over a
    // standard one with the same code. A null result means no kind exists, and d is left as it
    // was.
    if (const std::unique_ptr<CDspMaterial> standard = EmptyStandardMaterial(typeCode)) {
        standard->Describe(d);
        return true;
    }
    return false;
}
