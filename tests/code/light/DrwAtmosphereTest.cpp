#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "DrwAtmosphere.h"
#include "DrwSkyDomeMesh.h"
#include "DrwSkyRadianceTable.h"
#include "VisLitEnviroment.h"

namespace {
void ExpectRelative(double actual, double expected, double tolerance = 1e-4) {
    EXPECT_NEAR(actual, expected, tolerance * std::max(std::abs(expected), 1e-20)) << "expected " << expected;
}
void ExpectVector(const CMatVector3& actual, const CMatVector3& expected, double tolerance = 1e-4) {
    for (int k = 0; k < 3; ++k) ExpectRelative(actual[k], expected[k], tolerance);
}

// A day with the sun well up and the moon below the horizon.
SVisLitEnviroment Day() {
    SVisLitEnviroment e;
    e.sunDirection = CMatVector3(0.5f, 0.6f, 0.3f).GetNormalized();
    e.moonDirection = CMatVector3(-0.5f, -0.3f, 0.1f).GetNormalized();
    return e;
}

void Fill(std::vector<CMatVector3>& buffer, const CMatVector3& value) {
    for (CMatVector3& t : buffer) t = value;
}
}  // namespace

TEST(DrwSkyDomeMesh, RingsAndIndices) {
    const CDrwSkyDomeMesh dome;
    EXPECT_EQ(dome.GetVertexCount(), 289u);
    EXPECT_EQ(dome.GetIndexCount(), 1536u);
    EXPECT_EQ(sizeof(dome.GetVertexData()), 4624u);
    EXPECT_EQ(sizeof(dome.GetIndexData()), 3072u);
    const auto& v = dome.GetVertexData();
    // Ring 0 the nadir (v = −1), ring 1 the horizon (v = 0), ring 16 the zenith (v = 1).
    for (std::uint32_t j = 0; j < 17; ++j) {
        EXPECT_EQ(v[j].y, -32767) << j;
        EXPECT_EQ(v[j].v, -32767);
        EXPECT_EQ(v[17 + j].y, 0) << j;
        EXPECT_EQ(v[17 + j].v, 0);
        EXPECT_EQ(v[16 * 17 + j].y, 32767) << j;
        EXPECT_EQ(v[16 * 17 + j].v, 32767);
        EXPECT_EQ(v[17 + j].u, std::int16_t(j / 16.0f * 32767.0f));
        EXPECT_EQ(v[17 + j].zero, 0);
    }
    // On the horizon the directions are unit vectors around y, the last column back at the first.
    EXPECT_EQ(v[17].x, 32767);
    EXPECT_EQ(v[17].z, 0);
    EXPECT_EQ(v[17 + 4].x, 0);   // cos(π/2) truncated
    EXPECT_EQ(v[17 + 4].z, 32767);
    EXPECT_EQ(v[17 + 16].x, 32767);
    // Ring 9: b = 8/30 + 0.5, v = 2b − 1, elevation v²·π/2.
    const float ring9 = 2.0f * (8 * 0.033333335f + 0.5f) - 1.0f;
    EXPECT_EQ(v[9 * 17].y, std::int16_t(std::sin(ring9 * ring9 * 1.5707964f) * 32767.0f));

    const auto& idx = dome.GetIndexData();
    const std::uint16_t first[6] = {0, 18, 17, 0, 1, 18};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(idx[i], first[i]);
    // The last quad joins ring 15's column 15 to ring 16.
    const std::uint16_t last[6] = {270, 288, 287, 270, 271, 288};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(idx[1530 + i], last[i]);
    for (std::uint16_t i : idx) EXPECT_LT(i, 289u);
}

