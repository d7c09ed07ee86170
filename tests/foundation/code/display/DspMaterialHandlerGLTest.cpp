#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DspBaseMainDX9.h"
#include "DspBaseTexturesDX9.h"
#include "DspDevice.h"
#include "DspFontMaterialHandler.h"
#include "DspFormats.h"
#include "DspGeneratedShader.h"
#include "DspMaterialHandlerKit.h"
#include "DspMonoColorMaterialHandler.h"
#include "DspPassShaderClasses.h"
#include "DspSingleColorMaterialHandler.h"
#include "DspStdMaterialHandler.h"
#include "DspTexture.h"
#include "DspTexturedMaterialHandler.h"
#include "DspVertexColorMaterialHandler.h"
#include "GpuTestContext.h"

// The handlers' shader classes on Mesa: every variant compiles and links with a partner of the other stage.
namespace {

struct SNamedClass {
    const char* name;
    const SDspShaderClass& table;
    bool vertex;
};

std::vector<SNamedClass> AllClasses() {
    namespace c = DspStdShaderClasses;
    namespace p = DspPassShaderClasses;
    namespace t = DspTexturedShaderClasses;
    return {
        {"CShdVS_SM", c::VS_SM(), true},
        {"CShdPS_SM", c::PS_SM(), false},
        {"CShdPS_SM_Shadowmap1x1", c::PS_SM_Shadowmap1x1(), false},
        {"CShdPS_SM_ShadowmapIrregular", c::PS_SM_ShadowmapIrregular(), false},
        {"CShdPS_SM_Cobweb", c::PS_SM_Cobweb(), false},
        {"CShdPS_SM_Shadowmap1x1_Cobweb", c::PS_SM_Shadowmap1x1_Cobweb(), false},
        {"CShdPS_SM_ShadowmapIrregular_Cobweb", c::PS_SM_ShadowmapIrregular_Cobweb(), false},
        {"CShdPS_SC", c::PS_SC(), false},
        {"CShdPS_SC_Shadowmap1x1", c::PS_SC_Shadowmap1x1(), false},
        {"CShdPS_SC_Shadowmap2x2", c::PS_SC_Shadowmap2x2(), false},
        {"CShdPS_SC_ShadowmapIrregular", c::PS_SC_ShadowmapIrregular(), false},
        {"CShdVS_SC", c::VS_SC(), true},
        {"CShdVS_MonoColor", c::VS_MonoColor(), true},
        {"CShdPS_MonoColor", c::PS_MonoColor(), false},
        {"CShdVS_VertexColor", c::VS_VertexColor(), true},
        {"CShdPS_VertexColor", c::PS_VertexColor(), false},
        {"CShdPS_Font", c::PS_Font(), false},
        {"CShdVS_Font", c::VS_Font(), true},
        {"CShdPS_DebugStandard", p::PS_DebugStandard(), false},
        {"CShdPS_DebugUV", p::PS_DebugUV(), false},
        {"CShdVS_DebugStandard", p::VS_DebugStandard(), true},
        {"CShdVS_DebugUV", p::VS_DebugUV(), true},
        {"CShdVS_DebugNormals", p::VS_DebugNormals(), true},
        {"CShdVS_DebugPixelNormals", p::VS_DebugPixelNormals(), true},
        {"CShdVS_DebugBoneIndices", p::VS_DebugBoneIndices(), true},
        {"CShdVS_DebugBoneWeights", p::VS_DebugBoneWeights(), true},
        {"CShdPS_StdRenderToShadowmap", p::PS_StdRenderToShadowmap(), false},
        {"CShdPS_StdRenderToShadowmap_Mask", p::PS_StdRenderToShadowmap_Mask(), false},
        {"CShdVS_StdRenderToShadowmap", p::VS_StdRenderToShadowmap(), true},
        {"CShdVS_StdRenderToShadowmap_Mask", p::VS_StdRenderToShadowmap_Mask(), true},
        {"CShdPS_Avatar_Shade", p::PS_Avatar_Shade(), false},
        {"CShdVS_Avatar_Shade", p::VS_Avatar_Shade(), true},
        {"CShdPS_Flatshade", p::PS_Flatshade(), false},
        {"CShdPS_Flatshade_Mask", p::PS_Flatshade_Mask(), false},
        {"CShdVS_Flatshade", p::VS_Flatshade(), true},
        {"CShdPS_Textured", t::PS_Textured(), false},
        {"CShdPS_Textured_Premultiplied", t::PS_Textured_Premultiplied(), false},
        {"CShdPS_Textured_PremultipliedPreFog", t::PS_Textured_PremultipliedPreFog(), false},
        {"CShdPS_Textured_PremultipliedPostAlpha", t::PS_Textured_PremultipliedPostAlpha(), false},
        {"CShdPS_Textured_InvPremultiplied", t::PS_Textured_InvPremultiplied(), false},
        {"CShdPS_Textured_ShowAlpha", t::PS_Textured_ShowAlpha(), false},
        {"CShdPS_Textured_ShowBlue", t::PS_Textured_ShowBlue(), false},
        {"CShdPS_Textured_InterpolateBlueAlpha", t::PS_Textured_InterpolateBlueAlpha(), false},
        {"CShdPS_Textured_Plain", t::PS_Textured_Plain(), false},
        {"CShdPS_Textured_Sky", t::PS_Textured_Sky(), false},
        {"CShdPS_Textured_Stars", t::PS_Textured_Stars(), false},
        {"CShdPS_Textured_WarpGradient", t::PS_Textured_WarpGradient(), false},
        {"CShdPS_Textured_Warp", t::PS_Textured_Warp(), false},
        {"CShdPS_Textured_AccuBlur", t::PS_Textured_AccuBlur(), false},
        {"CShdPS_Textured_AccuBlurPM", t::PS_Textured_AccuBlurPM(), false},
        {"CShdPS_Textured_AccuBlurReturn", t::PS_Textured_AccuBlurReturn(), false},
        {"CShdVS_Textured", t::VS_Textured(), true},
        {"CShdVS_Textured_NoVertexColor", t::VS_Textured_NoVertexColor(), true},
        {"CShdVS_Textured_Sky", t::VS_Textured_Sky(), true},
        {"CShdVS_Textured_Stars", t::VS_Textured_Stars(), true},
        {"CShdVS_Textured_AccuBlur", t::VS_Textured_AccuBlur(), true},
    };
}

class DspMaterialHandlerGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(GpuTestContext().IsValid()) << GpuTestContext().GetError();
        ASSERT_TRUE(CreateDisplay(0, &GpuTestContext(), 0, 0));
        display = CDspBaseMainDX9::GetInstance();
        ASSERT_TRUE(display->CreateDevice(DSP_FMT_X8R8G8B8, 64, 48, false));
        bool reset = false;
        ASSERT_TRUE(display->GetValidDevice(reset));
        target = std::make_unique<CDspRendertargetTexture>(8, 8, DSP_FMT_A8R8G8B8);
    }
    void TearDown() override {
        target.reset();
        DestroyDisplay();
    }

    CDspBaseMainDX9* display = nullptr;
    std::unique_ptr<CDspRendertargetTexture> target;
};

}  // namespace

