/*
 * Script commands that act on tagged figures, buildings and objects: orders, combat, hate, loot,
 * teams, levels, replacement, teleport and spells. A command typically resolves its fixed inputs
 * first (target, team, new owner) and gives up if they are unusable, then walks the tag's entities
 * through the ForEach helpers or its own CGdTagIterator and applies the change to each match. The
 * id administration is the shared state behind every tag lookup, and without it the commands do
 * nothing. Commands that hand out new jobs stop the figure first, and those that replace an entity
 * read what they need before deleting it.
 */
#include <cmath>

#include "DbgLogger.h"
#include "GdAbilityFactory.h"
#include "GdAspectAttributes.h"
#include "GdAspectCombat.h"
#include "GdAspectHate.h"
#include "GdAspectNPCTag.h"
#include "GdAspectRoam.h"
#include "GdBuilding.h"
#include "GdCommands.h"
#include "GdCommandsScript.h"
#include "GdDamageList.h"
#include "GdFigure.h"
#include "GdFigureToolBox.h"
#include "GdIdAdministration.h"
#include "GdJobManager.h"
#include "GdJobsFreeze.h"
#include "GdJobsGoto.h"
#include "GdObject.h"
#include "GdPlayerBase.h"
#include "GdPlayerBaseListener.h"
#include "GdSpellCasting.h"
#include "GdSpellFactory.h"
#include "GdTagIterator.h"
#include "GdTarget.h"
#include "GdTeamManager.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"
#include "ResMain.h"

