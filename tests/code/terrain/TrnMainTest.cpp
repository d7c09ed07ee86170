/*
 * Exercises the terrain facade CTrnMain: building it over a world, editing that world, culling
 * sectors, sweeping sun shadows, and reading colours, depths and lighting back. Most tests make a
 * TrnTestWorld, which holds the height samples and the layer bytes, and pass its height field and
 * grid to Create. The edit tests change the world's arrays directly and then call an Update method
 * with the changed rectangle, because the terrain has to be told about such writes. Results are
 * read from the objects the facade exposes, such as its sector tree, display and sun shadow map.
 * The last tests check the two static helpers for rotation and lighting and the IDrwTerrain view
 * of the same object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "DrwLightingValues.h"
#include "DrwRenderContext.h"
#include "DspTexture.h"
#include "DspView.h"
#include "GeoAABox.h"
#include "GeoFrustum.h"
#include "TrnData.h"
#include "TrnDisplay.h"
#include "TrnMain.h"
#include "TrnResolvedTriangles.h"
#include "TrnSector.h"
#include "TrnSectorList.h"
#include "TrnSunShadowMap.h"
#include "TrnTestWorld.h"
#include "TrnTextureManager.h"

namespace {

using TrnMainTest = TrnBufferTest;

// Works only because GetLayerColor points into the storage that GetTerrainColor blends from; the
// tests call it after Create.
void SetColor(CTrnMain& terrain, std::uint32_t id, float r, float g, float b) {
    // The mean colour comes from a loaded texture; the test writes it directly.
    float* c = const_cast<float*>(terrain.GetTextureMaps()->GetLayerColor(id));
    c[0] = r;
    c[1] = g;
    c[2] = b;
}

// Angle in radians. The clamp matters because rounding can push the dot product of two unit
// vectors just past 1, where acos gives NaN. Near zero the result is coarse: a dot one float step
// below 1 already gives about 3.5e-4, so a 1e-6 tolerance in the tests below demands a dot that
// rounds to exactly 1, while 1e-3 leaves room for a few rounding steps.
float Angle(const CMatVector3& a, const CMatVector3& b) {
    return std::acos(std::clamp(a.GetNormalized().Dot(b.GetNormalized()), -1.0f, 1.0f));
}

// Unit vector towards the sun, y up, with azimuth turning from +x to +z. The terrain's sweep
// directions point the opposite way, along the light, so the tests multiply this by -1 before
// comparing.
CMatVector3 Sun(float azimuth, float elevation) {
    return {std::cos(azimuth) * std::cos(elevation), std::sin(elevation), std::sin(azimuth) * std::cos(elevation)};
}

}  // namespace

TEST_F(TrnMainTest, BeforeCreateEveryOperationReturnsAtOnce) {
    CTrnMain terrain;
    EXPECT_EQ(terrain.GetOptions().words, (std::array<std::uint32_t, 9>{1, 1, 1, 3, 1, 0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(terrain.GetViewDistance(), 800.0f);
    EXPECT_EQ(terrain.GetVisibleSectors().GetCapacity(), 1500u);
    // These calls have no result to check; the test holds if they return without a world to work
    // on.
    terrain.SetDetailRange(180.0f);
    terrain.UpdateHeights({0, 0, 10, 10});
    terrain.UpdateTextures({0, 0, 10, 10});
    terrain.UpdateAll();
    terrain.CollectVisibleSectors(CGeoFrustum());
    terrain.UpdateSunShadows({0.0f, 1.0f, 0.0f});
    terrain.ResetSectorTextures();
    EXPECT_EQ(terrain.GetLighting(), nullptr);
    EXPECT_EQ(terrain.GetHazeVectors(), nullptr);
    EXPECT_EQ(terrain.GetShadowMapTexture(), nullptr);
    EXPECT_EQ(terrain.GetVisibility({1.0f, 0.0f, 1.0f}), 0u);
    EXPECT_EQ(terrain.GetDisplay(), nullptr);
}

TEST_F(TrnMainTest, CreateBuildsRootsRowByRowAndWeighsTheLayers) {
    TrnTestWorld world(256, 512);
    CTrnMain terrain;
    terrain.Create(&world.heights, world.Grid());
    ASSERT_NE(terrain.GetDisplay(), nullptr);
    const std::vector<CTrnSector*>& roots = terrain.GetData()->GetRoots();
    // Roots are 128 cells square, so 256 × 512 cells give 2 columns by 4 rows.
    ASSERT_EQ(roots.size(), 8u);
    // Column is i % 2 and row is i / 2: root 5 is column 1, row 2, so its rectangle is (128, 256,
    // 256, 384).
    for (std::size_t i = 0; i < roots.size(); ++i)
        EXPECT_EQ(roots[i]->GetRect(), (STrnRect{std::int32_t(i % 2) * 128, std::int32_t(i / 2) * 128,
                                                 std::int32_t(i % 2) * 128 + 128, std::int32_t(i / 2) * 128 + 128}));
    CTrnDisplay& display = *terrain.GetDisplay();
    EXPECT_EQ(display.GetMapWidth(), 256);
    EXPECT_EQ(display.GetMapHeight(), 512);
    for (std::uint32_t id = 0; id < 32; ++id) EXPECT_EQ(display.GetLayerWeight(id), 4096u) << id;
    EXPECT_NE(terrain.GetSunShadowMap(), nullptr);
    EXPECT_EQ(terrain.GetSunShadowMap()->GetWidth(), 256u);

    // A second Create replaces everything that depends on the world.
    TrnTestWorld small(64, 64);
    terrain.Create(&small.heights, small.Grid());
    // 64 cells are less than one 128-cell root, so the tree has no roots, yet the display is still
    // built at the new size.
    EXPECT_TRUE(terrain.GetData()->GetRoots().empty());
    EXPECT_EQ(terrain.GetDisplay()->GetMapWidth(), 64);
}

TEST_F(TrnMainTest, TerrainColourBlendsBilinearlyAndWrapsAtTheEdges) {
    TrnTestWorld world(256, 512);
    std::fill(world.layers.begin(), world.layers.end(), 0);
    world.layers[0] = 1;                 // cell (0, 0)
    // Layer bytes are stored row by row: index = z * width + x.
    world.layers[511 * 256 + 255] = 2;   // cell (255, 511)
    CTrnMain terrain;
    terrain.Create(&world.heights, world.Grid());
    // Black for layer 0 makes the background add nothing, so the red channel reads as the blend
    // weight of cell (0, 0) and the green channel as that of cell (255, 511).
    SetColor(terrain, 0, 0.0f, 0.0f, 0.0f);
    SetColor(terrain, 1, 1.0f, 0.0f, 0.0f);
    SetColor(terrain, 2, 0.0f, 1.0f, 0.0f);

    struct Case {
        float gx, gz;
        CMatVector3 expected;
    };
    // Whole coordinates take one cell's colour unmixed. At (255.5, 511.5) the cells (255, 511),
    // (0, 511), (255, 0) and (0, 0) weigh 0.25 each; the first is green, the last red and the
    // other two black, hence (0.25, 0.25, 0).
    const Case cases[] = {
        {0.0f, 0.0f, {1.0f, 0.0f, 0.0f}},
        {255.5f, 0.0f, {0.5f, 0.0f, 0.0f}},        // column 256 wraps to 0
        {0.0f, 511.25f, {0.25f, 0.0f, 0.0f}},      // row 512 wraps to 0
        {255.5f, 511.5f, {0.25f, 0.25f, 0.0f}},    // all four corners across both wraps
        {10.0f, 10.0f, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        const CMatVector3 got = terrain.GetTerrainColor(c.gx, c.gz);
        EXPECT_NEAR(got.x, c.expected.x, 1e-5f) << c.gx << "," << c.gz;
        EXPECT_NEAR(got.y, c.expected.y, 1e-5f) << c.gx << "," << c.gz;
        EXPECT_NEAR(got.z, c.expected.z, 1e-5f) << c.gx << "," << c.gz;
    }
}

// Any grid point has a colour: NaN and points at or beyond infinity (what a field of no size gives the grass)
// take a cell's colour without a fraction, wrapped like every other point.
TEST_F(TrnMainTest, TerrainColourOfAnyPointIsACellsColour) {
    TrnTestWorld world(64, 64);
    std::fill(world.layers.begin(), world.layers.end(), 0);
    world.layers[0] = 1;
    CTrnMain terrain;
    terrain.Create(&world.heights, world.Grid());
    SetColor(terrain, 0, 0.0f, 0.0f, 1.0f);
    SetColor(terrain, 1, 1.0f, 0.0f, 0.0f);
    const float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();
    // Besides NaN and the infinities, these are finite values too large for integer conversion:
    // 2^32 exceeds 32 bits, 1e19 exceeds a signed 64-bit integer, and 3e38 is close to the largest
    // float.
    for (const float g : {kNaN, kInf, -kInf, 3e38f, -3e38f, 1e19f, -1e19f, 4294967296.0f}) {
        // Pairs the odd value once with an ordinary 0 and once with itself, so one bad coordinate
        // and two bad coordinates are both covered.
        for (const float other : {0.0f, g}) {
            SCOPED_TRACE(testing::Message() << g << ", " << other);
            // Swapping the arguments tests both axes. Only cell (0, 0) is red and the rest are
            // blue, so a mixture of the two, or a NaN in a channel, equals neither accepted
            // colour.
            for (const CMatVector3 got :
                 {terrain.GetTerrainColor(g, other), terrain.GetTerrainColor(other, g)}) {
                // The colour of cell (0, 0) or of the far corner: never a blend with NaN.
                EXPECT_TRUE(got == CMatVector3(1.0f, 0.0f, 0.0f) || got == CMatVector3(0.0f, 0.0f, 1.0f))
                    << got.x << " " << got.y << " " << got.z;
            }
        }
    }
}

TEST_F(TrnMainTest, HeightEditsReachTheLeavesOfTheGrownRectangle) {
    TrnTestWorld world(128, 128);
    CTrnMain terrain;
    terrain.Create(&world.heights, world.Grid());
    CTrnSectorList leaves;
    // Rectangles are half-open, so this one covers cells 32 to 63 on both axes, exactly one leaf.
    terrain.GetData()->CollectLeaves(leaves, {32, 32, 64, 64});
    ASSERT_EQ(leaves.GetCount(), 1u);
    CTrnSector* leaf = leaves.Get(0);
    ASSERT_EQ(leaf->GetRect(), (STrnRect{32, 32, 64, 64}));

    // The sample lies inside the leaf, so the top of the leaf's box shows whether that leaf was
    // refreshed.
    world.heights.SetSample(40, 40, 100.0f);
    // The height field's own levels are brought up to date before the terrain is notified; both
    // edits keep this order.
    world.heights.UpdateLevels();
    // The edited cells touch the leaf only through the one-cell growth.
    terrain.UpdateHeights({31, 31, 32, 32});
    EXPECT_FLOAT_EQ(leaf->GetBox().max.y, 100.0f);

    world.heights.SetSample(40, 40, 200.0f);
    world.heights.UpdateLevels();
    terrain.UpdateHeights({10, 10, 20, 20});  // grown to (9, 9, 21, 21): does not reach the leaf
    // The sample is already 200 here, so the old 100 proves that UpdateHeights left leaves outside
    // the grown rectangle alone.
    EXPECT_FLOAT_EQ(leaf->GetBox().max.y, 100.0f);
    terrain.UpdateAll();
    EXPECT_FLOAT_EQ(leaf->GetBox().max.y, 200.0f);
}

// Painted cells on the edges of leaves: the triangles of the cells left of and above them, in other leaves, take
// the new layer too, so the edited terrain shows what a terrain built anew over the same layers shows.
TEST_F(TrnMainTest, TextureEditsReachEveryTriangleCorneredOnTheEditedCells) {
    TrnTestWorld world(128, 128);
    std::fill(world.layers.begin(), world.layers.end(), std::uint8_t(0));
    CTrnMain edited;
    edited.Create(&world.heights, world.Grid());
    // Cell (32, 32) is the first of its leaf, so its left and upper neighbours belong to other
    // leaves. The next strokes start on x = 64 and z = 96, and the last sits in the map corner,
    // where there are no cells to the left or above.
    const STrnRect strokes[] = {{32, 32, 33, 33}, {64, 40, 70, 41}, {50, 96, 51, 100}, {0, 0, 1, 1}};
    std::uint8_t layer = 5;
    for (const STrnRect& r : strokes) {
        for (std::int32_t z = r.z0; z < r.z1; ++z)
            for (std::int32_t x = r.x0; x < r.x1; ++x) world.layers[std::size_t(z) * 128 + std::size_t(x)] = layer;
        edited.UpdateTextures(r);
        // The strokes use layers 5, 8, 11 and 14, so a triangle that took the wrong stroke's layer
        // differs from the reference.
        layer = std::uint8_t(layer + 3);
    }
    // Built after the last edit, this terrain is the reference: incremental updates must end in
    // the same triangles as a full build.
    CTrnMain fresh;
    fresh.Create(&world.heights, world.Grid());
    EXPECT_TRUE(TrnResolvedTriangles(edited) == TrnResolvedTriangles(fresh));
}

TEST_F(TrnMainTest, DetailRangeGivesWholeBlocksOfNearVertices) {
    TrnTestWorld world(128, 128);
    CTrnMain terrain;
    terrain.Create(&world.heights, world.Grid());
    // The counts are multiples of 35000 and do not fall below one block. They fit the whole part
    // of (range / 90) squared: 120 gives 1.78 and so 1 block, 180 gives 4, and 300 gives 11.1 and
    // so 11.
    const std::pair<float, std::uint32_t> cases[] = {{89.0f, 35000u}, {10.0f, 35000u}, {120.0f, 35000u},
                                                     {180.0f, 140000u}, {300.0f, 11u * 35000u}};
    for (const auto& [range, vertices] : cases) {
        terrain.SetDetailRange(range);
        EXPECT_EQ(terrain.GetDisplay()->GetNearVertexCount(), vertices) << range;
        EXPECT_FLOAT_EQ(terrain.GetDisplay()->GetDetailRange(), range);
    }
}

TEST_F(TrnMainTest, VisibleSectorsAreCountedAndHandedToTheDisplay) {
    TrnTestWorld world(256, 256);
    CTrnMain terrain;
    terrain.Create(&world.heights, world.Grid());
    // The eye stands outside the map, 200 before its z = 0 edge and 300 up, looking at its centre.
    const CGeoFrustum frustum(1.0f, 5000.0f, {128.0f, 300.0f, -200.0f}, {128.0f, 0.0f, 128.0f},
                              {0.0f, 1.0f, 0.0f}, 1.5f, 1.0f);
    terrain.SetViewDistance(3000.0f);
    terrain.CollectVisibleSectors(frustum);
    const std::uint32_t all = terrain.GetVisibleSectors().GetCount();
    EXPECT_GT(all, 0u);
    EXPECT_EQ(terrain.GetStatistics()[2], all);
    // The frustum stays the same, so the view distance alone empties the list. The second
    // collection must replace the earlier sectors and their count, not add to them.
    terrain.SetViewDistance(1.0f);
    terrain.CollectVisibleSectors(frustum);
    EXPECT_EQ(terrain.GetVisibleSectors().GetCount(), 0u);
    EXPECT_EQ(terrain.GetStatistics()[2], 0u);
}

// The quaternion turns by one step, the angle from the remembered direction to the light, and
// onwards in the same sense. Here a step is about 0.0348 radians, so the cube leads the light by
// about 0.1045 and the remembered direction by about 0.139. A quaternion's w is the cosine of half
// its angle, hence cos(step / 2).
TEST(TrnMainRotation, TheCubedHalfRotationCarriesTheLightFurther) {
    const CMatVector3 remembered = Sun(0.0f, 0.8f) * -1.0f;
    const CMatVector3 light = Sun(0.05f, 0.8f) * -1.0f;
    const CMatQuaternion q = CTrnMain::HalfRotation(light, remembered);
    const float step = Angle(light, remembered);
    EXPECT_NEAR(Angle(CTrnMain::Rotate(q, light), remembered), 2.0f * step, 1e-4f);
    const CMatVector3 ahead = CTrnMain::Rotate(q.Power(3.0f), light);
    EXPECT_NEAR(Angle(ahead, light), 3.0f * step, 1e-4f);
    EXPECT_NEAR(Angle(ahead, remembered), 4.0f * step, 1e-4f);
    EXPECT_NEAR(q.w, std::cos(step / 2.0f), 1e-5f);
}

TEST_F(TrnMainTest, SunShadowsRecomputeOnlyWhenTheSunTurnsFar) {
    TrnTestWorld world(128, 128);
    world.heights.Generate(20.0f, 0.5f, 2, 1.0f, 7);
    CTrnMain terrain;
    terrain.Create(&world.heights, world.Grid());
    const CMatVector3 first = Sun(0.3f, 0.7f);
    terrain.RecomputeSunShadows(first);
    CTrnSunShadowMap& sweep = *terrain.GetSunShadowMap();
    EXPECT_TRUE(sweep.IsRunning());  // the third sweep is left running
    EXPECT_NEAR(Angle(terrain.GetSweepDirection(), first * -1.0f), 0.0f, 1e-6f);
    // A w of 1 is the identity rotation: after a full recompute the sweep has no lead over the
    // sun.
    EXPECT_FLOAT_EQ(terrain.GetSweepRotation().w, 1.0f);
    EXPECT_NEAR(Angle(sweep.GetLight(), first * -1.0f), 0.0f, 1e-3f);
    // Completes the sweep left running, so that the next update starts from a finished one.
    sweep.Finish();

    // Turned by 5°: a new sweep starts three steps ahead of the light.
    const CMatVector3 near = Sun(0.3f + 5.0f * 3.14159265f / 180.0f, 0.7f);
    terrain.UpdateSunShadows(near);
    // A w at or above the threshold selects the look-ahead branch. At elevation 0.7, 5° of azimuth
    // is a turn of only about 0.0667 radians, which puts w near 0.9994 and the lead near 0.2.
    EXPECT_GE(terrain.GetSweepRotation().w, CTrnMain::kRecomputeCosine);
    EXPECT_NEAR(Angle(terrain.GetSweepDirection(), near * -1.0f), 3.0f * Angle(near, first), 1e-3f);
    sweep.Finish();

    // Far from the direction swept last: everything is recomputed for the sun as it stands.
    const CMatVector3 far = Sun(0.3f + 60.0f * 3.14159265f / 180.0f, 0.7f);
    terrain.UpdateSunShadows(far);
    EXPECT_NEAR(Angle(terrain.GetSweepDirection(), far * -1.0f), 0.0f, 1e-6f);
    // The look-ahead branch would leave w below 1, so exactly 1 shows that the full recompute was
    // taken.
    EXPECT_FLOAT_EQ(terrain.GetSweepRotation().w, 1.0f);
    EXPECT_NEAR(Angle(sweep.GetLight(), far * -1.0f), 0.0f, 1e-3f);
}

TEST_F(TrnMainTest, WithoutAHitTheDepthRangeIsTheBoxProjection) {
    TrnTestWorld world(128, 128);
    CTrnMain terrain;
    terrain.Create(&world.heights, world.Grid());
    const CGeoAABox box = world.heights.GetBoundingBox();
    CDspCamera camera;
    // Looking along −z from in front of the map: no ray meets it.
    CMatMatrix43 back;
    back.m[0][0] = -1.0f;
    // Negating the x and z axes turns the camera half round about y; it stands at z = -50 and
    // faces away from a map that lies at positive z.
    back.m[2][2] = -1.0f;
    back.t = {64.0f, 10.0f, -50.0f};
    camera.SetCameraMatrix(back);
    camera.SetProjectionMatrix(CMatMatrix44());
    const CTrnMain::SDepthMeasure m = terrain.MeasureDepthRange(camera, 1.0e6f, 10.0f, 1.0e6f);
    const CTrnMain::SDepthRange range = m.range;
    // Signed depth of the box centre along the view direction -z, while a is the box's half extent
    // on that axis. For a box from z = 0 to 128, c is -114 and a is 64: far is max(-50, 10) = 10,
    // near is max(0.5, -178) = 0.5, and the shadow far is min(10, 256 * 0.5) = 10.
    const float c = -((box.min.z + box.max.z) * 0.5f + 50.0f);
    const float a = (box.max.z - box.min.z) * 0.5f;
    EXPECT_FLOAT_EQ(range.farDistance, std::max(c + a, 10.0f));
    EXPECT_FLOAT_EQ(range.nearDistance, std::max(0.5f, c - a));
    EXPECT_FLOAT_EQ(m.shadowFar, std::min(range.farDistance, 256.0f * range.nearDistance));
}

TEST_F(TrnMainTest, TheTerrainInterfaceReadsTheRecordsItOwns) {
    TrnTestWorld world(128, 128);
    CTrnMain terrain;
    terrain.Create(&world.heights, world.Grid());
    float record[12];
    // Twelve different values make a shifted or swapped row show up.
    for (int i = 0; i < 12; ++i) record[i] = float(i + 1);
    terrain.SetLighting(record);
    const IDrwTerrain& face = terrain;
    // Through the interface the call returns the first two rows as arrays; on CTrnMain itself the
    // same name gives a pointer to the floats of the record.
    const auto lighting = face.GetLighting();
    EXPECT_EQ(lighting[0], (std::array<float, 4>{1, 2, 3, 4}));
    EXPECT_EQ(lighting[1], (std::array<float, 4>{5, 6, 7, 8}));
    EXPECT_EQ(terrain.GetLighting()[8], 9.0f);
    // The haze vectors are the same two vectors of the record the frame writes.
    const float* haze = terrain.GetHazeVectors();
    ASSERT_NE(haze, nullptr);
    EXPECT_EQ(std::vector<float>(haze, haze + 8), std::vector<float>(record, record + 8));
    // Visibility and light are compared with the objects that own them, so the test checks the
    // forwarding and not particular values.
    EXPECT_EQ(face.GetVisibility({10.0f, 0.0f, 10.0f}), terrain.GetFogOfWar().GetVisibility({10.0f, 0.0f, 10.0f}));
    EXPECT_FLOAT_EQ(face.LightAt({5.0f, 0.0f, 5.0f}), terrain.GetSunShadowMap()->LightAt({5.0f, 0.0f, 5.0f}));
}

// Rows direction, colour and first hemisphere colour of the object block; the lighting pointer's sky record.
TEST(TrnMainLighting, TheRenderContextGivesSunAmbientAndTheSkyRecord) {
    CDrwRenderContext context;
    // The fourth row is filler: its fives must not turn up in the sun or ambient vectors.
    const float block[4][3] = {{0.0f, 0.6f, 0.8f}, {0.9f, 0.8f, 0.7f}, {0.1f, 0.2f, 0.3f}, {5.0f, 5.0f, 5.0f}};
    std::memcpy(context.objectBlock, block, sizeof(block));
    STrnLighting lighting = CTrnMain::LightingFromContext(context);
    EXPECT_EQ(lighting.sunDirection, CMatVector3(0.0f, 0.6f, 0.8f));
    EXPECT_EQ(lighting.sunColor, CMatVector3(0.9f, 0.8f, 0.7f));
    EXPECT_EQ(lighting.ambient, CMatVector3(0.1f, 0.2f, 0.3f));
    // With no lighting values attached to the context, the sky cube is null and the three vectors
    // are still filled.
    EXPECT_EQ(lighting.skyCube, nullptr);

    // Only the address of this texture is compared; its contents do not matter.
    CDspStdTexture cube(1u, 1u, 1u);
    SDrwLightingValues values;
    context.lighting = &values;
    EXPECT_EQ(CTrnMain::LightingFromContext(context).skyCube, nullptr);  // values without a sky record
    values.skyCube = &cube;
    EXPECT_EQ(CTrnMain::LightingFromContext(context).skyCube, &cube);
}
