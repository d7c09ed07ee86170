#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "DrwLightingValues.h"
#include "DrwRenderContext.h"
#include "DspGLTestKit.h"
#include "DspMaterialHandlerKit.h"
#include "FmtImageFile.h"
#include "GeoHeightField.h"
#include "TestDrwScene.h"
#include "TestTempDir.h"
#include "TrnDisplay.h"
#include "TrnDisplayOptions.h"
#include "TrnMain.h"
#include "TrnTestWorld.h"
#include "TrnTextureManager.h"

namespace {

constexpr std::uint32_t kRenderMapSize = 256;
constexpr std::uint32_t kRenderViewWidth = 160, kRenderViewHeight = 90;
constexpr float kEyeHeight = 30.0f;

// Layer 0 and layer 1 colours; the transition texture weighs layer a and layer b fully and layer c not at all,
// so near terrain shows the sum of the first two layers of its triple (layers 0 and 1 on a map of layer 0 only).
constexpr std::uint8_t kLayer0[3] = {120, 40, 20};
constexpr std::uint8_t kLayer1[3] = {30, 90, 60};

void WriteUniformRenderTga(TestTempDir& dir, const std::string& name, std::uint8_t r, std::uint8_t g,
                           std::uint8_t b) {
    FmtImage image;
    image.width = 8, image.height = 8;
    for (int i = 0; i < 64; ++i) image.rgba.insert(image.rgba.end(), {r, g, b, 255});
    dir.WriteFile(name, FmtWriteTga(image, true));
}

CMatVector3 Normalized(CMatVector3 v) { return v * (1.0f / v.Length()); }

constexpr std::uint8_t kSky[3] = {100, 150, 200};

// A 4 × 4 cube target cleared to the sky colour on every face.
std::unique_ptr<CDspRendertargetCubeTexture> MakeSkyCube(CDspBaseMainDX9& display) {
    auto cube = std::make_unique<CDspRendertargetCubeTexture>(4, 4, DSP_FMT_A8R8G8B8, false);
    const float colour[3] = {kSky[0] / 255.0f, kSky[1] / 255.0f, kSky[2] / 255.0f};
    for (std::uint32_t face = 0; face < 6; ++face) {
        CDspView* view = display.CreateView("Sky", cube->GetHandle(), face);
        EXPECT_TRUE(view->Begin(1));
        display.ClearColor(colour, 1.0f);
        view->End();
        view->Release();
    }
    return cube;
}

// A flat 256 × 256 map of layer 0 under a directional light, seen straight down from above cell (128, 128).
class TrnRenderGLTest : public ::testing::Test {
protected:
    // weighB: the transition texture weighs layer b too (else layer a alone).
    // shape: heights set before the terrain is built.
    void Open(std::uint32_t versionLimit, bool weighB = true,
              const std::function<void(CGeoHeightField&)>& shape = {}) {
        ASSERT_NO_FATAL_FAILURE(glView.Open(kRenderViewWidth, kRenderViewHeight, versionLimit));
        ASSERT_NO_FATAL_FAILURE(SetFeatures(1u));
        dir = std::make_unique<TestTempDir>();
        CDspBaseTexturesDX9::GetInstance()->SetSearchPath(dir->Path().string() + "/", 0);
        WriteUniformRenderTga(*dir, "transition.tga", 255, 0, weighB ? 255 : 0);
        WriteUniformRenderTga(*dir, "layer0.tga", kLayer0[0], kLayer0[1], kLayer0[2]);
        WriteUniformRenderTga(*dir, "layer1.tga", kLayer1[0], kLayer1[1], kLayer1[2]);
        WriteUniformRenderTga(*dir, "grey.tga", 60, 60, 60);

        world = std::make_unique<TrnTestWorld>(kRenderMapSize, kRenderMapSize);
        std::fill(world->layers.begin(), world->layers.end(), std::uint8_t(0));
        if (shape) {
            shape(world->heights);
            world->heights.UpdateLevels();
        }
        main = std::make_unique<CTrnMain>();
        CTrnTextureManager& maps = *main->GetTextureMaps();
        maps.LoadDetailTexture(0, "transition.tga");
        for (std::uint32_t id = 0; id < 32; ++id)
            maps.LoadLayerTexture(id, id == 0 ? "layer0.tga" : id == 1 ? "layer1.tga" : "grey.tga");
        main->Create(&world->heights, world->Grid());
        main->SetDetailRange(120.0f);
    }
    void TearDown() override { Close(); }
    void Close() {
        main.reset();
        world.reset();
        dir.reset();
        if (glView.display) glView.Close();
    }
    void SetFeatures(std::uint32_t features, std::int32_t shadowMapQuality = 0) {
        CDspBaseMainDX9* display = CDspBaseMainDX9::GetInstance();
        CDspDisplayParameters parameters = display->GetDisplayParameters();
        parameters.features = features;
        parameters.shadowMapQuality = shadowMapQuality;
        display->ValidateDisplayParameters(parameters);
        ASSERT_EQ(display->GetDisplayParameters().features & 0x17u, features);
        ASSERT_EQ(display->GetDisplayParameters().shadowMapQuality, shadowMapQuality);
    }
    // Camera straight down over the map point (x, z); sectors collected, light map and sun shadows made (a flat
    // map is lit whatever the sun).
    void Prepare(float x = 128.5f, float z = 128.5f, float height = kEyeHeight,
                 const CMatVector3& sun = Normalized({0.3f, 0.9f, 0.2f})) {
        glView.view->End();
        CMatMatrix43 camera;
        camera.SetRows({1, 0, 0}, {0, 0, 1}, {0, -1, 0});
        camera.t = {x, height, z};
        glView.view->SetProjection(camera, 1.0f, -1.0f);
        main->RecomputeSunShadows(sun);
        main->CollectVisibleSectors(glView.view->GetFrustum());
        CTestDrwScene scene;
        main->RenderLightMap(CGeoAABox(0, -1, 0, float(kRenderMapSize), 1, float(kRenderMapSize)), scene);
        ASSERT_TRUE(glView.view->Begin(1));
        glView.view->UpdateMatrices();
        glView.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
    }
    std::array<float, 4> Centre() { return glView.Pixel(kRenderViewWidth / 2, kRenderViewHeight / 2); }