namespace {
constexpr uint32_t kKiller = 2;
constexpr uint32_t kDamageKind = 3;
// Damage amounts meant to exceed what a target can take. The kill commands work by dealing damage,
// so a target with more health than this would survive.
constexpr float kFigureKill = 32000.0f;
constexpr float kBuildingKill = 320000.0f;
constexpr uint32_t kFlagHoldPosition = 0x2;
constexpr uint32_t kFlagUnswappable = 0x8000;
constexpr uint32_t kFlagCorpseRot = 0x10000;
constexpr uint32_t kRecordFlagFlying = 0x2;

// Null while no administration exists, so callers test it or rely on a helper that already has.
CGdIdAdministration* Admin() { return CGdIdAdministration::GetInstancePointer(); }

CGdEntity* Tagged(const std::string& tag) {
    CGdIdAdministration* admin = Admin();
    return admin ? admin->GetEntityByTag(tag) : nullptr;
}

// Null both when the entity lacks the aspect and when the aspect is of another class than T, so
// one test by the caller covers both.
template <class T>
T* ScriptFigureAspectOf(const CGdEntity& entity, int32_t type) {
    return dynamic_cast<T*>(entity.GetAspect(type));
}

// Every entity of the tag's set of the category, in order. The call may delete the entity it is given.
template <class T, class F>
void ForEachOf(const std::string& tag, uint32_t category, F&& call) {
    if (!Admin()) return;
    CGdTagIterator entities(tag);
    while (CGdEntity* entity = entities.Next()) {
        // The category and the class must both match. An entity that fails either test is passed
        // over silently and the walk goes on.
        if (entity->GetCategory() != category) continue;
        if (auto* typed = dynamic_cast<T*>(entity)) call(*typed);
    }
}

template <class F>
void ForEachFigure(const std::string& tag, F&& call) {
    ForEachOf<CGdFigure>(tag, CGdEntity::CATEGORY_FIGURE, call);
}

template <class F>
void ForEachLivingFigure(const std::string& tag, F&& call) {
    // Life is tested when the walk reaches the figure, so one that died earlier in the same walk
    // is left out.
    ForEachFigure(tag, [&](CGdFigure& figure) {
        if (figure.IsAlive()) call(figure);
    });
}

// Team 0 stands for no team throughout this code; callers stop on it before they touch any entity.
uint8_t KnownTeam(const std::string& teamName) {
    CGdIdAdministration* admin = Admin();
    return admin ? admin->GetTeamManager().FindTeam(teamName).id : 0;
}

void Hit(CGdEntityPositioned& entity, float amount) {
    CGdDamageList damage{{kDamageKind, amount}};
    entity.Hit(0, 0, damage);
}

// Leaves the figure with an idle chain after its work is stopped. The stop has to come first, or
// it could take the new chain away with the old jobs.
void StopScriptFigureAndIdle(CGdFigure& figure) {
    CGdFigureToolBox::StopFigure(figure, 1);
    figure.GetJobManager().AddIdleChain();
}

// The figure's share of the attribute in whole percent; none without the aspect.
int Percent(const CGdAspectAttributesBase* attribute) {
    if (!attribute) return -1;
    const float maximum = attribute->GetMaximum();
    return maximum > 0.0f ? int(attribute->GetCurrent() * 100.0f / maximum) : 0;
}

// The RTS record for an RTS figure when there is one, else the NPC record of the number; null for neither.
const CResUnitBase* ReplacementRecord(const CGdFigure& figure, uint32_t number) {
    const CResMain& db = CResMain::GetInstance();
    // An RTS figure whose number is unknown among the RTS units falls through to the NPC lookup,
    // while a figure of another kind never gets an RTS record.
    if (figure.GetUnitID().GetKind() == RES_UNIT_RTS && db.UnitRTSExists(number)) return &db.UnitGetRTS(number);
    return db.UnitNPCExists(number) ? &db.UnitGetNPC(number) : nullptr;
}

// A target record: the tagged entity (position zero) or, with an empty tag, the ground at the point.
CGdTarget TargetOf(const std::string& tag, const CMatVector2& point) {
    // The point counts only when the tag is empty. A tag that names nothing leaves Ref as the
    // default constructor made it, and the spell commands test Ref.IsValid() before casting.
    if (tag.empty()) return CGdTarget(point);
    CGdTarget target;
    if (const CGdEntity* entity = Tagged(tag)) target.Ref = entity->GetRef();
    return target;
}

float ScriptFigureTerrainHeight(float x, float z) {
    // Ground points are flat vectors whose y is the world's z, so callers pass position.y as z
    // here. Without a world the height is 0.
    const CGdWorld* world = Admin() ? Admin()->GetWorld() : nullptr;
    return world ? world->GetHeight(x, z) : 0.0f;
}

// A new object at the ground point; with a tag it is tagged and the walkers inside it step off.
void PlaceObject(uint16_t type, const CMatVector2& position, float heading, const std::string& tag) {
    CGdObject* object = CreateObject(
        type, CMatVector3(position.x, ScriptFigureTerrainHeight(position.x, position.y), position.y),
        heading);
    // An untagged object is finished here: it gets no tag aspect, and figures standing inside it
    // are not moved.
    if (!object || tag.empty()) return;
    // The new aspect is bound to the object through the constructor argument, so the pointer is
    // not kept here.
    new CGdAspectNPCTag(*object, tag);
    CMatMatrix43 transform;
    // The bounding box is local to the object. GetTransform supplies the matrix that moves it to
    // the object's place and heading, so the cells cleared are those the object really covers.
    CGdFigureToolBox::MoveFiguresOffBlockedCells(object->GetBoundingBox().Transform(object->GetTransform(transform)));
}

// The message's "% u" is kept as the log readers know it; the space flag is harmless with %u.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
void LogNotAFigure(const std::string& tag, const CGdEntity& entity) {
    CDbgLogger::GetInstance().LogFormat(
        CDbgLogger::LEVEL_ERROR, "GD",
        "[%i] CGdCommandsScript::DoCmdScriptFigureVanish: entity not a figure! (Tag: %s / ID: % u / Category: %u)",
        int(CGdTriggerManager::GetInstance().GetStep()), tag.c_str(), unsigned(entity.GetID()),
        unsigned(entity.GetCategory()));
}
#pragma GCC diagnostic pop
}  // namespace

