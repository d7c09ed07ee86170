/*
 * Sets up the device state for drawing a mesh in one of the debug views. The constructor builds
 * six vertex and pixel shader pairs; Render picks one by mode, activates it, sets the render state
 * and returns the mask of vertex elements for that pair. Without a render state it returns 0
 * before activating anything.
 */
#include "DspDebugMaterialHandler.h"

#include "DspBaseMain.h"
#include "DspMaterialHandlerKit.h"
#include "DspPassShaderClasses.h"
#include "DspRenderState.h"

CDspDebugMaterialHandler::CDspDebugMaterialHandler() : TDspMaterialHandlerSingleton("Debug") {
    namespace c = DspPassShaderClasses;
    ps[0] = std::make_unique<CDspTablePixelShader>(c::PS_DebugStandard(), 0);
    ps[1] = std::make_unique<CDspTablePixelShader>(c::PS_DebugUV(), 0);
    for (std::size_t i = 2; i < 6; ++i) ps[i] = std::make_unique<CDspTablePixelShader>(c::PS_DebugStandard(), 0);
    // This order is what kPair and the switch in Render index into, so all three must change
    // together.
    const SDspShaderClass* vertex[6] = {&c::VS_DebugStandard(),     &c::VS_DebugUV(),
                                        &c::VS_DebugNormals(),      &c::VS_DebugPixelNormals(),
                                        &c::VS_DebugBoneIndices(),  &c::VS_DebugBoneWeights()};
    for (std::size_t i = 0; i < 6; ++i) vs[i] = std::make_unique<CDspTableVertexShader>(*vertex[i], 1);
}

CDspDebugMaterialHandler::~CDspDebugMaterialHandler() = default;

std::uint32_t CDspDebugMaterialHandler::Render(CDspView&, std::uint32_t mode, std::uint32_t alphaTest) {
    CDspRenderState* rs = DspGetRenderState();
    if (!rs) return 0;
    // Maps mode to shader pair: mode 0 uses pair 2, the normals. Mode 3 and modes above 5 share
    // pair 0 and differ only in fill mode.
    static constexpr std::uint32_t kPair[6] = {2, 1, 3, 0, 4, 5};
    const std::uint32_t b = mode < 6 ? kPair[mode] : 0;
    DspActivateWithoutFeatures(*vs[b]);
    ps[b]->Activate();
    std::uint32_t mask = 0;
    switch (b) {
    case 0: {
        const float green[4] = {0.0f, 1.0f, 0.5f, 0.0f};
        DspWriteVertexEntry(*vs[b], 1, green);
        rs->SetDepthBias(-1.0f / 16384.0f, -1.0f / 4096.0f);
        mask = 0x6000013u;
        break;
    }
    case 1: {
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        DspWriteVertexEntry(*vs[b], 1, white);
        mask = 0x66020013u;
        break;
    }
    case 2:
    case 3: mask = 0xE008813u; break;
    case 4: mask = 0x600001Bu; break;
    default: mask = 0x6000017u; break;
    }
    // Solid is set explicitly, otherwise a previous wire frame call could carry over.
    rs->SetFillMode(mode == 3 ? DSP_FILL_WIREFRAME : DSP_FILL_SOLID);
    for (std::uint32_t slot = 0; slot < 4; ++slot) {
        rs->SetSamplerAddress(slot, DSP_TADDRESS_WRAP, DSP_TADDRESS_WRAP, DSP_TADDRESS_WRAP);
        // Passes each slot's current anisotropy back in, so only the filters change.
        rs->SetSamplerFilter(slot, DSP_TEXF_LINEAR, DSP_TEXF_LINEAR, DSP_TEXF_LINEAR, rs->samplers[slot].maxAnisotropy);
    }
    rs->SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_ZERO, DSP_BLEND_ONE);
    rs->SetAlphaTest(alphaTest ? DSP_CMP_GREATER : DSP_CMP_OFF, 0.5f);
    rs->SetDepthTest(DSP_CMP_LESSEQUAL, true);
    rs->SetCullMode(DSP_CULL_CCW);
    rs->SetColorSpace(DSP_COLORSPACE_RGB);
    return mask;
}