TEST(DrwAtmosphere, Defaults) {
    CDrwAtmosphere a(16, 8);
    EXPECT_EQ(a.GetDirectLightEncoded(), CMatVector3(1, 0, 1));
    EXPECT_EQ(a.GetAmbientLightEncoded(), CMatVector3(1, 0, 1));
    EXPECT_EQ(a.GetFogCoordinates(), CMatVector3(-1600, 0, 0.2f));
    EXPECT_EQ(a.GetAlbedo(), CMatVector3(0.3f, 0.3f, 0.3f));
    EXPECT_EQ(a.GetSkyToDirect(), 1.0f);
    EXPECT_EQ(a.GetAdaptation().dayVisionThreshold, 3.0f);
    EXPECT_EQ(a.GetAdaptation().nightVisionThreshold, 1.0e-5f);
    EXPECT_EQ(a.GetAdaptation().nightExposureTarget, 0.1f);
    EXPECT_EQ(a.GetAdaptation().incidenceAtHorizon, 0.1f);
    EXPECT_FALSE(a.GetSkyTable().IsRunning());
    EXPECT_EQ(a.GetSkyTable().GetColumns(), 16u);
}

TEST(DrwAtmosphere, SetEnvironmentCopiesTheBlocks) {
    CDrwAtmosphere a(16, 8);
    SVisLitEnviroment e = Day();
    e.nightSpare = 7.0f;
    e.ignoreHDRExponents = true;
    e.albedo = {0.1f, 0.2f, 0.3f};
    e.fogCoordinates = {1, 2, 3};
    a.SetEnvironment(e);
    EXPECT_EQ(a.GetModel().sunDirection, e.sunDirection);
    EXPECT_EQ(a.GetAdaptation().nightSpare, 7.0f);
    EXPECT_EQ(a.GetAdaptation().dayVisionThreshold, 0.1f);
    EXPECT_TRUE(a.GetAdaptation().ignoreHDRExponents);
    EXPECT_EQ(a.GetAlbedo(), e.albedo);
    EXPECT_EQ(a.GetFogCoordinates(), e.fogCoordinates);
    EXPECT_EQ(a.GetDistanceCoefficients(), (std::array<float, 3>{1, 2, 3}));
}

TEST(DrwAtmosphere, IntegrateSkyCoversTheHemisphere) {
    CDrwScatteringModel model;
    const CDrwAtmosphere::SHemisphereSum sum = CDrwAtmosphere::IntegrateSky(model);
    ExpectRelative(sum.area, 2 * M_PI, 1e-5);
    // The ring areas are measured with cos(e0) − cos(e1), so Σ sin(e)·area approximates 2π ∫ sin²(e) de = π²/2.
    EXPECT_NEAR(sum.weightedArea, M_PI * M_PI / 2, 0.03 * M_PI * M_PI / 2);
    // A constant ambient source shows in every direction: the sums grow.
    CDrwScatteringModel lit = model;
    lit.ambientSource = {1, 1, 1};
    const CDrwAtmosphere::SHemisphereSum brighter = CDrwAtmosphere::IntegrateSky(lit);
    for (int c = 0; c < 3; ++c) EXPECT_GT(brighter.weightedRadiance[c], sum.weightedRadiance[c]);
}

