/*
 * Drives CPtlSatellite on a display that records state, so results are read back as vertex
 * constants and render states rather than pixels. Setters write into the settings block, and some
 * raise its change flag; ApplyChanges or CopySettings then turns the block into a primitive count
 * and a trail, and the color pass uploads the constants. Time and world matrix must be set before
 * the render that is to show them. The vertex set that names the registers is shared and counted
 * across satellites, so it exists only while one of them lives.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "DrwRenderContext.h"
#include "DspRenderState.h"
#include "DspShaderTestKit.h"
#include "DspTexture.h"
#include "DspView.h"
#include "FmtDdsFile.h"
#include "MatMatrix43.h"
#include "PtlSatellite.h"
#include "TestTempDir.h"

// The satellite on the recording device: settings and their one change flag, ApplyChanges and CopySettings with
// the trail, copies, and the constants of its main pass at the vertex set's registers.
namespace {

class PtlSatelliteTest : public ::testing::Test {
protected:
    PtlSatelliteTest() : display(0x200, 0x200) {
        view = display.display->CreateView("Satellite", -1, 0);
        satellite = std::make_unique<CPtlSatellite>("", nullptr);
    }
    // The satellite and the view have to go here, while the display is still alive: members are
    // destroyed only after this body, and the view is a raw pointer that nothing else releases.
    ~PtlSatelliteTest() override {
        satellite.reset();
        if (view) view->Release();
    }
    // The vertex set's map turns the name into a register, and offset counts whole registers of
    // four floats from there. The pointer looks into the recorded state, so read it before the
    // next Render overwrites it.
    const float* Constant(const char* name, int offset = 0) {
        return display.State().vertexConstants[DspTestPlaced(*CPtlSatellite::GetVertexSet(), name) + offset];
    }
    void Render() {
        EXPECT_EQ(satellite->RenderColor(*view, context, nullptr, 0), CPtlParticleSystem::kVertexFormat);
    }
    SPtlSatelliteSettings& Settings() { return satellite->settings; }

    CTestRecordingDisplay display;
    CDspView* view = nullptr;
    CDrwRenderContext context;
    std::unique_ptr<CPtlSatellite> satellite;
};

// Three different powers of two: they are exact in float, so EXPECT_EQ works, and swapped
// components would show.
const float kPtlSatelliteVector[3] = {0.5f, 0.25f, 0.125f};

}  // namespace

TEST_F(PtlSatelliteTest, ConstructionAppliesTheDefaults) {
    EXPECT_EQ(satellite->GetMaterialType(), 0xFF02);
    EXPECT_EQ(satellite->renderKeys[0], 0x1500u);
    // Two primitives for each particle, so 300 means 150 particles, as 40 particles give 80 below.
    EXPECT_EQ(satellite->dynamicData.primitiveCount, 300);
    EXPECT_EQ(satellite->GetTrail(), nullptr);
    EXPECT_FALSE(Settings().changed);
    EXPECT_EQ(CPtlSatellite::GetShaderSetUses(), 1u);
    TestTempDir dir;
    // 4 × 4 pixels of four bytes each make the 64 bytes of data.
    dir.WriteFile("moon.dds", FmtWriteDds({4, 4, 0, 0, false, FmtDds::A8R8G8B8()}, std::string(64, '\x7f')));
    // The new satellite is built before the old one is destroyed, so the shared vertex set never
    // drops to zero uses in between.
    satellite = std::make_unique<CPtlSatellite>((dir / "moon.dds").string(), nullptr);
    EXPECT_EQ(Settings().texture->GetFlags(), SPtlTextureSettings::kTextureFlags);
    DspTestExpectOwnSampling(Settings().texture, 0x603, 0x501, "satellite");

    // A copy takes the block (not the flag) and loads its own texture.
    Settings().SetParticles(40);
    Settings().SetRadius(3.0f);
    {
        // The scope matters: the copy's end has to bring the use count back to 1.
        CPtlSatellite copy(*satellite, nullptr);
        EXPECT_EQ(copy.dynamicData.primitiveCount, 80);
        EXPECT_FALSE(copy.settings.changed);
        EXPECT_EQ(copy.settings.parameters.radius, 3.0f);
        EXPECT_NE(copy.settings.texture, Settings().texture);
        DspTestExpectOwnSampling(copy.settings.texture, 0x603, 0x501, "copy");
        EXPECT_EQ(CPtlSatellite::GetShaderSetUses(), 2u);
    }
    EXPECT_EQ(CPtlSatellite::GetShaderSetUses(), 1u);
    // The 40 set above is still pending here; only the copy's construction applied it.
    EXPECT_EQ(satellite->dynamicData.primitiveCount, 300);
    satellite.reset();
    EXPECT_EQ(CPtlSatellite::GetVertexSet(), nullptr);
}

// Only the count, the shape offsets and the cell size raise the change flag.
TEST_F(PtlSatelliteTest, OnlyCountAndShapeSettersRaiseTheFlag) {
    const float rows[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    const struct {
        const char* name;
        std::function<void(SPtlSatelliteSettings&)> set;
        bool raises;
    } cases[] = {
        {"Particles", [](SPtlSatelliteSettings& s) { s.SetParticles(7); }, true},
        {"Shape", [](SPtlSatelliteSettings& s) { s.SetShapeOffset(0.5f, 0.5f); }, true},
        {"Shape2", [](SPtlSatelliteSettings& s) { s.SetShape2Offset(0.5f, 0.5f); }, true},
        {"Shape3", [](SPtlSatelliteSettings& s) { s.SetShape3Offset(0.5f, 0.5f); }, true},
        {"CellSize", [](SPtlSatelliteSettings& s) { s.SetCellSize(0.25f, 0.5f); }, true},
        {"TrailLength", [](SPtlSatelliteSettings& s) { s.SetTrailLength(10.0f); }, false},
        {"StartSize", [](SPtlSatelliteSettings& s) { s.SetStartSize(1.0f); }, false},
        {"Radius", [](SPtlSatelliteSettings& s) { s.SetRadius(1.0f); }, false},
        {"RadiusWeight", [](SPtlSatelliteSettings& s) { s.SetRadiusWeight(kPtlSatelliteVector); }, false},
        {"SineSize", [](SPtlSatelliteSettings& s) { s.SetSineSize(kPtlSatelliteVector); }, false},
        {"Geometry", [](SPtlSatelliteSettings& s) { s.SetEmitterGeometry(kPtlSatelliteVector); }, false},
        {"Oscillators", [&rows](SPtlSatelliteSettings& s) { s.SetOscillators(rows); }, false},
        {"Synchrony", [](SPtlSatelliteSettings& s) { s.SetSynchrony(0.5f); }, false},
    };
    for (const auto& c : cases) {
        // A fresh satellite for each case, since the flag stays raised until changes are applied
        // and would hide what the next setter does.
        CPtlSatellite fresh("", nullptr);
        c.set(fresh.settings);
        EXPECT_EQ(fresh.settings.changed, c.raises) << c.name;
    }
}

TEST_F(PtlSatelliteTest, SettersStoreWithTheirSideEffects) {
    SPtlSatelliteSettings& s = Settings();
    // Whatever is not above zero ends as 5. NaN is in the list because every ordered comparison
    // with it is false, so a plain test for values up to zero would let it through.
    for (const float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        s.SetHardnessModifier(bad);
        EXPECT_EQ(s.parameters.hardness, 5.0f) << bad;
    }
    s.SetHardnessModifier(0.5f);
    EXPECT_EQ(s.parameters.hardness, 0.5f);
    s.SetRadiusWeight(kPtlSatelliteVector);
    s.SetEmitterGeometry(kPtlSatelliteVector);
    s.SetSineSize(kPtlSatelliteVector);
    // The setters take three floats; the fourth is 1 for the geometry and 0 for the other two.
    EXPECT_EQ(s.parameters.radiusWeight[3], 0.0f);
    EXPECT_EQ(s.parameters.geometry[3], 1.0f);
    EXPECT_EQ(s.parameters.sineSize[3], 0.0f);
    EXPECT_EQ(s.parameters.sineSize[1], 0.25f);
    // Component k of a vector parameter goes to oscillator row k.
    s.SetFrequency(kPtlSatelliteVector);
    s.SetHeightInfluence(kPtlSatelliteVector);
    for (int k = 0; k < 3; ++k) {
        // Column 0 keeps its defaults 0, 0.25 and 0.5, because frequency goes to column 1 and
        // height influence to column 2.
        EXPECT_EQ(s.parameters.oscillators[k][0], 0.25f * static_cast<float>(k)) << k;
        EXPECT_EQ(s.parameters.oscillators[k][1], kPtlSatelliteVector[k]) << k;
        EXPECT_EQ(s.parameters.oscillators[k][2], kPtlSatelliteVector[k]) << k;
    }
    s.SetCellSize(0.5f, 0.25f);
    EXPECT_EQ(s.parameters.cells[2][3], 0.25f);
    // A negative count draws nothing.
    s.SetParticles(-5);
    satellite->ApplyChanges(true);
    EXPECT_EQ(satellite->dynamicData.primitiveCount, 0);
    // CopySettings clamps too: the copied -1 replaces the pending 3 and gives 0 primitives, not
    // -2.
    CPtlSatellite other("", nullptr);
    other.settings.SetParticles(-1);
    satellite->settings.SetParticles(3);
    satellite->CopySettings(other.settings);
    EXPECT_EQ(satellite->dynamicData.primitiveCount, 0);
}

// A new trail length waits for a count or shape change (applied with the trail), or for CopySettings with a
// different length.
TEST_F(PtlSatelliteTest, TheTrailFollowsItsLengthOnlyWithAnAppliedChange) {
    Settings().SetTrailLength(10.0f);
    // Nothing happens, as the length raised no flag.
    satellite->ApplyChanges(true);
    EXPECT_EQ(satellite->GetTrail(), nullptr);
    Settings().SetParticles(10);
    // With false the count is applied and the flag cleared, but no trail is built, even though a
    // length is waiting.
    satellite->ApplyChanges(false);
    EXPECT_EQ(satellite->GetTrail(), nullptr);
    EXPECT_EQ(satellite->dynamicData.primitiveCount, 20);
    EXPECT_FALSE(Settings().changed);
    // The previous call used up the flag, so another flagged setter is needed before the stored
    // length can take effect.
    Settings().SetShapeOffset(0.0f, 0.0f);
    satellite->ApplyChanges(true);
    ASSERT_NE(satellite->GetTrail(), nullptr);
    // The length is in thousandths here: 10 / 1000 gives a spacing of 0.01, and 48 samples of that
    // span 0.48.
    EXPECT_FLOAT_EQ(satellite->GetTrail()->GetSpacing(), 0.01f);
    EXPECT_FLOAT_EQ(satellite->GetTrail()->GetSpan(), 0.48f);

    // CopySettings: the same length leaves the trail (here: none) as it was; another length rebuilds it.
    CPtlSatellite fresh("", nullptr);
    CPtlSatellite source("", nullptr);
    // Both lengths are 10 but neither satellite has a trail yet. CopySettings compares the
    // lengths, not whether a trail exists, so it builds none.
    fresh.settings.SetTrailLength(10.0f);
    source.settings.SetTrailLength(10.0f);
    source.settings.SetParticles(12);
    fresh.CopySettings(source.settings);
    EXPECT_EQ(fresh.GetTrail(), nullptr);
    EXPECT_EQ(fresh.dynamicData.primitiveCount, 24);
    source.settings.SetTrailLength(5.0f);
    fresh.CopySettings(source.settings);
    ASSERT_NE(fresh.GetTrail(), nullptr);
    EXPECT_FLOAT_EQ(fresh.GetTrail()->GetSpacing(), 0.005f);
    // A length of zero differs from 5 and therefore rebuilds, which here means removing the trail.
    source.settings.SetTrailLength(0.0f);
    fresh.CopySettings(source.settings);
    EXPECT_EQ(fresh.GetTrail(), nullptr);
}

TEST_F(PtlSatelliteTest, MainPassWritesTheConstantsAtTheMapsRegisters) {
    const SDspShaderClass& table = PtlSatelliteShaderClasses::VS_Satellite();
    ASSERT_EQ(table.variants.size(), 2u);
    // A map has one entry for each of the 19 parameters and a closing 0, hence 20.
    for (const SDspShaderVariant& variant : table.variants) {
        EXPECT_EQ(variant.key, 0u);
        EXPECT_EQ(variant.map.size(), 20u);
        EXPECT_EQ(variant.map.size(), table.parameters.size() + 1);
        EXPECT_EQ(variant.map.back(), 0);
    }
    EXPECT_EQ(table.variants[0].version, 0x101);
    EXPECT_EQ(table.variants[1].version, 0x200);

    SPtlSatelliteSettings& s = Settings();
    s.SetStartEndWeight(-0.5f);
    s.SetSynchrony(0.25f);
    s.SetShape3Offset(0.5f, 0.625f);
    s.SetRandomSize(0.25f);
    s.SetRandomLuminance(0.75f);
    const float weights[3] = {1.0f, 0.5f, 0.0f};
    s.SetRadiusWeight(weights);
    const float frequencies[3] = {1.0f, 2.0f, 0.5f};
    s.SetFrequency(frequencies);
    satellite->SetTime(2.0f);
    Render();
    // Time 2 with the default speed factor 0.3 gives 0.6 of a cycle, and the second component is
    // the remaining 0.4.
    EXPECT_FLOAT_EQ(Constant("Cycle")[0], std::fmod(2.0f * 0.3f, 1.0f));
    EXPECT_FLOAT_EQ(Constant("Cycle")[1], 1.0f - std::fmod(2.0f * 0.3f, 1.0f));
    // Several rows are derived, not copied. The oscillators are transposed, so register 0 holds
    // column 0 of all three, and register 1 holds the frequencies times 2π: 1, 2 and 0.5 become
    // 6.28, 12.57 and 3.14. Radius is the default 2 times the weights 1, 0.5 and 0. Register 2 of
    // Cells pairs the third shape offset with the cell size.
    const struct {
        const char* name;
        int offset;
        float expected[4];
    } rows[] = {
        {"StartColor", 0, {1.0f, 1.0f, 1.0f, 1.0f}},
        {"EndColor", 0, {0.0f, 0.0f, 0.0f, 1.0f}},  // the end itself, not the change
        {"Geometry", 0, {0.5f, 0.5f, 0.5f, 0.0f}},
        {"Oscillators", 0, {0.0f, 0.25f, 0.5f, 0.0f}},
        {"Oscillators", 1, {6.2831855f, 12.566371f, 3.1415927f, 0.0f}},
        {"ColorRandom", 0, {0.2f, 1.0f, 0.0f, 0.0f}},
        {"RandomLuminance", 0, {0.75f, 0.0f, 0.0f, 0.0f}},
        {"Size", 0, {0.5f, 0.6f, 0.75f, 0.25f}},
        {"SineSize", 0, {2.0f, 2.0f, 2.0f, 1.0f}},
        {"Weight", 0, {0.25f, 0.5f, 0.0f, 0.0f}},
        {"Radius", 0, {2.0f, 1.0f, 0.0f, 0.0f}},
        {"RandomSize", 0, {0.25f, 0.75f, 0.0f, 0.0f}},
        {"Cells", 2, {0.5f, 0.625f, 0.125f, 0.125f}},
    };
    for (const auto& row : rows)
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(Constant(row.name, row.offset)[i], row.expected[i]) << row.name << i;
    // Samples are relative to the node, so zeros mean no offset from its place.
    for (int i = 0; i < 48; ++i) EXPECT_EQ(Constant("Trail", i)[0], 0.0f) << i;
    // Level 2: soft terms with the hardness over the (here missing) depth scale, and the screen mapping.
    EXPECT_EQ(Constant("Screen")[0], 0.5f);
    EXPECT_EQ(Constant("Screen", 1)[1], -0.5f);
    EXPECT_EQ(display.State().cullMode, static_cast<std::uint32_t>(DSP_CULL_NONE));
    // Without depth writes a sprite cannot hide another one drawn after it.
    EXPECT_FALSE(display.State().depthWrite);
}

// θ = speed² × t: −2 and 2 turn the sprites alike.
TEST_F(PtlSatelliteTest, SpriteRotationUsesTheSquaredSpeed) {
    satellite->SetTime(1.5f);
    for (const float speed : {-2.0f, 2.0f}) {
        Settings().SetRotationSpeed(speed);
        Render();
        // (±2)² × 1.5 = 6 radians for both. A plain speed × t would give -3 and 3, whose sines
        // have opposite signs.
        const float theta = 4.0f * 1.5f;
        const float expected[2][4] = {{std::cos(theta), std::sin(theta), 0.0f, 0.0f},
                                      {-std::sin(theta), std::cos(theta), 0.0f, 0.0f}};
        for (int r = 0; r < 2; ++r)
            for (int i = 0; i < 4; ++i) EXPECT_NEAR(Constant("Rotation", r)[i], expected[r][i], 1e-6f) << speed << r << i;
    }
}

// The trail lies around the node's translation only: the object-to-view transform turns and scales it later.
TEST_F(PtlSatelliteTest, TheTrailIsUploadedRelativeToTheNodesPlace) {
    Settings().SetTrailLength(10.0f);
    // The length alone would not build the trail; the count raises the flag that makes
    // ApplyChanges do it.
    Settings().SetParticles(10);
    satellite->ApplyChanges(true);
    ASSERT_NE(satellite->GetTrail(), nullptr);
    CMatMatrix43 world;
    // The turn and the scale are there to catch an upload that applies them: the expected values
    // below are plain differences of positions.
    world.SetRows({0.0f, 0.0f, -2.0f}, {0.0f, 2.0f, 0.0f}, {2.0f, 0.0f, 0.0f});  // turned about y, scale 2
    world.t = CMatVector3(1.0f, 0.0f, 0.0f);
    view->SetWorldMatrix(world);
    satellite->SetTime(1.0f);
    Render();
    // First frame: the fresh trail is still at the origin.
    EXPECT_FLOAT_EQ(Constant("Trail")[0], -1.0f);
    EXPECT_FLOAT_EQ(Constant("Trail")[2], 0.0f);
    EXPECT_FLOAT_EQ(Constant("Trail", 47)[3], 1.0f);
    world.t = CMatVector3(5.0f, 0.0f, 3.0f);
    view->SetWorldMatrix(world);
    satellite->SetTime(1.01f);
    Render();
    // The sample of the first frame.
    EXPECT_FLOAT_EQ(Constant("Trail")[0], -4.0f);
    EXPECT_FLOAT_EQ(Constant("Trail")[2], -3.0f);
    // Time going back resets the trail: it is filled with the next sample.
    satellite->SetTime(0.5f);
    Render();
    satellite->SetTime(0.51f);
    Render();
    // The last register holds the oldest sample. Without the reset it would still be the origin
    // and give 0 - 5 = -5; refilled at the node's unmoved place it gives 0.
    EXPECT_FLOAT_EQ(Constant("Trail", 47)[0], 0.0f);
}
