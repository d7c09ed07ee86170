#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "BaseTimer.h"
#include "DrwRenderContext.h"
#include "DspBaseTextures.h"
#include "DspShaderManager.h"
#include "DspShaderTestKit.h"
#include "DspTexture.h"
#include "DspView.h"
#include "PlnGrassMaterial.h"
#include "PlnGrassShaders.h"

// The grass material over the recording device: defaults, which shader sets draw, and the constants they get.
namespace {

// A display and one view on it. The destructor's body runs before the members are destroyed, so
// the view is released while its display still exists.
class CGrassMaterialFixture {
public:
    // EXPECT and not ASSERT, since a constructor cannot hold a fatal assertion; the destructor
    // therefore allows for a null view.
    explicit CGrassMaterialFixture(std::uint16_t pixelVersion = 0x200) : display(0x200, pixelVersion) {
        view = display.display->CreateView("Test", -1, 0);
        EXPECT_NE(view, nullptr);
    }
    ~CGrassMaterialFixture() {
        if (view) view->Release();
    }
    bool IsCurrent(const CDspGeneratedShader& shader) const { return display.IsCurrentPixelShader(shader); }
    void GrantShadows(std::uint32_t features, std::int32_t quality) { display.GrantShadows(features, quality); }

    CTestRecordingDisplay display;
    CDspView* view = nullptr;
};

}  // namespace

TEST(PlnGrassMaterialTest, DefaultsAndTheirConstants) {
    CGrassMaterialFixture f;
    CPlnGrassMaterial m("base/gfx/common/grass01.dds", nullptr);
    EXPECT_EQ(m.GetMaterialType(), 0xFF04);
    EXPECT_EQ(m.renderKeys[0], 2048u);  // bucket 8 of the render queue: alpha-tested
    // The layer's folder is where the blade texture is looked for.
    EXPECT_EQ(DspGetTextures()->GetSearchPath(1), "base/gfx/common/");
    const SPlnGrassParameters& p = m.Parameters();
    EXPECT_EQ(p, SPlnGrassParameters{});
    EXPECT_EQ(p.bladesPerSector, 40);
    EXPECT_FLOAT_EQ(p.fadeStart, 40.0f);
    EXPECT_FLOAT_EQ(p.fadeEnd, 60.0f);
    // The first two values form a line over distance d, visibility = d · slope + offset. With
    // fades of 40 and 60 the slope is -1 / (60 - 40) = -0.05 and the offset 40 / 20 = 2, so blades
    // are full up to 20 and gone from 40: fadeStart is where they have vanished, not where they
    // begin to fade.
    const auto fade = CPlnGrassMaterial::FadeConstant(p);
    EXPECT_FLOAT_EQ(fade[0], -0.05f);
    EXPECT_FLOAT_EQ(fade[1], 2.0f);
    EXPECT_FLOAT_EQ(fade[2], 0.2f);
    EXPECT_FLOAT_EQ(fade[3], 0.0f);
    // The first value is the wind's phase in radians: 3 seconds at half a turn per second make 1.5
    // turns, about 9.42.
    const auto wind = CPlnGrassMaterial::WindConstant(p, 3.0f);
    EXPECT_FLOAT_EQ(wind[0], 3.0f * 0.5f * 6.2831855f);
    EXPECT_FLOAT_EQ(wind[1], 0.1f);
    // The visual's fades: blades fully visible up to 2 · 95 − 120 = 70, gone from 95.
    SPlnGrassParameters visual;
    visual.fadeStart = 95.0f;
    visual.fadeEnd = 120.0f;
    const auto v = CPlnGrassMaterial::FadeConstant(visual);
    // Slope -1 / 25 = -0.04 and offset 95 / 25 = 3.8 give -2.8 + 3.8 = 1 at 70 and -3.8 + 3.8 = 0
    // at 95.
    EXPECT_FLOAT_EQ(70.0f * v[0] + v[1], 1.0f);
    EXPECT_FLOAT_EQ(95.0f * v[0] + v[1], 0.0f);
    // Grass casts no shadow.
    CDrwRenderContext context;
    EXPECT_EQ(m.RenderShadowmap(*f.view, context, nullptr), 0u);
}

