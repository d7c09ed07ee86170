/*
 * Script commands that steer AI clans named by tag. Each command passes its clan tag through
 * ClanOf, which checks the entity behind the tag and asks the installed IGdScriptAiClans service
 * for the clan. A null answer has already been reported there, so the command then does nothing or
 * returns 0. The service is a replaceable global pointer with a remembered default, and one must
 * be installed before a tag that names a clan entity is used, because Get throws otherwise.
 */
#include <stdexcept>

#include "BaseAssert.h"
#include "GdCommandsScript.h"
#include "GdEntity.h"
#include "GdIdAdministration.h"
#include "GdScriptAiClans.h"

namespace {
// What Set(nullptr) goes back to; only SetDefault changes it.
IGdScriptAiClans* g_AiClansDefault = nullptr;
IGdScriptAiClans* g_AiClans = nullptr;

constexpr const char* kScriptAiSource = "GdCommandsScript";

// The clan of the tag; a tag that names nothing or no clan is reported and answers null.
IGdAiClan* ClanOf(const std::string& tag, const char* function) {
    // With no id administration the tag is treated like an unknown one: the caller gets the report
    // and null.
    CGdEntity* entity =
        CGdIdAdministration::HasInstance() ? CGdIdAdministration::GetInstance().GetEntityByTag(tag) : nullptr;
    if (!entity) {
        AssertFailedMsg(kScriptAiSource, 0, function, "NPC Tag %s not valid", tag.c_str());
        return nullptr;
    }
    // The service is asked only about entities of the clan category, so a tag on a figure or
    // building ends in the report below even when no service is installed.
    IGdAiClan* clan =
        entity->GetCategory() == CGdEntity::CATEGORY_CLAN ? IGdScriptAiClans::Get().FindClan(tag) : nullptr;
    if (!clan) AssertFailedMsg(kScriptAiSource, 0, function, "NPC Tag %s not clan", tag.c_str());
    return clan;
}
}  // namespace

IGdScriptAiClans& IGdScriptAiClans::Get() {
    if (!g_AiClans) throw std::logic_error("no AI clans are installed");
    return *g_AiClans;
}

void IGdScriptAiClans::Set(IGdScriptAiClans* service) {
    g_AiClans = service ? service : g_AiClansDefault;
}

void IGdScriptAiClans::SetDefault(IGdScriptAiClans* service) {
    // A new default also becomes the current service, replacing whatever an earlier Set put in
    // place.
    g_AiClansDefault = service;
    g_AiClans = service;
}

void CGdCommandsScript::DoCmdScriptAiActivateClan(const std::string& clanTag) {
    if (IGdAiClan* clan = ClanOf(clanTag, "CGdCommandsScript::DoCmdScriptAiActivateClan")) clan->Activate();
}

void CGdCommandsScript::DoCmdScriptAiDeactivateClan(const std::string& clanTag) {
    if (IGdAiClan* clan = ClanOf(clanTag, "CGdCommandsScript::DoCmdScriptAiDeactivateClan")) clan->Deactivate();
}

void CGdCommandsScript::DoCmdScriptAiSetClanParameter(const std::string& clanTag, uint32_t parameter,
                                                      uint32_t value) {
    if (IGdAiClan* clan = ClanOf(clanTag, "CGdCommandsScript::DoCmdScriptAiSetClanParameter")) {
        clan->SetParameter(parameter, value, 1);
    }
}

void CGdCommandsScript::DoCmdScriptAiClearEnemyList(const std::string& clanTag) {
    if (IGdAiClan* clan = ClanOf(clanTag, "CGdCommandsScript::DoCmdScriptAiClearEnemyList")) clan->ClearEnemies();
}

uint32_t CGdCommandsScript::DoCmdScriptAiRemoveEnemy(const std::string& clanTag, const std::string& enemyTag) {
    IGdAiClan* clan = ClanOf(clanTag, "CGdCommandsScript::DoCmdScriptAiRemoveEnemy");
    if (!clan) return 0;
    // A non-null clan proves that the administration exists, since ClanOf found the entity through
    // it. An unknown enemy tag gives 0 without a report.
    const CGdEntity* enemy = CGdIdAdministration::GetInstance().GetEntityByTag(enemyTag);
    if (!enemy) return 0;
    const CGdEntityRef& ref = enemy->GetRef();
    return clan->RemoveEnemy(ref.Category, ref.SubCategory, ref.ID);
}

uint32_t CGdCommandsScript::DoCmdScriptAiAddEnemy(const std::string& clanTag, const std::string& enemyTag) {
    IGdAiClan* clan = ClanOf(clanTag, "CGdCommandsScript::DoCmdScriptAiAddEnemy");
    if (!clan) return 0;
    const CGdEntity* enemy = CGdIdAdministration::GetInstance().GetEntityByTag(enemyTag);
    if (!enemy) return 0;
    const CGdEntityRef& ref = enemy->GetRef();
    return clan->AddEnemy(ref.Category, ref.SubCategory, ref.ID);
}

void CGdCommandsScript::DoCmdScriptAiFullTechtree(const std::string& clanTag) {
    if (IGdAiClan* clan = ClanOf(clanTag, "CGdCommandsScript::DoCmdScriptAiFullTechtree")) clan->FullTechTree();
}

void CGdCommandsScript::DoCmdScriptAiAddToTechtree(const std::string& clanTag, uint32_t buildingId, uint32_t count) {
    if (IGdAiClan* clan = ClanOf(clanTag, "CGdCommandsScript::DoCmdScriptAiAddToTechtree")) {
        clan->AddToTechTree(buildingId, count);
    }
}
