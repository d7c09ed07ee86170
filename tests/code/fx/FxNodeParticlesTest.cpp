/*
 * Checks how values given to the emitter and satellite elements end up in their particle settings
 * and local transforms. A value arrives directly through ApplyScalar, ApplyVector or SetParameter,
 * or through a track added to the element. Scalars with a single key act as soon as the track is
 * added, while transform tracks are combined at each Update. Changes to the settings can stay
 * pending until they are applied, and several tests look at the state on both sides of that step.
 * Each test creates the view before its elements.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "FxContext.h"
#include "FxNodeParticles.h"
#include "FxTestKit.h"
#include "FxTrack.h"
#include "PtlEmitter.h"
#include "PtlSatellite.h"

// The particle elements: atlas cells, the emitter's FXVersion, the transform channel, the per-frame update and
// clones.
namespace {
// A scalar track with one key counts as constant, so AddTrack applies its value at once without
// waiting for an Update.
std::unique_ptr<CFxTrackFloat> ParticlesTestScalarTrack(int32_t id, float value) {
    auto track = std::make_unique<CFxTrackFloat>(id);
    track->SetValue(0.0f, value);
    return track;
}

std::unique_ptr<CFxTrackVector3> ParticlesTestVectorTrack(int32_t id, const CMatVector3& value) {
    auto track = std::make_unique<CFxTrackVector3>(id);
    track->SetValue(0.0f, value);
    return track;
}

void ExpectParticlesNear(const CMatVector3& actual, const CMatVector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// The general template has no body, so a kind added to the type list needs its own specialization.
// The result points into the element's settings at four floats: u, v, width and height of a cell.
template <typename TElement>
const float* ParticlesTestCell(const TElement& element, int k);
template <>
const float* ParticlesTestCell(const CFxNodeEmitter& element, int k) {
    return element.GetEmitter().settings.parameters.cells[k];
}
template <>
const float* ParticlesTestCell(const CFxNodeSatellite& element, int k) {
    return element.GetSatellite().settings.parameters.cells[k];
}

template <typename TElement>
class FxNodeParticlesAtlasTest : public ::testing::Test {};
using FxParticleKinds = ::testing::Types<CFxNodeEmitter, CFxNodeSatellite>;
// Runs each typed test below once for the emitter and once for the satellite.
TYPED_TEST_SUITE(FxNodeParticlesAtlasTest, FxParticleKinds);
}  // namespace

TYPED_TEST(FxNodeParticlesAtlasTest, ShapesPickCellsRowByRowWithoutWrappingTheRow) {
    FxTestView view;
    TypeParam element(nullptr, 40, "", nullptr);
    EXPECT_EQ(element.GetAtlas().division, 8u);
    EXPECT_EQ(element.GetAtlas().cellSize, 0.125f);

    struct SCase {
        float division, shape;
        int id, cell;
        float u, v, size;
    };
    // The division is an exponent: 3 gives 2^3 = 8 cells a side, each 1/8 wide. Shape 10 is then
    // column 10 % 8 = 2 and row 10 / 8 = 1, so u = 0.25 and v = 0.125. Shape 100 gives column 4
    // and row 12, so v = 12 / 8 = 1.5, because the row is not wrapped.
    const SCase cases[] = {
        {3.0f, 10.0f, 24, 0, 0.25f, 0.125f, 0.125f},   // "8x8": column 2, row 1
        {3.0f, 100.0f, 41, 1, 0.5f, 1.5f, 0.125f},     // past the cells: row 12, below the atlas
        {2.0f, 5.9f, 42, 2, 0.25f, 0.25f, 0.25f},      // truncated toward zero
        {0.0f, 3.0f, 24, 0, 0.0f, 3.0f, 1.0f},         // "Disabled": one cell
        {-1.0f, 1.0f, 24, 0, std::ldexp(1.0f, -31), 0.0f, std::ldexp(1.0f, -31)},  // low five bits: 2^31
        {33.0f, 3.0f, 24, 0, 0.5f, 0.5f, 0.5f},        // 33 & 31 = 1
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.division);
        // The division goes first because a shape is turned into a cell with the division in force
        // at that moment.
        element.ApplyScalar(52, c.division);
        element.ApplyScalar(c.id, c.shape);
        EXPECT_EQ(element.GetAtlas().cellSize, c.size);
        const float* cell = ParticlesTestCell(element, c.cell);
        EXPECT_FLOAT_EQ(cell[0], c.u);
        EXPECT_FLOAT_EQ(cell[1], c.v);
        EXPECT_EQ(cell[2], c.size);
        EXPECT_EQ(cell[3], c.size);
    }
}

TYPED_TEST(FxNodeParticlesAtlasTest, ConstantDivisionReappliesTheConstantShapes) {
    FxTestView view;
    TypeParam element(nullptr, 40, "", nullptr);
    element.AddTrack(ParticlesTestScalarTrack(24, 10.0f));
    EXPECT_EQ(ParticlesTestCell(element, 0)[1], 0.125f);
    // The first cell was computed for 8 cells a side. Adding the division has to work it out again
    // from the stored shape track, or it would keep the old position.
    element.AddTrack(ParticlesTestScalarTrack(52, 2.0f));  // "4x4": shape 10 is column 2, row 2
    EXPECT_EQ(ParticlesTestCell(element, 0)[0], 0.5f);
    EXPECT_EQ(ParticlesTestCell(element, 0)[1], 0.5f);
}

TEST(FxNodeParticles, FxVersionSelectsTheLegacyEmitter) {
    FxTestView view;
    CFxNodeEmitter emitter(nullptr, 40, "", nullptr);
    SFxStaticParameter version = CFxXmlStrings::GetInstance().GetStaticParameter(5);
    struct SCase {
        float value;
        bool legacy;
        float reported;
    };
    // The values go back and forth to test both directions of the switch. Only zero or nonzero
    // matters, so 2.5 is reported as 1.
    for (const SCase& c : {SCase{0.0f, true, 0.0f}, SCase{1.0f, false, 1.0f}, SCase{0.0f, true, 0.0f},
                           SCase{2.5f, false, 1.0f}}) {
        version.value = CMatVector3(c.value, c.value, c.value);
        emitter.SetParameter(version);
        EXPECT_EQ(emitter.GetEmitter().IsLegacy(), c.legacy);
        SFxStaticParameter read = version;
        // Filled with 7 first, so a GetParameter that writes nothing would be noticed.
        read.value = CMatVector3(7, 7, 7);
        emitter.GetParameter(read);
        EXPECT_EQ(read.value.x, c.reported);
    }
    // Another static id changes and reports nothing.
    SFxStaticParameter other = CFxXmlStrings::GetInstance().GetStaticParameter(1);
    // The last case left the emitter in the newer mode. A zero taken for the version would turn it
    // back to legacy, so the check below proves that the id is respected.
    other.value = CMatVector3(0, 0, 0);
    emitter.SetParameter(other);
    EXPECT_FALSE(emitter.GetEmitter().IsLegacy());
    other.value = CMatVector3(7, 7, 7);
    emitter.GetParameter(other);
    EXPECT_EQ(other.value.x, 7.0f);
}

TEST(FxNodeParticles, TransformTurnsAboutOwnRowsAndTranslatesByTheLinkScale) {
    FxTestView view;
    CFxNodeMaster master(nullptr, nullptr, nullptr, nullptr, 0);
    master.SetContext(&master.GetOwnContext());
    CDrwNode source(nullptr), destination(nullptr);
    master.GetOwnContext().sourceNode = &source;
    master.GetOwnContext().destinationNode = &destination;
    CMatMatrix43 at;
    // The distance is the square root of 1.44 + 2.56, which is 2.
    at.t = {1.2f, 0, 1.6f};  // 2 away
    destination.SetTransform(at);
    auto* emitter = new CFxNodeEmitter(
        master.GetContext(), 40, "", nullptr,
        std::make_unique<CFxNodeLink>(&master, "", CFxNodeLink::FlagSource | CFxNodeLink::FlagAim, "", "", "", ""));
    const auto& link = static_cast<const CFxNodeLink&>(*emitter->GetLink());
    // Called for its side effect, not its result: the aim link works out its translation scale in
    // this call, and ApplyVector needs it below.
    link.GetWorldTransform(CMatMatrix43());
    ASSERT_FLOAT_EQ(link.GetTranslationScale(), 2.0f);

    // The link scale multiplies the translation, so (1, 0, 3) becomes (2, 0, 6).
    emitter->ApplyVector(0, {1, 0, 3});
    ExpectParticlesNear(emitter->GetLocalTransform().t, {2, 0, 6});

    // A quarter turn about Y first, then about the turned X (the other order gives other rows); the
    // translation stays.
    const float half = float(M_PI / 2);
    // After the turn about Y the rows are (0, 0, 1), (0, 1, 0) and (-1, 0, 0). The second turn is
    // about the new first row, which stays, while the other two become (1, 0, 0) and (0, 1, 0).
    emitter->ApplyVector(1, {half, half, 0});
    CMatMatrix43 expected;
    expected.SetRows({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
    for (int r = 0; r < 3; ++r) ExpectParticlesNear(emitter->GetLocalTransform().GetRow(r), expected.GetRow(r));
    ExpectParticlesNear(emitter->GetLocalTransform().t, {2, 0, 6});

    emitter->ApplyVector(2, {2, 3, 4});
    // Each row is multiplied by its own component of the scale, so row 0 doubles and row 2 grows
    // fourfold.
    ExpectParticlesNear(emitter->GetLocalTransform().GetRow(0), expected.GetRow(0) * 2.0f);
    ExpectParticlesNear(emitter->GetLocalTransform().GetRow(2), expected.GetRow(2) * 4.0f);
    ExpectParticlesNear(emitter->GetLocalTransform().t, {2, 0, 6});
}

TEST(FxNodeParticles, UpdateSetsTheAgeRebuildsTheTransformAndAppliesPendingChanges) {
    FxTestView view;
    SFxContext context;
    context.startTime = 2.0f;
    context.currentTime = 5.5f;
    CFxNodeEmitter emitter(&context, 40, "", nullptr);
    CFxNodeSatellite satellite(&context, 40, "", nullptr);
    for (CFxNode* element : {static_cast<CFxNode*>(&emitter), static_cast<CFxNode*>(&satellite)}) {
        element->AddTrack(ParticlesTestVectorTrack(2, {2, 2, 2}));
        element->AddTrack(ParticlesTestVectorTrack(0, {1, 0, 0}));
        // Tracks with the same id are multiplied component by component: (1, 0, 0) times (3, 1, 1)
        // is (3, 0, 0).
        element->AddTrack(ParticlesTestVectorTrack(0, {3, 1, 1}));  // one product (3, 0, 0)
    }
    // Update builds the local transform again from the tracks, so a translation applied by hand
    // does not last.
    emitter.ApplyVector(0, {9, 9, 9});  // gone at the next frame
    // Flushes what construction and the tracks left pending, so the count flag checked below comes
    // from the next call alone.
    emitter.GetEmitter().ApplyChanges();
    emitter.ApplyScalar(36, 12.7f);
    EXPECT_TRUE(emitter.GetEmitter().settings.countChanged);

    for (CDrwNode* node : {static_cast<CDrwNode*>(&emitter), static_cast<CDrwNode*>(&satellite)}) {
        EXPECT_TRUE(node->Update(view));
        // Translate before Scale: the translation is not scaled.
        ExpectParticlesNear(node->GetLocalTransform().t, {3, 0, 0});
        ExpectParticlesNear(node->GetLocalTransform().GetRow(1), {0, 2, 0});
    }
    // The age is the current time less the start time: 5.5 - 2 = 3.5.
    EXPECT_EQ(emitter.GetSystem().time, 3.5f);
    EXPECT_EQ(satellite.GetSystem().time, 3.5f);
    EXPECT_FALSE(emitter.GetEmitter().settings.countChanged);
    // The fraction is dropped, so 12.7 gives 12 particles.
    EXPECT_EQ(emitter.GetEmitter().settings.parameters.particleCount, 12);
}

TEST(FxNodeParticles, SatelliteAppliesChangesAfterScalarsOnly) {
    FxTestView view;
    CFxNodeSatellite satellite(nullptr, 40, "", nullptr);
    satellite.ApplyVector(48, {0.1f, 0.2f, 0.3f});
    satellite.GetSatellite().settings.SetParticles(7);
    satellite.ApplyVector(47, {1, 2, 3});
    // The vector call has stored its value but leaves the change of particle count pending; the
    // next scalar call applies it.
    EXPECT_TRUE(satellite.GetSatellite().settings.changed);
    satellite.ApplyScalar(999, 1.0f);  // unknown id: still applies
    EXPECT_FALSE(satellite.GetSatellite().settings.changed);
    // Two primitives are counted for each of the 7 particles.
    EXPECT_EQ(satellite.GetSystem().dynamicData.primitiveCount, 14);
    const auto& p = satellite.GetSatellite().settings.parameters;
    // One vector is spread over the three oscillators: x is the phase of the first and z that of
    // the third.
    EXPECT_EQ(p.oscillators[0][SPtlSatelliteSettings::OSC_PHASE], 0.1f);
    EXPECT_EQ(p.oscillators[2][SPtlSatelliteSettings::OSC_PHASE], 0.3f);
    EXPECT_EQ(p.radiusWeight[1], 2.0f);
}

TEST(FxNodeParticles, ClonesCopyTracksAtlasAndSettingsAndDieWhole) {
    FxTestView view;
    SFxContext context;
    CFxNodeEmitter emitter(&context, 40, "smoke.dds", nullptr);
    emitter.SetName("Smoke");
    emitter.AddTrack(ParticlesTestScalarTrack(52, 1.0f));
    emitter.AddTrack(ParticlesTestVectorTrack(0, {1, 0, 0}));
    // Set directly and not through a track, so finding 0.25 in the clone shows that the settings
    // themselves are copied.
    emitter.ApplyScalar(12, 0.25f);
    std::unique_ptr<CDrwNode> copy = emitter.Clone();
    auto* clone = dynamic_cast<CFxNodeEmitter*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetLink(), nullptr);
    EXPECT_EQ(clone->GetName(), "Smoke");
    EXPECT_EQ(clone->GetFileName(), "smoke.dds");
    EXPECT_EQ(clone->GetContext(), &context);
    EXPECT_EQ(clone->GetAtlas().division, 2u);
    // The translation vector is the animated track and the scalar division the constant one, and
    // the clone keeps them apart in the same way.
    EXPECT_EQ(clone->GetAnimatedTracks().size(), 1u);
    EXPECT_EQ(clone->GetConstantTracks().size(), 1u);
    EXPECT_EQ(clone->GetEmitter().settings.parameters.startAlpha, 0.25f);

    CFxNodeSatellite satellite(&context, 40, "ring.dds", nullptr);
    // No track holds this division, so the clone's 2^4 = 16 must come from the copied atlas.
    satellite.ApplyScalar(52, 4.0f);
    std::unique_ptr<CDrwNode> satelliteCopy = satellite.Clone(nullptr);
    auto* satelliteClone = dynamic_cast<CFxNodeSatellite*>(satelliteCopy.get());
    ASSERT_NE(satelliteClone, nullptr);
    EXPECT_EQ(satelliteClone->GetAtlas().division, 16u);
    EXPECT_EQ(satelliteClone->GetFileName(), "ring.dds");
}
