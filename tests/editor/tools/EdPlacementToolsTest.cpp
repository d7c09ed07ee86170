// The placement tools driven by code: units, buildings, objects and resources (single and sprayed), zones,
// areas and portal points; their refusals, undo steps and announcements.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

// The figure kit before Qt: Qt's "slots" keyword would clash with it.
#include "GdBuildingFootprintTestKit.h"

#include "DspStdMaterials.h"
#include "EdID.h"
#include "EdMouseToolBuilding.h"
#include "EdMouseToolMisc.h"
#include "EdMouseToolObject.h"
#include "EdMouseToolUnit.h"
#include "EdScriptedPrompt.h"
#include "EdUndoRedoEntity.h"
#include "EdUndoRedoManager.h"
#include "EdWidgetTestKit.h"
#include "GdAspectInitialWorkerSpawn.h"
#include "GdAspectPlayerKit.h"
#include "GdEntityArea.h"
#include "GdEntityIterator.h"
#include "GdEntitySoundZones.h"
#include "GdEntityZone.h"
#include "GdObject.h"
#include "GdObjectResource.h"
#include "GdObjectTestKit.h"
#include "GdPortalPoint.h"
#include "LogTeamSetup.h"
#include "LogTeamSetupList.h"
#include "LogTypeBase.h"
#include "ResRand.h"
#include "SignalHandler.h"

#include <QMouseEvent>
#include <QObject>

namespace {
using namespace footprint_test;
using Value = CEdMouseTool::SToolValue;

// Type ids that Tables() adds to the object data; the palette records below refer to them.
enum : uint16_t {
    kCrate = 10,
    kOre = 22,  // 100 of good 3
};
// The default click position. With cells 1.4 wide it falls into column 28 (40 / 1.4 = 28.57) and
// row 35 (50 / 1.4 = 35.7), the samples that the ground tests look at.
constexpr float kX = 40.0f, kZ = 50.0f;

// A logic type that holds team setups and nothing else.
class SetupsOnlyLogType : public CLogTypeBase {
public:
    SetupsOnlyLogType() : CLogTypeBase(nullptr) { m_TeamSetups = std::make_unique<CLogTeamSetupList>(); }
};

// ResRand's replacement: a fixed sequence, repeated.
std::vector<int> g_Sequence;
// Runs on over all draws of a test; SetUp sets it back, so each test starts at the head of its
// sequence.
size_t g_Next = 0;
// An empty sequence yields 0, which also keeps the remainder from dividing by zero.
int FixedRand() { return g_Sequence.empty() ? 0 : g_Sequence[g_Next++ % g_Sequence.size()]; }

// Every shape test answers `free`.
class ShapePaths : public RecordingPathManager {
public:
    bool IsShapeFree(const CMatMatrix43&, const CGeoMesh&, bool) override { return free; }
    bool free = true;
};

// A test fills a palette record, hands it to a tool with SetValue and calls Click. The outcome is
// then read from four places: the entities announced in `created`, the entity counts of the world,
// the undo manager's last entry, and the message boxes caught by `prompt`. A refused placement has
// to leave the first three untouched.
class PlacementToolTest : public FootprintTest {
protected:
    std::vector<FmtResChunk> Tables() override {
        // Adds to the tables of the base fixture instead of replacing them, so its unit and
        // building types stay available.
        std::vector<FmtResChunk> tables = FootprintTest::Tables();
        FmtObject crate;
        crate.id = kCrate;
        tables.push_back(ResChunk(9014, 2, {FmtBlob(crate)}));
        tables.push_back(ResChunk(9015, 2, {ResourceRecord(kOre, 3, 100)}));
        return tables;
    }
    void SetUp() override {
        // The base fixture goes first; the path manager is replaced after it, so that the shape
        // tests reach `shapes`.
        FootprintTest::SetUp();
        IGdPathManager::Set(&shapes);
        Admin().SetState(CGdIdAdministration::STATE_EDITOR);
        CLogTeamSetup setup("default");
        // The team's number is kept, so tests can compare an entity's team with what the name
        // "tm_Red" stands for.
        red = setup.AddTeam("tm_Red", 5);
        logType.GetTeamSetups().AddSetup(setup);
        // The unit and building tools look up the team name through this log type.
        unit.SetLogType(&logType);
        building.SetLogType(&logType);
        // Collects the announced entities in order. The list grows over a whole test, so a test
        // clears it before a click whose results it counts.
        QObject::connect(&CSignalHandler::GetInstance(), &CSignalHandler::SigEntityCreated,
                         [this](CGdEntity* entity) { created.push_back(entity); });
        // 16383 is close to the middle of the range 0 to 32767. Tests that depend on particular
        // draws put in their own sequence before clicking.
        g_Sequence = {16383};
        g_Next = 0;
        ResSetRandFunction(&FixedRand);
    }
    void TearDown() override {
        // Passing null brings back the C library's generator, so the fixed sequence does not reach
        // into other tests.
        ResSetRandFunction(nullptr);
        CBaseSingleton::DestroyAll();
        FootprintTest::TearDown();
    }