void CGdCommandsScript::DoCmdScriptFigureStopJob(const std::string& tag) {
    ForEachFigure(tag, [](CGdFigure& figure) {
        // Figures that cannot be commanded at the moment keep their jobs.
        if (CGdCommands::IsCommandable(figure.GetID())) StopScriptFigureAndIdle(figure);
    });
}

void CGdCommandsScript::DoCmdScriptHoldPosition(const std::string& tag) {
    ForEachFigure(tag, [](CGdFigure& figure) { CGdCommands::DoCmdHoldPosition(figure.GetID(), 0); });
}

void CGdCommandsScript::DoCmdScriptCombatSwitch(uint32_t entityId, int32_t on) {
    CGdEntity* entity = Admin() ? Admin()->GetEntity(entityId) : nullptr;
    // This command takes an entity id, not a tag, so it reaches one entity. A missing or dead
    // entity, or one without a combat aspect, is left as it is.
    if (!entity || !entity->IsAlive()) return;
    if (CGdAspectCombat* combat = entity->GetAspectCombat()) combat->SwitchCombat(on);
}

void CGdCommandsScript::DoCmdScriptAttack(const std::string& tag, const std::string& targetTag, int32_t mode) {
    CGdEntity* victim = Tagged(targetTag);
    // The victim is checked once, before any attacker is touched, so a bad target leaves all the
    // figures at their current work.
    if (!victim || !victim->IsAttackableBy(nullptr)) return;
    CGdTarget target;
    target.Ref = victim->GetRef();
    ForEachFigure(tag, [&](CGdFigure& figure) {
        CGdAspectCombat* combat = figure.GetAspectCombat();
        // Tested before the stop, so a figure that cannot fight is not interrupted for an attack
        // it will never start.
        if (!combat) return;
        CGdFigureToolBox::StopFigure(figure, 1);
        combat->AttackTarget(target, mode);
    });
}

void CGdCommandsScript::DoCmdScriptClearAllHate(const std::string& tag) {
    if (!Admin()) return;
    CGdTagIterator entities(tag);
    while (CGdEntity* entity = entities.Next()) {
        // Entities of any category are handled here, as long as they have a hate aspect.
        auto* hate = ScriptFigureAspectOf<CGdAspectHate>(*entity, CGdAspect::TYPE_HATE);
        if (!hate) continue;
        // Hate is cleared in both directions: first the entity is struck from the lists of others,
        // then its own list is emptied. Doing only one would leave the other side's hate in place.
        CGdAspectHate::RemoveEntityFromHateLists(entity->GetRef());
        hate->ClearHate();
    }
}

void CGdCommandsScript::DoCmdScriptFigureJobTalk(const std::string& tag, uint32_t dialog) {
    ForEachLivingFigure(tag, [&](CGdFigure& figure) {
        // A chain is bound to one figure and its ownership passes to the job manager, so each
        // figure gets a new one.
        figure.GetJobManager().AddJobChain(std::make_unique<CGdJobChainScriptTalk>(figure, dialog), 0);
    });
}

void CGdCommandsScript::DoCmdScriptFigureLookAt(const std::string& tag, const std::string& targetTag, float heading) {
    // An empty target tag means that the heading is used. A tag that is given but names nothing
    // with a position cancels the command, so a wrong tag does not turn the figures to the heading
    // by accident.
    const auto* target = dynamic_cast<const CGdEntityPositioned*>(targetTag.empty() ? nullptr : Tagged(targetTag));
    if (!targetTag.empty() && !target) return;
    ForEachLivingFigure(tag, [&](CGdFigure& figure) {
        if (target) {
            const CMatVector3& at = target->GetWorldPosition();
            figure.LookAt(CMatVector2(at.x, at.z));
        } else {
            figure.SetAngle(heading);
        }
    });
}

