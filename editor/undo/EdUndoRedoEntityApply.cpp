// Building entities again from their records and exchanging the values of changed ones.
#include "EdUndoRedoEntity.h"

#include "BaseAssert.h"
#include "EdCreateWater.h"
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
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdObject.h"
#include "GdObjectResource.h"
#include "GdPlayerKit.h"
#include "GdPortalPoint.h"
#include "GdScriptGroup.h"
#include "ResMain.h"
#include "ResResource.h"
#include "ResUnitNPC.h"
#include "ResUnitRTS.h"
#include "SignalHandler.h"

namespace {
using SEntityInfo = CEdUndoRedoEntity::SEntityInfo;

// Gives null when the entity has no aspect of that type or the aspect is of another class, because
// dynamic_cast passes a null pointer through. Callers therefore test the result before using it.
template <typename T>
T* ApplyAspectOf(const CGdEntity& entity, int32_t type) {
    return dynamic_cast<T*>(entity.GetAspect(type));
}

// File, line and function are fixed text, so the message names the same place whether
// UndoRemoveWater or UndoRemoveEntity raises it.
void ReportUnsupported() {
    AssertFailedMsg(".\\EdUndoRedoEntity.cpp", 502, "CEdUndoRedoEntity::UndoRemoveEntity",
                    "unsupported entity type in undo/redo queue.");
}

// Only the function and the line vary here; each caller passes its own name and a literal number.
void ReportLostReference(const char* function, int line) {
    AssertFailedMsg(".\\EdUndoRedoEntity.cpp", line, function, "Reference to the GdId somehow got lost.");
}

CGdEntityMusicZone::SMusicSet MusicSetOf(const std::array<std::string, 4>& texts) {
    return {texts[0], texts[1], texts[2], texts[3]};
}

// The merchant's presence and values become the record's.
void WriteMerchant(CGdEntity& figure, const SEntityInfo& info) {
    auto* merchant = ApplyAspectOf<CGdAspectMerchant>(figure, CGdAspect::TYPE_MERCHANT);
    // A record without a merchant ends here, so the price factor and items below are written only
    // when the figure is to have one.
    if (info.Merchant == 0) {
        if (merchant) figure.RemoveAspect(CGdAspect::TYPE_MERCHANT);
        return;
    }
    // An existing aspect is reused and overwritten. A missing one is created on the figure first,
    // so both cases go through the same writes below.
    if (!merchant) merchant = new CGdAspectMerchant(figure);
    if (info.MerchantEnabled != 0)
        merchant->Enable();
    else
        merchant->Disable();
    merchant->SetPriceFactor(info.PriceFactor);
    while (!merchant->GetItemList().empty()) merchant->RemoveItemAt(0);
    // The old items were removed by the loop above, so the list ends up with exactly the record's
    // items, in the record's order. Without that removal each undo and redo would append them
    // again.
    for (const CResItemSlot& item : info.MerchantItems) merchant->AddItem(item);
}

// Roaming is plain presence or absence, so only a mismatch causes work: record 1 and no aspect
// creates one, record 0 and an aspect removes it, and equal states change nothing.
void WriteRoam(CGdEntity& figure, const SEntityInfo& info) {
    const bool roams = figure.HasAspect(CGdAspect::TYPE_ROAM);
    if (info.Roaming != 0 && !roams) new CGdAspectRoam(figure);
    if (info.Roaming == 0 && roams) figure.RemoveAspect(CGdAspect::TYPE_ROAM);
}

// The tag, kit and loot aspects become the record's: a differing aspect is replaced, an empty text or list
// leaves none.
void WriteTagKitLoot(CGdEntity& entity, const SEntityInfo& info, bool withTag) {
    // False for entities whose tag is set another way: script groups and player kits get it on
    // creation, and an existing kit is renamed in UndoModifyEntity.
    if (withTag) {
        const auto* tag = ApplyAspectOf<CGdAspectNPCTag>(entity, CGdAspect::TYPE_NPC_TAG);
        // An equal tag is left alone. Going from "a" to "b" removes the old aspect and creates a
        // new one, from "a" to empty only removes, and from no aspect to empty enters the branch
        // but does nothing.
        if (!tag || tag->GetNPCTag() != info.Tag) {
            if (tag) entity.RemoveAspect(CGdAspect::TYPE_NPC_TAG);
            if (!info.Tag.empty()) new CGdAspectNPCTag(entity, info.Tag);
        }
    }
    const auto* kit = ApplyAspectOf<CGdAspectPlayerKit>(entity, CGdAspect::TYPE_PLAYER_KIT);
    // Same cases as for the tag: equal text keeps the aspect, different text replaces it, empty
    // text leaves the entity without one.
    if (!kit || kit->GetPlayerKit() != info.PlayerKit) {
        if (kit) entity.RemoveAspect(CGdAspect::TYPE_PLAYER_KIT);
        if (!info.PlayerKit.empty()) new CGdAspectPlayerKit(entity, info.PlayerKit);
    }
    // Loot is not compared with the record. The aspect is dropped and rebuilt each time, which
    // also keeps old entries from mixing with the stored ones.
    if (entity.HasAspect(CGdAspect::TYPE_LOOT)) entity.RemoveAspect(CGdAspect::TYPE_LOOT);
    if (!info.Loot.empty()) {
        auto* loot = new CGdAspectLoot(entity);
        for (const CGdLootEntry& slot : info.Loot) loot->AddLootEntry(slot);
    }
}

// Sets the extent only, from the radius for a sphere or from the two sizes for a box. The position
// is written separately by WriteRotationAndPosition.
void WriteZoneShape(CGdEntityZone& zone, const SEntityInfo& info) {
    if (info.Sphere != 0) {
        zone.SetRadius(info.Radius);
    } else {
        const CGeoAABox box = CEdUndoRedoEntity::ZoneBox(info.SizeX, info.SizeZ);
        zone.SetBox(box.min, box.max);
    }
}

void WriteMusic(CGdEntityMusicZone& zone, const SEntityInfo& info) {
    // The record holds two sets of four texts each, and the index in the record is the set number
    // in the zone.
    for (uint32_t set = 0; set < 2; ++set) zone.SetMusicSet(set, MusicSetOf(info.MusicSets[set]));
    zone.SetProbability(info.AlternativeChance);
    zone.SetTime(info.MusicStart, info.MusicEnd);
}

void WriteKitEntries(CGdPlayerKit& kit, const SEntityInfo& info) {
    kit.SetActive(info.KitActive);
    // Copied before the loop, so that removing goods from the kit cannot disturb the list being
    // walked.
    const std::vector<CGdPlayerKit::SGood> current = kit.GetGoods();
    for (const CGdPlayerKit::SGood& good : current) kit.RemoveGood(good.Type);
    // Goods are added after all current ones are gone. A kit with types 3 and 7 and a record
    // holding only 7 with value 5 loses both, then gets 7 back with 5.
    for (const CEdUndoRedoEntity::SKitEntry& entry : info.KitEntries) kit.AddGood(entry.ID, entry.Value);
}

// Shared by rebuilding and by value exchange, so it sets or clears both flags explicitly and does
// not rely on the state a new building starts with.
void WriteBuildingValues(CGdBuilding& building, const SEntityInfo& info) {
    if (info.BuildingFlag4 != 0)
        building.SetFlag(CGdBuilding::FLAG_FLATTEN);
    else
        building.ClearFlag(CGdBuilding::FLAG_FLATTEN);
    if (info.BuildingFlag8 != 0)
        building.SetFlag(CGdBuilding::FLAG_DECAL_DISABLED);
    else
        building.ClearFlag(CGdBuilding::FLAG_DECAL_DISABLED);
    // The worker amount is written only where the building already has this aspect; none is
    // created for it here. The same holds for the upgrades below.
    if (auto* spawn =
            ApplyAspectOf<CGdAspectInitialWorkerSpawn>(building, CGdAspect::TYPE_INITIAL_WORKER_SPAWN))
        spawn->SetWorkerAmount(info.WorkerSpawn);
    // The current upgrades go, the stored ones are started (in the editor they are finished at once).
    if (auto* upgrades =
            ApplyAspectOf<CGdAspectBuildingUpgrade>(building, CGdAspect::TYPE_BUILDING_UPGRADE)) {
        // The ids are gathered first because RemoveUpgrade changes the container that GetUpgrades
        // shows, which must not happen while it is being iterated.
        std::vector<uint32_t> current;
        for (const auto& [id, status] : upgrades->GetUpgrades()) current.push_back(id);
        for (uint32_t id : current) upgrades->RemoveUpgrade(id);
        for (uint32_t id : info.Upgrades) upgrades->DoCmdBuildingUpgrade(id);
    }
}

// Builds and registers the entity the record describes; null for a category the entry cannot build.
CGdEntity* CreateFromRecord(uint32_t category, const SEntityInfo& info) {
    const CResMain& db = CResMain::GetInstance();
    switch (category) {
        case CGdEntity::CATEGORY_FIGURE: {
            // FlagA depends on the category: for a figure, nonzero takes the unit from the RTS
            // table and zero from the NPC table. The casts give both branches the common base type
            // that the conditional needs.
            const CResUnitBase& unit = info.FlagA != 0 ? static_cast<const CResUnitBase&>(db.UnitGetRTS(info.Type))
                                                       : static_cast<const CResUnitBase&>(db.UnitGetNPC(info.Type));
            // No angle from the record is passed here. UndoRemoveEntity writes pitch, angle and
            // roll once the figure exists.
            CGdFigure* figure = CGdFigure::CreateAndRegister(info.Position, 0, unit, CGdFigure::TASK_EDITOR,
                                                             info.PlayerNumber, 0);
            figure->SetLevel(info.Level);
            figure->SetTeam(info.PlayerNumber);
            WriteRoam(*figure, info);
            WriteMerchant(*figure, info);
            return figure;
        }
        case CGdEntity::CATEGORY_BUILDING: {
            // For a building FlagA is passed on inverted: a stored 0 becomes true and any other
            // value false.
            CGdBuilding* building = CreateBuilding(info.Position, info.Angle, info.Type, info.FlagA == 0, info.Level,
                                                   0, true, info.PlayerNumber);
            WriteBuildingValues(*building, info);
            return building;
        }
        case CGdEntity::CATEGORY_OBJECT: {
            CGdObject* object = CreateObject(info.Type, info.Position, info.Angle);
            object->SetHeightDelta(info.HeightDelta);
            object->SetScale(info.Scale);
            return object;
        }
        case CGdEntity::CATEGORY_SCRIPT_GROUP: {
            auto* group = new CGdScriptGroup(info.Tag);
            // The group is made with plain new, so it has to be registered by hand; the other
            // cases go through a creating function.
            CGdIdAdministration::GetInstance().AddEntity(group);
            for (const std::string& tag : info.MemberTags) group->AddMember(tag);
            return group;
        }
        case CGdEntity::CATEGORY_RESOURCE_OBJECT: {
            const CResResource& record = db.ResourceGet(info.Type);
            // The deposit comes back with what was left of it, not full.
            CGdObjectResource* resource = CreateResource(info.Type, info.Position, info.Angle, info.ResourceAmount,
                                                         record.GetAmount(), record.GetKind());
            resource->SetHeightDelta(info.HeightDelta);
            return resource;
        }
        case CGdEntity::CATEGORY_PLAYER_KIT: {
            // The tag goes in on creation, which is why UndoRemoveEntity leaves it out when it
            // writes the aspects.
            CGdPlayerKit* kit = CreatePlayerKit(info.Tag);
            WriteKitEntries(*kit, info);
            return kit;
        }
        case CGdEntity::CATEGORY_ATMO_ZONE: {
            // Sphere picks the overload: a sphere carries radius and centre together, a box is
            // passed beside the position. The zone starts with an empty text, and sounds and
            // daytime follow.
            CGdEntityAtmoZone* zone = info.Sphere != 0
                                          ? CreateAtmoZone(CGeoSphere(info.Radius, info.Position), std::string())
                                          : CreateAtmoZone(info.Position, CEdUndoRedoEntity::ZoneBox(info.SizeX, info.SizeZ),
                                                           std::string());
            zone->SetSoundNames(info.AtmoDaySound, info.AtmoNightSound);
            zone->SetDaytime(info.StartTime, info.EndTime);
            return zone;
        }
        case CGdEntity::CATEGORY_MUSIC_ZONE: {
            CGdEntityMusicZone* zone =
                info.Sphere != 0 ? CreateMusicZone(CGeoSphere(info.Radius, info.Position), std::string(), std::string())
                                 : CreateMusicZone(info.Position, CEdUndoRedoEntity::ZoneBox(info.SizeX, info.SizeZ),
                                                   std::string(), std::string());
            // Both shapes are created with empty texts, so the zone has its stored music only
            // after this call.
            WriteMusic(*zone, info);
            return zone;
        }
        case CGdEntity::CATEGORY_PORTAL_POINT: {
            CGdPortalPoint* point = CreatePortalPoint(info.Position);
            point->SetName(info.PortalPointName, true);
            return point;
        }
        case CGdEntity::CATEGORY_DEFENSE_AREA: {
            CGdEntityAreaDefense* area = CreateDefenseArea(info.Position, info.Radius, info.DefenseName);
            area->SetPriority(int32_t(info.Priority));
            area->Tower = int32_t(info.Tower);
            area->Troupsize = info.TroupSize;
            return area;
        }
        case CGdEntity::CATEGORY_NO_BUILD_AREA:
            return CreateNoBuildArea(info.Position, info.Radius);
        case CGdEntity::CATEGORY_SCRIPT_ZONE:
            return info.Sphere != 0 ? CreateScriptZone(CGeoSphere(info.Radius, info.Position))
                                    : CreateScriptZone(info.Position, CEdUndoRedoEntity::ZoneBox(info.SizeX, info.SizeZ));
        // Water also ends up here if it is passed in, but UndoRemoveEntity sends it to
        // UndoRemoveWater beforehand. The caller reports the null.
        default:
            return nullptr;
    }
}

// The position is a separate parameter because the callers differ: a rebuilt entity keeps the one
// it was created at, a changed one takes the record's.
void WriteRotationAndPosition(CGdEntityPositioned& entity, const SEntityInfo& info, const CMatVector3& position) {
    entity.SetPitch(info.Pitch);
    entity.SetAngle(info.Angle);
    entity.SetRoll(info.Roll);
    entity.SetPosition(position);
}
}  // namespace

