// The entity selection: membership and its refusals, the rings it lights, and the editing operations on the
// selected entities.
#include <gtest/gtest.h>

// Before Qt: the figure kit has a field named `slots`.
#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "BaseTimer.h"
#include "DspShaderTestKit.h"
#include "EdEntitySelection.h"
#include "EdID.h"
#include "EdMouseToolSelect.h"
#include "EdRenderFilter.h"
#include "EdSelectionTestKit.h"
#include "EdUndoRedoBase.h"
#include "EdUndoRedoEntity.h"
#include "EdUndoRedoManager.h"
#include "FmtDrsFile.h"
#include "GdAspectLever.h"
#include "GdBuilding.h"
#include "GdBuildingFootprint.h"
#include "GdFigureTestKit.h"
#include "GdGrass.h"
#include "GdObject.h"
#include "GdObjectResource.h"
#include "GdObjectTestKit.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "GeoHeightField.h"
#include "ResMeshCache.h"
#include "SignalHandler.h"
#include "TestMessageBox.h"
#include "VisMainTestKit.h"
#include "VisTestClock.h"

namespace {

// A node that logs every ring call with its entity's category.
class RingNode : public CVisNode {
public:
    RingNode(IDrwScene* scene, CGdEntity* entity) : CVisNode(scene, entity) {}
    void SetDonut(int kind) override { log->push_back({GetEntity()->GetCategory(), kind}); }
    void RemoveDonut() override { log->push_back({GetEntity()->GetCategory(), -1}); }
    // (category, kind); kind −1: the ring was deleted.
    static inline std::vector<std::pair<uint32_t, int>>* log = nullptr;
};

// Placed entities of several categories with ring-logging nodes, the hub, the filter and the selection.
class EdSelectionMembershipTest : public ::testing::Test {
protected:
    EdSelectionMembershipTest() {
        CBaseTimer::GetInstance().SetFixedDelta(0.04f);
        CEdEntitySelection::ResetPreviousSelection();
        RingNode::log = &rings;
        for (int row = 0; row < CVisMain::ROW_COUNT; ++row)
            CVisMain::RegisterNodeRow(CVisMain::ENodeRow(row), {}, [](const SVisNodeContext& c, CGdEntity& e) {
                return static_cast<CVisNode*>(new RingNode(c.scene, &e));
            });
        logic = std::make_unique<VisTestLogType>(&trigger, true);
        for (uint32_t category : {1u, 3u, 4u, 5u, 13u, 17u, 18u, 19u, 20u, 21u, 22u})
            placed[category] = VisNewPlaced(category, 10.0f + float(category), 10.0f);
        vis = std::make_unique<CVisMain>(logic.get(), nullptr, nullptr, nullptr, nullptr);
        QObject::connect(&CSignalHandler::GetInstance(), &CSignalHandler::SigSelectionChanged,
                         [this] { ++changes; });
        selection = &CEdEntitySelection::GetInstance();
    }
    ~EdSelectionMembershipTest() override {
        CEdEntitySelection::DestroyTheInstance();
        CEdRenderFilter::DestroyTheInstance();
        CEdUndoRedoManager::DestroyTheInstance();
        CSignalHandler::DestroyTheInstance();
        CEdID::DestroyTheInstance();
        CEdEntitySelection::ResetPreviousSelection();
        vis.reset();
        logic.reset();
        CBaseTimer::DestroyTheInstance();
        RingNode::log = nullptr;
    }
    const CGdID& Ref(uint32_t category) { return placed.at(category)->GetRef(); }
    static std::vector<uint32_t> Categories() { return EdSelectedCategories(); }

    CVisTestClock clock;
    CTestRecordingDisplay display{0x300, 0x300};
    TestMessageBoxRecorder boxes;
    VisWorldGuard guard;
    VisTestTrigger trigger;
    std::unique_ptr<VisTestLogType> logic;
    std::map<uint32_t, VisTestPlaced*> placed;
    std::unique_ptr<CVisMain> vis;
    std::vector<std::pair<uint32_t, int>> rings;
    int changes = 0;
    CEdEntitySelection* selection = nullptr;
};

}  // namespace