void CGdCommandsScript::DoCmdScriptFigureModifyMana(const std::string& tag, float amount) {
    ForEachLivingFigure(tag, [&](CGdFigure& figure) {
        if (auto* mana = ScriptFigureAspectOf<CGdAspectAttributesBase>(figure, CGdAspect::TYPE_MANA))
            mana->ModifyBuff(amount);
    });
}

void CGdCommandsScript::DoCmdScriptFigureRoamingEnable(const std::string& tag, bool enable) {
    if (!Admin()) return;
    CGdTagIterator entities(tag);
    while (CGdEntity* entity = entities.Next()) {
        if (entity->GetCategory() == CGdEntity::CATEGORY_FIGURE) {
            CGdAspect* roam = entity->GetAspect(CGdAspect::TYPE_ROAM);
            // Enabling twice does not add a second roam aspect. Disabling a figure that has none
            // is harmless, as deleting null does nothing.
            if (enable && !roam) new CGdAspectRoam(*entity);
            if (!enable) delete roam;
        } else if (entity->GetCategory() == CGdEntity::CATEGORY_PLAYER) {
            const auto* player = dynamic_cast<const CGdPlayerBase*>(entity);
            auto* avatar = player ? dynamic_cast<CGdFigure*>(Admin()->GetEntity(player->GetAvatar().Figure)) : nullptr;
            if (avatar) avatar->SetWalkSpeed(0.0f, true);
        }
    }
}

void CGdCommandsScript::DoCmdScriptFigureSetCorpseRot(const std::string& tag, bool enable) {
    ForEachLivingFigure(tag, [&](CGdFigure& figure) {
        // Only this one bit is set or cleared; the figure's other flags stay as they are.
        if (enable) {
            figure.AddFlags(kFlagCorpseRot);
        } else {
            figure.ClearFlags(kFlagCorpseRot);
        }
    });
}

void CGdCommandsScript::DoCmdScriptFigureSetUnswappable(const std::string& tag, bool enable) {
    ForEachLivingFigure(tag, [&](CGdFigure& figure) {
        if (enable) {
            figure.AddFlags(kFlagUnswappable);
        } else {
            figure.ClearFlags(kFlagUnswappable);
        }
    });
}

int32_t CGdCommandsScript::DoCmdScriptFigureLootableDirectly(const std::string& tag) {
    // Only the one entity that the tag lookup returns is changed, not the tag's whole set. The
    // result is 1 if it had a loot aspect and 0 otherwise.
    CGdEntity* entity = Tagged(tag);
    auto* loot = entity ? ScriptFigureAspectOf<CGdAspectLoot>(*entity, CGdAspect::TYPE_LOOT) : nullptr;
    if (!loot) return 0;
    loot->SetShowChest(false);
    return 1;
}

void CGdCommandsScript::DoCmdScriptFigureKill(const std::string& tag) {
    ForEachLivingFigure(tag, [](CGdFigure& figure) {
        // Death comes through ordinary damage, so a figure that is not attackable survives this
        // command. DoCmdScriptFigureVanish has no such test.
        if (figure.IsAttackableBy(nullptr)) Hit(figure, kFigureKill);
    });
}

void CGdCommandsScript::DoCmdScriptKillBuilding(const std::string& tag) {
    ForEachOf<CGdBuilding>(tag, CGdEntity::CATEGORY_BUILDING, [](CGdBuilding& building) {
        // The life test is made here because ForEachOf, unlike ForEachLivingFigure, also passes on
        // dead entities.
        if (building.IsAlive() && building.IsAttackableBy(nullptr)) Hit(building, kBuildingKill);
    });
}

