#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "DrwLightSource.h"
#include "DspShaderTestKit.h"
#include "DspTexture.h"
#include "GeoHeightField.h"
#include "IDrwScene.h"
#include "TestAllocationFaults.h"
#include "TestDrwScene.h"
#include "TrnData.h"
#include "TrnDisplay.h"
#include "TrnSector.h"
#include "TrnSectorList.h"
#include "TrnSectorTextureCache.h"
#include "TrnTestWorld.h"

namespace {

class RectSector : public CTrnSector {
public:
    RectSector(std::int32_t x, std::int32_t z) : CTrnSector(nullptr, x, z, 32, 32) {}
};

class TrnDisplayMapsTest : public ::testing::Test {
protected:
    explicit TrnDisplayMapsTest(std::uint32_t size = 256)
        : world(size, size), data(&world.heights, world.Grid()), display(nullptr, &data) {
        display.SetMapSize(float(size), float(size));
    }
    CTrnSectorTextureCache& Cache() { return *display.GetSectorTextureCache(); }
    std::uint32_t Bakes() const { return display.GetStatistics().words[6]; }
    // Texel (x, z) of a texture as A8R8G8B8 (or the byte of an 8-bit one).
    static std::uint32_t Texel(CDspTexture& texture, std::uint32_t x, std::uint32_t z, std::uint32_t bytes = 4) {
        SDspTextureLock lock;
        EXPECT_TRUE(texture.Lock(lock, DSP_LOCK_DEFAULT | DSP_LOCK_READ));
        std::uint32_t value = 0;
        std::memcpy(&value, static_cast<std::uint8_t*>(lock.bits) + std::size_t(z) * lock.pitch + x * bytes, bytes);
        texture.Unlock();
        return value;
    }

    // Seeded noise over a sine landscape: heights both below and above their neighbours.
    void SeedHillyGround() {
        std::uint32_t seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        for (std::uint32_t z = 0; z <= 256; ++z)
            for (std::uint32_t x = 0; x <= 256; ++x)
                world.heights.SetSample(x, z,
                                        6.0f * std::sin(float(x) * 0.05f) * std::cos(float(z) * 0.07f) + next());
        world.heights.UpdateLevels();
    }
    void ClearNormalMap() {
        SDspTextureLock lock;
        ASSERT_TRUE(display.GetNormalMap()->Lock(lock));
        for (std::uint32_t z = 0; z < 256; ++z)
            std::memset(static_cast<std::uint8_t*>(lock.bits) + std::size_t(z) * lock.pitch, 0, 256 * 4);
        display.GetNormalMap()->Unlock();
    }
    // Every texel of the 256 × 256 normal map reduced to one number (0 when it cannot be locked).
    std::uint64_t NormalMapFingerprint() {
        SDspTextureLock lock;
        EXPECT_TRUE(display.GetNormalMap()->Lock(lock, DSP_LOCK_DEFAULT | DSP_LOCK_READ));
        if (!lock.bits) return 0;
        std::uint64_t hash = 1469598103934665603ull;
        for (std::uint32_t z = 0; z < 256; ++z)
            for (std::uint32_t x = 0; x < 256; ++x) {
                std::uint32_t texel = 0;
                std::memcpy(&texel, static_cast<std::uint8_t*>(lock.bits) + std::size_t(z) * lock.pitch + x * 4, 4);
                hash = (hash ^ texel) * 1099511628211ull;
            }
        display.GetNormalMap()->Unlock();
        return hash;
    }

    CTestRecordingDisplay device{0x300, 0x300};
    TrnTestWorld world;
    CTrnData data;
    CTrnDisplay display;
};

}  // namespace

