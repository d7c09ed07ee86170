/*
 * Answers the atmosphere's colour calls with neutral values, so that code drawing through the
 * interface needs no model of the air.
 */
#include "IDrwAtmosphere.h"

#include <algorithm>
#include <cmath>

CMatVector3 CDrwNullAtmosphere::GetDirectLight(const CMatVector3&, float) const { return {1.0f, 1.0f, 1.0f}; }

SDrwScattering CDrwNullAtmosphere::GetFogAndSkyColour(const CMatVector3&) const { return {}; }

CMatVector3 CDrwNullAtmosphere::EncodeColour(const CMatVector3& colour) const {
    // Negative channels are raised to 0 first, since sqrt of them would be NaN; 0.25 becomes 0.5.
    return {std::sqrt(std::max(colour.x, 0.0f)), std::sqrt(std::max(colour.y, 0.0f)),
            std::sqrt(std::max(colour.z, 0.0f))};
}

SDrwScattering CDrwNullAtmosphere::GetScattering(const CMatVector3&) const {
    return {{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};
}