TEST_F(EdSelectionMembershipTest, AddRefusesScriptGroupsAndSecuredZonesAndNeverDuplicates) {
    struct SCase {
        const char* what;
        b32 secure;
        std::vector<uint32_t> added;
        std::vector<uint32_t> selected;
        int changes;
    };
    const SCase cases[] = {
        {"script group", 0, {4}, {}, 0},
        {"zone, open", 0, {22}, {22}, 1},
        {"zone, secured", 1, {22, 17, 18, 20, 21}, {}, 0},
        {"portal point, secured", 1, {19}, {19}, 1},
        {"duplicate", 0, {1, 3, 1}, {1, 3}, 2},
    };
    for (const SCase& c : cases) {
        selection->SetSecureZones(c.secure);
        selection->SetSelection({});
        changes = 0;
        for (uint32_t category : c.added) selection->Add(Ref(category));
        EXPECT_EQ(Categories(), c.selected) << c.what;
        EXPECT_EQ(changes, c.changes) << c.what;
        EXPECT_EQ(selection->GetCount(), c.selected.size()) << c.what;
    }

    // Securing zones drops the selected ones and keeps the rest; SetSelection takes anything as given.
    selection->SetSecureZones(0);
    selection->SetSelection({Ref(1), Ref(22), Ref(4), Ref(1)});
    EXPECT_EQ(Categories(), (std::vector<uint32_t>{1, 22, 4, 1}));
    CSignalHandler::GetInstance().EmitSecureZonesChanged(1);
    EXPECT_EQ(selection->GetSecureZones(), 1);
    EXPECT_EQ(Categories(), (std::vector<uint32_t>{1, 4, 1}));
    EXPECT_TRUE(selection->IsSelected(Ref(4)));
    EXPECT_FALSE(selection->IsSelected(Ref(22)));
}

TEST_F(EdSelectionMembershipTest, HubSignalsRemoveDeletedAndHiddenEntitiesAndANewEntityIsTheOnlyOne) {
    selection->SetSelection({Ref(1), Ref(3), Ref(5)});
    CSignalHandler& hub = CSignalHandler::GetInstance();
    hub.EmitEntityDeletedId(&Ref(3));
    EXPECT_EQ(Categories(), (std::vector<uint32_t>{1, 5}));
    CEdRenderFilter::GetInstance().SetFilter(CEdRenderFilter::Resources, true);
    EXPECT_EQ(Categories(), (std::vector<uint32_t>{1}));

    hub.EmitEntityCreated(placed.at(13));
    EXPECT_EQ(Categories(), (std::vector<uint32_t>{13}));
    // Created while its kind is hidden: the selection is only emptied.
    hub.EmitEntityCreated(placed.at(5));
    EXPECT_EQ(selection->GetCount(), 0u);
}

TEST_F(EdSelectionMembershipTest, SingleEntityAnswersOnlyForExactlyOne) {
    selection->Add(Ref(3));
    EXPECT_EQ(selection->GetSingleEntity(), placed.at(3));
    selection->Add(Ref(5));
    EXPECT_EQ(selection->GetSingleEntity(), nullptr);
    selection->Clear();
    EXPECT_EQ(selection->GetSingleEntity(), nullptr);
}

TEST_F(EdSelectionMembershipTest, RingsGoOffForThePreviousAndOnForTheCurrentSelection) {
    using SRings = std::vector<std::pair<uint32_t, int>>;
    selection->Add(Ref(1));
    // The first change makes the previous selection from the current one.
    EXPECT_EQ(rings, (SRings{{1, 0}, {1, 3}}));
    rings.clear();
    selection->Add(Ref(3));
    EXPECT_EQ(rings, (SRings{{1, 0}, {1, 3}, {3, 3}}));
    rings.clear();

    // Dropping the ring at once deletes it before the ordinary switch-off.
    selection->Remove(Ref(1), true);
    EXPECT_EQ(rings, (SRings{{1, -1}, {1, 0}, {3, 0}, {3, 3}}));
    rings.clear();
    selection->Remove(Ref(1), true);  // not selected: nothing
    EXPECT_TRUE(rings.empty());

    // A withdrawn editor id leaves the selection with no ring call naming it.
    selection->Add(Ref(5));
    rings.clear();
    CEdID::GetInstance().Remove(CEdID::GetInstance().FindEntity(Ref(3)));
    EXPECT_EQ(Categories(), (std::vector<uint32_t>{5}));
    EXPECT_EQ(rings, (SRings{{5, 3}}));
}

