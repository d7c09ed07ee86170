#include <gtest/gtest.h>

#include <cmath>

#include "DrwSkyRadianceTable.h"
#include "DspStdMaterials.h"
#include "VisLitEnviroment.h"

namespace {
// Ticks that move on by `step` at every reading.
struct CSteppingTicks {
    std::uint64_t now = 0, step = 1;
    CDrwSkyRadianceTable::TickSource Source() {
        return [this] { return now += step; };
    }
};

CDrwScatteringModel Model(float sunY) {
    SVisLitEnviroment e;
    e.sunDirection = CMatVector3(0.6f, sunY, 0.3f).GetNormalized();
    e.moonDirection = CMatVector3(-0.5f, -0.4f, 0.2f).GetNormalized();
    CDrwScatteringModel m;
    m.SetEnvironment(e);
    return m;
}

void FillRadiance(std::vector<CMatVector3>& buffer, std::uint32_t columns, float base) {
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = {base + float(i % columns), base + 100.0f * float(i / columns), base};
}

void ExpectRadianceVector(const CMatVector3& actual, const CMatVector3& expected, float tolerance = 1e-4f) {
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(actual[k], expected[k], tolerance * std::max(1.0f, std::abs(expected[k]))) << "channel " << k;
}
}  // namespace

TEST(DrwSkyRadianceTable, TexelEncodingRoundTrip) {
    for (const CMatVector3& c : {CMatVector3(0, 0, 0), CMatVector3(3.995f, 1.0f, 0.01f), CMatVector3(0.5f, 0.5f, 0.5f),
                                 CMatVector3(0.001f, 0.2f, 2.5f), CMatVector3(1.0f, 1.0f, 1.0f)}) {
        const std::uint32_t texel = CDrwSkyRadianceTable::EncodeTexel(c);
        const CMatVector3 back = CDrwSkyRadianceTable::DecodeTexel(texel);
        // One step of 1/255 in either square-root byte, relative to the texel's brightness.
        const float l = std::max({c.x, c.y, c.z, 1.0f});
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], c[k], l * 4.0f / 255.0f) << c[k];
    }
    // L = max(r, g, b, 0.25) after dividing by 4; packed alpha, red, green, blue.
    EXPECT_EQ(CDrwSkyRadianceTable::EncodeTexel({0, 0, 0}), 0x80000000u);  // alpha round(0.5·255)
    EXPECT_EQ(CDrwSkyRadianceTable::EncodeTexel({4, 1, 0}), 0xFFFF8000u);
    EXPECT_EQ(CDrwSkyRadianceTable::EncodeTexel({1, 1, 1}), 0x80FFFFFFu);
}

TEST(DrwSkyRadianceTable, NewTableIsIdle) {
    CDrwSkyRadianceTable table(64, 32);
    EXPECT_FALSE(table.IsRunning());
    EXPECT_EQ(table.GetSlot(), 0u);
    EXPECT_EQ(table.GetExposure(1), 1.0f);
    EXPECT_EQ(table.GetBuffer(2).size(), 64u * 32u);
    EXPECT_EQ(table.Lookup(1.0f, 0.5f), CMatVector3());
    const CDspTexturedMaterial& material = table.GetMaterial();
    EXPECT_EQ(material.displayMode, 7u);
    EXPECT_EQ(material.blendMode, 770u);
    EXPECT_EQ(material.flags, 1024u);
    EXPECT_FLOAT_EQ(table.GetRowElevation(31), std::pow(31.5f / 32, 2.0f) * float(M_PI) / 2);
    EXPECT_FLOAT_EQ(table.GetColumnAzimuth(0), 0.5f / 64 * 2 * float(M_PI));
    // The azimuth wraps with a mask and the look-up blends two rows.
    EXPECT_THROW(CDrwSkyRadianceTable(48, 32), std::invalid_argument);
    EXPECT_THROW(CDrwSkyRadianceTable(0, 32), std::invalid_argument);
    EXPECT_THROW(CDrwSkyRadianceTable(64, 1), std::invalid_argument);
}

TEST(DrwSkyRadianceTable, AdvanceComputesRowsUnderTheBudget) {
    CDrwSkyRadianceTable table(16, 8);
    CSteppingTicks ticks;
    table.SetTickSource(ticks.Source());
    const CDrwScatteringModel model = Model(0.3f);
    table.Begin(model, 2.0f, 0.5f);
    EXPECT_TRUE(table.IsRunning());
    EXPECT_EQ(table.GetSlot(), 1u);
    EXPECT_EQ(table.GetExposure(1), 0.5f);
    EXPECT_EQ(table.GetScale(), 2.0f);
    // A zero budget still computes one row per call.
    for (std::uint32_t i = 1; i <= 3; ++i) {
        table.Advance(0);
        EXPECT_EQ(table.GetRow(), i);
    }
    // A budget of five readings: the row and the check after it use one tick each.
    table.Advance(4);
    EXPECT_GT(table.GetRow(), 4u);
    table.Advance(1000);
    EXPECT_FALSE(table.IsRunning());
    EXPECT_EQ(table.GetRow(), 8u);
    table.Advance(0);  // nothing runs
    EXPECT_EQ(table.GetRow(), 8u);

    const std::vector<CMatVector3>& buffer = table.GetBuffer(1);
    for (std::uint32_t r : {0u, 3u, 7u})
        for (std::uint32_t c : {0u, 5u, 15u}) {
            const float e = table.GetRowElevation(r), a = table.GetColumnAzimuth(c);
            const CMatVector3 l = model.GetSkyRadiance({std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)});
            ExpectRadianceVector(buffer[r * 16 + c], {std::min(2 * l.x, 3.995f), std::min(2 * l.y, 3.995f),
                                                      std::min(2 * l.z, 3.995f)});
        }
    // A huge scale is capped.
    table.Begin(model, 1e9f, 1.0f);
    table.Advance(~0ull >> 1);
    for (const CMatVector3& t : table.GetBuffer(2)) EXPECT_EQ(t.x, 3.995f);
    // That Begin encoded the finished table into texture 1 (the first Begin took texture 0) and made it the
    // material's newest table.
    for (std::size_t i : {0u, 53u, 127u})
        EXPECT_EQ(table.GetEncoded(1)[i], CDrwSkyRadianceTable::EncodeTexel(buffer[i]));
    EXPECT_EQ(table.GetMaterial().skyTexture, &table.GetTexture(1));
    EXPECT_EQ(table.GetMaterial().texture, &table.GetTexture(0));
    EXPECT_EQ(table.GetTextureIndex(), 0u);
}

