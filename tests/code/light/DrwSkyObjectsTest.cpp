/*
 * Checks the sky drawing at two levels. The star field, the quad corners and the body setters are
 * compared with values worked out by hand, without a device, while Render is judged by the calls
 * and the render state that a recording display keeps. Render issues draws only between the view's
 * Begin and End, and wherever draws are counted the call log is cleared just before it runs. The
 * last test reaches the same star draw through CDrwAtmosphere and reads the vertex constants back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "DrwAlignedVertexArray.h"
#include "DrwAtmosphere.h"
#include "DrwSkyObjects.h"
#include "DspShaderTestKit.h"
#include "DspStdMaterials.h"
#include "DspView.h"
#include "VisLitEnviroment.h"

// Stars, sun and moon: the fixed star field, body sizes and lights, the horizon lift and what a draw issues on the
// recording device.
namespace {

TEST(DrwSkyObjects, TheStarFieldIsFixed) {
    CDrwAlignedVertexArray<SDrwStarVertex> a, b;
    CDrwSkyObjects::BuildStarField(a);
    CDrwSkyObjects::BuildStarField(b);
    ASSERT_EQ(a.Size(), 2048u);
    ASSERT_EQ(b.Size(), 2048u);
    // The comparison covers raw bytes, so two builds must agree in every byte of the vertices, not
    // just in the fields tested below.
    EXPECT_EQ(std::memcmp(a.Data(), b.Data(), 2048 * sizeof(SDrwStarVertex)), 0);
    // Pinning the first star catches a change in the generator that would still give two equal
    // builds.
    EXPECT_EQ(a[0].x, 8324);
    EXPECT_EQ(a[0].y, -1950);
    EXPECT_EQ(a[0].z, 9976);
    EXPECT_EQ(a[0].w, 0);
    EXPECT_EQ(std::vector<int>(a[0].colour, a[0].colour + 4), (std::vector<int>{27, 27, 27, 255}));
    for (const SDrwStarVertex& star : a) {
        EXPECT_TRUE(star.x >= -10000 && star.x <= 10000 && star.y >= -3000 && star.y <= 3000);
        EXPECT_EQ(star.colour[0], star.colour[2]);
        EXPECT_EQ(star.colour[3], 255);
    }
}

TEST(DrwSkyObjects, AlignedArraysGrowByHalfAndStartWithDefaultElements) {
    CDrwAlignedVertexArray<SDrwStarVertex> stars;
    stars.Resize(1);
    EXPECT_EQ(stars.Capacity(), 16u);  // max(1, 1.5 · 0 + 16)
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(stars.Data()) % 64, 0u);
    EXPECT_EQ(std::vector<int>(stars[0].colour, stars[0].colour + 4), (std::vector<int>{255, 0, 255, 255}));
    stars[0].x = 7;
    // Growing from capacity 16 gives max(40, 1.5 · 16 + 16) = 40, so both terms agree here.
    stars.Resize(40);
    EXPECT_EQ(stars.Capacity(), 40u);
    EXPECT_EQ(stars[0].x, 7);  // kept through the move
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(stars.Data()) % 64, 0u);
    stars.Resize(41);
    EXPECT_EQ(stars.Capacity(), 76u);  // max(41, 1.5 · 40 + 16)
    // Element 40 is the one added by this growth, so it must hold the default colour and not
    // leftover memory.
    EXPECT_EQ(stars[40].colour[0], 255);

    CDrwAlignedVertexArray<SDrwSkyQuadVertex> quad;
    quad.Resize(3);
    EXPECT_EQ(quad[2].u, 0.0f);
    EXPECT_EQ(quad[2].w, 0.0f);
}

TEST(DrwSkyObjects, BodySizeAndRadianceComeFromTheDiameter) {
    CDrwSkyObjects sky;
    // The reference stays bound to the stored body, so the checks below see each later setter call
    // without fetching it again.
    const CDrwSkyObjects::SSkyBody& sun = sky.GetBody(CDrwSkyObjects::kSun);
    EXPECT_EQ(sun.halfSize, 0.0f);
    EXPECT_EQ(sun.texture, nullptr);
    // The light is set before the body on purpose: SetBody clears direction and colour, so a
    // caller has to set the light after it.
    sky.SetBodyLight(CDrwSkyObjects::kSun, {0, 1, 0}, {1, 1, 1});
    sky.SetBody(CDrwSkyObjects::kSun, {0.5f, 2.0f, "sun.tga"});
    EXPECT_EQ(sun.direction, CMatVector3());
    EXPECT_EQ(sun.colour, CMatVector3());
    // The diameter is in degrees, so the angular radius is 0.5 · π / 360 ≈ 0.00436 rad.
    const double half = 0.5 * std::numbers::pi / 360.0;
    EXPECT_NEAR(sun.halfSize, std::tan(half), 1e-9);
    // The factor is one over the solid angle of a cone with that radius: 2π(1 − cos 0.00436) ≈
    // 5.98e-5, so about 16,700. The ratio is compared with 1 because an absolute tolerance would
    // not suit so large a float.
    EXPECT_NEAR(sun.radianceFactor / (1.0 / (2.0 * std::numbers::pi * (1.0 - std::cos(half)))), 1.0, 1e-6);
    EXPECT_EQ(sun.modifier, 2.0f);
    EXPECT_NE(sun.texture, nullptr);
    EXPECT_EQ(sky.GetBodySettings(CDrwSkyObjects::kSun).texture, "sun.tga");
    sky.SetBodyLight(CDrwSkyObjects::kSun, {0, 1, 0}, {1, 2, 3});
    // Only the radiance factor scales the stored colour; the modifier of 2 does not enter it.
    EXPECT_EQ(sun.colour, CMatVector3(1, 2, 3) * sun.radianceFactor);
    sky.SetBody(7, {1.0f, 1.0f, "x.tga"});  // no such body
    EXPECT_EQ(sky.GetBodySettings(CDrwSkyObjects::kMoon).diameter, 0.0f);

    sky.SetStars({2.0f, 90.0f, 0.0f, "stars.tga"});
    EXPECT_EQ(sky.GetStars().radiance, 2.0f);
    // An unchanged length shows that the matrix turns the stars without scaling them.
    EXPECT_NEAR(sky.GetStars().rotation.Transform({1, 0, 0}).Length(), 1.0f, 1e-6f);
    EXPECT_NE(sky.GetStars().rotation, CMatMatrix33());
    EXPECT_EQ(sky.GetStarSettings().texture, "stars.tga");
}

TEST(DrwSkyObjects, ABodyOnTheHorizonIsLifted) {
    const std::array<CMatVector3, 4> q = CDrwSkyObjects::BodyCorners({1, 0, 0}, 1e-4f);
    // Heights are lifted by y' = (3.5 · y + √(y² + 0.02)) / 4.5. At y = 0 this gives √0.02 / 4.5 ≈
    // 0.0314, and the tiny half size keeps all four corners within the tolerance of it.
    const float lift = std::sqrt(0.02f) / 4.5f;
    for (const CMatVector3& c : q) EXPECT_NEAR(c.y, lift, 1e-3f);
    // A high body keeps its shape: corners at d ± t1 ± t2 with the heights only slightly lifted.
    const CMatVector3 d = CMatVector3(0.0f, 0.8f, 0.6f);
    const std::array<CMatVector3, 4> high = CDrwSkyObjects::BodyCorners(d, 0.1f);
    EXPECT_NEAR(high[1].x - high[0].x, 0.2f, 1e-5f);  // q1 − q0 = 2 t1
    // t2 = s · normalise(t1 × d) points down here, so q2 and q3 form the lower edge.
    EXPECT_GT(high[0].y, high[2].y);
    // With t1 along +x, t2 is (0, −0.06, 0.08), so the unlifted heights are 0.8 − 0.06 = 0.74 here
    // and 0.8 + 0.06 = 0.86 for the upper edge. The lift turns them into about 0.743 and 0.863.
    EXPECT_NEAR(high[2].y, (3.5f * 0.74f + std::sqrt(0.74f * 0.74f + 0.02f)) / 4.5f, 1e-4f);
    EXPECT_NEAR(high[0].y, (3.5f * 0.86f + std::sqrt(0.86f * 0.86f + 0.02f)) / 4.5f, 1e-4f);
    // Straight overhead the quad still has a size instead of NaN corners.
    const std::array<CMatVector3, 4> zenith = CDrwSkyObjects::BodyCorners({0, 1, 0}, 0.1f);
    // Corners 0 and 3 lie diagonally across the quad, so they differ by 2 · 0.1 along both
    // horizontal axes. The absolute values leave open which way the axes point.
    EXPECT_NEAR(std::fabs(zenith[3].x - zenith[0].x), 0.2f, 1e-5f);
    EXPECT_NEAR(std::fabs(zenith[3].z - zenith[0].z), 0.2f, 1e-5f);
}

class SkyObjectsDrawTest : public ::testing::Test {
protected:
    SkyObjectsDrawTest() { view = display.display->CreateView("Sky", -1, 0); }
    // The body of the destructor runs before the members are destroyed, so the view is released
    // while its display still exists.
    ~SkyObjectsDrawTest() override { view->Release(); }
    std::vector<std::string> Draws() const { return display.system->LastDevice()->CallsStartingWith("Draw"); }

    CTestRecordingDisplay display{0x200, 0x200};
    CDspView* view = nullptr;
};

TEST_F(SkyObjectsDrawTest, StarsAlwaysBodiesOutsideReflections) {
    CDrwSkyObjects sky;
    sky.SetBody(CDrwSkyObjects::kSun, {0.5f, 1.0f, "sun.tga"});
    sky.SetBody(CDrwSkyObjects::kMoon, {0.0f, 1.0f, "moon.tga"});  // diameter 0: not drawn
    sky.SetBodyLight(CDrwSkyObjects::kSun, {0.0f, 0.6f, 0.8f}, {1, 1, 1});

    display.Device().ClearCalls();
    sky.Render(*view, 1.0f);  // not begun
    EXPECT_TRUE(Draws().empty());

    struct SCase {
        std::uint32_t kind;
        std::size_t draws;
    };
    // Kind 8 must give the stars alone; kinds 1 and 4 add one draw for the sun, and the moon adds
    // none.
    for (const SCase& c : {SCase{8, 1}, SCase{1, 2}, SCase{4, 2}}) {
        ASSERT_TRUE(view->Begin(c.kind));
        display.Device().ClearCalls();
        sky.Render(*view, 1.0f);
        const std::vector<std::string> draws = Draws();
        ASSERT_EQ(draws.size(), c.draws) << c.kind;
        EXPECT_EQ(draws[0], "DrawPrimitive(1,0,2048)");  // the stars, as points
        // Point sprites only around the star draw.
        const std::vector<std::string> calls = display.Device().Calls();
        // If the state were never set, the search would return end(), which is not before the star
        // draw, so the check below would fail.
        const auto on = std::find(calls.begin(), calls.end(), "SetRenderState(156,1)");
        const auto star = std::find(calls.begin(), calls.end(), draws[0]);
        EXPECT_LT(on, star) << c.kind;
        EXPECT_EQ(display.State().pointSprites, 0u);
        view->End();
    }

    // A body without a texture name has no texture and is not drawn, whatever its size.
    sky.SetBody(CDrwSkyObjects::kMoon, {0.5f, 1.0f, ""});
    // The moon now has a size and a light, so the lack of a texture is the only thing that keeps
    // it from being drawn.
    sky.SetBodyLight(CDrwSkyObjects::kMoon, {0.0f, 0.6f, -0.8f}, {1, 1, 1});
    EXPECT_EQ(sky.GetBody(CDrwSkyObjects::kMoon).texture, nullptr);
    ASSERT_TRUE(view->Begin(1));
    display.Device().ClearCalls();
    sky.Render(*view, 1.0f);
    EXPECT_EQ(Draws().size(), 2u);
    view->End();
}

TEST_F(SkyObjectsDrawTest, GlowAlphaNeverExceedsOne) {
    CDrwSkyObjects sky;
    sky.SetBody(CDrwSkyObjects::kSun, {0.5f, 1.0f, "sun.tga"});
    sky.SetBodyLight(CDrwSkyObjects::kSun, {0.0f, 0.6f, 0.8f}, {1, 1, 1});
    ASSERT_TRUE(view->Begin(1));
    view->SetGlow(true, {});
    // Without the cap the alpha would be about 1000 · 16,700 · 1.6 · 0.25, which is in the
    // millions.
    sky.Render(*view, 1000.0f);
    EXPECT_EQ(sky.GetMaterial().glowAlpha, 1.0f);
    // This brightness is small enough to stay under the cap: the alpha comes to about 6.7e-6, so
    // the weighting itself can be checked.
    const float b = 1e-9f;
    sky.Render(*view, b);
    const CMatVector3 c = sky.GetBody(CDrwSkyObjects::kSun).colour;
    EXPECT_FLOAT_EQ(sky.GetMaterial().glowAlpha, b * (c.x * 0.5f + c.y * 0.7f + c.z * 0.4f) * 0.25f);
    EXPECT_FLOAT_EQ(sky.GetMaterial().tint[1], std::sqrt(b * c.y));
    view->End();
}

TEST_F(SkyObjectsDrawTest, TheAtmosphereHandsTheStarsItsTransmittanceAndExposure) {
    CDrwAtmosphere atmosphere(64, 32);
    SVisLitEnviroment e;
    e.sunDirection = CMatVector3(0.4f, 0.5f, 0.2f).GetNormalized();
    e.moonDirection = CMatVector3(-0.4f, -0.5f, 0.2f).GetNormalized();
    atmosphere.SetEnvironment(e);
    atmosphere.Reset();
    atmosphere.GetSkyObjects().SetStars({4.0f, 0.0f, 0.0f, ""});
    ASSERT_TRUE(view->Begin(1));
    atmosphere.RenderSkyObjects(*view);
    // The star vertex set takes the 17 entries at register 10 and the colour at 27.
    const CDspRenderState& rs = display.State();
    // Entry i belongs to i / 16, so both 0 and 1 are included, and registers 10 to 26 end just
    // before the colour at 27.
    for (int i = 0; i < 17; ++i) {
        const CMatVector3 t = atmosphere.GetModel().GetTransmittance(float(i) / 16.0f);
        EXPECT_FLOAT_EQ(rs.vertexConstants[10 + i][0], t.x) << i;
        EXPECT_FLOAT_EQ(rs.vertexConstants[10 + i][2], t.z) << i;
        EXPECT_EQ(rs.vertexConstants[10 + i][3], 1.0f) << i;
    }
    // The 4 is the star radiance set above; under the root it doubles the colour.
    const float g = std::sqrt(atmosphere.GetSkyModifier() * atmosphere.GetExposureProduct() *
                              atmosphere.GetNormalisation() * 4.0f);
    EXPECT_FLOAT_EQ(rs.vertexConstants[27][0], g);
    EXPECT_FLOAT_EQ(rs.vertexConstants[27][1], g);
    view->End();
}

}  // namespace
