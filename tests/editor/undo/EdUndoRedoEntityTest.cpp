// The entity undo entry: snapshots of every entity kind, deleting and building them again under the same
// editor id, exchanging changed values, and the reports of records it cannot follow.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EdID.h"
#include "EdUndoRedoEntity.h"
#include "GdAspectBuildingUpgrade.h"
#include "GdAspectInitialWorkerSpawn.h"
#include "GdAspectLever.h"
#include "GdAspectMerchant.h"
#include "GdAspectNPCTag.h"
#include "GdAspectPlayerKit.h"
#include "GdAspectPortal.h"
#include "GdAspectRoam.h"
#include "GdBuilding.h"
#include "GdEntityArea.h"
#include "GdEntitySoundZones.h"
#include "GdEntityZone.h"
#include "GdFigureTestKit.h"
#include "GdObject.h"
#include "GdObjectResource.h"
#include "GdObjectTestKit.h"
#include "GdPlayerKit.h"
#include "GdPortalPoint.h"
#include "GdScriptGroup.h"
#include "GdWater.h"
#include "SignalHandler.h"
#include "TestMessageBox.h"

// Qt last: its "slots" keyword would clash with the figure kit.
#include <QObject>

namespace {
using SEntityInfo = CEdUndoRedoEntity::SEntityInfo;

// Ids for the tables that Tables() puts together. A test that creates one of these has to use the
// same constant, or the entity has no table entry behind it.
enum : uint16_t {
    kUndoHeadquarters = 131,  // RTS building with initial workers
    kUndoCrate = 10,          // plain object
    kUndoGate = 11,           // object with a lever, a portal and a travel stone
    kRichOre = 22,            // resource: 100 of good 3
    kUpgradeA = 12,           // building upgrades of the headquarters
    kUpgradeB = 13,
};

// Reports() looks for these texts inside the message boxes, so they must match the wording of the
// undo entry exactly.
const char* const kLost = "Reference to the GdId somehow got lost.";
const char* const kUnsupported = "unsupported entity type in undo/redo queue.";
const char* const kNoWater = "couldn't create new water object in undo/redo";

// Gives null both when the entity has no aspect of that type and when the aspect is of another
// class, so callers either check the result or know the entity has it.
template <typename T>
T* AspectOf(const CGdEntity& entity, int32_t type) {
    return dynamic_cast<T*>(entity.GetAspect(type));
}

// Sets up a flat world in editor state and records what the undo entry tells the rest of the
// editor: deletions and rebuilds as texts in order, and the entities named in the signals as
// pointers.
class EntityUndoTest : public FigureTest {
protected:
    // Adds the headquarters, the crate, the gate and the ore to the figure tables. Both upgrades
    // hang on the headquarters, which lets the building tests carry them out.
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = FigureTables();
        FmtBuildingRTSPart headquarters;
        for (uint16_t id : {kUpgradeA, kUpgradeB}) {
            FmtBuildingUpgrade upgrade;
            upgrade.id = id;
            headquarters.upgrades.push_back(upgrade);
        }
        tables.push_back(ResChunk(9008, 4, {FmtBlob(RaceBuilding(kUndoHeadquarters, 400), headquarters)}));
        for (FmtResChunk& chunk : CrateGateAndOreTables(kUndoCrate, kUndoGate, kRichOre))
            tables.push_back(chunk);
        return tables;
    }
    // The base set-up runs first, since the world and the administration used below build on it.
    void SetUp() override {
        FigureTest::SetUp();
        NewFlatWorld(0.0f);
        Admin().SetState(CGdIdAdministration::STATE_EDITOR);
        CSignalHandler& hub = CSignalHandler::GetInstance();
        // Two signals share this name, so the overload has to be picked. The one without arguments
        // reports that the deletion is done, and the one with an id is expected before it.
        QObject::connect(&hub, qOverload<>(&CSignalHandler::SigEntityDeleted), [this] { events.push_back("deleted"); });
        // The category is turned into text at once, so the log does not depend on the id after the
        // signal has returned.
        QObject::connect(&hub, qOverload<const CGdID*>(&CSignalHandler::SigEntityDeleted), [this](const CGdID* id) {
            events.push_back("deleting " + std::to_string(id->Category));
        });
        QObject::connect(&hub, &CSignalHandler::SigEntityRecreated, [this](CGdEntity* entity) {
            events.push_back("recreated " + std::to_string(entity->GetCategory()));
            recreated.push_back(entity);
        });
        QObject::connect(&hub, &CSignalHandler::SigEntityPropertiesUndone,
                         [this](CGdEntityPositioned* entity) { undone.push_back(entity); });
    }
    // The lambdas above capture this fixture without a context object that would end their
    // connections. The singletons are therefore destroyed here, before the base class takes its
    // own state down.
    void TearDown() override {
        CBaseSingleton::DestroyAll();
        FigureTest::TearDown();
    }

