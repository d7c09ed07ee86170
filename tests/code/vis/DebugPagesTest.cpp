/*
 * Tests a debug overlay whose pages each offer a number of values to show, together with the
 * profiler snapshots behind one of those pages. Two fixtures share the work: the first has no
 * scene and reads the draw calls back from a recorder vector, the second runs on the figure kit
 * and compares texts built from real entities. The text builders are static, so most entity tests
 * call them directly, and one test goes the whole way from scene nodes through Draw to the
 * recorded texts. Profiler samples live in a singleton, which the first fixture clears after its
 * tests. The usual order is to select a page, set a value and then draw, because drawing may
 * correct the value.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DbgProfiler.h"
#include "DebugPages.h"
#include "DspShaderTestKit.h"
#include "DspView.h"
#include "GdAspect.h"
#include "GdAspectAttributes.h"
#include "GdAspectCombat.h"
#include "GdAspectNPCTag.h"
#include "GdBuilding.h"
#include "GdFigure.h"
#include "GdFigureTestKit.h"
#include "GdObjectResource.h"
#include "GdObjectTestKit.h"
#include "SceDAQ.h"
#include "TestDrwScene.h"
#include "VisNode.h"

namespace {

// The overlay over the recording display, without a scene.
class DebugPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        view = display.display->CreateView("Game", 0, 0, 200, 100, -1, 0);
        ASSERT_NE(view, nullptr);
        view->ResetMatrices();
        // With a null scene there are no nodes to walk, so Draw can record only what a page writes
        // by itself, such as its title.
        pages = std::make_unique<CDebugPages>(nullptr);
        pages->SetRecorder(&drawn);
    }
    void TearDown() override {
        // The overlay holds a pointer to drawn, and drawn is declared after pages and so would be
        // destroyed first. Resetting here ends the overlay while the vector and the view still
        // exist.
        pages.reset();
        view->Release();
        // The profiler is one instance for the whole process, so samples left here would show up
        // as extra calls and times in the next test.
        CDbgProfiler::GetInstance().Clear();
    }
    // Keeps the recorded order and drops entries of other kinds, so the tests can compare whole
    // lists of texts.
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& d : drawn)
            if (d.kind == CDebugPages::SDrawn::Text) out.push_back(d.text);
        return out;
    }

    CTestRecordingDisplay display{0x300, 0x300};
    CDspView* view = nullptr;
    std::unique_ptr<CDebugPages> pages;
    std::vector<CDebugPages::SDrawn> drawn;
};

TEST_F(DebugPagesTest, StartsOnTheFigurePageAtValueOneWithItsPalette) {
    EXPECT_EQ(pages->GetPageCount(), 11u);
    EXPECT_EQ(pages->GetPageIndex(), 0);
    // The start value is 1, not 0, so a test that wants the ID value of the figure page has to set
    // 0 itself.
    EXPECT_EQ(pages->GetValueIndex(), 1);
    EXPECT_EQ(pages->GetColour(), 0xFFFFFFFFu);
    pages->CycleColour();
    EXPECT_EQ(pages->GetColour(), 0xFFFF0000u);
    pages->CycleColour();
    EXPECT_EQ(pages->GetColour(), 0xFFFFFF00u);
    EXPECT_FALSE(pages->HasAnyFlag());
}

TEST_F(DebugPagesTest, ValuesWrapByEachPagesCount) {
    // Number of values per page, indexed by page. The last entry is 0 for the page that has no
    // values, which is why the code below guards both the modulo and the count - 1.
    const int counts[] = {15, 5, 12, 7, 3, 1, 6, 2, 4, 3, 0};
    for (int page = 0; page < 11; ++page) {
        SCOPED_TRACE(page);
        pages->SelectPage(page);
        pages->SetValueIndex(0);
        const int count = counts[page];
        // Next value as many times as the page has values comes back to 0; a page without values stays at 0.
        for (int i = 0; i < std::max(count, 1); ++i) {
            // For page 1 with 5 values the index runs 1, 2, 3, 4, 0. For page 10 the loop still
            // runs once, to show that stepping leaves the index at 0.
            pages->NextValue();
            EXPECT_EQ(pages->GetValueIndex(), count ? (i + 1) % count : 0);
        }
        pages->SetValueIndex(0);
        pages->PreviousValue();
        // Stepping back from 0 lands on the last value, 14 on page 0. Page 5 has a single value
        // and stays at 0, and page 10 is singled out because count - 1 would be -1 there.
        EXPECT_EQ(pages->GetValueIndex(), page > 9 ? 0 : count - 1);
    }
    // The camera pages registered after the built-in ones have no values either.
    const int id = pages->RegisterPage([](CDspView&) {});
    // The returned number is one more than the index: the new page is selected with 11, directly
    // after the built-in pages 0 to 10.
    EXPECT_EQ(id, 12);
    pages->SelectPage(11);
    // The value starts off 0 here, so the step has to reset it; a plain increment would give 5.
    pages->SetValueIndex(4);
    pages->NextValue();
    EXPECT_EQ(pages->GetValueIndex(), 0);
}

TEST_F(DebugPagesTest, OverlayFlagsSetClearAndTest) {
    pages->SetFlags(CDebugPages::FlagBlocking);
    EXPECT_TRUE(pages->HasFlags(1));
    // HasFlags wants every bit of the mask. With only bit 1 set the mask 3 fails, and it passes
    // once bit 2 is added.
    EXPECT_FALSE(pages->HasFlags(3));
    EXPECT_TRUE(pages->HasAnyFlag());
    pages->SetFlags(CDebugPages::FlagLocators);
    EXPECT_TRUE(pages->HasFlags(3));
    // Clearing takes away only the bits given, so the flag with bit 2 survives this call.
    pages->ClearFlags(1);
    EXPECT_FALSE(pages->HasFlags(1));
    EXPECT_TRUE(pages->HasFlags(2));
    pages->ClearFlags(2);
    EXPECT_FALSE(pages->HasAnyFlag());
}

TEST_F(DebugPagesTest, TitlesCarryTheValueLabel) {
    // Several cases lie on or past the end of a page's values to pin the fallback text. Page 2 has
    // values 0 to 11, so 12 gives the placeholder, as do 7 on page 3, 4 on page 8 and 5 on page 9.
    // Value 4 of page 1 is in range but has an empty label, and page 5 has the same title whatever
    // the value.
    const std::vector<std::tuple<int, int, std::string>> cases = {
        {0, 0, "Debug - Figure: ID"},
        {0, 4, "Debug - Figure: ResId, ResCategory"},
        {0, 12, "Debug - Figure: Balance Info"},
        {1, 4, "Debug - Object: "},
        {2, 4, "Debug - Building: AC (Base/Current/Buff)"},
        {2, 12, "Debug - Building: irgendein dussel hat hier den text vergessen..."},
        {3, 0, "Debug - Resource: Good"},
        {3, 7, "Debug - Resource: irgendein dussel hat hier den text vergessen..."},
        {4, 2, "Debug - World: ScriptTag"},
        {5, 3, "Debug - Terrain"},
        {6, 5, "Debug - Ai : Map Coordinates"},
        {7, 0, "Debug - Combat : (Target Id, Category : Attacktype Weapontype/SpellID) OwnerID "},
        {8, 3, "Debug - Path :Path Scheduler"},
        {8, 4, "Debug - Path :Description missing"},
        {9, 2, "Debug - Profiler :Ai"},
        {9, 5, "Debug - Profiler :Description missing"},
        {10, 1, ""},
    };
    for (const auto& [page, value, title] : cases) EXPECT_EQ(CDebugPages::Title(page, value), title) << page << "/" << value;
    EXPECT_EQ(CDebugPages::Title(6, 0),
              "Debug - Ai : Activity : Clan Group Activity\nParameter : \n\t AttackFrequency \n\t TroupSize \n"
              "\t MilitaryOffensive \n\t ConstructionOffensive \n\t Level \n\t AIType \n");
}

TEST_F(DebugPagesTest, ThePageResetsAValueBeyondItsCountExceptTerrainAndEditor) {
    pages->SelectPage(2);
    // SetValueIndex takes the value unchecked; the range is applied in Draw. Page 2 has 12 values,
    // so 12 is the first one out of range.
    pages->SetValueIndex(12);
    // The result is the number of texts drawn, here the title alone. The check is fatal because
    // drawn[0] is read below.
    ASSERT_EQ(pages->Draw(*view), 1);
    EXPECT_EQ(pages->GetValueIndex(), 0);
    // The title carries the label of value 0, so the reset happens before the title is built.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Debug - Building: ID"}));
    EXPECT_TRUE(drawn[0].offset);

    // The recorder appends across Draw calls, so it is emptied before each new page.
    drawn.clear();
    pages->SelectPage(5);
    // The terrain page has one value, yet 3 must survive the draw.
    pages->SetValueIndex(3);
    pages->Draw(*view);
    EXPECT_EQ(pages->GetValueIndex(), 3);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Debug - Terrain"}));

    drawn.clear();
    pages->SelectPage(10);
    pages->SetValueIndex(2);
    pages->Draw(*view);
    EXPECT_EQ(pages->GetValueIndex(), 2);
    EXPECT_TRUE(drawn.empty());
}

TEST_F(DebugPagesTest, ProfilerKeepsTwentyFramesOfStepsAndSectionHistories) {
    CDbgProfiler& profiler = CDbgProfiler::GetInstance();
    profiler.Clear();
    // Frame 1: one step, Combat twice; frame 2: two more steps, no Combat; frame 3: no step.
    profiler.AddSample("Combat", 300);
    profiler.AddSample("Combat", 100);
    // The argument is a running step total, not the steps of this frame. The totals 1, 4, 4 give
    // differences of 1, 3 and 0.
    pages->UpdateProfiler(1);
    const SDbgProfilerSnapshotEntry* combat = pages->GetFrameSnapshot().Find("Combat");
    ASSERT_NE(combat, nullptr);
    EXPECT_EQ(combat->calls, 2);
    EXPECT_EQ(combat->time, 400.0f);
    EXPECT_TRUE(profiler.GetSections().empty());  // the frame snapshot resets the counters

    pages->UpdateProfiler(4);
    pages->UpdateProfiler(4);
    EXPECT_EQ(pages->GetStepsSum(), 5.0f);  // 1 + 3 + (0 counted as 1)
    // The entry outlives the frames in which its section was not sampled. Its per-frame fields
    // drop to 0 while the history keeps the 400 in slot 0, and the index stands at 3 after three
    // updates.
    combat = pages->GetFrameSnapshot().Find("Combat");
    EXPECT_EQ(combat->active, 0);
    EXPECT_EQ(combat->calls, 0);
    EXPECT_EQ(combat->time, 0.0f);
    EXPECT_EQ(combat->history[0], 400.0f);
    EXPECT_EQ(combat->history[1], 0.0f);
    EXPECT_EQ(combat->historyIndex, 3);
    EXPECT_EQ(combat->historySum, 400.0f);
}

TEST_F(DebugPagesTest, SnapshotHistoryIsARingOfTwenty) {
    CDbgProfilerSnapshot snapshot;
    for (int i = 1; i <= 25; ++i) {
        // Every round adds one sample and takes one snapshot. The sums below hold only if Update
        // consumes the sample, otherwise the times would pile up from round to round.
        CDbgProfiler::GetInstance().AddSample("VisRender", i);
        snapshot.Update(true);
    }
    const SDbgProfilerSnapshotEntry* e = snapshot.Find("VisRender");
    ASSERT_NE(e, nullptr);
    // 25 updates in a ring of 20 leave the next slot at 25 - 20 = 5.
    EXPECT_EQ(e->historyIndex, 5);
    // Samples 21 to 25 have overwritten 1 to 5, so the sum must drop the old values as it adds the
    // new ones: 6 to 25 make 310.
    EXPECT_EQ(e->historySum, 6.0f + 7 + 8 + 9 + 10 + 11 + 12 + 13 + 14 + 15 + 16 + 17 + 18 + 19 + 20 + 21 + 22 + 23 + 24 + 25);
    EXPECT_EQ(snapshot.Find("Missing"), nullptr);
}

TEST_F(DebugPagesTest, ProfilerCombatLinesAndNoCallsGiveZeroPerCall) {
    const float frequency = static_cast<float>(CDbgProfiler::GetInstance().GetFrequency());
    ASSERT_GT(frequency, 0.0f);
    // The Combat section reported once (in the step snapshot's first frame), then not: its calls are 0 now.
    CDbgProfiler::GetInstance().AddSample("Combat", static_cast<int64_t>(frequency / 1000.0f * 8.0f));
    pages->UpdateProfiler(2);
    std::string text = pages->ProfilerText(1);
    EXPECT_NE(text.find("\nAverage Time/Step: "), std::string::npos) << text;
    EXPECT_NE(text.find("#Calls: 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Time/Call: 8"), std::string::npos) << text;
    // No sample was added since the last update, so this frame has 0 calls. The time per call must
    // then come out as 0 and not as a division by zero.
    pages->UpdateProfiler(3);
    text = pages->ProfilerText(1);
    EXPECT_NE(text.find("#Calls: 0\nTime/Call: 0 ms\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Time: 0 ms\n"), std::string::npos) << text;
    // The summary lists only sections that exist.
    EXPECT_EQ(pages->ProfilerText(0).rfind("\nCombat: ", 0), 0u);
    EXPECT_EQ(pages->ProfilerText(0).find("AI: "), std::string::npos);
    // Value 2 stands for the Ai section, which was never sampled here; the text shrinks to a bare
    // newline.
    EXPECT_EQ(pages->ProfilerText(2), "\n");
}

TEST_F(DebugPagesTest, TheProfilerPageDrawsItsTitleLineLast) {
    pages->SelectPage(9);
    pages->SetValueIndex(2);
    pages->Draw(*view);
    // Without an Ai section the page yields a single text, the title followed by the newline that
    // ProfilerText returns for a missing section.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Debug - Profiler :Ai\n"}));
}

// Editor page boundaries against a brute-force reading of the rule on a grid with one class-0 island in
// class-1 ground.
TEST_F(DebugPagesTest, BoundaryCellsAreTheBorderCellsOfTheIsland) {
    // The island covers x 5 to 8 and z 4 to 9. Cells beyond the grid share its class 0, so the
    // area tested below must stay away from the far edge.
    auto cls = [](int x, int z) -> uint8_t {
        if (x >= 20 || z >= 20) return 0;  // beyond the grid
        return (x >= 5 && x <= 8 && z >= 4 && z <= 9) ? 0 : 1;
    };
    std::vector<std::pair<int, int>> covered;
    // The area spans x 2 to 11 and z 0 to 13. It touches the grid edge only at z = 0, and its
    // neighbours reach at most x 12 and z 14, well inside the 20 cells.
    for (int z = 0; z < 14; ++z)
        for (int x = 2; x < 12; ++x) covered.emplace_back(x, z);
    const auto cells = CDebugPages::BoundaryCells(covered, cls);
    // Sets make the comparison independent of the order in which the cells are returned.
    std::set<std::pair<int, int>> got;
    for (const auto& c : cells) {
        got.insert({c.x, c.z});
        EXPECT_EQ(c.cls, cls(c.x, c.z));
    }
    std::set<std::pair<int, int>> expected;
    for (const auto& [x, z] : covered) {
        bool differs = false;
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx) {
                // A neighbour at a negative coordinate counts as 255, which differs from both
                // classes, so every covered cell in row z = 0 is a boundary cell. The cell itself
                // is part of the 3 by 3 block but can never differ from itself.
                const int a = (x + dx < 0 || z + dz < 0) ? 255 : cls(x + dx, z + dz);
                differs = differs || a != cls(x, z);
            }
        if (differs) expected.insert({x, z});
    }
    EXPECT_EQ(got, expected);
    // Ring inside the island (class 0) and ring around it (class 1), and the row along the grid's edge z = 0.
    EXPECT_TRUE(got.count({5, 4}) && got.count({4, 3}) && got.count({3, 0}));
    // (6, 6) has only island cells around it and (10, 12) only ground. By contrast (4, 3) above
    // counts through its diagonal neighbour (5, 4) alone, so corners matter.
    EXPECT_FALSE(got.count({6, 6}));
    EXPECT_FALSE(got.count({10, 12}));
}

// Entity texts on entities of the game-world kits.
class DebugPagesFigureTest : public FigureTest {
protected:
    static constexpr uint16_t kKeep = 131;
    // Extends the figure kit's tables with those for crates, gates and ore, and with a building
    // entry under kKeep that the building test creates its keep from.
    std::vector<FmtResChunk> Tables() override {
        auto tables = FigureTables();
        for (auto& chunk : CrateGateAndOreTables(1, 2, 3)) tables.push_back(std::move(chunk));
        tables.push_back(ResChunk(9008, 4, {FmtBlob(RaceBuilding(kKeep, 100), FmtBuildingRTSPart{})}));
        return tables;
    }
};

TEST_F(DebugPagesFigureTest, FigureValuesShowTheFiguresData) {
    CGdFigure* figure = NewFigure(kWarriorUnit, 2, 0, 4, 3);
    figure->SetPosition(CMatVector3(1.5f, 2.0f, 3.25f));  // stands on the flat ground
    auto* health = dynamic_cast<CGdAspectHealth*>(figure->GetAspect(CGdAspect::TYPE_HEALTH));
    ASSERT_NE(health, nullptr);
    health->SetBaseValue(100.0f);
    health->SetCurrent(80.0f);
    // The constructor attaches the tag to the figure, so the pointer need not be kept; value 14
    // reads it back.
    new CGdAspectNPCTag(*figure, "guard_1");
    const CMatVector3 visual(1.0f, 2.5f, 3.0f);
    const std::string id = std::to_string(figure->GetID());
    // Values 9 and 12 are absent: 9 is checked after the loop with an animation time, 12 in the
    // balance test. The maximum health is read from the aspect because it need not equal the base
    // value set above.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, id},
        {1, "GD(1.50/0.00/3.25)\nVIS(1.00/2.50/3.00)"},
        {2, ""},
        {3, "(max:" + std::to_string(int(health->GetMaximum())) + " / 80)"},
        {4, "(100/2)"},
        {5, ""},
        {6, ""},
        {7, "0"},
        {8, ""},
        {10, "job:0\nweaponType:0"},
        {11, ""},
        {13, "Team : 3"},
        {14, "guard_1"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(CDebugPages::FigureText(value, *figure, visual, nullptr, 0.0f), text) << value;
    // The animation time 2.25 is shown by its fraction: 0.25 and the remainder to one, 0.75.
    // Without a node the last and next visual positions are printed as zeros.
    EXPECT_EQ(CDebugPages::FigureText(9, *figure, visual, nullptr, 2.25f),
              "OnJobChange +\nOnMove +\nGDpos(1.50/0.00/3.25)\nVISpos(1.00/2.50/3.00)\nVISlast(0.00/0.00/0.00)"
              "\nVISnext(0.00/0.00/0.00\xB0\nanim(0.75/0.25)\nnum JAS 0 num Exp 0");
}

TEST_F(DebugPagesFigureTest, HealthAndBalanceInfo) {
    CGdFigure* figure = NewFigure(kWarriorUnit);
    auto* health = dynamic_cast<CGdAspectHealth*>(figure->GetAspect(CGdAspect::TYPE_HEALTH));
    ASSERT_NE(health, nullptr);
    health->SetBaseValue(100.0f);
    // With the equipment share at 0 the maximum is exactly the base of 100, so the text can be
    // compared literally.
    health->SetEquipValue(0.0f);
    health->SetCurrent(80.0f);
    ASSERT_EQ(health->GetMaximum(), 100.0f);
    EXPECT_EQ(CDebugPages::FigureText(3, *figure, {}, nullptr, 0.0f), "(max:100 / 80)");

    // A missing aspect must drop its part from the balance text, while mana is added if the unit
    // lacks it so that its part is certain to appear.
    figure->RemoveAspect(CGdAspect::TYPE_ARMOR_CLASS);
    if (!figure->GetAspect(CGdAspect::TYPE_MANA)) new CGdAspectMana(*figure, 50.0f, 0.0f, 0.0f);
    const std::string balance = CDebugPages::FigureText(12, *figure, {}, nullptr, 0.0f);
    EXPECT_EQ(balance.find("ac:"), std::string::npos) << balance;
    EXPECT_NE(balance.find("health:80/"), std::string::npos) << balance;
    EXPECT_NE(balance.find("mana:"), std::string::npos) << balance;
    EXPECT_NE(balance.find("attack:"), std::string::npos) << balance;  // the warrior's melee attack
    EXPECT_NE(balance.find("level: "), std::string::npos) << balance;

    figure->RemoveAspect(CGdAspect::TYPE_HEALTH);
    // Without a health aspect the figure text falls back to a plain 0; the building page words the
    // same case as a message.
    EXPECT_EQ(CDebugPages::FigureText(3, *figure, {}, nullptr, 0.0f), "0");
}

TEST_F(DebugPagesFigureTest, CombatStateShowsOneTextPerSetBit) {
    CGdFigure* figure = NewFigure(kWarriorUnit);
    auto* combat = dynamic_cast<CGdAspectCombat*>(figure->GetAspect(CGdAspect::TYPE_COMBAT));
    ASSERT_NE(combat, nullptr);
    const std::vector<std::string> states = CDebugPages::CombatTexts(1, *figure);
    std::vector<std::string> expected;
    const char* names[] = {"Idl", "WId", "Agg", "Wai"};
    // The expectation is built from the actual state, lowest bit first, so the test does not
    // depend on the state a new figure starts in. A state of 5, bits 0 and 2, would give Idl and
    // Agg.
    for (int bit = 0; bit < 4; ++bit)
        if (combat->GetState() & (1u << bit)) expected.push_back(names[bit]);
    EXPECT_EQ(states, expected);
    // With no target both the id and the category print as 0, and the figure's own ID follows the
    // bracket.
    EXPECT_EQ(CDebugPages::CombatTexts(0, *figure),
              (std::vector<std::string>{"(0 , 0 ) " + std::to_string(figure->GetID())}));
}

TEST_F(DebugPagesFigureTest, ResourceAndWorldValues) {
    // The distinct numbers tell the fields apart in the texts: 9 appears for value 0, 37 for value
    // 3 and 3 for value 6. The height of 0.5 shows up as 0 in the position.
    auto* ore = new CGdObjectResource(3, CMatVector3(4.0f, 0.5f, 6.0f), 0.0f, 37, 100, 9);
    CGdIdAdministration::GetInstance().AddEntity(ore);
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "9"}, {1, std::to_string(ore->GetID())}, {2, "(4/0/6)"}, {3, "37"}, {6, "3"}, {4, ""}, {5, ""}};
    for (const auto& [value, text] : cases) EXPECT_EQ(CDebugPages::ResourceText(value, *ore), text) << value;
    EXPECT_EQ(CDebugPages::ObjectText(1, *ore), "(4/0/6) angle:0");
    EXPECT_EQ(CDebugPages::WorldText(0, *ore), std::to_string(ore->GetID()));
    // The script tag text is empty until a tag aspect is attached; afterwards the world and object
    // pages both read the same tag.
    EXPECT_EQ(CDebugPages::WorldText(2, *ore), "");
    new CGdAspectNPCTag(*ore, "ore_heap");
    EXPECT_EQ(CDebugPages::WorldText(2, *ore), "ore_heap");
    EXPECT_EQ(CDebugPages::ObjectText(2, *ore), "ore_heap");
}

TEST_F(DebugPagesFigureTest, BuildingValues) {
    auto* keep = new CGdBuilding(CMatVector3(10.0f, 0.0f, 12.0f), 0.0f, kKeep, false, 2, 77, true, 1);
    CGdIdAdministration::GetInstance().AddEntity(keep);
    // Values 4 and 5 are left to the checks below, since they depend on aspects that are removed
    // at the end.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, std::to_string(keep->GetID())}, {1, "(10/0/12 / A: 0)"}, {2, "77"}, {3, "131"}, {6, "2"},
        {7, "0"},  // built
        {8, ""}, {10, ""}, {11, ""}};
    for (const auto& [value, text] : cases) EXPECT_EQ(CDebugPages::BuildingText(value, *keep), text) << value;
    auto* health = dynamic_cast<CGdAspectAttributesBase*>(keep->GetAspect(CGdAspect::TYPE_HEALTH));
    ASSERT_NE(health, nullptr);
    // Base and current are cut to whole numbers and followed by the buff, which is 0 here.
    EXPECT_EQ(CDebugPages::BuildingText(5, *keep), "(" + std::to_string(int(health->GetBase())) + " / " +
                                                       std::to_string(int(health->GetCurrent())) + " / 0)");
    keep->RemoveAspect(CGdAspect::TYPE_ARMOR_CLASS);
    keep->RemoveAspect(CGdAspect::TYPE_HEALTH);
    EXPECT_EQ(CDebugPages::BuildingText(4, *keep), "no ac aspect");
    EXPECT_EQ(CDebugPages::BuildingText(5, *keep), "no health aspect");
}

// The entity pages keep the nodes of their category and draw at the node (figures) or at the entity.
TEST_F(DebugPagesFigureTest, EntityPagesDrawForTheirCategoryOnly) {
    // This fixture comes from the figure kit and has no display of its own, so the test creates
    // one and releases the view at the end.
    CTestRecordingDisplay display{0x300, 0x300};
    CDspView* view = display.display->CreateView("Game", 0, 0, 200, 100, -1, 0);
    ASSERT_NE(view, nullptr);
    CMatMatrix43 camera;
    // The camera shares x and y with the figure node placed below, which lies 100 further along z.
    camera.t = {500.0f, 1.0f, 0.0f};
    view->SetProjection(camera, 1.0f, 1.0f);

    CGdFigure* figure = NewFigure(kWarriorUnit);
    auto* ore = new CGdObjectResource(3, CMatVector3(500.0f, 0.0f, 100.0f), 0.0f, 37, 100, 9);
    CGdIdAdministration::GetInstance().AddEntity(ore);
    CTestDrwScene scene;
    {
        // The inner scope ends the nodes and the overlay before the scene they point to.
        CVisNode figureNode(&scene, figure), oreNode(&scene, ore);
        CMatMatrix43 at;
        at.t = {500.0f, 1.0f, 100.0f};
        figureNode.SetTransform(at);
        // Both nodes get the same box around (500, 1, 100), so position cannot explain why one is
        // drawn and the other is not; only the category can.
        scene.GetDAQ().AddElement(&figureNode, 0, CGeoAABox(499, 0, 99, 501, 2, 101));
        scene.GetDAQ().AddElement(&oreNode, 0, CGeoAABox(499, 0, 99, 501, 2, 101));

        std::vector<CDebugPages::SDrawn> drawn;
        CDebugPages pages(&scene);
        pages.SetRecorder(&drawn);
        pages.SetValueIndex(0);
        pages.Draw(*view);
        // One title and one figure text; the ore node must be skipped. The check is fatal because
        // both entries are indexed below.
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_EQ(drawn[0].text, "Debug - Figure: ID");
        EXPECT_EQ(drawn[1].text, std::to_string(figure->GetID()));
        // The expected point is the node's position projected through the same view, so the
        // comparison can be exact.
        const CMatVector2 centre = CDebugMain::WorldToScreen(*view, at.t);
        EXPECT_EQ(drawn[1].x, centre.x);
        EXPECT_EQ(drawn[1].y, centre.y);
        // Entity texts stand at their projected point without the offset mark that the title
        // carries.
        EXPECT_FALSE(drawn[1].offset);

        drawn.clear();
        pages.SelectPage(3);
        pages.SetValueIndex(3);
        pages.Draw(*view);
        EXPECT_EQ(drawn.size(), 2u);
        // The resource page now skips the figure and shows the ore's 37 after the title.
        EXPECT_EQ(drawn.back().text, "37");

        drawn.clear();
        pages.SelectPage(4);
        pages.SetValueIndex(0);
        pages.Draw(*view);
        EXPECT_EQ(drawn.size(), 3u);  // the title, then every entity

        // The scene's DAQ was given the addresses of these local nodes, so they are taken out
        // before the scope destroys them.
        scene.GetDAQ().DeleteElement(&figureNode, 0);
        scene.GetDAQ().DeleteElement(&oreNode, 0);
    }
    view->Release();
}

}  // namespace
