/*
 * Checks the scattering model against the same formulas worked out in double. Tests fill an
 * environment, hand it to the model through SetEnvironment, which recomputes the derived
 * coefficients and lights, and then read those fields or ask for transmittance, direct light and
 * sky radiance. The air mass tables come first because path lengths, transmittance and radiance
 * build on them. Several expectations take the model's own derived values as input, so a wrong
 * coefficient shows up in the coefficient test and not in the radiance one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DrwFastMath.h"
#include "DrwScatteringModel.h"
#include "VisLitEnviroment.h"

namespace {
// The tolerance is a fraction of the expected value: 1350 at 1e-5 allows 0.0135. The floor of
// 1e-30 keeps the bound above zero when the expected value is 0.
void ExpectScatteringRelative(double actual, double expected, double tolerance) {
    EXPECT_NEAR(actual, expected, tolerance * std::max(std::abs(expected), 1e-30)) << "expected " << expected;
}

// Relative air mass by the trapezoid rule over altitude steps of the ray, in double (independent of the
// model's own quadrature).
double AirMass(double mu, double h) {
    const double r = 6400000.0;
    // Distance along the ray to the sphere 50 scale heights up, the positive root of the ray and
    // sphere equation. Straight up it is exactly 50 h, where the density has dropped to e^-50 and
    // the rest of the ray no longer matters.
    const double sMax = -r * mu + std::sqrt(r * r * mu * mu + (r + 50 * h) * (r + 50 * h) - r * r);
    // s = sMax·u², denser near the ground.
    constexpr int kSteps = 200000;
    double sum = 0;
    for (int k = 0; k <= kSteps; ++k) {
        // ds is the derivative of sMax·u² by u. The step width 1/kSteps is left out here and
        // divided out once after the loop.
        const double u = double(k) / kSteps, s = sMax * u * u, ds = 2 * sMax * u;
        // The root is the distance from the planet's centre at s, so subtracting r gives the
        // height that the exponential density needs.
        const double f = std::exp(-(std::sqrt(r * r + 2 * r * mu * s + s * s) - r) / h) * ds;
        sum += (k == 0 || k == kSteps) ? f / 2 : f;
    }
    // Dividing by h turns metres into a ratio to the vertical path, so mu = 1 gives about 1.
    return sum / kSteps / h;
}

// Both lights stand above the horizon, the sun at y = 0.81 and the moon at y = 0.27, so neither is
// faded unless a test lowers it. All other fields keep the environment's defaults.
SVisLitEnviroment Environment() {
    SVisLitEnviroment e;
    e.sunDirection = CMatVector3(0.3f, 0.5f, 0.2f).GetNormalized();
    e.moonDirection = CMatVector3(-0.4f, 0.2f, 0.6f).GetNormalized();
    return e;
}

CMatVector3 Mul(const CMatVector3& a, const CMatVector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
}  // namespace

TEST(DrwScatteringModel, AirMassTables) {
    const auto& rayleigh = CDrwScatteringModel::GetRayleighAirMass();
    const auto& mie = CDrwScatteringModel::GetMieAirMass();
    const struct {
        int i;
        double r, m;
    } known[] = {{0, 34.6118, 91.5356}, {1, 25.3121, 44.5559}, {2, 19.5058, 27.8211}, {64, 1.0, 1.0}};
    for (const auto& k : known) {
        ExpectScatteringRelative(rayleigh[k.i], k.r, 1e-5);
        ExpectScatteringRelative(mie[k.i], k.m, 1e-5);
    }
    // Exact, not approximate: the zenith entry scales the vertical path, which has to come out as
    // 8400 m and 1200 m without rounding.
    EXPECT_EQ(rayleigh[64], 1.0f);
    EXPECT_EQ(mie[64], 1.0f);
    // Entry i belongs to mu = i / 64, so 16 stands for mu = 0.25. The scale heights are 8400 m for
    // Rayleigh and 1200 m for Mie.
    for (int i : {0, 3, 7, 16, 31, 50, 63}) {
        ExpectScatteringRelative(rayleigh[i], AirMass(i / 64.0, 8400), 1e-4);
        ExpectScatteringRelative(mie[i], AirMass(i / 64.0, 1200), 1e-4);
    }
}

TEST(DrwScatteringModel, PathLengths) {
    // At the horizon entry 0; straight up one scale height; between entries linear.
    ExpectScatteringRelative(CDrwScatteringModel::GetRayleighPath(0.0f), 34.6118 * 8400, 1e-5);
    EXPECT_EQ(CDrwScatteringModel::GetRayleighPath(1.0f), 8400.0f);
    // An argument above 1 is held at the zenith entry instead of reading past the table.
    EXPECT_EQ(CDrwScatteringModel::GetMiePath(2.0f), 1200.0f);
    // Half an entry above the horizon lies midway between entries 0 and 1: (91.5356 + 44.5559) / 2
    // = 68.04575, times 1200 m is about 81,655 m.
    ExpectScatteringRelative(CDrwScatteringModel::GetMiePath(0.5f / 64), (91.5356 + 44.5559) / 2 * 1200,
                             1e-5);
    // Below the horizon the path grows by 10,048,000 m per unit of −μ.
    ExpectScatteringRelative(
        CDrwScatteringModel::GetRayleighPath(-0.1f) - CDrwScatteringModel::GetRayleighPath(0.0f), 1004800.0,
        1e-5);
    // The slope is the same for both kinds of path and is not scaled by the scale height: 0.25 ×
    // 10,048,000 = 2,512,000 m.
    ExpectScatteringRelative(CDrwScatteringModel::GetMiePath(-0.25f) - CDrwScatteringModel::GetMiePath(0.0f),
                             2512000.0, 1e-5);
}

TEST(DrwScatteringModel, FastExponentials) {
    // The inputs lie on whole exponents, just beside them and well between them, with both signs.
    // Halving and negating x gives the three channels different fractions, so a mix-up of channels
    // fails too.
    for (float x : {-30.0f, -5.3f, -1.0f, -0.99995f, -1e-5f, 0.0f, 1e-5f, 0.25f, 0.99995f, 1.0f, 3.7f, 12.0001f}) {
        const CMatVector3 r = Exp2Vec3Fast({x, x * 0.5f, -x});
        ExpectScatteringRelative(r.x, std::exp2(double(x)), 1.0 / 4096);
        ExpectScatteringRelative(r.y, std::exp2(double(x) * 0.5), 1.0 / 4096);
        ExpectScatteringRelative(r.z, std::exp2(-double(x)), 1.0 / 4096);
    }
    // Results too small for a float have to become exactly 0, and infinities and NaN have to
    // behave as in the standard function.
    EXPECT_EQ(Exp2Fast(-1000.0f), 0.0f);
    EXPECT_EQ(Exp2Fast(-INFINITY), 0.0f);
    EXPECT_EQ(Exp2Fast(INFINITY), INFINITY);
    EXPECT_TRUE(std::isnan(Exp2Fast(NAN)));
    // The error bound is absolute here, unlike for the exponential, because the logarithm passes
    // through 0 at x = 1, where a relative bound would shrink to nothing.
    for (float x : {1e-30f, 0.00390625f, 0.3f, 0.99654f, 0.9999999f, 1.0f, 1.5f, 3.0f, 1e20f})
        EXPECT_NEAR(Log2Fast(x), std::log2(double(x)), 1.0 / 4096) << x;
    EXPECT_EQ(Log2Fast(0.0f), -INFINITY);
    EXPECT_TRUE(std::isnan(Log2Fast(-1.0f)));
    EXPECT_TRUE(std::isnan(Log2Fast(NAN)));
    const CMatVector3 e = ExpVec3({1.0f, 0.0f, -2.0f});
    EXPECT_FLOAT_EQ(e.x, float(M_E));
    EXPECT_EQ(e.y, 1.0f);
    EXPECT_FLOAT_EQ(e.z, float(std::exp(-2.0)));
}

TEST(DrwScatteringModel, ConstructorDefaults) {
    const CDrwScatteringModel m;
    EXPECT_EQ(m.fogConcentration, 0.5f);
    EXPECT_EQ(m.twilightWidth, 0.012f);
    EXPECT_EQ(m.moonIrradiance, CMatVector3(0.001f, 0.003f, 0.01f));
    EXPECT_EQ(m.sunDirection, CMatVector3(0.993127f, 0.0827606f, 0.0827606f));
    EXPECT_EQ(m.ambientSource, CMatVector3());
    // The scale is a constant over the twilight width, here about 39.67. The constructor's width
    // of 0.012 differs from the 0.007 that the later tests get from a default environment.
    ExpectScatteringRelative(m.derived.twilightScale, 0.4760894 / 0.012, 1e-6);
    // The derived values are computed at construction: a sun above the horizon lights the ground.
    EXPECT_GT(m.totalLight.x, 0.0f);
    EXPECT_EQ(m.dominantDirection, m.sunDirection);
}

TEST(DrwScatteringModel, Coefficients) {
    SVisLitEnviroment e = Environment();
    e.density = 2.0f;
    e.fogConcentration = 0.5f;
    CDrwScatteringModel m;
    m.SetEnvironment(e);
    for (int c = 0; c < 3; ++c) {
        const double w = e.wavelength[c];
        // Rayleigh scattering goes with 1/λ⁴ and with the density. For green at 5.5e-7 m this is
        // 1.278e-5 × 2 = 2.556e-5 per metre.
        ExpectScatteringRelative(m.derived.betaR[c], 1.1692751e-30 / (w * w * w * w) * 2, 1e-5);
        // Haze scales with density and fog concentration and goes with 1/λ² here. For green this
        // gives 2 × 0.5 × 6.525e-5 per metre.
        ExpectScatteringRelative(m.derived.betaM[c], 2 * 0.5 * 5e-19 * std::pow(2 * M_PI / w, 2), 1e-5);
        // 1.442695 is 1 / ln 2. With the factor built in, the optical depth can go straight into a
        // base 2 exponential.
        ExpectScatteringRelative(m.derived.betaR2[c], m.derived.betaR[c] * 1.442695, 1e-6);
    }
    // For green the exponent is 0.2147 + 0.0783 = 0.293, so about 0.746 of the light arrives. The
    // tolerance sits just above the 1/4096 error allowed for the fast exponential.
    ExpectScatteringRelative(m.zenithTransmittance.y,
                             std::exp(-(m.derived.betaR.y * 8400.0 + m.derived.betaM.y * 1200.0)), 3e-4);
    // A grey haze takes green's coefficient in every channel.
    e.fogBlueShift = 0.0f;
    // Changing e alone leaves the derived fields as they were; they follow on the next
    // SetEnvironment.
    m.SetEnvironment(e);
    EXPECT_EQ(m.derived.betaM.x, m.derived.betaM.y);
    EXPECT_EQ(m.derived.betaM.z, m.derived.betaM.y);
    ExpectScatteringRelative(m.derived.betaM.y, 2 * 0.5 * 5e-19 * std::pow(2 * M_PI / 5.5e-7, 2), 1e-5);
}

TEST(DrwScatteringModel, SunAndMoonLight) {
    CDrwScatteringModel m;
    const SVisLitEnviroment e = Environment();
    m.SetEnvironment(e);
    const CMatVector3 tSun = m.GetTransmittance(e.sunDirection.y);
    for (int c = 0; c < 3; ++c) {
        const double exact = std::exp(-(m.derived.betaR[c] * CDrwScatteringModel::GetRayleighPath(e.sunDirection.y) +
                                        m.derived.betaM[c] * CDrwScatteringModel::GetMiePath(e.sunDirection.y)));
        ExpectScatteringRelative(tSun[c], exact, 3e-4);
        ExpectScatteringRelative(m.derived.sunLight[c], tSun[c] * 1350.0,
                                 1e-5);  // above the horizon: no fade
        // The grey light is one number shared by the three channels, the mean of the red and green
        // light at the ground.
        ExpectScatteringRelative(m.derived.sunGrey[c], 0.5 * (tSun.x + tSun.y) * 1350.0, 1e-5);
    }
    // At altitude 0 under the zenith the direct light is the sum of both lights.
    const CMatVector3 direct = m.GetDirectLight({0, 1, 0}, 0.0f);
    for (int c = 0; c < 3; ++c) ExpectScatteringRelative(direct[c], m.totalLight[c], 1e-5);
    // Higher up less air lies in the way.
    EXPECT_GT(m.GetDirectLight({0, 1, 0}, 5000.0f).z, direct.z);

    // Below the horizon the light fades with k = 0.4760894 / twilightWidth.
    SVisLitEnviroment low = e;
    low.sunDirection = CMatVector3(0.9f, -0.01f, 0.0f).GetNormalized();
    m.SetEnvironment(low);
    // The sun's y is -0.0111, so the exponent is -0.0111 × 68.01 = -0.756 and the fade about
    // 0.592. sunGround is the light before this fade, sunLight the light after it.
    const double fade = std::exp2(low.sunDirection.y * 0.4760894 / 0.007);
    ExpectScatteringRelative(m.derived.sunLight.x, m.derived.sunGround.x * fade, 3e-4);
}

TEST(DrwScatteringModel, ZeroTwilightWidthIsAHardCutOff) {
    SVisLitEnviroment e = Environment();
    e.twilightWidth = 0.0f;
    // With width 0 the fade constant would be infinite, and a sun exactly on the horizon would
    // give infinity times 0, which is NaN. That case has to count as up, with full light.
    for (float y : {0.0f, 0.2f}) {
        e.sunDirection = CMatVector3(0.8f, y, 0.0f).GetNormalized();
        CDrwScatteringModel m;
        m.SetEnvironment(e);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(m.derived.sunLight[c], m.derived.sunGround[c]);
        // With the sun at y = 0, the zenith again brings the product of an infinite scale and 0
        // into the sky's fade. The last direction looks along the horizon away from the sun, where
        // the shifted elevation turns negative.
        for (const CMatVector3& d : {CMatVector3(0, 1, 0), CMatVector3(0.9f, 0.1f, 0).GetNormalized(),
                                     CMatVector3(-1, 0, 0)}) {
            const CMatVector3 l = m.GetSkyRadiance(d);
            for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(l[c]));
        }
    }
    e.sunDirection = CMatVector3(0.8f, -0.001f, 0.0f).GetNormalized();
    CDrwScatteringModel m;
    m.SetEnvironment(e);
    EXPECT_EQ(m.derived.sunLight, CMatVector3());
    EXPECT_TRUE(std::isfinite(m.GetSkyRadiance({0, 1, 0}).x));
}

TEST(DrwScatteringModel, DominantLight) {
    SVisLitEnviroment e = Environment();
    CDrwScatteringModel m;
    // No light at all: straight up, weights 0.
    e.sunIrradiance = e.moonIrradiance = {};
    m.SetEnvironment(e);
    EXPECT_EQ(m.dominantDirection, CMatVector3(0, 1, 0));
    EXPECT_EQ(m.sunWeight, 0.0f);
    EXPECT_EQ(m.moonWeight, 0.0f);
    EXPECT_EQ(m.dominantLight, CMatVector3());
    EXPECT_EQ(m.totalLight, CMatVector3());

    // Sun and moon at the same elevation see the same air: the irradiance ratio is the light ratio.
    e.moonDirection = {-e.sunDirection.x, e.sunDirection.y, -e.sunDirection.z};
    // The weights fit |ln ratio| / 4 held at 1: e² gives 0.5, e^4.5 gives 1. At ratio 1 both
    // weights are 0, so the dominant light is black although the total is not, and the tie gives
    // the moon's direction.
    const struct {
        float ratio, ws, wm;
        bool sunDominates;
    } cases[] = {{std::exp(4.5f), 1, 0, true}, {1.0f, 0, 0, false}, {std::exp(2.0f), 0.5f, 0, true},
                 {std::exp(-2.0f), 0, 0.5f, false}, {std::exp(-6.0f), 0, 1, false}};
    for (const auto& c : cases) {
        e.moonIrradiance = {1, 2, 3};
        e.sunIrradiance = e.moonIrradiance * c.ratio;
        m.SetEnvironment(e);
        EXPECT_NEAR(m.sunWeight, c.ws, 1e-5) << c.ratio;
        EXPECT_NEAR(m.moonWeight, c.wm, 1e-5) << c.ratio;
        EXPECT_EQ(m.dominantDirection, c.sunDominates ? e.sunDirection : e.moonDirection) << c.ratio;
        for (int k = 0; k < 3; ++k) {
            ExpectScatteringRelative(
                m.dominantLight[k],
                m.derived.sunLight[k] * m.sunWeight + m.derived.moonLight[k] * m.moonWeight, 1e-5);
            ExpectScatteringRelative(m.totalLight[k], m.derived.sunLight[k] + m.derived.moonLight[k], 1e-5);
        }
    }
}

// The radiance of one channel computed step by step in double from the model's own derived values.
TEST(DrwScatteringModel, SkyRadiance) {
    SVisLitEnviroment e = Environment();
    e.airColor = {1.0f, 0.8f, 0.6f};
    e.fogColor = {0.5f, 1.0f, 1.0f};
    e.fogCoronaSize = 2.0f;
    CDrwScatteringModel m;
    m.SetEnvironment(e);
    // Set on the model itself after SetEnvironment; the sky radiance takes it up without another
    // recomputation.
    m.ambientSource = {0.01f, 0.02f, 0.03f};
    const auto& d = m.derived;
    for (const CMatVector3& dir : {CMatVector3(0, 1, 0), CMatVector3(0.3f, 0.45f, 0.2f).GetNormalized(),
                                   CMatVector3(-0.7f, 0.05f, 0.5f).GetNormalized(), CMatVector3(1, 0, 0)}) {
        const CMatVector3 l = m.GetSkyRadiance(dir);
        const double cs = m.sunDirection.Dot(dir), cm = m.moonDirection.Dot(dir);
        // Blend towards the zenith colour: 0.05 at the horizon, 1 straight up.
        const double v = std::clamp(0.95 * dir.y + 0.05, 0.0, 1.0);
        // Share of the coloured ground light against the grey one: 1 facing the light, 0.6 at
        // right angles, 0.2 facing away.
        const double as = std::clamp(0.4 * cs + 0.6, 0.0, 1.0), am = std::clamp(0.4 * cm + 0.6, 0.0, 1.0);
        // Haze phase function of two forward lobes mixed 0.6 to 0.4, with g1 and g2 written out
        // for the corona size 2 set above. Facing the light, each lobe is 1 / (1 - g)², so the sum
        // is 1.35 + 2.53 = 3.88.
        auto pm = [&](double c) {
            const double g1 = 1 / 3.0, g2 = 1 / 1.66;
            return 0.6 * (1 - g1) / std::pow(1 + g1 * g1 - 2 * g1 * c, 1.5) +
                   0.4 * (1 - g2) / std::pow(1 + g2 * g2 - 2 * g2 * c, 1.5);
        };
        const double k = 0.4760894 / 0.007;
        for (int c = 0; c < 3; ++c) {
            const double tauR = d.betaR[c] * 1.442695 * CDrwScatteringModel::GetRayleighPath(dir.y);
            const double tauM = d.betaM[c] * 1.442695 * CDrwScatteringModel::GetMiePath(dir.y);
            // Shift of the light's elevation over the distance 1/β at which the air is typically
            // seen, from the planet's curvature. With a total β of 1e-4 per metre, looking level
            // reaches 10 km and q is 0.0016; straight up it is 0.
            const double q = std::sqrt(1 - double(dir.y) * dir.y) / (6400000.0 * (d.betaR[c] + d.betaM[c]));
            // Capping the exponent at 0 holds the fade at 1 while the light is above the shifted
            // horizon.
            const double sSun = std::exp2(std::min(k * (m.sunDirection.y + cs * q), 0.0));
            const double sMoon = std::exp2(std::min(k * (m.moonDirection.y + cm * q), 0.0));
            const double cSun = (1 - v) * (as * d.sunGround[c] + (1 - as) * d.sunGrey[c]) + v * d.sunRayleighGrey[c];
            const double cMoon =
                (1 - v) * (am * d.moonGround[c] + (1 - am) * d.moonGrey[c]) + v * d.moonRayleighGrey[c];
            // The Rayleigh phase is 1.5 along the light's axis and 0.75 across it. The ambient
            // source joins before the tint, so airColor colours it as well.
            const double lr = (sSun * cSun * 0.75 * (1 + cs * cs) + sMoon * cMoon * 0.75 * (1 + cm * cm) +
                               m.ambientSource[c]) * e.airColor[c];
            // Haze takes the ground light directly, without the grey and zenith blends used for
            // air.
            const double lm = (sSun * d.sunGround[c] * pm(cs) + sMoon * d.moonGround[c] * pm(cm) +
                               m.ambientSource[c]) * e.fogColor[c];
            // Mean of air and haze light weighted by optical depth, times the share the path
            // scatters. Depths of 1 and 1 give 1 - 2^-2 = 0.75 of the plain mean.
            const double expected = (1 - std::exp2(-(tauR + tauM))) * (tauR * lr + tauM * lm) / (tauR + tauM);
            ExpectScatteringRelative(l[c], expected, 1e-3);
        }
    }
}

TEST(DrwScatteringModel, Interpolate) {
    SVisLitEnviroment a = Environment(), b = Environment();
    a.density = 1.0f, b.density = 4.0f;                          // geometric
    a.fogBlueShift = 0.0f, b.fogBlueShift = 1.0f;                // linear
    // Irradiance blends geometrically as well: the middle of 100 and 400 is 200, where a linear
    // blend would give 250.
    a.sunIrradiance = {100, 100, 100}, b.sunIrradiance = {400, 400, 400};
    a.twilightWidth = 0.01f, b.twilightWidth = 0.03f;
    a.sunDirection = {1, 0, 0}, b.sunDirection = {0, 1, 0};
    CDrwScatteringModel older, newer;
    older.SetEnvironment(a);
    newer.SetEnvironment(b);
    // Given to one end so that the check below can tell that the ambient source is not carried
    // into the blend.
    older.ambientSource = {1, 1, 1};
    const CDrwScatteringModel m = CDrwScatteringModel::Interpolate(older, newer, 0.5f);
    EXPECT_FLOAT_EQ(m.density, 2.0f);
    EXPECT_FLOAT_EQ(m.fogBlueShift, 0.5f);
    EXPECT_FLOAT_EQ(m.sunIrradiance.y, 200.0f);
    EXPECT_FLOAT_EQ(m.twilightWidth, 0.02f);
    EXPECT_NEAR(m.sunDirection.x, std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(m.sunDirection.y, std::sqrt(0.5), 1e-6);
    EXPECT_EQ(m.ambientSource, CMatVector3());
    // The derived values follow the blended inputs.
    SVisLitEnviroment mid = a;
    mid.density = 2.0f, mid.fogBlueShift = 0.5f, mid.sunIrradiance = {200, 200, 200}, mid.twilightWidth = 0.02f;
    // Taken from the blended model so that both sides start from the same direction and the
    // comparison concerns the derived values alone.
    mid.sunDirection = m.sunDirection;
    CDrwScatteringModel direct;
    direct.SetEnvironment(mid);
    for (int c = 0; c < 3; ++c)
        ExpectScatteringRelative(m.derived.sunLight[c], direct.derived.sunLight[c], 1e-5);
    // The ends give the models themselves.
    const CDrwScatteringModel end = CDrwScatteringModel::Interpolate(older, newer, 1.0f);
    EXPECT_EQ(end.sunDirection, newer.sunDirection);
    EXPECT_FLOAT_EQ(end.density, 4.0f);
    (void)Mul;
}
