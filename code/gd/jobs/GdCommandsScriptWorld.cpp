/*
 * Carries out the script commands that act on the world: global switches, team sight, weather,
 * sound zones, levers, portals, impostors and dialogs. The switches go straight to shared
 * managers. The other commands look up an entity by tag, fetch the aspect they need and change it,
 * and most do nothing if either is missing. The dialog commands differ, as they create the missing
 * aspect.
 */
#include "GdAspectCombat.h"
#include "GdAspectDialog.h"
#include "GdAspectLever.h"
#include "GdAspectNPCTag.h"
#include "GdAspectPortal.h"
#include "GdCommandsScript.h"
#include "GdEntityImpostor.h"
#include "GdEntityIterator.h"
#include "GdEntitySoundZones.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdJobManager.h"
#include "GdJobsInteraction.h"
#include "GdPlayerBase.h"
#include "GdRandomGenerator.h"
#include "GdTagIterator.h"
#include "GdTeamManager.h"
#include "GdWeatherManager.h"

namespace {
// Null when there is no administration or the tag is unknown, so scripts may name entities that
// are already gone.
CGdEntity* ScriptWorldTagged(const std::string& tag) {
    CGdIdAdministration* admin = CGdIdAdministration::GetInstancePointer();
    return admin ? admin->GetEntityByTag(tag) : nullptr;
}

// Null when the entity has no aspect of that type or the aspect is of another class; T and type
// have to belong together.
template <class T>
T* ScriptWorldAspectOf(const CGdEntity& entity, int32_t type) {
    return dynamic_cast<T*>(entity.GetAspect(type));
}

// Calls the function for all objects with the tag that have a portal, so one command can switch a
// group. Entities of other categories with the same tag are skipped.
template <class F>
void ForEachPortal(const std::string& tag, F&& call) {
    CGdTagIterator entities(tag);
    while (CGdEntity* entity = entities.Next()) {
        if (entity->GetCategory() != CGdEntity::CATEGORY_OBJECT) continue;
        if (auto* portal = ScriptWorldAspectOf<CGdAspectPortal>(*entity, CGdAspect::TYPE_PORTAL))
            call(*portal);
    }
}
}  // namespace

void CGdCommandsScript::DoCmdScriptCombatTurnOffAll(uint32_t value) { CGdAspectCombat::SetTurnOffAll(value); }

void CGdCommandsScript::DoCmdScriptPlatformTravelEnable(uint32_t value) {
    // Platform travel, script shadows and the dragon call are all kept as switches in the one
    // shared random generator object.
    CGdRandomGenerator::GetInstance().SetPlatformTravelEnabled(int32_t(value));
}

void CGdCommandsScript::DoCmdScriptShadowRenderEnable(bool enable) {
    CGdRandomGenerator::GetInstance().SetScriptShadowRender(enable ? 1 : 0);
}

void CGdCommandsScript::DoCmdScriptDragonCall(bool enable) {
    CGdRandomGenerator::GetInstance().SetDragonCall(enable ? 1 : 0);
}

void CGdCommandsScript::DoCmdScriptTeamSetCommonSight(const std::string& teamName, uint32_t value) {
    CGdTeamManager& teams = CGdIdAdministration::GetInstance().GetTeamManager();
    const uint8_t team = teams.FindTeam(teamName).id;
    // Team 0 stands for an unknown name and must not be given shared sight.
    if (team != 0) teams.SetCommonSight(team, value);
}

void CGdCommandsScript::DoCmdScriptWeatherSet(const std::string& weather, uint32_t lock, uint32_t durationMs) {
    if (CGdWeatherManager* manager = CGdWeatherManager::GetInstance()) manager->SetWeather(weather, lock, durationMs);
}

void CGdCommandsScript::DoCmdScriptAtmoZoneChangeType(const std::string& tag, const std::string& daySound,
                                                      const std::string& nightSound) {
    CGdEntity* entity = ScriptWorldTagged(tag);
    // The category is checked first, so a tag that belongs to something else changes no sounds.
    if (!entity || entity->GetCategory() != CGdEntity::CATEGORY_ATMO_ZONE) return;
    if (auto* zone = dynamic_cast<CGdEntityAtmoZone*>(entity)) zone->SetSoundNames(daySound, nightSound);
}