    // A palette record.
    static Value Palette(int32_t category, uint32_t type, int32_t rts, const std::string& kit = "none") {
        // "none" is the palette's word for no player kit, and "tm_Red" is the one team that SetUp
        // creates. Tests change single fields of the returned record before they hand it over.
        Value value;
        value.sender = 0;
        value.category = category;
        value.typeId = type;
        value.isRts = rts;
        value.playerKit = kit;
        value.team = "tm_Red";
        return value;
    }
    static void Click(CEdMouseToolEntity& tool, float x = kX, float z = kZ, Qt::MouseButton button = Qt::LeftButton) {
        // The world position is given to the tool directly. The pixel position in the mouse events
        // is the same for every click and has no say in where things are placed.
        tool.SetPosition(x, z);
        const QPointF at(100, 100);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, at, button, button, Qt::NoModifier);
        tool.MousePress(&press);
        // Qt reports the buttons still down after the event, hence NoButton for the release and
        // the button itself for the press.
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, at, button, Qt::NoButton, Qt::NoModifier);
        tool.MouseRelease(&release);
    }
    CEdUndoRedoManager& Undo() { return CEdUndoRedoManager::GetInstance(); }
    // Null when the last entry is of another kind or when there is none.
    const CEdUndoRedoEntity* LastEntry() { return dynamic_cast<const CEdUndoRedoEntity*>(Undo().GetUndoEntry()); }
    // The box texts shown since the last call.
    std::vector<std::string> Shown() {
        // Also checks the form of each box, so tests need to compare texts alone. Clearing the
        // records at the end means each call returns what is new, and an unread refusal would turn
        // up in the next call.
        std::vector<std::string> texts;
        for (const auto& record : prompt.Records()) {
            EXPECT_EQ(record.caption.toStdString(), "Error");
            EXPECT_EQ(record.parent, nullptr);
            EXPECT_EQ(record.boxKind, CEdPrompt::EBoxKind::Information);
            texts.push_back(record.text.toStdString());
        }
        prompt.Clear();
        return texts;
    }
    size_t Total() {
        size_t n = 0;
        // Walks the categories from 1 up to CATEGORY_SCRIPT_ZONE; an entity outside that range
        // would not be counted.
        for (uint32_t category = 1; category <= CGdEntity::CATEGORY_SCRIPT_ZONE; ++category) n += Count(category);
        return n;
    }
    size_t Count(uint32_t category) {
        CGdEntityIterator it(category);
        size_t n = 0;
        while (it.Next()) ++n;
        return n;
    }
    CGdEntity* EntityOf(uint32_t editorId) {
        // Goes from editor id to reference to entity. An unknown id gives null, which is how a
        // removed entity looks after an undo.
        const CGdEntityRef* ref = CEdID::GetInstance().Find(editorId);
        return ref ? Admin().GetEntityByRef(*ref) : nullptr;
    }
    // The last step placed exactly `entities`: Undo removes them, Redo brings them back under their editor ids.
    void ExpectOneUndoStep(const std::string& label, const std::vector<CGdEntity*>& entities) {
        // Afterwards the entities are in place again, so later clicks still meet their tags and
        // kits. Of `entities` the size alone is used: after an undo and a redo, the placed things
        // are found by editor id, not by the old pointers.
        const CEdUndoRedoEntity* entry = LastEntry();
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetLabel(), label);
        ASSERT_EQ(entry->GetRecords().size(), entities.size());
        // The ids are copied before the undo, and the entry itself is not read again after it.
        std::vector<uint32_t> ids;
        for (const auto& record : entry->GetRecords()) {
            EXPECT_EQ(record.Kind, uint32_t(CEdUndoRedoEntity::ePlaced));
            ids.push_back(record.EditorID);
        }
        const size_t before = Total();
        Undo().Undo();
        EXPECT_EQ(Total(), before - entities.size());
        for (uint32_t id : ids) EXPECT_EQ(EntityOf(id), nullptr);
        Undo().Redo();
        EXPECT_EQ(Total(), before);
        for (uint32_t id : ids) EXPECT_NE(EntityOf(id), nullptr);
    }

    // The tools' cursors need the application first.
    QApplication& app = EdTestApplication();
    // Its address is handed to the path manager slot in SetUp; a test sets `free` to false to make
    // all ground count as taken.
    ShapePaths shapes;
    SetupsOnlyLogType logType;
    uint8_t red = 0;
    CEdScriptedPrompt prompt;
    CEdMouseToolUnit unit;
    CEdMouseToolBuilding building;
    CEdMouseToolObject object;
    CEdMouseToolMisc misc;
    // Plain pointers to entities of the world; the list owns nothing.
    std::vector<CGdEntity*> created;
};

template <typename T>
T* Aspect(const CGdEntity& entity, int32_t type) {
    // Gives null when the entity has no aspect of this class, so a caller can test for a missing
    // aspect and for a wrong one at once.
    return dynamic_cast<T*>(entity.GetAspect(type));
}