// A layer naming a texture that is not there: one line in the log however many materials name it, and a clear
// blade texture, so the blades fail the alpha test instead of showing black.
TEST(PlnGrassMaterialTest, AMissingBladeTextureIsSaidOnceAndLetsNoBladeShow) {
    CGrassMaterialFixture f;
    // Both materials exist at the same time and name the same file, so a second log line would
    // show up in the count below.
    CPlnGrassMaterial first("base/gfx/common/no_such_grass.dds", nullptr);
    CPlnGrassMaterial second("base/gfx/common/no_such_grass.dds", nullptr);
    const std::vector<std::string> lines = f.display.log.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("no_such_grass.dds") != std::string::npos; }),
              1);
    for (CPlnGrassMaterial* m : {&first, &second}) {
        ASSERT_GE(m->GetTexture()->GetHandle(), 0);
        SDspTextureLock lock;
        ASSERT_TRUE(m->GetTexture()->Lock(lock, DSP_LOCK_READ));
        // Byte 3 is the alpha of the first texel when four-byte texels lie in memory as blue,
        // green, red, alpha.
        EXPECT_EQ(static_cast<const std::uint8_t*>(lock.bits)[3], 0);
        m->GetTexture()->Unlock();
    }
}

// Under pixel shader 1.1 and 1.4 RenderColor returns 0 before it creates the shader handler. The
// HasInstance check also needs the handler of any earlier test to be gone by then.
TEST(PlnGrassMaterialTest, NothingIsDrawnBelowPixelShaderTwo) {
    for (std::uint16_t version : {std::uint16_t(0x101), std::uint16_t(0x104)}) {
        CGrassMaterialFixture f(version);
        CPlnGrassMaterial m("grass01.dds", nullptr);
        m.Parameters().bladesPerSector = 1000;
        CDrwRenderContext context;
        EXPECT_EQ(m.RenderColor(*f.view, context, nullptr, 0), 0u) << version;
        EXPECT_FALSE(CPlnGrassMaterialHandler::HasInstance());
    }
}