    // The entity the editor id names now; null when it is gone.
    CGdEntity* EntityOf(uint32_t editorId) {
        // Goes from the editor id to the current reference and from there to the entity. A rebuilt
        // entity has a new reference but the same editor id, so this still finds it.
        const CGdEntityRef* ref = CEdID::GetInstance().Find(editorId);
        return ref ? Admin().GetEntityByRef(*ref) : nullptr;
    }
    // What a fresh capture of the entity holds, with the kind and editor id of `like`.
    SEntityInfo Snapshot(CGdEntity& entity, const SEntityInfo& like) {
        // A new entry has no older snapshot of the entity, so its record shows the present values.
        // The kind and editor id are then copied over, which leaves the entity's own values to
        // decide the comparison.
        CEdUndoRedoEntity probe("probe");
        probe.AddEntity(&entity, like.Kind);
        SEntityInfo info = probe.GetRecords().at(0);
        info.Kind = like.Kind;
        info.EditorID = like.EditorID;
        return info;
    }
    // The texts of the critical-error reports since the last call.
    std::vector<std::string> Reports() {
        std::vector<std::string> texts;
        for (const os::MessageBoxRequest& request : boxes.Requests()) {
            // Texts are collected in the order of the boxes, and messages that contain none of the
            // three are passed over.
            for (const char* text : {kLost, kUnsupported, kNoWater})
                if (request.text.find(text) != std::string::npos) texts.push_back(text);
        }
        // Clearing here makes each call cover just the time since the one before.
        boxes.Clear();
        return texts;
    }

    // The result is dereferenced without a check, so this is for buildings whose table entry has
    // upgrades, such as the headquarters.
    static CGdAspectBuildingUpgrade& Upgrades(CGdBuilding& building) {
        return *AspectOf<CGdAspectBuildingUpgrade>(building, CGdAspect::TYPE_BUILDING_UPGRADE);
    }
    // A figure whose values differ from a fresh one: level 3, and a disabled merchant with its own
    // price factor and two item slots. An undo that misses one of them shows up in the tests.
    CGdFigure* MerchantFigure() {
        CGdFigure* figure = NewFigure(kWarriorUnit, 2, 0, 0, 2);
        figure->SetLevel(3);
        // The aspect attaches itself to the figure when it is constructed, so the pointer is
        // needed here just to fill it in.
        auto* merchant = new CGdAspectMerchant(*figure);
        merchant->SetPriceFactor(1.5f);
        merchant->Disable();
        merchant->AddItem(CResItemSlot(CResItemSlot::TYPE_EQUIPMENT, 700, CResGenericItemID(), 1));
        merchant->AddItem(CResItemSlot(CResItemSlot::TYPE_MISC, 12, CResGenericItemID(), 4));
        return figure;
    }
    // The three texts are set by hand, so a gate rebuilt from its tables alone would come back
    // without them.
    CGdObject* Gate(const CMatVector3& at) {
        CGdObject* gate = CreateObject(kUndoGate, at, 0.5f);
        auto* portal = AspectOf<CGdAspectPortal>(*gate, CGdAspect::TYPE_PORTAL);
        portal->SetUIString("ui_gate");
        portal->SetTargetMap("map2");
        portal->SetTargetPoint("entry1");
        return gate;
    }
    // A single cell at (10, 10) walled in for water: a basin that holds.
    void WallInBasin() {
        // Blocks the four direct neighbours of the cell, leaving the corners open. Opening one of
        // them again is enough to make the basin leak, which the water tests use.
        CGdWorld& world = *Admin().GetWorld();
        for (const auto& [x, z] : {std::pair{9.0f, 10.0f}, {11.0f, 10.0f}, {10.0f, 9.0f}, {10.0f, 11.0f}})
            world.SetWorldFlags(CMatVector2(x, z), CGdWorld::FLAG_WATER_BLOCK);
    }
    CGdWater* BasinWater() {
        // The walls have to stand before the water is created.
        WallInBasin();
        CGdWater::SWaterData data;
        data.Level = 1.0f;
        data.Type = 2;
        data.ColorParameters = "blue";
        // 10.5 * 1.4 = 14.7 on both axes, the middle of cell 10 with cells 1.4 wide.
        auto* water = new CGdWater(CMatVector3(10.5f * 1.4f, 0.0f, 10.5f * 1.4f), data, 5);
        Admin().AddEntity(water);
        return water;
    }

    TestMessageBoxRecorder boxes;
    std::vector<std::string> events;
    // These pointers are valid as long as the entities live, so tests compare them right after the
    // Apply that produced them.
    std::vector<CGdEntity*> recreated;
    std::vector<CGdEntityPositioned*> undone;
};
}  // namespace

