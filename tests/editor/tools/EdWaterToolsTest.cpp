// The water and waterfall tools driven by code over a test database and world: basins, the definitions
// file, the waterfall's blocking and terrain shape and its one undo step.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// The figure kit before Qt: Qt's "slots" keyword would clash with it.
#include "GdBuildingFootprintTestKit.h"

#include "EdMouseToolWater.h"
#include "EdScriptedPrompt.h"
#include "EdUndoRedoCombo.h"
#include "EdUndoRedoManager.h"
#include "EdWidgetTestKit.h"
#include "GdEntityIterator.h"
#include "GdObject.h"
#include "GdObjectTestKit.h"
#include "GdWater.h"
#include "SignalHandler.h"
#include "tinyxml.h"

#include <QMouseEvent>
#include <QObject>

namespace {
using namespace footprint_test;
using Value = CEdMouseTool::SToolValue;

enum : uint16_t {
    kFall = 11,  // named "fall_a"
    kRock = 12,  // no definition
    kOreId = 22,
};
constexpr float kPi = 3.14159265f;

// Adds waterfall objects, a scripted prompt and a record of announced entities to the footprint
// world. Tests set a tool's value and position, call Place or send a click, then look at the
// world, the message boxes and the undo list.
class WaterToolTest : public FootprintTest {
protected:
    // Extends the base tables instead of replacing them. fall_a and rock are both real objects, so
    // a refusal of rock comes from its missing waterfall definition and not from an unknown id.
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = FootprintTest::Tables();
        FmtObject fall, rock;
        fall.id = kFall;
        fall.editorName = "fall_a";
        rock.id = kRock;
        rock.editorName = "rock";
        tables.push_back(ResChunk(9014, 2, {FmtBlob(fall), FmtBlob(rock)}));
        tables.push_back(ResChunk(9015, 2, {ResourceRecord(kOreId, 3, 100)}));
        return tables;
    }
    void SetUp() override {
        FootprintTest::SetUp();
        Admin().SetState(CGdIdAdministration::STATE_EDITOR);
        // Collects announced entities in order, which lets a test tell an announced placement from
        // a silent one.
        QObject::connect(&CSignalHandler::GetInstance(), &CSignalHandler::SigEntityCreated,
                         [this](CGdEntity* entity) { created.push_back(entity); });
        Undo().Clear();
    }
    // Runs against the order of SetUp: the undo list is emptied first, then the singletons go, and
    // the base fixture takes down its world last.
    void TearDown() override {
        Undo().Clear();
        CBaseSingleton::DestroyAll();
        FootprintTest::TearDown();
    }

    void WriteSettings(const std::string& xml) { Write(CEdMouseToolWaterfall::kSettingsPath, xml); }
    // Builds the value a palette choice would send. The angle keeps its default, so a test that
    // needs a heading sets it afterwards.
    static Value Palette(uint32_t type, int32_t isResource = 0, const std::string& tag = "") {
        Value value;
        value.category = 3;
        value.typeId = type;
        value.isResource = isResource;
        value.tag = tag;
        return value;
    }
    // A full click at one point: the button counts as held during the press and no longer during
    // the release.
    static void Press(CEdMouseTool& tool, Qt::MouseButton button = Qt::LeftButton) {
        const QPointF at(100, 100);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, at, button, button, Qt::NoModifier);
        tool.MousePress(&press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, at, button, Qt::NoButton, Qt::NoModifier);
        tool.MouseRelease(&release);
    }
    static CEdUndoRedoManager& Undo() { return CEdUndoRedoManager::GetInstance(); }
    // Walks a new iterator to its end on every call, so the result reflects the world at that
    // moment.
    static size_t Count(uint32_t category) {
        CGdEntityIterator it(category);
        size_t n = 0;
        while (it.Next()) ++n;
        return n;
    }
    uint8_t Flags(int x, int z) const { return world->GetWorldFlags().Get(uint32_t(x), uint32_t(z)); }
    // The box texts shown since the last call, each checked for its kind and caption.
    std::vector<std::string> Shown(CEdPrompt::EBoxKind kind = CEdPrompt::EBoxKind::Information,
                                   const char* caption = "Error") {
        std::vector<std::string> texts;
        for (const auto& record : prompt.Records()) {
            EXPECT_EQ(record.caption.toStdString(), caption);
            EXPECT_EQ(record.parent, nullptr);
            EXPECT_EQ(record.boxKind, kind);
            texts.push_back(record.text.toStdString());
        }
        // Forgets the boxes just returned, so each call reports new ones only and a box cannot
        // satisfy two checks.
        prompt.Clear();
        return texts;
    }

    // The tools' cursors need the application first.
    QApplication& app = EdTestApplication();
    CEdScriptedPrompt prompt;
    std::vector<CGdEntity*> created;
};