namespace {

enum : uint16_t {
    kTower = 124,  // RTS building with the house model
    kHut = 83,     // NPC building with the house model
    kCrate = 10,   // object with the house model
    kGate = 11,    // gate lever with the house model
    kWood = 20,    // resource of good 1 with the house model
    kStone = 22,   // resource of good 2 with the house model
};

// The house model: a 4 × 4 collision mesh, 3 high.
std::string HouseDrs() {
    const std::string mesh =
        FmtGeoMeshBlob({0, 1, 2, 0, 2, 3}, {{-2, 0, -2, 0}, {2, 3, -2, 0}, {2, 0, 2, 0}, {-2, 0, 2, 0}});
    return FmtWriteCnkTree({{"CGeoMesh", mesh, 0, {{"collisionShape", mesh, 0, {}}}}});
}

// Answers the shape tests from a list of blocked positions and counts them.
class BlockingPaths : public RecordingPathManager {
public:
    bool IsShapeFree(const CMatMatrix43& transform, const CGeoMesh&, bool withMargin) override {
        const std::pair<float, float> at{transform.t.x, transform.t.z};
        tested.push_back(at);
        margins.push_back(withMargin);
        return std::find(blocked.begin(), blocked.end(), at) == blocked.end();
    }
    // Ground positions (x, z).
    std::vector<std::pair<float, float>> blocked;
    std::vector<std::pair<float, float>> tested;
    std::vector<bool> margins;
};

// Buildings, objects and resources of the game data on a flat 64 × 64 world (89.6 units a side).
class EdSelectionEditTest : public FigureTest {
protected:
    std::vector<FmtResChunk> Tables() override {
        Write("house.drs", HouseDrs());
        const std::string house = (dir.Path() / "house").string();
        std::vector<FmtResChunk> tables = FigureTables();
        auto building = [&](uint16_t id) {
            FmtBuildingBase base;
            base.id = id;
            base.health = 100;
            base.armour = 1;
            base.entityByte = kRace;
            base.models = {{0, 1, 0, house, ""}};
            return base;
        };
        tables.push_back(ResChunk(9007, 2, {FmtBlob(building(kHut)) + std::string(1, '\x01')}));
        tables.push_back(ResChunk(9008, 4, {FmtBlob(building(kTower), FmtBuildingRTSPart{})}));
        FmtObject crate, gate;
        crate.id = kCrate;
        crate.models = {{0, 1, 0, house, ""}};
        gate = crate;
        gate.id = kGate;
        gate.flags = 2;
        tables.push_back(ResChunk(9014, 2, {FmtBlob(crate), FmtBlob(gate)}));
        auto resource = [&](uint16_t id, uint8_t good) {
            FmtResource r;
            r.id = id;
            r.kind = good;
            r.amount = 40;
            r.height = 2.5f;
            r.radius = 1.5f;
            r.models = {{0, 1, 0, house, ""}};
            return FmtBlob(r);
        };
        tables.push_back(ResChunk(9015, 2, {resource(kWood, 1), resource(kStone, 2)}));
        return tables;
    }
    void SetUp() override {
        FigureTest::SetUp();
        IGdPathManager::Set(&blocking);
        // High ground: objects may be lowered below their terrain height.
        NewFlatWorld(200.0f);
        CEdEntitySelection::ResetPreviousSelection();
        selection = &CEdEntitySelection::GetInstance();
        QObject::connect(&CSignalHandler::GetInstance(), &CSignalHandler::SigEntityPropertyChanges,
                         [this] { ++propertyChanges; });
    }
    void TearDown() override {
        CEdEntitySelection::DestroyTheInstance();
        CEdRenderFilter::DestroyTheInstance();
        CEdUndoRedoManager::DestroyTheInstance();
        CSignalHandler::DestroyTheInstance();
        CEdID::DestroyTheInstance();
        CEdEntitySelection::ResetPreviousSelection();
        FigureTest::TearDown();
        CResMeshCache::DestroyTheInstance();
    }
    CGdBuilding* Building(uint16_t type, float x, float z, bool npc = false) {
        return CreateBuilding(CMatVector3(x, 0.0f, z), 0.0f, type, npc, 1, 0, true, 3);
    }
    void Select(std::initializer_list<const CGdEntity*> entities) {
        std::vector<CGdID> refs;
        for (const CGdEntity* e : entities) refs.push_back(e->GetRef());
        selection->SetSelection(refs);
    }

    BlockingPaths blocking;
    CEdEntitySelection* selection = nullptr;
    int propertyChanges = 0;
};

}  // namespace

TEST_F(EdSelectionEditTest, RotationWrapsIntoAFullTurnOnEachAxis) {
    CGdObject* crate = CreateObject(kCrate, CMatVector3(20.0f, 0.0f, 20.0f), 4.712389f);
    Select({crate});
    selection->RotateSelected(1, 1.5707964f);
    // In single precision the sum is exactly 2π, which the wrap keeps.
    const float heading = crate->GetAngle().y;
    EXPECT_TRUE(heading == 0.0f || heading == 6.2831855f) << heading;
    selection->RotateSelected(0, -0.5f);
    EXPECT_FLOAT_EQ(crate->GetAngle().x, 6.2831855f - 0.5f);
    selection->RotateSelected(2, 20.0f);
    EXPECT_NEAR(crate->GetAngle().z, 20.0f - 3 * 6.2831855f, 1e-4f);
    selection->SetRotation(2, -1.0f);
    EXPECT_FLOAT_EQ(crate->GetAngle().z, 6.2831855f - 1.0f);
    // Values far out (or not numbers) still end inside a turn instead of looping for ever.
    for (const float far : {3.0e9f, -7.5e12f, std::numeric_limits<float>::infinity()}) {
        selection->SetRotation(0, far);
        EXPECT_GE(crate->GetAngle().x, 0.0f) << far;
        EXPECT_LE(crate->GetAngle().x, 6.2831855f) << far;
    }
    EXPECT_EQ(propertyChanges, 7);
}

