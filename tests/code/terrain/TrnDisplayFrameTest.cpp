/*
 * Feeds hand-made sectors to CTrnDisplay::PrepareFrame and checks what comes out: near batches,
 * far records with level and mask, and the frame's statistics words. A test sets distances,
 * positions and triangles on its sectors, gathers them in a CTrnSectorList and reads the results
 * back through the display's getters. The fixture keeps a recording device alive around the
 * display, while the tests without a device show how a failed lock and the record limit are
 * handled. PrepareFrame is called again within some tests, so results must be rebuilt per frame
 * and not accumulate.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "DspShaderTestKit.h"
#include "DspTexture.h"
#include "TrnData.h"
#include "TrnDisplay.h"
#include "TrnSector.h"
#include "TrnSectorList.h"
#include "TrnSectorTextureCache.h"
#include "TrnTestWorld.h"
#include "TestMessageBox.h"
#include "TrnVertices.h"

namespace {

// A leaf stand-in: a rectangle, a camera distance and triangles per triple; CopyBatch writes vertices whose
// column is the sector's id, so a test sees who wrote where.
class TestSector : public CTrnSector {
public:
    // Writes the inherited distance and box directly, so a test picks the level by number and no
    // camera is involved. The sector is 32 cells on a side, and two sectors are neighbours when
    // their corners differ by 32.
    TestSector(std::int32_t x, std::int32_t z, float distance, std::uint16_t id = 0)
        : CTrnSector(nullptr, x, z, 32, 32), m_Id(id) {
        m_Distance = distance;
        m_Box = CGeoAABox(float(x), 0.0f, float(z), float(x + 32), 1.0f, float(z + 32));
    }
    // Capacity and result are counted in vertices, three per triangle. A batch goes in whole or
    // not at all: 60 triangles need 180 vertices, so with 60 left nothing is written and 0 is
    // returned, as for a triple the sector lacks.
    std::uint32_t CopyBatch(std::uint32_t triple, void* buffer, std::uint32_t capacity) override {
        const auto it = triangles.find(triple);
        if (it == triangles.end() || 3 * it->second > capacity) return 0;
        auto* v = static_cast<STrnNearVertex*>(buffer);
        for (std::uint32_t i = 0; i < 3 * it->second; ++i) v[i] = {m_Id, static_cast<std::uint16_t>(triple), 0, 0, 0};
        return 3 * it->second;
    }
    // Adds to the counts instead of setting them, so sectors sharing a triple sum up: 20 and 10
    // triangles of triple 3 give 30.
    void CountBatches(STrnTripleStatistics& s) const override {
        for (const auto& [triple, count] : triangles) s.triangles[triple] += count;
    }
    // Triangle count by triple. It starts empty and is filled in by the test after Add, before
    // PrepareFrame reads it.
    std::map<std::uint32_t, std::uint32_t> triangles;

private:
    std::uint16_t m_Id;
};

class TrnDisplayFrameTest : public ::testing::Test {
protected:
    TrnDisplayFrameTest() : world(256, 256), data(&world.heights, world.Grid()), display(nullptr, &data) {
        display.SetMapSize(256.0f, 256.0f);
    }
    // The fixture owns the sector and the visible list gets the plain pointer. The returned
    // pointer stays good while the vector grows, because only the unique_ptr moves. Clear the
    // visible list before the sectors, or it is left with dangling pointers.
    TestSector* Add(std::int32_t x, std::int32_t z, float distance, std::uint16_t id = 0) {
        sectors.push_back(std::make_unique<TestSector>(x, z, distance, id));
        visible.Append(sectors.back().get());
        return sectors.back().get();
    }
    // Finds a far record by its lower corner, null if the sector got none. The result points into
    // the display's own records, so look it up again after another PrepareFrame.
    const CTrnFarSector* Far(std::int32_t x, std::int32_t z) const {
        for (const CTrnFarSector& r : display.GetFarRecords())
            if (r.x0 == x && r.z0 == z) return &r;
        return nullptr;
    }

    // Declared before the display so that it exists when the display makes its buffers and
    // outlives them; members are destroyed in reverse order. The same holds for world and data,
    // whose addresses are passed on.
    CTestRecordingDisplay device{0x300, 0x300};
    TrnTestWorld world;
    CTrnData data;
    CTrnDisplay display;
    std::vector<std::unique_ptr<TestSector>> sectors;
    CTrnSectorList visible;
};

}  // namespace

TEST_F(TrnDisplayFrameTest, ConstructionAndMapSizeMakeTheResources) {
    EXPECT_EQ(display.GetNearVertices()->GetCount(), 3 * 35000u);
    EXPECT_EQ(display.GetNearVertices()->GetUsage(), 11u);
    EXPECT_EQ(display.GetBakeVertices()->GetCount(), 35000u);
    EXPECT_EQ(display.GetBakeVertices()->GetUsage(), 27u);
    // A sector of 32 cells has 33 grid points along a side.
    EXPECT_EQ(display.GetSectorGrid()->GetCount(), 33u * 33u);
    EXPECT_EQ(display.GetDetailRange(), 90.0f);
    EXPECT_NE(display.GetNearDeclaration(), -1);
    EXPECT_NE(display.GetFarDeclaration(), -1);
    EXPECT_NE(display.GetLightDeclaration(), -1);
    ASSERT_NE(display.GetLightMapView(), nullptr);
    EXPECT_EQ(display.GetLightMap()->GetInfo().width, 256u);
    EXPECT_EQ(display.GetFogOfWarTexture()->GetInfo().format, 17u);
    EXPECT_EQ(display.GetSunShadowTexture()->GetInfo().format, 17u);
    EXPECT_EQ(display.GetNormalMap()->GetInfo().format, 1u);
    // Half a texel of the 256 wide light map.
    EXPECT_EQ(display.GetLightMapViewParameters()[4], 0.5f / 256.0f);
    EXPECT_NE(display.GetSectorTextureCache()->GetMapTexture(), nullptr);
    EXPECT_TRUE(display.GetSectorTextureCache()->IsDirty());
    EXPECT_EQ(display.GetSectorTextureCache()->GetDirtyRect(), (STrnRect{0, 0, 256, 256}));

    CMatMatrix44 m;
    // Two pushes are needed: the second makes m the previous matrix.
    m.m[3][0] = 5.0f;
    display.PushSunShadowMatrix(m);
    display.PushSunShadowMatrix(CMatMatrix44());
    EXPECT_EQ(display.GetPreviousSunShadowMatrix(), m);
}

TEST_F(TrnDisplayFrameTest, DistanceGivesNearOrFarLevel) {
    // The limits belong to the coarser side except at 90, which is still near. Beyond it the level
    // is 1 plus the whole part of log2(distance / 90), at most 5: 360 / 90 = 4 gives 3, and 5000
    // would give 6 but stays at 5.
    const float distances[] = {90.0f, 90.01f, 180.0f, 360.0f, 720.0f, 1440.0f, 5000.0f};
    const std::uint32_t levels[] = {0, 1, 2, 3, 4, 5, 5};  // first: near
    // Corners 128 apart leave gaps between the sectors, so the neighbour rule cannot turn the near
    // one into a far one.
    for (int i = 0; i < 7; ++i) Add(128 * i, 0, distances[i]);
    Add(0, 512, 10001.0f);  // beyond the view distance
    display.PrepareFrame(&visible, 10000.0f);

    EXPECT_EQ(display.GetNearSectors().GetCount(), 1u);
    EXPECT_EQ(display.GetNearSectors().Get(0), sectors[0].get());
    ASSERT_EQ(display.GetFarRecords().size(), 6u);
    for (int i = 1; i < 7; ++i) EXPECT_EQ(Far(128 * i, 0)->level, levels[i]) << distances[i];
    // The words are raw 32-bit values and the first holds a float's bits, hence the memcpy. The
    // sector beyond the view distance is missing from the total: 1 near and 6 far make 7.
    std::uint32_t words[7];
    display.GetStatistics(words);
    float one = 0.0f;
    std::memcpy(&one, &words[0], 4);
    EXPECT_EQ(one, 1.0f);
    EXPECT_EQ(words[2], 7u);
    EXPECT_EQ(words[3], 1u);
    EXPECT_EQ(words[4], 6u);
}

TEST_F(TrnDisplayFrameTest, NearSectorBesideLevelOneIsDrawnFarAtLevelZero) {
    Add(0, 0, 50.0f);      // near, level-1 neighbour at x0 + 32
    Add(32, 0, 100.0f);    // level 1
    Add(256, 0, 50.0f);    // near, only a level-2 neighbour
    Add(288, 0, 200.0f);   // level 2
    display.PrepareFrame(&visible, 10000.0f);

    ASSERT_NE(Far(0, 0), nullptr);
    EXPECT_EQ(Far(0, 0)->level, 0u);
    EXPECT_EQ(display.GetNearSectors().GetCount(), 1u);
    EXPECT_EQ(display.GetNearSectors().Get(0), sectors[2].get());
    EXPECT_EQ(display.GetStatistics().words[5], 1u);
    EXPECT_EQ(display.GetStatistics().words[2], 4u);
    // The level-0 sector stitches towards its level-1 neighbour at higher x.
    EXPECT_EQ(Far(0, 0)->mask, 2u);
    display.PrepareFrame(&visible, 10000.0f);  // counted per frame
    EXPECT_EQ(display.GetStatistics().words[5], 1u);
}

TEST_F(TrnDisplayFrameTest, StitchingMasksMarkCoarserNeighbours) {
    Add(64, 64, 100.0f);   // level 1
    Add(64, 32, 200.0f);   // lower z, level 2
    Add(32, 64, 400.0f);   // lower x, level 3
    Add(96, 64, 100.0f);   // higher x, same level: no bit
    // Level 4 beside level 5 (2000 / 90 is about 22, log2 about 4.5). The mask is still 0 here,
    // although the neighbour is coarser.
    Add(512, 512, 800.0f); // level 4
    Add(544, 512, 2000.0f);
    display.PrepareFrame(&visible, 10000.0f);
    // Bits 1 and 8 together, for the coarser neighbours at lower x and lower z.
    EXPECT_EQ(Far(64, 64)->mask, 9u);
    EXPECT_EQ(Far(96, 64)->mask, 0u);
    EXPECT_EQ(Far(512, 512)->level, 4u);
    EXPECT_EQ(Far(512, 512)->mask, 0u);
}

TEST_F(TrnDisplayFrameTest, NearBatchesPerTripleStopAtCapacityAndSeventySectors) {
    display.SetDetailRange(90.0f, 100);  // 300 near vertices
    TestSector* a = Add(0, 0, 10.0f, 1);
    TestSector* b = Add(256, 0, 10.0f, 2);
    a->triangles = {{3, 20}, {7, 50}};
    b->triangles = {{3, 10}, {7, 60}};
    display.PrepareFrame(&visible, 10000.0f);

    const std::vector<CTrnNearBatch>& batches = display.GetNearBatches();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].triple, 3u);
    EXPECT_EQ(batches[0].firstVertex, 0u);
    EXPECT_EQ(batches[0].vertexCount, 90u);
    EXPECT_EQ(batches[0].sectors, 2u);
    // 210 vertices left: a's 150 fit, b's 180 no longer do.
    EXPECT_EQ(batches[1].triple, 7u);
    EXPECT_EQ(batches[1].firstVertex, 90u);
    EXPECT_EQ(batches[1].vertexCount, 150u);
    EXPECT_EQ(batches[1].sectors, 1u);
    EXPECT_EQ(display.GetStatistics().words[1], 2u);

    // A triple whose triangles fit nowhere gives an empty batch.
    a->triangles = {{5, 101}};
    b->triangles = {};
    display.PrepareFrame(&visible, 10000.0f);
    ASSERT_EQ(display.GetNearBatches().size(), 1u);
    EXPECT_EQ(display.GetNearBatches()[0].vertexCount, 0u);

    // At most 70 sectors feed one batch.
    display.SetDetailRange(90.0f, 35000);
    visible.Clear();
    sectors.clear();
    // 80 sectors need just 240 of the 105000 vertices, so the sector limit is what stops the
    // batch, at 70 sectors and 210 vertices. The spacing of 64 keeps them from being neighbours.
    for (int i = 0; i < 80; ++i) Add(64 * (i % 16), 64 * (i / 16), 10.0f, std::uint16_t(i))->triangles = {{0, 1}};
    display.PrepareFrame(&visible, 10000.0f);
    ASSERT_EQ(display.GetNearBatches().size(), 1u);
    EXPECT_EQ(display.GetNearBatches()[0].sectors, 70u);
    EXPECT_EQ(display.GetNearBatches()[0].vertexCount, 210u);
}

TEST(TrnDisplayLog, TableLogarithmMatchesLog2) {
    for (float q : {1.0f, 1.0001f, 1.5f, 2.0f, 3.0f, 16.0f, 0.25f, 1000.0f})
        EXPECT_NEAR(CTrnDisplay::TableLog2(q), std::log2(q), 4e-4f) << q;
}

TEST(TrnDisplayWithoutDevice, FailedNearLockReportsAndDrawsOnlyFarSectors) {
    // Answers the error box with Ignore, so that PrepareFrame carries on after the failed lock and
    // its later results can be checked.
    TestMessageBoxRecorder boxes{os::MessageBoxAnswer::Ignore};
    CTrnDisplay display(nullptr, nullptr);  // no display: the near buffer cannot be locked
    TestSector near(0, 0, 10.0f, 1);
    TestSector far(512, 0, 200.0f);
    near.triangles = {{0, 4}};
    CTrnSectorList visible;
    visible.Append(&near);
    visible.Append(&far);
    display.PrepareFrame(&visible, 1000.0f);

    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_NE(boxes.Requests()[0].text.find("Terrain: locking dynamic vertices failed"), std::string::npos);
    EXPECT_NE(boxes.Requests()[0].text.find("TrnDisplay.cpp"), std::string::npos);
    // The near sector is dropped for this frame and does not reappear as a far record; the one
    // record is the sector at distance 200.
    EXPECT_TRUE(display.GetNearBatches().empty());
    ASSERT_EQ(display.GetFarRecords().size(), 1u);
    EXPECT_EQ(display.GetFarRecords()[0].level, 2u);
}

TEST(TrnDisplayWithoutDevice, FarRecordsStopAt4096) {
    TestMessageBoxRecorder boxes{os::MessageBoxAnswer::Ignore};
    CTrnDisplay display(nullptr, nullptr);
    std::vector<std::unique_ptr<TestSector>> sectors;
    CTrnSectorList visible;
    // Four sectors more than the limit, in rows of 128. At distance 500 all are far and within the
    // view distance, so the limit alone accounts for the missing ones.
    for (int i = 0; i < 4100; ++i) {
        sectors.push_back(std::make_unique<TestSector>(32 * (i % 128), 32 * (i / 128), 500.0f));
        visible.Append(sectors.back().get());
    }
    display.PrepareFrame(&visible, 1000.0f);
    EXPECT_EQ(display.GetFarRecords().size(), 4096u);
    EXPECT_EQ(display.GetFarSectors().GetCount(), 4096u);
    EXPECT_EQ(display.GetStatistics().words[4], 4096u);
}