TEST(DrwSkyRadianceTable, LookupBlendsTheTwoFinishedTablesByProgress) {
    constexpr std::uint32_t n = 8, m = 4;
    CDrwSkyRadianceTable table(n, m);
    CSteppingTicks ticks;
    table.SetTickSource(ticks.Source());
    table.Begin(Model(0.5f), 1.0f, 1.0f);  // slot 1 runs: slot 0 is the newest, slot 2 the older
    FillRadiance(table.GetBuffer(0), n, 1.0f);
    FillRadiance(table.GetBuffer(2), n, 3.0f);
    // Lookup at a texel centre: row r, column c.
    auto at = [&](std::uint32_t r, std::uint32_t c) {
        return table.Lookup(table.GetColumnAzimuth(c), table.GetRowElevation(r));
    };
    // Right after Begin only the older table counts.
    ExpectRadianceVector(at(2, 5), table.GetBuffer(2)[2 * n + 5]);
    // Azimuths past π wrap around: −π + 2π·(c + 0.5)/n lands on column c + n/2.
    ExpectRadianceVector(table.Lookup(table.GetColumnAzimuth(1) - 2 * float(M_PI), table.GetRowElevation(1)),
                         table.GetBuffer(2)[n + 1]);
    // Between the last and the first column (azimuth 0) both are blended half and half.
    ExpectRadianceVector(table.Lookup(0.0f, table.GetRowElevation(1)),
                         (table.GetBuffer(2)[n + n - 1] + table.GetBuffer(2)[n]) * 0.5f);
    // ±π are the same direction.
    ExpectRadianceVector(table.Lookup(float(M_PI) - 1e-6f, 0.3f), table.Lookup(-float(M_PI) + 1e-6f, 0.3f),
                         1e-3f);
    // Below the horizon the lowest row, above the zenith row vMax = m − 1.001.
    ExpectRadianceVector(table.Lookup(table.GetColumnAzimuth(3), -0.4f), table.GetBuffer(2)[3]);
    const CMatVector3 top = table.GetBuffer(2)[(m - 2) * n + 3] * 0.001f + table.GetBuffer(2)[(m - 1) * n + 3] * 0.999f;
    ExpectRadianceVector(table.Lookup(table.GetColumnAzimuth(3), 2.0f), top);

    // Rows finished: weights p and 1 − p; each table divided by its exposure.
    table.Advance(0);
    table.Advance(0);
    table.Advance(0);  // row 3 of 4: p = 0.75
    const CMatVector3 expected = table.GetBuffer(0)[2 * n + 5] * 0.75f + table.GetBuffer(2)[2 * n + 5] * 0.25f;
    ExpectRadianceVector(at(2, 5), expected);
    CDrwScatteringModel mid = Model(0.5f);
    table.Advance(0);  // slot 1 finished; the next Begin makes it the newest
    table.Begin(mid, 1.0f, 4.0f);  // slot 2 runs; slot 1 newest (exposure 1), slot 0 older (exposure 1)
    table.GetBuffer(0)[5] = {8, 8, 8};
    table.GetBuffer(1)[5] = {2, 2, 2};
    table.Begin(mid, 1.0f, 2.0f);  // slot 0 runs; slot 2 newest (exposure 4), slot 1 older (exposure 1)
    table.GetBuffer(2)[5] = {8, 8, 8};
    table.Advance(0);
    table.Advance(0);  // p = 0.5
    ExpectRadianceVector(at(0, 5), CMatVector3(8, 8, 8) * (0.5f / 4.0f) + CMatVector3(2, 2, 2) * 0.5f);
}

TEST(DrwSkyRadianceTable, InterpolateFollowsTheProgress) {
    CDrwSkyRadianceTable table(8, 4);
    CSteppingTicks ticks;
    table.SetTickSource(ticks.Source());
    const CDrwScatteringModel low = Model(0.1f), high = Model(0.9f);
    table.Begin(low, 1, 1);
    table.Advance(100);
    table.Begin(high, 1, 1);
    table.Advance(100);
    table.Begin(high, 1, 1);  // newest: high, older: low; row 0
    EXPECT_EQ(table.Interpolate().sunDirection, CDrwScatteringModel::Interpolate(low, high, 0.0f).sunDirection);
    table.Advance(0);
    const CDrwScatteringModel quarter = CDrwScatteringModel::Interpolate(low, high, 0.25f);
    EXPECT_EQ(table.Interpolate().sunDirection, quarter.sunDirection);
    EXPECT_EQ(table.Interpolate().derived.sunLight, quarter.derived.sunLight);
}