// Takes each kind through a full round: captured as placed, deleted by the first Apply and rebuilt
// by the second. The rebuilt entity must match the first snapshot in every recorded value.
TEST_F(EntityUndoTest, EveryHandledKindIsDeletedAndBuiltAgainUnderItsEditorId) {
    const CMatVector3 at(20.0f, 0.0f, 30.0f);
    const std::vector<CGdLootEntry> loot{{50, 1, 700, 0, 0}, {100, 2, 0, 5, 9}};
    // A new kind is tested by adding a row. Its make function returns an entity already known to
    // the administration, with values set away from their defaults so that a lost one is noticed.
    const struct {
        const char* name;
        std::function<CGdEntity*()> make;
    } cases[] = {
        {"RTS figure",
         [&]() -> CGdEntity* {
             CGdFigure* figure = MerchantFigure();
             figure->SetAngle(1.25f);
             new CGdAspectRoam(*figure);
             new CGdAspectNPCTag(*figure, "guard1");
             new CGdAspectPlayerKit(*figure, "pk_kit1");
             auto* aspect = new CGdAspectLoot(*figure);
             for (const CGdLootEntry& entry : loot) aspect->AddLootEntry(entry);
             return figure;
         }},
        {"NPC figure", [&]() -> CGdEntity* { return NewFigure(kNpcUnit, 1, 0, 0, 4); }},
        {"building",
         [&]() -> CGdEntity* {
             CGdBuilding* building = CreateBuilding(at, 0.75f, kUndoHeadquarters, false, 2, 0, true, 3);
             AspectOf<CGdAspectInitialWorkerSpawn>(*building, CGdAspect::TYPE_INITIAL_WORKER_SPAWN)->SetWorkerAmount(7);
             building->SetFlag(CGdBuilding::FLAG_DECAL_DISABLED);
             // The upgrades are carried out against the order of their ids, B (13) before A (12).
             Upgrades(*building).DoCmdBuildingUpgrade(kUpgradeB);
             Upgrades(*building).DoCmdBuildingUpgrade(kUpgradeA);
             return building;
         }},
        {"object with portal, travel stone and lever",
         [&]() -> CGdEntity* {
             CGdObject* gate = Gate(at);
             gate->SetScale(1.5f);
             gate->SetHeightDelta(0.5f);
             // A disabled portal must come back disabled, although a fresh gate starts with an
             // enabled one.
             AspectOf<CGdAspectPortal>(*gate, CGdAspect::TYPE_PORTAL)->Disable();
             auto* stone = AspectOf<CGdAspectTravelStone>(*gate, CGdAspect::TYPE_TRAVEL_STONE);
             stone->SetUITagHeader("header");
             stone->SetUITag("tag");
             stone->SetTargetMap("stone1");
             auto* lever = AspectOf<CGdAspectLever>(*gate, CGdAspect::TYPE_LEVER);
             lever->SetSwitchState(1);
             lever->Disable();
             return gate;
         }},
        {"resource", [&]() -> CGdEntity* { return CreateResource(kRichOre, at, 0.25f, 40, 100, 3); }},
        {"script group",
         [&]() -> CGdEntity* {
             auto* group = new CGdScriptGroup("group1");
             Admin().AddEntity(group);
             group->AddMember("a");
             group->AddMember("b");
             return group;
         }},
        {"player kit",
         [&]() -> CGdEntity* {
             CGdPlayerKit* kit = CreatePlayerKit("pk_kit9");
             kit->AddGood(1, 10);
             kit->AddGood(3, 20);
             kit->SetActive(0);
             return kit;
         }},
        {"water", [&]() -> CGdEntity* { return BasinWater(); }},
        {"atmosphere box zone",
         [&]() -> CGdEntity* {
             CGdEntityAtmoZone* zone = CreateAtmoZone(at, CEdUndoRedoEntity::ZoneBox(4.0f, 2.0f), "day");
             zone->SetSoundNames("day", "night");
             zone->SetDaytime(0.25f, 0.75f);
             return zone;
         }},
        {"atmosphere sphere zone",
         [&]() -> CGdEntity* { return CreateAtmoZone(CGeoSphere(3.0f, at), "day"); }},
        {"music box zone",
         [&]() -> CGdEntity* {
             CGdEntityMusicZone* zone = CreateMusicZone(at, CEdUndoRedoEntity::ZoneBox(6.0f, 8.0f), "open", "loop");
             zone->SetMusicSet(1, {"o2", "a2", "l2", "al2"});
             zone->SetTime(0.1f, 0.9f);
             zone->SetProbability(0.3f);
             return zone;
         }},
        {"music sphere zone",
         [&]() -> CGdEntity* { return CreateMusicZone(CGeoSphere(5.0f, at), "open", "loop"); }},
        {"script box zone",
         [&]() -> CGdEntity* { return CreateScriptZone(at, CEdUndoRedoEntity::ZoneBox(4.0f, 2.0f)); }},
        {"script sphere zone", [&]() -> CGdEntity* { return CreateScriptZone(CGeoSphere(2.5f, at)); }},
        {"portal point",
         [&]() -> CGdEntity* {
             CGdPortalPoint* point = CreatePortalPoint(at);
             point->SetName("entry1", true);
             new CGdAspectPlayerKit(*point, "pk_kit1");
             return point;
         }},
        {"defence area",
         [&]() -> CGdEntity* {
             CGdEntityAreaDefense* area = CreateDefenseArea(at, 6.0f, "north");
             area->SetRadius(6.0f);
             area->SetPriority(3);
             area->Tower = 0;
             area->Troupsize = 12;
             return area;
         }},
        {"no-build area", [&]() -> CGdEntity* { return CreateNoBuildArea(at, 4.0f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The logs belong to the fixture and the cases share one world, so the entries of the case
        // before are dropped.
        events.clear();
        recreated.clear();
        CGdEntity* entity = c.make();
        // Taken now because the first Apply deletes the entity, after which its pointer must not
        // be used.
        const CGdEntityRef oldRef = entity->GetRef();

        CEdUndoRedoEntity entry("Undo place");
        entry.AddEntity(entity, CEdUndoRedoEntity::ePlaced);
        ASSERT_EQ(entry.GetRecords().size(), 1u);
        // A copy, not a reference: Apply changes the kind inside the entry's own record, and the
        // values of the start are still needed for the comparison below.
        const SEntityInfo before = entry.GetRecords()[0];
        // Capturing the entity gives it an editor id, which is the link to it once its reference
        // is gone.
        EXPECT_EQ(CEdID::GetInstance().FindEntity(oldRef), before.EditorID);

        entry.Apply();
        EXPECT_EQ(Admin().GetEntityByRef(oldRef), nullptr);
        // The kind flips with each Apply. A placed record deletes and becomes removed, and a
        // removed record builds and becomes placed, so one entry serves both undo and redo.
        EXPECT_EQ(entry.GetRecords()[0].Kind, uint32_t(CEdUndoRedoEntity::eRemoved));
        EXPECT_EQ(events, (std::vector<std::string>{"deleting " + std::to_string(oldRef.Category), "deleted"}));
        EXPECT_EQ(entry.GetLabel(), "Redo place");

        entry.Apply();
        CGdEntity* again = EntityOf(before.EditorID);
        ASSERT_NE(again, nullptr);
        // The rebuilt entity is a new one with a new reference; it is the editor id that carries
        // on.
        EXPECT_NE(again->GetRef(), oldRef);
        EXPECT_EQ(again->GetCategory(), oldRef.Category);
        EXPECT_EQ(recreated, std::vector<CGdEntity*>{again});
        EXPECT_EQ(entry.GetRecords()[0].Kind, uint32_t(CEdUndoRedoEntity::ePlaced));
        // Compares the complete record, so a value that is captured but not restored fails here.
        EXPECT_TRUE(Snapshot(*again, before) == before);
        EXPECT_EQ(entry.GetLabel(), "Undo place");
    }
    // Checked once after the loop, so a report from any of the cases would show.
    EXPECT_TRUE(Reports().empty());
}

TEST_F(EntityUndoTest, RecreatedValuesThatTheWorldWouldOtherwiseLose) {
    // The deposit keeps what was mined, the object its portal texts and lever state.
    CGdObjectResource* ore = CreateResource(kRichOre, CMatVector3(5.0f, 0.0f, 5.0f), 0.0f, 40, 100, 3);
    CGdObject* gate = Gate(CMatVector3(8.0f, 0.0f, 8.0f));
    AspectOf<CGdAspectLever>(*gate, CGdAspect::TYPE_LEVER)->SetSwitchState(1);
    CEdUndoRedoEntity entry("Undo delete");
    // Both captures come before the deletes, since a snapshot is read from the living entity.
    entry.AddEntity(ore, CEdUndoRedoEntity::eRemoved);
    entry.AddEntity(gate, CEdUndoRedoEntity::eRemoved);
    const uint32_t oreId = entry.GetRecords()[0].EditorID, gateId = entry.GetRecords()[1].EditorID;
    delete ore;
    delete gate;

    entry.Apply();
    auto* newOre = dynamic_cast<CGdObjectResource*>(EntityOf(oreId));
    ASSERT_NE(newOre, nullptr);
    // The table gives this ore 100, so a deposit built from the table alone would be full again.
    // The 60 already mined must stay gone.
    EXPECT_EQ(newOre->GetResourceAmountCurrent(), 40);
    EXPECT_EQ(newOre->GetResourceAmountMax(), 100);
    CGdEntity* newGate = EntityOf(gateId);
    ASSERT_NE(newGate, nullptr);
    const auto* portal = AspectOf<CGdAspectPortal>(*newGate, CGdAspect::TYPE_PORTAL);
    EXPECT_EQ(portal->GetUIString(), "ui_gate");
    EXPECT_EQ(portal->GetTargetMap(), "map2");
    EXPECT_EQ(portal->GetTargetPoint(), "entry1");
    // Rebuilding must not leave the portal disabled when it was enabled at the time of the
    // capture.
    EXPECT_EQ(portal->GetDisableCounter(), 0u);
    EXPECT_EQ(AspectOf<CGdAspectLever>(*newGate, CGdAspect::TYPE_LEVER)->GetSwitchState(), 1);
    EXPECT_EQ(entry.GetLabel(), "Redo delete");
}

// An Apply writes the stored values to the entity and keeps the ones it replaced. The level goes
// 5, 3, 5 over two calls, and the entity itself stays the same object.
TEST_F(EntityUndoTest, AModificationExchangesItsValuesOnEveryApply) {
    CGdFigure* figure = MerchantFigure();
    CEdUndoRedoEntity entry("Undo change");
    entry.AddEntity(figure, CEdUndoRedoEntity::eModified);
    figure->SetLevel(5);
    figure->RemoveAspect(CGdAspect::TYPE_MERCHANT);
    figure->SetPosition(CMatVector3(30.0f, 0.0f, 40.0f));
    // A second capture of the changed figure keeps the first snapshot.
    entry.AddEntity(figure, CEdUndoRedoEntity::eModified);
    // Had the second capture replaced the first, level 5 would be stored and the undo would change
    // nothing.
    ASSERT_EQ(entry.GetRecords().size(), 1u);

    entry.Apply();
    EXPECT_EQ(figure->GetLevel(), 3);
    // The merchant was removed after the capture, so the undo has to build the aspect anew with
    // its price factor, disabled state and items.
    const auto* merchant = AspectOf<CGdAspectMerchant>(*figure, CGdAspect::TYPE_MERCHANT);
    ASSERT_NE(merchant, nullptr);
    EXPECT_EQ(merchant->GetPriceFactor(), 1.5f);
    EXPECT_EQ(merchant->GetEnabled(), 0);
    EXPECT_EQ(merchant->GetItemList().size(), 2u);
    // 10 is where the figure stood before it was moved to 30.
    EXPECT_EQ(figure->GetWorldPosition().x, 10.0f);
    EXPECT_EQ(undone, std::vector<CGdEntityPositioned*>{figure});

    entry.Apply();
    EXPECT_EQ(figure->GetLevel(), 5);
    EXPECT_FALSE(figure->HasAspect(CGdAspect::TYPE_MERCHANT));
    EXPECT_EQ(figure->GetWorldPosition().x, 30.0f);
    // One signal for each Apply, undo and redo alike.
    EXPECT_EQ(undone.size(), 2u);
    // Modifications neither delete nor create.
    EXPECT_TRUE(recreated.empty());
    EXPECT_TRUE(events.empty());
}

// Disabling is counted, so restoring a portal must compare the states first: a needless call to
// enable or disable would shift the counter.
TEST_F(EntityUndoTest, AMoveLeavesAnEnabledPortalAloneAndBringsEditedTextsBack) {
    CGdObject* gate = Gate(CMatVector3(8.0f, 0.0f, 8.0f));
    auto* portal = AspectOf<CGdAspectPortal>(*gate, CGdAspect::TYPE_PORTAL);
    CEdUndoRedoEntity move("Undo move");
    move.AddEntity(gate, CEdUndoRedoEntity::eModified);
    gate->SetPosition(CMatVector3(12.0f, 0.0f, 8.0f));
    move.Apply();
    // The portal was enabled before and after the move, so the counter has to stay at 0.
    EXPECT_EQ(portal->GetDisableCounter(), 0u);
    EXPECT_EQ(gate->GetWorldPosition().x, 8.0f);

    CEdUndoRedoEntity edit("Undo portal");
    edit.AddEntity(gate, CEdUndoRedoEntity::eModified);
    portal->SetTargetMap("elsewhere");
    portal->Disable();
    edit.Apply();
    EXPECT_EQ(portal->GetTargetMap(), "map2");
    EXPECT_TRUE(portal->IsEnabled());
    // The redo brings back the edited state with exactly one disable.
    edit.Apply();
    EXPECT_EQ(portal->GetTargetMap(), "elsewhere");
    EXPECT_EQ(portal->GetDisableCounter(), 1u);
    edit.Apply();
    // Stored disabled and already disabled: left alone, not disabled once more.
    portal->Disable();
    // The last Apply left the disabled state stored, and the portal was just disabled by hand.
    // Disabling it again would raise the counter to 2.
    edit.Apply();
    EXPECT_EQ(portal->GetDisableCounter(), 1u);
}

// A type change is a removal and a placement in one entry. The event order is the same in both
// directions: the entity present is deleted before the other is built, so the two do not stand in
// the world together.
TEST_F(EntityUndoTest, ATypeChangeWithTheReverseFlagDeletesTheNewEntityFirst) {
    CGdFigure* old = NewFigure(kWarriorUnit, 2);
    CEdUndoRedoEntity entry("Undo change type");
    entry.AddEntity(old, CEdUndoRedoEntity::eRemoved);
    delete old;
    CGdFigure* replacement = NewFigure(kNpcUnit, 1);
    entry.AddEntity(replacement, CEdUndoRedoEntity::ePlaced);
    // With the flag set, the undo works on the second record before the first. The redo goes the
    // other way round, and so again deletes before it builds.
    entry.SetFlag(1);
    const uint32_t oldId = entry.GetRecords()[0].EditorID, newId = entry.GetRecords()[1].EditorID;
    ASSERT_NE(oldId, newId);

    entry.Apply();
    EXPECT_EQ(events, (std::vector<std::string>{"deleting 1", "deleted", "recreated 1"}));
    EXPECT_EQ(EntityOf(newId), nullptr);
    auto* back = dynamic_cast<CGdFigure*>(EntityOf(oldId));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetUnitID(), CResUnitID(kWarriorUnit, 2));

    events.clear();
    entry.Apply();
    EXPECT_EQ(events, (std::vector<std::string>{"deleting 1", "deleted", "recreated 1"}));
    EXPECT_EQ(EntityOf(oldId), nullptr);
    auto* redone = dynamic_cast<CGdFigure*>(EntityOf(newId));
    ASSERT_NE(redone, nullptr);
    EXPECT_EQ(redone->GetUnitID(), CResUnitID(kNpcUnit, 1));
}

// Entries listen for withdrawn editor ids. Taking away the id of a empties the first entry, while
// the second keeps its record of b.
TEST_F(EntityUndoTest, AWithdrawnEditorIdDropsItsRecordsFromEveryEntry) {
    CGdFigure* a = NewFigure(kWarriorUnit, 2);
    CGdFigure* b = NewFigure(kWarriorUnit, 2);
    CEdUndoRedoEntity first("Undo a"), second("Undo b");
    first.AddEntity(a, CEdUndoRedoEntity::eModified);
    second.AddEntity(a, CEdUndoRedoEntity::eModified);
    second.AddEntity(b, CEdUndoRedoEntity::eModified);
    const uint32_t idA = first.GetRecords()[0].EditorID;
    {
        // An entry that is gone no longer listens.
        CEdUndoRedoEntity brief("Undo brief");
        brief.AddEntity(a, CEdUndoRedoEntity::eModified);
    }
    // The short-lived entry above also held a record with this id. It must have signed off in its
    // destructor, or this call would reach a destroyed object.
    CEdID::GetInstance().Remove(idA);
    EXPECT_FALSE(first.HasChanges());
    ASSERT_EQ(second.GetRecords().size(), 1u);
    EXPECT_NE(second.GetRecords()[0].EditorID, idA);
    EXPECT_TRUE(second.HasChanges());
}

TEST_F(EntityUndoTest, APlacementWhoseEntityIsGoneTurnsIntoARemovalQuietly) {
    CGdFigure* figure = NewFigure(kWarriorUnit, 2);
    CEdUndoRedoEntity entry("Undo place");
    entry.AddEntity(figure, CEdUndoRedoEntity::ePlaced);
    // The figure is deleted past the entry, so its editor id remains while the entity behind it is
    // gone.
    delete figure;
    entry.Apply();
    // There is nothing left to delete, yet the record still flips, so that the next Apply can
    // build the figure.
    EXPECT_EQ(entry.GetRecords()[0].Kind, uint32_t(CEdUndoRedoEntity::eRemoved));
    EXPECT_TRUE(events.empty());
    // A changed entity that vanished is passed over without a report.
    CGdFigure* other = NewFigure(kWarriorUnit, 2);
    CEdUndoRedoEntity change("Undo change");
    change.AddEntity(other, CEdUndoRedoEntity::eModified);
    delete other;
    // A modification has nothing to exchange values with here, so it sends no signal and reports
    // nothing.
    change.Apply();
    EXPECT_TRUE(undone.empty());
    EXPECT_TRUE(Reports().empty());
}

TEST_F(EntityUndoTest, RecordsItCannotFollowAreReportedAndTheRestIsApplied) {
    // A player is not one of the kinds the entry builds.
    CGdPlayer* player = NewPlayer(2);
    CGdFigure* figure = NewFigure(kWarriorUnit, 2);
    CEdUndoRedoEntity entry("Undo delete");
    entry.AddEntity(player, CEdUndoRedoEntity::eRemoved);
    entry.AddEntity(figure, CEdUndoRedoEntity::eRemoved);
    const uint32_t figureId = entry.GetRecords()[1].EditorID;
    delete player;
    delete figure;
    entry.Apply();
    // One report for the player, and the loop goes on: the figure in the second record is still
    // rebuilt.
    EXPECT_EQ(Reports(), std::vector<std::string>{kUnsupported});
    EXPECT_NE(EntityOf(figureId), nullptr);

    // A record whose editor id vanished behind the entry's back.
    CGdFigure* lost = NewFigure(kWarriorUnit, 2);
    // Covers each record kind with the same living figure. The editor id is removed in every
    // round, so the next capture has to give the figure one again.
    for (uint32_t kind : {CEdUndoRedoEntity::ePlaced, CEdUndoRedoEntity::eRemoved, CEdUndoRedoEntity::eModified}) {
        SCOPED_TRACE(kind);
        CEdUndoRedoEntity orphan("Undo orphan");
        orphan.AddEntity(lost, kind);
        // The entry must stop listening first. Otherwise removing the id would drop its record, as
        // in the test of withdrawn ids, and Apply would find nothing to report.
        CEdID::GetInstance().RemoveListener(&orphan);
        CEdID::GetInstance().Remove(orphan.GetRecords()[0].EditorID);
        orphan.Apply();
        EXPECT_EQ(Reports(), std::vector<std::string>{kLost});
        // A record that could not be followed keeps its kind, unlike a placement whose entity has
        // gone but whose id is still known.
        EXPECT_EQ(orphan.GetRecords()[0].Kind, kind);
    }
}

TEST_F(EntityUndoTest, AWaterWhoseBasinLeaksIsReportedEveryOtherApply) {
    CGdWater* water = BasinWater();
    CEdUndoRedoEntity entry("Undo delete");
    entry.AddEntity(water, CEdUndoRedoEntity::eRemoved);
    const uint32_t id = entry.GetRecords()[0].EditorID;
    delete water;
    // Opens one of the four walls, so the water can no longer be held when it is to be rebuilt.
    Admin().GetWorld()->ClearWorldFlags(CMatVector2(11.0f, 10.0f), CGdWorld::FLAG_WATER_BLOCK);

    entry.Apply();
    // One failure gives two reports: first that the water could not be created, then the general
    // one for a record that produced no entity.
    EXPECT_EQ(Reports(), (std::vector<std::string>{kNoWater, kUnsupported}));
    EXPECT_EQ(EntityOf(id), nullptr);
    // The failed rebuild has still flipped the record to placed. This Apply therefore looks for an
    // entity to delete, finds none and quietly flips back to removed, and the third Apply fails
    // again.
    entry.Apply();
    EXPECT_TRUE(Reports().empty());
    entry.Apply();
    EXPECT_EQ(Reports(), (std::vector<std::string>{kNoWater, kUnsupported}));

    // Walled in again, it comes back under its id.
    Admin().GetWorld()->SetWorldFlags(CMatVector2(11.0f, 10.0f), CGdWorld::FLAG_WATER_BLOCK);
    entry.Apply();
    // Two calls are needed. The failed third Apply left the record as placed, so the first call
    // turns it back to removed and the second builds the water.
    entry.Apply();
    EXPECT_TRUE(Reports().empty());
    ASSERT_NE(dynamic_cast<CGdWater*>(EntityOf(id)), nullptr);
}

// The level of a water is not changed in place: undo and redo replace the entity and bind the
// editor id to the new one.
TEST_F(EntityUndoTest, AChangedWaterIsBuiltAgainFromTheOtherValues) {
    CGdWater* water = BasinWater();
    CEdUndoRedoEntity entry("Undo water");
    entry.AddEntity(water, CEdUndoRedoEntity::eModified);
    const uint32_t id = entry.GetRecords()[0].EditorID;
    // The height panel rebuilds a water with new values and binds the id to it.
    CGdWater::SWaterData data = water->GetData();
    data.Level = 0.5f;
    // Position and data are copied out before the old water is deleted.
    const CMatVector3 position = water->GetWorldPosition();
    delete water;
    auto* lower = new CGdWater(position, data, 5);
    Admin().AddEntity(lower);
    // Without this the id would still lead to the deleted water, and the entry could not find the
    // new one.
    CEdID::GetInstance().Set(id, lower->GetRef());

    entry.Apply();
    auto* restored = dynamic_cast<CGdWater*>(EntityOf(id));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetSurfaceLevel(), 1.0f);
    entry.Apply();
    EXPECT_EQ(dynamic_cast<CGdWater*>(EntityOf(id))->GetSurfaceLevel(), 0.5f);
    // Each exchange must remove the water it replaces, or the count would grow with every Apply.
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_WATER), 1u);
    EXPECT_TRUE(Reports().empty());

    // When the other values no longer fit the ground, the water stays as it is, and the next try may succeed.
    Admin().GetWorld()->ClearWorldFlags(CMatVector2(11.0f, 10.0f), CGdWorld::FLAG_WATER_BLOCK);
    // The water now has level 0.5 and the record holds 1.0. As the leak prevents the rebuild,
    // neither side may change.
    entry.Apply();
    EXPECT_EQ(Reports(), (std::vector<std::string>{kNoWater, kUnsupported}));
    auto* kept = dynamic_cast<CGdWater*>(EntityOf(id));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetSurfaceLevel(), 0.5f);
    Admin().GetWorld()->SetWorldFlags(CMatVector2(11.0f, 10.0f), CGdWorld::FLAG_WATER_BLOCK);
    // One Apply is enough here, because a failed modification does not flip its kind as a failed
    // removal does.
    entry.Apply();
    EXPECT_EQ(dynamic_cast<CGdWater*>(EntityOf(id))->GetSurfaceLevel(), 1.0f);
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_WATER), 1u);
}

