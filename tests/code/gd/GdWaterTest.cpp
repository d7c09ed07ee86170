/*
 * Checks that a water floods the connected ground at or below its level, marks flags, level and
 * registry cells, and takes them back when deleted. The flood happens during construction, so
 * heights and barriers have to be in the world before a water is added or read. Two rules for a
 * cell's ground run through the tests: the current one takes the lowest of four corners, the
 * legacy one a single sample. Later tests cover the placement test, which walks the same kind of
 * area without flooding it, then the saved records and what happens to impossible levels, used-up
 * ids and constructions that fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "GdWater.h"
#include "GdWaterRegistry.h"
#include "GdZoneTestKit.h"
#include "GeoHeightField.h"
#include "TestRegistrationFaults.h"

namespace {
constexpr uint32_t kWater = CGdEntity::CATEGORY_WATER;
using Blocking = RecordingPathManager::SBlocking;

// The world position at the middle of a cell.
CMatVector3 CellCenter(int column, int row, float y = 0.0f) {
    // A cell is 1.4 world units wide, so column 3 has its middle at 3.5 * 1.4 = 4.9. World
    // positions like this one go to CGdWater, while SetWorldFlags and SetHeights in these tests
    // are given plain cell numbers.
    return CMatVector3(float((column + 0.5) * 1.4), y, float((row + 0.5) * 1.4));
}

// The names are colour, wave and lava in that order. Records store them as colour, lava, wave, so
// three different strings are used to make a swap show up.
CGdWater::SWaterData Data(float level, uint32_t type = 1) {
    return CGdWater::SWaterData{level, type, "Lake2", "calm", "hot"};
}

enum ECell { DRY = 0, SHALLOW = 1, DEEP = 2 };

// The area a flood from `start` must cover, found independently: a breadth-first walk over the cells
// whose centre lies in the map, that carry no barrier, and whose ground (one sample, or the lowest of the
// four corners) lies at or below the level.
std::vector<ECell> OracleArea(const CGdWorld& world, int startColumn, int startRow, float level,
                              bool legacy) {
    const int width = world.GetWorldSizeX(), height = world.GetWorldSizeY();
    const CGeoHeightField& ground = world.GetHeightField();
    // The mask wraps a corner beyond the far edge to the opposite side: on a 32-wide map column 32
    // reads sample 0. This works only for sizes that are powers of two.
    auto sample = [&](int c, int r) {
        return ground.GetSample(uint32_t(c & (width - 1)), uint32_t(r & (height - 1)));
    };
    std::vector<ECell> area(size_t(width * height), DRY);
    std::vector<bool> seen(area.size(), false);
    std::deque<std::pair<int, int>> queue{{startColumn, startRow}};
    while (!queue.empty()) {
        const auto [c, r] = queue.front();
        queue.pop_front();
        // Neighbours are queued unchecked, so this test must come before the index is formed:
        // column -1 would otherwise land in the row above.
        if (c < 0 || r < 0 || c >= width || r >= height) continue;
        const size_t i = size_t(r * width + c);
        if (seen[i] || (world.GetWorldFlags().Get(uint32_t(c), uint32_t(r)) & CGdWorld::FLAG_WATER_BLOCK))
            continue;
        float h = sample(c, r);
        if (!legacy) h = std::min({h, sample(c + 1, r), sample(c, r + 1), sample(c + 1, r + 1)});
        if (h > level) continue;
        seen[i] = true;
        // A depth of exactly 0.5 still counts as shallow. With the level at 1.6, ground at 1.25 is
        // 0.35 deep and shallow, ground at 1.0 is 0.6 deep and DEEP.
        area[i] = double(level) - h <= 0.5 ? SHALLOW : DEEP;
        // Only the four side neighbours are followed, so water does not slip diagonally between
        // two barrier cells that touch at a corner.
        for (auto next : {std::pair{c - 1, r}, std::pair{c + 1, r}, std::pair{c, r - 1}, std::pair{c, r + 1}})
            queue.push_back(next);
    }
    return area;
}

// What the world's cells say now, in the oracle's terms.
std::vector<ECell> CellsOf(const CGdWorld& world) {
    // Filled row by row like the oracle's area, so the two vectors compare directly and cell (c,
    // r) sits at r * width + c. A deep cell carries the plain water flag as well, which is why the
    // deep flag is tested first.
    std::vector<ECell> cells;
    for (uint32_t r = 0; r < world.GetWorldSizeY(); ++r) {
        for (uint32_t c = 0; c < world.GetWorldSizeX(); ++c) {
            const uint8_t flags = world.GetWorldFlags().Get(c, r);
            cells.push_back((flags & CGdWorld::FLAG_DEEP_WATER) ? DEEP
                            : (flags & CGdWorld::FLAG_WATER)    ? SHALLOW
                                                                : DRY);
        }
    }
    return cells;
}

size_t Count(const std::vector<ECell>& cells, ECell kind) {
    return size_t(std::count(cells.begin(), cells.end(), kind));
}

// Counts log entries, not distinct cells. Comparing the result with the number of deep cells
// therefore also fails when a cell is reported twice.
size_t CountBlocking(const std::vector<Blocking>& log, int32_t mode) {
    return size_t(
        std::count_if(log.begin(), log.end(), [mode](const Blocking& b) { return b.mode == mode; }));
}
}  // namespace

TEST(GdWater, FloodCoversWhatABreadthFirstWalkFinds) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        // Version 5 floods by the lowest corner; 0x85 is the same version with bit 7 set, which
        // selects the legacy single sample.
        for (uint32_t version : {5u, 0x85u}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " version " + std::to_string(version));
            ZoneWorld z(32, 32);
            std::mt19937 random(seed);
            // Heights run from 0 to 3 in steps of 0.25. The level of 1.6 falls between 1.5 and
            // 1.75, so no ground equals it and no depth is exactly 0.5; those borders have their
            // own test below.
            std::vector<std::pair<CMatVector2, float>> samples;
            for (int r = 0; r < 32; ++r)
                for (int c = 0; c < 32; ++c)
                    samples.push_back({CMatVector2(float(c), float(r)), float(random() % 13) * 0.25f});
            z.SetHeights(samples);
            for (int i = 0; i < 40; ++i)
                z.world.SetWorldFlags(CMatVector2(float(random() % 32), float(random() % 32)),
                                      CGdWorld::FLAG_WATER_BLOCK);
            const int column = int(random() % 32), row = int(random() % 32);
            const float level = 1.6f;
            // The start cell is random and may itself be a barrier or too high. The expected area
            // is then all dry, yet the water must still get an id.
            const std::vector<ECell> expected =
                OracleArea(z.world, column, row, level, CGdWater::IsLegacy(version));
            // Emptied here so that the count below holds only what the new water itself causes,
            // not the setting up of the world.
            z.game.paths.blocking.clear();

            auto* water = z.Add(new CGdWater(CellCenter(column, row), Data(level), version));
            ASSERT_NE(water->GetWaterId(), 0);
            EXPECT_EQ(CellsOf(z.world), expected);
            for (uint32_t r = 0; r < 32; ++r) {
                for (uint32_t c = 0; c < 32; ++c) {
                    // The registry must hold the water's id in the flooded cells and 0 in the
                    // others, so a cell claimed beyond the flood's edge fails as well.
                    const bool wet = expected[r * 32 + c] != DRY;
                    ASSERT_EQ(z.world.GetWaterRegistry().GetCell(c, r), wet ? water->GetWaterId() : 0)
                        << c << "," << r;
                    if (wet) {
                        ASSERT_EQ(z.world.GetWaterLevel().GetSample(c, r), level);
                    }
                }
            }
            // Every deep cell became blocked and the path manager heard of it.
            EXPECT_EQ(CountBlocking(z.game.paths.blocking, IGdPathManager::BLOCKING_BLOCKED),
                      Count(expected, DEEP));

            // Emptied again, so that the blocking entries from the flood do not mix with those
            // from the removal.
            z.game.paths.blocking.clear();
            delete water;
            EXPECT_EQ(Count(CellsOf(z.world), DRY), 32u * 32u);
            // Removal does not declare the deep cells free; it asks for them to be computed again,
            // once for each cell that the flood had blocked.
            EXPECT_EQ(CountBlocking(z.game.paths.blocking, IGdPathManager::BLOCKING_RECOMPUTE),
                      Count(expected, DEEP));
            const auto& ids = z.world.GetWaterRegistry().GetCells();
            EXPECT_TRUE(std::all_of(ids.begin(), ids.end(), [](uint16_t id) { return id == 0; }));
        }
    }
}

TEST(GdWater, DepthOfHalfAUnitIsShallow) {
    struct Case {
        float ground;
        ECell expected;
    };
    // The level is 1.0 in each case. Ground at 0.5 gives a depth of exactly 0.5 and stays shallow,
    // 0.49 is just deep, ground at the level itself still floods at depth 0, and 1.01 stays dry.
    for (const Case& c :
         {Case{0.5f, SHALLOW}, Case{0.49f, DEEP}, Case{1.0f, SHALLOW}, Case{1.01f, DRY}, Case{-3.0f, DEEP}}) {
        SCOPED_TRACE(c.ground);
        ZoneWorld z(16, 16);
        z.SetAllHeights(c.ground);
        z.Add(new CGdWater(CellCenter(4, 4), Data(1.0f), 5));
        EXPECT_EQ(CellsOf(z.world)[4 * 16 + 4], c.expected);
        // The ground is flat, so all 16 * 16 = 256 cells must turn out like the start cell.
        EXPECT_EQ(Count(CellsOf(z.world), c.expected), 256u);
    }
}

TEST(GdWater, BarriersStopTheFloodAndAreNeverFlooded) {
    ZoneWorld z(16, 16);
    // The wall fills column 6 over all 16 rows. With no gap left, a flood from column 2 can reach
    // columns 0 to 5 only.
    for (int r = 0; r < 16; ++r)
        z.world.SetWorldFlags(CMatVector2(6.0f, float(r)), CGdWorld::FLAG_WATER_BLOCK);
    z.Add(new CGdWater(CellCenter(2, 2), Data(1.0f), 5));
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            const uint8_t flags = z.Flags(c, r);
            ASSERT_EQ((flags & CGdWorld::FLAG_WATER) != 0, c < 6) << c << "," << r;
        }
    }
}

TEST(GdWater, NewWaterStandsOnTheGroundAndHoldsItsData) {
    ZoneWorld z(16, 16);
    z.SetAllHeights(-2.0f);
    // The height of 40 is given to show that it is ignored: the water takes its y from the ground,
    // not from the caller and not from its own level of -1.
    auto* water = z.Add(new CGdWater(CellCenter(3, 3, 40.0f), Data(-1.0f, 3), 5));
    EXPECT_EQ(water->GetWorldPosition().y, -2.0f);
    EXPECT_EQ(water->GetVisPosition().y, -2.0f);
    EXPECT_EQ(water->GetData(), Data(-1.0f, 3));
    EXPECT_EQ(water->GetCategory(), kWater);
    EXPECT_EQ(water->Trigger(0), 1);
    EXPECT_FALSE(water->IsLegacy());
    EXPECT_EQ(z.world.GetWaterRegistry().GetWater(water->GetWaterId()), water);
    // The id is copied first, as the water cannot be asked for it once deleted.
    const uint16_t id = water->GetWaterId();
    delete water;
    EXPECT_FALSE(z.world.GetWaterRegistry().IsRegistered(id));
    // Legacy by version: below 3, or bit 7 set.
    for (uint32_t version : {0u, 1u, 2u, 0x83u, 0x85u}) EXPECT_TRUE(CGdWater::IsLegacy(version)) << version;
    for (uint32_t version : {3u, 4u, 5u}) EXPECT_FALSE(CGdWater::IsLegacy(version)) << version;
}

// Clearing an area has to stop where another water begins, and the id in each cell is what tells
// them apart. Waters without an id both leave 0 in their cells, so removing one clears straight on
// through its neighbour.
TEST(GdWater, RemovalKeepsATouchingWatersCellsUnlessTheWatersHaveNoId) {
    // Columns 0 to 15 lie at 0, the rest at 1: a low water on the left, a higher one on the right that
    // stops at the low one's cells.
    for (bool withIds : {true, false}) {
        SCOPED_TRACE(withIds ? "ids" : "version 4, no ids");
        ZoneWorld z(32, 32);
        std::vector<std::pair<CMatVector2, float>> samples;
        for (int r = 0; r < 32; ++r)
            for (int c = 16; c < 32; ++c) samples.push_back({CMatVector2(float(c), float(r)), 1.0f});
        z.SetHeights(samples);
        // A version 4 record has no id field, which gives a water that floods but holds id 0. A
        // water made through the other constructor is given an id.
        auto make = [&](int column, float level) -> CGdWater* {
            if (withIds) return z.Add(new CGdWater(CellCenter(column, 5), Data(level), 5));
            const std::string record = MapHead(kWater, CellCenter(column, 5))
                                           .U8(4)
                                           .F32(level)
                                           .U8(1)
                                           .Str("c")
                                           .Str("l")
                                           .Str("w")
                                           .Data();
            return z.Read<CGdWater>(record, 1);
        };
        CGdWater* low = make(5, 0.5f);
        CGdWater* high = make(20, 2.0f);
        // Cell 15 has its lowest corner at 0, so the low water stands 0.5 deep there and is
        // shallow. If the high water had run over it, the depth of 2 would have set the deep flag
        // too.
        EXPECT_EQ(z.Flags(15, 0), CGdWorld::FLAG_WATER);
        // All corners of cell 16 lie at 1: too high for the low water at 0.5, and one unit deep
        // under the high one at 2.0.
        EXPECT_EQ(z.Flags(16, 0), CGdWorld::FLAG_WATER | CGdWorld::FLAG_DEEP_WATER);
        EXPECT_EQ(z.world.GetWaterRegistry().GetCell(16, 0), high->GetWaterId());

        delete low;
        for (int c : {0, 15}) EXPECT_EQ(z.Flags(c, 9), 0) << c;
        for (int c : {16, 31}) {
            EXPECT_EQ(z.Flags(c, 9), withIds ? CGdWorld::FLAG_WATER | CGdWorld::FLAG_DEEP_WATER : 0) << c;
            EXPECT_EQ(z.world.GetWaterRegistry().GetCell(c, 9), withIds ? high->GetWaterId() : 0) << c;
        }
        // Without ids the high water's cells are already dry by now; its removal has to cope with
        // finding nothing left to clear.
        delete high;
        EXPECT_EQ(Count(CellsOf(z.world), DRY), 32u * 32u);
    }
}

// --- placement test ---

namespace {
// A corridor along row 5 from column 0 to 6 between barriers (rows 4 and 6, and column 7), on flat
// ground at 0.
struct Corridor {
    // Column 0 is left open on purpose: a walk along the corridor leaves the map at column -1
    // unless a test closes that end.
    Corridor() {
        for (int c = 0; c <= 7; ++c) {
            z.world.SetWorldFlags(CMatVector2(float(c), 4.0f), CGdWorld::FLAG_WATER_BLOCK);
            z.world.SetWorldFlags(CMatVector2(float(c), 6.0f), CGdWorld::FLAG_WATER_BLOCK);
        }
        z.world.SetWorldFlags(CMatVector2(7.0f, 5.0f), CGdWorld::FLAG_WATER_BLOCK);
    }
    ZoneWorld z{16, 16};
};

// The start of each warning, compared as part of the whole line so that wording and coordinates
// are both checked.
const std::string kWarn = "[0] CGdWater::IsPlacable: ";
}  // namespace

// A cell coordinate no map reaches becomes -1, off every map: such a water floods and clears nothing.
TEST(GdWater, ImpossiblePositionsFloodNothing) {
    // CellOf takes a coordinate already counted in cells. A finite value that fits the 64-bit
    // result is kept even when far off the map, as 1e15 is; NaN, the infinities and 3e38 do not
    // fit and become -1.
    const double kInf = std::numeric_limits<double>::infinity();
    const std::pair<double, int64_t> cells[] = {{5.0, 5},           {-3.0, -3}, {1.0e15, 1000000000000000},
                                                {std::nan(""), -1}, {kInf, -1}, {-kInf, -1},
                                                {3.0e38, -1}};
    for (const auto& [whole, cell] : cells) EXPECT_EQ(CGdWater::CellOf(whole), cell) << whole;
    ZoneWorld z(16, 16);
    // The ground lies one unit below the level, so a start wrongly mapped onto the map would flood
    // all 256 cells and be noticed. The z of 4.0 gives row 2, which is valid, so only x keeps the
    // water off the map.
    z.SetAllHeights(-2.0f);
    for (const float x : {std::nanf(""), float(kInf), 3.0e38f}) {
        auto* water = z.Add(new CGdWater(CMatVector3(x, 0.0f, 4.0f), Data(-1.0f, 1), 5));
        EXPECT_EQ(Count(CellsOf(z.world), DRY), 16u * 16u) << x;
        delete water;
    }
}

TEST(GdWater, PlacementTests) {
    // The middle of cell (3, 5), halfway along the corridor.
    const CMatVector2 start(3.5f * 1.4f, 5.5f * 1.4f);
    struct Case {
        const char* name;
        uint32_t version;
        void (*setUp)(Corridor&);
        CMatVector2 point;
        bool placable;
        std::vector<std::string> log;
    };
    // Puts a barrier on column 0, the corridor's only opening, so that a walk from the start stays
    // on the map.
    auto closeEnd = [](Corridor& f) {
        f.z.world.SetWorldFlags(CMatVector2(0.0f, 5.0f), CGdWorld::FLAG_WATER_BLOCK);
    };
    // Writes a water cell straight into the world without making a CGdWater. The walk meets it at
    // column 1, before the open end, and stops at this first finding: the log has no second
    // warning about the bounds.
    auto waterAt1 = [](Corridor& f) { f.z.world.SetWaterCell(CMatVector2(1.0f, 5.0f), 0.5f, 1, 0); };
    // Raises all four corners of the start cell (3, 5) to 5, above the level of 1. The current
    // test then has nothing to flood and accepts, though the end is open; the legacy one refuses
    // without a warning.
    auto highStart = [](Corridor& f) {
        f.z.SetHeights({{{3, 5}, 5.0f}, {{4, 5}, 5.0f}, {{3, 6}, 5.0f}, {{4, 6}, 5.0f}});
    };
    // The current test logs cell numbers, the legacy one world positions. Leaving the open end is
    // therefore logged as (-1, 5) or as (-0.70, 7.70), since -0.5 * 1.4 = -0.70 and 5.5 * 1.4 =
    // 7.70. The start at (-0.1, 3.0) lies in cell (-1, 2), because coordinates are rounded down,
    // not towards zero.
    const Case cases[] = {
        {"open end", 5, nullptr, start, false, {kWarn + "position out of bounds (Coord: -1, 5)"}},
        {"closed", 5, closeEnd, start, true, {}},
        {"other water",
         5,
         waterAt1,
         start,
         false,
         {kWarn + "entity hit other water entity during check (Coord: 1, 5)"}},
        {"start above the level", 5, highStart, start, true, {}},
        {"start outside",
         5,
         nullptr,
         CMatVector2(-0.1f, 3.0f),
         false,
         {kWarn + "position out of bounds (Coord: -1, 2)"}},
        {"legacy open end",
         2,
         nullptr,
         start,
         false,
         {kWarn + "position out of bounds (Coord: -0.70, 7.70)"}},
        {"legacy closed", 0x85, closeEnd, start, true, {}},
        {"legacy other water",
         2,
         waterAt1,
         start,
         false,
         {kWarn + "entity hit other water entity during check (Coord: 2.10, 7.70)"}},
        // One sample decides in the legacy test: the start's own sample is high.
        {"legacy start above the level", 2, highStart, start, false, {}},
        {"legacy start outside",
         2,
         nullptr,
         CMatVector2(-0.1f, 3.0f),
         false,
         {kWarn + "position out of bounds (Coord: -0.10, 3.00)"}},
        // Points no map reaches start off every map.
        {"start not finite",
         5,
         nullptr,
         CMatVector2(std::nanf(""), 3.0f),
         false,
         {kWarn + "position out of bounds (Coord: -1, 2)"}},
        {"start far beyond",
         5,
         nullptr,
         CMatVector2(3.0e38f, 3.0f),
         false,
         {kWarn + "position out of bounds (Coord: -1, 2)"}},
        {"legacy start not finite",
         2,
         nullptr,
         CMatVector2(std::nanf(""), 3.0f),
         false,
         {kWarn + "position out of bounds (Coord: nan, 3.00)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh corridor for each case, as the set-up functions change its world for good.
        // IsPlacable is handed no world, so the corridor has to be alive during the call.
        Corridor f;
        if (c.setUp) c.setUp(f);
        // Cleared after the set-up, so that the log compared below holds the placement test's
        // warnings alone.
        ClearLog();
        EXPECT_EQ(CGdWater::IsPlacable(c.point, 1.0f, c.version), c.placable);
        EXPECT_EQ(GdWarnings(), c.log);
    }
}

TEST(GdWater, LegacyPlacementRefusesFiguresAndBuildingsOnTheFlood) {
    Corridor f;
    const CGeoAABox small(-0.1f, 0.0f, -0.1f, 0.1f, 1.0f, 0.1f);
    // The object stands on the start cell and the figure on column 0, both with boxes small enough
    // to stay within one cell. The walk meets the object first and passes over it; only the figure
    // leads to a refusal.
    TestPlaced& object = f.z.game.NewPlaced(CGdEntity::CATEGORY_OBJECT, {3.5f * 1.4f, 0.0f, 5.5f * 1.4f});
    TestPlaced& figure = f.z.game.NewPlaced(CGdEntity::CATEGORY_FIGURE, {0.7f, 0.0f, 5.5f * 1.4f});
    object.SetBoundingBox(small);
    figure.SetBoundingBox(small);
    ClearLog();
    EXPECT_FALSE(CGdWater::IsPlacable({4.9f, 7.7f}, 1.0f, 2));
    // The open end is still there, but column 0 comes before column -1, so the figure is what gets
    // reported, with the middle of its cell (0.5 * 1.4 = 0.70) as the position.
    EXPECT_EQ(GdWarnings(), (std::vector<std::string>{
                                kWarn + "entity hit during check (Entity: " + std::to_string(figure.GetID()) +
                                " / Category: 1 / Coord: 0.70, 7.70)"}));
    // The current test does not look for entities: closed at its end, the corridor is placable.
    f.z.world.SetWorldFlags(CMatVector2(0.0f, 5.0f), CGdWorld::FLAG_WATER_BLOCK);
    ClearLog();
    // The figure still stands in the corridor here; only the version and the closed end have
    // changed.
    EXPECT_TRUE(CGdWater::IsPlacable({4.9f, 7.7f}, 1.0f, 5));
    EXPECT_TRUE(GdWarnings().empty());
}

// --- records ---

TEST(GdWater, SavesVersionFiveOrLegacyInBothModes) {
    // Whatever version a water was made with, the record is written in the layout of version 5.
    // Bit 7 alone keeps the flood rule, so version 2 comes out as 0x85 and still floods by single
    // samples when read again. The mode changes only the head before the version byte.
    for (uint32_t version : {5u, 2u}) {
        for (int mode : {1, 2}) {
            SCOPED_TRACE("version " + std::to_string(version) + " mode " + std::to_string(mode));
            ZoneWorld z(16, 16);
            auto* water = z.Add(new CGdWater(CellCenter(3, 3), Data(1.5f, 2), version));
            const std::string expected = FmtBlobWriter()
                                             .Bytes(RecordHead(*water, mode))
                                             .U8(version == 5 ? 0x05 : 0x85)
                                             .F32(1.5f)
                                             .U8(2)
                                             .Str("Lake2")
                                             .Str("hot")
                                             .Str("calm")
                                             .U16(water->GetWaterId())
                                             .Data();
            EXPECT_EQ(RecordOf(*water, mode), expected);
        }
    }
}

TEST(GdWater, ReadsEveryVersion) {
    struct Case {
        uint8_t version;
        uint8_t type;
        std::string tail;  // the fields after Level and Type
        const char* color;
        const char* wave;
        const char* lava;
        uint16_t id;
        uint8_t savedVersion;
    };
    // Two names are colour and wave. From version 4 on the lava name stands between them, so
    // reading the longer layout in the old order would swap lava and wave.
    const std::string names2 = FmtBlobWriter().Str("Lake9").Str("storm").Data();
    const std::string names4 = FmtBlobWriter().Str("Lake9").Str("embers").Str("storm").Data();
    // Version 1 has no names, so the colour comes from the type: 3 gives "Lake3", while 0, 7 and 9
    // give "default". Versions 2 and 3 add two names, 4 the lava name, 5 the id. The last column
    // shows the flood rule surviving a save: 3 becomes 0x05, but 2 and 0x83 become 0x85.
    const Case cases[] = {
        {1, 3, "", "Lake3", "default", "", 0, 0x85},
        {1, 0, "", "default", "default", "", 0, 0x85},
        {1, 7, "", "default", "default", "", 0, 0x85},
        {1, 9, "", "default", "default", "", 0, 0x85},
        {2, 1, names2, "Lake9", "storm", "", 0, 0x85},
        {3, 1, names2, "Lake9", "storm", "", 0, 0x05},
        {0x83, 1, names2, "Lake9", "storm", "", 0, 0x85},
        {4, 2, names4, "Lake9", "storm", "embers", 0, 0x05},
        {5, 3, names4 + FmtBlobWriter().U16(700).Data(), "Lake9", "storm", "embers", 700, 0x05},
        {0x85, 3, names4 + FmtBlobWriter().U16(701).Data(), "Lake9", "storm", "embers", 701, 0x85},
    };
    for (const Case& c : cases) {
        for (int mode : {1, 2}) {
            SCOPED_TRACE("version " + std::to_string(c.version) + " type " + std::to_string(c.type) +
                         " mode " + std::to_string(mode));
            ZoneWorld z(16, 16);
            // The saved positioned part of a placed entity gives the head of either mode.
            TestPlaced model(kWater, CellCenter(2, 2));
            const std::string record = FmtBlobWriter()
                                           .Bytes(RecordHead(model, mode))
                                           .U8(c.version)
                                           .F32(0.25f)
                                           .U8(c.type)
                                           .Bytes(c.tail)
                                           .Data();
            CGdWater* water = z.Read<CGdWater>(record, mode);
            EXPECT_EQ(water->GetFormatVersion(), c.version);
            EXPECT_EQ(water->GetSurfaceLevel(), 0.25f);
            EXPECT_EQ(water->GetType(), c.type);
            EXPECT_EQ(water->GetColorParameters(), c.color);
            EXPECT_EQ(water->GetWaveParameters(), c.wave);
            EXPECT_EQ(water->GetLavaParameters(), c.lava);
            EXPECT_EQ(water->GetWaterId(), c.id);
            // Records before version 5 leave the water with id 0, under which the registry must
            // return no water.
            EXPECT_EQ(z.world.GetWaterRegistry().GetWater(c.id), c.id ? water : nullptr);
            EXPECT_EQ(z.world.GetWaterRegistry().GetCell(2, 2), c.id);
            // The level of 0.25 over ground at 0 is shallow under both flood rules, so one
            // expectation serves every version.
            EXPECT_EQ(z.Flags(2, 2), CGdWorld::FLAG_WATER);
            // The version byte follows directly after the head, whose length depends on the mode.
            EXPECT_EQ(uint8_t(RecordOf(*water, mode)[RecordHead(*water, mode).size()]), c.savedVersion);
        }
    }
}

TEST(GdWater, UnknownVersionsAreRefusedInBothModes) {
    // Without bit 7 these are 0, 6 and 0x7F, all outside the range 1 to 5. The legacy bit does not
    // make an unknown version readable.
    for (uint8_t version : {0x00, 0x06, 0x80, 0x86, 0xFF}) {
        for (int mode : {1, 2}) {
            SCOPED_TRACE("version " + std::to_string(version) + " mode " + std::to_string(mode));
            ZoneWorld z(16, 16);
            TestPlaced model(kWater, CellCenter(2, 2));
            // Apart from the version byte this is a complete version 5 record, so nothing but the
            // version can cause the refusal.
            const std::string record = FmtBlobWriter()
                                           .Bytes(RecordHead(model, mode))
                                           .U8(version)
                                           .F32(0.25f)
                                           .U8(1)
                                           .Str("a")
                                           .Str("b")
                                           .Str("c")
                                           .U16(5)
                                           .Data();
            EXPECT_EQ(ErrorOf([&] { z.Read<CGdWater>(record, mode); }),
                      "CGdWater::CGdWater: mapfile: wrong version!");
            // The refusal comes before the flood, and the partly built water must not stay behind
            // in the count of waters.
            EXPECT_EQ(z.Flags(2, 2), 0);
            EXPECT_EQ(z.game.Admin().GetCategoryCount(kWater), 0u);
        }
    }
}

TEST(GdWater, LegacyRecordsFloodWithOneSamplePerCell) {
    // Cell (5, 5) has its own sample above the level and a lower corner.
    for (uint8_t version : {2, 3}) {
        SCOPED_TRACE(int(version));
        ZoneWorld z(16, 16);
        z.SetHeights({{{5, 5}, 2.0f}});
        const std::string record =
            MapHead(kWater, CellCenter(5, 5)).U8(version).F32(1.0f).U8(1).Str("c").Str("w").Data();
        CGdWater* water = z.Read<CGdWater>(record, 1);
        EXPECT_EQ(water->IsLegacy(), version == 2);
        // The level is 1. Version 2 looks only at the sample of 2 and leaves the cell dry; version
        // 3 takes the lowest corner, 0, and floods it one unit deep.
        EXPECT_EQ(z.Flags(5, 5), version == 2 ? 0 : CGdWorld::FLAG_WATER | CGdWorld::FLAG_DEEP_WATER);
    }
}

TEST(GdWater, ChecksumFeedsLevelAndTypeAfterThePlacedPart) {
    ZoneWorld z(16, 16);
    auto* water = z.Add(new CGdWater(CellCenter(3, 3), Data(1.5f, 0x1203), 5));
    CBaseChecksum32 expected;
    // The qualified call runs the base class's part alone, without the water's own override, so
    // the level and type can be appended by hand.
    water->CGdEntityPositioned::Crc(expected);
    // The type goes in as a single byte, so 0x1203 counts as 0x03. The three names and the id do
    // not enter the checksum, and the order matters: level first, then type.
    expected << 1.5f << uint8_t(0x03);
    CBaseChecksum32 actual;
    water->Crc(actual);
    EXPECT_EQ(actual.GetRegister(), expected.GetRegister());
}

TEST(GdWater, ReadWaterTakesOverItsIdAndKeepsTheEntryOfALaterOne) {
    ZoneWorld z(16, 16);
    const std::string record =
        MapHead(kWater, CellCenter(2, 2)).U8(5).F32(1.0f).U8(1).Str("c").Str("l").Str("w").U16(900).Data();
    CGdWater* first = z.Read<CGdWater>(record, 1);
    EXPECT_EQ(z.world.GetWaterRegistry().GetWater(900), first);
    // A second record with the same id replaces the entry; the first leaving does not remove it.
    CGdWater* second = z.Read<CGdWater>(record, 1);
    EXPECT_EQ(z.world.GetWaterRegistry().GetWater(900), second);
    // A water that leaves may remove the entry only while it still points to that water. Removing
    // by id alone would drop the second water, which now owns 900.
    delete first;
    EXPECT_EQ(z.world.GetWaterRegistry().GetWater(900), second);
    delete second;
    EXPECT_FALSE(z.world.GetWaterRegistry().IsRegistered(900));
}

TEST(GdWater, WaterWithoutAFreeIdHoldsNone) {
    ZoneWorld z(16, 16);
    CGdWaterRegistry& registry = z.world.GetWaterRegistry();
    // Takes all 65535 ids, with the world pointer merely filling the entries. The counter is 32
    // bits wide because a 16-bit one would wrap to 0 after 0xFFFF and the loop would not end.
    for (uint32_t id = 1; id <= 0xFFFF; ++id) registry.Register(uint16_t(id), &z.world);
    auto* water = z.Add(new CGdWater(CellCenter(3, 3), Data(1.0f), 5));
    EXPECT_EQ(water->GetWaterId(), 0);
    // Running out of ids is reported in one message box but does not stop the water, which floods
    // as usual and leaves 0 in the registry's cells.
    EXPECT_EQ(z.game.boxes.Requests().size(), 1u);
    EXPECT_EQ(z.Flags(3, 3), CGdWorld::FLAG_WATER | CGdWorld::FLAG_DEEP_WATER);
    EXPECT_EQ(registry.GetCell(3, 3), 0);
    delete water;
    EXPECT_EQ(z.Flags(3, 3), 0);
    // The water held no id, so its removal must leave all 65535 entries in place.
    EXPECT_EQ(registry.GetWaters().size(), 0xFFFFu);
}

// A level no map holds (not finite, or beyond the limit of every place) is reported once where the record is
// read, naming the water and the value, and becomes the dry level: the water floods nothing, in either mode
// and any version, and its save reads back silently as it was saved. A level within the limit is kept.
TEST(GdWater, AnImpossibleLevelIsReportedAndReplacedWhereTheWaterIsRead) {
    const float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();
    const struct {
        // 1.00000006e9 is the next float above 1e9 (1000000064), so the table tests both sides of
        // the limit as closely as a float can. The limit itself is still accepted, with either
        // sign.
        float level;
        const char* text;  // null: kept
    } levels[] = {{kNaN, "nan"},
                  {kInf, "inf"},
                  {-kInf, "-inf"},
                  {3e38f, "3e+38"},
                  {1.00000006e9f, "1.00000006e+09"},
                  {-1.00000006e9f, "-1.00000006e+09"},
                  {1e9f, nullptr},
                  {-1e9f, nullptr},
                  {std::numeric_limits<float>::denorm_min(), nullptr},
                  {-0.0f, nullptr}};
    for (const auto& l : levels) {
        for (const uint8_t version : {uint8_t(1), uint8_t(5), uint8_t(0x85)}) {
            for (const int mode : {1, 2}) {
                SCOPED_TRACE(testing::Message() << (l.text ? l.text : "kept") << " version " << int(version)
                                                << " mode " << mode);
                ZoneWorld z(16, 16);
                z.SetAllHeights(-2.0f);
                TestPlaced model(kWater, CellCenter(4, 4));
                FmtBlobWriter record;
                record.Bytes(RecordHead(model, mode)).U8(version).F32(l.level).U8(1);
                // A version 1 record ends after the type; the others carry the names and an id.
                if (version != 1) record.Str("c").Str("l").Str("w").U16(40);
                CGdWater* water = z.Read<CGdWater>(record.Data(), mode);
                // Copied before the boxes are cleared, since the check after the second read needs
                // an empty list to prove that nothing new was reported.
                const std::vector<os::MessageBoxRequest> reports = z.game.boxes.Requests();
                z.game.boxes.Clear();
                if (!l.text) {
                    EXPECT_TRUE(reports.empty());
                    // Compared bit by bit, because == calls -0.0 and 0.0 equal and would miss a
                    // lost sign.
                    EXPECT_EQ(FloatBits(water->GetSurfaceLevel()), FloatBits(l.level));
                    continue;
                }
                ASSERT_EQ(reports.size(), 1u);
                EXPECT_NE(reports[0].text.find("CGdWater::CGdWater: impossible level replaced (ID: " +
                                               std::to_string(water->GetID()) + " / Level: " + l.text +
                                               ", now -1e+09)"),
                          std::string::npos)
                    << reports[0].text;
                // The dry level is -1e9, far below the ground at -2, so nothing floods. It also
                // lies just within the limit, which is why the saved record is read back without
                // another report.
                EXPECT_EQ(water->GetSurfaceLevel(), CGdWater::kDryLevel);
                EXPECT_EQ(Count(CellsOf(z.world), DRY), 16u * 16u);
                const std::string saved = RecordOf(*water, mode);
                delete water;
                CGdWater* again = z.Read<CGdWater>(saved, mode);
                EXPECT_TRUE(z.game.boxes.Requests().empty());
                EXPECT_EQ(again->GetSurfaceLevel(), CGdWater::kDryLevel);
                EXPECT_EQ(RecordOf(*again, mode), saved);
            }
        }
    }
}

// Ground floods when it lies at or below the level, which no NaN level is: such a water (as the editor's
// constructor takes any level) floods nothing, and the placement tests do not walk a flood from it.
TEST(GdWater, ANaNLevelFloodsNothing) {
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    for (const uint32_t version : {5u, 0x85u}) {
        SCOPED_TRACE(version);
        ZoneWorld z(16, 16);
        z.SetAllHeights(-2.0f);
        ClearLog();
        auto* water = z.Add(new CGdWater(CellCenter(4, 4), Data(kNaN), version));
        EXPECT_EQ(Count(CellsOf(z.world), DRY), 16u * 16u);
        // Removed first, so that the placement test looks at a world without this water.
        delete water;
        // The current test accepts a start cell it does not flood, the legacy one needs more than one point.
        EXPECT_EQ(CGdWater::IsPlacable(CMatVector2(4.5f * 1.4f, 4.5f * 1.4f), kNaN, version), version == 5u);
        // The legacy refusal is silent too, as it is for a start above the level, so neither
        // version may log anything.
        EXPECT_EQ(GdWarnings(), std::vector<std::string>{});
    }
}

// A water enters the world's registry before it floods its area (and, read from a map, before anything else
// of it can fail): the step after that failing leaves no freed water in the registry, read or new.
TEST(GdWater, AWaterWhoseConstructionFailsAfterRegisteringLeavesTheRegistry) {
    ZoneWorld z(16, 16);
    const std::string record =
        MapHead(kWater, CellCenter(2, 2)).U8(5).F32(1.0f).U8(1).Str("c").Str("l").Str("w").U16(900).Data();
    // Both makers hold their water in a unique_ptr, so a run that succeeds deletes it and leaves
    // the registry as it was. The two cases can therefore share one world, and the read one can
    // use id 900 again and again.
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"new", [&] { std::unique_ptr<CGdWater> water(new CGdWater(CellCenter(3, 3), Data(1.0f), 5)); }},
        {"read", [&] { std::unique_ptr<CGdWater> water(z.Read<CGdWater>(record, 1)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second function gives the registered waters as they stand, so an entry left behind
        // by a failed construction shows up as a difference.
        TestExpectEveryRegistrationTakenBack(c.make, [&] { return z.world.GetWaterRegistry().GetWaters(); }, 1);
    }
}