TEST_F(EdSelectionEditTest, RaiseLiftsObjectsAndResourcesUpTo300AndLeavesOthers) {
    CGdObject* crate = CreateObject(kCrate, CMatVector3(20.0f, 0.0f, 20.0f), 0.0f);
    CGdObjectResource* wood = CreateResource(kWood, CMatVector3(30.0f, 0.0f, 20.0f), 0.0f, 10, 40, 1);
    CGdFigure* unit = NewFigure(kWarriorUnit);
    crate->SetHeightDelta(280.0f);
    const CMatVector3 unitAt = unit->GetWorldPosition();
    Select({crate, wood, unit});
    selection->RaiseSelected(50.0f);
    EXPECT_EQ(crate->GetHeightDelta(), 300.0f);
    EXPECT_EQ(wood->GetHeightDelta(), 50.0f);
    EXPECT_EQ(unit->GetWorldPosition(), unitAt);
    selection->RaiseSelected(-400.0f);  // no floor
    EXPECT_EQ(crate->GetHeightDelta(), -100.0f);
    EXPECT_EQ(propertyChanges, 2);
}

TEST_F(EdSelectionEditTest, CentreLeavesOutWaterAndIsMissingWithoutAQualifyingEntity) {
    EXPECT_FALSE(selection->GetCenter());
    auto* water = new TestPlaced(CGdEntity::CATEGORY_WATER, CMatVector3(80.0f, 0.0f, 80.0f));
    Admin().AddEntity(water);
    Select({water});
    EXPECT_FALSE(selection->GetCenter());
    EXPECT_EQ(selection->MoveSelectedTo(40.0f, 40.0f, CMatVector3(), true), 0);
    EXPECT_EQ(water->GetWorldPosition(), CMatVector3(80.0f, 0.0f, 80.0f));

    CGdObject* a = CreateObject(kCrate, CMatVector3(10.0f, 0.0f, 20.0f), 0.0f);
    CGdObject* b = CreateObject(kCrate, CMatVector3(30.0f, 0.0f, 40.0f), 0.0f);
    Select({water, a, b});
    const std::optional<CMatVector3> centre = selection->GetCenter();
    ASSERT_TRUE(centre);
    EXPECT_EQ(*centre, CMatVector3(20.0f, 0.0f, 30.0f));
    delete b;
    EXPECT_EQ(*selection->GetCenter(), CMatVector3(10.0f, 0.0f, 20.0f));
}

TEST_F(EdSelectionEditTest, MoveTestsEveryEntityFirstAndKeepsEntitiesOffTheEdges) {
    CGdBuilding* first = Building(kTower, 20.0f, 20.0f);
    CGdBuilding* second = Building(kTower, 30.0f, 20.0f);
    Select({first, second});
    // The centre (25, 20) goes to the mouse less the grab offset: every entity moves by (+5, +10).
    const CMatVector3 grab(1.0f, 0.0f, -2.0f);
    blocking.blocked = {{35.0f, 30.0f}};
    EXPECT_EQ(selection->MoveSelectedTo(31.0f, 28.0f, grab, false), 0);
    EXPECT_EQ(first->GetWorldPosition().x, 20.0f);
    EXPECT_EQ(second->GetWorldPosition().x, 30.0f);
    EXPECT_EQ(blocking.tested, (std::vector<std::pair<float, float>>{{25.0f, 30.0f}, {35.0f, 30.0f}}));
    EXPECT_EQ(blocking.margins, (std::vector<bool>{true, true}));
    EXPECT_EQ(propertyChanges, 0);

    // Skipping the test moves both.
    EXPECT_EQ(selection->MoveSelectedTo(31.0f, 28.0f, grab, true), 1);
    EXPECT_EQ(first->GetWorldPosition().x, 25.0f);
    EXPECT_EQ(first->GetWorldPosition().z, 30.0f);
    EXPECT_EQ(second->GetWorldPosition().x, 35.0f);

    // Within 5 units of the far edge (89.6) the box's half extent counts: only the other one moves.
    blocking.blocked.clear();
    const float halfX = (second->GetBoundingBox().max.x - second->GetBoundingBox().min.x) / 2.0f;
    const float shift = 89.6f - 5.0f - halfX - 35.0f + 0.01f;  // puts the second just over the line
    EXPECT_EQ(selection->MoveSelectedTo(30.0f + shift, 30.0f, CMatVector3(), false), 1);
    EXPECT_FLOAT_EQ(first->GetWorldPosition().x, 25.0f + shift);
    EXPECT_EQ(second->GetWorldPosition().x, 35.0f);
    // The near edges: a position less than the half extent from 0 stays too.
    Select({first});
    EXPECT_EQ(selection->MoveSelectedTo(halfX - 0.01f, 30.0f, CMatVector3(), false), 1);
    EXPECT_FLOAT_EQ(first->GetWorldPosition().x, 25.0f + shift);
    EXPECT_EQ(selection->MoveSelectedTo(halfX, 30.0f, CMatVector3(), false), 1);
    EXPECT_FLOAT_EQ(first->GetWorldPosition().x, halfX);
}

