/*
 * Copies the state of one placed entity into plain fields and later builds a new entity from those
 * fields. Between Take and Recreate the owner may edit the fields, above all TypeId, which is how
 * an entity changes its type. Take sorts the entity by category and fills Kind and RTS along with
 * the ids. Recreate branches on the category inside Reference and uses RTS to choose the unit
 * table or building flavour, so these fields have to agree with the type id. The new entity gets
 * its position, team and aspects from the snapshot, not from the old entity.
 */
#include "EdEntitySnapshot.h"

#include "GdAspectInitialWorkerSpawn.h"
#include "GdAspectNPCTag.h"
#include "GdAspectPlayerKit.h"
#include "GdBuilding.h"
#include "GdFigure.h"
#include "GdObject.h"
#include "GdObjectResource.h"
#include "GdPortalPoint.h"
#include "ResMain.h"
#include "ResResource.h"
#include "ResUnitID.h"
#include "ResUnitNPC.h"
#include "ResUnitRTS.h"

// All fields that are filled only under a condition are reset first, because a snapshot can be
// taken repeatedly and would otherwise keep, say, the tag of the previous entity.
void CEdEntitySnapshot::Take(const CGdEntityPositioned& entity) {
    NPCTag.clear();
    PlayerKit.clear();
    LootSlots.clear();
    TypeId = 0;
    Owner = 0;
    Level = 0;
    RTS = false;
    Kind = KIND_NONE;
    WorkerAmount.reset();

    Position = entity.GetWorldPosition();
    // Only the y angle is kept; the other two components do not reach the re-created entity.
    Angle = entity.GetAngle().y;
    Reference = entity.GetRef();
    Team = entity.GetTeam();

    // A missing aspect makes the cast yield null, so its field stays at the reset value. The same
    // holds for the three aspects below.
    if (const auto* tag = dynamic_cast<const CGdAspectNPCTag*>(entity.GetAspect(CGdAspect::TYPE_NPC_TAG))) {
        NPCTag = tag->GetNPCTag();
    }
    if (const auto* kit = dynamic_cast<const CGdAspectPlayerKit*>(entity.GetAspect(CGdAspect::TYPE_PLAYER_KIT))) {
        PlayerKit = kit->GetPlayerKit();
    }
    if (const auto* loot = dynamic_cast<const CGdAspectLoot*>(entity.GetAspect(CGdAspect::TYPE_LOOT))) {
        LootSlots = loot->GetLootList();
    }
    if (const auto* spawn = dynamic_cast<const CGdAspectInitialWorkerSpawn*>(
            entity.GetAspect(CGdAspect::TYPE_INITIAL_WORKER_SPAWN))) {
        WorkerAmount = spawn->GetWorkerAmount();
    }

    switch (entity.GetCategory()) {
        case CGdEntity::CATEGORY_FIGURE:
            if (const auto* figure = dynamic_cast<const CGdFigure*>(&entity)) {
                TypeId = uint16_t(figure->GetUnitID().GetNumber());
                Level = figure->GetLevel();
                // Any unit kind other than RES_UNIT_RTS counts as NPC: an RTS unit gets Kind 3,
                // everything else Kind 4.
                RTS = figure->GetUnitID().GetKind() == RES_UNIT_RTS;
                Kind = RTS ? KIND_RTS_UNIT : KIND_NPC_UNIT;
            }
            break;
        case CGdEntity::CATEGORY_BUILDING:
            if (const auto* building = dynamic_cast<const CGdBuilding*>(&entity)) {
                TypeId = building->GetType();
                Owner = building->GetOwnerID();
                Level = building->GetLevel();
                RTS = building->IsRTS();
                Kind = RTS ? KIND_RTS_BUILDING : KIND_NPC_BUILDING;
            }
            break;
        case CGdEntity::CATEGORY_OBJECT:
            if (const auto* object = dynamic_cast<const CGdObject*>(&entity)) {
                TypeId = uint16_t(object->GetObjectType());
                Kind = KIND_OBJECT;
            }
            break;
        case CGdEntity::CATEGORY_RESOURCE_OBJECT:
            if (const auto* resource = dynamic_cast<const CGdObjectResource*>(&entity)) {
                TypeId = uint16_t(resource->GetObjectType());
                Kind = KIND_RESOURCE_OBJECT;
            }
            break;
        default:
            break;
    }
}

CGdEntityPositioned* CEdEntitySnapshot::Recreate() const {
    const CResMain& db = CResMain::GetInstance();
    CGdEntityPositioned* entity = nullptr;
    // Kind plays no part here. A portal point has KIND_NONE and is still rebuilt, while setting
    // Kind alone changes nothing about the result.
    switch (Reference.Category) {
        case CGdEntity::CATEGORY_FIGURE: {
            const CResUnitBase& unit = RTS ? static_cast<const CResUnitBase&>(db.UnitGetRTS(TypeId))
                                           : static_cast<const CResUnitBase&>(db.UnitGetNPC(TypeId));
            // Owner and the two further figure values are not kept: like a figure of the unit tool.
            CGdFigure* figure = CGdFigure::CreateAndRegister(Position, 0, unit, 0, Team, 0);
            figure->SetLevel(Level);
            figure->SetAngle(Angle);
            // Placed again so that it stands on the terrain.
            figure->SetPosition(figure->GetWorldPosition());
            entity = figure;
            break;
        }
        // The creation call takes the NPC flag, hence the negated RTS. A WorkerAmount of 0 is
        // still handed back, since the optional tells "none taken" from zero.
        case CGdEntity::CATEGORY_BUILDING: {
            CGdBuilding* building = CreateBuilding(Position, Angle, TypeId, !RTS, Level, Owner, true, Team);
            building->SetLevel(Level);
            // A type change keeps the headquarters' "Unit Spawn"; a type without the aspect has none.
            auto* spawn = dynamic_cast<CGdAspectInitialWorkerSpawn*>(
                building->GetAspect(CGdAspect::TYPE_INITIAL_WORKER_SPAWN));
            if (spawn && WorkerAmount) spawn->SetWorkerAmount(*WorkerAmount);
            entity = building;
            break;
        }
        case CGdEntity::CATEGORY_OBJECT: {
            CGdObject* object = CreateObject(TypeId, Position, Angle);
            object->SetAngle(Angle);
            object->SetPosition(object->GetWorldPosition());
            entity = object;
            break;
        }
        case CGdEntity::CATEGORY_RESOURCE_OBJECT: {
            // A new type starts full with its own good.
            const CResResource& record = db.ResourceGet(TypeId);
            entity = CreateResource(TypeId, Position, Angle, record.GetAmount(), record.GetAmount(), record.GetKind());
            break;
        }
        case CGdEntity::CATEGORY_PORTAL_POINT:
            entity = CreatePortalPoint(Position);
            break;
        // Leaving here matters: the aspect code below dereferences the entity without a null test.
        default:
            return nullptr;
    }

    // An empty text stands for no tag, so an entity without one does not gain an empty aspect; the
    // kit is treated alike.
    if (!NPCTag.empty()) new CGdAspectNPCTag(*entity, NPCTag);
    if (!PlayerKit.empty()) new CGdAspectPlayerKit(*entity, PlayerKit);
    // A loot aspect that creation already attached is reused. Otherwise one is added even when
    // LootSlots is empty.
    auto* loot = dynamic_cast<CGdAspectLoot*>(entity->GetAspect(CGdAspect::TYPE_LOOT));
    if (!loot) loot = new CGdAspectLoot(*entity);
    for (const CGdLootEntry& slot : LootSlots) loot->AddLootEntry(slot);
    return entity;
}