TEST_F(WaterToolTest, AClosedBasinGetsOneWaterAndAnOpenFloodOnlyTheWarning) {
    // Digs a pit of 4 × 4 grid points at height 0 into ground at 10. A water level of 2 is held by
    // the walls on every side.
    SetAllHeights(10.0f);
    for (int z = 40; z < 44; ++z)
        for (int x = 40; x < 44; ++x) SetHeight(x, z, 0.0f);
    CEdMouseToolWater tool;
    Value value;
    value.water.Level = 2.0f;
    value.water.Type = 1;
    value.water.ColorParameters = "blue";
    tool.SetValue(value);

    // Cells are 1.4 wide, so 41.5 × 1.4 is the middle of cell 41, inside the pit.
    tool.SetPosition(41.5f * 1.4f, 41.5f * 1.4f);
    Press(tool);
    EXPECT_TRUE(Shown().empty());
    ASSERT_EQ(Count(CGdEntity::CATEGORY_WATER), 1u);
    ASSERT_EQ(created.size(), 1u);
    auto* water = dynamic_cast<CGdWater*>(created[0]);
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->GetData(), value.water);
    EXPECT_EQ(Undo().GetCount(), 1u);
    EXPECT_EQ(Undo().GetUndoEntry()->GetLabel(), "Undo place water");
    Undo().Undo();
    EXPECT_EQ(Count(CGdEntity::CATEGORY_WATER), 0u);

    // Outside the basin the flood runs off the map.
    SetAllHeights(0.0f);
    tool.SetPosition(20.0f, 20.0f);
    Press(tool);
    EXPECT_EQ(Shown(CEdPrompt::EBoxKind::Warning, "Message"),
              (std::vector<std::string>{"Water is not placeable! see logfile for details!"}));
    EXPECT_EQ(Count(CGdEntity::CATEGORY_WATER), 0u);
    // Still the one water from the basin: the refused flood announced nothing.
    EXPECT_EQ(created.size(), 1u);
}

TEST_F(WaterToolTest, DefinitionsAreReadByExactNamesWithLaterNamesWinning) {
    // Element names are matched with their case, so the lower-case waterfall and Other are
    // skipped, as is the Note child. The second fall_a replaces the first as a whole: its height
    // is 2.5 and it has one block bit, not two. An element without a name is kept under the empty
    // name.
    WriteSettings(
        "<?xml version=\"1.0\"?>\n"
        "<Waterfall name=\"fall_a\" height=\"1.5\"><Blockbit x=\"1\" y=\"2\"/></Waterfall>\n"
        "<waterfall name=\"lower\" height=\"9\"/>\n"
        "<Other name=\"fall_b\"/>\n"
        "<Waterfall name=\"fall_a\" height=\"2.5\">\n"
        "  <Blockbit x=\"-1\"/><TerrainMod x=\"3\" y=\"4\" height=\"-0.5\"/><Note x=\"7\"/>\n"
        "</Waterfall>\n"
        "<Waterfall/>\n");
    CEdMouseToolWaterfall tool;
    EXPECT_TRUE(Shown().empty());
    const auto& all = tool.GetWaterfalls();
    ASSERT_EQ(all.size(), 2u);
    const CEdMouseToolWaterfall::SWaterfall& a = all.at("fall_a");
    EXPECT_EQ(a.height, 2.5f);
    ASSERT_EQ(a.blockbits.size(), 1u);
    // The file's y attribute becomes z, and a missing one reads as 0.
    EXPECT_EQ(a.blockbits[0].x, -1.0f);
    EXPECT_EQ(a.blockbits[0].z, 0.0f);
    ASSERT_EQ(a.terrainMods.size(), 1u);
    EXPECT_EQ(a.terrainMods[0].x, 3.0f);
    EXPECT_EQ(a.terrainMods[0].z, 4.0f);
    EXPECT_EQ(a.terrainMods[0].height, -0.5f);
    EXPECT_EQ(all.at("").height, 0.0f);
}

