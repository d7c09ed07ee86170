#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "DrwCloudLayer.h"
#include "IDrwAtmosphere.h"
#include "MatRandom.h"

namespace {
// For generators whose values should vary; Constant passes 1 in its place.
constexpr uint32_t kMultiplier = 0xEA8965F5u;

// Multiplier 1 keeps the state: every draw gives the same value (0.25 for both kinds here).
CMatRandom Constant(uint32_t state = 0x40000000u) { return CMatRandom(state, 1); }

// Only the cloud count and the wind differ between tests. The fixed ranges turn a draw d into
// simple numbers: size 100 + 200·d, drawn height 1000 + 1000·d and lighting height 400 + 400·d.
SDrwCloudParameters Params(float avg, float vx, float vz) {
    SDrwCloudParameters p;
    p.avgNumClouds = avg;
    p.velocityX = vx;
    p.velocityZ = vz;
    p.displaySizeMin = 100, p.displaySizeMax = 300;
    p.displayHeightMin = 1000, p.displayHeightMax = 2000;
    p.simulationHeightMin = 400, p.simulationHeightMax = 800;
    return p;
}

// Texture, density and texture rectangle differ from sprite to sprite, so a field copied from the
// wrong one is noticed.
const SDrwCloudSprite kSprites[3] = {
    {11, 21, 0.0f, 0.0f, 0.5f, 0.5f},
    {12, 22, 0.5f, 0.0f, 1.0f, 0.5f},
    {13, 23, 0.0f, 0.5f, 0.5f, 1.0f},
};

// An atmosphere whose answers are fixed and whose calls are recorded.
class FakeAtmosphere : public IDrwAtmosphere {
public:
    CMatVector3 GetDirectLight(const CMatVector3& direction, float height) const override {
        lightCalls.push_back({direction, height});
        // The three channels differ, so a swapped channel changes the result.
        return {4.0f, 1.0f, 0.5f};
    }
    SDrwScattering GetFogAndSkyColour(const CMatVector3& viewToPoint) const override {
        scatteringCalls.push_back(viewToPoint);
        // The first triple is the extinction and the second the in-scattered light. With an
        // optical depth of 1 the transmissions are exp(−0.1), exp(−0.2) and 1, so the blue channel
        // passes unweakened.
        return {{0.1f, 0.2f, 0.0f}, {1.0f, 1.0f, 1.0f}};
    }
    // Doubles each channel, so the limit of 3.995 shows.
    CMatVector3 EncodeColour(const CMatVector3& c) const override { return {2 * c.x, 2 * c.y, 2 * c.z}; }
    // The fog of a point is not what the layer asks for.
    SDrwScattering GetScattering(const CMatVector3&) const override { return {{-1, -1, -1}, {-1, -1, -1}}; }
    bool IsLinearColour() const override { return false; }
    float GetIntensityBase() const override { return 1.0f; }
    float GetIntensity() const override { return 1.0f; }
    float GetIntensityFactor() const override { return 1.0f; }
    std::array<float, 3> GetDistanceCoefficients() const override { return {4.0f, 0.0f, 0.0f}; }
    std::array<float, 2> GetExposureFactors() const override { return {2.0f, 1.0f}; }
    CMatVector3 GetDirection() const override { return {0.0f, 1.0f, 0.0f}; }
    float GetLightIntensity() const override { return 3.0f; }
    CMatVector3 GetLightColour() const override { return {1.0f, 0.5f, 0.25f}; }

