#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "DrwRenderContext.h"
#include "DrwScene.h"
#include "DrwSceneTargets.h"
#include "DspMesh.h"
#include "MtlGLTestKit.h"
#include "MtlReflectRefract.h"

// The reflect-refract programs on Mesa: every variant compiles and links, and the 2.0 program shows the scene
// behind, shifted along the normal, tinted, squared, covered by the decal and replaced by reflection as a CPU
// evaluation of the same formulas says.
namespace {

// Format 0x08028001: position, 16-bit normal, colour, texture coordinates.
struct SReflectRefractVertex {
    float x, y, z;
    std::int16_t nx, ny, nz, nw;
    std::uint32_t color;
    float u, v;
};
static_assert(sizeof(SReflectRefractVertex) == 32);
using CReflectRefractQuadMesh = CTestStreamMesh<SReflectRefractVertex, 0x08028001>;

// The scene behind: left half and right half of the luminance source (A8R8G8B8 and as read, linear).
constexpr std::uint32_t kLeft = 0xFFCC6633u, kRight = 0xFF3399CCu;
constexpr std::array<float, 3> kLeftRgb = {204 / 255.0f, 102 / 255.0f, 51 / 255.0f};
constexpr std::array<float, 3> kRightRgb = {51 / 255.0f, 153 / 255.0f, 204 / 255.0f};

// Ground at height 0 under a camera 10 units straight above, looking down (right x, up z).
void LookDown(CDspView& view) {
    CMatMatrix43 camera;
    camera.SetRows({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f});
    camera.t = {0.0f, 10.0f, 0.0f};
    view.SetProjection(camera, 1.0f, 1.0f);
    view.UpdateMatrices();
}

using MtlReflectRefractGLTest = MtlGLTest;

}  // namespace

TEST_F(MtlReflectRefractGLTest, EveryVariantCompilesAndLinks) {
    namespace s = MtlReflectRefractShaderClasses;
    ASSERT_NO_FATAL_FAILURE(DspTestLinkClasses(*gl.display->GetDevice(), gl.target->GetHandle(),
                                               {
                                                   {"CShdVS_ReflectRefract", s::VS_ReflectRefract(), true, 20},
                                                   {"CShdPS_ReflectRefract", s::PS_ReflectRefract(), false, 3},
                                                   {"CShdPS_ReflectRefract_Shadowmap",
                                                    s::PS_ReflectRefract_Shadowmap(), false, 1},
                                               }));
    // Reading back finishes the draws, so a program that faults the driver fails here and not in a later test.
    gl.Pixel(0, 0);
}

TEST_F(MtlReflectRefractGLTest, TheSceneBehindIsShiftedTintedCoveredAndReflected) {
    targets = std::make_unique<CDrwSceneTargets>(CDrwSceneConfig{{}, {}, true, false, false, 16, 16, 16, 4});
    CDspTexture* scene = targets->GetLuminanceSource();
    ASSERT_NE(scene, nullptr);
    CDrwRenderContext context;
    context.sceneTargets = targets.get();
    const float scale[3] = {0.8f, 1.0f, 0.5f}, offset[3] = {0.05f, 0.0f, 0.1f};
    std::copy(scale, scale + 3, context.colorFactor);
    for (int c = 0; c < 3; ++c) context.inScattering[c] = std::bit_cast<std::uint32_t>(offset[c]);
    LookDown(*gl.view);

    // No light: the reflected light is 0, so full reflection leaves only the colour offset.
    // Values the texel stores exactly (ToColor truncates).
    const std::array<float, 4> tint = {1.0f, 127 / 255.0f, 63 / 255.0f, 0.0f};
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float strength, reflectivity, decalCover;
        std::uint32_t x;
        bool right;  // which half of the scene the pixel shows
    };
    const Case cases[] = {
        {"straight through", 0.0f, 0.0f, 0.0f, 20, false},
        // The normal leans 0.6 towards the right axis: u moves by 0.6 × 0.5.
        {"refracted to the right", 0.5f, 0.0f, 0.0f, 20, true},
        {"right half unrefracted", 0.0f, 0.0f, 0.0f, 44, true},
        // A black decal covers half.
        {"half covered by a black decal", 0.0f, 0.0f, 128 / 255.0f, 20, false},
        {"full reflection", 0.0f, inf, 0.0f, 20, false},
    };
    // One decal map per case, all alive: a texture made again under a handle just freed kept showing the
    // old texel here.
    std::vector<std::unique_ptr<CDspStdTexture>> decals;
    for (const Case& c : cases) decals.push_back(TestTexelTexture({0.0f, 0.0f, 0.0f, c.decalCover}));
    CMtlReflectRefract m;
    m.tintBlurMap = TestTexelTexture(tint).release();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        m.decalMap = decals[i].get();
        m.refractionStrength = c.strength;
        m.reflectivity = c.reflectivity;

        gpu::IDspDevice& device = *gl.display->GetDevice();
        device.SetRenderTarget(0, CDspBaseTexturesDX9::GetInstance()->GetSurface(scene->GetHandle(), 0, 0));
        device.Clear({{0, 0, 8, 16}}, gpu::kClearTarget, kLeft, 1.0f, 0);
        device.Clear({{8, 0, 16, 16}}, gpu::kClearTarget, kRight, 1.0f, 0);
        CReflectRefractQuadMesh mesh;
        for (const auto& corner : {std::array<float, 2>{-100, -100}, {100, -100}, {100, 100}, {-100, 100}})
            mesh.vertices.push_back({corner[0], 0.0f, corner[1], 19660, 26214, 0, 0, 0xFFFFFFFFu, 0.5f, 0.5f});
        mesh.Indices() = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
        mesh.SetCounts(4, 12);
        mesh.SetDirty(true);
        gl.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
        ASSERT_TRUE(mesh.Render(*gl.view, context, m, nullptr, 0)) << c.what;

        // The CPU evaluation: F = k2 = 1 at full reflection, else 0; B squared; the decal over no light.
        const float F = std::isinf(c.reflectivity) ? 1.0f : 0.0f;
        const std::array<float, 4> pixel = gl.Pixel(c.x, 32);
        for (std::size_t ch = 0; ch < 3; ++ch) {
            const float b = (c.right ? kRightRgb : kLeftRgb)[ch];
            const float scene2 = tint[ch] * b * b;
            const float mixed = scene2 + F * (0.0f - scene2);
            const float result = mixed + c.decalCover * (0.0f - mixed);
            const float expected = TestSrgbEncode(result * scale[ch] + offset[ch]);
            EXPECT_NEAR(pixel[ch], expected, 2.0f / 255.0f) << c.what << " channel " << ch;
        }
    }
    m.decalMap = nullptr;
}