// The cases build on each other: the last one is refused because the third has already placed a
// unit tagged "guard". An RTS unit needs a kit while an NPC may go without, and a level of 0 in
// the record becomes level 1.
TEST_F(PlacementToolTest, UnitsTakeKitTagTeamAndLevelOrAreRefused) {
    struct Case {
        const char* name;
        int32_t rts;
        const char* kit;
        const char* tag;
        uint16_t level;
        const char* refusal;  // null: placed
        uint16_t wantLevel;
    };
    const Case cases[] = {
        {"npc without kit or tag", 0, "none", "", 0, nullptr, 1},
        {"rts without kit", 1, "none", "", 0, "RTS Unit needs a PlayerKit!", 0},
        {"npc with kit, tag and level 1", 0, "pk_1", "guard", 1, nullptr, 1},
        {"rts with kit and level 5", 1, "pk_2", "", 5, nullptr, 5},
        {"tag taken", 0, "none", "guard", 0, "Tag already exists!", 0},
    };
    // Raised by 5 before each click, refused or not, so the first unit stands at 15 and no two
    // share a place.
    float x = 10.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Value value = Palette(1, c.rts ? kWarriorUnit : kNpcUnit, c.rts, c.kit);
        value.tag = c.tag;
        value.level = c.level;
        unit.SetValue(value);
        // Taken before the click, since figures and undo steps pile up from case to case.
        const size_t figures = Count(CGdEntity::CATEGORY_FIGURE), steps = Undo().GetCount();
        created.clear();
        Click(unit, x += 5.0f);
        if (c.refusal) {
            EXPECT_EQ(Shown(), std::vector<std::string>{c.refusal});
            EXPECT_EQ(Count(CGdEntity::CATEGORY_FIGURE), figures);
            EXPECT_EQ(Undo().GetCount(), steps);
            EXPECT_TRUE(created.empty());
            continue;
        }
        EXPECT_TRUE(Shown().empty());
        ASSERT_EQ(created.size(), 1u);
        auto* figure = dynamic_cast<CGdFigure*>(created[0]);
        ASSERT_NE(figure, nullptr);
        EXPECT_FLOAT_EQ(figure->GetWorldPosition().x, x);
        EXPECT_FLOAT_EQ(figure->GetWorldPosition().z, kZ);
        EXPECT_EQ(figure->GetTeam(), red);
        EXPECT_EQ(figure->GetLevel(), c.wantLevel);
        auto* kit = Aspect<CGdAspectPlayerKit>(*figure, CGdAspect::TYPE_PLAYER_KIT);
        // A unit placed with kit "none" carries no kit aspect at all, so a missing aspect is
        // compared as an empty name.
        EXPECT_EQ(kit ? kit->GetPlayerKit() : "", std::string(c.kit) == "none" ? "" : c.kit);
        EXPECT_EQ(figure->HasAspect(CGdAspect::TYPE_NPC_TAG), *c.tag != 0);
        if (*c.tag) {
            EXPECT_EQ(Admin().GetEntityByTag(c.tag), figure);
        }
        // Ends with a redo, which leaves the unit and its tag in the world for the cases that
        // follow.
        ExpectOneUndoStep("Undo place figure", {figure});
    }
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(PlacementToolTest, AnUnknownTeamOrAMapWithoutSetupsShowsTheErrorAndPlacesNothing) {
    // The team is unknown in the first half, where the setup holds tm_Red alone. In the second
    // half the name is right, but the log type has no setup, and the lookup fails with the same
    // kind of message.
    Value value = Palette(1, kNpcUnit, 0);
    value.team = "blue";
    unit.SetValue(value);
    Value hall = Palette(2, kHall, 1, "pk_1");
    hall.team = "blue";
    building.SetValue(hall);
    const std::string text = "CLogTeamSetup::TeamGet: illegal team (Team: blue)";
    Click(unit);
    Click(building);
    EXPECT_EQ(Shown(), (std::vector<std::string>{text, text}));

    SetupsOnlyLogType empty;
    unit.SetLogType(&empty);
    building.SetLogType(&empty);
    value.team = hall.team = "tm_Red";
    unit.SetValue(value);
    building.SetValue(hall);
    Click(unit);
    Click(building);
    const std::string known = "CLogTeamSetup::TeamGet: illegal team (Team: tm_Red)";
    EXPECT_EQ(Shown(), (std::vector<std::string>{known, known}));

    // The lookup error has to come before anything is created: no entity, no announcement and no
    // undo step may remain after the four clicks.
    EXPECT_EQ(Count(CGdEntity::CATEGORY_FIGURE) + Count(CGdEntity::CATEGORY_BUILDING), 0u);
    EXPECT_EQ(Undo().GetCount(), 0u);
    EXPECT_TRUE(created.empty());
    EXPECT_TRUE(boxes.Requests().empty());  // no assertion report
}

// The drawn heading is the share of a full turn: 8192 / 32767 × 6.2831855 is about 1.571, a
// quarter turn. It replaces the record's angle of 1 for this placement, and the tool's heading is
// 0 afterwards, not 1.
TEST_F(PlacementToolTest, ARandomHeadingIsDrawnForThePlacementAndThenReset) {
    g_Sequence = {8192};
    Value value = Palette(1, kNpcUnit, 0);
    value.randomAngle = 1;
    value.angle = 1.0f;
    unit.SetValue(value);
    EXPECT_FLOAT_EQ(unit.GetHeading(), 1.0f);
    Click(unit);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_NEAR(dynamic_cast<CGdEntityPositioned*>(created[0])->GetAngle().y, 8192.0f / 32767.0f * 6.2831855f, 1e-5f);
    EXPECT_EQ(unit.GetHeading(), 0.0f);
}

