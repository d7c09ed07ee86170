// The commands of the receiver that act on several parts of the game data: cheats, script cheats, desync
// dumps, kills, stopping groups, party follow.
#include <vector>

#include "DbgLogger.h"
#include "GdAbilityFactory.h"
#include "GdAspect.h"
#include "GdAspectNPCTag.h"
#include "GdDamageList.h"
#include "GdEntityPositioned.h"
#include "GdFigure.h"
#include "GdGameDataServices.h"
#include "GdIdAdministration.h"
#include "GdJobServices.h"
#include "GdMain.h"
#include "GdPlayerBase.h"
#include "GdPlayerServices.h"
#include "LogCmdReceiver.h"
#include "MatVector2.h"
#include "MatVector3.h"

namespace {
constexpr uint32_t kRideAbility = 90;
constexpr float kCheatMoveRadius = 15.0f;

// Checks the category before the cast, because static_cast does no check of its own; a null entity
// passes through as null.
CGdFigure* AsFigure(CGdEntity* entity) {
    return entity && entity->GetCategory() == CGdEntity::CATEGORY_FIGURE ? static_cast<CGdFigure*>(entity) : nullptr;
}
}  // namespace

// Looks up player, avatar and RPG data once, and each case tests the pointers it uses. An id that
// names no player leaves all three null, so cheats 1, 2, 4, 6 and 7 then do nothing, while cheat 3
// can still act on a figure with that id.
void CLogCmdReceiver::ActivateCheat(uint32_t playerId, uint8_t cheat, uint8_t flag, float x, float y,
                                    uint32_t amount) {
    CGdPlayerBase* player = FindPlayer(playerId);
    CGdFigure* avatar = player ? AsFigure(FindEntity(player->GetAvatar().Figure)) : nullptr;
    IGdRPGData* rpg = player ? player->GetRPGData() : nullptr;
    IGdJobs& jobs = IGdJobs::Get();
    switch (cheat) {
        case 1:
            // Adds only to goods the player already holds.
            if (player) {
                for (uint32_t good : {1u, 4u, 5u}) player->AddGood(good, amount);
            }
            break;
        case 2:
            if (!avatar) break;
            if (flag == 0) {
                avatar->DeleteAbility(kRideAbility);
            } else if (!avatar->HasAbility(kRideAbility)) {
                // Reached only when the ability is missing, so repeating the command does not
                // create it a second time.
                CGdAbilityFactory::GetInstance().Create(avatar, kRideAbility);
            }
            break;
        case 3:
            // The id names any entity with a flag word: a player's flag byte, a figure's flags.
            if (player) {
                // Cleared before setting, so bits from an earlier command do not remain beside the
                // new ones.
                player->ClearFlags(0xFF);
                player->SetFlags(flag);
            } else if (CGdFigure* figure = AsFigure(FindEntity(playerId))) {
                // The whole word is cleared, but `flag` has 8 bits, so only bits 0 to 7 can be set
                // again; flag 0 leaves none.
                figure->ClearFlags(~0u);
                figure->AddFlags(flag);
            }
            break;
        case 4:
            if (avatar && avatar->IsAlive()) {
                CMatVector2 free;
                // Searches around the requested point. Without a free position the avatar stays
                // where it is, yet its jobs are still reset below.
                if (jobs.FindFreePositionForFigure(*avatar, CMatVector2(x, y), kCheatMoveRadius, free)) {
                    const CMatVector3& at = avatar->GetWorldPosition();
                    // The 2D vector's y is the world's z, and the height is kept: free (10, 20)
                    // with an avatar at height 3 gives (10, 3, 20).
                    avatar->SetPosition(CMatVector3(free.x, at.y, free.y));
                }
                jobs.StopFigure(*avatar);
                jobs.SetIdleJobChain(*avatar);
                jobs.ClearJobs(*avatar);
            }
            break;
        case 5:
            // Accepted without effect; the empty case keeps id 5 out of the unknown-cheat log
            // line.
            break;
        case 6:
            if (rpg) rpg->AddCoins(amount);
            break;
        case 7:
            if (rpg) rpg->HeroAddXP(amount);
            break;
        default:
            CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_INFO, "GD",
                                                "[%i] CGdControllerBase::DoCmdActivateCheat: unknown cheat: %u",
                                                int(CurrentStep()), unsigned(cheat));
            break;
    }
}