void CGdCommandsScript::DoCmdScriptFigureVanish(const std::string& tag) {
    if (!Admin()) return;
    CGdTagIterator entities(tag);
    while (CGdEntity* entity = entities.Next()) {
        auto* figure = entity->GetCategory() == CGdEntity::CATEGORY_FIGURE ? dynamic_cast<CGdFigure*>(entity) : nullptr;
        // Anything but a figure is logged and kept, and the walk continues with the next entity of
        // the tag.
        if (!figure) {
            LogNotAFigure(tag, *entity);
            continue;
        }
        // Order matters: the player's records and the kill both need the figure object, so the
        // delete must come last.
        CGdFigureToolBox::UnregisterFigureFromPlayer(*figure);
        CGdFigureToolBox::KillFigure(*figure, kKiller);
        delete figure;
    }
}

void CGdCommandsScript::DoCmdScriptFigureChangeTeam(const std::string& tag, const std::string& teamName) {
    const uint8_t team = KnownTeam(teamName);
    // An unknown team name ends the command here, so a misspelling cannot put figures into team 0.
    if (team == 0) return;
    ForEachFigure(tag, [&](CGdFigure& figure) { figure.SetTeam(team); });
}

void CGdCommandsScript::DoCmdScriptFigureChangePlayer(const std::string& tag, const std::string& playerTag) {
    const CGdEntity* player = Tagged(playerTag);
    // Only a player or a clan can become the owner; a tag on any other entity changes nothing.
    if (!player || (player->GetCategory() != CGdEntity::CATEGORY_PLAYER &&
                    player->GetCategory() != CGdEntity::CATEGORY_CLAN)) {
        return;
    }
    ForEachLivingFigure(tag, [&](CGdFigure& figure) {
        // Only figures of the NPC unit kind change hands. Owner and team are set together from the
        // new owner, so the two cannot disagree.
        if (figure.GetUnitID().GetKind() == RES_UNIT_NPC) figure.SetOwner(player->GetID(), player->GetTeam());
    });
}

void CGdCommandsScript::DoCmdScriptFigureChangeUnit(const std::string& tag, uint32_t unit, uint32_t level) {
    ForEachFigure(tag, [&](CGdFigure& figure) {
        // Looked up while the old figure still exists, because its unit kind decides which table
        // is searched. The record belongs to the resource database and outlives the figure. An
        // unknown number leaves the figure untouched.
        const CResUnitBase* record = ReplacementRecord(figure, unit);
        if (!record) return;
        // From here to the kill, everything the new figure inherits is copied by value, since the
        // old one and its aspects are about to be deleted. A reference to the position or the tag
        // would be left dangling.
        const CMatVector3 at = figure.GetWorldPosition();
        const uint32_t owner = figure.GetOwnerID();
        const uint32_t task = figure.GetTask();
        const uint8_t team = figure.GetTeam();
        // Only the low 16 bits count. A level of 0 keeps the old one, and so does 65536, whose low
        // bits are 0; 65537 gives level 1.
        const uint16_t newLevel = (level & 0xFFFF) != 0 ? uint16_t(level) : figure.GetLevel();
        const int health =
            Percent(ScriptFigureAspectOf<CGdAspectAttributesBase>(figure, CGdAspect::TYPE_HEALTH));
        const int mana = Percent(ScriptFigureAspectOf<CGdAspectAttributesBase>(figure, CGdAspect::TYPE_MANA));
        const auto* tagAspect = ScriptFigureAspectOf<CGdAspectNPCTag>(figure, CGdAspect::TYPE_NPC_TAG);
        const std::string npcTag = tagAspect ? tagAspect->GetNPCTag() : std::string();

        // Past the delete, the figure reference must not be used again; only the copies above and
        // the record are valid.
        CGdFigureToolBox::KillFigure(figure, kKiller);
        delete &figure;

        CMatVector2 spot;
        const uint32_t layer = (record->GetFlags() & kRecordFlagFlying) != 0 ? 1 : 0;
        // The search runs after the old figure is gone, so that figure cannot block its own place.
        // Size class and layer come from the new record, because the new unit may be larger or may
        // fly where the old one walked.
        if (!CGdCommands::FindFreePosition(CMatVector2(at.x, at.z), nullptr, CMatVector2(0.0f, 20.0f),
                                           record->GetSizeClass(), 0.0f, layer, spot, true)) {
            return;
        }
        // The x and z come from the free spot, but the height is still that of the old figure.
        CGdFigure* changed =
            CGdFigure::CreateAndRegister(CMatVector3(spot.x, at.y, spot.y), owner, *record, task, team, 0);
        // Level and unit data go in before the percentages below, so that health and mana are set
        // on a unit already built up for its level.
        changed->SetLevel(newLevel);
        changed->ApplyUnitData();
        // Without the tag, later script commands could no longer find the replacement.
        if (!npcTag.empty()) new CGdAspectNPCTag(*changed, npcTag);
        auto* newHealth = ScriptFigureAspectOf<CGdAspectAttributesBase>(*changed, CGdAspect::TYPE_HEALTH);
        // The share is carried over, not the points: 150 of 200 becomes 75, whatever the new
        // maximum is. The test for -1 is needed because the cast to uint8_t would turn it into
        // 255.
        if (newHealth && health >= 0) newHealth->SetCurrentPercent(uint8_t(health));
        auto* newMana = ScriptFigureAspectOf<CGdAspectAttributesBase>(*changed, CGdAspect::TYPE_MANA);
        if (newMana && mana >= 0) newMana->SetCurrentPercent(uint8_t(mana));
    });
}

