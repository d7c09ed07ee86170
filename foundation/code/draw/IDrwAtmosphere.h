#pragma once

#include <array>

#include "MatVector3.h"

// Two colours of the air: extinction and in-scattering (their meaning depends on the call).
struct SDrwScattering {
    CMatVector3 extinction;   // r, g, b
    CMatVector3 inScattered;  // r, g, b
};

// What drawing code needs of the atmosphere model (`CDrwAtmosphere` of the lighting code implements it): the
// cloud layer's lighting calls, the fog of a point, and the values the render context and the queue steps
// take from it. Main thread.
class IDrwAtmosphere {
public:
    virtual ~IDrwAtmosphere() = default;

    // Sun plus moon light arriving at a point at `altitude` metres whose local up direction is `up`.
    virtual CMatVector3 GetDirectLight(const CMatVector3& up, float altitude) const = 0;
    // For the view direction `direction` (any length): the extinction coefficients per metre and the sky's
    // in-scattered radiance (which already carries the two exposure factors of GetExposureFactors).
    virtual SDrwScattering GetFogAndSkyColour(const CMatVector3& direction) const = 0;
    // Per channel sqrt(channel · the product of the atmosphere's three exposure factors).
    virtual CMatVector3 EncodeColour(const CMatVector3& colour) const = 0;
    // The fog of the eye-relative vector `viewToPoint`: the extinction factor (1 = unfogged) and the
    // in-scattered colour to add, both per channel.
    virtual SDrwScattering GetScattering(const CMatVector3& viewToPoint) const = 0;

    // c0, c1, c2: the optical depth factor at distance d is max(0, (c0 + c1·d + c2·d²)/4).
    virtual std::array<float, 3> GetDistanceCoefficients() const = 0;
    // The two exposure factors the sky's in-scattered colour carries (their product).
    virtual std::array<float, 2> GetExposureFactors() const = 0;
    // The light direction a cloud's brightness is measured against.
    virtual CMatVector3 GetDirection() const = 0;
    virtual float GetLightIntensity() const = 0;
    virtual CMatVector3 GetLightColour() const = 0;

    // What the render context's queue steps read: whether colours are linear, and the intensity base, the
    // intensity and the intensity factor.
    virtual bool IsLinearColour() const = 0;
    virtual float GetIntensityBase() const = 0;
    virtual float GetIntensity() const = 0;
    virtual float GetIntensityFactor() const = 0;
};
