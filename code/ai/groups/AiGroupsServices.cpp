/*
 * Fills the factories' tables so that AI groups and their activities can be built by number. The
 * entity factory gets one creator for groups; the activity factory gets a stream reader per
 * activity kind, stamped from one template, and one creator for gathering that works without a
 * stream. Nothing is built here, only function pointers are handed over, after the clan services
 * have been installed.
 */
#include "AiGroupsServices.h"

#include <memory>

#include "AiActivity.h"
#include "AiActivityConstructBuilding.h"
#include "AiActivityAttack.h"
#include "AiActivityFactory.h"
#include "AiActivityGatherRessource.h"
#include "AiActivityPatrol.h"
#include "AiActivityRepairBuilding.h"
#include "AiActivityScout.h"
#include "AiClanServices.h"
#include "AiGroup.h"
#include "GdEntityFactory.h"

namespace {
// Nothing here keeps the new group, so whoever receives the raw pointer takes on its ownership.
CGdEntity* CreateAiGroup(uint32_t subCategory, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links) {
    return new CAiGroup(subCategory, in, mode, links);
}

// Each instance has the same signature whatever T is, so its address fits the one function type
// Register takes. T needs a constructor from the stream and must derive from CAiActivity.
template <class T>
std::unique_ptr<CAiActivity> CreateAiActivity(CBaseStreamInput& in) {
    return std::make_unique<T>(in);
}

std::unique_ptr<CAiActivity> CreateAiGather(const CGdEntityRef& clan, int32_t resourceKind) {
    return std::make_unique<CAiActivityGatherRessource>(clan, resourceKind);
}
}  // namespace

void AiGroupsInstallServices() {
    AiClanInstallServices();
    CGdEntityFactory::GetInstance().Register(CGdEntity::CATEGORY_AI_GROUP, &CreateAiGroup);
    // The kind chooses the reader, so kind and class must belong together: a wrong pair would
    // still compile but read the stream as another activity.
    CAiActivityFactory::Register(CAiActivity::KIND_NONE, &CreateAiActivity<CAiActivityNone>);
    CAiActivityFactory::Register(CAiActivity::KIND_REPAIR_BUILDING, &CreateAiActivity<CAiActivityRepairBuilding>);
    CAiActivityFactory::Register(CAiActivity::KIND_SCOUT, &CreateAiActivity<CAiActivityScout>);
    CAiActivityFactory::Register(CAiActivity::KIND_SCOUT_AERIAL, &CreateAiActivity<CAiActivityScoutAerial>);
    CAiActivityFactory::Register(CAiActivity::KIND_PATROL, &CreateAiActivity<CAiActivityPatrol>);
    // Construction and gathering.
    CAiActivityFactory::Register(CAiActivity::KIND_GATHER_RESSOURCE, &CreateAiActivity<CAiActivityGatherRessource>);
    CAiActivityFactory::Register(CAiActivity::KIND_CONSTRUCT_BUILDING_RESOURCE,
                                 &CreateAiActivity<CAiActivityConstructBuildingResource>);
    CAiActivityFactory::Register(CAiActivity::KIND_CONSTRUCT_BUILDING_DEFENSE,
                                 &CreateAiActivity<CAiActivityConstructBuildingDefense>);
    CAiActivityFactory::Register(CAiActivity::KIND_CONSTRUCT_BUILDING_NORMAL,
                                 &CreateAiActivity<CAiActivityConstructBuildingNormal>);
    // Gathering is registered twice: above by kind, to be read from a stream, and here to be made
    // fresh from a clan and a resource kind.
    CAiActivityFactory::RegisterGather(&CreateAiGather);
    // The attack family.
    CAiActivityFactory::Register(CAiActivity::KIND_ATTACK_SIMPLE, &CreateAiActivity<CAiActivityAttackSimple>);
    CAiActivityFactory::Register(CAiActivity::KIND_ATTACK_PLAYER, &CreateAiActivity<CAiActivityAttackPlayer>);
    CAiActivityFactory::Register(CAiActivity::KIND_ATTACK_THING, &CreateAiActivity<CAiActivityAttackThing>);
    CAiActivityFactory::Register(CAiActivity::KIND_ATTACK_UNIT, &CreateAiActivity<CAiActivityAttackUnit>);
    CAiActivityFactory::Register(CAiActivity::KIND_ATTACK_ALL, &CreateAiActivity<CAiActivityAttackAll>);
    CAiActivityFactory::Register(CAiActivity::KIND_ATTACK_ALL_INTRUDER,
                                 &CreateAiActivity<CAiActivityAttackAllIntruder>);
    CAiActivityFactory::Register(CAiActivity::KIND_ATTACK_BASE, &CreateAiActivity<CAiActivityAttackBase>);
}