TEST_F(PlacementToolTest, BuildingsGetKitTagWorkersAndFlagAndLevelTheGroundOutsideTheUndoStep) {
    // Sample (28, 35) lies under a hall at (40, 50), as 40 / 1.4 = 28.57 and 50 / 1.4 = 35.7.
    // Without the bump the ground would already be level and the check below could not tell
    // whether the tool had worked on it.
    SetHeight(28, 35, 3.0f);  // a bump under the hall
    Value value = Palette(2, kHall, 1, "pk_1");
    value.tag = "hq";
    value.unitSpawn = 3;
    value.level = 2;
    building.SetValue(value);
    Click(building, 40.0f, 50.0f);
    ASSERT_EQ(created.size(), 1u);
    auto* hall = dynamic_cast<CGdBuilding*>(created[0]);
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->GetType(), kHall);
    EXPECT_EQ(hall->GetTeam(), red);
    EXPECT_EQ(hall->GetLevel(), 2);
    EXPECT_TRUE(hall->GetFlags() & 4);
    EXPECT_EQ(Aspect<CGdAspectPlayerKit>(*hall, CGdAspect::TYPE_PLAYER_KIT)->GetPlayerKit(), "pk_1");
    EXPECT_EQ(Aspect<CGdAspectInitialWorkerSpawn>(*hall, CGdAspect::TYPE_INITIAL_WORKER_SPAWN)->GetWorkerAmount(), 3);
    EXPECT_EQ(Admin().GetEntityByTag("hq"), hall);
    // Read before the undo check, as the reference for the ground that has to outlast both the
    // undo and the redo of the building.
    const float levelled = HeightAt(28, 35);
    EXPECT_NE(levelled, 3.0f);
    ExpectOneUndoStep("Undo place building", {hall});
    // The building goes, but its levelled ground stays: heights are not part of the step, so the
    // bump of 3 does not return.
    Undo().Undo();
    EXPECT_EQ(Count(CGdEntity::CATEGORY_BUILDING), 0u);
    EXPECT_EQ(HeightAt(28, 35), levelled);

    // The same tag again is refused; NPC buildings take no kit; RTS ones need one.
    building.SetValue(value);
    // Brings the hall back, so "hq" is in use again; without this the tag would be free and the
    // click below would succeed.
    Undo().Redo();
    // Cleared after the redo, so that an announcement made by it would not be counted with the
    // clicks.
    created.clear();
    Click(building, 20.0f, 20.0f);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Tag already exists!"});
    // Without a tag, the missing kit is what remains to refuse the hall.
    value.tag.clear();
    value.playerKit = "none";
    building.SetValue(value);
    Click(building, 20.0f, 20.0f);
    EXPECT_EQ(Shown(), std::vector<std::string>{"RTS Building needs a PlayerKit!"});
    EXPECT_TRUE(created.empty());
    // The record names a kit, but it is marked as not RTS: the hut is placed and the kit is
    // dropped without a message.
    Value hut = Palette(2, kHut, 0, "pk_1");
    building.SetValue(hut);
    Click(building, 20.0f, 20.0f);
    Click(building, 70.0f, 20.0f);
    ASSERT_EQ(created.size(), 2u);
    EXPECT_FALSE(created[0]->HasAspect(CGdAspect::TYPE_PLAYER_KIT));
    // One hall from the redo and two huts.
    EXPECT_EQ(Count(CGdEntity::CATEGORY_BUILDING), 3u);
    // The test models have no attack locators; nothing else is reported.
    for (const std::string& message : Messages()) EXPECT_NE(message.find("locator not found"), std::string::npos);
}

// A placed building's ground is what a load of the building leaves: levelled (an RTS building on its own cells,
// any other on its grown footprint) and bare of grass under the grown footprint, as a game placement leaves it.
TEST_F(PlacementToolTest, APlacedBuildingStandsOnTheGroundItsLoadGives) {
    struct SCase {
        uint16_t type;
        int32_t rts;
        const char* kit;
        float x, z;
    };
    // The hall is levelled on its own cells and the hut on its grown footprint. The second pass
    // runs with the first building still standing, which the ground pass over all buildings then
    // covers as well.
    for (const SCase& c : {SCase{kHall, 1, "pk_1", 40.0f, 50.0f}, SCase{kHut, 0, "none", 70.0f, 20.0f}}) {
        SCOPED_TRACE(c.type);
        SetAllHeights(2.0f);
        // The cell under the click: column 28, row 35 for the hall, and column 50, row 14 for the
        // hut.
        const int column = int(c.x / 1.4f), row = int(c.z / 1.4f);
        // One sample above and one below the surrounding 2.0 make the ground uneven under the
        // building, so a tool that skipped the levelling would be noticed.
        SetHeight(column, row, 3.0f);
        SetHeight(column + 1, row + 1, 1.3f);
        // Grass is grown before the placement, so that bare cells afterwards are the tool's doing.
        GrowGrassEverywhere();
        created.clear();
        building.SetValue(Palette(2, c.type, c.rts, c.kit));
        Click(building, c.x, c.z);
        ASSERT_EQ(created.size(), 1u);
        auto* placed = dynamic_cast<CGdBuilding*>(created[0]);
        ASSERT_NE(placed, nullptr);
        EXPECT_FALSE(Grass(column, row));
        EXPECT_EQ(HeightAt(column, row), HeightAt(column + 1, row + 1));
        EXPECT_NE(HeightAt(column, row), 3.0f);
        // A snapshot of the whole map, row by row. The comparison below has to walk in the same
        // order, because a single running index ties the two together.
        std::vector<float> heights;
        std::vector<bool> grass;
        for (int z = 0; z < kWorldCells; ++z)
            for (int x = 0; x < kWorldCells; ++x) {
                heights.push_back(HeightAt(x, z));
                grass.push_back(Grass(x, z));
            }
        // What a load does to it.
        CGdBuildingFootprint::ClearGrassUnderBuilding(*placed);
        // False means that no ground had to be levelled, so the placement already left what a load
        // would make.
        EXPECT_FALSE(CGdBuildingFootprint::SettleBuildingGround());
        size_t at = 0;
        for (int z = 0; z < kWorldCells; ++z)
            for (int x = 0; x < kWorldCells; ++x, ++at) {
                EXPECT_EQ(HeightAt(x, z), heights[at]) << x << " " << z;
                EXPECT_EQ(Grass(x, z), grass[at]) << x << " " << z;
            }
    }
}