// A kit is known by its tag, and its members refer to it by that tag. Undoing the rename has to go
// through the tag table so that the member's aspect is renamed as well.
TEST_F(EntityUndoTest, AKitRenameIsUndoneThroughTheTagTableAndItsMembersFollow) {
    CGdPlayerKit* kit = CreatePlayerKit("pk_a");
    kit->AddGood(1, 10);
    CGdFigure* member = NewFigure(kWarriorUnit, 2);
    new CGdAspectPlayerKit(*member, "pk_a");
    // Reads the aspect afresh at each call, so the check does not hold on to a pointer across an
    // Apply.
    const auto kitOf = [](const CGdEntity& entity) {
        return AspectOf<CGdAspectPlayerKit>(entity, CGdAspect::TYPE_PLAYER_KIT)->GetPlayerKit();
    };
    CEdUndoRedoEntity entry("Undo kit");
    entry.SetFlag(1);
    entry.AddEntity(kit, CEdUndoRedoEntity::eModified);
    Admin().RenameTag("pk_a", "pk_b");
    kit->AddGood(2, 5);
    kit->SetActive(0);

    entry.Apply();
    // Compared with the pointer from the start: the kit is altered in place and not built again.
    EXPECT_EQ(Admin().GetEntityByTag("pk_a"), kit);
    EXPECT_EQ(kitOf(*member), "pk_a");
    EXPECT_EQ(kit->GetGoods(), (std::vector<CGdPlayerKit::SGood>{{1, 10}}));
    EXPECT_EQ(kit->GetActive(), 1u);
    // No position, so nobody hears of properties undone.
    EXPECT_TRUE(undone.empty());

    entry.Apply();
    EXPECT_EQ(Admin().GetEntityByTag("pk_b"), kit);
    EXPECT_EQ(kitOf(*member), "pk_b");
    // The redo brings back the second good, which the undo had taken out and stored.
    EXPECT_EQ(kit->GetGoods(), (std::vector<CGdPlayerKit::SGood>{{1, 10}, {2, 5}}));
}