TEST_F(TrnDisplayMapsTest, CacheClassesFallThroughAndReuseSlotsAfterTwoFrames) {
    RectSector first(0, 0);
    EXPECT_EQ(Cache().GetSectorTexture(&first, 2), -1);
    EXPECT_EQ(Cache().GetSectorTexture(&first, 3), -1);
    EXPECT_EQ(Cache().GetSectorTexture(&first, 9), -1);

    std::vector<std::unique_ptr<RectSector>> sectors;
    for (int i = 0; i < 17; ++i) sectors.push_back(std::make_unique<RectSector>(32 * i, 64));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Cache().GetSectorTexture(sectors[i].get(), 0), i);
    EXPECT_EQ(Bakes(), 16u);
    // All of class 0 in use this frame: class 1.
    EXPECT_EQ(Cache().GetSectorTexture(sectors[16].get(), 0), 0 | (1 << 16));
    // A cached sector answers without a bake.
    EXPECT_EQ(Cache().GetSectorTexture(sectors[3].get(), 0), 3);
    EXPECT_EQ(Bakes(), 17u);

    Cache().AgeAll();  // ages 0: still in use
    EXPECT_EQ(Cache().GetSectorTexture(&first, 0), 1 | (1 << 16));
    Cache().AgeAll();  // unused for two frames: slot 0 of class 0 (lowest age, first) is taken again
    EXPECT_EQ(Cache().GetSectorTexture(&first, 0), 0);
    EXPECT_EQ(Cache().GetClass(0).slots[0].key, (STrnRect{0, 0, 32, 32}));
    EXPECT_NE(Cache().GetTexture(0), nullptr);
    EXPECT_EQ(Cache().GetTexture(-1), nullptr);
}

TEST_F(TrnDisplayMapsTest, InvalidationFreesOverlappingSlotsOnlyAndGrowsTheDirtyRectangle) {
    RectSector sector(32, 32);
    ASSERT_EQ(Cache().GetSectorTexture(&sector, 0), 0);
    Cache().RedrawDirty();
    EXPECT_FALSE(Cache().IsDirty());

    Cache().Invalidate({64, 32, 80, 48});  // shares the edge x = 64
    EXPECT_EQ(Cache().GetClass(0).slots[0].key, (STrnRect{32, 32, 64, 64}));
    EXPECT_EQ(Cache().GetDirtyRect(), (STrnRect{64, 32, 80, 48}));
    Cache().Invalidate({10, 60, 33, 70});
    EXPECT_EQ(Cache().GetClass(0).slots[0].age, -1);
    EXPECT_EQ(Cache().GetClass(0).slots[0].key, (STrnRect{-1000, -1000, -1000, -1000}));
    EXPECT_EQ(Cache().GetDirtyRect(), (STrnRect{10, 32, 80, 70}));

    Cache().ResetAll();
    EXPECT_EQ(Cache().GetDirtyRect(), (STrnRect{0, 0, 256, 256}));
}

TEST_F(TrnDisplayMapsTest, RedrawDirtyBakesExactlyTheLeavesOverlappingTheDirtyRectangle) {
    CTrnSectorList none;
    display.PrepareFrame(&none, 1000.0f);  // the whole map once
    EXPECT_EQ(Bakes(), 64u);
    EXPECT_FALSE(Cache().IsDirty());

    Cache().Invalidate({40, 40, 70, 50});  // two leaves: x 32..64 and 64..96 at z 32..64
    Cache().RedrawDirty();
    EXPECT_EQ(Bakes(), 66u);
    Cache().RedrawDirty();
    EXPECT_EQ(Bakes(), 66u);
}

TEST_F(TrnDisplayMapsTest, FalloffTextureIsZeroAtTheCornersAndJustBelowFullInTheCentre) {
    const std::unique_ptr<CDspDynamicTexture> falloff = CTrnDisplay::CreateFalloffTexture(64);
    EXPECT_EQ(falloff->GetInfo().format, 12u);
    for (auto [x, z] : {std::pair{0u, 0u}, {63u, 0u}, {0u, 63u}, {63u, 63u}}) EXPECT_EQ(Texel(*falloff, x, z, 1), 0u);
    for (auto [x, z] : {std::pair{31u, 31u}, {32u, 31u}, {31u, 32u}, {32u, 32u}})
        EXPECT_EQ(Texel(*falloff, x, z, 1), 254u);
    // Beyond the inscribed circle: 0.
    EXPECT_EQ(Texel(*falloff, 4, 4, 1), 0u);
}

