#pragma once

#include <array>

#include "MatVector3.h"

// Extinction and in-scattered light of the air between the viewer and a point.
struct SDrwScattering {
    CMatVector3 extinction;   // per-channel extinction coefficients r, g, b
    CMatVector3 inScattered;  // in-scattered colour r, g, b for that view direction
};

// What the sky's cloud lighting needs of the atmosphere model (`CDrwAtmosphere` of the lighting code, which
// implements it). The calls and values below are all the cloud layer reads; how they are computed is the
// atmosphere's own business. Main thread.
class IDrwAtmosphere {
public:
    virtual ~IDrwAtmosphere() = default;

    // The light arriving at a cloud of `height` from the unit `direction`.
    virtual CMatVector3 GetLight(const CMatVector3& direction, float height) const = 0;
    // Extinction and in-scattering along `viewToPoint`, the vector from the viewer to a point.
    virtual SDrwScattering GetScattering(const CMatVector3& viewToPoint) const = 0;
    // Per channel sqrt(channel · the product of the atmosphere's three exposure factors).
    virtual CMatVector3 ToneMap(const CMatVector3& colour) const = 0;

    // c0, c1, c2: the optical depth factor at distance d is max(0, (c0 + c1·d + c2·d²)/4).
    virtual std::array<float, 3> GetDistanceCoefficients() const = 0;
    // The two exposure factors the in-scattered colour is divided by (their product).
    virtual std::array<float, 2> GetExposureFactors() const = 0;
    // The light direction a cloud's brightness is measured against.
    virtual CMatVector3 GetDirection() const = 0;
    virtual float GetLightIntensity() const = 0;
    virtual CMatVector3 GetLightColour() const = 0;
};

// Stands in until the lighting code provides the atmosphere: clear air (no extinction, no in-scattering)
// under white light of intensity 1 from straight above; exposure factors 1, so the tone map is a plain
// per-channel square root (negative channels give 0).
class CDrwNullAtmosphere final : public IDrwAtmosphere {
public:
    CMatVector3 GetLight(const CMatVector3& direction, float height) const override;
    SDrwScattering GetScattering(const CMatVector3& viewToPoint) const override;
    CMatVector3 ToneMap(const CMatVector3& colour) const override;
    std::array<float, 3> GetDistanceCoefficients() const override { return {0.0f, 0.0f, 0.0f}; }
    std::array<float, 2> GetExposureFactors() const override { return {1.0f, 1.0f}; }
    CMatVector3 GetDirection() const override { return {0.0f, 1.0f, 0.0f}; }
    float GetLightIntensity() const override { return 1.0f; }
    CMatVector3 GetLightColour() const override { return {1.0f, 1.0f, 1.0f}; }
};
