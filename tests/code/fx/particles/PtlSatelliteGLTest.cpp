#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "DrwRenderContext.h"
#include "DspGLTestKit.h"
#include "DspGeneratedShader.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspTexture.h"
#include "MatMatrix44.h"
#include "PtlMesh.h"
#include "PtlSatellite.h"

// The satellite program on Mesa: both variants compile and link, and the paths the particles take.
namespace {

class PtlSatelliteGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(gl.Open(64, 64, 0));
        // A projection of scale 1/4: the world's (x, y) lands on pixel (32 + 8x, 32 − 8y).
        CMatMatrix44 projection;
        projection.m[0][0] = projection.m[1][1] = 0.25f;
        gl.view->SetMatrices(CMatMatrix43{}, projection);
        mesh = CPtlMesh::GetSharedInstance();
        satellite = std::make_unique<CPtlSatellite>("", mesh);
        SPtlSatelliteSettings& s = satellite->settings;
        delete s.texture;
        s.texture = TestTexelTexture({1.0f, 1.0f, 1.0f, 1.0f}).release();
        const float white[3] = {1.0f, 1.0f, 1.0f}, zero[3] = {0.0f, 0.0f, 0.0f};
        s.SetStartColor(white);
        s.SetEndColor(white);
        s.SetRandomColor(0.0f);
        s.SetParticleBlendMode(1);
        s.SetCellSize(1.0f, 1.0f);
        // Without geometry every particle sits on its path.
        s.SetEmitterGeometry(zero);
        s.SetParticles(64);
        satellite->ApplyChanges(true);
    }
    void TearDown() override {
        satellite.reset();
        CPtlMesh::ReleaseSharedInstance();
        gl.Close();
    }
    // The lit pixels after one draw.
    std::vector<std::pair<int, int>> DrawLit() {
        gl.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
        mesh->Render(*gl.view, context, *satellite, &satellite->dynamicData, 0);
        std::vector<std::pair<int, int>> lit;
        const std::vector<std::uint32_t> pixels = gl.ReadPixels();
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if ((pixels[std::size_t(y) * 64 + std::size_t(x)] & 0xFFFFFFu) != 0) lit.emplace_back(x, y);
        return lit;
    }
    static bool IsLitNear(const std::vector<std::pair<int, int>>& lit, float worldX, float worldY, int reach) {
        const int px = static_cast<int>(std::lround(32.0f + 8.0f * worldX));
        const int py = static_cast<int>(std::lround(32.0f - 8.0f * worldY));
        for (const auto& [x, y] : lit)
            if (std::abs(x - px) <= reach && std::abs(y - py) <= reach) return true;
        return false;
    }
    // Only the x and y axes, with the amplitude of each fixed to the radius: a circle of radius 2.
    void MakeCircle() {
        const float flat[3] = {1.0f, 1.0f, 0.0f}, none[3] = {0.0f, 0.0f, 0.0f};
        satellite->settings.SetRadiusWeight(flat);
        satellite->settings.SetSineSize(none);
    }

    CTestGLView gl;
    CPtlMesh* mesh = nullptr;
    std::unique_ptr<CPtlSatellite> satellite;
    CDrwRenderContext context;
};

}  // namespace

TEST_F(PtlSatelliteGLTest, EveryVariantCompilesAndLinks) {
    const std::vector<SDspTestNamedClass> classes = {
        {"CShdVS_Satellite", PtlSatelliteShaderClasses::VS_Satellite(), true, 2},
    };
    ASSERT_NO_FATAL_FAILURE(DspTestLinkClasses(*gl.display->GetDevice(), gl.target->GetHandle(), classes));
}

// Default oscillators at t = 0: x = 2 sin·cos, y = 2 cos² (the sine size 2 makes every amplitude the y sine), so
// the swarm stays inside radius + start size and above the centre, through which it passes.
TEST_F(PtlSatelliteGLTest, TheDefaultOrbitStaysInsideRadiusPlusSizeAboveTheCentre) {
    const std::vector<std::pair<int, int>> lit = DrawLit();
    ASSERT_FALSE(lit.empty());
    const float limit = 8.0f * (2.0f + 0.5f);
    for (const auto& [x, y] : lit) {
        const float dx = static_cast<float>(x) + 0.5f - 32.0f, dy = static_cast<float>(y) + 0.5f - 32.0f;
        EXPECT_LE(std::sqrt(dx * dx + dy * dy), limit) << x << ", " << y;
        // A sprite reaches at most 0.55 · √½ below its centre, about 3 pixels.
        EXPECT_LE(dy, 4.0f) << x << ", " << y;
    }
    EXPECT_TRUE(IsLitNear(lit, 0.0f, 2.0f, 2));
}

// Phase variance 0 puts every particle at the path's place of the cycle, p = t × speed factor; with 1 they
// spread over the whole path.
TEST_F(PtlSatelliteGLTest, ThePhaseVarianceSpreadsTheSwarmOverThePath) {
    MakeCircle();
    satellite->settings.SetPhaseVariance(0.0f);
    satellite->settings.SetSpeedFactor(0.25f);
    for (const auto& [t, x, y] : std::vector<std::array<float, 3>>{{0.0f, 0.0f, 2.0f}, {1.0f, 2.0f, 0.0f}}) {
        satellite->SetTime(t);
        const std::vector<std::pair<int, int>> lit = DrawLit();
        ASSERT_FALSE(lit.empty()) << t;
        for (const auto& [px, py] : lit) {
            EXPECT_NEAR(static_cast<float>(px) + 0.5f, 32.0f + 8.0f * x, 4.0f) << t;
            EXPECT_NEAR(static_cast<float>(py) + 0.5f, 32.0f - 8.0f * y, 4.0f) << t;
        }
    }
    satellite->settings.SetPhaseVariance(1.0f);
    satellite->settings.SetParticles(1024);
    satellite->ApplyChanges(true);
    const std::vector<std::pair<int, int>> lit = DrawLit();
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{2, 0}, {0, 2}, {-2, 0}, {0, -2}})
        EXPECT_TRUE(IsLitNear(lit, x, y, 1)) << x << ", " << y;
}

// fract can round a cycle just below 0 up to 1: such a particle takes the last trail step and sits on the
// oldest sample instead of reading the register behind the block (NaN here, which would wipe it out).
TEST_F(PtlSatelliteGLTest, APathPhaseOfOneStaysOnTheTrail) {
    MakeCircle();
    satellite->settings.SetPhaseVariance(0.0f);
    satellite->settings.SetPlaybackMode(99);  // the cycle is t × speed factor itself
    satellite->settings.SetSpeedFactor(-1e-9f);
    satellite->SetTime(1.0f);
    const SDspShaderClass& table = PtlSatelliteShaderClasses::VS_Satellite();
    const std::int32_t trail = table.variants.back().map[PtlSatelliteInputs::S_TRAIL];
    ASSERT_GE(trail, 0);
    const float nan[4] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
    DspGetRenderState()->SetVertexConstants(static_cast<std::uint32_t>(trail) + CPtlSatellite::kTrailSamples, nan, 1);
    // φ = 1: the top of the circle.
    EXPECT_TRUE(IsLitNear(DrawLit(), 0.0f, 2.0f, 1));
}