TEST_F(EdSelectionEditTest, PlacementTestLiftsTheEntitysOwnBlockingByKind) {
    CGdObject* gate = CreateObject(kGate, CMatVector3(40.0f, 0.0f, 40.0f), 0.0f);
    auto* lever = dynamic_cast<CGdAspectLever*>(gate->GetAspect(CGdAspect::TYPE_LEVER));
    ASSERT_NE(lever, nullptr);
    ASSERT_EQ(lever->GetLeverType(), CGdAspectLever::TYPE_GATE);
    struct SCase {
        const char* what;
        CGdEntityPositioned* entity;
        bool lifted;
    };
    const SCase cases[] = {
        {"RTS building", Building(kTower, 20.0f, 20.0f), true},
        {"NPC building", Building(kHut, 20.0f, 40.0f, true), true},
        {"object", CreateObject(kCrate, CMatVector3(20.0f, 0.0f, 60.0f), 0.0f), true},
        {"closed gate", gate, false},
        {"good 1", CreateResource(kWood, CMatVector3(60.0f, 0.0f, 20.0f), 0.0f, 10, 40, 1), false},
        {"good 2", CreateResource(kStone, CMatVector3(60.0f, 0.0f, 40.0f), 0.0f, 10, 40, 2), true},
        {"unit", NewFigure(kWarriorUnit), false},
    };
    using SBlock = RecordingPathManager::SEntityBlocking;
    for (const SCase& c : cases) {
        blocking.entityBlocking.clear();
        blocking.setNoSplit.clear();
        blocking.tested.clear();
        EXPECT_TRUE(CEdEntitySelection::CanPlace(*c.entity, CMatVector3(50.0f, 0.0f, 50.0f))) << c.what;
        const bool shaped = c.entity->GetCategory() != CGdEntity::CATEGORY_FIGURE;
        EXPECT_EQ(blocking.tested.size(), shaped ? 1u : 0u) << c.what;
        if (c.lifted) {
            ASSERT_EQ(blocking.entityBlocking.size(), 2u) << c.what;
            EXPECT_FALSE(blocking.entityBlocking[0].set) << c.what;
            EXPECT_TRUE(blocking.entityBlocking[1].set) << c.what;
            EXPECT_EQ(blocking.entityBlocking[0].id, c.entity->GetID());
            EXPECT_EQ(blocking.setNoSplit, std::vector<bool>{true}) << c.what;
        } else {
            EXPECT_EQ(blocking.entityBlocking, std::vector<SBlock>{}) << c.what;
        }
    }

    // An open gate lifts; a blocked place or water under the shape refuses.
    lever->SetSwitchState(1);
    blocking.entityBlocking.clear();
    EXPECT_TRUE(CEdEntitySelection::CanPlace(*gate, CMatVector3(50.0f, 0.0f, 50.0f)));
    EXPECT_EQ(blocking.entityBlocking.size(), 2u);
    blocking.blocked = {{50.0f, 50.0f}};
    EXPECT_FALSE(CEdEntitySelection::CanPlace(*gate, CMatVector3(50.0f, 0.0f, 50.0f)));
    blocking.blocked.clear();
    Admin().GetWorld()->SetWorldFlags(CMatVector2(35.0f, 35.0f), CGdWorld::FLAG_WATER);
    EXPECT_FALSE(CEdEntitySelection::CanPlace(*gate, CMatVector3(50.0f, 0.0f, 50.0f)));
}

TEST_F(EdSelectionEditTest, DeleteEmptiesTheSelectionFirstAndDeletesImpostorsToo) {
    CGdFigure* a = NewFigure(kWarriorUnit);
    CGdFigure* b = NewFigure(kWarriorUnit);
    auto* impostor = new TestPlaced(CGdEntity::CATEGORY_IMPOSTOR, CMatVector3(5.0f, 0.0f, 5.0f));
    Admin().AddEntity(impostor);
    const std::vector<CGdID> refs{a->GetRef(), b->GetRef(), impostor->GetRef()};
    selection->SetSelection(refs);
    // (selected, still existing) at each announcement.
    std::vector<std::pair<uint32_t, bool>> announced;
    QObject::connect(&CSignalHandler::GetInstance(), &CSignalHandler::SigSelectionChanged, [&] {
        announced.push_back({selection->GetCount(), Admin().GetEntityByRef(refs[0]) != nullptr});
    });
    std::vector<uint32_t> editorIds;
    for (const CGdID& ref : refs) editorIds.push_back(CEdID::GetInstance().FindEntity(ref));
    selection->DeleteSelected();
    EXPECT_EQ(announced, (std::vector<std::pair<uint32_t, bool>>{{0, true}}));
    for (const CGdID& ref : refs) EXPECT_EQ(Admin().GetEntityByRef(ref), nullptr);
    CEdUndoRedoManager& undo = CEdUndoRedoManager::GetInstance();
    ASSERT_EQ(undo.GetCount(), 1u);
    EXPECT_EQ(undo.GetUndoEntry()->GetLabel(), "Undo delete entities");
    selection->DeleteSelected();  // nothing left: the empty entry is dropped
    EXPECT_EQ(undo.GetCount(), 1u);

    // One undo brings back both units under their editor ids; the impostor stays deleted.
    undo.Undo();
    for (size_t i = 0; i < 2; ++i) {
        const CGdEntityRef* ref = CEdID::GetInstance().Find(editorIds[i]);
        ASSERT_NE(ref, nullptr);
        const CGdEntity* unit = Admin().GetEntityByRef(*ref);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->GetCategory(), uint32_t(CGdEntity::CATEGORY_FIGURE));
    }
    CGdIdAdministration::EntityMap impostors;
    EXPECT_TRUE(Admin().GetCategoryMap(impostors, CGdEntity::CATEGORY_IMPOSTOR).empty());
}

