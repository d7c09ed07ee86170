#pragma once

#include "MatVector3.h"

// The numbers that decide how the world is lit (54 words: 53 floats and one flag), the record the
// visualisation root keeps three of (`CVisMain::SLitEnviroment`). The first 29 values (wavelengths to moon
// direction) feed the scattering model; the 15 from dayVisionThreshold to ignoreHDRExponents form the
// adaptation block the atmosphere copies. Fields marked G blend geometrically between weathers, L linearly.
// Plain value type; copied as a whole.
struct SVisLitEnviroment {
    // Input block of the scattering model.
    CMatVector3 wavelength{7.0e-7f, 5.5e-7f, 4.0e-7f};  // G, metres
    float density = 1.0f;                              // G
    float fogConcentration = 1.0f;                     // G
    float fogBlueShift = 1.0f;                         // L
    float fogCoronaSize = 1.0f;                        // G
    CMatVector3 airColor{1.0f, 1.0f, 1.0f};            // L
    CMatVector3 fogColor{1.0f, 1.0f, 1.0f};            // L
    float twilightWidth = 0.007f;                      // L
    CMatVector3 sunIrradiance{1350.0f, 1350.0f, 1350.0f};  // G
    CMatVector3 moonIrradiance{0.0002f, 0.0006f, 0.002f};  // G
    CMatVector3 starIrradiance{3.0e-6f, 3.0e-6f, 3.0e-6f}; // G
    CMatVector3 sunDirection{0.0f, 1.0f, 0.0f};   // computed from the day time
    CMatVector3 moonDirection{0.0f, -1.0f, 0.0f};  // computed from the day time

    // Adaptation block (all G except the last two floats and the flag). The files are expected to set the
    // exposure targets and the flag; until they do, the atmosphere's own defaults stand.
    float dayVisionThreshold = 0.1f;
    float daySkyModifier = 1.0f;
    float dayAmbientModifier = 1.0f;
    float dayDirectModifier = 1.0f;
    float daySpare = 1.0f;
    float dayExposureTarget = 1.0f;
    float nightVisionThreshold = 0.0001f;
    float nightSkyModifier = 0.01f;
    float nightAmbientModifier = 0.3f;
    float nightDirectModifier = 0.3f;
    float nightSpare = 1.0f;
    float nightExposureTarget = 0.1f;
    float ambientInfluence = 0.3f;    // L
    float incidenceAtHorizon = 0.15f;  // L
    bool ignoreHDRExponents = false;   // kept from the environment being left

    CMatVector3 albedo{0.3f, 0.3f, 0.3f};        // L
    float windStrength = 0.4f;                    // L, for the trees
    CMatVector3 windDirection{0.5f, 0.0f, 0.5f};  // L
    CMatVector3 fogCoordinates{0.0f, 0.0f, 0.3f};  // L: k0, k1, k2 of the ground-fog optical depth

    bool operator==(const SVisLitEnviroment&) const = default;

    // Weather-blend weighting: every G field to the power `factor`, every L field times `factor`, both
    // directions zero, the flag kept.
    SVisLitEnviroment Scale(float factor) const;
    // Weather-blend sum: G fields multiplied, L fields added, directions zero, the flag of *this.
    SVisLitEnviroment Combine(const SVisLitEnviroment& other) const;
    // this·(1 − g) ⊕ other·g: geometric interpolation of the G fields, linear of the L fields.
    SVisLitEnviroment Blend(const SVisLitEnviroment& other, float g) const;
};