// Shadows need three things at once: feature bit 4, a shadow texture in the context and a quality
// from 0 to 2. Qualities 0 and 1 share the one-tap set, 2 takes the high-quality one, and 3 falls
// back to no shadow. The extra bit in 12 changes nothing.
TEST(PlnGrassMaterialTest, ShadowSettingsChooseTheSetsAndConstantsLandInTheirRegisters) {
    struct SCase {
        std::uint32_t features;
        std::int32_t quality;
        bool shadowTexture;
        int expected;  // 0 no shadow, 1 one tap, 2 the high-quality set
    };
    const SCase cases[] = {{4, 0, true, 1},  {4, 1, true, 1},  {4, 2, true, 2}, {4, 3, true, 0},
                           {0, 0, true, 0},  {4, 0, false, 0}, {12, 2, true, 2}};
    for (const SCase& c : cases) {
        // A new display for each case, so no shader or constant of the case before can satisfy a
        // check.
        CGrassMaterialFixture f;
        f.GrantShadows(c.features, c.quality);
        CBaseTimer::GetInstance().SetFixedDelta(0.1f);
        CPlnGrassMaterial m("grass01.dds", nullptr);
        CDrwRenderContext context;
        context.objectBlock[0][1] = 1.0f;   // light straight down
        context.objectBlock[1][0] = 0.25f;  // light colour
        context.objectBlock[2][2] = 0.5f;   // ambient
        // The first and the last element of the matrix: index 15 is 3 · 4 + 3, so they must arrive
        // in ShadowRow0[0] and ShadowRow3[3]. Finding both there shows that the rows are passed on
        // in order.
        context.shadowMatrix[0] = 7.0f;
        context.shadowMatrix[15] = 9.0f;
        // The context keeps only a raw pointer, so the texture is owned here and outlives the draw
        // and the checks.
        auto shadowTexture = std::make_unique<CDspStdTexture>(4u, 4u, DSP_FMT_A8R8G8B8);
        if (c.shadowTexture) context.shadowTexture = shadowTexture.get();
        const std::string what = std::to_string(c.features) + "/" + std::to_string(c.quality);
        // The same result is expected in all cases: the return value does not tell which shader
        // set was used, which is why the current shader is checked next.
        ASSERT_EQ(m.RenderColor(*f.view, context, nullptr, 0), 0x8018005u) << what;
        CPlnGrassMaterialHandler& h = CPlnGrassMaterialHandler::GetInstance();
        EXPECT_EQ(f.IsCurrent(h.psGrassNoShadow), c.expected == 0) << what;
        EXPECT_EQ(f.IsCurrent(h.psGrass), c.expected == 1) << what;
        EXPECT_EQ(f.IsCurrent(h.psGrassHiShadow), c.expected == 2) << what;
        // Both shadowed pixel shaders go with the same vertex shader; only the set without shadows
        // has its own.
        const CDspTableVertexShader& vs = c.expected == 0 ? h.vsGrassNoShadow : h.vsGrass;
        // The cast to the base class gives both sides of the choice one type, so the reference
        // binds to the handler's own shader.
        const CDspGeneratedShader& ps = c.expected == 0 ? static_cast<const CDspGeneratedShader&>(h.psGrassNoShadow)
                                        : c.expected == 1 ? h.psGrass
                                                          : h.psGrassHiShadow;
        const CDspRenderState& rs = f.display.State();
        const float* fade = rs.vertexConstants[DspTestRegister(vs, "Fade")];
        EXPECT_FLOAT_EQ(fade[0], -0.05f) << what;
        EXPECT_FLOAT_EQ(fade[1], 2.0f) << what;
        const float* size = rs.vertexConstants[DspTestRegister(vs, "BladeSize")];
        EXPECT_FLOAT_EQ(size[0], 2.0f);
        EXPECT_FLOAT_EQ(size[1], 2.0f);
        const float* wind = rs.vertexConstants[DspTestRegister(vs, "Wind")];
        // Compared with the total time read after the draw, so the timer must not move on between
        // the two.
        EXPECT_FLOAT_EQ(wind[0], CBaseTimer::GetInstance().GetTotalTime() * 0.5f * 6.2831855f);
        EXPECT_FLOAT_EQ(wind[1], 0.1f);
        // The recording display works in linear colour: the light colour as it is.
        EXPECT_FLOAT_EQ(rs.vertexConstants[DspTestRegister(vs, "LightColor")][0], 0.25f);
        EXPECT_FLOAT_EQ(rs.vertexConstants[DspTestRegister(vs, "LightDirection")][1], 1.0f);
        EXPECT_FLOAT_EQ(rs.pixelConstants[DspTestRegister(ps, "Ambient")][2], 0.5f);
        // The shadow rows and the shadow map are looked up only for the sets that use them.
        if (c.expected > 0) {
            EXPECT_FLOAT_EQ(rs.vertexConstants[DspTestRegister(vs, "ShadowRow0")][0], 7.0f) << what;
            EXPECT_FLOAT_EQ(rs.vertexConstants[DspTestRegister(vs, "ShadowRow3")][3], 9.0f) << what;
            EXPECT_EQ(rs.samplers[DspTestRegister(ps, "ShadowMap")].texture, shadowTexture->GetHandle()) << what;
        }
        EXPECT_EQ(rs.samplers[DspTestRegister(ps, "Blade")].texture, m.GetTexture()->GetHandle());
        EXPECT_EQ(rs.blendOp, DSP_BLENDOP_OFF);
        EXPECT_EQ(rs.alphaFunc, DSP_CMP_OFF);
        EXPECT_EQ(rs.cullMode, DSP_CULL_CCW);
        EXPECT_EQ(rs.colorSpace, 2050u);
        // The timer is a singleton and outlives the case, so the fixed step is taken back here.
        CBaseTimer::GetInstance().ClearFixedDelta();
    }
}