void CGdCommandsScript::DoCmdScriptFigureFollow(const std::string& tag, const std::string& leaderTag) {
    auto* leader = dynamic_cast<CGdFigure*>(Tagged(leaderTag));
    // The leader must be a living figure, as there is nobody to follow otherwise.
    if (!leader || leader->GetCategory() != CGdEntity::CATEGORY_FIGURE || !leader->IsAlive()) return;
    CGdFigureToolBox::IdList group;
    ForEachFigure(tag, [&](CGdFigure& figure) {
        // Ids are collected first and handed over in one call, so the figures follow as one group.
        // Figures hostile to the leader, or not commandable, stay out.
        if (CGdCommands::IsCommandable(figure.GetID()) && !figure.IsHostileTo(*leader)) group.push_back(figure.GetID());
    });
    if (!group.empty()) CGdFigureToolBox::FollowLeaderWithGroup(group, leader->GetID());
}

void CGdCommandsScript::DoCmdScriptCommandGoto(const std::string& tag, const std::vector<CMatVector2>& waypoints,
                                               float step, int32_t walkMode, int32_t runMode, uint32_t simple) {
    ForEachFigure(tag, [&](CGdFigure& figure) {
        // Built anew for each figure, because the free spots depend on its own radius. A waypoint
        // with no free spot near it is dropped and the route continues with the next one.
        std::vector<CMatVector2> points;
        for (const CMatVector2& waypoint : waypoints) {
            CMatVector2 spot;
            if (CGdCommands::FindFreePositionForFigure(figure, figure.GetCylinderRadius(), waypoint,
                                                       CMatVector2(0.0f, step), spot, false)) {
                points.push_back(spot);
            }
        }
        // Checked before the stop, so a figure whose route is refused keeps its present job.
        if (!CGdCommands::CheckCmdGoto(figure.GetID(), points, 0, 1, 0)) return;
        CGdFigureToolBox::StopFigure(figure, 1);
        const float range[2] = {0.0f, 0.0f};
        figure.GetJobManager().AddJobChain(
            std::make_unique<CGdJobChainGoto>(figure, points, range, walkMode, runMode, simple), 0);
    });
}