TEST_F(MtlReflectRefractGLTest, LightShowsTwoSidedHighlightsAndLightsTheDecal) {
    CDrwRenderContext context;
    const std::array<float, 3> colour = {0.4f, 0.3f, 0.2f};
    for (int c = 0; c < 3; ++c) context.objectBlock[1][c] = colour[static_cast<std::size_t>(c)];
    LookDown(*gl.view);
    // A full blur (p = 512: exponents 1/2 and 1/32, n = 3/4) and a tint the back-side highlight takes.
    const std::array<float, 4> tint = {1.0f, 0.5f, 0.25f, 1.0f};
    const auto quantised = [](float v) { return std::trunc(v * 255.0f) / 255.0f; };  // as the texel stores it
    struct Case {
        const char* what;
        std::array<float, 3> normal, light;
        float decalCover;
    };
    const Case cases[] = {
        {"front highlight", {0.6f, 0.8f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.0f},
        // Seen from behind: N·H < 0, so the tinted back-side highlight shines.
        {"back highlight", {0.0f, -1.0f, 0.0f}, {0.8f, -0.6f, 0.0f}, 0.0f},
        {"decal lit by the light", {0.6f, 0.8f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1.0f},
    };
    // Pixel (20, 32) looks at (−3.59, 0, −0.156) from the eye at (0, 10, 0); a small quad around it keeps the
    // interpolated eye vector that of the pixel.
    const float px = (20.5f / 32.0f - 1.0f) * 10.0f, pz = (1.0f - 32.5f / 32.0f) * 10.0f;
    std::vector<std::unique_ptr<CDspStdTexture>> decals;
    for (const Case& c : cases) decals.push_back(TestTexelTexture({0.2f, 0.4f, 0.6f, c.decalCover}));
    CMtlReflectRefract m;
    m.tintBlurMap = TestTexelTexture(tint).release();
    m.reflectivity = std::numeric_limits<float>::infinity();  // F = 1: the reflected light alone
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        m.decalMap = decals[i].get();
        for (int k = 0; k < 3; ++k) context.objectBlock[0][k] = c.light[static_cast<std::size_t>(k)];
        CReflectRefractQuadMesh mesh;
        const auto n16 = [&](int k) { return static_cast<std::int16_t>(std::lround(c.normal[std::size_t(k)] * 32767.0f)); };
        for (const auto& corner : {std::array<float, 2>{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}})
            mesh.vertices.push_back(
                {px + corner[0], 0.0f, pz + corner[1], n16(0), n16(1), n16(2), 0, 0xFFFFFFFFu, 0.5f, 0.5f});
        mesh.Indices() = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
        mesh.SetCounts(4, 12);
        mesh.SetDirty(true);
        gl.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
        ASSERT_TRUE(mesh.Render(*gl.view, context, m, nullptr, 0)) << c.what;

        // The CPU evaluation.
        std::array<float, 3> E = {-px, 10.0f, -pz};
        const float e = std::sqrt(E[0] * E[0] + E[1] * E[1] + E[2] * E[2]);
        std::array<float, 3> H{};
        float nl = 0.0f, nh = 0.0f, hh = 0.0f;
        for (std::size_t k = 0; k < 3; ++k) {
            H[k] = E[k] / e + c.light[k];
            nl += c.normal[k] * c.light[k];
            hh += H[k] * H[k];
        }
        for (std::size_t k = 0; k < 3; ++k) nh += c.normal[k] * H[k] / std::sqrt(hh);
        const float diffuse = std::max(nl, 0.0f);
        const std::array<float, 4> pixel = gl.Pixel(20, 32);
        for (std::size_t ch = 0; ch < 3; ++ch) {
            const float t = quantised(tint[ch]);
            const float highlight =
                0.75f * (std::sqrt(std::max(nh, 0.0f)) + t * std::pow(std::max(-nh, 0.0f), 1.0f / 32.0f));
            const float reflected = diffuse * colour[ch] * highlight;
            const float decal = quantised(0.2f * static_cast<float>(ch + 1)) * diffuse * colour[ch];
            const float result = reflected + quantised(c.decalCover) * (decal - reflected);
            EXPECT_NEAR(pixel[ch], TestSrgbEncode(result), 2.0f / 255.0f) << c.what << " channel " << ch;
        }
    }
    m.decalMap = nullptr;
}