TEST_F(EntityUndoTest, ZoneShapesAndTagsAreExchanged) {
    CGdEntityScriptZone* box = CreateScriptZone(CMatVector3(5.0f, 0.0f, 5.0f), CEdUndoRedoEntity::ZoneBox(4.0f, 2.0f));
    // ZoneBox takes full sizes, centred on the zone: 4 by 2 gives x from -2 to 2 and z from -1 to
    // 1. The height runs from 0.001 to 5.
    EXPECT_EQ(box->GetLocalBox(), CGeoAABox(-2.0f, 0.001f, -1.0f, 2.0f, 5.0f, 1.0f));
    CGdEntityAreaNoBuild* area = CreateNoBuildArea(CMatVector3(9.0f, 0.0f, 9.0f), 4.0f);
    new CGdAspectNPCTag(*area, "keep_out");
    CEdUndoRedoEntity entry("Undo change");
    entry.AddEntity(box, CEdUndoRedoEntity::eModified);
    entry.AddEntity(area, CEdUndoRedoEntity::eModified);
    box->SetBox(CMatVector3(-5.0f, 0.001f, -5.0f), CMatVector3(5.0f, 5.0f, 5.0f));
    // One zone gains a tag and the other loses one, so the undo has to remove an aspect here and
    // create one there.
    new CGdAspectNPCTag(*box, "zone1");
    area->SetRadius(8.0f);
    area->RemoveAspect(CGdAspect::TYPE_NPC_TAG);

    entry.Apply();
    EXPECT_EQ(box->GetLocalBox(), CGeoAABox(-2.0f, 0.001f, -1.0f, 2.0f, 5.0f, 1.0f));
    EXPECT_FALSE(box->HasAspect(CGdAspect::TYPE_NPC_TAG));
    EXPECT_EQ(area->GetRadius(), 4.0f);
    // The lookup by tag shows that the restored aspect is registered again, not merely attached to
    // the area.
    EXPECT_EQ(Admin().GetEntityByTag("keep_out"), area);
    entry.Apply();
    EXPECT_EQ(box->GetLocalBox(), CGeoAABox(-5.0f, 0.001f, -5.0f, 5.0f, 5.0f, 5.0f));
    EXPECT_EQ(Admin().GetEntityByTag("zone1"), box);
    EXPECT_EQ(area->GetRadius(), 8.0f);
    // After the redo the tag must be gone from the table too, and not lead to the area any more.
    EXPECT_EQ(Admin().GetEntityByTag("keep_out"), nullptr);
}

