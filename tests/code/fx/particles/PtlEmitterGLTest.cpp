#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "DrwRenderContext.h"
#include "DspGLTestKit.h"
#include "DspGeneratedShader.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspTexture.h"
#include "PtlEmitter.h"
#include "PtlMesh.h"
#include "PtlParticleSystem.h"

// The particle programs on Mesa: every variant compiles and links, and an emitter whose particles all sit at
// one place lights exactly that place.
namespace {

class PtlEmitterGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(gl.Open(64, 64, 0));
        mesh = CPtlMesh::GetSharedInstance();
    }
    void TearDown() override {
        emitter.reset();
        CPtlMesh::ReleaseSharedInstance();
        gl.Close();
    }

    // The emitter whose particles of age 0.5 all sit at (0, 0.25, 0): force 1 along y, gravity −1 along y, no
    // geometry, spread or phase variance; speed factor 0.5 at t = 1. Size 0.5, additive, white texture.
    void MakePointEmitter() {
        emitter = std::make_unique<CPtlEmitter>("", mesh);
        emitter->SetLegacy(false);
        SPtlEmitterSettings& s = emitter->settings;
        delete s.texture;
        s.texture = TestTexelTexture({1.0f, 1.0f, 1.0f, 1.0f}).release();
        const float up[3] = {0.0f, 1.0f, 0.0f}, down[3] = {0.0f, -1.0f, 0.0f}, zero[3] = {0.0f, 0.0f, 0.0f};
        const float white[3] = {1.0f, 1.0f, 1.0f};
        s.SetForce(1.0f);
        s.SetForceDirection(up);
        s.SetForceGravity(down);
        s.SetEmitterGeometry(zero);
        s.SetForceVariance(zero);
        s.SetPhaseVariance(0.0f);
        s.SetSpeedFactor(0.5f);
        s.SetStartSize(0.5f);
        s.SetEndSize(0.5f);
        s.SetRotationSpeed(0.0f);
        s.SetRandomColor(0.0f);
        s.SetStartColor(white);
        s.SetEndColor(white);
        s.SetStartAlpha(1.0f);
        s.SetEndAlpha(1.0f);
        s.SetParticleBlendMode(1);
        s.SetCellSize(1.0f, 1.0f);
        emitter->ApplyChanges();
        emitter->SetTime(1.0f);
    }
    void Draw() {
        gl.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
        mesh->Render(*gl.view, context, *emitter, &emitter->dynamicData, 0);
    }
    static float Brightness(const std::array<float, 4>& p) { return p[0] + p[1] + p[2]; }

    CTestGLView gl;
    CPtlMesh* mesh = nullptr;
    std::unique_ptr<CPtlEmitter> emitter;
    CDrwRenderContext context;
};

}  // namespace

TEST_F(PtlEmitterGLTest, EveryVariantCompilesAndLinks) {
    std::vector<SDspTestNamedClass> classes = {
        {"CShdVS_Emitter", PtlEmitterShaderClasses::VS_Emitter(), true, 20},
        {"CShdVS_Emitter_Legacy", PtlEmitterShaderClasses::VS_Emitter_Legacy(), true, 20},
    };
    for (std::uint32_t i = 0; i < 16; ++i)
        classes.push_back({PtlParticleShaderClasses::PixelClassName(i), PtlParticleShaderClasses::PixelClass(i), false, 3});
    ASSERT_NO_FATAL_FAILURE(DspTestLinkClasses(*gl.display->GetDevice(), gl.target->GetHandle(), classes));
}

// Identity view and projection: (0, 0.25, 0) is the pixel (32, 24); half a size is 8 pixels.
TEST_F(PtlEmitterGLTest, ParticlesOfHalfAgeLightTheirPlaceOnly) {
    MakePointEmitter();
    Draw();
    EXPECT_GT(Brightness(gl.Pixel(32, 24)), 2.9f);
    EXPECT_GT(Brightness(gl.Pixel(27, 19)), 2.9f);
    for (const auto& [x, y] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{32, 56}, {0, 24}, {63, 24}, {32, 40}})
        EXPECT_EQ(Brightness(gl.Pixel(x, y)), 0.0f) << x << ", " << y;
}

// A travel of 1 takes the last trail step: the particle sits on the oldest sample and reads nothing past the
// block (the register behind it holds NaN here, which would wipe the particle out).
TEST_F(PtlEmitterGLTest, AFullTravelStaysOnTheTrail) {
    MakePointEmitter();
    emitter->settings.SetPhaseStart(1.0f);
    emitter->settings.SetTrailLength(10.0f);
    emitter->ApplyChanges();
    const SDspShaderClass& table = PtlEmitterShaderClasses::VS_Emitter();
    const std::int32_t trail = table.variants.back().map[PtlEmitterInputs::V_TRAIL];
    ASSERT_GE(trail, 0);
    const float nan[4] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
    DspGetRenderState()->SetVertexConstants(static_cast<std::uint32_t>(trail) + CPtlEmitter::kTrailSamples, nan, 1);
    Draw();
    // τ = 1: force and gravity cancel, the trail is all at the origin.
    EXPECT_GT(Brightness(gl.Pixel(32, 32)), 2.9f);
}
