#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "PlnWindST.h"
#include "ResRand.h"

namespace {
// The root's default block: 4 wind matrices, 6 leaf angles.
struct SWindTestBlock {
    std::uint32_t words[CPlnWindST::kParameterWords];
    SWindTestBlock(std::int32_t matrices, std::int32_t leaves) {
        const float values1[27] = {1.0f, 0.01f, 0.0f, 0.1f,  0.01f,  0.0f, 0.1f,   0.01f, 0.0f,
                                   0.1f, 0.01f, 0.0f, 10.0f, 100.0f, 6.0f, 5.0f,   90.0f, 3.0f,
                                   0.3f, 0.5f,  1.5f, 5.0f,  5.0f,   0.1f, 0.005f, 0.0f,  3.0f};
        const float values2[20] = {0.2f, 0.01f, 0.0f,  2.0f,  0.05f,  0.0f,   0.2f, 0.1f, 0.0f, 2.0f,
                                   7.0f, 1.0f,  10.0f, 50.0f, 100.0f, 500.0f, 1.5f, 1.0f, 0.8f, 0.4f};
        std::memcpy(&words[0], &matrices, 4);
        std::memcpy(&words[1], values1, sizeof values1);
        std::memcpy(&words[28], &leaves, 4);
        std::memcpy(&words[29], values2, sizeof values2);
    }
    void Set(int i, float v) { std::memcpy(&words[i], &v, 4); }
};

int g_WindTestDraw = 0;
int WindTestRand() {
    return g_WindTestDraw;
}

// Installs a constant draw for the test's lifetime.
struct SWindTestRand {
    explicit SWindTestRand(int draw) : previous(ResSetRandFunction(&WindTestRand)) { g_WindTestDraw = draw; }
    ~SWindTestRand() { ResSetRandFunction(previous); }
    ResRandFunction previous;
};

std::vector<SPlnWindFollower> AllWindFollowers(const CPlnWindST& wind) {
    std::vector<SPlnWindFollower> all{wind.GetStrengthFollower()};
    for (std::uint32_t i = 0; i < wind.GetMatrixCount(); ++i) {
        const SPlnWindMatrixState& s = wind.GetState(i);
        all.insert(all.end(), {s.bend, s.direction, s.gustX, s.gustY});
    }
    for (int set = 0; set < 2; ++set)
        for (std::uint32_t j = 0; j < wind.GetLeafMatrixCount(); ++j)
            all.push_back(wind.GetLeafAngle(set, j).follower);
    return all;
}
}  // namespace

TEST(PlnWindST, FollowerStepTable) {
    struct Row {
        float t, value, target, kp, ki, kd, previous;
        std::uint32_t started;
        float expected;
    } rows[] = {
        {0.0f, 2.0f, 5.0f, 1, 0, 0, 0, 0, 2.0f},         // no time: unchanged
        {1.5f, 2.0f, 5.0f, 1, 0, 0, 0, 0, 2.0f},         // beyond a second: unchanged
        {0.5f, 2.0f, 6.0f, 1, 0, 0, 0, 0, 4.0f},         // e = 2
        {1.0f, 0.0f, 4.0f, 0.5f, 0.25f, 0, 0, 0, 3.0f},  // e = 4: 4·0.25 + 4·0.5
        {0.5f, 0.0f, 4.0f, 0, 0, 1, 5.0f, 0, 0.0f},      // derivative only once started
        {0.5f, 0.0f, 4.0f, 0, 0, 1, 5.0f, 1, 3.0f},      // (5 − 2)·1
    };
    for (const Row& row : rows) {
        SPlnWindFollower f;
        f.value = row.value;
        f.target = row.target;
        f.SetGains(row.kp, row.ki, row.kd);
        f.previousError = row.previous;
        f.started = row.started;
        EXPECT_FLOAT_EQ(f.Step(row.t), row.expected) << "t " << row.t;
        EXPECT_FLOAT_EQ(f.value, row.expected);
    }
}

