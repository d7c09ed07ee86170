/*
 * Connects the clan class to the engine's service points, so that clan entities can be built from
 * a stream and lookups by tag or player id yield a CAiClan, or null or false for anything else.
 */
#include "AiClanServices.h"

#include "AiClan.h"
#include "AiServices.h"
#include "GdEntityFactory.h"
#include "GdIdAdministration.h"
#include "GdScriptAiClans.h"

namespace {

CGdEntity* CreateAiClan(uint32_t, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links) {
    return new CAiClan(in, mode, links);
}

class CAiScriptClans : public IGdScriptAiClans {
public:
    IGdAiClan* FindClan(const std::string& tag) override {
        if (!CGdIdAdministration::HasInstance()) return nullptr;
        return dynamic_cast<CAiClan*>(CGdIdAdministration::GetInstance().GetEntityByTag(tag));
    }
};

class CAiClanRules : public CAiRules {
public:
    bool IsClanInactive(uint32_t playerId) const override {
        const auto* clan = dynamic_cast<const CAiClan*>(CGdPlayerBase::FindPlayer(playerId));
        return clan && clan->IsClanInactive();
    }
};

}  // namespace

void AiClanInstallServices() {
    // The objects are static because their addresses are handed out as defaults. AiInstallServices
    // runs first, so the defaults set here win over its own.
    static CAiClanRules rules;
    static CAiScriptClans clans;
    AiInstallServices();
    IGdAiRules::SetDefault(&rules);
    IGdScriptAiClans::SetDefault(&clans);
    CGdEntityFactory::GetInstance().Register(CGdEntity::CATEGORY_CLAN, &CreateAiClan);
}