void CGdCommandsScript::DoCmdScriptLeverEnable(const std::string& tag, bool enable) {
    CGdEntity* entity = ScriptWorldTagged(tag);
    auto* lever = entity ? ScriptWorldAspectOf<CGdAspectLever>(*entity, CGdAspect::TYPE_LEVER) : nullptr;
    if (!lever) return;
    if (enable) {
        lever->Enable();
    } else {
        lever->Disable();
    }
}

// Returns 1 when a lever was found and set, and 0 otherwise. Whether the lever is enabled is
// neither asked nor changed here.
int32_t CGdCommandsScript::DoCmdScriptLeverSwitchState(const std::string& tag, int32_t state) {
    CGdEntity* entity = ScriptWorldTagged(tag);
    auto* lever = entity ? ScriptWorldAspectOf<CGdAspectLever>(*entity, CGdAspect::TYPE_LEVER) : nullptr;
    if (!lever) return 0;
    lever->SetSwitchState(state);
    return 1;
}

void CGdCommandsScript::DoCmdScriptPortalDisable(const std::string& tag) {
    ForEachPortal(tag, [](CGdAspectPortal& portal) { portal.Disable(); });
}

void CGdCommandsScript::DoCmdScriptPortalEnable(const std::string& tag) {
    ForEachPortal(tag, [](CGdAspectPortal& portal) { portal.Enable(); });
}

// Shows or hides the first impostor whose NPC tag matches and then stops; further ones with the
// same tag stay as they are. The name is compared with the NPC tag aspect, not with the entity's
// own tag.
void CGdCommandsScript::DoCmdScriptImpostorModify(const std::string& name, bool visible) {
    if (!CGdIdAdministration::GetInstancePointer()) return;
    CGdEntityIterator impostors(CGdEntity::CATEGORY_IMPOSTOR);
    while (CGdEntity* entity = impostors.Next()) {
        const auto* tag = ScriptWorldAspectOf<CGdAspectNPCTag>(*entity, CGdAspect::TYPE_NPC_TAG);
        auto* impostor = dynamic_cast<CGdEntityImpostor*>(entity);
        if (!tag || !impostor || tag->GetNPCTag() != name) continue;
        impostor->SetActive(visible);
        return;
    }
}

void CGdCommandsScript::DoCmdScriptDialogEnable(const std::string& tag, bool enable) {
    CGdEntity* entity = ScriptWorldTagged(tag);
    if (!entity) return;
    auto* dialog = ScriptWorldAspectOf<CGdAspectDialog>(*entity, CGdAspect::TYPE_DIALOG);
    // Created even when the dialog is to be disabled, so that the entity then carries an aspect
    // that says so. DoCmdScriptResurrect also comes through here with the hero's name.
    if (!dialog) dialog = new CGdAspectDialog(*entity, 2);
    if (enable) {
        dialog->Enable();
    } else {
        dialog->Disable();
    }
}

void CGdCommandsScript::DoCmdScriptSetDialog(const std::string& tag, uint32_t dialog) {
    CGdEntity* entity = ScriptWorldTagged(tag);
    if (!entity) return;
    // An existing aspect only changes its type and is not replaced, and this command does not
    // touch whether it is enabled.
    if (auto* aspect = ScriptWorldAspectOf<CGdAspectDialog>(*entity, CGdAspect::TYPE_DIALOG)) {
        aspect->SetType(dialog);
    } else {
        new CGdAspectDialog(*entity, dialog);
    }
}

// Returns 1 once the talk has been queued on the avatar, which does not mean that it has begun.
// Clans are not accepted.
int32_t CGdCommandsScript::DoCmdScriptRequestDialogBegin(const std::string& playerTag, const std::string& targetTag) {
    CGdPlayerBase* player = FindScriptPlayer(playerTag, false);
    const CGdEntity* target = ScriptWorldTagged(targetTag);
    if (!player || !target) return 0;
    auto* avatar = dynamic_cast<CGdFigure*>(CGdIdAdministration::GetInstance().GetEntity(player->GetAvatar().Figure));
    if (!avatar) return 0;
    // The job gets the target's id and not its pointer, because it runs later, when the target may
    // no longer exist.
    avatar->GetJobManager().AddJobChain(std::make_unique<CGdJobChainTalk>(*avatar, target->GetID(), 0, 1), 0);
    return 1;
}
