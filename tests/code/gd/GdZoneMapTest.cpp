/*
 * Saves a world with two waters, a script zone, two sound zones and two areas, then loads and
 * saves it twice more, so that three successive map files can be compared chunk by chunk. Each
 * CGdMain lives in a block of its own and is gone before the next one is built, because the
 * helpers reach the world and its entities through the one id administration. After the first load
 * the centred script box is checked, after the second the zones and every water cell. The second
 * and third files must agree in full, the first and second in all chunks but those with id 1000.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BaseMemoryStream.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "FmtChunkFile.h"
#include "GdEntityArea.h"
#include "GdEntityIterator.h"
#include "GdEntitySoundZones.h"
#include "GdEntityZone.h"
#include "GdIdAdministration.h"
#include "GdMain.h"
#include "GdMapTestKit.h"
#include "GdWater.h"
#include "GdWaterRegistry.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "GeoHeightField.h"
#include "TestMessageBox.h"

namespace {
std::unique_ptr<CCnkFileInput> Open(const std::string& bytes) {
    return OpenMap(bytes, "maps\\zones.map");
}

// Looked up at each call instead of being kept, since the test builds several CGdMain objects one
// after the other.
CGdWorld& World() {
    return *CGdIdAdministration::GetInstance().GetWorld();
}

// A wrong count is recorded without stopping the test, and the cast gives null for an entity of
// another type. Callers therefore assert that the result is not null before they use it.
template <class T>
T* Only(uint32_t category) {
    CGdEntityIterator it(category);
    EXPECT_EQ(CGdIdAdministration::GetInstance().GetCategoryCount(category), 1u);
    return dynamic_cast<T*>(it.Next());
}

// Cells are 1.4 units wide and the added 0.5 moves to the middle: column 14 gives 14.5 * 1.4 =
// 20.3, column 42 gives 59.5. Both waters thus stand inside a pit.
CMatVector3 ZoneCellCenter(int column, int row) {
    return CMatVector3(float((column + 0.5) * 1.4), 0.0f, float((row + 0.5) * 1.4));
}

// Ground at 5 with two pits at 0: columns and rows 10 to 19, and 40 to 44.
void DigPits(CGdWorld& world) {
    CGdWorldGrid grid;
    world.GetGridAccess(grid);
    for (int r = 0; r < 64; ++r) {
        for (int c = 0; c < 64; ++c) {
            // The upper bounds are exclusive. The water check in the test uses the same pits with
            // inclusive bounds, 10 to 19 and 40 to 44, so the two places have to change together.
            const bool pit =
                (c >= 10 && c < 20 && r >= 10 && r < 20) || (c >= 40 && c < 45 && r >= 40 && r < 45);
            grid.SetHeight(CMatVector2(float(c), float(r)), pit ? 0.0f : 5.0f);
        }
    }
    // The heights were set on the grid object; this hands the finished terrain to the world in one
    // step.
    world.Commit(grid);
}
}  // namespace

TEST(GdZoneMap, MapWithEveryZoneKindRoundTrips) {
    // Declared ahead of the blocks so that it outlives each CGdMain and covers set-up, loading and
    // teardown; the last line expects that no box was requested.
    TestMessageBoxRecorder boxes;
    std::string first;
    {
        CGdMain main(64, 64);
        CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
        DigPits(World());
        auto add = [&admin](CGdEntity* entity) { admin.AddEntity(entity); };
        add(new CGdWater(ZoneCellCenter(14, 14), CGdWater::SWaterData{1.0f, 1, "Lake1", "calm", ""}, 5));
        // This water, made with 2 as its last argument, is the one in the smaller pit that the
        // check after the second load expects to be legacy.
        add(new CGdWater(ZoneCellCenter(42, 42), CGdWater::SWaterData{0.25f, 3, "default", "default", "glow"},
                         2));
        add(new CGdEntityScriptZone(CMatVector3(30, 0, 30), CGeoAABox(10, 0, 20, 14, 5, 30)));
        add(new CGdEntityAtmoZone(6.0f, CMatVector3(20, 0, 50), "wind"));
        auto* music =
            new CGdEntityMusicZone(CMatVector3(50, 0, 20), CGeoAABox(-2, 0, -2, 2, 3, 2), "op", "loop");
        music->SetProbability(0.5f);
        add(music);
        add(new CGdEntityAreaNoBuild(CMatVector3(60, 0, 60), 4.0f));
        auto* defense = new CGdEntityAreaDefense(CMatVector3(70, 0, 10), 8.0f, "gate");
        // The constructor leaves a defense area with the default box. Setting the radius gives it
        // the box that a loaded area has.
        defense->SetRadius(8.0f);
        defense->Troupsize = 6;
        add(defense);
        first = SaveMap(main);
    }
    std::string second, third;
    {
        // Declared before main, so the input is still there while main is torn down.
        auto file = Open(first);
        CGdMain main(*file, 1, 1, nullptr, 0x1234);
        second = SaveMap(main);
        // The first-quadrant box was centred when the zone was made, as a load centres it.
        auto* script = Only<CGdEntityScriptZone>(CGdEntity::CATEGORY_SCRIPT_ZONE);
        ASSERT_NE(script, nullptr);
        // Only x and z are centred: 10 to 14 becomes -2 to 2 and 20 to 30 becomes -5 to 5, while y
        // keeps 0 to 5.
        EXPECT_EQ(script->GetLocalBox(), CGeoAABox(-2, 0, -5, 2, 5, 5));
    }
    {
        auto file = Open(second);
        CGdMain main(*file, 1, 1, nullptr, 0x1234);
        third = SaveMap(main);

        CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
        EXPECT_EQ(admin.GetCategoryCount(CGdEntity::CATEGORY_WATER), 2u);
        ASSERT_NE(Only<CGdEntityAtmoZone>(CGdEntity::CATEGORY_ATMO_ZONE), nullptr);
        EXPECT_EQ(Only<CGdEntityAtmoZone>(CGdEntity::CATEGORY_ATMO_ZONE)->GetBoundingBox(),
                  CGeoAABox(-6, -6, -6, 6, 6, 6));
        ASSERT_NE(Only<CGdEntityMusicZone>(CGdEntity::CATEGORY_MUSIC_ZONE), nullptr);
        EXPECT_EQ(Only<CGdEntityMusicZone>(CGdEntity::CATEGORY_MUSIC_ZONE)->GetProbability(), 0.5f);
        ASSERT_NE(Only<CGdEntityAreaNoBuild>(CGdEntity::CATEGORY_NO_BUILD_AREA), nullptr);
        ASSERT_NE(Only<CGdEntityAreaDefense>(CGdEntity::CATEGORY_DEFENSE_AREA), nullptr);
        EXPECT_EQ(Only<CGdEntityAreaDefense>(CGdEntity::CATEGORY_DEFENSE_AREA)->Troupsize, 6u);

        // Each water reads its cells back and writes its level under them again; the legacy one stays
        // legacy.
        const CGdWorld& world = World();
        CGdEntityIterator waters(CGdEntity::CATEGORY_WATER);
        // The loop ends at the first null, so it would pass without checking anything if no water
        // had been loaded; the count of 2 asserted further up rules that out.
        while (auto* water = dynamic_cast<CGdWater*>(waters.Next())) {
            const bool legacy = water->IsLegacy();
            SCOPED_TRACE(legacy ? "legacy" : "current");
            // 0x85 is the 5 of the current water with the bit 0x80 added.
            EXPECT_EQ(water->GetFormatVersion(), legacy ? 0x85u : 5u);
            EXPECT_NE(water->GetWaterId(), 0);
            EXPECT_EQ(world.GetWaterRegistry().GetWater(water->GetWaterId()), water);
            const int low = legacy ? 40 : 10, high = legacy ? 44 : 19;
            for (int r = low; r <= high; ++r) {
                for (int c = low; c <= high; ++c) {
                    // The mask leaves other flags of the cell out of the comparison. ASSERT ends
                    // the test at the first bad cell, which keeps a broken pit from reporting up
                    // to 100 cells.
                    ASSERT_EQ(world.GetWorldFlags().Get(uint32_t(c), uint32_t(r)) & CGdWorld::FLAG_WATER,
                              CGdWorld::FLAG_WATER)
                        << c << "," << r;
                    ASSERT_EQ(world.GetWaterRegistry().GetCell(c, r), water->GetWaterId()) << c << "," << r;
                    ASSERT_EQ(world.GetWaterLevel().GetSample(uint32_t(c), uint32_t(r)),
                              water->GetSurfaceLevel())
                        << c << "," << r;
                }
            }
        }
    }
    const FmtCnkFile a = FmtCnkReadFile(first), b = FmtCnkReadFile(second), c = FmtCnkReadFile(third);
    // Fatal on purpose: the loop indexes both lists with the same i.
    ASSERT_EQ(b.chunks.size(), c.chunks.size());
    for (size_t i = 0; i < b.chunks.size(); ++i) {
        SCOPED_TRACE(b.chunks[i].id);
        EXPECT_EQ(b.chunks[i].id, c.chunks[i].id);
        EXPECT_EQ(b.chunks[i].version, c.chunks[i].version);
        EXPECT_EQ(b.chunks[i].payload, c.chunks[i].payload);
    }
    // The first save already writes the zones as later ones do (the terrain edit's change counter, which a load
    // does not keep, tells the first world chunk from the second).
    ASSERT_EQ(a.chunks.size(), b.chunks.size());
    for (size_t i = 0; i < a.chunks.size(); ++i) {
        if (a.chunks[i].id != 1000) {
            EXPECT_EQ(a.chunks[i].payload, b.chunks[i].payload) << a.chunks[i].id;
        }
    }
    EXPECT_TRUE(boxes.Requests().empty());
}