// Each block works only on an aspect the object already has. Nothing is created or removed here,
// so values in the record for an absent aspect have no effect.
void CEdUndoRedoEntity::WriteObjectAspects(CGdEntity& object, const SEntityInfo& info) {
    if (auto* portal = ApplyAspectOf<CGdAspectPortal>(object, CGdAspect::TYPE_PORTAL)) {
        // Each text is compared first, so a setter runs only for a value that really differs.
        if (portal->GetUIString() != info.PortalUIString) portal->SetUIString(info.PortalUIString);
        if (portal->GetTargetMap() != info.PortalTargetMap) portal->SetTargetMap(info.PortalTargetMap);
        if (portal->GetTargetPoint() != info.PortalTargetPoint) portal->SetTargetPoint(info.PortalTargetPoint);
        // One call either way: the counter nests, and the stored state only says enabled or not.
        if (info.PortalEnabled != 0 && !portal->IsEnabled()) portal->Enable();
        if (info.PortalEnabled == 0 && portal->IsEnabled()) portal->Disable();
    }
    if (auto* lever = ApplyAspectOf<CGdAspectLever>(object, CGdAspect::TYPE_LEVER)) {
        lever->SetSwitchState(int32_t(info.LeverSwitchState));
        if (info.LeverEnabled != 0)
            lever->Enable();
        else
            lever->Disable();
    }
    if (auto* stone = ApplyAspectOf<CGdAspectTravelStone>(object, CGdAspect::TYPE_TRAVEL_STONE)) {
        if (stone->GetUITagHeader() != info.TravelStoneHeader) stone->SetUITagHeader(info.TravelStoneHeader);
        if (stone->GetUITag() != info.TravelStoneTag) stone->SetUITag(info.TravelStoneTag);
        if (stone->GetTargetMap() != info.TravelStoneTarget) stone->SetTargetMap(info.TravelStoneTarget);
    }
}