// A hut placed beside another levels its grown footprint over samples of the first one's own cells: the tool
// levels the first again, so both stand on the ground a load gives them. The ground stays out of the undo step.
TEST_F(PlacementToolTest, PlacingABuildingBesideAnotherLeavesBothOnTheGroundALoadGives) {
    // The pattern repeats every seven steps, with neighbours of different height: sample (28, 35)
    // gets 4.0, as 245 % 7 = 0, and (29, 35) gets 4.0 + 5 × 0.29 = 5.45. No footprint can be level
    // by chance.
    CGdWorldGrid grid;
    world->GetGridAccess(grid);
    for (int z = 0; z < kWorldCells; ++z)
        for (int x = 0; x < kWorldCells; ++x)
            grid.SetHeight(CMatVector2(float(x), float(z)), 4.0f + float((x * 5 + z * 3) % 7) * 0.29f);
    world->Commit(grid);
    building.SetValue(Palette(2, kHut, 0));
    // Own cells: samples 28..29 and 30..31 of rows 35..36; the second's grown footprint reaches column 29.
    Click(building, 40.0f, 50.0f);
    Click(building, 42.8f, 50.0f);
    ASSERT_EQ(created.size(), 2u);
    // Rebuilds the hut's footprint where it stands and asks for it to be levelled; the call
    // reports whether it had to change something, so the negated result means "already level". On
    // uneven ground the check itself would alter the map.
    auto onLevelGround = [this](const CGdEntity& entity) {
        const auto& hut = static_cast<const CGdBuilding&>(entity);
        CGdBuildingFootprint footprint(false);
        footprint.SetShape(Shape(kHut, true));
        footprint.SetTransform(hut.GetWorldPosition(), hut.GetAngle().y);
        return !footprint.LevelUnevenGround((hut.GetFlags() & CGdBuilding::FLAG_FLATTEN) != 0);
    };
    for (const CGdEntity* hut : created) EXPECT_TRUE(onLevelGround(*hut)) << hut->GetID();
    // Taken once both huts have passed the check, as the reference for the load and for the undo
    // that follow.
    std::vector<float> placed;
    for (int z = 0; z < kWorldCells; ++z)
        for (int x = 0; x < kWorldCells; ++x) placed.push_back(HeightAt(x, z));
    // Counts the differing samples, so a deviation shows as one number and not as a failure for
    // each sample.
    auto heightsNow = [this, &placed]() {
        size_t at = 0, differ = 0;
        for (int z = 0; z < kWorldCells; ++z)
            for (int x = 0; x < kWorldCells; ++x) differ += HeightAt(x, z) != placed[at++] ? 1 : 0;
        return differ;
    };
    // What a load does to them.
    for (CGdEntity* hut : created)
        CGdBuildingFootprint::ClearGrassUnderBuilding(static_cast<CGdBuilding&>(*hut));
    EXPECT_FALSE(CGdBuildingFootprint::SettleBuildingGround());
    EXPECT_EQ(heightsNow(), 0u);
    ExpectOneUndoStep("Undo place building", {created[1]});
    // The undo and redo of the second hut have just run; the ground may not follow either of them.
    EXPECT_EQ(heightsNow(), 0u);
}

// On a hillside, a hall placed so that its own cells share a column of samples with a hall placed before:
// each is levelled to the average of its own samples, as a load levels them one by one, and the first one's
// samples that the second's ground does not hold keep the height its own levelling gave them (they were once
// all levelled to one height with the second's). A load of both changes nothing.
TEST_F(PlacementToolTest, AHallPlacedBesideAnotherOnAHillsideKeepsTheFirstOnItsOwnLevel) {
    // Each column is 0.4 higher than the one before and all rows are alike, so the expected
    // averages depend on the columns alone.
    CGdWorldGrid grid;
    world->GetGridAccess(grid);
    for (int z = 0; z < kWorldCells; ++z)
        for (int x = 0; x < kWorldCells; ++x)
            grid.SetHeight(CMatVector2(float(x), float(z)), 2.0f + 0.4f * float(x));
    world->Commit(grid);
    building.SetValue(Palette(2, kHall, 1, "pk_1"));
    // Own cells: samples 28..29 of rows 35..36, then 29..30.
    Click(building, 40.0f, 50.0f);
    const float first = HeightAt(28, 35);
    // Columns 28 and 29 stand at 13.2 and 13.6, so the first hall is levelled to 13.4.
    EXPECT_FLOAT_EQ(first, 2.0f + 0.4f * 28.5f);
    // One cell further along x, so the two halls share column 29.
    Click(building, 41.4f, 50.0f);
    ASSERT_EQ(created.size(), 2u);
    const float second = HeightAt(30, 35);
    // Column 29 now holds the first hall's 13.4 and column 30 the slope's 14.0, which gives 13.7.
    EXPECT_FLOAT_EQ(second, (first + 2.0f + 0.4f * 30.0f) / 2.0f);
    for (int z = 35; z <= 36; ++z) {
        // The shared column goes to the later hall, while column 28, which is the first hall's
        // alone, must not be drawn along to 13.7.
        EXPECT_EQ(HeightAt(28, z), first) << z;
        EXPECT_EQ(HeightAt(29, z), second) << z;
        EXPECT_EQ(HeightAt(30, z), second) << z;
    }
    for (CGdEntity* hall : created) {
        // The second placement also moved samples under the first hall, so both halls have to
        // stand at the height the ground has now, not at the one from their own placement.
        EXPECT_EQ(static_cast<CGdBuilding*>(hall)->GetWorldPosition().y,
                  world->GetHeight(static_cast<CGdBuilding*>(hall)->GetWorldPosition().x,
                                   static_cast<CGdBuilding*>(hall)->GetWorldPosition().z));
        CGdBuildingFootprint::ClearGrassUnderBuilding(static_cast<CGdBuilding&>(*hall));
    }
    EXPECT_FALSE(CGdBuildingFootprint::SettleBuildingGround());
}