TEST_F(WaterToolTest, AFileThatDoesNotLoadShowsTheBoxOnceAndNoObjectIsValid) {
    struct SCase {
        const char* name;
        const char* xml;  // null: no file
    };
    // The missing case has to come first, because the broken case writes a file that stays in
    // place. The broken text fails on its unclosed element.
    for (const SCase& c : {SCase{"missing", nullptr}, SCase{"broken", "<Waterfall name=\"fall_a\">"}}) {
        SCOPED_TRACE(c.name);
        if (c.xml) WriteSettings(c.xml);
        CEdMouseToolWaterfall tool;
        // The box comes from making the tool. The two clicks below each bring their own message
        // but do not repeat this one.
        EXPECT_EQ(Shown(), (std::vector<std::string>{"Unable to load\nbase/data/editorWaterfallSettings.xml\n"
                                                     "No waterfalls can be placed."}));
        EXPECT_TRUE(tool.GetWaterfalls().empty());
        tool.SetValue(Palette(kFall));
        tool.SetPosition(30.0f, 30.0f);
        Press(tool);
        Press(tool);
        EXPECT_EQ(Shown(), (std::vector<std::string>(2, "This is not a valid waterfall object!")));
        EXPECT_EQ(Count(CGdEntity::CATEGORY_OBJECT), 0u);
    }
}