    CTestGLView glView;
    std::unique_ptr<TestTempDir> dir;
    std::unique_ptr<TrnTestWorld> world;
    std::unique_ptr<CTrnMain> main;
};

STrnLighting Light(const CMatVector3& direction, const CMatVector3& sun, const CMatVector3& ambient) {
    STrnLighting lighting;
    lighting.sunDirection = direction;
    lighting.sunColor = sun;
    lighting.ambient = ambient;
    return lighting;
}

// The shader-model-2 colour of the near ground lit by the record, in the display's colour space, written as sRGB.
std::array<float, 3> ExpectedShaderModel2(const STrnLighting& l, bool linearSpace) {
    const CMatVector3 n = Normalized({2.0f * 128.0f / 255.0f - 1.0f, 1.0f, 2.0f * 128.0f / 255.0f - 1.0f});
    const float d = std::clamp(n.Dot(l.sunDirection), 0.0f, 1.0f);
    const float* S = &l.sunColor.x;
    const float* A = &l.ambient.x;
    std::array<float, 3> out{};
    for (int c = 0; c < 3; ++c) {
        const float col = TestSrgbDecode(kLayer0[c] / 255.0f) + TestSrgbDecode(kLayer1[c] / 255.0f);
        const float sun = linearSpace ? S[c] : std::sqrt(S[c]);
        const float ambient = linearSpace ? A[c] : std::sqrt(A[c]);
        out[c] = TestSrgbEncode(col * (ambient + sun * d));
    }
    return out;
}

// Shader model 1.4: the raw layer sum, then 2 × colour × light with the halved square-rooted constants, the
// light terms screened (a + b − ab).
std::array<float, 3> ExpectedShaderModel1(const STrnLighting& l) {
    const float e = 2.0f * 128.0f / 255.0f - 1.0f;
    const float d = std::clamp(CMatVector3(e, 1.0f, e).Dot(l.sunDirection), 0.0f, 1.0f);
    const float* S = &l.sunColor.x;
    const float* A = &l.ambient.x;
    std::array<float, 3> out{};
    for (int c = 0; c < 3; ++c) {
        const float col = (kLayer0[c] + kLayer1[c]) / 255.0f;
        const float sun = 0.5f * d * (std::sqrt(S[c] + A[c]) - std::sqrt(A[c]));
        const float ambient = 0.5f * std::sqrt(A[c]);
        const float light = sun + ambient - sun * ambient;
        out[c] = std::min(1.0f, 2.0f * col * light);
    }
    return out;
}

bool LinearColorSpace() { return CDspBaseMainDX9::GetInstance()->GetColorSpace() == 2050; }

}  // namespace

