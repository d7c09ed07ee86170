/*
 * Blends two lighting records field by field. One visitor lists the floats with their blend kind,
 * Zip applies an operation to matching pairs, and Scale and Combine supply the operations that
 * Blend chains together. Directions come out as zero, so they have to be set again after a blend.
 */
#include "VisLitEnviroment.h"

#include <cmath>

namespace {
enum class EBlend { kGeometric, kLinear, kDirection };

// Visits every float of the record with its blend kind, in the record's order.
template <class Record, class Fn>
void ForEachFloat(Record& r, Fn&& fn) {
    auto vec = [&](auto& v, EBlend kind) {
        fn(v.x, kind), fn(v.y, kind), fn(v.z, kind);
    };
    constexpr EBlend G = EBlend::kGeometric, L = EBlend::kLinear, D = EBlend::kDirection;
    vec(r.wavelength, G);
    fn(r.density, G), fn(r.fogConcentration, G), fn(r.fogBlueShift, L), fn(r.fogCoronaSize, G);
    vec(r.airColor, L), vec(r.fogColor, L);
    fn(r.twilightWidth, L);
    vec(r.sunIrradiance, G), vec(r.moonIrradiance, G), vec(r.starIrradiance, G);
    vec(r.sunDirection, D), vec(r.moonDirection, D);
    fn(r.dayVisionThreshold, G), fn(r.daySkyModifier, G), fn(r.dayAmbientModifier, G);
    fn(r.dayDirectModifier, G), fn(r.daySpare, G), fn(r.dayExposureTarget, G);
    fn(r.nightVisionThreshold, G), fn(r.nightSkyModifier, G), fn(r.nightAmbientModifier, G);
    fn(r.nightDirectModifier, G), fn(r.nightSpare, G), fn(r.nightExposureTarget, G);
    fn(r.ambientInfluence, L), fn(r.incidenceAtHorizon, L);
    vec(r.albedo, L);
    fn(r.windStrength, L);
    vec(r.windDirection, L), vec(r.fogCoordinates, L);
}

// Applies `op(kind, a, b)` field by field into a copy of `a`.
template <class Op>
SVisLitEnviroment Zip(const SVisLitEnviroment& a, const SVisLitEnviroment& b, Op&& op) {
    SVisLitEnviroment out = a;
    // The size must equal the number of floats ForEachFloat visits; a field added there needs all
    // three arrays enlarged. One visitor fills both pointer lists, so index i means the same field
    // in each.
    float* outFields[53];
    const float* bFields[53];
    EBlend kinds[53];
    int n = 0;
    ForEachFloat(out, [&](float& f, EBlend kind) { kinds[n] = kind, outFields[n++] = &f; });
    n = 0;
    ForEachFloat(b, [&](const float& f, EBlend) { bFields[n++] = &f; });
    for (int i = 0; i < n; ++i) *outFields[i] = op(kinds[i], *outFields[i], *bFields[i]);
    return out;
}
}  // namespace

SVisLitEnviroment SVisLitEnviroment::Scale(float factor) const {
    return Zip(*this, *this, [factor](EBlend kind, float a, float) {
        switch (kind) {
        // A weight of 0 gives 1, the neutral factor for the product in Combine. Negative values
        // have no real fractional power.
        case EBlend::kGeometric: return std::pow(a, factor);
        case EBlend::kLinear: return a * factor;
        default: return 0.0f;
        }
    });
}

SVisLitEnviroment SVisLitEnviroment::Combine(const SVisLitEnviroment& other) const {
    return Zip(*this, other, [](EBlend kind, float a, float b) {
        switch (kind) {
        case EBlend::kGeometric: return a * b;
        case EBlend::kLinear: return a + b;
        default: return 0.0f;
        }
    });
}

// With g = 0.5, values 4 and 9 give 2 · 3 = 6 in a geometric field and 2 + 4.5 = 6.5 in a linear
// one.
SVisLitEnviroment SVisLitEnviroment::Blend(const SVisLitEnviroment& other, float g) const {
    return Scale(1.0f - g).Combine(other.Scale(g));
}