// Changes level, team, flags, worker amount and upgrades after the capture, then checks that one
// entry swaps them together in both directions.
TEST_F(EntityUndoTest, ABuildingsLevelFlagsSpawnAndUpgradesAreExchanged) {
    CGdBuilding* building =
        CreateBuilding(CMatVector3(20.0f, 0.0f, 30.0f), 0.0f, kUndoHeadquarters, false, 1, 0, true, 2);
    auto* spawn = AspectOf<CGdAspectInitialWorkerSpawn>(*building, CGdAspect::TYPE_INITIAL_WORKER_SPAWN);
    Upgrades(*building).DoCmdBuildingUpgrade(kUpgradeA);
    CEdUndoRedoEntity entry("Undo change");
    entry.AddEntity(building, CEdUndoRedoEntity::eModified);
    // The record lists the ids of the upgrades present at the capture, here just A.
    EXPECT_EQ(entry.GetRecords()[0].Upgrades, std::vector<uint32_t>{kUpgradeA});
    building->SetLevel(4);
    building->SetTeam(3);
    building->SetFlag(CGdBuilding::FLAG_FLATTEN);
    spawn->SetWorkerAmount(9);
    // A is exchanged for B, so the undo has to take one upgrade away and add the other.
    Upgrades(*building).RemoveUpgrade(kUpgradeA);
    Upgrades(*building).DoCmdBuildingUpgrade(kUpgradeB);

    entry.Apply();
    EXPECT_EQ(building->GetLevel(), 1);
    EXPECT_EQ(building->GetTeam(), 2);
    // The flag was not set at the capture, so restoring the flags has to clear bits as well as set
    // them.
    EXPECT_EQ(building->GetFlags() & CGdBuilding::FLAG_FLATTEN, 0);
    // The amount was left alone before the capture, so the default is what the undo must bring
    // back.
    EXPECT_EQ(spawn->GetWorkerAmount(), CGdAspectInitialWorkerSpawn::kDefaultAmount);
    EXPECT_EQ(Upgrades(*building).GetUpgrades(), (std::map<uint32_t, int32_t>{{kUpgradeA, 1}}));
    entry.Apply();
    EXPECT_EQ(building->GetLevel(), 4);
    EXPECT_EQ(building->GetTeam(), 3);
    EXPECT_NE(building->GetFlags() & CGdBuilding::FLAG_FLATTEN, 0);
    EXPECT_EQ(spawn->GetWorkerAmount(), 9);
    EXPECT_EQ(Upgrades(*building).GetUpgrades(), (std::map<uint32_t, int32_t>{{kUpgradeB, 1}}));
}