    struct LightCall {
        CMatVector3 direction;
        float height;
    };
    // The interface's methods are const, so the records they add to must be mutable.
    mutable std::vector<LightCall> lightCalls;
    mutable std::vector<CMatVector3> scatteringCalls;
};

void ExpectRelative(double actual, double expected, double tolerance = 3e-4) {
    // The tolerance grows with the expected value but not below that of 1: for 1198.75 it is about
    // 0.36, for 0.02 it stays 0.0003.
    EXPECT_NEAR(actual, expected, tolerance * std::max(1.0, std::abs(expected)));
}

// The five draws of a new cloud, in order.
struct Draws {
    float r, a, b, rotation, size;
};
// The order of the calls has to match the layer's, because each one moves the generator on; two
// swapped lines would assign the right numbers to the wrong fields. Five draws are used up per
// cloud.
Draws Next(CMatRandom& twin) {
    Draws d;
    d.r = twin.GetFloat();
    d.a = twin.GetSignedFloat();
    d.b = twin.GetSignedFloat();
    d.rotation = twin.GetFloat();
    d.size = twin.GetFloat();
    return d;
}

// Clear air under white light of intensity 1 from straight above; the encoding is a plain square root.
class ClearAtmosphere : public IDrwAtmosphere {
public:
    CMatVector3 GetDirectLight(const CMatVector3&, float) const override { return {1.0f, 1.0f, 1.0f}; }
    SDrwScattering GetFogAndSkyColour(const CMatVector3&) const override { return {}; }
    CMatVector3 EncodeColour(const CMatVector3& c) const override {
        // Negative input is raised to 0 first, since the square root of a negative number is not a
        // number.
        return {std::sqrt(std::max(c.x, 0.0f)), std::sqrt(std::max(c.y, 0.0f)), std::sqrt(std::max(c.z, 0.0f))};
    }
    SDrwScattering GetScattering(const CMatVector3&) const override { return {{1, 1, 1}, {0, 0, 0}}; }
    // Zero coefficients and the empty scattering above mean that nothing is absorbed or added on
    // the way, so a cloud shows the plain light.
    std::array<float, 3> GetDistanceCoefficients() const override { return {0.0f, 0.0f, 0.0f}; }
    std::array<float, 2> GetExposureFactors() const override { return {1.0f, 1.0f}; }
    CMatVector3 GetDirection() const override { return {0.0f, 1.0f, 0.0f}; }
    float GetLightIntensity() const override { return 1.0f; }
    CMatVector3 GetLightColour() const override { return {1.0f, 1.0f, 1.0f}; }
    bool IsLinearColour() const override { return false; }
    float GetIntensityBase() const override { return 1.0f; }
    float GetIntensity() const override { return 1.0f; }
    float GetIntensityFactor() const override { return 1.0f; }
};
const ClearAtmosphere kClearAtmosphere;
}  // namespace

TEST(DrwCloudLayer, NewLayerIsEmptyAndFullyBlended) {
    CDrwCloudLayer layer;
    EXPECT_TRUE(layer.GetClouds().empty());
    EXPECT_EQ(layer.GetCurrentParameters(), SDrwCloudParameters());
    // A factor of 1 means that the target has been reached, so a new layer has no transition
    // running.
    EXPECT_EQ(layer.GetBlendFactor(), 1.0f);
    EXPECT_EQ(layer.GetBlendRate(), 0.0f);
    EXPECT_EQ(layer.GetSpriteCount(), 0u);
    EXPECT_EQ(layer.GetAverageColour(), CMatVector3());
    EXPECT_EQ(layer.GetCoverage(), 0.0f);
    EXPECT_EQ(layer.GetLightAbove(), 0.0f);
}

TEST(DrwCloudLayer, SetTargetBlendsOverTheTransitionTime) {
    CMatRandom random(7, kMultiplier);
    CDrwCloudLayer layer(random);
    const SDrwCloudParameters a = Params(10, 2, -4), b = Params(30, 6, 8);
    layer.SetTarget(a, 0.0f);
    EXPECT_EQ(layer.GetCurrentParameters(), a);
    layer.SetTarget(b, 10.0f);
    EXPECT_EQ(layer.GetBlendFactor(), 0.0f);
    // The rate is one over the transition time: 1 / 10 per second, so the 5 seconds below reach a
    // factor of 0.5.
    EXPECT_FLOAT_EQ(layer.GetBlendRate(), 0.1f);
    EXPECT_EQ(layer.GetCurrentParameters(), a);
    layer.Update(5.0f, {}, kClearAtmosphere);
    const SDrwCloudParameters half = layer.GetCurrentParameters();
    // Halfway between 10 and 30. The wind goes from (2, −4) to (6, 8) and stands at (4, 2); the
    // largest size is 300 in both sets and therefore does not move.
    EXPECT_FLOAT_EQ(half.avgNumClouds, 20.0f);
    EXPECT_FLOAT_EQ(half.velocityX, 4.0f);
    EXPECT_FLOAT_EQ(half.velocityZ, 2.0f);
    EXPECT_FLOAT_EQ(half.displaySizeMax, 300.0f);
    // A new target starts from the blend reached so far.
    layer.SetTarget(a, 4.0f);
    EXPECT_EQ(layer.GetStartParameters(), half);
    // 100 seconds run far past the transition of 4, so this also checks that the factor stops at 1
    // and does not shoot past the target.
    layer.Update(100.0f, {}, kClearAtmosphere);
    EXPECT_EQ(layer.GetBlendFactor(), 1.0f);
    EXPECT_EQ(layer.GetCurrentParameters(), a);
    // A transition time of 0 or less applies at once.
    layer.SetTarget(b, -1.0f);
    EXPECT_EQ(layer.GetCurrentParameters(), b);
}

