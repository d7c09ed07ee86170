/*
 * Checks the terrain's sun shadow sweep on 64 × 64 height fields made from small height functions.
 * A test starts a sweep with a light direction and a height unit, runs it with Step or Finish, and
 * then compares the stored heights or light bytes with known values or with another map. Start
 * swaps the two slots, so a finished sweep stays in the write slot until the next Start makes it
 * the read slot. That is why tests that call LightAt or ShadowHeightAt start one more sweep first,
 * while tests that look at the planes directly can use the write slot at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "GeoHeightField.h"
#include "MatMatrix44.h"
#include "MatVector4.h"
#include "TestCycleSource.h"
#include "TrnSunShadowMap.h"

namespace {

constexpr std::uint32_t kSize = 64;

// A 64 × 64 field with one world unit per cell, heights from `height(x, z)`.
template <class F>
CGeoHeightField Field(F height) {
    CGeoHeightField field(kSize, kSize);
    field.SetSize(float(kSize), float(kSize));
    for (std::uint32_t z = 0; z < kSize; ++z)
        for (std::uint32_t x = 0; x < kSize; ++x) field.SetSample(x, z, height(x, z));
    field.UpdateLevels();
    return field;
}

// The vector must not be zero, since its length divides every component.
CMatVector3 Unit(float x, float y, float z) {
    const float n = std::sqrt(x * x + y * y + z * z);
    return {x / n, y / n, z / n};
}

// The plane is stored row by row. The low byte of a texel belongs to the sweep written last, the
// high byte to the one before it. 255 means fully lit, which LightAt returns as 1.0.
std::uint8_t Newest(const CTrnSunShadowMap& map, std::uint32_t row, std::uint32_t column) {
    return map.GetLightPlane()[row * map.GetWidth() + column] & 0xFF;
}

}  // namespace

TEST(TrnSunShadowMap, FlatGroundUnderAHighSunIsLitFromTheFirstRowOn) {
    TestCycleSource cycles;
    const CGeoHeightField field = Field([](auto, auto) { return 0.0f; });
    CTrnSunShadowMap map(&field);
    // A map that has not run yet reads slot 1; the first Start swaps to reading 0 and writing 1.
    EXPECT_EQ(map.GetReadSlot(), 1u);
    map.Start(Unit(0.3f, -0.9f, 0.2f), 0.05f);
    EXPECT_EQ(map.GetReadSlot(), 0u);
    EXPECT_EQ(map.GetWriteSlot(), 1u);
    map.Step(0, 0);  // at least one row
    EXPECT_EQ(map.GetCurrentRow(), 1u);
    for (std::uint32_t j = 0; j < kSize; ++j) ASSERT_EQ(Newest(map, 0, j), 255) << j;
    map.Finish();
    EXPECT_FALSE(map.IsRunning());
    for (std::uint32_t r = 0; r < kSize; ++r)
        for (std::uint32_t j = 0; j < kSize; ++j) ASSERT_EQ(Newest(map, r, j), 255) << r << "," << j;
    // The next sweep moves the values into the high bytes, which LightAt reads.
    map.Start(Unit(0.3f, -0.9f, 0.2f), 0.05f);
    map.Finish();
    EXPECT_FLOAT_EQ(map.LightAt({20.0f, 0.0f, 30.0f}), 1.0f);
    EXPECT_FLOAT_EQ(map.ShadowHeightAt({20.0f, 0.0f, 30.0f}), 0.0f);
}

// On flat ground beyond a ridge of height h the shadow is h / tan(e) long: 10 / tan 30° is about
// 17.3, 6 / tan 45° is 6 and 5 / tan 20° is about 13.7. These lengths fit into the field, so the
// far end of the shadow can be found.
TEST(TrnSunShadowMap, ARidgeCastsAShadowOfItsHeightOverTheTangentOfTheElevation) {
    struct SCase {
        float elevationDegrees;
        float ridge;
        float direction;  // +1: the light travels along +x, −1 along −x
    };
    for (const SCase c : {SCase{30.0f, 10.0f, 1.0f}, SCase{45.0f, 6.0f, 1.0f}, SCase{20.0f, 5.0f, -1.0f}}) {
        // A ridge over x = 18 … 22, all along z.
        const CGeoHeightField field = Field([&](std::uint32_t x, auto) { return x >= 18 && x <= 22 ? c.ridge : 0.0f; });
        CTrnSunShadowMap map(&field);
        const float e = c.elevationDegrees * std::numbers::pi_v<float> / 180.0f;
        // cos² + sin² = 1, so the direction already has unit length; y is negative because the
        // light travels downwards.
        map.Start({c.direction * std::cos(e), -std::sin(e), 0.0f}, 0.02f);
        map.Finish();
        // Rows sample cell centres: the last row that sees the whole ridge height casts the shadow, and the
        // shadow ends at the first row beyond it that is lit at least half.
        const float edge = c.direction > 0 ? 21.5f : 18.5f;
        const std::uint32_t column = kSize / 2;
        float longest = 0.0f;
        for (std::uint32_t r = 0; r < kSize; ++r) {
            const float u = (column + 0.5f) / kSize, v = (r + 0.5f) / kSize;
            // Mapping the texel centre back to the world avoids assuming which x a row lies at.
            // The matrix is that of the write slot, where the finished sweep still is.
            const CMatVector4 p = map.GetTexelToWorld(map.GetWriteSlot()).Transform({u, v, 0.0f, 1.0f});
            // The factor makes the distance positive on the shadow side for either light
            // direction. Rows follow the light, so the first match is the near end of the lit
            // ground; without a match longest stays 0 and the check below fails.
            const float beyond = (p.x - edge) * c.direction;
            if (beyond > 0.0f && Newest(map, r, column) >= 128) {
                longest = beyond;
                break;
            }
        }
        EXPECT_NEAR(longest, c.ridge / std::tan(e), 1.0f) << c.elevationDegrees;
    }
}

TEST(TrnSunShadowMap, SamplesWithinOneCellOfTheBorderReadZero) {
    const CGeoHeightField field = Field([](auto, auto) { return 5.0f; });
    CTrnSunShadowMap map(&field);
    map.Start(Unit(1.0f, -2.0f, 0.0f), 0.05f);  // rows along +x: row 0 lies on the border
    map.Finish();
    const auto& plane = map.GetShadowHeights(map.GetWriteSlot());
    for (std::uint32_t j = 0; j < kSize; ++j) EXPECT_EQ(plane[j], 0) << j;
    // Heights are stored in units of the second argument of Start: 5.0 / 0.05 = 100.
    for (std::uint32_t r = 2; r < kSize - 2; ++r)
        for (std::uint32_t j = 2; j < kSize - 2; ++j) ASSERT_EQ(plane[r * kSize + j], 100) << r << "," << j;
    // ShadowHeightAt uses the read slot, which holds the finished sweep from this Start on; 100 ×
    // 0.05 gives 5.0 again.
    map.Start(Unit(1.0f, -2.0f, 0.0f), 0.05f);
    EXPECT_FLOAT_EQ(map.ShadowHeightAt({30.0f, 0.0f, 30.0f}), 5.0f);
}

TEST(TrnSunShadowMap, SlicedSweepsGiveTheSamePlanesAsAWholeOne) {
    const CGeoHeightField field = Field([](std::uint32_t x, std::uint32_t z) {
        return 4.0f * std::sin(x * 0.3f) * std::cos(z * 0.2f) + 4.0f;
    });
    const CMatVector3 light = Unit(-0.4f, -0.5f, 0.7f);
    TestCycleSource cycles;
    CTrnSunShadowMap sliced(&field), again(&field), whole(&field);
    for (CTrnSunShadowMap* map : {&sliced, &again}) {
        // Two sweeps fill both slots and both bytes of the light texels, so the comparisons below
        // cover all of them.
        for (int sweep = 0; sweep < 2; ++sweep) {
            map->Start(light, 0.1f);
            int steps = 0;
            while (map->IsRunning()) {
                const std::uint32_t before = map->GetCurrentRow();
                map->Step(3, 0);
                // The last step has a single row left and ends the sweep, so its row count is not
                // checked.
                EXPECT_TRUE(map->GetCurrentRow() - before == 3 || !map->IsRunning());
                ++steps;
            }
            // 64 rows in slices of 3 take 21 full steps and one more for the last row.
            EXPECT_EQ(steps, 22);
        }
    }
    for (int sweep = 0; sweep < 2; ++sweep) {
        whole.Start(light, 0.1f);
        whole.Finish();
    }
    for (std::uint32_t slot = 0; slot < 2; ++slot) {
        EXPECT_EQ(sliced.GetShadowHeights(slot), again.GetShadowHeights(slot));
        EXPECT_EQ(sliced.GetShadowHeights(slot), whole.GetShadowHeights(slot));
    }
    EXPECT_EQ(sliced.GetLightPlane(), whole.GetLightPlane());
    // The shaded slopes show up.
    int dark = 0;
    // Fully lit planes would agree too easily, so some low byte has to be below 255.
    for (std::uint16_t texel : whole.GetLightPlane()) dark += (texel & 0xFF) < 255;
    EXPECT_GT(dark, 0);
}

// This light has no horizontal part to give the rows a direction, and normalising that part would
// divide by zero. The sweep has to fall back to a fixed axis; an infinite or NaN value in the
// lines or look-ups would betray the division.
TEST(TrnSunShadowMap, AStraightDownLightSweepsAlongZWithFinitePlanes) {
    const CGeoHeightField field = Field([](std::uint32_t x, std::uint32_t z) { return float((x * 7 + z * 3) % 11); });
    CTrnSunShadowMap map(&field);
    map.Start({0.0f, -1.0f, 0.0f}, 0.05f);
    map.Finish();
    // The fixed side axis is world x: u grows with x, v with z.
    const CMatMatrix44& toSweep = map.GetWorldToSweep(map.GetWriteSlot());
    // Points are row vectors: m[0][0] is what x adds to u, m[2][0] what z adds to u and m[2][1]
    // what z adds to v.
    EXPECT_GT(toSweep.m[0][0], 0.0f);
    EXPECT_FLOAT_EQ(toSweep.m[2][0], 0.0f);
    EXPECT_GT(toSweep.m[2][1], 0.0f);
    for (float a : map.GetUpperLine()) ASSERT_TRUE(std::isfinite(a));
    for (float a : map.GetLowerLine()) ASSERT_TRUE(std::isfinite(a));
    map.Start({0.0f, -1.0f, 0.0f}, 0.05f);
    EXPECT_TRUE(std::isfinite(map.ShadowHeightAt({10.0f, 0.0f, 20.0f})));
    EXPECT_TRUE(std::isfinite(map.LightAt({10.0f, 0.0f, 20.0f})));
}

TEST(TrnSunShadowMap, SamplingWrapsAtTheEdges) {
    // Heights vary along z while the light runs along x, so the two ends of a row hold different
    // heights.
    const CGeoHeightField field = Field([](auto, std::uint32_t z) { return 0.25f * z; });
    CTrnSunShadowMap map(&field);
    map.Start(Unit(1.0f, -1.0f, 0.0f), 0.05f);
    map.Finish();
    map.Start(Unit(1.0f, -1.0f, 0.0f), 0.05f);  // the finished sweep becomes the read slot
    const auto& plane = map.GetShadowHeights(map.GetReadSlot());
    const std::uint32_t row = 10;
    const float first = plane[row * kSize] * 0.05f, last = plane[row * kSize + kSize - 1] * 0.05f;
    // With equal ends the blend would come out the same with or without wrapping.
    ASSERT_NE(first, last);
    // Texel coordinates (0.25, 10.5): a quarter texel left of the first column's centre.
    const CMatMatrix44 toWorld = map.GetWorldToTexel(map.GetReadSlot()).GetInverse();
    const CMatVector4 p = toWorld.Transform({0.25f, 10.5f, 0.0f, 1.0f});
    // The first column's centre lies at 0.5 and the wrapped last one's at −0.5, so 0.25 takes 0.75
    // of the first and 0.25 of the last. Clamping would return the first alone. 10.5 is the centre
    // of row 10, so no other row mixes in.
    EXPECT_NEAR(map.ShadowHeightAt({p.x, 0.0f, p.z}), last + (first - last) * 0.75f, 1e-3f);
}