TEST_F(EdSelectionEditTest, ModificationsBetweenBeginAndEndAreOneUndoStep) {
    CGdObject* crate = CreateObject(kCrate, CMatVector3(20.0f, 0.0f, 20.0f), 1.0f);
    CGdBuilding* tower = Building(kTower, 40.0f, 40.0f);
    Select({crate, tower});
    CEdUndoRedoManager& undo = CEdUndoRedoManager::GetInstance();

    selection->BeginModify();
    selection->SetRotation(1, 1.0f);  // the tower turns, the crate is left alone
    selection->SetRotation(1, 0.0f);
    selection->EndModify();
    ASSERT_EQ(undo.GetCount(), 1u);
    EXPECT_EQ(undo.GetUndoEntry()->GetLabel(), "Undo entity modifications");
    // Setting the present angle records nothing, so nothing is pushed.
    undo.Clear();
    selection->BeginModify();
    selection->SetRotation(1, 0.0f);
    selection->EndModify();
    EXPECT_EQ(undo.GetCount(), 0u);
    // Without a pending entry changes are not undoable.
    selection->RotateSelected(1, 0.5f);
    EXPECT_EQ(undo.GetCount(), 0u);

    selection->BeginModify();
    selection->RotateSelected(1, 0.25f);
    ASSERT_EQ(selection->MoveSelectedTo(40.0f, 40.0f, CMatVector3(), false), 1);
    selection->RaiseSelected(10.0f);
    selection->EndModify();
    EXPECT_EQ(selection->GetPendingUndo(), nullptr);
    ASSERT_EQ(undo.GetCount(), 1u);
    EXPECT_EQ(crate->GetWorldPosition().x, 30.0f);
    undo.Undo();
    // The entities may have been built again: find them through the selection's editor ids.
    std::vector<CGdID> refs;
    selection->GetEntities(refs);
    ASSERT_EQ(refs.size(), 2u);
    auto* crateNow = dynamic_cast<CGdObject*>(Admin().GetEntityByRef(refs[0]));
    auto* towerNow = dynamic_cast<CGdBuilding*>(Admin().GetEntityByRef(refs[1]));
    ASSERT_NE(crateNow, nullptr);
    ASSERT_NE(towerNow, nullptr);
    EXPECT_EQ(crateNow->GetWorldPosition().x, 20.0f);
    EXPECT_EQ(crateNow->GetWorldPosition().z, 20.0f);
    EXPECT_FLOAT_EQ(crateNow->GetAngle().y, 0.5f);
    EXPECT_EQ(crateNow->GetHeightDelta(), 0.0f);
    EXPECT_EQ(towerNow->GetWorldPosition().x, 40.0f);
    EXPECT_FLOAT_EQ(towerNow->GetAngle().y, 0.5f);
}

