#include "AiGroupsServices.h"

#include <memory>

#include "AiActivity.h"
#include "AiActivityFactory.h"
#include "AiActivityPatrol.h"
#include "AiActivityRepairBuilding.h"
#include "AiActivityScout.h"
#include "AiClanServices.h"
#include "AiGroup.h"
#include "GdEntityFactory.h"

namespace {
CGdEntity* CreateAiGroup(uint32_t subCategory, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links) {
    return new CAiGroup(subCategory, in, mode, links);
}

template <class T>
std::unique_ptr<CAiActivity> CreateAiActivity(CBaseStreamInput& in) {
    return std::make_unique<T>(in);
}
}  // namespace

void AiGroupsInstallServices() {
    AiClanInstallServices();
    CGdEntityFactory::GetInstance().Register(CGdEntity::CATEGORY_AI_GROUP, &CreateAiGroup);
    CAiActivityFactory::Register(CAiActivity::KIND_NONE, &CreateAiActivity<CAiActivityNone>);
    CAiActivityFactory::Register(CAiActivity::KIND_REPAIR_BUILDING, &CreateAiActivity<CAiActivityRepairBuilding>);
    CAiActivityFactory::Register(CAiActivity::KIND_SCOUT, &CreateAiActivity<CAiActivityScout>);
    CAiActivityFactory::Register(CAiActivity::KIND_SCOUT_AERIAL, &CreateAiActivity<CAiActivityScoutAerial>);
    CAiActivityFactory::Register(CAiActivity::KIND_PATROL, &CreateAiActivity<CAiActivityPatrol>);
}