TEST(DrwCloudLayer, ResetDrawsFiveNumbersPerCloudInOrder) {
    // The twin is copied before the layer has drawn anything, so both start from the same state.
    CMatRandom random(12345, kMultiplier), twin = random;
    CDrwCloudLayer layer(random);
    layer.SetSprites(kSprites);
    const SDrwCloudParameters p = Params(3.7f, 0, 0);
    layer.SetTarget(p, 0);
    layer.Reset();
    ASSERT_EQ(layer.GetClouds().size(), 3u);
    for (const SDrwCloud& cloud : layer.GetClouds()) {
        const Draws d = Next(twin);
        // A single draw decides the sprite and both heights, so clouds with the same sprite lie in
        // the same third of the height range.
        const uint32_t sprite = uint32_t(d.r * 3);
        EXPECT_EQ(cloud.spriteIndex, sprite);
        EXPECT_FLOAT_EQ(cloud.drawnHeight, 1000 + 1000 * d.r);
        EXPECT_FLOAT_EQ(cloud.lightingHeight, 400 + 400 * d.r);
        // x comes from the second signed draw and z from the first, each scaled to 1500 on either
        // side of the centre.
        EXPECT_FLOAT_EQ(cloud.x, 1500 * d.b);
        EXPECT_FLOAT_EQ(cloud.z, 1500 * d.a);
        EXPECT_FLOAT_EQ(cloud.rotation, 6.2831855f * d.rotation);
        EXPECT_FLOAT_EQ(cloud.size, 100 + 200 * d.size);
        EXPECT_EQ(cloud.textureId, kSprites[sprite].textureId);
        EXPECT_EQ(cloud.density, kSprites[sprite].density);
        EXPECT_EQ(cloud.minU, kSprites[sprite].minU);
        EXPECT_EQ(cloud.maxV, kSprites[sprite].maxV);
        EXPECT_EQ(cloud.state, SDrwCloud::kShown);
        EXPECT_EQ(cloud.opacity, 1.0f);
        // 0.2 per second gives a full fade in 5 seconds.
        EXPECT_EQ(cloud.fadeRate, 0.2f);
        // White is the value before lighting; the cloud gets its real colour at the first Update.
        EXPECT_EQ(cloud.colour, CMatVector3(1, 1, 1));
        EXPECT_EQ(cloud.colourAlpha, 1.0f);
    }
    // Equal states after three clouds mean that the layer used the same 15 draws and no others,
    // even when the count has a fraction as 3.7 does.
    EXPECT_EQ(random.state, twin.state);
}

TEST(DrwCloudLayer, ResetCountIsTheIntegerPartWithinBounds) {
    const struct {
        float avg;
        size_t clouds;
    } cases[] = {{3.7f, 3}, {0.9f, 0}, {0.0f, 0}, {-5.0f, 0}, {NAN, 0}, {1e9f, CDrwCloudLayer::kMaxClouds}};
    // Converting a negative, undefined or far too large float to an unsigned integer is undefined
    // in C++, so the layer has to bound the count before the conversion. The expected results are
    // 0 for −5 and NAN, and kMaxClouds for 1e9.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.avg);
        CMatRandom random(1, kMultiplier);
        CDrwCloudLayer layer(random);
        layer.SetTarget(Params(c.avg, 0, 0), 0);
        layer.Reset();
        EXPECT_EQ(layer.GetClouds().size(), c.clouds);
    }
    // Shrinking drops clouds.
    CMatRandom random(1, kMultiplier);
    CDrwCloudLayer layer(random);
    layer.SetTarget(Params(5, 0, 0), 0);
    layer.Reset();
    layer.SetTarget(Params(2, 0, 0), 0);
    layer.Reset();
    EXPECT_EQ(layer.GetClouds().size(), 2u);
}

