/*
 * Checks the default record and the arithmetic that weather blending rests on. Fields fall into
 * two groups: geometric ones (G) are raised to a power by Scale and multiplied by Combine, linear
 * ones (L) are multiplied and added. Blend weights the record being left with 1 − g and the other
 * with g under the same rules. All three operations return a new record, and its sun and moon
 * directions are zero, so the caller has to set them afterwards.
 */
#include <gtest/gtest.h>

#include "VisLitEnviroment.h"

TEST(VisLitEnviroment, DefaultsOfTheRecord) {
    // A configuration section that leaves a value empty keeps what the record holds, so changing a
    // default here also changes what such files produce.
    const SVisLitEnviroment e;
    EXPECT_EQ(e.wavelength, CMatVector3(7.0e-7f, 5.5e-7f, 4.0e-7f));
    EXPECT_EQ(e.twilightWidth, 0.007f);
    EXPECT_EQ(e.moonIrradiance, CMatVector3(0.0002f, 0.0006f, 0.002f));
    EXPECT_EQ(e.sunDirection, CMatVector3(0, 1, 0));
    EXPECT_EQ(e.moonDirection, CMatVector3(0, -1, 0));
    EXPECT_EQ(e.nightSkyModifier, 0.01f);
    EXPECT_EQ(e.dayExposureTarget, 1.0f);
    EXPECT_EQ(e.nightExposureTarget, 0.1f);
    EXPECT_FALSE(e.ignoreHDRExponents);
    EXPECT_EQ(e.windStrength, 0.4f);
    EXPECT_EQ(e.windDirection, CMatVector3(0.5f, 0, 0.5f));
    EXPECT_EQ(e.fogCoordinates, CMatVector3(0, 0, 0.3f));
}

// Every G field blends geometrically, every L field linearly: with the values 1 and 4 at g = 0.5 a G field
// gives 2 and an L field 2.5; directions become 0 and the flag comes from the environment being left.
TEST(VisLitEnviroment, HalfDoneWeatherBlend) {
    SVisLitEnviroment a, b;
    a.ignoreHDRExponents = true;
    b.ignoreHDRExponents = false;
    // The three pointer lists must name the same fields in the same order, with the nine G fields
    // first, because the expected value is chosen by index. Vectors are sampled by one component
    // each.
    float* const fieldsA[] = {&a.wavelength.x, &a.density, &a.fogConcentration, &a.fogCoronaSize,
                              &a.sunIrradiance.z, &a.starIrradiance.y, &a.dayVisionThreshold, &a.daySpare,
                              &a.nightExposureTarget, &a.fogBlueShift, &a.airColor.y, &a.fogColor.z,
                              &a.twilightWidth, &a.ambientInfluence, &a.incidenceAtHorizon, &a.albedo.x,
                              &a.windStrength, &a.windDirection.z, &a.fogCoordinates.z};
    float* const fieldsB[] = {&b.wavelength.x, &b.density, &b.fogConcentration, &b.fogCoronaSize,
                              &b.sunIrradiance.z, &b.starIrradiance.y, &b.dayVisionThreshold, &b.daySpare,
                              &b.nightExposureTarget, &b.fogBlueShift, &b.airColor.y, &b.fogColor.z,
                              &b.twilightWidth, &b.ambientInfluence, &b.incidenceAtHorizon, &b.albedo.x,
                              &b.windStrength, &b.windDirection.z, &b.fogCoordinates.z};
    constexpr size_t kGeometric = 9;
    for (size_t i = 0; i < std::size(fieldsA); ++i) *fieldsA[i] = 1.0f, *fieldsB[i] = 4.0f;

    // At g = 0.5 a G field becomes 1^0.5 · 4^0.5 = 2 and an L field 0.5 · 1 + 0.5 · 4 = 2.5, so a
    // field in the wrong group is noticed.
    SVisLitEnviroment blended = a.Blend(b, 0.5f);
    const float* const fieldsOut[] = {
        &blended.wavelength.x, &blended.density, &blended.fogConcentration, &blended.fogCoronaSize,
        &blended.sunIrradiance.z, &blended.starIrradiance.y, &blended.dayVisionThreshold, &blended.daySpare,
        &blended.nightExposureTarget, &blended.fogBlueShift, &blended.airColor.y, &blended.fogColor.z,
        &blended.twilightWidth, &blended.ambientInfluence, &blended.incidenceAtHorizon, &blended.albedo.x,
        &blended.windStrength, &blended.windDirection.z, &blended.fogCoordinates.z};
    for (size_t i = 0; i < std::size(fieldsOut); ++i)
        EXPECT_FLOAT_EQ(*fieldsOut[i], i < kGeometric ? 2.0f : 2.5f) << "field " << i;
    EXPECT_EQ(blended.sunDirection, CMatVector3());
    EXPECT_EQ(blended.moonDirection, CMatVector3());
    EXPECT_TRUE(blended.ignoreHDRExponents);
    // Blending the other way round proves that the flag follows the record being left and is not
    // just the OR of both.
    EXPECT_FALSE(b.Blend(a, 0.5f).ignoreHDRExponents);
}

TEST(VisLitEnviroment, ScaleAndCombineField) {
    SVisLitEnviroment a;
    a.density = 9.0f;        // G
    a.fogBlueShift = 3.0f;   // L
    a.sunDirection = {1, 2, 3};
    // Density becomes 9^0.5 = 3 and the blue shift 3 · 0.5 = 1.5, while the direction is dropped,
    // not scaled.
    const SVisLitEnviroment s = a.Scale(0.5f);
    EXPECT_FLOAT_EQ(s.density, 3.0f);
    EXPECT_FLOAT_EQ(s.fogBlueShift, 1.5f);
    EXPECT_EQ(s.sunDirection, CMatVector3());

    SVisLitEnviroment b;
    b.density = 2.0f;
    b.fogBlueShift = 0.25f;
    // Density multiplies to 9 · 2 = 18 and the blue shift adds to 3 + 0.25 = 3.25.
    const SVisLitEnviroment c = a.Combine(b);
    EXPECT_FLOAT_EQ(c.density, 18.0f);
    EXPECT_FLOAT_EQ(c.fogBlueShift, 3.25f);
    EXPECT_EQ(c.moonDirection, CMatVector3());
    // The blend ends exactly on either side.
    const SVisLitEnviroment whole = a.Blend(b, 1.0f);
    // At g = 1 the record being left adds nothing: 9^0 · 2^1 = 2 and 0 · 3 + 1 · 0.25 = 0.25.
    EXPECT_FLOAT_EQ(whole.density, 2.0f);
    EXPECT_FLOAT_EQ(whole.fogBlueShift, 0.25f);
}