TEST_F(TrnDisplayMapsTest, NormalMapOfFlatRampAndPitTerrain) {
    display.UpdateNormalMap(&data, {0, 0, 256, 256});
    EXPECT_EQ(Texel(*display.GetNormalMap(), 17, 100), 0xFF80FF80u);

    // A ramp along x (0.5 per cell) and a pit of depth 4 in a flat area.
    for (std::uint32_t z = 0; z < 256; ++z)
        for (std::uint32_t x = 0; x < 64; ++x) world.heights.SetSample(x, z, 0.5f * float(x));
    world.heights.SetSample(200, 200, -4.0f);
    world.heights.UpdateLevels();
    display.UpdateNormalMap(&data, {0, 0, 256, 256});
    const std::uint32_t ramp = Texel(*display.GetNormalMap(), 10, 100);
    const float len = std::sqrt(1.0f + 4.0f);
    EXPECT_EQ((ramp >> 16) & 0xFF, std::uint32_t(127.5f * -1.0f / len + 128.0f));
    EXPECT_EQ((ramp >> 8) & 0xFF, std::uint32_t(127.5f * 2.0f / len + 128.0f));
    EXPECT_EQ(ramp & 0xFF, 128u);
    const std::uint32_t pit = Texel(*display.GetNormalMap(), 200, 200) >> 24;
    EXPECT_LT(pit, Texel(*display.GetNormalMap(), 150, 150) >> 24);

    // With occlusion switched off every texel keeps alpha 255.
    CTrnDisplay::SetGlobalOcclusionOff(true);
    display.UpdateNormalMap(&data, {192, 192, 208, 208});
    CTrnDisplay::SetGlobalOcclusionOff(false);
    EXPECT_EQ(Texel(*display.GetNormalMap(), 200, 200) >> 24, 255u);
}

// Heights no map holds (NaN, infinite) give the cell they corner no normal (its bytes 0) without a
// float-to-integer conversion of NaN, which the sanitizers of the fuzz build stop at; the cells beyond keep
// the flat normal.
TEST_F(TrnDisplayMapsTest, NormalMapOfImpossibleHeightsHasDefinedBytes) {
    const float heights[] = {std::nanf(""), INFINITY, -INFINITY};
    for (std::uint32_t i = 0; i < 3; ++i) world.heights.SetSample(40 + 40 * i, 100, heights[i]);
    world.heights.UpdateLevels();
    display.UpdateNormalMap(&data, {0, 0, 256, 256});
    for (std::uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::uint32_t x = 40 + 40 * i;
        EXPECT_EQ(Texel(*display.GetNormalMap(), x, 100) & 0xFF00FFu, 0u);
        EXPECT_EQ(Texel(*display.GetNormalMap(), x + 20, 100) & 0xFFFFFFu, 0x80FF80u);
    }
}

class TrnDisplayTwoLevelTest : public TrnDisplayMapsTest {
protected:
    TrnDisplayTwoLevelTest() : TrnDisplayMapsTest(1) {}
};

TEST_F(TrnDisplayTwoLevelTest, TwoLevelFieldHasNoOcclusion) {
    ASSERT_EQ(world.heights.GetLevelCount(), 2u);
    world.heights.SetSample(0, 0, -3.0f);
    world.heights.UpdateLevels();
    display.UpdateNormalMap(&data, {0, 0, 1, 1});
    EXPECT_EQ(Texel(*display.GetNormalMap(), 0, 0) >> 24, 255u);
}