TEST_F(TrnRenderGLTest, ShaderModel2PixelMatchesTheLightingFormula) {
    ASSERT_NO_FATAL_FAILURE(Open(0));
    ASSERT_GE(DspHandlerShaderLevel(), 2u);
    const CMatVector3 L = Normalized({0.3f, 0.9f, 0.2f});
    const STrnLighting lighting = Light(L, {0.8f, 0.7f, 0.5f}, {0.15f, 0.2f, 0.3f});
    ASSERT_NO_FATAL_FAILURE(Prepare());
    ASSERT_FALSE(main->GetDisplay()->GetNearBatches().empty());
    // Fog on, but no sky record: drawn all the same, unfogged.
    ASSERT_NO_FATAL_FAILURE(SetFeatures(3u));
    const float atmosphere[12] = {0.05f, 0.05f, 0.05f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    main->SetLighting(atmosphere);
    main->Render(*glView.view, lighting);
    const std::array<float, 4> pixel = Centre();
    const std::array<float, 3> expected = ExpectedShaderModel2(lighting, LinearColorSpace());
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixel[c], expected[c], 2.0f / 255.0f) << c;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(main->GetStatistics()[0], main->GetDisplay()->GetStatistics().words[0]);
}

TEST_F(TrnRenderGLTest, ShaderModel1PathMultipliesTheLightOntoTheColourPass) {
    ASSERT_NO_FATAL_FAILURE(Open(0x104));
    ASSERT_EQ(DspHandlerShaderLevel(), 1u);
    const STrnLighting tinted = Light(Normalized({-0.2f, 1.0f, 0.4f}), {0.7f, 0.5f, 0.4f}, {0.2f, 0.25f, 0.3f});
    ASSERT_NO_FATAL_FAILURE(Prepare());
    main->Render(*glView.view, tinted);
    const std::array<float, 4> pixel = Centre();
    const std::array<float, 3> expected = ExpectedShaderModel1(tinted);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixel[c], expected[c], 3.0f / 255.0f) << c;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// One layer under a white overhead sun: both paths show the layer's own colour.
TEST_F(TrnRenderGLTest, BothPathsAgreeOnOneLayerUnderAWhiteSun) {
    const STrnLighting white = Light({0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f});
    std::array<float, 4> pixels[2];
    for (const std::uint32_t limit : {0u, 0x104u}) {
        ASSERT_NO_FATAL_FAILURE(Open(limit, false));
        ASSERT_NO_FATAL_FAILURE(Prepare());
        main->Render(*glView.view, white);
        pixels[limit ? 1 : 0] = Centre();
        Close();
    }
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(pixels[0][c], kLayer0[c] / 255.0f, 2.0f / 255.0f) << c;
        EXPECT_NEAR(pixels[1][c], pixels[0][c], 3.0f / 255.0f) << c;
    }
}

