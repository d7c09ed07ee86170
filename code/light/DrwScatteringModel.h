#pragma once

#include <array>

#include "MatVector3.h"

struct SVisLitEnviroment;

// Componentwise e^x (exact).
CMatVector3 ExpVec3(const CMatVector3& v);
// Componentwise Exp2Fast (DrwFastMath.h).
CMatVector3 Exp2Vec3Fast(const CMatVector3& v);

// Single-scattering sky over a planet of radius 6,400,000 m with an exponential Rayleigh atmosphere (scale
// height 8400 m) and an exponential Mie haze (1200 m), from the scattering inputs of a lit environment. Gives
// the scattering coefficients, the transmittance along a ray, the sun and moon light at the ground, the
// dominant light and the in-scattered radiance of any direction. Air masses come from two 65-entry tables,
// exponentials from a base-2 table. Plain value type; copying copies every value.
class CDrwScatteringModel {
public:
    static constexpr float kPlanetRadius = 6400000.0f;
    static constexpr float kRayleighHeight = 8400.0f;
    static constexpr float kMieHeight = 1200.0f;
    static constexpr int kAirMassEntries = 65;

    // The model's own defaults (not the environment's), then SetEnvironment on them.
    CDrwScatteringModel();

    // Copies the 29 scattering inputs of `environment` and recomputes every derived value. A twilightWidth
    // not above 0 makes the fade of a body below the horizon a hard cut-off.
    void SetEnvironment(const SVisLitEnviroment& environment);

    // Transmittance of the whole atmosphere along a ray from the ground with sine of elevation `mu`.
    CMatVector3 GetTransmittance(float mu) const;
    // In-scattered radiance arriving from the unit `direction` (y up).
    CMatVector3 GetSkyRadiance(const CMatVector3& direction) const;
    // Sun plus moon light at `altitude` metres where the local up direction is `up`.
    CMatVector3 GetDirectLight(const CMatVector3& up, float altitude) const;
    // The model between `older` and `newer` (`t` the weight of newer): geometric for wavelengths, densities,
    // corona size and irradiances, linear for the rest, directions blended and normalised; ambient source 0.
    static CDrwScatteringModel Interpolate(const CDrwScatteringModel& older, const CDrwScatteringModel& newer,
                                           float t);

    // Optical path length in metres (air mass × scale height) for sine of elevation `mu`.
    static float GetRayleighPath(float mu);
    static float GetMiePath(float mu);
    // Relative air-mass tables (entry i for mu = i/64), constants computed once.
    static const std::array<float, kAirMassEntries>& GetRayleighAirMass();
    static const std::array<float, kAirMassEntries>& GetMieAirMass();

    // Inputs.
    CMatVector3 wavelength;
    float density = 0, fogConcentration = 0, fogBlueShift = 0, fogCoronaSize = 0;
    CMatVector3 airColor, fogColor;
    float twilightWidth = 0;
    CMatVector3 sunIrradiance, moonIrradiance, starIrradiance;
    CMatVector3 sunDirection, moonDirection;

    // Derived.
    CMatVector3 totalLight, dominantLight, dominantDirection, zenithTransmittance;
    CMatVector3 ambientSource;  // extra source radiance of the sky, set by the lighting
    float sunWeight = 0, moonWeight = 0;

    struct SDerived {
        CMatVector3 betaR, betaM, betaR2, betaM2;
        CMatVector3 sunGround, sunRayleighGrey, sunGrey, sunLight;
        CMatVector3 moonGround, moonRayleighGrey, moonGrey, moonLight;
        CMatVector3 starGround;
        float twilightScale = 0;  // k; infinite for a hard cut-off
    } derived;

private:
    void Recompute();
    // 2^(min(k·x, 0)): 1 at and above the horizon, fading below it.
    float Fade(float x) const;
};
