/*
 * Records entities so that placing, deleting and changing them can be undone and redone. AddEntity
 * gets the entity's editor id from CEdID and, if that id is new for the given kind, lets Capture
 * fill a fresh record. Apply hands each record to the handler for its kind. The capture set
 * mirrors the kinds and ids in the record list, so it is rebuilt whenever Apply changes kinds or
 * OnIDRemoved drops records.
 */
#include "EdUndoRedoEntity.h"

#include <algorithm>

#include "BaseAssert.h"
#include "GdAspectBuildingUpgrade.h"
#include "GdAspectInitialWorkerSpawn.h"
#include "GdAspectLever.h"
#include "GdAspectMerchant.h"
#include "GdAspectNPCTag.h"
#include "GdAspectPlayerKit.h"
#include "GdAspectPortal.h"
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
#include "ResUnitID.h"
#include "SignalHandler.h"

namespace {
// A null aspect and an aspect of another class both come out as null, so callers need a single
// test.
template <typename T>
T* AspectOf(const CGdEntity& entity, int32_t type) {
    return dynamic_cast<T*>(entity.GetAspect(type));
}

// Sphere tells which fields count: 1 goes with Radius, 0 with SizeX and SizeZ. The other fields
// keep their defaults.
void CaptureZoneShape(const CGdEntityZone& zone, CEdUndoRedoEntity::SEntityInfo& info) {
    info.Sphere = zone.GetShapeKind() == CGdEntityZone::SHAPE_RADIUS ? 1 : 0;
    if (info.Sphere != 0) {
        info.Radius = zone.GetRadius();
    } else {
        const CGeoAABox& box = zone.GetLocalBox();
        info.SizeX = box.max.x - box.min.x;
        info.SizeZ = box.max.z - box.min.z;
    }
}
}  // namespace

CEdUndoRedoEntity::CEdUndoRedoEntity(std::string label) : CEdUndoRedoBase(std::move(label)) {
    CEdID::GetInstance().AddListener(this, "CEdUndoRedoEntity");
}

// CEdID holds a pointer to this entry as a listener, so it has to be withdrawn before the entry is
// gone.
CEdUndoRedoEntity::~CEdUndoRedoEntity() {
    // The table may be gone already when the singletons are torn down before the undo list.
    if (CEdID::HasInstance()) CEdID::GetInstance().RemoveListener(this);
}

CGeoAABox CEdUndoRedoEntity::ZoneBox(float sizeX, float sizeZ) {
    // ZoneBox(10, 4) spans x from -5 to 5 and z from -2 to 2. CaptureZoneShape gets 10 and 4 back
    // as max minus min.
    return CGeoAABox(-sizeX / 2.0f, 0.001f, -sizeZ / 2.0f, sizeX / 2.0f, 5.0f, sizeZ / 2.0f);
}

// Returns the slot that holds the key or, failing that, the empty slot where it belongs. The table
// must not be empty and must have a free slot, or the probe would not end; Reserve and Insert see
// to both.
size_t CEdUndoRedoEntity::CCaptureSet::Slot(uint64_t key) const {
    const size_t mask = m_Slots.size() - 1;
    // Multiplying spreads neighbouring ids over the table, and the mask replaces a modulo, which
    // works only for power-of-two sizes.
    size_t i = size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (m_Slots[i] != 0 && m_Slots[i] != key) i = (i + 1) & mask;
    return i;
}

bool CEdUndoRedoEntity::CCaptureSet::Contains(uint32_t kind, uint32_t editorId) const {
    // The emptiness test comes first because Slot would compute its mask from size 0 and read
    // outside the vector.
    return !m_Slots.empty() && m_Slots[Slot(Key(kind, editorId))] != 0;
}

// Twenty more pairs in an empty table need 40 slots, so the size doubles from 16 to 64. The table
// never shrinks here.
void CEdUndoRedoEntity::CCaptureSet::Reserve(size_t count) {
    // At most half full, and the size a power of two.
    size_t size = std::max<size_t>(16, m_Slots.size());
    while (size < 2 * (m_Count + count)) size *= 2;
    if (size == m_Slots.size()) return;
    // A key's slot depends on the table size, so the keys cannot be copied over as they lie; each
    // is placed again with the new mask.
    std::vector<uint64_t> old = std::move(m_Slots);
    m_Slots.assign(size, 0);
    for (uint64_t key : old)
        if (key != 0) m_Slots[Slot(key)] = key;
}

