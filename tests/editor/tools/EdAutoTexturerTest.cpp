/*
 * Tests the rules behind the auto texturer without its panel: reading passes from a file, matching
 * a cell by slope, height and current slot, picking a texture by weight, and painting a whole map
 * or a selection. A painting test writes a rules file, loads it, sets up a fixture map, applies a
 * pass and reads the slots back. Fixed draws come from a list held in globals, so Draws has to be
 * called before the picks that depend on it, and TearDown takes the function out again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

#include "EdAutoTexturerRules.h"
#include "EdBitGrid.h"
#include "EdUndoRedoTestKit.h"
#include "GdByteGrid.h"
#include "GdWorldGrid.h"
#include "GeoHeightField.h"
#include "ResRand.h"
#include "TestTempDir.h"

namespace {

// ResRand's draws for a test, in order, repeating from the start.
std::vector<int> g_Draws;
size_t g_Next = 0;
// The random hook is a plain function pointer and can carry no state, hence the globals. The list
// must not be empty, or the modulo would divide by zero.
int FixedRand() {
    const int value = g_Draws[g_Next % g_Draws.size()];
    ++g_Next;
    return value;
}

class EdAutoTexturerTest : public ::testing::Test {
protected:
    void TearDown() override { ResSetRandFunction(nullptr); }

    // The position goes back to 0 with each new list, so a test can call this again halfway
    // through and start at the first draw.
    static void Draws(std::vector<int> draws) {
        g_Draws = std::move(draws);
        g_Next = 0;
        ResSetRandFunction(&FixedRand);
    }
    // Calls that keep the default name overwrite the same file, so a rule set has to be loaded
    // before the next text is written.
    std::string WriteRules(const std::string& text, const std::string& name = "rules.at") {
        dir.WriteFile(name, text);
        return (dir / name).string();
    }
    // The callback gets the column and the row. The heights reach the world's height field with
    // the single Commit at the end.
    static void SetHeights(CGdWorld& world, const std::function<float(uint32_t, uint32_t)>& height) {
        CGdWorldGrid grid;
        world.GetGridAccess(grid);
        for (uint32_t y = 0; y < world.GetWorldSizeY(); ++y)
            for (uint32_t x = 0; x < world.GetWorldSizeX(); ++x)
                grid.SetHeight(CMatVector2(float(x), float(y)), height(x, y));
        world.Commit(grid);
    }
    static void SetTypes(CGdWorld& world, uint8_t type) {
        CGdWorldGrid grid;
        world.GetGridAccess(grid);
        for (uint32_t y = 0; y < world.GetWorldSizeY(); ++y)
            for (uint32_t x = 0; x < world.GetWorldSizeX(); ++x) grid.SetType(CMatVector2(float(x), float(y)), type);
        world.Commit(grid);
    }
    // EXPECT is used because the ASSERT macros return without a value and so compile only in
    // functions that return void.
    static CEdAutoTexturerRules Load(const std::string& path) {
        CEdAutoTexturerRules rules(path);
        EXPECT_TRUE(rules.IsLoaded()) << path;
        return rules;
    }
    // How many cells carry each slot.
    static std::vector<int> Census(const CGdWorld& world) {
        // With 256 counters any byte value is a valid index.
        std::vector<int> counts(256, 0);
        for (uint8_t type : world.GetTypes().GetCells()) ++counts[type];
        return counts;
    }

    TestTempDir dir;
};

TEST_F(EdAutoTexturerTest, ReadsPassesRulesTexturesAndSkipsWithTheirDefaults) {
    const std::string path = WriteRules(R"(<?xml version="1.0"?>
<!-- header -->
<pass name="ground">
  <rule name="low" minslope="5" maxslope="40.5" minheight="1" maxheight="20">
    <texture id="3" probability="30"/>
    <!-- <texture id="9"/> -->
    <texture id="4" probability="70"/>
    <skiptexture id="258"/>
    <Texture id="5"/>
    <other id="6"/>
  </rule>
  <rule>
    <texture/>
    <texture id="40" probability=""/>
    <skiptexture/>
  </rule>
  <Rule name="ignored"/>
</pass>
<settings><pass name="nested"/></settings>
<pass/>
)");
    const CEdAutoTexturerRules rules = Load(path);
    // Only top-level passes count: the one nested in settings is left out, and the empty one at
    // the end is kept.
    ASSERT_EQ(rules.GetPassCount(), 2u);
    const CEdAutoTexturerPass& first = rules.GetPass(0);
    EXPECT_EQ(first.GetName(), "ground");
    ASSERT_EQ(first.GetRules().size(), 2u);

    const CEdAutoTexturerRule& low = first.GetRules()[0];
    EXPECT_EQ(low.GetName(), "low");
    EXPECT_EQ(low.GetMinSlope(), 5.0f);
    EXPECT_EQ(low.GetMaxSlope(), 40.5f);
    EXPECT_EQ(low.GetMinHeight(), 1.0f);
    EXPECT_EQ(low.GetMaxHeight(), 20.0f);
    // Two textures remain of the five child lines that look like one. Element names are
    // case-sensitive, so Texture is ignored, as are the commented-out line and the unknown
    // element.
    ASSERT_EQ(low.GetTextures().size(), 2u);
    EXPECT_EQ(low.GetTextures()[0].slot, 3);
    // Weights are percentages stored as running sums: 30 gives 0.3, and 70 on top of it gives 1.0.
    EXPECT_FLOAT_EQ(low.GetTextures()[0].cumulativeWeight, 0.3f);
    EXPECT_EQ(low.GetTextures()[1].slot, 4);
    EXPECT_FLOAT_EQ(low.GetTextures()[1].cumulativeWeight, 1.0f);
    // A slot is kept in one byte, so 258 wraps to 258 - 256 = 2.
    EXPECT_EQ(low.GetSkipSlots(), (std::set<uint8_t>{2}));

    const CEdAutoTexturerRule& plain = first.GetRules()[1];
    EXPECT_EQ(plain.GetName(), "");
    EXPECT_EQ(plain.GetMinSlope(), 0.0f);
    EXPECT_EQ(plain.GetMaxSlope(), 90.0f);
    EXPECT_EQ(plain.GetMinHeight(), 0.0f);
    EXPECT_EQ(plain.GetMaxHeight(), 10000.0f);
    ASSERT_EQ(plain.GetTextures().size(), 2u);
    EXPECT_EQ(plain.GetTextures()[0].slot, 0);
    // A missing or empty probability counts as 1 percent. The sums are 0.01 and 0.02 and are not
    // stretched to 1.
    EXPECT_FLOAT_EQ(plain.GetTextures()[0].cumulativeWeight, 0.01f);
    EXPECT_EQ(plain.GetTextures()[1].slot, 40);
    EXPECT_FLOAT_EQ(plain.GetTextures()[1].cumulativeWeight, 0.02f);
    EXPECT_EQ(plain.GetSkipSlots(), (std::set<uint8_t>{0}));

    EXPECT_EQ(rules.GetPass(1).GetName(), "");
    EXPECT_TRUE(rules.GetPass(1).GetRules().empty());
}

TEST_F(EdAutoTexturerTest, UnreadableFilesLoadNothingAndFilesWithoutPassesLoadEmpty) {
    const struct {
        const char* text;
        bool loaded;
    } rows[] = {{"<pass><rule></pass>", false},
                {"", false},
                {"<rules><rule/></rules>", true},
                {"<pass name=\"a\"/>", true}};
    for (const auto& row : rows) {
        // A text that cannot be parsed, an empty one included, gives no passes. Well-formed text
        // without a pass element still counts as loaded.
        CEdAutoTexturerRules rules(WriteRules(row.text));
        EXPECT_EQ(rules.IsLoaded(), row.loaded) << row.text;
        if (!row.loaded) {
            EXPECT_EQ(rules.GetPassCount(), 0u) << row.text;
        }
    }
    CEdAutoTexturerRules missing((dir / "missing.at").string());
    EXPECT_FALSE(missing.IsLoaded());
}

TEST_F(EdAutoTexturerTest, PicksByCumulativeWeightOverDrawsOfFifteenBits) {
    CEdAutoTexturerRule rule("r", 0, 90, 0, 10000);
    rule.AddTexture(3, 0.3f);
    rule.AddTexture(4, 0.7f);
    // v = draw × total × 1/32767: 9830 lies just under 0.3, 9831 just over it; a wider draw keeps 15 bits.
    Draws({0, 9830, 9831, 32767, 0x10000 + 5});
    EXPECT_EQ(rule.PickTexture(), 3);
    EXPECT_EQ(rule.PickTexture(), 3);
    EXPECT_EQ(rule.PickTexture(), 4);
    EXPECT_EQ(rule.PickTexture(), 4);
    EXPECT_EQ(rule.PickTexture(), 3);

    // With no textures there is nothing to weigh, and the pick falls back to slot 0.
    CEdAutoTexturerRule empty("e", 0, 90, 0, 10000);
    EXPECT_EQ(empty.PickTexture(), 0);
    CEdAutoTexturerRule single("s", 0, 90, 0, 10000);
    // The draw is scaled by the rule's own total and not by 1. Even a weight of 0.0001 therefore
    // covers the whole range, up to the largest draw, 32767.
    single.AddTexture(17, 0.0001f);
    Draws({0, 16000, 32767});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(single.PickTexture(), 17);
}

TEST_F(EdAutoTexturerTest, WeightsThirtyAndSeventyShareTheMapByTheirRatio) {
    EdUndoRedoMapFixture map(256, 256);
    const std::string path = WriteRules(
        "<pass><rule><texture id=\"1\" probability=\"30\"/><texture id=\"2\" probability=\"70\"/></rule></pass>");
    CEdAutoTexturerRules rules = Load(path);
    std::srand(12345);  // the C library's generator, after the load's own seeding
    rules.GetPass(0).ApplyToMap(map.World());
    const std::vector<int> counts = Census(map.World());
    // The outer ring is not painted, which leaves 254 × 254 = 64516 cells. For that many picks the
    // standard deviation of a share is about 0.002, so the tolerance of 0.02 leaves ample room.
    const double inner = 254.0 * 254.0;
    EXPECT_NEAR(counts[1] / inner, 0.30, 0.02);
    EXPECT_NEAR(counts[2] / inner, 0.70, 0.02);
    EXPECT_EQ(counts[1] + counts[2], int(inner));
}

TEST_F(EdAutoTexturerTest, SlopeFollowsTheHeightFieldNormal) {
    EdUndoRedoMapFixture map(64, 64);
    // The reference is taken once and read after each SetHeights, so the field has to be updated
    // in place.
    const CGeoHeightField& field = map.World().GetHeightField();
    // The angles follow from a cell spacing of 1.4: a rise of 1.4 per cell is 45°, and 0.7 is
    // atan(0.5) = 26.565°. The row along z falls instead of rising, which shows that the slope has
    // no sign.
    const struct {
        const char* what;
        std::function<float(uint32_t, uint32_t)> height;
        float degrees;
    } rows[] = {{"flat", [](uint32_t, uint32_t) { return 3.0f; }, 0.0f},
                {"1.4 per cell along x", [](uint32_t x, uint32_t) { return 1.4f * float(x); }, 45.0f},
                {"1.4 per cell along z", [](uint32_t, uint32_t y) { return 100.0f - 1.4f * float(y); }, 45.0f},
                {"0.7 per cell along x", [](uint32_t x, uint32_t) { return 0.7f * float(x); }, 26.565f}};
    for (const auto& row : rows) {
        SetHeights(map.World(), row.height);
        EXPECT_NEAR(CEdAutoTexturerRule::Slope(field, 10, 10), row.degrees, 0.01) << row.what;
    }
}

TEST_F(EdAutoTexturerTest, MatchesHoldsInclusiveBandsSkipsAndFailsOnNaN) {
    EdUndoRedoMapFixture map(64, 64);
    CGdWorld& world = map.World();
    const CGeoHeightField& field = world.GetHeightField();
    CEdAutoTexturerRule onlyMin("min", 0, 90, 50, 10000);  // a rule with only minheight="50"
    CEdAutoTexturerRule flatOnly("flat", 0, 0, 0, 10000);
    flatOnly.AddSkipTexture(7);
    const struct {
        float height;
        bool matches;
    } heights[] = {{49.99f, false}, {50.0f, true}, {5000.0f, true}, {10000.0f, true}, {10000.5f, false},
                   {std::numeric_limits<float>::quiet_NaN(), false}};
    for (const auto& row : heights) {
        SetHeights(world, [&](uint32_t, uint32_t) { return row.height; });
        // The ground is level in each row, so the height band alone decides. Both ends belong to
        // it, and NaN fails because comparisons with NaN are false.
        EXPECT_EQ(onlyMin.Matches(10, 10, field, 0), row.matches) << row.height;
    }
    // Flat ground is exactly 0°, inside [0, 0]; slot 7 is skipped whatever the ground; a slope is outside.
    SetHeights(world, [](uint32_t, uint32_t) { return 0.0f; });
    EXPECT_TRUE(flatOnly.Matches(10, 10, field, 0));
    EXPECT_FALSE(flatOnly.Matches(10, 10, field, 7));
    // A rise of 0.01 per cell is only about 0.4°, but the band [0, 0] has no tolerance.
    SetHeights(world, [](uint32_t x, uint32_t) { return 0.01f * float(x); });
    EXPECT_FALSE(flatOnly.Matches(10, 10, field, 0));
}

TEST_F(EdAutoTexturerTest, AWholeMapPassPaintsInnerCellsOnlyAndTheLastMatchingRuleWins) {
    EdUndoRedoMapFixture map(256, 256);
    CGdWorld& world = map.World();
    SetTypes(world, 9);
    // One value is enough, since no rule here has more than one texture to choose from.
    Draws({16000});
    // Rule 1 paints 0 (no textures), rule 2 repaints with 5, rule 3 skips 5, rule 4 picks 40 (never written).
    CEdAutoTexturerRules rules = Load(WriteRules(R"(<pass>
  <rule/>
  <rule><texture id="5"/></rule>
  <rule><texture id="6"/><skiptexture id="5"/></rule>
  <rule><texture id="40"/></rule>
</pass>)"));
    map.grid.commits = 0;
    // Each rule sees the slot left by the rules before it, not the one the map started with. That
    // is why rule 3 skips cells that were 9 before the pass and became 5 under rule 2.
    rules.GetPass(0).ApplyToMap(world);
    // Four rules share one commit, so the cost of a commit does not grow with the number of rules.
    EXPECT_EQ(map.grid.commits, 1);
    const CGdByteGrid& types = world.GetTypes();
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x) {
            const bool border = x == 0 || y == 0 || x == 255 || y == 255;
            ASSERT_EQ(types.Get(x, y), border ? 9 : 5) << x << "," << y;
        }
}

TEST_F(EdAutoTexturerTest, ASelectionPassPaintsSelectedCellsWithTheFirstMatchAndHonoursSkipLists) {
    EdUndoRedoMapFixture map(64, 64);
    CGdWorld& world = map.World();
    SetTypes(world, 2);
    {
        CGdWorldGrid grid;
        world.GetGridAccess(grid);
        // This cell alone starts with the slot that the first rule skips.
        grid.SetType(CMatVector2(11, 10), 7);
        world.Commit(grid);
    }
    CEdBitGrid selection(64, 64);
    for (uint32_t x : {0u, 10u, 11u, 12u}) selection.SetBit(x, 10, 1);
    Draws({0});
    CEdAutoTexturerRules rules = Load(WriteRules(R"(<pass>
  <rule><texture id="4"/><skiptexture id="7"/></rule>
  <rule><texture id="5"/></rule>
</pass>)"));
    // Here the first match ends the search, unlike in a whole-map pass. If the last match won,
    // cells 10 and 12 would end as 5, because the second rule fits them too.
    rules.GetPass(0).ApplyToSelection(world, selection);
    const CGdByteGrid& types = world.GetTypes();
    EXPECT_EQ(types.Get(0, 10), 2);   // border cell, selected
    EXPECT_EQ(types.Get(10, 10), 4);  // first rule only
    EXPECT_EQ(types.Get(11, 10), 5);  // skipped by the first rule, so the second paints
    EXPECT_EQ(types.Get(12, 10), 4);
    EXPECT_EQ(types.Get(13, 10), 2);  // not selected
    EXPECT_EQ(types.Get(10, 11), 2);
}

TEST_F(EdAutoTexturerTest, PassesWithoutRulesChangeNothing) {
    EdUndoRedoMapFixture map(64, 64);
    SetTypes(map.World(), 3);
    CEdAutoTexturerRules rules = Load(WriteRules("<pass name=\"empty\"/>"));
    rules.GetPass(0).ApplyToMap(map.World());
    // The count equals the number of cells, so no cell changed, inner or border. A pass without
    // rules must not fall back to slot 0 as a rule without textures does.
    EXPECT_EQ(Census(map.World())[3], 64 * 64);
}

}  // namespace