// Returns null when the water does not fit any more or cannot be created. Both failures are
// reported here, so callers must not report them again.
CGdWater* CEdUndoRedoEntity::UndoRemoveWater(const SEntityInfo& info) {
    CGdWater* water = nullptr;
    // The fit is tested before anything is created, with the same position, level and value that
    // CreateWater then uses.
    if (WaterFitsAgain(info.Position, info.WaterData.Level, info.WaterValue))
        water = CreateWater(info.Position, info.WaterData, uint8_t(info.WaterValue));
    if (!water) {
        AssertFailedMsg(".\\EdUndoRedoEntity.cpp", 566, "CEdUndoRedoEntity::UndoRemoveWater",
                        "couldn't create new water object in undo/redo");
        ReportUnsupported();
    }
    return water;
}

// Brings a removed entity back: the editor ID gives the category, the record gives the values, and
// the ID is then bound to the new entity. If the reference is lost or nothing can be built, it
// reports that and returns with the ID binding unchanged.
void CEdUndoRedoEntity::UndoRemoveEntity(SEntityInfo& info) {
    CEdID& ids = CEdID::GetInstance();
    const CGdEntityRef* ref = ids.Find(info.EditorID);
    if (!ref) {
        ReportLostReference("CEdUndoRedoEntity::UndoRemoveEntity", 446);
        return;
    }
    // The reference is still needed although its entity is gone, since the category that selects
    // how to build is taken from it and not from the record.
    const uint32_t category = ref->Category;
    info.Kind = ePlaced;

    CGdEntity* entity = nullptr;
    if (category == CGdEntity::CATEGORY_WATER) {
        // Reported inside when it fails.
        entity = UndoRemoveWater(info);
        if (!entity) return;
    } else {
        entity = CreateFromRecord(category, info);
        if (!entity) {
            ReportUnsupported();
            return;
        }
    }

    if (auto* positioned = dynamic_cast<CGdEntityPositioned*>(entity)) {
        // Passing the entity's own world position leaves it where creation put it; only the
        // rotation comes from the record.
        WriteRotationAndPosition(*positioned, info, positioned->GetWorldPosition());
    }
    // Portal, lever and travel-stone values come back with the object.
    if (category == CGdEntity::CATEGORY_OBJECT) WriteObjectAspects(*entity, info);
    const bool named = category == CGdEntity::CATEGORY_SCRIPT_GROUP || category == CGdEntity::CATEGORY_PLAYER_KIT;
    WriteTagKitLoot(*entity, info, !named);

    // The new entity has a new reference. Other undo entries find it through the unchanged editor
    // ID, so without this line they would look up the removed one.
    ids.Set(info.EditorID, entity->GetRef());
    // Sent last, so that listeners meet an entity with its aspects in place and an editor ID that
    // already leads to it.
    CSignalHandler::GetInstance().EmitEntityRecreated(entity);
}