TEST(DrwAtmosphere, UpdateLightingByDay) {
    CDrwAtmosphere a(16, 8);
    a.SetEnvironment(Day());
    a.SetExposure(2.0f);
    CDrwScatteringModel& model = a.GetModel();
    a.UpdateLighting(model);

    // The sky ambient is the weighted mean of the last round, whose source the model keeps.
    const CDrwAtmosphere::SHemisphereSum sum = CDrwAtmosphere::IntegrateSky(model);
    ExpectVector(a.GetSkyAmbient(), sum.weightedRadiance * (1.0f / sum.weightedArea));
    const CMatVector3 tz = model.zenithTransmittance, sky = a.GetSkyAmbient();
    const float up = model.dominantDirection.y;
    EXPECT_GT(up, 0.0f);
    // That source came from the round before; it is at least the ground bounce of the direct light.
    for (int c = 0; c < 3; ++c)
        EXPECT_GE(model.ambientSource[c], 0.7f * tz[c] * 0.3f * up * model.dominantLight[c] * 0.999f);

    const CMatVector3 rms = {std::sqrt(sum.squaredRadiance.x / sum.area), std::sqrt(sum.squaredRadiance.y / sum.area),
                             std::sqrt(sum.squaredRadiance.z / sum.area)};
    const CMatVector3 b = model.totalLight * (0.6f * up + 0.4f) + rms;
    const double h = std::max({b.x, b.y, b.z});
    const double day = std::sqrt(0.01 + h * h), sd = h / day;
    EXPECT_GT(sd, 0.99);
    const double target = sd * 1.0 + (1 - sd) * 0.1;
    ExpectRelative(a.GetExposureTarget(), target, 1e-4);
    ExpectRelative(a.GetExposureProduct(), target * 2, 1e-4);
    ExpectRelative(a.GetNormalisation(), sd / day + (1 - sd) / std::sqrt(1e-8 + h * h), 1e-3);
    ExpectRelative(a.GetSkyModifier(), sd + (1 - sd) * 0.01, 1e-5);
    ExpectRelative(a.GetDirectModifier(), sd + (1 - sd) * 0.3, 1e-5);
    ExpectRelative(a.GetSkyToDirect(), a.GetSkyModifier() / a.GetDirectModifier(), 1e-6);
    const float direct = a.GetExposureProduct() * a.GetDirectModifier() * a.GetNormalisation();
    ExpectVector(a.GetDirectLightColour(), model.dominantLight * direct);
    ExpectRelative(a.GetDirectLightEncoded().y, std::sqrt(a.GetDirectLightColour().y), 1e-6);
    // No clouds: the ambient is the sky's.
    ExpectVector(a.GetAmbientColour(), sky);
    ExpectVector(a.GetAmbientLight(), sky * (a.GetAmbientModifier() * a.GetNormalisation() * a.GetExposureProduct()));
    // The bodies get the model's lights.
    const CDrwSkyObjects::SSkyBody& sun = a.GetSkyObjects().GetBody(CDrwSkyObjects::kSun);
    EXPECT_EQ(sun.direction, model.sunDirection);
    EXPECT_EQ(sun.colour, model.derived.sunLight * sun.radianceFactor);
    EXPECT_EQ(a.GetSkyObjects().GetBody(CDrwSkyObjects::kMoon).direction, model.moonDirection);

    // What the cloud layer and the render context read.
    EXPECT_EQ(a.GetExposureFactors(), (std::array<float, 2>{a.GetNormalisation(), a.GetSkyModifier()}));
    EXPECT_EQ(a.GetDirection(), a.GetLightDirection());
    EXPECT_EQ(a.GetLightColour(), a.GetDirectLightColour());
    EXPECT_EQ(a.GetLightIntensity(), 1.0f);
    EXPECT_EQ(a.GetIntensityBase(), 1.0f);
    EXPECT_EQ(a.GetIntensity(), 1.0f);
    EXPECT_EQ(a.GetIntensityFactor(), 1.0f);
    const float scale = a.GetNormalisation() * a.GetExposureProduct() * a.GetSkyModifier();
    ExpectVector(a.EncodeColour({1, 4, 0.25f}), {std::sqrt(scale), std::sqrt(4 * scale), std::sqrt(0.25f * scale)});
    ExpectVector(a.GetDirectLight({0, 1, 0}, 0), model.GetDirectLight({0, 1, 0}, 0));
}