// Ground raised by hand under a placed building after its placement stays as the user shaped it when another
// building is placed far from it; the next load levels it.
TEST_F(PlacementToolTest, APlacementLeavesTheGroundUnderAFarBuildingAsTheUserShapedIt) {
    // Flat ground first, so the unevenness under the hut comes from the two hand-set samples
    // alone.
    SetAllHeights(2.0f);
    building.SetValue(Palette(2, kHut, 0));
    Click(building, 40.0f, 50.0f);
    ASSERT_EQ(created.size(), 1u);
    // Under the hut's own cells (samples 28..29 of rows 35..36).
    SetHeight(28, 35, 3.78f);
    SetHeight(29, 36, 2.5f);
    // Taken after the shaping by hand and before the second placement, which must not change this
    // part of the map.
    std::vector<float> shaped;
    for (int z = 0; z < kWorldCells; ++z)
        for (int x = 0; x < kWorldCells; ++x) shaped.push_back(HeightAt(x, z));
    Click(building, 120.0f, 120.0f);
    ASSERT_EQ(created.size(), 2u);
    // Compares an area round the first hut and leaves out the new one, whose own ground is
    // levelled. The heights were stored row by row, hence z * kWorldCells + x.
    for (int z = 25; z < 45; ++z)
        for (int x = 20; x < 40; ++x) EXPECT_EQ(HeightAt(x, z), shaped[size_t(z * kWorldCells + x)]) << x << " " << z;
    // True this time: the hand-shaped ground is still uneven, so the load's pass has work to do
    // and brings both samples to one height.
    EXPECT_TRUE(CGdBuildingFootprint::SettleBuildingGround());
    EXPECT_EQ(HeightAt(28, 35), HeightAt(29, 36));
}

// The refusal shows no box, unlike a missing kit or a taken tag; the red preview is what tells the
// user.
TEST_F(PlacementToolTest, ABuildingOnTakenGroundIsRefusedSilently) {
    shapes.free = false;
    building.SetValue(Palette(2, kHut, 0));
    Click(building);
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(created.empty());
    EXPECT_EQ(Undo().GetCount(), 0u);
    // Compares addresses, with the cast bringing the red material to the pointer type that the
    // preview getter returns.
    EXPECT_EQ(building.GetPreviewMaterial(), static_cast<CDspMaterial*>(&building.GetRedMaterial()));
}

TEST_F(PlacementToolTest, SingleObjectsAndResourcesTakeHeightOffsetTagAndAmounts) {
    Value crate = Palette(3, kCrate, 0);
    // For objects this field is the height offset above the ground.
    crate.value = 1.5f;
    crate.tag = "box1";
    object.SetValue(crate);
    Click(object);
    ASSERT_EQ(created.size(), 1u);
    auto* placed = dynamic_cast<CGdObject*>(created[0]);
    ASSERT_NE(placed, nullptr);
    EXPECT_FLOAT_EQ(placed->GetHeightDelta(), 1.5f);
    EXPECT_EQ(Admin().GetEntityByTag("box1"), placed);
    ExpectOneUndoStep("Undo place object", {placed});
    // The undo check has brought the first crate back, so its tag is taken at any place on the
    // map.
    Click(object, 10.0f, 10.0f);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Tag already exists!"});

    Value ore = Palette(5, kOre, 0);
    // This flag sends the record down the resource path, where current and maximum amount both
    // come from the type's table entry of 100.
    ore.isResource = 1;
    object.SetValue(ore);
    created.clear();
    Click(object, 10.0f, 10.0f);
    ASSERT_EQ(created.size(), 1u);
    auto* deposit = dynamic_cast<CGdObjectResource*>(created[0]);
    ASSERT_NE(deposit, nullptr);
    EXPECT_EQ(deposit->GetResourceAmountCurrent(), 100);
    EXPECT_EQ(deposit->GetResourceAmountMax(), 100);
    EXPECT_EQ(deposit->GetGood(), 3u);
    ExpectOneUndoStep("Undo place resource", {deposit});
}

