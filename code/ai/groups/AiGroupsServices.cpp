#include "AiGroupsServices.h"

#include <memory>

#include "AiActivity.h"
#include "AiActivityFactory.h"
#include "AiClanServices.h"
#include "AiGroup.h"
#include "GdEntityFactory.h"

namespace {
CGdEntity* CreateAiGroup(uint32_t subCategory, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links) {
    return new CAiGroup(subCategory, in, mode, links);
}

std::unique_ptr<CAiActivity> CreateAiActivityNone(CBaseStreamInput& in) {
    return std::make_unique<CAiActivityNone>(in);
}
}  // namespace

void AiGroupsInstallServices() {
    AiClanInstallServices();
    CGdEntityFactory::GetInstance().Register(CGdEntity::CATEGORY_AI_GROUP, &CreateAiGroup);
    CAiActivityFactory::Register(CAiActivity::KIND_NONE, &CreateAiActivityNone);
}