TEST_F(WaterToolTest, PlacementsThatAreRefused) {
    WriteSettings("<Waterfall name=\"fall_a\" height=\"1\"/>");
    CEdMouseToolWaterfall tool;
    struct SCase {
        Value value;
        const char* box;  // null: no box
    };
    // Type 0 means that nothing is chosen and is refused silently. The rock is an object without a
    // definition, and the ore is a resource, which cannot be a waterfall; both bring the box.
    const SCase cases[] = {
        {Palette(0), nullptr},
        {Palette(kRock), "This is not a valid waterfall object!"},
        {Palette(kOreId, 1), "This is not a valid waterfall object!"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.value.typeId);
        tool.SetValue(c.value);
        EXPECT_FALSE(tool.Place());
        EXPECT_EQ(Shown(), c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    }
    tool.SetValue(Palette(kFall, 0, "falls"));
    tool.SetPosition(30.0f, 30.0f);
    EXPECT_TRUE(tool.Place());
    // The same value again: its tag "falls" is now taken by the first waterfall, so the second
    // attempt leaves neither an object nor an undo step.
    EXPECT_FALSE(tool.Place());
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Tag already exists!"}));
    EXPECT_EQ(Count(CGdEntity::CATEGORY_OBJECT), 1u);
    EXPECT_EQ(Undo().GetCount(), 1u);
}

TEST_F(WaterToolTest, BlockBitOffsetsTurnWithTheHeading) {
    // The second Blockbit has no attributes and so stands for offset (0, 0), the waterfall's own
    // cell, which no heading moves.
    WriteSettings("<Waterfall name=\"fall_a\"><Blockbit x=\"1\" y=\"0\"/><Blockbit/></Waterfall>");
    CEdMouseToolWaterfall tool;
    struct SCase {
        float heading;
        int x, z;
    };
    // The waterfall stands on the grid point of cell (13, 26): 13 × 1.4 / 1.4 comes out just below 13 in
    // single precision, and so does 26.
    for (const SCase& c : {SCase{0.0f, 14, 26}, SCase{kPi / 2, 13, 27}, SCase{kPi, 12, 26}, SCase{3 * kPi / 2, 13, 25}}) {
        // The offset (1, 0) from cell (13, 26) turns from x towards z: heading 0 gives (14, 26), a
        // quarter turn (13, 27), a half turn (12, 26) and three quarters (13, 25).
        SCOPED_TRACE(c.heading);
        Value value = Palette(kFall);
        value.angle = c.heading;
        tool.SetValue(value);
        tool.SetPosition(13.0f * 1.4f, 26.0f * 1.4f);
        ASSERT_TRUE(tool.Place());
        EXPECT_EQ(Flags(c.x, c.z), CGdWorld::FLAG_WATER_BLOCK);
        EXPECT_EQ(Flags(13, 26), CGdWorld::FLAG_WATER_BLOCK);
        // Counting the non-zero cells of the whole map shows that no third cell was touched, for
        // instance by a rounding slip.
        int set = 0;
        for (uint8_t byte : world->GetWorldFlags().GetCells()) set += byte != 0;
        EXPECT_EQ(set, 2);
        // Also clears the map for the next heading, which would otherwise find the bits of this
        // one.
        Undo().Undo();
        EXPECT_EQ(Flags(c.x, c.z), 0);
    }
}

TEST_F(WaterToolTest, APlacedWaterfallIsOneUndoStepThatRestoresBitsAndHeightsExactly) {
    // The offset -200 leads from cell 20 to cell -180, outside any map; such an entry must not
    // keep the others from being applied.
    WriteSettings(
        "<Waterfall name=\"fall_a\" height=\"0.75\">"
        "<Blockbit x=\"0\" y=\"0\"/><Blockbit x=\"1\" y=\"0\"/><Blockbit x=\"0\" y=\"1\"/>"
        "<Blockbit x=\"-200\" y=\"0\"/>"
        "<TerrainMod x=\"0\" y=\"0\" height=\"2\"/><TerrainMod x=\"1\" y=\"0\" height=\"1\"/>"
        "<TerrainMod x=\"0\" y=\"1\" height=\"-5\"/><TerrainMod x=\"0\" y=\"2\" height=\"400\"/>"
        "<TerrainMod x=\"500\" y=\"0\" height=\"1\"/>"
        "</Waterfall>");
    CEdMouseToolWaterfall tool;
    // Odd heights that a float round trip through anything else would spoil.
    SetHeight(20, 30, 2.3f);
    SetHeight(21, 30, 7.1f);
    SetHeight(20, 31, 2.0f);
    SetHeight(20, 32, 295.0f);
    // The map had water blocking on one of the cells already.
    world->SetWorldFlags(CMatVector2(21.0f, 30.0f), CGdWorld::FLAG_WATER_BLOCK | CGdWorld::FLAG_BLOCK);
    // A copy taken after the flags above are set, since the map's own cells change when the
    // waterfall is placed.
    const std::vector<uint8_t> flagsBefore(world->GetWorldFlags().GetCells().begin(),
                                           world->GetWorldFlags().GetCells().end());
    tool.SetValue(Palette(kFall, 0, "falls"));
    tool.SetPosition(20.0f * 1.4f, 30.0f * 1.4f);
    ASSERT_TRUE(tool.Place());

    ASSERT_EQ(Count(CGdEntity::CATEGORY_OBJECT), 1u);
    CGdEntityIterator objects(CGdEntity::CATEGORY_OBJECT);
    auto* object = dynamic_cast<CGdObject*>(objects.Next());
    ASSERT_NE(object, nullptr);
    // The height attribute of the definition ends up as the object's height delta.
    EXPECT_EQ(object->GetHeightDelta(), 0.75f);
    EXPECT_TRUE(created.empty());  // a waterfall is not announced
    EXPECT_EQ(Flags(20, 30), CGdWorld::FLAG_WATER_BLOCK);
    EXPECT_EQ(Flags(20, 31), CGdWorld::FLAG_WATER_BLOCK);
    // Own cell raised by 2; the next cell from the raised base; kept at 0 from below, unbounded above.
    EXPECT_FLOAT_EQ(HeightAt(20, 30), 4.3f);
    EXPECT_FLOAT_EQ(HeightAt(21, 30), 5.3f);
    EXPECT_EQ(HeightAt(20, 31), 0.0f);
    EXPECT_FLOAT_EQ(HeightAt(20, 32), 404.3f);

    ASSERT_EQ(Undo().GetCount(), 1u);
    const auto* combo = dynamic_cast<const CEdUndoRedoCombo*>(Undo().GetUndoEntry());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetLabel(), "Undo place waterfall");
    // Three entries under one label, so a single undo takes back the object, the flags and the
    // heights together.
    EXPECT_EQ(combo->GetCount(), 3u);

    Undo().Undo();
    EXPECT_EQ(Count(CGdEntity::CATEGORY_OBJECT), 0u);
    EXPECT_EQ(std::vector<uint8_t>(world->GetWorldFlags().GetCells().begin(), world->GetWorldFlags().GetCells().end()),
              flagsBefore);
    // Compared exactly, because undo must put back saved heights. Subtracting the change could
    // leave a rounding error, and for the cell held at 0 it would give 5 instead of 2.
    EXPECT_EQ(HeightAt(20, 30), 2.3f);
    EXPECT_EQ(HeightAt(21, 30), 7.1f);
    EXPECT_EQ(HeightAt(20, 31), 2.0f);
    EXPECT_EQ(HeightAt(20, 32), 295.0f);

    // Redo has to bring back all three parts as well, not just the object.
    Undo().Redo();
    EXPECT_EQ(Count(CGdEntity::CATEGORY_OBJECT), 1u);
    EXPECT_EQ(Flags(20, 31), CGdWorld::FLAG_WATER_BLOCK);
    EXPECT_FLOAT_EQ(HeightAt(20, 32), 404.3f);
}