TEST(DrwCloudLayer, SpriteIndexStaysBelowTheSpriteCount) {
    // 0xFFFFFFFF·2^−32 rounds to 1.0f: the index would be the count.
    CMatRandom random = Constant(0xFFFFFFFFu);
    CDrwCloudLayer layer(random);
    // Two of the three sprites are handed over. A draw of 1.0 gives 1.0 · 2 = 2, one past the
    // last, so the layer must bring it back to 1, whose texture is 12.
    layer.SetSprites({kSprites, 2});
    layer.SetTarget(Params(1, 0, 0), 0);
    layer.Reset();
    ASSERT_EQ(layer.GetClouds().size(), 1u);
    EXPECT_EQ(layer.GetClouds()[0].spriteIndex, 1u);
    EXPECT_EQ(layer.GetClouds()[0].textureId, 12u);
    // More than four sprites: four are kept.
    const SDrwCloudSprite many[6] = {};
    layer.SetSprites(many);
    EXPECT_EQ(layer.GetSpriteCount(), CDrwCloudLayer::kMaxSprites);
}

TEST(DrwCloudLayer, WithoutWindNothingSpawnsOrFades) {
    CMatRandom random(99, kMultiplier);
    CDrwCloudLayer layer(random);
    layer.SetTarget(Params(5, 0, 0), 0);
    layer.Reset();
    // A copy, since Update changes the clouds in place.
    const std::vector<SDrwCloud> before = layer.GetClouds();
    for (int i = 0; i < 3; ++i) {
        CMatRandom twin = random;
        // Without wind the expected number of new clouds is 0 for a step of any length, so even
        // 100 seconds add none. The spawn test still takes its draw, which the twin has to follow.
        layer.Update(100.0f, {}, kClearAtmosphere);
        twin.GetFloat();  // the one draw of the spawn test
        EXPECT_EQ(random.state, twin.state);
    }
    ASSERT_EQ(layer.GetClouds().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(layer.GetClouds()[i].state, SDrwCloud::kShown);
        EXPECT_EQ(layer.GetClouds()[i].x, before[i].x);
        EXPECT_EQ(layer.GetClouds()[i].opacity, 1.0f);
    }
}

TEST(DrwCloudLayer, SpawnsAlongTheWindWithItsDrawsInOrder) {
    CMatRandom random(4242, kMultiplier), twin = random;
    CDrwCloudLayer layer(random);
    layer.SetSprites(kSprites);
    // q = dt · 150 / 1500 · 10 = 1: exactly one new cloud, after the draw that decides an extra one.
    layer.SetTarget(Params(150, 10, 0), 0);
    layer.Update(1.0f, {}, kClearAtmosphere);
    // Skips the draw that decides about an extra cloud; it is taken even though the fraction is 0
    // here.
    twin.GetFloat();
    const Draws d = Next(twin);
    EXPECT_EQ(random.state, twin.state);
    ASSERT_EQ(layer.GetClouds().size(), 1u);
    const SDrwCloud& cloud = layer.GetClouds()[0];
    const double x0 = 1500.0 * d.b, z0 = 1500.0 * d.a, k = (10.0 * x0 - 750.0) / 10.0;
    ExpectRelative(cloud.x, x0 - k * 10.0);
    // The wind has no z part, so the start is shifted in x alone and z stays as drawn.
    EXPECT_FLOAT_EQ(cloud.z, float(z0));
    EXPECT_FLOAT_EQ(cloud.size, 100 + 200 * d.size);
    EXPECT_FLOAT_EQ(cloud.rotation, 6.2831855f * d.rotation);
    EXPECT_EQ(cloud.state, SDrwCloud::kFadingIn);
    // A cloud that spawns begins invisible and fades in, whereas Reset places its clouds fully
    // shown.
    EXPECT_EQ(cloud.opacity, 0.0f);
    EXPECT_EQ(cloud.spriteIndex, uint32_t(d.r * 3));

    // A fractional q: one extra cloud when the first draw of the step falls below the fraction.
    layer.SetTarget(Params(75, 0, 10), 0);  // q = 0.5
    for (int step = 0; step < 20; ++step) {
        const size_t before = layer.GetClouds().size();
        size_t freeSlots = 0;
        // Counts the clouds that have faded out, whose places may be taken again; the comparison
        // adds 1 for each.
        for (const SDrwCloud& c : layer.GetClouds()) freeSlots += c.state == SDrwCloud::kFree;
        layer.Update(1.0f, {}, kClearAtmosphere);
        const bool spawned = twin.GetFloat() < 0.5f;
        // The five draws of a cloud are made only when one spawns, so the twin must skip them
        // otherwise or it would fall out of step.
        if (spawned) Next(twin);
        EXPECT_EQ(random.state, twin.state) << "step " << step;
        if (!spawned) {
            EXPECT_EQ(layer.GetClouds().size(), before);
        }
        // A spawn reuses a free place if there is one, so the list may grow by one only when none
        // was free beforehand.
        EXPECT_LE(layer.GetClouds().size(), before + (freeSlots == 0 ? 1 : 0));
    }
}