// Cheats 1 and 2 work on the NPC tag of the entity `playerId` and are skipped when it has none;
// cheats 3 and 4 need no entity at all. The lookup takes any entity, not just players.
void CLogCmdReceiver::ScriptCheat(uint32_t playerId, uint8_t cheat, uint32_t value, const std::string& text1,
                                  const std::string& text2) {
    std::string tag;
    if (CGdEntity* player = FindEntity(playerId)) {
        if (auto* npcTag = static_cast<CGdAspectNPCTag*>(player->GetAspect(CGdAspect::TYPE_NPC_TAG))) {
            tag = npcTag->GetNPCTag();
        }
    }
    IGdScriptMain& scripts = IGdScriptMain::Get();
    // Without a script host nothing happens, not even the log line for an unknown cheat.
    if (!scripts.Exists()) return;
    switch (cheat) {
        case 1:
            if (!tag.empty()) scripts.RunFunction(text1, text2, tag);
            break;
        case 2:
            if (!tag.empty()) scripts.SetValue(tag, text1, value);
            break;
        case 3:
            scripts.ReloadScripts();
            break;
        case 4:
            scripts.RunFunction(text1, text2, "");
            break;
        default:
            CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_INFO, "GD",
                                                "[%i] CGdControllerBase::DoCmdScriptCheat: unknown cheat: %u",
                                                int(CurrentStep()), unsigned(cheat));
            break;
    }
}

// Each tested bit of `mask` selects one dump, and the dumps run in the order written here, not in
// bit order: mask 0x0402 has bits 10 and 1 set and writes the AI group dump before the figure
// dump. Bits 0, 8 and 12 to 15 select nothing.
void CLogCmdReceiver::DesyncDump(uint16_t mask) {
    if (CGdIdAdministration* administration = CGdIdAdministration::GetInstancePointer()) {
        // Read once, so that all dumps of one command carry the same step.
        const uint32_t step = CurrentStep();
        const auto has = [mask](int bit) { return (mask & (1u << bit)) != 0; };
        if (has(10)) administration->DesyncAIGroupDump(step);
        if (has(11)) administration->DesyncClanDump(step);
        if (has(1)) administration->DesyncFigureDump(step);
        if (has(2)) administration->DesyncBuildingDump(step);
        if (has(3)) administration->DesyncObjectDump(step);
        if (has(4)) administration->DesyncObjectResourceDump(step);
        if (has(5)) administration->DesyncPlayerDump(step);
        if (has(6)) administration->DesyncProjectileDump(step);
        if (has(9)) administration->DesyncSpellDump(step);
        if (has(7)) administration->DesyncWorldDump(step);
    }
    // Set whatever the mask holds, and also when there is no id administration to dump from.
    if (m_GameData) m_GameData->SetDesyncFlag();
}

// A missing or dead player ends the command before anything is changed. Missing RPG data skips
// only the follow target; the script variables are still written.
void CLogCmdReceiver::PartyFollow(uint32_t playerId, uint32_t target) {
    CGdPlayerBase* player = FindPlayer(playerId);
    if (!player || !player->IsAlive()) return;
    if (IGdRPGData* rpg = player->GetRPGData()) rpg->SetPartyFollow(target);
    // Becomes 1 only with both a target and a mount flag; target 0, which ends the following,
    // always gives 0.
    const uint32_t value = target != 0 && AvatarMountFlag() != 0 ? 1 : 0;
    IGdScriptMain& scripts = IGdScriptMain::Get();
    // All four variables receive the same value, whichever player sent the command.
    for (const char* variable : {"av_P501_OnDragon", "av_P502_OnDragon", "av_P503_OnDragon", "av_P504_OnDragon"}) {
        scripts.ModifyValue("pl_Human", variable, value, kModifySet);
    }
}