TEST_F(TrnRenderGLTest, DepthPassWritesTheViewDepthRow) {
    ASSERT_NO_FATAL_FAILURE(Open(0));
    ASSERT_NO_FATAL_FAILURE(Prepare());
    glView.view->End();
    CDspRendertargetTexture depthTarget(kRenderViewWidth, kRenderViewHeight, DSP_FMT_R32F);
    CDspView* view = glView.display->CreateView("Depth", depthTarget.GetHandle(), 0);
    ASSERT_NE(view, nullptr);
    view->SetCamera(glView.view->GetCamera());
    // Depth grows with x across the map, so a wrong origin or cell size shows.
    view->GetShadowMapData().rows[2] = CMatVector4(0.002f, 0.0f, 0.0f, 0.1f);
    ASSERT_TRUE(view->Begin(64));
    view->UpdateMatrices();
    glView.display->GetDevice()->Clear({}, gpu::kClearTarget | gpu::kClearZBuffer, 0, 1.0f, 0);
    CDrwRenderContext context;
    main->RenderToShadowMap(*view, context);
    view->End();

    CDspBaseTexturesDX9& textures = *CDspBaseTexturesDX9::GetInstance();
    gpu::IDspDevice& device = textures.GetDevice();
    const std::shared_ptr<gpu::IDspSurface> surface = textures.GetSurface(depthTarget.GetHandle(), 0, 0);
    std::shared_ptr<gpu::IDspSurface> copy;
    ASSERT_EQ(device.CreateOffscreenPlainSurface(kRenderViewWidth, kRenderViewHeight, gpu::Format::R32F,
                                                 gpu::Pool::SystemMem, copy),
              gpu::kOk);
    ASSERT_EQ(device.GetRenderTargetData(surface, copy), gpu::kOk);
    gpu::LockedRect locked;
    copy->LockRect(locked, nullptr, gpu::kLockReadOnly);
    auto texel = [&](std::uint32_t x, std::uint32_t y) {
        float v = 0.0f;
        std::memcpy(&v, static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + 4 * x, 4);
        return v;
    };
    // Straight down from x = 128.5: the centre pixel sees x = 128.5; the projection spans ±kEyeHeight.
    EXPECT_NEAR(texel(kRenderViewWidth / 2, kRenderViewHeight / 2), 0.1f + 0.002f * 128.5f, 0.002f);
    const float worldX =
        128.5f + kEyeHeight * ((kRenderViewWidth - 10 + 0.5f) / kRenderViewWidth * 2.0f - 1.0f);
    EXPECT_NEAR(texel(kRenderViewWidth - 10, kRenderViewHeight / 2), 0.1f + 0.002f * worldX, 0.004f);
    copy->UnlockRect();
    view->Release();
    ASSERT_TRUE(glView.view->Begin(1));
}