TEST_F(PlacementToolTest, ASprayPlacesDistinctPointsAroundTheMouseAsOneStep) {
    // The third pair repeats the first and is drawn again.
    g_Sequence = {0, 32767, 16383, 8000, 0, 32767, 30000, 100};
    // Three distinct points take four pairs of draws, which uses up the eight numbers of the
    // sequence. A point that repeats an earlier one is thrown away, so the spray still reaches its
    // full count.
    Value crates = Palette(3, kCrate, 0);
    crates.spray = 1;
    crates.sprayDensity = 3;
    crates.randomAngle = 1;
    crates.angle = 2.0f;
    object.SetValue(crates);
    Click(object);
    ASSERT_EQ(created.size(), 3u);
    std::vector<std::pair<float, float>> points;
    for (CGdEntity* entity : created) {
        const CMatVector3& at = dynamic_cast<CGdEntityPositioned*>(entity)->GetWorldPosition();
        // The offsets reach one cell of 1.4 to either side; the small addition allows for float
        // rounding.
        EXPECT_LE(std::fabs(at.x - kX), 1.4f + 1e-4f);
        EXPECT_LE(std::fabs(at.z - kZ), 1.4f + 1e-4f);
        points.push_back({at.x, at.z});
    }
    // z is drawn before x.
    EXPECT_NEAR(points[0].first, kX + 1.4f, 1e-4f);
    EXPECT_NEAR(points[0].second, kZ - 1.4f, 1e-4f);
    EXPECT_NE(points[0], points[1]);
    EXPECT_NE(points[1], points[2]);
    EXPECT_NE(points[0], points[2]);
    // As with units, the heading is cleared after a random placement, even though the record asked
    // for 2.
    EXPECT_EQ(object.GetHeading(), 0.0f);
    // All three crates share a single step, so one undo clears the whole spray.
    ExpectOneUndoStep("Undo place objects", created);

    // A density of 0 places nothing and must not push an empty step either.
    crates.sprayDensity = 0;
    object.SetValue(crates);
    const size_t steps = Undo().GetCount();
    created.clear();
    Click(object);
    EXPECT_TRUE(created.empty());
    EXPECT_EQ(Undo().GetCount(), steps);

    Value ores = Palette(5, kOre, 0);
    ores.isResource = 1;
    ores.spray = 1;
    ores.sprayDensity = 2;
    object.SetValue(ores);
    Click(object, 20.0f, 20.0f);
    ASSERT_EQ(created.size(), 2u);
    ExpectOneUndoStep("Undo place resources", created);
}

TEST_F(PlacementToolTest, SprayPointsDrawnInTheSameSecondAgree) {
    // The fixed sequence has to go, because the test is about the seed that the tool sets itself.
    ResSetRandFunction(nullptr);  // the C library's generator, seeded by the tool
    Value crates = Palette(3, kCrate, 0);
    crates.sprayDensity = 5;
    object.SetValue(crates);
    // The radius is in cells: 2 × 1.4 gives the limit of 2.8 checked below.
    object.SetSprayRadius(2);
    std::vector<CMatVector2> first, second;
    std::time_t before = 0, after = 0;
    // The seed depends on the current second. If the clock ticks over between the two draws they
    // may differ rightly, so the pair is repeated until both fall into one second.
    do {
        before = std::time(nullptr);
        object.MakeSprayOffsets();
        first = object.GetSprayOffsets();
        object.MakeSprayOffsets();
        second = object.GetSprayOffsets();
        after = std::time(nullptr);
    } while (before != after);
    ASSERT_EQ(first.size(), 5u);
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].x, second[i].x);
        EXPECT_EQ(first[i].y, second[i].y);
        EXPECT_LE(std::fabs(first[i].x), 2.8f);
        EXPECT_LE(std::fabs(first[i].y), 2.8f);
    }
}