void CGdCommandsScript::DoCmdScriptTeleport(const std::string& tag, const CMatVector2& position, bool checkFigures) {
    ForEachFigure(tag, [&](CGdFigure& figure) {
        CMatVector2 spot;
        const uint32_t layer = figure.GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD;
        // The spot is searched before anything is changed; a figure for which none is found stays
        // where it is and keeps its jobs.
        if (!CGdCommands::FindFreePosition(position, nullptr, CMatVector2(0.0f, 10.0f), figure.GetRadiusType(), 0.0f,
                                           layer, spot, checkFigures)) {
            return;
        }
        // Jobs end before the move, so an old walking job cannot go on from the new place towards
        // its former goal.
        StopScriptFigureAndIdle(figure);
        figure.SetPosition(CMatVector3(spot.x, ScriptFigureTerrainHeight(spot.x, spot.y), spot.y));
        // The rest concerns avatars only: their player's listeners are told, and followers and pet
        // spells are dealt with.
        if (figure.GetTask() != CGdFigure::TASK_AVATAR) return;
        // Admin() needs no test here, because ForEachOf walks nothing without it. An owner that is
        // gone or is not a player only skips the notification.
        if (auto* owner = dynamic_cast<CGdPlayerBase*>(Admin()->GetEntity(figure.GetOwnerID()))) {
            // Listeners are called after SetPosition, so they see the figure at its new place.
            owner->GetPlayerBaseListeners().Notify(
                [&](CGdPlayerBaseListener& listener) { listener.OnFigureTeleported(owner, &figure); });
        }
        CGdFigureToolBox::StopFollowersOutOfReach(figure);
        CGdFigureToolBox::EndPetSpells(figure);
    });
}

void CGdCommandsScript::DoCmdScriptSetLevel(const std::string& tag, uint16_t level) {
    if (!Admin()) return;
    CGdTagIterator entities(tag);
    while (CGdEntity* entity = entities.Next()) {
        if (auto* figure = dynamic_cast<CGdFigure*>(entity)) {
            // The level has to be stored before the unit data is applied, as that step works from
            // the figure's current state. Buildings follow the same order with their upgrades.
            figure->SetLevel(level);
            figure->ApplyUnitData();
        } else if (auto* building = dynamic_cast<CGdBuilding*>(entity)) {
            building->SetLevel(level);
            building->ApplyUpgrades();
        }
    }
}

void CGdCommandsScript::DoCmdScriptEntityAbilityAdd(const std::string& tag, uint32_t ability) {
    if (!Admin()) return;
    CGdTagIterator entities(tag);
    while (CGdEntity* entity = entities.Next()) {
        // The test keeps an entity from receiving the same ability twice when a script repeats the
        // command.
        if (!entity->HasAbility(int32_t(ability))) CGdAbilityFactory::GetInstance().Create(entity, ability);
    }
}

void CGdCommandsScript::DoCmdScriptEntityAbilityRemove(const std::string& tag, uint32_t ability) {
    if (!Admin()) return;
    CGdTagIterator entities(tag);
    while (CGdEntity* entity = entities.Next()) {
        if (entity->HasAbility(int32_t(ability))) entity->DeleteAbility(int32_t(ability));
    }
}

void CGdCommandsScript::DoCmdScriptEntityLootAdd(const std::string& tag, const CGdLootEntry& entry) {
    CGdEntity* entity = Tagged(tag);
    if (!entity) return;
    auto* loot = ScriptFigureAspectOf<CGdAspectLoot>(*entity, CGdAspect::TYPE_LOOT);
    const bool created = loot == nullptr;
    // The aspect is made on demand, so an entity that carried no loot can be given some.
    if (created) loot = new CGdAspectLoot(*entity);
    loot->AddLootEntry(entry);
    loot->RollLoot(Admin()->GetFirstHumanPlayerValue());
    // If the roll leaves no slots, the aspect is removed, even one that existed before the call.
    // The loot change is announced only for an aspect created here.
    if (loot->HasNoLootSlots()) {
        delete loot;
    } else if (created) {
        Admin()->NotifyLootChanged(entity);
    }
}