TEST(DrwAtmosphere, LightDirectionNeverBelowTheHorizon) {
    CDrwAtmosphere a(16, 8);
    SVisLitEnviroment e = Day();
    e.sunDirection = {1, 0, 0};
    e.incidenceAtHorizon = 0.15f;
    a.SetEnvironment(e);
    a.UpdateLighting(a.GetModel());
    ASSERT_EQ(a.GetDominantDirection(), CMatVector3(1, 0, 0));
    const CMatVector3 expected = CMatVector3(1, std::sqrt(0.15f) / 2, 0).GetNormalized();
    ExpectVector(a.GetLightDirection(), expected, 1e-6);
    // Deep below: still a small positive height.
    e.sunDirection = CMatVector3(1, -0.5f, 0).GetNormalized();
    e.moonIrradiance = {};
    a.SetEnvironment(e);
    a.UpdateLighting(a.GetModel());
    EXPECT_GT(a.GetLightDirection().y, 0.0f);
}

TEST(DrwAtmosphere, DarknessIsNightAndCloudsReplaceTheSky) {
    CDrwAtmosphere a(16, 8);
    SVisLitEnviroment e = Day();
    e.sunIrradiance = e.moonIrradiance = {};
    a.SetEnvironment(e);
    a.UpdateLighting(a.GetModel());
    // H = 0: sd = 0, the night values and normalisation 1 / nightVisionThreshold.
    ExpectRelative(a.GetNormalisation(), 1.0 / 0.0001, 1e-5);
    ExpectRelative(a.GetExposureTarget(), 0.1, 1e-6);
    ExpectRelative(a.GetSkyModifier(), 0.01, 1e-6);
    ExpectRelative(a.GetAmbientModifier(), 0.3, 1e-6);
    EXPECT_EQ(a.GetDirectLightColour(), CMatVector3());

    // Full cover with full influence: H and the ambient come from the cloud light alone.
    e = Day();
    e.ambientInfluence = 1.0f;
    a.SetEnvironment(e);
    const CMatVector3 cloud(0.02f, 0.05f, 0.03f);
    a.SetCloudLight(cloud, 1.0f);
    a.UpdateLighting(a.GetModel());
    const double h = 0.05, day = std::sqrt(0.01 + h * h), sd = h / day;
    ExpectRelative(a.GetExposureTarget(), sd + (1 - sd) * 0.1, 1e-5);
    ExpectRelative(a.GetNormalisation(), sd / day + (1 - sd) / std::sqrt(1e-8 + h * h), 1e-4);
    ExpectVector(a.GetAmbientColour(), cloud, 1e-6);
    ExpectVector(a.GetAmbientLight(), cloud * (a.GetAmbientModifier() * a.GetNormalisation() * a.GetExposureProduct()));
}

TEST(DrwAtmosphere, ZeroDirectModifierKeepsTheLastRatio) {
    CDrwAtmosphere a(16, 8);
    SVisLitEnviroment e = Day();
    e.dayDirectModifier = e.nightDirectModifier = 0.0f;
    a.SetEnvironment(e);
    a.UpdateLighting(a.GetModel());
    EXPECT_EQ(a.GetSkyToDirect(), 1.0f);  // the constructor's
    e.dayDirectModifier = 0.5f, e.nightDirectModifier = 0.5f, e.daySkyModifier = 2.0f;
    a.SetEnvironment(e);
    a.UpdateLighting(a.GetModel());
    const float ratio = a.GetSkyToDirect();
    EXPECT_GT(ratio, 3.0f);
    e.dayDirectModifier = e.nightDirectModifier = 0.0f;
    a.SetEnvironment(e);
    a.UpdateLighting(a.GetModel());
    EXPECT_EQ(a.GetSkyToDirect(), ratio);
    EXPECT_TRUE(std::isfinite(a.GetDirectLightColour().x));
}

