/*
 * Computes the colour and brightness of the sky, sun and moon from a set of atmosphere inputs. The
 * constructor, SetEnvironment and Interpolate each fill the inputs and then call Recompute, which
 * turns them into scattering coefficients, attenuated body light and the dominant light. The const
 * queries combine those cached values with path lengths read from two air-mass tables, so a
 * changed input field has no consistent effect until Recompute has run again. The ambient source
 * is the exception: GetSkyRadiance reads it directly and Recompute leaves it alone.
 */
#include "DrwScatteringModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "DrwFastMath.h"
#include "VisLitEnviroment.h"

namespace {
// log2(e), which lets a base-2 exponential stand in for e^x: an optical depth of 1 becomes
// 1.442695, and 2^-1.442695 is about 0.368, or e^-1.
constexpr float kLog2E = 1.442695f;

using AirMassTable = std::array<float, CDrwScatteringModel::kAirMassEntries>;

// m(mu) = (1/H) ∫0^∞ exp(−(sqrt(R² + 2Rμs + s²) − R)/H) ds by Simpson's rule up to 40 scale heights.
AirMassTable MakeAirMass(double h) {
    const double r = CDrwScatteringModel::kPlanetRadius;
    AirMassTable table{};
    for (int i = 0; i < CDrwScatteringModel::kAirMassEntries; ++i) {
        const double mu = i / 64.0;
        const double top = r + 40.0 * h;
        // Distance at which the ray leaves the sphere 40 scale heights up, the positive root of s²
        // + 2·r·mu·s + r² = top².
        const double sMax = -r * mu + std::sqrt(r * r * mu * mu + top * top - r * r);
        constexpr int kSteps = 4096;
        const double step = sMax / kSteps;
        auto f = [&](double s) { return std::exp(-(std::sqrt(r * r + 2 * r * mu * s + s * s) - r) / h); };
        double sum = f(0) + f(sMax);
        // Simpson weights alternate 4, 2, 4 between the two end points, which needs an even
        // kSteps.
        for (int k = 1; k < kSteps; ++k) sum += (k % 2 ? 4.0 : 2.0) * f(k * step);
        table[i] = float(sum * step / 3.0 / h);
    }
    // Pins the vertical entry to exactly 1, removing the integration error, so that Path meets its
    // constant h at mu = 1 without a step.
    table[64] = 1.0f;
    return table;
}

// Interpolates between table entries: mu = 0.3 gives x = 19.2, so 0.8 of entry 19 plus 0.2 of
// entry 20. Below the horizon x is negative and the path grows linearly from the horizon value, by
// 100,480 m at mu = -0.01. The early returns keep both indices within 0 to 64.
float Path(float mu, const AirMassTable& table, float h) {
    const float x = 64.0f * mu;
    if (x < 0.0f) return table[0] * h - x * 157000.0f;
    if (x >= 64.0f) return h;
    const float fl = std::floor(x);
    const float f = x - fl;
    const int i0 = int(fl);
    const int i1 = int(std::ceil(x));
    return ((1.0f - f) * table[i0] + f * table[i1]) * h;
}

CMatVector3 Mul(const CMatVector3& a, const CMatVector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

CMatVector3 Pow(const CMatVector3& a, float e) { return {std::pow(a.x, e), std::pow(a.y, e), std::pow(a.z, e)}; }

// Blends by ratio, not difference: halfway between 1 and 4 is 2. Inputs must not be negative,
// since a fractional power of a negative number is NaN.
float Geometric(float older, float newer, float t) { return std::pow(older, 1.0f - t) * std::pow(newer, t); }
CMatVector3 Geometric(const CMatVector3& older, const CMatVector3& newer, float t) {
    return Mul(Pow(older, 1.0f - t), Pow(newer, t));
}
template <class T>
T Linear(const T& older, const T& newer, float t) {
    return older * (1.0f - t) + newer * t;
}

// Opposite directions blend to nothing halfway: the newer one is taken then, never a NaN.
CMatVector3 BlendDirection(const CMatVector3& older, const CMatVector3& newer, float t) {
    const CMatVector3 blended = Linear(older, newer, t);
    return blended.LengthSquared() > 0.0f ? blended.GetNormalized() : newer;
}

// Forward-peaked haze lobe for the cosine c between view and light. With g = 0.5 it gives 4
// towards the light and about 0.15 away from it; g = 0 gives 1 in all directions.
float MiePhaseLobe(float g, float c) {
    const float base = 1.0f + g * g - 2.0f * g * c;
    return (1.0f - g) / (base * std::sqrt(base));
}
}  // namespace

CMatVector3 ExpVec3(const CMatVector3& v) { return {std::exp(v.x), std::exp(v.y), std::exp(v.z)}; }

CMatVector3 Exp2Vec3Fast(const CMatVector3& v) { return {Exp2Fast(v.x), Exp2Fast(v.y), Exp2Fast(v.z)}; }

const AirMassTable& CDrwScatteringModel::GetRayleighAirMass() {
    // Built on the first call and shared by all models; the language makes this initialisation
    // happen once even with concurrent callers.
    static const AirMassTable table = MakeAirMass(kRayleighHeight);
    return table;
}

const AirMassTable& CDrwScatteringModel::GetMieAirMass() {
    static const AirMassTable table = MakeAirMass(kMieHeight);
    return table;
}

float CDrwScatteringModel::GetRayleighPath(float mu) { return Path(mu, GetRayleighAirMass(), kRayleighHeight); }

float CDrwScatteringModel::GetMiePath(float mu) { return Path(mu, GetMieAirMass(), kMieHeight); }

CDrwScatteringModel::CDrwScatteringModel() {
    wavelength = {7.0e-7f, 5.5e-7f, 4.0e-7f};
    density = 1.0f;
    fogConcentration = 0.5f;
    fogBlueShift = 1.0f;
    fogCoronaSize = 1.0f;
    airColor = fogColor = {1.0f, 1.0f, 1.0f};
    twilightWidth = 0.012f;
    sunIrradiance = {1350.0f, 1350.0f, 1350.0f};
    moonIrradiance = {0.001f, 0.003f, 0.01f};
    starIrradiance = {1.0e-6f, 1.0e-6f, 1.0e-6f};
    sunDirection = {0.993127f, 0.0827606f, 0.0827606f};
    moonDirection = {-0.218218f, 0.436436f, 0.872872f};
    Recompute();
}

// Leaves ambientSource as it was, so a value set earlier survives a change of environment.
void CDrwScatteringModel::SetEnvironment(const SVisLitEnviroment& e) {
    wavelength = e.wavelength;
    density = e.density;
    fogConcentration = e.fogConcentration;
    fogBlueShift = e.fogBlueShift;
    fogCoronaSize = e.fogCoronaSize;
    airColor = e.airColor;
    fogColor = e.fogColor;
    twilightWidth = e.twilightWidth;
    sunIrradiance = e.sunIrradiance;
    moonIrradiance = e.moonIrradiance;
    starIrradiance = e.starIrradiance;
    sunDirection = e.sunDirection;
    moonDirection = e.moonDirection;
    Recompute();
}

float CDrwScatteringModel::Fade(float x) const {
    if (x >= 0.0f) return 1.0f;
    // Handled before the multiplication so that an infinite scale never reaches Exp2Fast.
    if (std::isinf(derived.twilightScale)) return 0.0f;
    return Exp2Fast(x * derived.twilightScale);
}

void CDrwScatteringModel::Recompute() {
    SDerived& d = derived;
    for (int c = 0; c < 3; ++c) {
        const float w = wavelength[c];
        // Rayleigh scattering goes with 1/wavelength⁴, so 400 nm scatters about 9.4 times as
        // strongly as 700 nm.
        d.betaR[c] = 1.1692751e-30f / (w * w * w * w) * density;
        const float k = 2.0f * float(M_PI) / w;
        d.betaM[c] = density * fogConcentration * 5.0e-19f * k * k;
    }
    const float green = d.betaM.y;
    // A shift of 1 keeps the haze's wavelength dependence, 0 gives all channels the green
    // coefficient, making the haze neutral.
    for (int c = 0; c < 3; ++c) d.betaM[c] = fogBlueShift * d.betaM[c] + (1.0f - fogBlueShift) * green;
    d.betaR2 = d.betaR * kLog2E;
    d.betaM2 = d.betaM * kLog2E;
    // A width not above 0 is the limit of an ever narrower fade: a hard cut-off at the horizon.
    d.twilightScale = twilightWidth > 0.0f ? 0.4760894f / twilightWidth : std::numeric_limits<float>::infinity();

    const float dRsun = GetRayleighPath(sunDirection.y), dMsun = GetMiePath(sunDirection.y);
    const float dRmoon = GetRayleighPath(moonDirection.y), dMmoon = GetMiePath(moonDirection.y);
    zenithTransmittance = Exp2Vec3Fast(-(d.betaR2 * kRayleighHeight + d.betaM2 * kMieHeight));
    const CMatVector3 tSun = Exp2Vec3Fast(-(d.betaR2 * dRsun + d.betaM2 * dMsun));
    const CMatVector3 tMoon = Exp2Vec3Fast(-(d.betaR2 * dRmoon + d.betaM2 * dMmoon));
    const CMatVector3 trSun = Exp2Vec3Fast(-(d.betaR2 * dRsun));
    const CMatVector3 trMoon = Exp2Vec3Fast(-(d.betaR2 * dRmoon));
    // Fade reads twilightScale, so that must be set before this line.
    const float fSun = Fade(sunDirection.y), fMoon = Fade(moonDirection.y);

    d.sunGround = Mul(tSun, sunIrradiance);
    d.sunRayleighGrey = sunIrradiance * (0.5f * (trSun.x + trSun.y));
    d.sunGrey = sunIrradiance * (0.5f * (tSun.x + tSun.y));
    d.moonGround = Mul(tMoon, moonIrradiance);
    d.moonRayleighGrey = moonIrradiance * (0.5f * (trMoon.x + trMoon.y));
    d.moonGrey = moonIrradiance * (0.5f * (tMoon.x + tMoon.y));
    d.starGround = Mul(zenithTransmittance, starIrradiance);
    // Only sunLight and moonLight carry the fade. The ground values stay unfaded because
    // GetSkyRadiance applies its own fade per direction and channel.
    d.sunLight = d.sunGround * fSun;
    d.moonLight = d.moonGround * fMoon;

    const float sunLength = d.sunLight.Length(), moonLength = d.moonLight.Length();
    // With both lights at zero the logarithms below would subtract to NaN. A single zero is
    // harmless: the infinite result clamps to 0 or 1.
    if (sunLength <= 0.0f && moonLength <= 0.0f) {
        sunWeight = moonWeight = 0.0f;
        dominantLight = {};
        dominantDirection = {0.0f, 1.0f, 0.0f};
        totalLight = {};
        return;
    }
    // A quarter of the natural log of the brightness ratio: a sun 10 times as bright as the moon
    // gets weight 0.58, and full weight from about 55 times. At most one weight is above 0, and
    // equal lights give a black dominantLight.
    const float w = (std::log(sunLength) - std::log(moonLength)) * 0.25f;
    sunWeight = std::clamp(w, 0.0f, 1.0f);
    moonWeight = std::clamp(-w, 0.0f, 1.0f);
    dominantLight = d.sunLight * sunWeight + d.moonLight * moonWeight;
    dominantDirection = sunWeight > moonWeight ? sunDirection : moonDirection;
    totalLight = d.sunLight + d.moonLight;
}

CMatVector3 CDrwScatteringModel::GetTransmittance(float mu) const {
    return Exp2Vec3Fast(-(derived.betaR2 * GetRayleighPath(mu) + derived.betaM2 * GetMiePath(mu)));
}

CMatVector3 CDrwScatteringModel::GetSkyRadiance(const CMatVector3& dir) const {
    const SDerived& d = derived;
    const float cs = sunDirection.Dot(dir), cm = moonDirection.Dot(dir);
    const CMatVector3 tauR = d.betaR2 * GetRayleighPath(dir.y);
    const CMatVector3 tauM = d.betaM2 * GetMiePath(dir.y);
    const CMatVector3 view = Exp2Vec3Fast(-(tauR + tauM));
    // Horizontal part of the direction divided by the planet radius (1.5625e-7 = 1/6,400,000); the
    // max guards the root against rounding.
    const float sideways = std::sqrt(std::max(0.0f, 1.0f - dir.y * dir.y)) * 1.5625e-7f;

    const float v = std::clamp(0.95f * dir.y + 0.05f, 0.0f, 1.0f);
    // Light colour runs from fully tinted when facing the body to 0.2 tinted, 0.8 grey when facing
    // away.
    const float as = std::clamp(0.4f * cs + 0.6f, 0.0f, 1.0f);
    const float am = std::clamp(0.4f * cm + 0.6f, 0.0f, 1.0f);
    const CMatVector3 cSun = (d.sunGround * as + d.sunGrey * (1.0f - as)) * (1.0f - v) + d.sunRayleighGrey * v;
    const CMatVector3 cMoon =
        (d.moonGround * am + d.moonGrey * (1.0f - am)) * (1.0f - v) + d.moonRayleighGrey * v;

    const float prSun = 0.75f * (1.0f + cs * cs), prMoon = 0.75f * (1.0f + cm * cm);
    // A larger corona size lowers g and widens the glow: size 1 gives 0.5 for the broad lobe and
    // about 0.75 for the tight one.
    const float g1 = 1.0f / (1.0f + fogCoronaSize), g2 = 1.0f / (1.0f + 0.33f * fogCoronaSize);
    const float pmSun = 0.6f * MiePhaseLobe(g1, cs) + 0.4f * MiePhaseLobe(g2, cs);
    const float pmMoon = 0.6f * MiePhaseLobe(g1, cm) + 0.4f * MiePhaseLobe(g2, cm);

    CMatVector3 result;
    for (int c = 0; c < 3; ++c) {
        const float beta = d.betaR[c] + d.betaM[c];
        // 1/beta is the mean scattering distance, and q the angle the local vertical turns over
        // it. Looking towards a set sun therefore raises its effective elevation and delays the
        // fade; q is about 0.0034 for green at the horizon with the default inputs.
        const float q = beta > 0.0f ? sideways / beta : 0.0f;
        const float sSun = Fade(sunDirection.y + cs * q), sMoon = Fade(moonDirection.y + cm * q);
        const float lr = (sSun * cSun[c] * prSun + sMoon * cMoon[c] * prMoon + ambientSource[c]) * airColor[c];
        const float lm =
            (sSun * d.sunGround[c] * pmSun + sMoon * d.moonGround[c] * pmMoon + ambientSource[c]) * fogColor[c];
        // The total depth weights the air and haze sources into a mean, which is then scaled by
        // the share of light not transmitted.
        const float tau = tauR[c] + tauM[c];
        // Without air there is nothing to scatter.
        result[c] = tau > 0.0f ? (1.0f - view[c]) * (tauR[c] * lr + tauM[c] * lm) / tau : 0.0f;
    }
    return result;
}

CMatVector3 CDrwScatteringModel::GetDirectLight(const CMatVector3& up, float altitude) const {
    // Altitude pulls the sine of elevation towards 1 and so shortens the path: at 64,000 m f is
    // about 0.99, and a body on the horizon counts as 0.0099.
    const float f = 1.0f / (altitude * 1.5625e-7f + 1.0f);
    const float mus = sunDirection.Dot(up) * f + (1.0f - f);
    const float mum = moonDirection.Dot(up) * f + (1.0f - f);
    const SDerived& d = derived;
    const CMatVector3 tSun = Exp2Vec3Fast(-(d.betaR2 * GetRayleighPath(mus) + d.betaM2 * GetMiePath(mus)));
    const CMatVector3 tMoon = Exp2Vec3Fast(-(d.betaR2 * GetRayleighPath(mum) + d.betaM2 * GetMiePath(mum)));
    return Mul(tSun, sunIrradiance) * Fade(sunDirection.y) + Mul(tMoon, moonIrradiance) * Fade(moonDirection.y);
}

CDrwScatteringModel CDrwScatteringModel::Interpolate(const CDrwScatteringModel& older,
                                                     const CDrwScatteringModel& newer, float t) {
    CDrwScatteringModel m = older;
    m.wavelength = Geometric(older.wavelength, newer.wavelength, t);
    m.density = Geometric(older.density, newer.density, t);
    m.fogConcentration = Geometric(older.fogConcentration, newer.fogConcentration, t);
    m.fogCoronaSize = Geometric(older.fogCoronaSize, newer.fogCoronaSize, t);
    m.sunIrradiance = Geometric(older.sunIrradiance, newer.sunIrradiance, t);
    m.moonIrradiance = Geometric(older.moonIrradiance, newer.moonIrradiance, t);
    m.starIrradiance = Geometric(older.starIrradiance, newer.starIrradiance, t);
    m.fogBlueShift = Linear(older.fogBlueShift, newer.fogBlueShift, t);
    m.airColor = Linear(older.airColor, newer.airColor, t);
    m.fogColor = Linear(older.fogColor, newer.fogColor, t);
    m.twilightWidth = Linear(older.twilightWidth, newer.twilightWidth, t);
    m.sunDirection = BlendDirection(older.sunDirection, newer.sunDirection, t);
    m.moonDirection = BlendDirection(older.moonDirection, newer.moonDirection, t);
    m.ambientSource = {};
    // Derived values are rebuilt from the blended inputs, not blended themselves; until this call
    // m still holds those of older.
    m.Recompute();
    return m;
}