// As a placement leaves it: level and, under the grown footprint, bare of grass.
TEST_F(EdSelectionEditTest, BuildingsLevelAndClearTheirGroundAfterAMoveAndUndoLeavesTheGround) {
    CGdBuilding* tower = Building(kTower, 20.0f, 20.0f);
    Select({tower});
    CGdWorld& world = *Admin().GetWorld();
    auto& field = const_cast<CGeoHeightField&>(world.GetHeightField());
    field.SetSample(25, 21, 210.0f);  // a bump under the target (35, 30)
    CGdWorldGrid grid;
    world.GetGridAccess(grid);
    for (int z = 15; z < 28; ++z)
        for (int x = 19; x < 32; ++x) grid.SetGrassBit(CMatVector2(float(x), float(z)), 1);
    world.Commit(grid);
    const CGdBitGrid& grass = world.GetGrass().GetStencil();
    selection->BeginModify();
    ASSERT_EQ(selection->MoveSelectedTo(35.0f, 30.0f, CMatVector3(), false), 1);
    CEdMouseToolSelect::StampBuildings();
    selection->EndModify();
    const float levelled = field.GetSample(25, 21);
    EXPECT_LT(levelled, 210.0f);
    EXPECT_GT(levelled, 200.0f);
    EXPECT_EQ(field.GetSample(24, 21), levelled);
    EXPECT_EQ(field.GetSample(25, 22), levelled);
    for (const auto& [x, z] : {std::pair{25, 21}, std::pair{24, 21}, std::pair{25, 22}}) {
        EXPECT_FALSE(grass.Get(uint32_t(x), uint32_t(z))) << x << " " << z;
    }
    EXPECT_TRUE(grass.Get(20, 16));
    EXPECT_TRUE(grass.Get(31, 27));
    CEdUndoRedoManager::GetInstance().Undo();
    EXPECT_EQ(field.GetSample(25, 21), levelled);
    EXPECT_FALSE(grass.Get(25, 21));
    std::vector<CGdID> refs;
    selection->GetEntities(refs);
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(dynamic_cast<CGdEntityPositioned*>(Admin().GetEntityByRef(refs[0]))->GetWorldPosition().x, 20.0f);
}

// A building moved beside another, before or after it in load order, or away from one whose ground shared
// samples with its own: the move leaves what a load of both gives (the one left behind is levelled again now,
// not by the next load), and both stand on that ground. The tool levels by the RTS flag, the load by the
// flatten flag.
TEST_F(EdSelectionEditTest, AMovedBuildingLeavesTheGroundALoadGivesBesideAnotherAndWhereItWas) {
    struct SCase {
        const char* name;
        bool movedFirst;  // in load order
        float from, to;
    };
    const SCase cases[] = {
        {"beside one before it", false, 15.0f, 37.2f},
        {"beside one after it", true, 15.0f, 37.2f},
        {"away from one before it", false, 37.2f, 15.0f},
    };
    // The samples a load levels under a building without the flatten flag: its grown footprint.
    auto ground = [](const CGdBuilding& building) {
        CGdBuildingFootprint footprint(false);
        footprint.SetShape(building.GetModelList().GetCollisionShape());
        footprint.SetTransform(building.GetWorldPosition(), building.GetAngle().y);
        std::set<std::pair<int32_t, int32_t>> samples;
        for (const SGeoSpan& span : footprint.GetFootprintMargin1())
            for (int32_t j = 0; j < (span.count + 1) / 2; ++j)
                samples.emplace((span.first + footprint.GetOffsetX() + 1) / 2 + j,
                                (span.row + footprint.GetOffsetZ() + 1) / 2);
        return samples;
    };
    CGdWorld& world = *Admin().GetWorld();
    const CGeoHeightField& field = world.GetHeightField();
    float z = 15.0f;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGdBuilding* moved = c.movedFirst ? Building(kTower, c.from, z) : nullptr;
        CGdBuilding* still = Building(kTower, 40.0f, z);
        if (!moved) moved = Building(kTower, c.from, z);
        CGdWorldGrid grid;
        world.GetGridAccess(grid);
        for (uint32_t row = 0; row < field.GetRows(); ++row)
            for (uint32_t column = 0; column < field.GetColumns(); ++column)
                grid.SetHeight(CMatVector2(float(column), float(row)),
                               3.0f + float((column * 5 + row * 3) % 7) * 0.29f + 0.4f * float(column));
        world.Commit(grid);
        CGdBuildingFootprint::SettleBuildingGround();  // as a load leaves them
        Select({moved});
        selection->BeginModify();
        // Its own cells reach sample column 27, the grown footprint of the one standing still 27..29.
        ASSERT_EQ(selection->MoveSelectedTo(c.to, z, CMatVector3(), false), 1);
        // Beside one before it in load order, the still one's samples that the moved one's ground does not
        // hold keep the height its own levelling gave them (they once went to one height with the moved
        // one's).
        std::map<std::pair<int32_t, int32_t>, float> own;
        if (!c.movedFirst && c.to > c.from) {
            const auto covered = ground(*moved);
            for (const auto& sample : ground(*still))
                if (!covered.count(sample))
                    own[sample] = field.GetSample(uint32_t(sample.first), uint32_t(sample.second));
            EXPECT_FALSE(own.empty());
            EXPECT_LT(own.size(), ground(*still).size());
        }
        CEdMouseToolSelect::StampBuildings();
        selection->EndModify();
        for (const auto& [sample, height] : own)
            EXPECT_EQ(field.GetSample(uint32_t(sample.first), uint32_t(sample.second)), height)
                << sample.first << " " << sample.second;
        std::vector<float> heights;
        for (uint32_t row = 0; row < field.GetRows(); ++row)
            for (uint32_t column = 0; column < field.GetColumns(); ++column)
                heights.push_back(field.GetSample(column, row));
        for (const CGdBuilding* building : {still, moved}) {
            const CMatVector3 at = building->GetWorldPosition();
            EXPECT_EQ(at.y, world.GetHeight(at.x, at.z)) << building->GetID();
        }
        EXPECT_FALSE(CGdBuildingFootprint::SettleBuildingGround());
        size_t at = 0;
        for (uint32_t row = 0; row < field.GetRows(); ++row)
            for (uint32_t column = 0; column < field.GetColumns(); ++column, ++at)
                EXPECT_EQ(field.GetSample(column, row), heights[at]) << column << " " << row;
        z += 25.0f;
    }
}