// Exchanges values instead of just writing them, so the same call serves undo and redo. With a
// figure at level 3 and a record of 5, the figure becomes 5 and the record 3; the next call turns
// that round.
void CEdUndoRedoEntity::UndoModifyEntity(SEntityInfo& info) {
    CEdID& ids = CEdID::GetInstance();
    const CGdEntityRef* ref = ids.Find(info.EditorID);
    if (!ref) {
        ReportLostReference("CEdUndoRedoEntity::UndoModifyEntity", 611);
        return;
    }
    CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    CGdEntity* entity = admin.GetEntityByRef(*ref);
    // The entity list and the selection have dropped a vanished entity already; nothing to exchange.
    if (!entity) return;

    SEntityInfo current;
    // Kind and ID are carried over by hand because the whole record is replaced by this one at the
    // end.
    current.Kind = info.Kind;
    current.EditorID = info.EditorID;
    // Must come before the first write, and before a water is deleted, since the old values can be
    // read only now.
    Capture(*entity, current);

    if (entity->GetCategory() == CGdEntity::CATEGORY_WATER) {
        // A water's area follows from its values: it is built again.
        delete entity;
        entity = UndoRemoveWater(info);
        if (!entity) {
            // It stood there a moment ago: it comes back as it was, and the record keeps its values for the
            // next try, so a failed exchange loses no water.
            CGdWater* previous = CreateWater(current.Position, current.WaterData, uint8_t(current.WaterValue));
            WriteRotationAndPosition(*previous, current, previous->GetWorldPosition());
            // CreateWater takes only position, water data and value, so rotation, tag, kit and
            // loot have to be put back separately.
            WriteTagKitLoot(*previous, current, true);
            ids.Set(info.EditorID, previous->GetRef());
            return;
        }
        // Rebinds the editor ID, because the rebuilt water is a different entity from the one
        // deleted above.
        ids.Set(info.EditorID, entity->GetRef());
    }

    // Cast only after the water branch, since a pointer taken earlier would still refer to the
    // deleted water.
    auto* positioned = dynamic_cast<CGdEntityPositioned*>(entity);
    if (positioned) WriteRotationAndPosition(*positioned, info, info.Position);

    switch (entity->GetCategory()) {
        case CGdEntity::CATEGORY_FIGURE:
            if (auto* figure = dynamic_cast<CGdFigure*>(entity)) {
                // Unit type and FlagA are not exchanged: they are used only when a figure is
                // created, and this one stays the same entity.
                figure->SetLevel(info.Level);
                figure->SetTeam(info.PlayerNumber);
                WriteRoam(*figure, info);
                WriteMerchant(*figure, info);
            }
            break;
        case CGdEntity::CATEGORY_BUILDING:
            if (auto* building = dynamic_cast<CGdBuilding*>(entity)) {
                building->SetLevel(info.Level);
                building->SetTeam(info.PlayerNumber);
                WriteBuildingValues(*building, info);
            }
            break;
        case CGdEntity::CATEGORY_OBJECT:
            if (auto* object = dynamic_cast<CGdObject*>(entity)) {
                object->SetHeightDelta(info.HeightDelta);
                object->SetScale(info.Scale);
                WriteObjectAspects(*object, info);
            }
            break;
        case CGdEntity::CATEGORY_SCRIPT_GROUP:
            if (auto* group = dynamic_cast<CGdScriptGroup*>(entity)) {
                // Emptied first, so that members added since the record was taken do not remain
                // beside the stored ones.
                group->ClearMembers();
                for (const std::string& tag : info.MemberTags) group->AddMember(tag);
            }
            break;
        case CGdEntity::CATEGORY_RESOURCE_OBJECT:
            if (auto* resource = dynamic_cast<CGdObjectResource*>(entity)) resource->SetHeightDelta(info.HeightDelta);
            break;
        case CGdEntity::CATEGORY_PLAYER_KIT:
            if (auto* kit = dynamic_cast<CGdPlayerKit*>(entity)) {
                const auto* tag = ApplyAspectOf<CGdAspectNPCTag>(*kit, CGdAspect::TYPE_NPC_TAG);
                // A kit's tag is renamed through the administration instead of having its aspect
                // replaced, which is why WriteTagKitLoot is told to skip the tag for kits below.
                if (tag && tag->GetNPCTag() != info.Tag) admin.RenameTag(tag->GetNPCTag(), info.Tag);
                WriteKitEntries(*kit, info);
            }
            break;
        case CGdEntity::CATEGORY_ATMO_ZONE:
            if (auto* zone = dynamic_cast<CGdEntityAtmoZone*>(entity)) {
                // The position was already written before the switch, so only the extent is left
                // to set.
                WriteZoneShape(*zone, info);
                zone->SetSoundNames(info.AtmoDaySound, info.AtmoNightSound);
                zone->SetDaytime(info.StartTime, info.EndTime);
            }
            break;
        case CGdEntity::CATEGORY_MUSIC_ZONE:
            if (auto* zone = dynamic_cast<CGdEntityMusicZone*>(entity)) {
                WriteZoneShape(*zone, info);
                WriteMusic(*zone, info);
            }
            break;
        case CGdEntity::CATEGORY_PORTAL_POINT:
            if (auto* point = dynamic_cast<CGdPortalPoint*>(entity)) point->SetName(info.PortalPointName, true);
            break;
        case CGdEntity::CATEGORY_DEFENSE_AREA:
            if (auto* area = dynamic_cast<CGdEntityAreaDefense*>(entity)) {
                area->SetRadius(info.Radius);
                area->SetName(info.DefenseName);
                area->Tower = int32_t(info.Tower);
                area->Troupsize = info.TroupSize;
                area->SetPriority(int32_t(info.Priority));
            }
            break;
        case CGdEntity::CATEGORY_NO_BUILD_AREA:
            if (auto* area = dynamic_cast<CGdEntityAreaNoBuild*>(entity)) area->SetRadius(info.Radius);
            break;
        case CGdEntity::CATEGORY_SCRIPT_ZONE:
            if (auto* zone = dynamic_cast<CGdEntityZone*>(entity)) WriteZoneShape(*zone, info);
            break;
        // Water arrives here: its own values went in when it was rebuilt, and the shared ones are
        // written outside the switch.
        default:
            break;
    }

    // Unlike on rebuilding, a script group's tag is written here, because the existing group was
    // not constructed with the record's tag.
    WriteTagKitLoot(*entity, info, entity->GetCategory() != CGdEntity::CATEGORY_PLAYER_KIT);
    // Completes the exchange. It has to follow the last read of the record, as the values just
    // applied are overwritten here.
    info = std::move(current);
    // For water this is the rebuilt entity. One without a position sends no signal.
    if (positioned) CSignalHandler::GetInstance().EmitEntityPropertiesUndone(positioned);
}