void CEdUndoRedoEntity::CCaptureSet::Insert(uint32_t kind, uint32_t editorId) {
    // Growing has to come before the reference below is taken, since it replaces the slots. Asking
    // for m_Count more pairs doubles the table: with 8 pairs in 16 slots, the ninth makes it 32.
    if (2 * (m_Count + 1) > m_Slots.size()) Reserve(std::max<size_t>(1, m_Count));
    uint64_t& slot = m_Slots[Slot(Key(kind, editorId))];
    // Inserting a known pair leaves the count alone, so m_Count is the number of distinct pairs,
    // not of calls.
    if (slot == 0) ++m_Count;
    slot = Key(kind, editorId);
}

// Starts over instead of clearing single slots, because a hole in a probe run would hide the keys
// placed behind it.
void CEdUndoRedoEntity::CCaptureSet::Rebuild(const std::vector<SEntityInfo>& records) {
    m_Slots.clear();
    m_Count = 0;
    for (const SEntityInfo& info : records) Insert(info.Kind, info.EditorID);
}

void CEdUndoRedoEntity::AddEntity(CGdEntity* entity, uint32_t kind) {
    // Register answers a known entity's id as FindEntity does, so one look-up serves the first-capture test.
    const uint32_t id = CEdID::GetInstance().Register(entity->GetRef());
    // The kind is part of the key, so one entity can have a record as eModified and another as
    // eRemoved in the same entry.
    if (m_Captured.Contains(kind, id)) return;
    // Captured in place: a record is large, and copying a temporary would cost as much as the capture.
    SEntityInfo& info = m_Records.emplace_back();
    info.Kind = kind;
    info.EditorID = id;
    try {
        Capture(*entity, info);
    } catch (...) {
        // Drops the half-filled record, so Apply never meets it. The pair enters the capture set
        // only after Capture succeeded, so the entity can be added again later.
        m_Records.pop_back();
        throw;
    }
    m_Captured.Insert(kind, id);
}