// A move levels the ground of the buildings whose grounds meet the new site or the old one, no other: ground
// raised by hand under a far building stays as it is. A building kept off the map (where a place read that no
// map holds put it) levels nothing there, and once moved onto the map its site is levelled as any other.
TEST_F(EdSelectionEditTest, AMoveLevelsOnlyTheGroundAroundItsSitesAndABuildingOffTheMapNone) {
    CGdWorld& world = *Admin().GetWorld();
    const CGeoHeightField& field = world.GetHeightField();
    CGdBuilding* far = Building(kTower, 80.0f, 80.0f);
    CGdBuilding* kept = Building(kTower, CGdEntityPositioned::kOffMap, 20.0f);
    CGdBuildingFootprint::SettleBuildingGround();
    CGdWorldGrid grid;
    world.GetGridAccess(grid);
    for (uint32_t row = 0; row < field.GetRows(); ++row)
        for (uint32_t column = 0; column < field.GetColumns(); ++column)
            grid.SetHeight(CMatVector2(float(column), float(row)), 3.0f + float((column * 5 + row * 3) % 7) * 0.29f);
    world.Commit(grid);
    auto heights = [&field] {
        std::vector<float> all;
        for (uint32_t row = 0; row < field.GetRows(); ++row)
            for (uint32_t column = 0; column < field.GetColumns(); ++column) all.push_back(field.GetSample(column, row));
        return all;
    };
    const std::vector<float> shaped = heights();

    Select({kept});
    selection->BeginModify();
    CEdMouseToolSelect::StampBuildings();
    EXPECT_EQ(heights(), shaped);
    ASSERT_EQ(selection->MoveSelectedTo(35.0f, 30.0f, CMatVector3(), false), 1);
    EXPECT_EQ(kept->GetWorldPosition().x, 35.0f);
    CEdMouseToolSelect::StampBuildings();
    selection->EndModify();
    EXPECT_EQ(field.GetSample(24, 21), field.GetSample(25, 21));
    EXPECT_EQ(field.GetSample(25, 22), field.GetSample(25, 21));
    EXPECT_NE(heights(), shaped);
    // Around the far tower (samples 56..58) nothing moved.
    for (uint32_t row = 50; row < field.GetRows(); ++row)
        for (uint32_t column = 50; column < field.GetColumns(); ++column)
            EXPECT_EQ(field.GetSample(column, row), shaped[row * field.GetColumns() + column]) << column << " " << row;
    EXPECT_TRUE(CGdBuildingFootprint::SettleBuildingGround());  // the next load levels the far one
    EXPECT_NE(field.GetSample(57, 57), shaped[57 * field.GetColumns() + 57]);
    (void)far;
}

TEST_F(EdSelectionEditTest, TheUndoEntryCapturesEachEntityOncePerKindHoweverLargeTheSelection) {
    std::vector<CGdObject*> crates;
    for (int i = 0; i < 40; ++i) crates.push_back(CreateObject(kCrate, CMatVector3(5.0f + float(i), 0.0f, 30.0f), 0.0f));
    CEdUndoRedoEntity entry("Undo entity modifications");
    for (int pass = 0; pass < 2; ++pass)
        for (CGdObject* crate : crates) entry.AddEntity(crate, CEdUndoRedoEntity::eModified);
    EXPECT_EQ(entry.GetRecords().size(), 40u);
    entry.AddEntity(crates[0], CEdUndoRedoEntity::eRemoved);  // another kind is another record
    EXPECT_EQ(entry.GetRecords().size(), 41u);

    // A withdrawn id takes its records along; the entity is captured again under its new id.
    CEdID& ids = CEdID::GetInstance();
    ids.Remove(ids.FindEntity(crates[1]->GetRef()));
    EXPECT_EQ(entry.GetRecords().size(), 40u);
    entry.AddEntity(crates[1], CEdUndoRedoEntity::eModified);
    entry.AddEntity(crates[1], CEdUndoRedoEntity::eModified);
    EXPECT_EQ(entry.GetRecords().size(), 41u);

    // After an apply the records still count as captured.
    crates[2]->SetHeightDelta(5.0f);
    entry.Apply();
    entry.AddEntity(crates[2], CEdUndoRedoEntity::eModified);
    EXPECT_EQ(entry.GetRecords().size(), 41u);
}