TEST(DrwAtmosphere, FogOfAPoint) {
    CDrwAtmosphere a(16, 8);
    a.SetEnvironment(Day());
    // Untouched lighting: exposure product 1. Slot 0, nothing running: the look-up reads slot 1 only.
    Fill(a.GetSkyTable().GetBuffer(1), {0.25f, 4.0f, 0.0f});
    const CMatVector3 v(300, 40, -200);

    a.SetFogCoordinates({0, 0, 0});
    for (bool linear : {false, true}) {
        a.SetLinearColour(linear);
        const SDrwScattering s = a.GetScattering(v);
        EXPECT_EQ(s.extinction, CMatVector3(1, 1, 1));
        EXPECT_EQ(s.inScattered, CMatVector3());
    }
    a.SetFogCoordinates({-100, 0.5f, 0.01f});
    const double d = v.Length(), c = -100 + 0.5 * d + 0.01 * d * d;
    const CMatVector3 beta = a.GetExtinction();
    for (bool linear : {false, true}) {
        a.SetLinearColour(linear);
        const SDrwScattering s = a.GetScattering(v);
        const double in[3] = {linear ? 0.25 : 0.5, 1.0, 0.0};  // clamped to 1
        for (int k = 0; k < 3; ++k) {
            const double ext = std::exp(-c * beta[k]);
            ExpectRelative(s.extinction[k], ext, 1e-5);
            EXPECT_NEAR(s.inScattered[k], in[k] * (1 - ext), 1e-6) << linear << k;
        }
    }
    // Close by the polynomial is negative: unfogged.
    EXPECT_EQ(a.GetScattering({1, 0, 0}).extinction, CMatVector3(1, 1, 1));

    // The cloud layer's query: coefficients and the table's radiance, without exposure.
    const SDrwScattering sky = a.GetFogAndSkyColour({0, 5, 1});
    EXPECT_EQ(sky.extinction, beta);
    ExpectVector(sky.inScattered, {0.25f, 4.0f, 0.0f}, 1e-6);
}

TEST(DrwAtmosphere, ResetLeavesTwoEqualTablesAndAThirdRunning) {
    CDrwAtmosphere a(16, 8);
    a.SetEnvironment(Day());
    a.Reset();
    const CDrwSkyRadianceTable& t = a.GetSkyTable();
    EXPECT_TRUE(t.IsRunning());
    EXPECT_EQ(t.GetRow(), 0u);
    const std::uint32_t newest = (t.GetSlot() + 2) % 3, older = (t.GetSlot() + 1) % 3;
    EXPECT_EQ(t.GetBuffer(newest), t.GetBuffer(older));
    EXPECT_EQ(t.GetExposure(newest), t.GetExposure(older));
    EXPECT_EQ(t.GetModel(newest).sunDirection, t.GetModel(older).sunDirection);
    EXPECT_GT(t.GetBuffer(newest)[5 * 16 + 3].y, 0.0f);
    // The table holds the exposed sky: radiance × skyModifier · normalisation · exposureProduct.
    const float e = t.GetRowElevation(5), az = t.GetColumnAzimuth(3);
    CDrwScatteringModel model = t.GetModel(newest);
    const CMatVector3 l = model.GetSkyRadiance({std::cos(e) * std::cos(az), std::sin(e), std::cos(e) * std::sin(az)});
    ExpectRelative(t.GetBuffer(newest)[5 * 16 + 3].y, std::min(l.y * t.GetScale(), 3.995f), 1e-4);
    ExpectRelative(t.GetScale(), a.GetSkyModifier() * a.GetNormalisation() * a.GetExposureProduct(), 1e-5);
    ExpectRelative(t.GetExposure(t.GetSlot()), a.GetExposureProduct(), 1e-6);
    // The look-up gives the scaled radiance divided by the exposure, the same before and after Reset's blend.
    ExpectVector(t.Lookup(az, e), t.GetBuffer(older)[5 * 16 + 3] * (1.0f / t.GetExposure(older)), 1e-5);
}