TEST(TrnDisplaySplat, AttenuationSizeAndColourOfALight) {
    const SDrwAtmosphereSettings environment{false, 1.0f, 1.0f, 1.0f};
    const float colour[3] = {1.0f, 0.5f, 0.25f};
    CTrnDisplay::SLightSplat s;
    ASSERT_TRUE(CTrnDisplay::ComputeSplat({10, 7, 20}, 2.0f, 10.0f, colour, 4.0f, 0.35f, environment, true, s));
    EXPECT_NEAR(s.attenuation, 0.2928f, 1e-4f);
    EXPECT_NEAR(s.halfSize, 8.0f, 1e-5f);
    EXPECT_NEAR(s.color[1], std::sqrt(4.0f) * s.attenuation * 0.3333f * 0.5f, 1e-6f);
    ASSERT_TRUE(CTrnDisplay::ComputeSplat({10, 7, 20}, 2.0f, 10.0f, colour, 4.0f, 0.35f, environment, false, s));
    EXPECT_NEAR(s.color[0], 2.0f * s.attenuation * 0.5f, 1e-6f);
    // Base 4 raised to the exponent unless the colour is linear.
    const SDrwAtmosphereSettings bright{false, 4.0f, 1.0f, 1.0f}, linear{true, 4.0f, 1.0f, 1.0f};
    ASSERT_TRUE(CTrnDisplay::ComputeSplat({0, 7, 0}, 2.0f, 10.0f, colour, 1.0f, 0.5f, bright, true, s));
    EXPECT_NEAR(s.color[0], std::sqrt(2.0f) * s.attenuation * 0.3333f, 1e-6f);
    ASSERT_TRUE(CTrnDisplay::ComputeSplat({0, 7, 0}, 2.0f, 10.0f, colour, 1.0f, 0.5f, linear, true, s));
    EXPECT_NEAR(s.color[0], 2.0f * s.attenuation * 0.3333f, 1e-6f);

    EXPECT_FALSE(CTrnDisplay::ComputeSplat({0, 2, 0}, 2.0f, 10.0f, colour, 1.0f, 0.5f, environment, true, s));
    EXPECT_FALSE(CTrnDisplay::ComputeSplat({0, 1, 0}, 2.0f, 10.0f, colour, 1.0f, 0.5f, environment, true, s));
    EXPECT_FALSE(CTrnDisplay::ComputeSplat({0, 9, 0}, 2.0f, 0.0f, colour, 1.0f, 0.5f, environment, true, s));
}

TEST_F(TrnDisplayMapsTest, LightMapTakesTheFirst390PointLightsAboveTheGround) {
    CTestDrwScene scene;
    std::vector<std::unique_ptr<CDrwLightSourcePoint>> lights;
    CDrwLightSourcePoint::SParameters p;
    p.radius = 4.0f;
    for (int i = 0; i < 400; ++i) {
        p.position[0] = 8.0f + float(i % 20) * 12.0f;
        p.position[1] = 2.0f;
        p.position[2] = 8.0f + float(i / 20) * 12.0f;
        lights.push_back(std::make_unique<CDrwLightSourcePoint>(p, &scene));
    }
    const CGeoAABox region(0, 0, 0, 256, 1, 256);
    display.UpdateLightMap(region, scene, nullptr);
    EXPECT_EQ(display.GetLightList().size(), 390u);
    EXPECT_EQ(display.GetSplatCount(), 390u);

    lights.resize(1);
    p.position[1] = 0.0f;  // on the ground
    lights.push_back(std::make_unique<CDrwLightSourcePoint>(p, &scene));
    display.UpdateLightMap(region, scene, nullptr);
    EXPECT_EQ(display.GetLightList().size(), 2u);
    EXPECT_EQ(display.GetSplatCount(), 1u);

    // Lights outside the visible terrain's box are not queried.
    display.UpdateLightMap(CGeoAABox(300, 0, 300, 400, 1, 400), scene, nullptr);
    EXPECT_TRUE(display.GetLightList().empty());
}