TEST_F(WaterToolTest, TheHeadingTurnsByQuarterTurnsOnTheMiddleDragAndStaysInOneTurn) {
    WriteSettings("<Waterfall name=\"fall_a\"/>");
    CEdMouseToolWaterfall tool;
    // From heading 0 this goes below zero and wraps to about 5.28. Adding 7 then gives about
    // 12.28, which wraps to 6.
    tool.Rotate(-1.0f);
    EXPECT_FLOAT_EQ(tool.GetHeading(), 6.2831855f - 1.0f);
    tool.Rotate(7.0f);
    EXPECT_GE(tool.GetHeading(), 0.0f);
    EXPECT_LE(tool.GetHeading(), 6.2831855f);
    Value value = Palette(kFall);
    // A new value replaces the heading with its own angle, here 0, so the drag below starts from a
    // known direction.
    tool.SetValue(value);
    EXPECT_EQ(tool.GetHeading(), 0.0f);
    // Only y varies, as the turn follows the vertical movement; the buttons argument says which
    // ones are held during the move.
    auto move = [&](float y, Qt::MouseButtons buttons) {
        const QPointF at(5, y);
        QMouseEvent event(QEvent::MouseMove, at, at, at, Qt::NoButton, buttons, Qt::NoModifier);
        tool.MouseMove(&event);
    };
    const QPointF at(5, 100);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, at, Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
    // This move and the press are both at y = 100, so the first step of the drag is 6 pixels.
    move(100, Qt::NoButton);
    tool.MousePress(&press);
    // 6 + 6 pixels down: past 10 on the second move, a quarter turn back.
    move(106, Qt::MiddleButton);
    EXPECT_EQ(tool.GetHeading(), 0.0f);
    move(112, Qt::MiddleButton);
    EXPECT_FLOAT_EQ(tool.GetHeading(), 6.2831855f - 1.5707964f);
    // 11 pixels up in one move: a quarter turn forward.
    move(101, Qt::MiddleButton);
    // The range includes a full turn itself, so the heading may be 0 or 2 pi here; fmod makes both
    // count as 0.
    EXPECT_NEAR(std::fmod(tool.GetHeading(), 6.2831855f), 0.0f, 1e-6f);
}

}  // namespace