TEST_F(DspMaterialHandlerGLTest, EveryVariantCompilesAndLinks) {
    gpu::IDspDevice& device = *display->GetDevice();
    // Partners reading and writing every interface variable of the handlers' classes.
    std::shared_ptr<gpu::IDspVertexShader> vsPartner;
    std::shared_ptr<gpu::IDspPixelShader> psPartner;
    ASSERT_EQ(device.CreateVertexShader(DspGenerateShaderSource(true, {0, 0x200, 0, ""}, nullptr, {}) +
                                            DspVertexShaderCommon() +
                                            "void VertexMain() { InitOutputs(); gl_Position = iPosition0; }\n",
                                        vsPartner),
              gpu::kOk)
        << device.GetLastShaderLog();
    ASSERT_EQ(device.CreatePixelShader(DspGenerateShaderSource(false, {0, 0x200, 0, ""}, nullptr, {}) +
                                           DspPixelShaderCommon() +
                                           "vec4 PixelMain() { return vT0 + vT1 + vT2 + vT3 + vT4 + vT5 + vT6 + vT7 "
                                           "+ vD0 + vD1; }\n",
                                       psPartner),
              gpu::kOk)
        << device.GetLastShaderLog();
    std::shared_ptr<gpu::IDspVertexDeclaration> declaration;
    device.CreateVertexDeclaration({{0, 0, gpu::DeclType::Float3, 0, gpu::DeclUsage::Position, 0}}, declaration);
    std::shared_ptr<gpu::IDspVertexBuffer> buffer;
    device.CreateVertexBuffer(12, 0, gpu::Pool::Managed, buffer);
    device.SetRenderTarget(0, CDspBaseTexturesDX9::GetInstance()->GetSurface(target->GetHandle(), 0, 0));
    device.SetVertexDeclaration(declaration);
    device.SetStreamSource(0, buffer, 0, 12);

    std::uint32_t variants = 0;
    for (const SNamedClass& named : AllClasses()) {
        const bool vertex = named.vertex;
        std::unique_ptr<CDspGeneratedShader> shader;
        if (vertex)
            shader = std::make_unique<CDspTableVertexShader>(named.table, 0);
        else
            shader = std::make_unique<CDspTablePixelShader>(named.table, 0);
        for (std::uint32_t i = 0; i < shader->GetVariantCount(); ++i, ++variants) {
            const std::string source = shader->GetVariantSource(i);
            if (vertex) {
                std::shared_ptr<gpu::IDspVertexShader> vs;
                ASSERT_EQ(device.CreateVertexShader(source, vs), gpu::kOk)
                    << named.name << " " << i << "\n" << device.GetLastShaderLog();
                device.SetVertexShader(vs);
                device.SetPixelShader(psPartner);
            } else {
                std::shared_ptr<gpu::IDspPixelShader> ps;
                ASSERT_EQ(device.CreatePixelShader(source, ps), gpu::kOk)
                    << named.name << " " << i << "\n" << device.GetLastShaderLog();
                device.SetVertexShader(vsPartner);
                device.SetPixelShader(ps);
            }
            EXPECT_EQ(device.DrawPrimitive(gpu::PrimitiveType::PointList, 0, 1), gpu::kOk)
                << named.name << " " << i << "\n" << device.GetLastShaderLog();
        }
    }
    // 56 classes: 18 standard, 17 pass and 21 textured, with all their variants.
    EXPECT_EQ(AllClasses().size(), 56u);
    EXPECT_EQ(variants, 155u);
}