// Extinction e and distance polynomial d (the camera is 30 above the centre cell): the ground keeps exp(−30·e)
// of its light and takes the rest from the sky, on both paths.
TEST_F(TrnRenderGLTest, FogBlendsTheGroundTowardsTheSkyByItsTransmittance) {
    const float e[3] = {0.01f, 0.02f, 0.03f};
    const float record[12] = {e[0], e[1], e[2], 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    const STrnLighting white = Light({0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f});
    for (const std::uint32_t limit : {0u, 0x104u}) {
        ASSERT_NO_FATAL_FAILURE(Open(limit, false));
        ASSERT_NO_FATAL_FAILURE(SetFeatures(3u));
        main->SetLighting(record);
        const std::unique_ptr<CDspRendertargetCubeTexture> sky = MakeSkyCube(*glView.display);
        STrnLighting lighting = white;
        lighting.skyCube = sky.get();
        ASSERT_NO_FATAL_FAILURE(Prepare());
        main->Render(*glView.view, lighting);
        const std::array<float, 4> pixel = Centre();
        for (int c = 0; c < 3; ++c) {
            const float t = std::exp(-kEyeHeight * e[c]);
            const float ground = kLayer0[c] / 255.0f;
            const float skyColour = kSky[c] / 255.0f;
            // Shader model 2 blends in linear light; shader model 1 adds the raw sky onto the fogged light.
            const float expected =
                limit == 0 ? TestSrgbEncode(t * TestSrgbDecode(ground) + (1 - t) * TestSrgbDecode(skyColour))
                           : ground * t + skyColour * (1 - t);
            EXPECT_NEAR(pixel[c], expected, 3.0f / 255.0f) << limit << " " << c;
        }
        Close();
    }
}

// An empty shadow map (every texel at the far depth) shadows nothing: the one-tap and the irregular programs
// give the unshadowed colour.
TEST_F(TrnRenderGLTest, ShadowMapProgramsLeaveUnshadowedGroundAsItIs) {
    const CMatVector3 L = Normalized({0.3f, 0.9f, 0.2f});
    const STrnLighting lighting = Light(L, {0.8f, 0.7f, 0.5f}, {0.15f, 0.2f, 0.3f});
    ASSERT_NO_FATAL_FAILURE(Open(0));
    ASSERT_NO_FATAL_FAILURE(Prepare());
    main->Render(*glView.view, lighting);
    const std::array<float, 4> plain = Centre();
    for (const std::int32_t quality : {0, 2}) {
        ASSERT_NO_FATAL_FAILURE(SetFeatures(5u, quality));
        ASSERT_NO_FATAL_FAILURE(Prepare());
        glView.view->End();
        // Flat ground seen straight down lies at one depth: a far minimum gives the shadow map its range.
        main->ComputeDepthRange(*glView.view, L, 1000.0f, 60.0f, 1000.0f);
        ASSERT_NE(main->GetShadowMapMatrix(), CMatMatrix44());
        CTestDrwScene scene;
        main->RenderShadowMapPass(scene);
        ASSERT_TRUE(glView.view->Begin(1));
        glView.view->UpdateMatrices();
        glView.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
        main->Render(*glView.view, lighting);
        const std::array<float, 4> pixel = Centre();
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixel[c], plain[c], 1.0f / 255.0f) << quality << " " << c;
        const CTrnDisplay& display = *main->GetDisplay();
        EXPECT_NE(display.GetPixelShader(quality == 0 ? CTrnDisplay::PS_SPN_SM1X1 : CTrnDisplay::PS_SPN_SMIRREGULAR)
                      .GetCurrentMap(),
                  nullptr);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// From high above with a short near range every sector is far and drawn from the baked whole-map texture (4 bits
// per channel): the far program squares the flattened colour back and lights it like near terrain.
TEST_F(TrnRenderGLTest, FarTerrainShowsTheBakedColourLit) {
    ASSERT_NO_FATAL_FAILURE(Open(0, false));
    main->SetDetailRange(30.0f);
    const CMatVector3 L = Normalized({0.3f, 0.9f, 0.2f});
    const STrnLighting lighting = Light(L, {0.8f, 0.7f, 0.5f}, {0.15f, 0.2f, 0.3f});
    ASSERT_NO_FATAL_FAILURE(Prepare(128.5f, 128.5f, 200.0f));
    ASSERT_TRUE(main->GetDisplay()->GetNearBatches().empty());
    ASSERT_FALSE(main->GetDisplay()->GetFarRecords().empty());
    main->Render(*glView.view, lighting);
    const std::array<float, 4> pixel = Centre();
    const CMatVector3 n = Normalized({2.0f * 128.0f / 255.0f - 1.0f, 1.0f, 2.0f * 128.0f / 255.0f - 1.0f});
    const float d = n.Dot(L);
    const float* S = &lighting.sunColor.x;
    const float* A = &lighting.ambient.x;
    for (int c = 0; c < 3; ++c) {
        const float expected = TestSrgbEncode(TestSrgbDecode(kLayer0[c] / 255.0f) * (A[c] + S[c] * d));
        EXPECT_NEAR(pixel[c], expected, 12.0f / 255.0f) << c;  // 4-bit texels
    }
}

// A wall 40 high along z at x 118..122 under a low sun from −x: the ground behind it gets the ambient light alone,
// weighted by its stored occlusion.
TEST_F(TrnRenderGLTest, GroundInTheSunShadowKeepsOnlyItsAmbientLight) {
    ASSERT_NO_FATAL_FAILURE(Open(0, false, [](CGeoHeightField& heights) {
        for (std::uint32_t z = 0; z <= kRenderMapSize; ++z)
            for (std::uint32_t x = 118; x <= 122; ++x) heights.SetSample(x, z, 40.0f);
    }));
    const CMatVector3 L = Normalized({-1.0f, 0.5f, 0.0f});
    const STrnLighting lighting = Light(L, {0.8f, 0.7f, 0.5f}, {0.15f, 0.2f, 0.3f});
    ASSERT_NO_FATAL_FAILURE(Prepare(150.5f, 128.5f, kEyeHeight, L));
    main->Render(*glView.view, lighting);
    const std::array<float, 4> pixel = Centre();

    SDspTextureLock lock;
    ASSERT_TRUE(main->GetDisplay()->GetNormalMap()->Lock(lock));
    std::uint32_t texel = 0;
    std::memcpy(&texel, static_cast<std::uint8_t*>(lock.bits) + 128 * lock.pitch + 150 * 4, 4);
    main->GetDisplay()->GetNormalMap()->Unlock();
    const float occlusion = static_cast<float>(texel >> 24) / 255.0f;
    ASSERT_GT(occlusion, 0.3f);
    for (int c = 0; c < 3; ++c) {
        const float expected =
            TestSrgbEncode(TestSrgbDecode(kLayer0[c] / 255.0f) * (&lighting.ambient.x)[c] * occlusion);
        EXPECT_NEAR(pixel[c], expected, 3.0f / 255.0f) << c;
    }
}