namespace {

// Fog of war: visible (255) west of x = 128, hidden (0) east of it.
class HalfFogTerrain : public IDrwTerrain {
public:
    uint8_t GetVisibility(const CMatVector3& p) const override { return p.x < 128.0f ? 255 : 0; }
    float GetHeight(const CMatVector3&) const override { return 0.0f; }
    float ShadowHeightAt(const CMatVector3&) const override { return 0.0f; }
    float LightAt(const CMatVector3&) const override { return 1.0f; }
    CMatVector3 GetTerrainColor(const CMatVector3&) const override { return {}; }
    std::array<std::array<float, 4>, 2> GetLighting() const override { return {}; }
};
class FogScene : public CTestDrwScene {
public:
    const IDrwTerrain* GetTerrain() const override { return &terrain; }
    HalfFogTerrain terrain;
};

}  // namespace

TEST_F(TrnDisplayMapsTest, LightsInFogOfWarAreDroppedOnlyWithTheFeature) {
    FogScene scene;
    CDrwLightSourcePoint::SParameters p;
    p.radius = 4.0f;
    p.position[1] = 2.0f;
    p.position[0] = 100.0f;
    CDrwLightSourcePoint seen(p, &scene);
    p.position[0] = 200.0f;
    CDrwLightSourcePoint hidden(p, &scene);
    const CGeoAABox region(0, 0, 0, 256, 1, 256);

    CDspDisplayParameters parameters = device.display->GetDisplayParameters();
    parameters.features |= 1u << 4;
    device.display->ValidateDisplayParameters(parameters);
    ASSERT_TRUE(device.display->GetDisplayParameters().features & (1u << 4));
    display.UpdateLightMap(region, scene, nullptr);
    EXPECT_EQ(display.GetLightList(), std::vector<CDrwNode*>{&seen});
    parameters.features &= ~(1u << 4);
    device.display->ValidateDisplayParameters(parameters);
    display.UpdateLightMap(region, scene, nullptr);
    EXPECT_EQ(display.GetLightList().size(), 2u);
    EXPECT_EQ(display.GetSplatCount(), 2u);
}

// Every texel of the normal map of hilly ground (seeded noise in heights both below and above their
// neighbours), whole and after a stroke's update, reduced to one number; pinned so that speed work on the
// update keeps the map byte for byte.
TEST_F(TrnDisplayMapsTest, NormalMapOfHillyGroundKeepsItsBytes) {
    SeedHillyGround();
    display.UpdateNormalMap(&data, {0, 0, 256, 256});
    EXPECT_EQ(NormalMapFingerprint(), 4690448261397921000ull);
    for (std::uint32_t z = 100; z < 120; ++z)
        for (std::uint32_t x = 30; x < 50; ++x) world.heights.SetSample(x, z, 9.0f - 0.3f * float(x - 30));
    world.heights.UpdateLevels();
    display.UpdateNormalMap(&data, {29, 99, 51, 121});
    EXPECT_EQ(NormalMapFingerprint(), 8455234400926071530ull);
}

// A whole-map update runs in bands on helper threads. Each of its allocations failing in turn (a band's
// samplers on any thread, a helper's start) ends the update with std::bad_alloc, or, where only a helper could
// not start, with its band computed here; never in std::terminate. Either way the helpers are joined and the
// normal map is unlocked again (the next lock succeeds), and a later update gives the undisturbed bytes.
TEST_F(TrnDisplayMapsTest, AnAllocationFailureInTheNormalMapUpdateEndsItCleanly) {
    SeedHillyGround();
    const auto update = [this] { display.UpdateNormalMap(&data, {0, 0, 256, 256}); };
    CTestAllocationFaults faults;
    const std::uint64_t count = faults.Count(update);
    const std::uint64_t whole = NormalMapFingerprint();
    ASSERT_GT(count, 0u);
    int refused = 0;
    for (std::uint64_t n = 1; n <= count; ++n) {
        SCOPED_TRACE(n);
        ClearNormalMap();
        const bool threw = faults.ThrowAt(n, update);
        refused += threw;
        const std::uint64_t after = NormalMapFingerprint();
        if (!threw) {
            EXPECT_EQ(after, whole);
        }
    }
    EXPECT_GT(refused, 0);
    update();
    EXPECT_EQ(NormalMapFingerprint(), whole);
}
