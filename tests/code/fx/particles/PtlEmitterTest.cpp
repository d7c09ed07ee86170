/*
 * Checks emitter behaviour end to end: a test changes settings, calls ApplyChanges where counts,
 * trail or bounds must follow, renders, then reads registers back from the recorded device state.
 * The fixture owns one display, one view and one emitter, and the world matrix reaches the emitter
 * through the view. Plain shader parameters need no ApplyChanges, because rendering reads them
 * from the settings. Registers are looked up by name in the vertex set in use, so the same check
 * works in normal and legacy mode. The last test needs no fixture and compares a static radiance
 * function with Planck's law.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "DrwRenderContext.h"
#include "DspRenderState.h"
#include "DspShaderTestKit.h"
#include "DspTexture.h"
#include "DspView.h"
#include "FmtDdsFile.h"
#include "MatMatrix43.h"
#include "PtlEmitter.h"
#include "PtlMesh.h"
#include "TestTempDir.h"

// The emitter on the recording device: settings and their side effects, ApplyChanges, copies, and the
// constants of its main pass at both vertex sets' registers.
namespace {

class PtlEmitterTest : public ::testing::Test {
protected:
    PtlEmitterTest() : display(0x200, 0x200) {
        view = display.display->CreateView("Emitter", -1, 0);
        emitter = std::make_unique<CPtlEmitter>("", nullptr);
    }
    ~PtlEmitterTest() override {
        // The emitter has to go first: members are destroyed after this body has run, so without
        // the reset it would outlive the released view.
        emitter.reset();
        if (view) view->Release();
    }
    CDspRenderState& State() { return display.State(); }
    // The name is resolved in the vertex set that is current at the time of the call, so call this
    // after SetLegacy and Render. The offset counts whole registers: Constant("Cells", 2) is the
    // third register of that array.
    const float* Constant(const char* name, int offset = 0) {
        return State().vertexConstants[DspTestPlaced(emitter->GetVertexSet(), name) + offset];
    }
    void Render() { EXPECT_EQ(emitter->RenderColor(*view, context, nullptr, 0), CPtlParticleSystem::kVertexFormat); }

    CTestRecordingDisplay display;
    CDspView* view = nullptr;
    CDrwRenderContext context;
    std::unique_ptr<CPtlEmitter> emitter;
};

const float kPtlEmitterUp[3] = {0.0f, 1.0f, 0.0f};
const float kPtlEmitterDown[3] = {0.0f, -1.0f, 0.0f};
const float kPtlEmitterZero[3] = {0.0f, 0.0f, 0.0f};

}  // namespace

TEST_F(PtlEmitterTest, ConstructionAppliesTheDefaults) {
    EXPECT_TRUE(emitter->IsLegacy());
    EXPECT_EQ(emitter->GetMaterialType(), 0xFF01);
    EXPECT_EQ(emitter->renderKeys[0], 0x1500u);
    EXPECT_EQ(emitter->dynamicData.vectorCount, 8u);
    // Two triangles per particle, so 500 stands for the default count of 250.
    EXPECT_EQ(emitter->dynamicData.primitiveCount, 500);
    EXPECT_EQ(emitter->GetTrail(), nullptr);
    // Construction applies its own defaults, so no change may still be pending afterwards.
    EXPECT_FALSE(emitter->settings.countChanged || emitter->settings.trailChanged || emitter->settings.boundsChanged);
    ASSERT_NE(emitter->settings.texture, nullptr);
    EXPECT_EQ(emitter->settings.texture->GetFlags(), CPtlEmitter::kTextureFlags);
    // Bounds of the defaults: force 4.8, variance 0.27, no gravity or geometry, start size 0.381.
    const float reach = 4.8f * 0.27f + 0.6f * 0.381f;
    // The reach is 1.296 + 0.2286 = 1.5246, and the same distance is expected on the positive and
    // the negative side.
    EXPECT_NEAR(emitter->GetBounds().max.x, reach, 1e-5f);
    EXPECT_NEAR(emitter->GetBounds().min.y, -reach, 1e-5f);

    emitter->SetLegacy(false);
    // The legacy flag is switched away from its default first, so a copy that merely took the
    // default would fail. The copy gets a texture object of its own.
    CPtlEmitter copy(*emitter, nullptr);
    EXPECT_FALSE(copy.IsLegacy());
    EXPECT_NE(copy.settings.texture, emitter->settings.texture);
    // The fixture's emitter and the copy are both alive here, and each counts as one use of the
    // shader sets.
    EXPECT_EQ(CPtlEmitter::GetShaderSetUses(), 2u);
}

TEST_F(PtlEmitterTest, TexturesSampleWithTheirOwnStates) {
    TestTempDir dir;
    // A 4 × 4 image at four bytes per pixel needs exactly these 64 bytes of data.
    dir.WriteFile("spark.dds", FmtWriteDds({4, 4, 0, 0, false, FmtDds::A8R8G8B8()}, std::string(64, '\x7f')));
    dir.WriteFile("smoke.dds", FmtWriteDds({4, 4, 0, 0, false, FmtDds::A8R8G8B8()}, std::string(64, '\x3f')));
    CPtlEmitter sparks((dir / "spark.dds").string(), nullptr);
    DspTestExpectOwnSampling(sparks.settings.texture, 0x603, 0x501, "spark");
    EXPECT_EQ(sparks.settings.texture->GetFlags(), CPtlEmitter::kTextureFlags);
    CPtlEmitter copy(sparks, nullptr);
    DspTestExpectOwnSampling(copy.settings.texture, 0x603, 0x501, "copy");
    EXPECT_NE(copy.settings.texture, sparks.settings.texture);
    // Replacing the texture by name after a copy must give the new texture the same sampling
    // states as the constructor did, otherwise "smoke" would sample differently from "spark".
    copy.settings.SetTexture((dir / "smoke.dds").string());
    EXPECT_EQ(copy.settings.textureName, (dir / "smoke.dds").string());
    DspTestExpectOwnSampling(copy.settings.texture, 0x603, 0x501, "smoke");
}

TEST_F(PtlEmitterTest, SettersStoreWithTheirSideEffects) {
    SPtlEmitterSettings& s = emitter->settings;
    // Zero and negative values are both replaced by 5, while a small positive value such as 0.5
    // below is kept.
    for (const float bad : {0.0f, -1.0f}) {
        s.SetHardnessModifier(bad);
        EXPECT_EQ(s.parameters.hardness, 5.0f) << bad;
    }
    s.SetHardnessModifier(0.5f);
    EXPECT_EQ(s.parameters.hardness, 0.5f);
    s.SetEmitterGeometry(kPtlEmitterUp);
    // The setters take three floats, so the fourth component comes from the setter itself: 1 for
    // this geometry and 0 for the gravity below.
    EXPECT_EQ(s.parameters.geometry[3], 1.0f);
    EXPECT_TRUE(s.boundsChanged);
    s.SetForceGravity(kPtlEmitterDown);
    EXPECT_EQ(s.parameters.gravity[3], 0.0f);
    s.SetCellSize(0.5f, 0.25f);
    s.SetShape2Offset(0.75f, 0.5f);
    EXPECT_EQ(s.parameters.cells[2][2], 0.5f);
    EXPECT_EQ(s.parameters.cells[1][0], 0.75f);
    s.SetParticles(-5);
    // The setter merely raises the flag. The primitive count follows in ApplyChanges, which turns
    // −5 particles into 0 triangles instead of −10.
    EXPECT_TRUE(s.countChanged);
    emitter->ApplyChanges();
    // A negative count draws nothing.
    EXPECT_EQ(emitter->dynamicData.primitiveCount, 0);
}

TEST_F(PtlEmitterTest, TrailLengthMakesAndDeletesTheTrail) {
    emitter->settings.SetTrailLength(10.0f);
    emitter->ApplyChanges();
    ASSERT_NE(emitter->GetTrail(), nullptr);
    // A length of 10 gives a step of 0.01 between samples, and the trail's 48 samples then span 48
    // × 0.01 = 0.48.
    EXPECT_FLOAT_EQ(emitter->GetTrail()->GetSpacing(), 0.01f);
    EXPECT_FLOAT_EQ(emitter->GetTrail()->GetSpan(), 0.48f);
    // This length is positive but tiny, so it shows that the trail is dropped below a small
    // threshold and not just at exactly zero.
    emitter->settings.SetTrailLength(0.0000005f);
    emitter->ApplyChanges();
    EXPECT_EQ(emitter->GetTrail(), nullptr);
}

TEST_F(PtlEmitterTest, ForceAboveOneScalesGravityInConstantAndBounds) {
    SPtlEmitterSettings& s = emitter->settings;
    s.SetForceGravity(kPtlEmitterDown);
    // Direction, variance and start size are all zeroed so that gravity alone decides the lower
    // bound and min.y can be compared directly.
    s.SetForceDirection(kPtlEmitterZero);
    s.SetForceVariance(kPtlEmitterZero);
    s.SetStartSize(0.0f);
    emitter->SetLegacy(false);
    for (const float force : {0.5f, 2.0f}) {
        s.SetForce(force);
        emitter->ApplyChanges();
        // Gravity points down with length 1. A force of 0.5 leaves it at −1, a force of 2 scales
        // it to −2. Bounds and shader constant must agree, or the box would not enclose the
        // particles drawn.
        const float g = force > 1.0f ? -force : -1.0f;
        EXPECT_NEAR(emitter->GetBounds().min.y, g, 1e-6f) << force;
        Render();
        EXPECT_FLOAT_EQ(Constant("Gravity")[1], g) << force;
    }
}

TEST_F(PtlEmitterTest, CopySettingsTakesTheBlockAndApplies) {
    CPtlEmitter other("", nullptr);
    other.settings.SetParticles(7);
    other.settings.SetTrailLength(5.0f);
    // No ApplyChanges follows: CopySettings applies the block itself, so 7 particles already give
    // 14 triangles and the trail exists. The texture is not shared with the source.
    emitter->CopySettings(other.settings);
    EXPECT_EQ(emitter->dynamicData.primitiveCount, 14);
    EXPECT_NE(emitter->GetTrail(), nullptr);
    EXPECT_NE(emitter->settings.texture, other.settings.texture);
}

// Where the constants land: every name of both register maps is placed, and the values of the main pass.
TEST_F(PtlEmitterTest, MainPassWritesTheConstantsAtTheMapsRegisters) {
    // The placed map has one entry more than the declared parameters, 25 against 24 for the normal
    // set.
    EXPECT_EQ(PtlEmitterShaderClasses::VS_Emitter().parameters.size() + 1,
              PtlEmitterShaderClasses::VS_Emitter().variants.back().map.size());
    EXPECT_EQ(PtlEmitterShaderClasses::VS_Emitter().variants.back().map.size(), 25u);
    EXPECT_EQ(PtlEmitterShaderClasses::VS_Emitter_Legacy().variants.back().map.size(), 23u);

    SPtlEmitterSettings& s = emitter->settings;
    s.SetStartEndWeight(-1.0f);
    s.SetPhaseStart(0.25f);
    s.SetRotationOffset(180.0f);
    s.SetShape3Offset(0.5f, 0.625f);
    s.SetOpticalDensity(2.0f);
    emitter->SetTime(2.0f);
    CMatMatrix43 world;
    world.t = CMatVector3(1.0f, 2.0f, 3.0f);
    view->SetWorldMatrix(world);
    // Both modes run through the same checks because their register maps differ. Normal mode goes
    // first, so the emitter is left in legacy mode for the render after the loop.
    for (const bool legacy : {false, true}) {
        emitter->SetLegacy(legacy);
        Render();
        const float* wv = Constant("WorldView");
        EXPECT_EQ(wv[3], 1.0f) << legacy;  // x of (0, 0, 0, 1) is the translation's x
        // Time 2 at a rate of 0.3 is 0.6 of a cycle, and the wrap at 1 leaves it unchanged.
        EXPECT_FLOAT_EQ(Constant("Cycle")[0], std::fmod(2.0f * 0.3f, 1.0f)) << legacy;
        EXPECT_FLOAT_EQ(Constant("ColorRandom")[3], 0.75f) << legacy;
        // The rotation offset is set in degrees and arrives in radians: 180 becomes π.
        EXPECT_FLOAT_EQ(Constant("PhaseRotation")[2], 3.1415926f) << legacy;
        EXPECT_FLOAT_EQ(Constant("PhaseRotation")[3], 2.0f * 3.1415927f) << legacy;
        EXPECT_EQ(Constant("Cells", 2)[0], 0.5f) << legacy;
        EXPECT_EQ(Constant("Cells", 2)[1], 0.625f) << legacy;
        // Weight −1: at age 0.5 the weighted age is 0.5^0.125 (the program's formula over the constant).
        const float* w = Constant("Weight");
        EXPECT_NEAR(w[1] * (w[0] * std::pow(0.5f, 8.0f) + (1.0f - w[0]) * std::pow(0.5f, 0.125f)) + (1.0f - w[1]) * 0.5f,
                    0.917f, 1e-3f);
        // Without a trail the 48 registers must still be written as zero, otherwise positions from
        // an earlier draw could shift the particles.
        for (int i = 0; i < 48; ++i) EXPECT_EQ(Constant("Trail", i)[0], 0.0f) << i;
        // Use radiance off: factor 1 (and the density term) in normal mode, ln 2 in legacy mode.
        const float* r = Constant("Radiance");
        EXPECT_FLOAT_EQ(r[0], legacy ? 0.6931472f : 0.0f) << legacy;
        EXPECT_FLOAT_EQ(r[1], 0.0f) << legacy;
        EXPECT_FLOAT_EQ(r[2], legacy ? 0.0f : 2.88539f * 2.0f) << legacy;
        EXPECT_EQ(display.State().cullMode, static_cast<std::uint32_t>(DSP_CULL_NONE));
        EXPECT_FALSE(display.State().depthWrite);
    }
    // The opposite weight selects the other curve: 0.5^8 is about 0.0039, so w[0] and w[1] must
    // both be 1. The constant has to be fetched again after this render.
    s.SetStartEndWeight(1.0f);
    Render();
    const float* w = Constant("Weight");
    EXPECT_NEAR(w[1] * (w[0] * std::pow(0.5f, 8.0f) + (1.0f - w[0]) * std::pow(0.5f, 0.125f)) + (1.0f - w[1]) * 0.5f,
                0.0039f, 1e-4f);
}

TEST_F(PtlEmitterTest, TheTrailIsUploadedInTheNodesFrameBeforeThisFramesSample) {
    emitter->settings.SetTrailLength(10.0f);
    emitter->ApplyChanges();
    CMatMatrix43 world;
    world.m[0][0] = world.m[1][1] = world.m[2][2] = 2.0f;
    world.t = CMatVector3(1.0f, 0.0f, 0.0f);
    view->SetWorldMatrix(world);
    emitter->SetTime(1.0f);
    Render();
    // First frame: the fresh trail is still at the origin, (0 − 1) / 2 along x in the node's frame.
    EXPECT_FLOAT_EQ(Constant("Trail")[0], -0.5f);
    EXPECT_FLOAT_EQ(Constant("Trail", 47)[3], 1.0f);
    world.t = CMatVector3(5.0f, 0.0f, 0.0f);
    view->SetWorldMatrix(world);
    // The time moves on by one full spacing of 0.01.
    emitter->SetTime(1.01f);
    Render();
    // The sample of the first frame, (1 − 5) / 2.
    EXPECT_FLOAT_EQ(Constant("Trail")[0], -2.0f);
}

TEST_F(PtlEmitterTest, ACountBelowZeroDrawsNothing) {
    CPtlMesh mesh(16);
    emitter->settings.SetParticles(-5);
    emitter->ApplyChanges();
    // The count is taken beforehand so that the check covers this call alone.
    const std::uint32_t before = display.Device().DrawCount();
    EXPECT_FALSE(mesh.Render(*view, context, *emitter, &emitter->dynamicData, 0));
    EXPECT_EQ(display.Device().DrawCount(), before);
    emitter->settings.SetParticles(3);
    emitter->ApplyChanges();
    EXPECT_TRUE(mesh.Render(*view, context, *emitter, &emitter->dynamicData, 0));
    const std::vector<std::string> draws = display.Device().CallsStartingWith("DrawIndexedPrimitive");
    ASSERT_FALSE(draws.empty());
    // The last argument of the recorded call is the triangle count: 3 particles × 2 = 6.
    EXPECT_NE(draws.back().find(",6)"), std::string::npos) << draws.back();
}

TEST(PtlBlackBodyTest, TheLargerRadianceOfTwoWavelengths) {
    // Planck's law for a wavelength in metres and a temperature in kelvin.
    const auto planck = [](double lambda, double T) {
        return 3.72198e-16 / (std::pow(lambda, 5.0) * (std::exp(0.0143563 / (lambda * T)) - 1.0));
    };
    // The temperatures cover both outcomes: at 1000 K the 700 nm value is larger, at 6500 K and
    // 20000 K the 400 nm value. The tolerance is relative because the results span many orders of
    // magnitude.
    for (const float T : {1000.0f, 6500.0f, 20000.0f})
        EXPECT_NEAR(CPtlEmitter::BlackBodyRadiance(T), std::max(planck(700e-9, T), planck(400e-9, T)),
                    1e-4 * std::max(planck(700e-9, T), planck(400e-9, T)))
            << T;
}