// Works in three steps: placement and team, then the fields of the entity's category, then the
// aspects that are looked up whatever the category is.
void CEdUndoRedoEntity::Capture(const CGdEntity& entity, SEntityInfo& info) {
    if (const auto* positioned = dynamic_cast<const CGdEntityPositioned*>(&entity)) {
        info.Pitch = positioned->GetAngle().x;
        info.Angle = positioned->GetAngle().y;
        info.Roll = positioned->GetAngle().z;
        info.Position = positioned->GetWorldPosition();
    }
    info.PlayerNumber = entity.GetTeam();

    // The category selects the fields, and each cast is still checked: an entity whose class does
    // not fit its category keeps the defaults instead of being misread.
    switch (entity.GetCategory()) {
        case CGdEntity::CATEGORY_FIGURE:
            if (const auto* figure = dynamic_cast<const CGdFigure*>(&entity)) {
                info.Type = uint16_t(figure->GetUnitID().GetNumber());
                info.FlagA = figure->GetUnitID().GetKind() == RES_UNIT_RTS ? 1 : 0;
                info.Level = figure->GetLevel();
                info.Roaming = entity.HasAspect(CGdAspect::TYPE_ROAM) ? 1 : 0;
                if (const auto* merchant = AspectOf<CGdAspectMerchant>(entity, CGdAspect::TYPE_MERCHANT)) {
                    // Marks that the aspect exists, so a merchant with an empty item list differs
                    // from a figure that is no merchant.
                    info.Merchant = 1;
                    info.MerchantEnabled = uint32_t(merchant->GetEnabled());
                    info.PriceFactor = merchant->GetPriceFactor();
                    info.MerchantItems = merchant->GetItemList();
                }
            }
            break;
        case CGdEntity::CATEGORY_BUILDING:
            if (const auto* building = dynamic_cast<const CGdBuilding*>(&entity)) {
                info.Type = building->GetType();
                info.Level = building->GetLevel();
                // Flag bits are reduced to 0 or 1, so records compare equal whatever value the bit
                // has.
                info.FlagA = (building->GetFlags() & CGdBuilding::FLAG_RTS) != 0 ? 1 : 0;
                info.BuildingFlag8 = (building->GetFlags() & CGdBuilding::FLAG_DECAL_DISABLED) != 0 ? 1 : 0;
                info.BuildingFlag4 = (building->GetFlags() & CGdBuilding::FLAG_FLATTEN) != 0 ? 1 : 0;
                if (const auto* spawn = AspectOf<CGdAspectInitialWorkerSpawn>(
                        entity, CGdAspect::TYPE_INITIAL_WORKER_SPAWN)) {
                    info.WorkerSpawn = spawn->GetWorkerAmount();
                }
                if (const auto* upgrades =
                        AspectOf<CGdAspectBuildingUpgrade>(entity, CGdAspect::TYPE_BUILDING_UPGRADE)) {
                    // Keeps the ids and leaves the status out. The ids are appended, which is one
                    // reason why the record must be fresh.
                    for (const auto& [id, status] : upgrades->GetUpgrades()) info.Upgrades.push_back(id);
                }
            }
            break;
        case CGdEntity::CATEGORY_OBJECT:
            if (const auto* object = dynamic_cast<const CGdObject*>(&entity)) {
                info.Type = uint16_t(object->GetObjectType());
                info.HeightDelta = object->GetHeightDelta();
                info.Scale = object->GetScale();
                if (const auto* portal = AspectOf<CGdAspectPortal>(entity, CGdAspect::TYPE_PORTAL)) {
                    info.PortalUIString = portal->GetUIString();
                    info.PortalTargetMap = portal->GetTargetMap();
                    info.PortalTargetPoint = portal->GetTargetPoint();
                    info.PortalEnabled = portal->IsEnabled() ? 1 : 0;
                }
                if (const auto* stone = AspectOf<CGdAspectTravelStone>(entity, CGdAspect::TYPE_TRAVEL_STONE)) {
                    info.TravelStoneHeader = stone->GetUITagHeader();
                    info.TravelStoneTag = stone->GetUITag();
                    info.TravelStoneTarget = stone->GetTargetMap();
                }
                if (const auto* lever = AspectOf<CGdAspectLever>(entity, CGdAspect::TYPE_LEVER)) {
                    info.LeverSwitchState = uint32_t(lever->GetSwitchState());
                    info.LeverEnabled = uint32_t(lever->GetEnabled());
                }
            }
            break;
        case CGdEntity::CATEGORY_SCRIPT_GROUP:
            // Members are kept as strings, not as pointers, so the record does not depend on their
            // entities staying alive.
            if (const auto* group = dynamic_cast<const CGdScriptGroup*>(&entity)) info.MemberTags = group->GetMembers();
            break;
        case CGdEntity::CATEGORY_RESOURCE_OBJECT:
            if (const auto* resource = dynamic_cast<const CGdObjectResource*>(&entity)) {
                info.Type = uint16_t(resource->GetObjectType());
                info.HeightDelta = resource->GetHeightDelta();
                info.ResourceAmount = resource->GetResourceAmountCurrent();
            }
            break;
        case CGdEntity::CATEGORY_PLAYER_KIT:
            if (const auto* kit = dynamic_cast<const CGdPlayerKit*>(&entity)) {
                info.KitActive = kit->GetActive();
                for (const CGdPlayerKit::SGood& good : kit->GetGoods()) info.KitEntries.push_back({good.Type, good.Amount});
            }
            break;
        case CGdEntity::CATEGORY_WATER:
            if (const auto* water = dynamic_cast<const CGdWater*>(&entity)) {
                info.WaterValue = water->GetFormatVersion();
                info.WaterData = water->GetData();
            }
            break;
        case CGdEntity::CATEGORY_ATMO_ZONE:
            if (const auto* zone = dynamic_cast<const CGdEntityAtmoZone*>(&entity)) {
                CaptureZoneShape(*zone, info);
                info.AtmoDaySound = zone->GetDaySound();
                info.AtmoNightSound = zone->GetNightSound();
                info.StartTime = zone->GetDaytimeStart();
                info.EndTime = zone->GetDaytimeEnd();
            }
            break;
        case CGdEntity::CATEGORY_MUSIC_ZONE:
            if (const auto* zone = dynamic_cast<const CGdEntityMusicZone*>(&entity)) {
                CaptureZoneShape(*zone, info);
                for (uint32_t set = 0; set < 2; ++set) {
                    const CGdEntityMusicZone::SMusicSet& music = zone->GetMusicSet(set);
                    info.MusicSets[set] = {music.Opener, music.AltOpener, music.Loop, music.AltLoop};
                }
                info.MusicStart = zone->GetTimeStart();
                info.MusicEnd = zone->GetTimeEnd();
                info.AlternativeChance = zone->GetProbability();
            }
            break;
        case CGdEntity::CATEGORY_PORTAL_POINT:
            if (const auto* point = dynamic_cast<const CGdPortalPoint*>(&entity)) info.PortalPointName = point->GetName();
            break;
        case CGdEntity::CATEGORY_DEFENSE_AREA:
            if (const auto* area = dynamic_cast<const CGdEntityAreaDefense*>(&entity)) {
                // Shares the Radius field with the round zones, but Sphere stays 0 for areas.
                info.Radius = area->GetRadius();
                info.DefenseName = area->GetName();
                info.Priority = uint32_t(area->GetPriority());
                info.Tower = uint32_t(area->Tower);
                info.TroupSize = area->Troupsize;
            }
            break;
        case CGdEntity::CATEGORY_NO_BUILD_AREA:
            if (const auto* area = dynamic_cast<const CGdEntityAreaNoBuild*>(&entity)) info.Radius = area->GetRadius();
            break;
        case CGdEntity::CATEGORY_SCRIPT_ZONE:
            if (const auto* zone = dynamic_cast<const CGdEntityZone*>(&entity)) CaptureZoneShape(*zone, info);
            break;
        default:
            break;
    }

    // These three are read outside the switch, so an entity of any category keeps its tag, player
    // kit and loot.
    if (const auto* tag = AspectOf<CGdAspectNPCTag>(entity, CGdAspect::TYPE_NPC_TAG)) info.Tag = tag->GetNPCTag();
    if (const auto* kit = AspectOf<CGdAspectPlayerKit>(entity, CGdAspect::TYPE_PLAYER_KIT))
        info.PlayerKit = kit->GetPlayerKit();
    if (const auto* loot = AspectOf<CGdAspectLoot>(entity, CGdAspect::TYPE_LOOT)) info.Loot = loot->GetLootList();
}