TEST(PlnWindST, FirstAdvanceStepsNothingButKeepsTimeAndFrameTimeIsCapped) {
    SWindTestRand rand(0);  // every chance taken
    SWindTestBlock block(4, 6);
    CPlnWindST wind(block.words);
    const std::vector<SPlnWindFollower> before = AllWindFollowers(wind);
    wind.Advance(0.1f, 0.5f, {1.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(wind.GetTime(), 0.0625f);
    EXPECT_EQ(wind.GetStep(), 0.0f);
    const std::vector<SPlnWindFollower> after = AllWindFollowers(wind);
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].value, before[i].value) << "follower " << i;
        EXPECT_EQ(after[i].integral, before[i].integral) << "follower " << i;
        EXPECT_EQ(after[i].started, 0u) << "follower " << i;
    }
    wind.Advance(0.1f, 0.5f, {1.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(wind.GetTime(), 0.125f);
    EXPECT_FLOAT_EQ(wind.GetStep(), 0.0625f);
    EXPECT_EQ(wind.GetState(0).bend.started, 1u);
    wind.Advance(0.02f, 0.5f, {1.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(wind.GetStep(), 0.02f);
}

TEST(PlnWindST, GlobalGustNeverLiftsTheStrengthAboveOne) {
    SWindTestRand rand(0);  // a gust starts at every chance, at the minimum strength 0.5
    SWindTestBlock block(1, 0);
    block.Set(23, 6000.0f);  // chance 100 per second
    block.Set(19, 0.5f);
    struct Row {
        float external, gustTarget;
    } rows[] = {{1.0f, 0.0f}, {0.8f, 0.2f}, {0.25f, 0.5f}};
    for (const Row& row : rows) {
        CPlnWindST wind(block.words);
        for (int i = 0; i < 20; ++i) {
            const float s = wind.Advance(0.05f, row.external, {1.0f, 0.0f, 0.0f});
            EXPECT_LE(s, 1.0f);
        }
        EXPECT_NEAR(wind.GetStrengthFollower().target, row.gustTarget, 1e-6f) << "external " << row.external;
    }
}

TEST(PlnWindST, DirectionTargetTakesTheShorterWayRound) {
    SWindTestRand rand(32767);  // no chance taken
    SWindTestBlock block(1, 0);
    struct Row {
        CMatVector3 direction;
        float expected;
    } rows[] = {
        {{1.0f, 0.0f, 0.0f}, 1.5707964f},
        {{0.0f, -1.0f, 0.0f}, 0.0f},
        {{-1.0f, 1e-4f, 0.0f}, -1.5707964f},  // 3π/2 is the long way from 0
        {{0.0f, 0.0f, 1.0f}, 0.0f},           // straight along z: not horizontal, no turn
    };
    for (const Row& row : rows) {
        CPlnWindST wind(block.words);
        wind.Advance(0.05f, 0.5f, row.direction);
        EXPECT_NEAR(wind.GetState(0).direction.target, row.expected, 1e-3f);
    }
}

TEST(PlnWindST, WindAndLeafMatricesAreRotationsForAnyDirection) {
    SWindTestBlock block(4, 8);
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 8) & 0xFFFF) / 65535.0f * 2.0f - 1.0f;
    };
    CPlnWindST wind(block.words);
    for (int frame = 0; frame < 100; ++frame) {
        const CMatVector3 d{next(), next(), next()};
        wind.Advance(0.04f, 0.7f, d);
        wind.ComputeLeafMatrices(d);
        for (const auto& [count, matrices] : {std::pair{wind.GetMatrixCount(), wind.GetMatrices()},
                                              std::pair{wind.GetLeafMatrixCount(), wind.GetLeafMatrices()}}) {
            for (std::uint32_t k = 0; k < count; ++k) {
                const CMatMatrix44& m = matrices[k];
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b) {
                        float dot = 0.0f;
                        for (int r = 0; r < 3; ++r) dot += m.m[r][a] * m.m[r][b];
                        ASSERT_NEAR(dot, a == b ? 1.0f : 0.0f, 1e-4f) << "frame " << frame << " matrix " << k;
                    }
                EXPECT_NEAR(m.GetDeterminant(), 1.0f, 1e-4f);
                EXPECT_EQ(m.GetRow(3).w, 1.0f);
            }
        }
    }
}

TEST(PlnWindST, LeafMatricesFaceTheCameraWithoutRustle) {
    SWindTestRand rand(32767);
    SWindTestBlock block(0, 2);
    CPlnWindST wind(block.words);
    // Looking along +z, level: ψ = π/2 and no tilt turn x onto z and z onto −x (columns hold the axes).
    wind.ComputeLeafMatrices({0.0f, 0.0f, 2.0f});
    const CMatMatrix44& m = wind.GetLeafMatrices()[1];
    EXPECT_NEAR(m.m[2][0], 1.0f, 1e-6f);
    EXPECT_NEAR(m.m[0][2], -1.0f, 1e-6f);
    EXPECT_NEAR(m.m[1][1], 1.0f, 1e-6f);
}
