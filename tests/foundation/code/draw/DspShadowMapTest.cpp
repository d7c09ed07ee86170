/*
 * Checks the shadow-map manager without drawing real pixels, by reading back its matrices and the
 * calls a recording display has logged. The tests construct a map on a display of a given shader
 * version, update its projection from a camera and a light, or render an empty scene. They then
 * compare the results with the projection functions called directly, with the logged device calls
 * and with the shared render state. A map without a render target must still accept the same
 * calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "DspShaderTestKit.h"
#include "DspShadowMap.h"
#include "DspShadowProjection.h"
#include "DspTexture.h"
#include "DspView.h"
#include "IDrwScene.h"
#include "ShadowTestCameras.h"
#include "TestDrwScene.h"

// The shadow-map manager over the recording display: what exists by shader version, what an update writes,
// and the render states of a caster pass.
namespace {
// Tests a point as a box of no size. Any result but Outside counts, so a point on the boundary is
// held too.
bool Holds(const CGeoConvexBody& body, const CMatVector3& p) {
    return body.ClassifyBox(CGeoAABox(p, p)) != CGeoIntersection::Outside;
}
}  // namespace

TEST(DspShadowMap, WithoutPixelShader2ThereIsNoMap) {
    // The second number is the pixel shader version, here 1.4; the tests that expect a map pass
    // 3.0 for both.
    CTestRecordingDisplay display(0x300, 0x104);
    CDspShadowMap map;
    EXPECT_EQ(map.GetRenderTarget(), nullptr);
    EXPECT_EQ(map.GetView(), nullptr);
    CDspView* camera = display.display->CreateView("Main", -1, 0);
    camera->SetMatrices(ShadowTestCamera({0, 100, 0}, {0, -0.3f, 1}), ShadowTestProjection(1, 500));
    const CMatVector3 light = CMatVector3(0.2f, 1, 0.3f).GetNormalized();
    map.UpdateProjection(*camera, light, 1, 500, 0, 0);
    EXPECT_EQ(map.GetTextureMatrix(), CMatMatrix44());
    // The caster body is usable even without a map: it reaches 512 units from the camera towards
    // the light.
    EXPECT_TRUE(Holds(map.GetCasterBody(), CMatVector3(0, 100, 0) + light * 512.0f));
    CTestDrwScene scene;
    // Counted after the scene and camera are set up, so that only calls made by Render could
    // change the number.
    const size_t calls = display.Device().Calls().size();
    map.Render(scene);
    EXPECT_EQ(display.Device().Calls().size(), calls);
    EXPECT_EQ(display.Device().DrawCount(), 0u);
    camera->Release();
}

TEST(DspShadowMap, UpdateWritesTheViewAndTheCasterBody) {
    CTestRecordingDisplay display(0x300, 0x300);
    CDspShadowMap map;
    ASSERT_NE(map.GetRenderTarget(), nullptr);
    ASSERT_NE(map.GetView(), nullptr);
    EXPECT_EQ(map.GetRenderTarget()->GetInfo().width, 1024u);
    EXPECT_EQ(map.GetRenderTarget()->GetInfo().height, 1024u);

    CDspView* camera = display.display->CreateView("Main", -1, 0);
    const CMatMatrix43 cam = ShadowTestCamera({30, 120, -40}, {0.2f, -0.35f, 1});
    const CMatMatrix44 proj = ShadowTestProjection(1, 600);
    camera->SetMatrices(cam, proj);
    const CMatVector3 light = CMatVector3(-0.4f, 0.8f, 0.3f).GetNormalized();
    map.UpdateProjection(*camera, light, 1, 600, 0, 0);

    // The same inputs go through the fit function directly, so the checks cover what the manager
    // does with a fit and not whether the fit itself is good. The last argument of
    // UpdateProjection has no part in it.
    const SDspShadowFit fit = DspFitShadowProjection(cam, proj, light, 1, 600, 0);
    EXPECT_EQ(map.GetFar(), fit.far);
    EXPECT_EQ(map.GetNear(), 1.0f);
    EXPECT_EQ(map.GetTextureMatrix(), DspShadowTextureMatrix(fit.light));
    const CDspShadowMapData& data = map.GetView()->GetShadowMapData();
    const CMatMatrix44& t = map.GetTextureMatrix();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(data.rows[i], CMatVector4(t.m[i][0], t.m[i][1], t.m[i][2], t.m[i][3])) << i;
    // The length of the depth row is the largest change in depth per world unit, so the bias
    // equals the depth change over an eighth of a unit.
    const float s = std::sqrt(t.m[2][0] * t.m[2][0] + t.m[2][1] * t.m[2][1] + t.m[2][2] * t.m[2][2]) / 8;
    EXPECT_FLOAT_EQ(data.bias.x, s);
    EXPECT_FLOAT_EQ(data.bias.y, s);
    EXPECT_EQ(data.bias.z, 0.0f);
    EXPECT_EQ(map.GetView()->GetCamera().GetProjectionMatrix(), DspShadowViewProjection(fit.light));

    // The body holds the camera, the point towards the light, and not the far side away from it.
    EXPECT_TRUE(Holds(map.GetCasterBody(), cam.t + light * 512.0f));
    EXPECT_TRUE(Holds(map.GetCasterBody(), cam.t + cam.GetRow(2) * 50.0f));
    EXPECT_FALSE(Holds(map.GetCasterBody(), cam.t - light * 900.0f));

    // A fit whose matrix is singular (every fit point the same) keeps the previous matrices.
    CDspView* flat = display.display->CreateView("Flat", -1, 0);
    CMatMatrix44 degenerate = ShadowTestProjection(1, 600);
    // The huge scale narrows the view to almost a line, and the near and far distances 1 and
    // 1.0000001 leave it almost no length, so the fit points fall together.
    degenerate.m[0][0] = degenerate.m[1][1] = 1e30f;
    flat->SetMatrices(ShadowTestCamera({0, 50, 0}, {0, 0, 1}), degenerate);
    // Makes sure the fit really is invalid; otherwise the unchanged matrix below would prove
    // nothing.
    EXPECT_FALSE(DspFitShadowProjection(flat->GetCamera().GetCameraMatrix(), degenerate, light, 1, 1.0000001f, 50).valid);
    const CMatMatrix44 before = map.GetTextureMatrix();
    map.UpdateProjection(*flat, light, 1, 1.0000001f, 50, 0);
    EXPECT_EQ(map.GetTextureMatrix(), before);
    flat->Release();
    camera->Release();
}

TEST(DspShadowMap, RenderClearsAndRestoresTheCullMode) {
    CTestRecordingDisplay display(0x300, 0x300);
    CDspShadowMap map;
    CTestDrwScene scene;
    map.Render(scene);
    EXPECT_EQ(display.State().cullMode, uint32_t(DSP_CULL_CCW));
    // The scene is empty, so the clear and the viewport below happen without a single caster.
    EXPECT_EQ(map.GetStatistics().nodesOffered, 0u);
    const auto& calls = display.Device().Calls();
    // Cleared to 1.0 over the whole map, then drawn inside the outer ring only.
    const auto clear = std::find(calls.begin(), calls.end(), "Clear(0,1,0xffffffff,1,0)");
    ASSERT_NE(clear, calls.end());
    // The search starts at the clear, so this also checks the order. A viewport of 1022 from
    // offset 1 leaves a ring one texel wide at the cleared value 1.0.
    EXPECT_NE(std::find(clear, calls.end(), "SetViewport(1,1,1022,1022,0,1)"), calls.end());
}

TEST(DspShadowMap, FailedBeginLeavesTheRenderStateAlone) {
    CTestRecordingDisplay display(0x300, 0x300);
    CDspShadowMap map;
    ASSERT_NE(map.GetView(), nullptr);
    // The target's device texture is gone until the device is back: the view cannot begin.
    DspGetDisplayServices().textureService->OnDeviceLost();
    CDspRenderState& state = display.State();
    // Values that differ from what a completed pass leaves, such as the counter-clockwise culling
    // seen in the previous test, so a stray write by Render would show.
    state.SetCullMode(DSP_CULL_NONE);
    state.SetColorSpace(DSP_COLORSPACE_LINEAR);
    // Setting the states above may have raised these flags; they are cleared so that a raised flag
    // afterwards comes from Render.
    state.blendChanged = state.testChanged = false;
    display.Device().ClearCalls();
    CTestDrwScene scene;
    map.Render(scene);
    EXPECT_FALSE(map.GetView()->IsBegun());
    EXPECT_EQ(state.cullMode, std::uint32_t(DSP_CULL_NONE));
    EXPECT_EQ(state.colorSpace, std::uint32_t(DSP_COLORSPACE_LINEAR));
    EXPECT_FALSE(state.blendChanged || state.testChanged);
    EXPECT_TRUE(display.Device().CallsStartingWith("Clear(").empty());
    EXPECT_EQ(display.Device().DrawCount(), 0u);
    // Brings the texture service back before the map and the display are destroyed.
    DspGetDisplayServices().textureService->OnDeviceReset();
}
