/*
 * Checks the cloud material without a GPU, by reading back the render state that its main pass
 * leaves on a recording display. The plain tests look at the material's defaults, its description
 * and the shader tables. The fixture test opens a display with a given pixel shader version, fills
 * a render context with a light, calls RenderColor and compares constants, blending and sampler
 * state. Each round needs its own display, and its view has to be released before that display
 * goes.
 */
#include <gtest/gtest.h>

#include <memory>

#include "CldMaterial.h"
#include "DrwRenderContext.h"
#include "DspMaterial.h"
#include "DspRenderState.h"
#include "DspShaderTestKit.h"
#include "DspTexture.h"
#include "DspView.h"

// The cloud material's main pass over the recording device: constants, texture bind, blending by shader level
// and the fixed render states.
namespace {

class CldMaterialTest : public ::testing::Test {
protected:
    void Open(std::uint16_t pixelVersion) {
        display = std::make_unique<CTestRecordingDisplay>(0x200, pixelVersion);
        view = display->display->CreateView("Clouds", -1, 0);
        ASSERT_NE(view, nullptr);
    }
    // The destructor body runs before the members are destroyed, so the view is released while its
    // display still exists. It also covers an ASSERT that leaves the test early with the view
    // still open.
    ~CldMaterialTest() override {
        if (view) view->Release();
    }
    CDspRenderState& State() { return display->State(); }

    std::unique_ptr<CTestRecordingDisplay> display;
    CDspView* view = nullptr;
};

TEST(CldMaterial, DescribesItselfAsClouds) {
    CCldMaterial material;
    EXPECT_EQ(material.GetMaterialType(), 0x7272);
    EXPECT_EQ(material.renderKeys[0], 5120u);
    EXPECT_EQ(material.texture, nullptr);
    EXPECT_EQ(material.intensity, 1.0f);
    CDspMaterialDescription d;
    material.Describe(d);
    EXPECT_EQ(d.name, "Clouds");
    EXPECT_EQ(d.vertexFormat, 163841u);
    ASSERT_EQ(d.textures.size(), 1u);
    EXPECT_EQ(d.textures[0].name, "Density Map");
    EXPECT_EQ(d.textures[0].tag, 0x63737431u);
}

TEST(CldMaterial, ShaderTables) {
    const SDspShaderClass& vs = CldShaderClasses::VS_Clouds();
    ASSERT_EQ(vs.variants.size(), 2u);
    for (const SDspShaderVariant& v : vs.variants) {
        EXPECT_EQ(v.key, 0u);
        // Both vertex variants share one map, and its first entry, 10, matches the register where
        // the main-pass test finds the light direction.
        EXPECT_EQ(v.map, (std::vector<std::int32_t>{10, 0}));
    }
    EXPECT_EQ(vs.variants[0].version, 0x101);
    EXPECT_EQ(vs.variants[1].version, 0x200);
    const SDspShaderClass& ps = CldShaderClasses::PS_Clouds();
    ASSERT_EQ(ps.variants.size(), 3u);
    EXPECT_EQ(ps.variants[1].version, 0x104);
    EXPECT_EQ(ps.variants[2].map, (std::vector<std::int32_t>{0}));
}

TEST_F(CldMaterialTest, MainPassWritesTheLightAndBlendsByShaderLevel) {
    struct SCase {
        std::uint16_t pixelVersion;
        bool glow;
        std::uint32_t source;
        float factor;  // blend-factor alpha; only level 2 writes it
    };
    // Level 1 blends with ONE, level 2 with the blend factor, whose alpha drops from 1 to 0.0625
    // under glow. The factor in the 0x104 row is not compared.
    const SCase cases[] = {
        {0x104, false, DSP_BLEND_ONE, 1.0f},
        {0x200, false, DSP_BLEND_BLENDFACTOR, 1.0f},
        {0x200, true, DSP_BLEND_BLENDFACTOR, 0.0625f},
    };
    for (const SCase& c : cases) {
        Open(c.pixelVersion);
        ASSERT_TRUE(view->Begin(1));
        view->SetGlow(c.glow, {});
        CCldMaterial material;
        material.intensity = 0.75f;
        CDrwRenderContext context;
        const float direction[3] = {0.0f, 0.6f, 0.8f}, light[3] = {0.5f, 0.25f, 2.0f};
        // Row 0 holds the direction and row 1 the light colour, three components each. The pass
        // fills the fourth itself: 0 in register 10 and the material's intensity, 0.75, in
        // register 11.
        for (int i = 0; i < 3; ++i) {
            context.objectBlock[0][i] = direction[i];
            context.objectBlock[1][i] = light[i];
        }
        CDspRenderState& rs = State();
        rs.vertexDirtyStart = rs.vertexDirtyEnd = 0;
        EXPECT_EQ(material.RenderColor(*view, context, nullptr, 0), 0x6E038813u);
        const float* c10 = rs.vertexConstants[10];
        const float* c11 = rs.vertexConstants[11];
        EXPECT_EQ(std::vector<float>(c10, c10 + 4), (std::vector<float>{0.0f, 0.6f, 0.8f, 0.0f}));
        EXPECT_EQ(std::vector<float>(c11, c11 + 4), (std::vector<float>{0.5f, 0.25f, 2.0f, 0.75f}));
        // The dirty range was emptied before the pass and its end is one past the last register,
        // so starting at 10 or below and ending at 12 or above covers registers 10 and 11.
        EXPECT_LE(rs.vertexDirtyStart, 10u);
        EXPECT_GE(rs.vertexDirtyEnd, 12u);
        EXPECT_EQ(rs.blendOp, DSP_BLENDOP_ADD) << c.pixelVersion;
        EXPECT_EQ(rs.srcBlend, c.source) << c.pixelVersion;
        EXPECT_EQ(rs.destBlend, DSP_BLEND_INVSRCALPHA);
        EXPECT_FALSE(rs.separateAlphaBlend);
        if (c.pixelVersion >= 0x200) {
            EXPECT_EQ(rs.blendColor[3], c.factor) << c.glow;
        }
        EXPECT_EQ(rs.alphaFunc, DSP_CMP_OFF);
        EXPECT_EQ(rs.depthFunc, DSP_CMP_OFF);
        EXPECT_FALSE(rs.depthWrite);
        EXPECT_EQ(rs.cullMode, DSP_CULL_CCW);
        EXPECT_EQ(rs.colorSpace, 0x801u);
        // No texture: nothing bound on the density stage, which samples linearly.
        EXPECT_EQ(rs.samplers[0].texture, -1);
        EXPECT_EQ(rs.samplers[0].minFilter, DSP_TEXF_LINEAR);
        EXPECT_EQ(rs.samplers[0].mipFilter, DSP_TEXF_LINEAR);
        EXPECT_TRUE(CCldMaterialHandler::HasInstance());
        EXPECT_EQ(CCldMaterialHandler::GetInstance().GetName(), "CldMaterial");
        // A second pass changes nothing on the stage.
        rs.changedSamplers = 0;
        material.RenderColor(*view, context, nullptr, 0);
        // Bit 0 stands for the density stage. The mask was cleared just before the second call, so
        // a set bit could only come from that call.
        EXPECT_EQ(rs.changedSamplers & 1u, 0u);
        view->End();
        view->Release();
        // The pointer is cleared after the release so that the fixture's destructor does not
        // release the same view again, and the display goes last.
        view = nullptr;
        display.reset();
    }
}

}  // namespace