TEST(DrwCloudLayer, CloudsFadeInOverFiveSecondsAndOutDownstream) {
    // Every draw is 0.25: the new cloud starts at x = 375 + 375 = 750 (z = 375) and drifts by 1 per second.
    CMatRandom random = Constant();
    CDrwCloudLayer layer(random);
    layer.SetTarget(Params(1500, 1, 0), 0);  // q = 1
    layer.Update(1.0f, {}, kClearAtmosphere);
    ASSERT_EQ(layer.GetClouds().size(), 1u);
    EXPECT_FLOAT_EQ(layer.GetClouds()[0].x, 750.0f);
    layer.SetTarget(Params(0, 1, 0), 0);  // no more spawning
    // The reference stays valid because the average of 0 stops spawning, so the list does not grow
    // during the steps below.
    const SDrwCloud& cloud = layer.GetClouds()[0];
    // Steps of 1.25 s change the opacity by exactly 0.25: shown after 5 s, then past x = 750 it fades out.
    const struct {
        int32_t state;
        float opacity;
    } expected[] = {
        {SDrwCloud::kFadingIn, 0.25f},  {SDrwCloud::kFadingIn, 0.5f},  {SDrwCloud::kFadingIn, 0.75f},
        {SDrwCloud::kShown, 1.0f},      {SDrwCloud::kFadingOut, 1.0f}, {SDrwCloud::kFadingOut, 0.75f},
        {SDrwCloud::kFadingOut, 0.5f},  {SDrwCloud::kFadingOut, 0.25f}, {SDrwCloud::kFree, 0.0f},
        {SDrwCloud::kFree, 0.0f},
    };
    // The cloud is past x = 750 from the first step on, yet it completes its fade-in, because only
    // a shown cloud turns to fading out. Step 5 changes just the state; the opacity falls from
    // step 6 on and reaches 0 in step 9, which frees the place.
    for (size_t step = 0; step < std::size(expected); ++step) {
        layer.Update(1.25f, {}, kClearAtmosphere);
        EXPECT_EQ(cloud.state, expected[step].state) << "after step " << step + 1;
        EXPECT_EQ(cloud.opacity, expected[step].opacity) << "after step " << step + 1;
    }
    // Ten steps of 1.25 seconds at speed 1 add 12.5 to 750, so the position moves on even in the
    // steps where the place is free.
    EXPECT_FLOAT_EQ(cloud.x, 762.5f);
    // Only free clouds left: no colour, no coverage.
    EXPECT_EQ(layer.GetAverageColour(), CMatVector3());
    EXPECT_EQ(layer.GetCoverage(), 0.0f);
}