TEST(DrwAtmosphere, UpdateStepsThroughTables) {
    CDrwAtmosphere a(16, 8);
    a.SetEnvironment(Day());
    std::uint64_t now = 0;
    a.GetSkyTable().SetTickSource([&now] { return now += 600000; });  // the second reading passes the budget
    a.Update();
    const CDrwSkyRadianceTable& t = a.GetSkyTable();
    EXPECT_EQ(t.GetSlot(), 1u);  // a table was begun
    EXPECT_EQ(t.GetRow(), 1u);
    EXPECT_TRUE(t.IsRunning());
    // The model is the table's blend of its two finished models by the progress.
    const CDrwScatteringModel expected = t.Interpolate();
    EXPECT_EQ(a.GetModel().sunDirection, expected.sunDirection);
    for (int i = 0; i < 7; ++i) a.Update();
    EXPECT_FALSE(t.IsRunning());
    a.Update();  // begins the next one
    EXPECT_EQ(t.GetSlot(), 2u);
    EXPECT_EQ(t.GetRow(), 1u);
}

// Once three finished tables hold the same sky, the owner's per-frame steps with that sky begin no new table
// (the blend stays at the newest, the model steady); a moved sun begins one again.
TEST(DrwAtmosphere, AnUnchangedSkyKeepsItsTables) {
    CDrwAtmosphere a(16, 8);
    a.GetSkyTable().SetTickSource([] { return std::uint64_t(0); });  // a whole table in each step
    const CDrwSkyRadianceTable& t = a.GetSkyTable();
    auto step = [&a](const SVisLitEnviroment& e) {
        a.SetEnvironment(e);
        a.Update();
    };
    const SVisLitEnviroment day = Day();
    for (int i = 0; i < 3; ++i) step(day);
    EXPECT_EQ(t.GetSlot(), 0u);  // three tables begun
    const CDrwScatteringModel settled = a.GetModel();
    for (int i = 0; i < 2; ++i) {
        step(day);
        EXPECT_EQ(t.GetSlot(), 0u);
        EXPECT_FALSE(t.IsRunning());
        EXPECT_EQ(t.GetProgress(), 1.0f);
        EXPECT_EQ(std::memcmp(&a.GetModel(), &settled, sizeof(settled)), 0);
    }
    SVisLitEnviroment later = day;
    later.sunDirection = CMatVector3(0.6f, 0.8f, 0.0f);
    step(later);
    EXPECT_EQ(t.GetSlot(), 1u);
    // A changed exposure gives a differently scaled table: new ones until the three agree again.
    for (int i = 0; i < 3; ++i) step(later);
    const std::uint32_t slot = t.GetSlot();
    step(later);
    EXPECT_EQ(t.GetSlot(), slot);
    // Not keeping them, every step begins a table, the same sky or not.
    a.SetKeepSettledTable(false);
    for (std::uint32_t i = 1; i <= 2; ++i) {
        step(later);
        EXPECT_EQ(t.GetSlot(), (slot + i) % 3);
    }
    a.SetKeepSettledTable(true);
    const std::uint32_t kept = t.GetSlot();
    a.SetExposure(2.0f);
    step(later);
    EXPECT_NE(t.GetSlot(), kept);
}

TEST(DrwAtmosphere, DomeColourFactors) {
    CDrwAtmosphere a(16, 8);
    a.SetEnvironment(Day());
    a.SetExposure(50.0f);
    a.Reset();
    const float product = a.GetExposureProduct();
    a.SetExposure(100.0f);
    a.UpdateLighting(a.GetModel());
    const float ratio = a.GetExposureProduct() / product;
    EXPECT_GT(ratio, 1.5f);
    a.SetLinearColour(true);
    std::array<float, 2> f = a.GetDomeColourFactors();
    ExpectRelative(f[0], 4 * ratio, 1e-5);
    ExpectRelative(f[1], 4 * ratio, 1e-5);
    a.SetLinearColour(false);
    f = a.GetDomeColourFactors();
    EXPECT_EQ(f[0], 1.0f);  // never above 1
    a.SetExposure(25.0f);
    a.UpdateLighting(a.GetModel());
    f = a.GetDomeColourFactors();
    ExpectRelative(f[1], std::sqrt(a.GetExposureProduct() / product), 1e-5);
}