void CEdUndoRedoEntity::Apply() {
    // Matters when records depend on each other. After a type change the list is old removed, new
    // placed; reversed, the undo deletes the new entity before it creates the old one. The next
    // Apply reverses again, so the redo deletes the old one first.
    if (m_ReverseOrder != 0) std::reverse(m_Records.begin(), m_Records.end());
    // A handler may make CEdID withdraw an id (and this entry drop records): walk by index over what is left.
    for (size_t i = 0; i < m_Records.size(); ++i) {
        SEntityInfo& info = m_Records[i];
        switch (info.Kind) {
            case ePlaced: UndoPlaceEntity(info); break;
            case eRemoved: UndoRemoveEntity(info); break;
            case eModified: UndoModifyEntity(info); break;
            default: break;
        }
    }
    // Applying turns placements into removals and back.
    m_Captured.Rebuild(m_Records);
    SwapLabelWord();
}

void CEdUndoRedoEntity::UndoPlaceEntity(SEntityInfo& info) {
    const CGdEntityRef* ref = CEdID::GetInstance().Find(info.EditorID);
    if (!ref) {
        AssertFailedMsg(".\\EdUndoRedoEntity.cpp", 371, "CEdUndoRedoEntity::UndoPlaceEntity",
                        "Reference to the GdId somehow got lost.");
        // The record keeps its kind, so the next Apply treats it as a placement again.
        return;
    }
    // Set before any signal goes out: a handler may cause records to be dropped, after which
    // `info` may refer to another record or to none. Nothing below touches it. The kind also
    // changes when the entity turns out to be gone already.
    info.Kind = eRemoved;
    CGdEntity* entity = CGdIdAdministration::GetInstance().GetEntityByRef(*ref);
    if (!entity) return;
    CSignalHandler& hub = CSignalHandler::GetInstance();
    // Listeners are told the id while the entity still exists; the second signal follows once it
    // is deleted.
    hub.EmitEntityDeletedId(ref);
    delete entity;
    hub.EmitEntityDeleted();
}

// Removes the records of every kind for this id. The set is rebuilt at once, so it does not go on
// reporting pairs whose records are gone.
void CEdUndoRedoEntity::OnIDRemoved(uint32_t id) {
    std::erase_if(m_Records, [id](const SEntityInfo& info) { return info.EditorID == id; });
    m_Captured.Rebuild(m_Records);
}