TEST(DrwCloudLayer, LightsEachCloudThroughTheAtmosphere) {
    CMatRandom random = Constant();
    CDrwCloudLayer layer(random);
    layer.SetTarget(Params(1, 0, 0), 0);
    layer.Reset();  // one cloud: x = z = 375, drawn height 1250, lighting height 500, size 150
    // Set before Update, this is the share of light already taken away, so 1 − 0.25 = 0.75 of the
    // direct light is left for this layer.
    layer.SetCoverage(0.25f);
    FakeAtmosphere atmosphere;
    const CMatVector3 viewer(10, 20, 30);
    layer.Update(0.5f, viewer, atmosphere);
    const SDrwCloud& cloud = layer.GetClouds()[0];

    // The layer curves like a dome: the direction at the cloud is (375/9000, 2, 375/9000), brought
    // to length 1.
    const double dome = 375.0 / 9000.0, norm = std::sqrt(2 * dome * dome + 4);
    ASSERT_EQ(atmosphere.lightCalls.size(), 1u);
    ExpectRelative(atmosphere.lightCalls[0].direction.x, dome / norm);
    ExpectRelative(atmosphere.lightCalls[0].direction.y, 2 / norm);
    // Light is asked for at the lighting height 400 + 400 · 0.25, not at the drawn height of 1250.
    EXPECT_EQ(atmosphere.lightCalls[0].height, 500.0f);
    // The apparent height follows the dome: 1250 − (375² + 375²)/9000.
    ASSERT_EQ(atmosphere.scatteringCalls.size(), 1u);
    const CMatVector3 e = atmosphere.scatteringCalls[0];
    // The position is relative to the viewer at (10, 20, 30): 375 − 10, 1250 − 31.25 − 20 and 375
    // − 30.
    ExpectRelative(e.x, 365), ExpectRelative(e.y, 1218.75 - 20), ExpectRelative(e.z, 345);

    // Optical depth max(0, 4/4) = 1; in-scattering divided by 2·1; light scaled by 1 − 0.25.
    const double t[3] = {std::exp(-0.1), std::exp(-0.2), 1.0}, light[3] = {4, 1, 0.5}, colour[3] = {1, 0.5, 0.25};
    double lit[3];
    for (int k = 0; k < 3; ++k) {
        // Red comes to about 0.905 · 4 · 0.75 + 0.095 · 0.5 = 2.76. Doubled by the encoding that
        // is 5.52, which is cut to 3.995, while the layer's average keeps the 2.76 from before
        // encoding.
        lit[k] = t[k] * light[k] * 0.75 + (1 - t[k]) * 0.5;
        ExpectRelative(cloud.colour[k], std::min(2 * lit[k], 3.995));
        ExpectRelative(cloud.transmitted[k], t[k] * colour[k]);
        ExpectRelative(layer.GetAverageColour()[k], lit[k]);
    }
    EXPECT_EQ(cloud.colour.x, 3.995f);
    // 3 is the intensity of the light, and 2 / norm the cosine between the dome direction and the
    // light straight above.
    ExpectRelative(cloud.brightness, 3 / (2 / norm + 0.25));
    // The cloud counts as a disc of radius 75 at a distance of 1250; a cone with half angle a
    // covers a solid angle of 2π·(1 − cos a).
    const double solidAngle = (1 - std::cos(std::atan(0.5 * 150 / 1250))) * 2 * M_PI;
    // The 0.25 set earlier does not appear in the result: Update replaces it with the layer's own
    // value.
    EXPECT_NEAR(layer.GetCoverage(), solidAngle * 3 * 0.015915494, 1e-6);
}

TEST(DrwCloudLayer, TransmissionMultipliesOverClouds) {
    // Two equal clouds at the same place: the transmission multiplies, the average colour stays.
    CMatRandom random = Constant();
    CDrwCloudLayer layer(random);
    layer.SetTarget(Params(2, 0, 0), 0);
    layer.Reset();
    FakeAtmosphere atmosphere;
    // A step of 0 seconds moves and fades nothing but still computes the light.
    layer.Update(0.0f, {}, atmosphere);
    const double single = 1 - layer.GetCoverage();
    EXPECT_GT(single, 0.0);
    EXPECT_LT(single, 1.0);
    const CMatVector3 colour = layer.GetAverageColour();

    CMatRandom random2 = Constant();
    CDrwCloudLayer one(random2);
    one.SetTarget(Params(1, 0, 0), 0);
    one.Reset();
    one.Update(0.0f, {}, atmosphere);
    // Two equal clouds each let the same share through: with 0.9 for one, both together would let
    // through 0.81 and not 0.8.
    ExpectRelative(1 - layer.GetCoverage(), (1 - one.GetCoverage()) * (1 - one.GetCoverage()));
    for (int k = 0; k < 3; ++k) ExpectRelative(colour[k], one.GetAverageColour()[k]);
}

TEST(DrwCloudLayer, ClearAirGivesFiniteLight) {
    CMatRandom random(5, kMultiplier);
    CDrwCloudLayer layer(random);
    layer.SetSprites(kSprites);
    layer.SetTarget(Params(20, 3, 4), 0);
    layer.Reset();
    for (int i = 0; i < 10; ++i) {
        // Update leaves its result in the coverage, so without this line the next step would start
        // with dimmed light and the average would fall below 1.
        layer.SetCoverage(0.0f);  // as the sky does for its first layer
        layer.Update(0.5f, {100, 0, -50}, kClearAtmosphere);
    }
    EXPECT_GT(layer.GetCoverage(), 0.0f);
    EXPECT_LT(layer.GetCoverage(), 1.0f);
    // Light of 1 with nothing absorbed gives 1 for each cloud, and an average of equal values has
    // to stay there whatever the weights are.
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(layer.GetAverageColour()[k], 1.0f);
    for (const SDrwCloud& c : layer.GetClouds()) {
        // Free places are not part of the picture, so their colour and brightness are left out of
        // the check.
        if (c.state == SDrwCloud::kFree) continue;
        EXPECT_EQ(c.colour, CMatVector3(1, 1, 1));
        EXPECT_TRUE(std::isfinite(c.brightness));
    }
}