void CGdCommandsScript::DoCmdScriptEntityLootRemove(const std::string& tag, uint32_t kind, uint32_t item,
                                                    bool all) {
    CGdEntity* entity = Tagged(tag);
    auto* loot = entity ? ScriptFigureAspectOf<CGdAspectLoot>(*entity, CGdAspect::TYPE_LOOT) : nullptr;
    if (!loot) return;
    // Three cases in order of precedence: everything, the generic loot, or one item. The item
    // number is ignored in the first two, and kind is ignored when all is set.
    if (all) {
        loot->Clear();
    } else if (kind == 2) {
        loot->RemoveGenericEntries();
        loot->RemoveGenericSlots();
    } else {
        // Both the entries and the slots already rolled from them must go; with only the entries
        // removed, the item would still lie in its slot.
        loot->RemoveEntriesOfItem(item);
        loot->RemoveSlotsOfItem(item);
    }
    if (loot->HasNoLootSlots()) {
        delete loot;
    } else {
        // Removal leaves gaps in the rolled numbers.
        loot->RenumberLootSlots();
        Admin()->NotifyLootChanged(entity);
    }
}

void CGdCommandsScript::DoCmdScriptBuildingChangeTeam(const std::string& tag, const std::string& teamName) {
    // A misspelt team name changes nothing: the buildings keep their owner and their team.
    const uint8_t team = KnownTeam(teamName);
    if (team == 0) return;
    ForEachOf<CGdBuilding>(tag, CGdEntity::CATEGORY_BUILDING, [&](CGdBuilding& building) {
        if (!building.IsAlive()) return;
        // The owner forgets the building before the building forgets its owner, since the owner is
        // found through the id that SetOwner(0) overwrites. A building without a player as owner
        // only changes its team.
        if (auto* owner = dynamic_cast<CGdPlayerBase*>(Admin()->GetEntity(building.GetOwnerID()))) {
            owner->RemoveBuilding(building.GetID(), building.GetType());
            building.SetOwner(0);
        }
        building.SetTeam(team);
    });
}

void CGdCommandsScript::DoCmdScriptChangeObject(const std::string& tag, uint16_t type, const CMatVector2& position,
                                                float heading) {
    auto* object = dynamic_cast<CGdObject*>(Tagged(tag));
    if (!object || object->GetCategory() != CGdEntity::CATEGORY_OBJECT) return;
    // An object that already has the wanted type is only turned. It keeps its place, and the
    // position argument is not used.
    if (type == object->GetObjectType()) {
        object->SetAngle(heading);
        return;
    }
    // The old object goes first, so the new one can take over its place and tag. Type 0 places
    // nothing, which makes the command a plain removal.
    delete object;
    if (type != 0) PlaceObject(type, position, heading, tag);
}

void CGdCommandsScript::DoCmdScriptPlaceObject(uint16_t type, const CMatVector2& position, float heading,
                                               const std::string& tag) {
    if (type != 0 && Admin()) PlaceObject(type, position, heading, tag);
}

void CGdCommandsScript::DoCmdScriptFigureCastSpell(const std::string& casterTag, uint32_t spell, float power,
                                                   const std::string& targetTag, const CMatVector2& point) {
    const CGdEntity* caster = Tagged(casterTag);
    const CGdTarget target = TargetOf(targetTag, point);
    // A target tag that names nothing gives an invalid reference, so no spell is cast; the point
    // is not used as a substitute.
    if (caster && target.Ref.IsValid()) CastSpellAtTarget(caster->GetID(), spell, power, target, 0);
}

void CGdCommandsScript::DoCmdScriptTeamCastSpell(float power, uint32_t spell, const std::string& teamName,
                                                 const std::string& targetTag, const CMatVector2& point) {
    const uint8_t team = KnownTeam(teamName);
    const CGdTarget target = TargetOf(targetTag, point);
    // No caster entity is looked up here: the spell is created directly for the team, so an
    // unknown team name has to stop it.
    if (team != 0 && target.Ref.IsValid()) CGdSpellFactory::GetInstance().Create(0, team, power, spell, target);
}