TEST_F(PlacementToolTest, ZonesAndAreasTakeTheirShapeAndSettings) {
    // Atmosphere zone, box 10 × 4, no night type: the sound names stay as created.
    Value atmo = Palette(CEdMouseToolMisc::eAtmoZone, 0, 1, "day1");
    // The record's general fields change meaning here: angle and value are the box's lengths along
    // x and z, heightStep and rotationStep the start and end of the daytime, and the kit field
    // holds the atmosphere type.
    atmo.angle = 10.0f;
    atmo.value = 4.0f;
    atmo.heightStep = 0.25f;
    atmo.rotationStep = 0.75f;
    misc.SetValue(atmo);
    Click(misc);
    ASSERT_EQ(created.size(), 1u);
    auto* zone = dynamic_cast<CGdEntityAtmoZone*>(created[0]);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->GetDaySound(), "day1");
    EXPECT_EQ(zone->GetNightSound(), "day1");
    EXPECT_FLOAT_EQ(zone->GetDaytimeStart(), 0.25f);
    EXPECT_FLOAT_EQ(zone->GetDaytimeEnd(), 0.75f);
    // The lengths are spread evenly round the centre: 10 gives -5 to 5 along x, and 4 gives -2 to
    // 2 along z.
    const CGeoAABox& box = zone->GetLocalBox();
    EXPECT_FLOAT_EQ(box.min.x, -5.0f);
    EXPECT_FLOAT_EQ(box.max.x, 5.0f);
    EXPECT_FLOAT_EQ(box.min.y, 0.001f);
    EXPECT_FLOAT_EQ(box.max.y, 5.0f);
    EXPECT_FLOAT_EQ(box.min.z, -2.0f);
    EXPECT_FLOAT_EQ(box.max.z, 2.0f);
    ExpectOneUndoStep("Undo place misc entity", {zone});

    // With a night type, as a sphere.
    atmo.isRts = 0;
    atmo.name2 = "night1";
    atmo.tag = "z1";
    misc.SetValue(atmo);
    created.clear();
    Click(misc, 20.0f, 20.0f);
    ASSERT_EQ(created.size(), 1u);
    zone = dynamic_cast<CGdEntityAtmoZone*>(created[0]);
    EXPECT_EQ(zone->GetNightSound(), "night1");
    EXPECT_FLOAT_EQ(zone->GetRadius(), 10.0f);
    EXPECT_EQ(Admin().GetEntityByTag("z1"), zone);

    // Music zone.
    Value music = Palette(CEdMouseToolMisc::eMusicZone, 0, 0);
    music.angle = 3.0f;
    music.name2 = "opener";
    // For a music zone the team field carries the loop track. Palette() fills it with a team name,
    // so it has to be emptied to bring about the refusal.
    music.team.clear();
    misc.SetValue(music);
    created.clear();
    Click(misc);
    EXPECT_EQ(Shown(), std::vector<std::string>{"No LoopTrack set!"});
    music.team = "loop";
    misc.SetValue(music);
    Click(misc);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_FLOAT_EQ(dynamic_cast<CGdEntityMusicZone*>(created[0])->GetProbability(), 0.5f);

    // Defense area in box mode: a sphere of radius 1.
    Value defense = Palette(CEdMouseToolMisc::eDefenseArea, 0, 1, "owner1");
    defense.angle = 7.0f;
    // Level becomes the area's priority, and the kit field its name. The angle of 7 set above has
    // no effect in box mode.
    defense.level = 4;
    defense.troopSize = 6;
    defense.buildTower = 0;
    misc.SetValue(defense);
    created.clear();
    Click(misc);
    ASSERT_EQ(created.size(), 1u);
    auto* area = dynamic_cast<CGdEntityAreaDefense*>(created[0]);
    ASSERT_NE(area, nullptr);
    EXPECT_FLOAT_EQ(area->GetRadius(), 1.0f);
    EXPECT_EQ(area->GetName(), "owner1");
    EXPECT_EQ(area->GetPriority(), 4);
    EXPECT_EQ(area->Troupsize, 6u);
    EXPECT_EQ(area->Tower, 0);

    // No-build area of radius 0, script groups and an empty atmosphere type place nothing.
    Value nobuild = Palette(CEdMouseToolMisc::eNoBuildArea, 0, 0);
    misc.SetValue(nobuild);
    created.clear();
    Click(misc);
    misc.SetValue(Palette(CEdMouseToolMisc::eScriptGroup, 0, 0));
    Click(misc);
    misc.SetValue(Palette(CEdMouseToolMisc::eAtmoZone, 0, 1, ""));
    Click(misc);
    // Three clicks, one message: the area without a radius and the script group are passed over
    // silently, while the empty atmosphere type is reported.
    EXPECT_EQ(Shown(), std::vector<std::string>{"No AtmoType set!"});
    EXPECT_TRUE(created.empty());

    // The same record with a radius of 2 is placed, so the radius was all it lacked.
    nobuild.angle = 2.0f;
    misc.SetValue(nobuild);
    Click(misc);
    Value script = Palette(CEdMouseToolMisc::eScriptZone, 0, 1);
    script.angle = script.value = 2.0f;
    misc.SetValue(script);
    Click(misc);
    // Both kinds are checked through their category, in the order of the clicks.
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0]->GetCategory(), uint32_t(CGdEntity::CATEGORY_NO_BUILD_AREA));
    EXPECT_EQ(created[1]->GetCategory(), uint32_t(CGdEntity::CATEGORY_SCRIPT_ZONE));
    EXPECT_TRUE(Shown().empty());
}

// The limit of one point holds for each player kit. Points without a kit are not limited, but each
// of them still needs a name of its own.
TEST_F(PlacementToolTest, OnePortalPointPerKitAndUniqueNames) {
    Value portal = Palette(CEdMouseToolMisc::ePortalPoint, 0, 0, "pk_1");
    portal.name2 = "start";
    misc.SetValue(portal);
    Click(misc);
    const size_t ids = Total();
    Click(misc, 20.0f, 20.0f);
    EXPECT_EQ(Shown(), std::vector<std::string>{"PortalPoint for the selected PlayerKit already exists!"});
    EXPECT_EQ(Count(CGdEntity::CATEGORY_PORTAL_POINT), 1u);
    // The total over all categories is compared too, so a portal point that was created before the
    // refusal and left behind would be noticed.
    EXPECT_EQ(Total(), ids);
    EXPECT_EQ(created.size(), 1u);
    EXPECT_EQ(Undo().GetCount(), 1u);

    portal.playerKit = "none";
    misc.SetValue(portal);
    Click(misc, 20.0f, 20.0f);
    Click(misc, 30.0f, 20.0f);
    ASSERT_EQ(created.size(), 3u);
    EXPECT_FALSE(created[1]->HasAspect(CGdAspect::TYPE_PLAYER_KIT));
    // "start" is taken, so a Z is appended; for the next point both "start" and "startZ" are
    // taken, which leads to "startZZ".
    EXPECT_EQ(dynamic_cast<CGdPortalPoint*>(created[1])->GetName(), "startZ");
    EXPECT_EQ(dynamic_cast<CGdPortalPoint*>(created[2])->GetName(), "startZZ");
    // The two points came from separate clicks, so the last step holds just the second of them.
    ExpectOneUndoStep("Undo place misc entity", {created[2]});
}

}  // namespace
