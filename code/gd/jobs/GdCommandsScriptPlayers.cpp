/*
 * Carries out the script commands that change or query players, clans and teams: goods, items,
 * heroes, quests, sides and defeat. A command names its target by tag, which FindScriptPlayer or
 * RPGOf resolves to the player or its RPG data; a tag that finds nobody is passed over without an
 * error. Team commands go from name to number to members. Commands that destroy or hand over what
 * a player owns collect the entities first and change them afterwards.
 */
#include "GdCommandsScript.h"

#include <set>

#include "GdAspect.h"
#include "GdAspectAttributes.h"
#include "GdAspectHate.h"
#include "GdAspectPortal.h"
#include "GdAspectBuildingUpgrade.h"
#include "GdAspectUnitProductionRTS.h"
#include "GdBuilding.h"
#include "GdEntity.h"
#include "GdEntityLookup.h"
#include "GdFigure.h"
#include "GdFigureToolBox.h"
#include "GdIdAdministration.h"
#include "GdJobServices.h"
#include "GdPlayerBase.h"
#include "GdPlayerServices.h"
#include "GdTagIterator.h"
#include "ResItemSlot.h"
#include "ResMain.h"

namespace {
constexpr uint32_t kKillerScript = 2;
// GetHeroPosition answers with this for a name that none of the player's heroes bears. HeroAdd is
// handed the same value for a new hero.
constexpr uint16_t kNoHero = 0xFFFF;
constexpr float kFigureKillDamage = 32000.0f;

CGdIdAdministration& PlayersIdAdmin() {
    return CGdIdAdministration::GetInstance();
}

// Null both when no fitting player bears the tag and when the player has no RPG data, so callers
// need a single test. With clan false a clan's tag finds nothing.
IGdRPGData* RPGOf(const std::string& tag, bool clan) {
    CGdPlayerBase* player = CGdCommandsScript::FindScriptPlayer(tag, clan);
    return player ? player->GetRPGData() : nullptr;
}

// The team's number; 0 for a name no team carries.
uint8_t TeamNumber(const std::string& name) {
    return PlayersIdAdmin().GetTeamManager().FindTeam(name).id;
}

// The players and clans of the team, by id.
std::vector<CGdPlayerBase*> PlayersOfTeam(uint8_t team) {
    std::vector<CGdPlayerBase*> players;
    // TeamNumber gives 0 for an unknown name. Without this return, such a name would pick out the
    // players whose own team is 0.
    if (team == 0) return players;
    CGdIdAdministration::EntityMap map;
    for (uint32_t category : {CGdEntity::CATEGORY_PLAYER, CGdEntity::CATEGORY_CLAN}) {
        for (const auto& [id, entity] : PlayersIdAdmin().GetCategoryMap(map, category)) {
            auto* player = dynamic_cast<CGdPlayerBase*>(entity);
            if (player && player->GetTeam() == team) players.push_back(player);
        }
    }
    return players;
}

// The entities of the category owned by the player, by id.
std::vector<CGdEntity*> OwnedEntities(uint32_t category, uint32_t owner) {
    // The matches are copied out before anything happens to them, because callers delete figures
    // and change owners while they go through the list.
    std::vector<CGdEntity*> owned;
    CGdIdAdministration::EntityMap map;
    for (const auto& [id, entity] : PlayersIdAdmin().GetCategoryMap(map, category)) {
        if (entity->GetOwnerID() == owner) owned.push_back(entity);
    }
    return owned;
}

// A negative amount takes goods away, but no more than the player holds: -50 with 30 held takes
// 30. The shortfall is not reported.
void TransferGood(CGdPlayerBase& player, uint32_t good, int32_t amount) {
    if (amount >= 0) {
        player.AddGood(good, uint32_t(amount));
        return;
    }
    // Widened before the negation, since the lowest int32_t has no positive counterpart and
    // negating it in 32 bits would overflow.
    const uint32_t wanted = uint32_t(-int64_t(amount));
    const uint32_t held = player.GetGoodAmount(good);
    player.TakeGood(good, wanted <= held ? wanted : held, 3, 0);
}

// An entity that changed sides: nobody hates it any longer, and it hates nobody.
void ForgetHate(CGdEntity& entity) {
    // Hate is stored with the one who hates, so clearing the entity's own list is not enough; it
    // must also be struck from the lists of others.
    if (auto* hate = dynamic_cast<CGdAspectHate*>(entity.GetAspect(CGdAspect::TYPE_HATE))) {
        CGdAspectHate::RemoveEntityFromHateLists(entity.GetRef());
        hate->ClearHate();
    }
}

// Unregistering and killing both work on the live object, so the delete comes last. The reference
// is dangling once this returns, and the caller must not touch the figure again.
void VanishFigure(CGdFigure& figure) {
    CGdFigureToolBox::UnregisterFigureFromPlayer(figure);
    IGdJobs::Get().KillFigure(figure, kKillerScript);
    delete &figure;
}

// The figure must have a health aspect, which DoCmdScriptAvatarKill checks beforehand. The
// fraction is cut off: 45 of 110 gives 40. A maximum of zero or less counts as 0 percent, which
// avoids the division.
uint8_t HealthPercent(const CGdEntity& figure) {
    const auto* health = dynamic_cast<const CGdAspectAttributesBase*>(figure.GetAspect(CGdAspect::TYPE_HEALTH));
    const float maximum = health->GetMaximum();
    if (maximum <= 0.0f) return 0;
    return uint8_t(health->GetCurrent() * 100.0f / maximum);
}
}  // namespace

// Resolves a tag to a player, or to a clan as well when clan is true. The category is tested
// before the cast, so a figure or building with the tag gives null, as does a missing
// administration. Most commands here pass true; those that pass false leave clans alone.
CGdPlayerBase* CGdCommandsScript::FindScriptPlayer(const std::string& tag, bool clan) {
    if (!CGdIdAdministration::HasInstance()) return nullptr;
    CGdEntity* entity = PlayersIdAdmin().GetEntityByTag(tag);
    if (!entity) return nullptr;
    const uint32_t category = entity->GetCategory();
    if (category != CGdEntity::CATEGORY_PLAYER && !(clan && category == CGdEntity::CATEGORY_CLAN)) return nullptr;
    return dynamic_cast<CGdPlayerBase*>(entity);
}

void CGdCommandsScript::DoCmdScriptGiveAvatarXP(const std::string& playerTag, uint32_t amount) {
    if (IGdRPGData* rpg = RPGOf(playerTag, false)) rpg->HeroAddXP(amount);
}

uint32_t CGdCommandsScript::DoCmdScriptAddSpellAvatar(const std::string& playerTag, uint32_t spell) {
    IGdRPGData* rpg = RPGOf(playerTag, false);
    return rpg ? rpg->AddSpell(spell) : 0;
}

void CGdCommandsScript::DoCmdScriptPlayerAddBuilding(const std::string& playerTag, uint32_t buildingType) {
    if (IGdRPGData* rpg = RPGOf(playerTag, true)) rpg->AddToBuildList(buildingType, 0);
}

// Shares AddToBuildList with DoCmdScriptPlayerAddBuilding: the first argument is a building type,
// the second an upgrade, and the one not meant is 0.
void CGdCommandsScript::DoCmdScriptPlayerAddBuildingUpgrade(const std::string& playerTag, uint32_t upgrade) {
    if (IGdRPGData* rpg = RPGOf(playerTag, true)) rpg->AddToBuildList(0, upgrade);
}

void CGdCommandsScript::DoCmdScriptPlayerUnitUpgradeAdd(const std::string& playerTag, uint32_t upgrade) {
    if (IGdRPGData* rpg = RPGOf(playerTag, true)) rpg->AddUnitUpgrade(upgrade);
}

void CGdCommandsScript::DoCmdScriptPlayerAddMoney(const std::string& playerTag, uint32_t amount) {
    if (IGdRPGData* rpg = RPGOf(playerTag, true)) rpg->AddCoins(amount);
}

void CGdCommandsScript::DoCmdScriptPlayerSubMoney(const std::string& playerTag, uint32_t amount) {
    if (IGdRPGData* rpg = RPGOf(playerTag, true)) rpg->RemoveCoins(amount);
}

// Grants the first player CP according to the gap between both players' CP. The other player is
// only read. A player that can't be found counts as 0 CP, so with 500 CP against an unknown tag
// the first case below gives 500 * 0.2 = 100.
void CGdCommandsScript::DoCmdScriptPlayerAddCP(const std::string& playerTag, const std::string& otherTag) {
    IGdRPGData* rpg = RPGOf(playerTag, true);
    const IGdRPGData* other = RPGOf(otherTag, true);
    const uint32_t a = rpg ? rpg->GetCP() : 0;
    const uint32_t d = other ? other->GetCP() : 0;
    const double da = double(a);
    const double dd = double(d);
    uint32_t amount = 0;
    if (a < d) {
        // The wider the gap in relation to the larger value, the larger the share for the one
        // behind. With 100 against 1000 the first limit is 100 + 700 = 800, which 1000 reaches, so
        // 900 * 0.4 = 360 is granted.
        const double k = dd >= da + 0.7 * dd ? 0.4 : dd >= da + 0.4 * dd ? 0.25 : 0.15;
        amount = uint32_t((dd - da) * k);
    } else if (a == d) {
        // As the game does it: the own value plus 100, not 100 alone.
        amount = a + 100;
    } else {
        // For the one ahead it runs the other way, and a wide lead earns the smaller share. With
        // 1000 against 500 the limits are 1200 and 900; 1000 reaches only the second, so 500 * 0.3
        // = 150 is granted.
        const double k = da >= dd + 0.7 * da ? 0.2 : da >= dd + 0.4 * da ? 0.3 : 0.4;
        amount = uint32_t((da - dd) * k);
    }
    if (rpg) rpg->AddCP(amount);
}

void CGdCommandsScript::DoCmdScriptPlayerAddTravelStone(const std::string& playerTag, const std::string& stoneTag) {
    CGdPlayerBase* player = FindScriptPlayer(playerTag, true);
    if (!player) return;
    CGdTagIterator stones(stoneTag);
    while (CGdEntity* entity = stones.Next()) {
        auto* stone = dynamic_cast<CGdAspectTravelStone*>(entity->GetAspect(CGdAspect::TYPE_TRAVEL_STONE));
        // Several stones may share the tag. One that is already claimed is skipped and stays with
        // whoever claimed it.
        if (stone && !stone->IsClaimed()) stone->Claim(player);
    }
}

void CGdCommandsScript::DoCmdScriptPlayerGiveItem(const std::string& playerTag, uint32_t kind, uint32_t id,
                                                  uint16_t count) {
    IGdRPGData* rpg = RPGOf(playerTag, true);
    if (!rpg) return;
    const CResGenericItemID none;
    rpg->AddItem(CResItemSlot(kind, id, none, count));
    rpg->NotifyItemReceived(kind, id, count, none);
}

void CGdCommandsScript::DoCmdScriptPlayerGiveItemGeneric(const std::string& playerTag,
                                                         const CResGenericItemID& item, uint16_t count) {
    IGdRPGData* rpg = RPGOf(playerTag, true);
    if (!rpg) return;
    // A generic item is identified by its own id object, so the plain id is 0 here.
    // DoCmdScriptPlayerGiveItem does the reverse and passes an empty generic id.
    rpg->AddItem(CResItemSlot(CResItemSlot::TYPE_GENERIC, 0, item, count));
    rpg->NotifyItemReceived(CResItemSlot::TYPE_GENERIC, 0, count, item);
}

// Takes the items stack by stack until the count is met: 7 wanted from stacks of 5 and 4 takes 5
// and then 2. If the inventory holds fewer, what is there goes and the script is not told.
// Equipment is not searched.
void CGdCommandsScript::DoCmdScriptPlayerTakeItem(const std::string& playerTag, uint32_t kind, uint32_t id,
                                                  uint32_t count) {
    IGdRPGData* rpg = RPGOf(playerTag, true);
    if (!rpg) return;
    uint32_t rest = count;
    for (uint16_t position : rpg->FindInventoryItems(kind, id)) {
        if (rest == 0) break;
        const uint32_t held = rpg->GetInventoryItem(IGdRPGData::kAvatarInventory, position).GetCount();
        const uint32_t taken = held < rest ? held : rest;
        rpg->RemoveItems(IGdRPGData::kAvatarInventory, position, uint16_t(taken));
        rest -= taken;
    }
}

uint32_t CGdCommandsScript::DoCmdScriptPlayerHeroAdd(const std::string& playerTag, const std::string& heroName) {
    IGdRPGData* rpg = RPGOf(playerTag, true);
    if (!rpg) return 0;
    // Adding a hero twice is harmless: the second call returns what HeroExists found and creates
    // nothing.
    if (const uint32_t exists = rpg->HeroExists(heroName)) return exists;
    return rpg->HeroAdd(kNoHero, heroName);
}

// The result has several meanings: the category of an entity that bears the tag but is no player
// or clan, 0 when there is no entity or no RPG data, 0xFFFF for an unknown hero, and otherwise
// what HeroRemove returns.
uint32_t CGdCommandsScript::DoCmdScriptPlayerHeroRemove(const std::string& playerTag, const std::string& heroName) {
    CGdPlayerBase* player = FindScriptPlayer(playerTag, true);
    if (!player) {
        CGdEntity* entity =
            CGdIdAdministration::HasInstance() ? PlayersIdAdmin().GetEntityByTag(playerTag) : nullptr;
        return entity ? entity->GetCategory() : 0;
    }
    IGdRPGData* rpg = player->GetRPGData();
    if (!rpg) return 0;
    const uint16_t index = rpg->GetHeroPosition(heroName);
    if (index == kNoHero) return index;
    if (auto* hero = dynamic_cast<CGdFigure*>(PlayersIdAdmin().GetEntity(player->GetHeroFigure(index)))) {
        IGdJobs::Get().KillFigure(*hero, kKillerScript);
        delete hero;
    }
    // The index was looked up while the hero was still listed, so everything that uses it has to
    // run before HeroRemove.
    player->SetHeroDeathStep(index, 0);
    return rpg->HeroRemove(heroName);
}

void CGdCommandsScript::DoCmdScriptPlayerKillCountInc(const std::string& tag, const CResUnitID& unit) {
    // Unlike the commands built on FindScriptPlayer, this one reaches every player and clan that
    // bears the tag.
    CGdTagIterator players(tag);
    while (CGdEntity* entity = players.Next()) {
        const uint32_t category = entity->GetCategory();
        if (category != CGdEntity::CATEGORY_PLAYER && category != CGdEntity::CATEGORY_CLAN) continue;
        auto* player = dynamic_cast<CGdPlayerBase*>(entity);
        if (player && player->GetRPGData()) player->GetRPGData()->IncKillCount(unit);
    }
}

uint32_t CGdCommandsScript::DoCmdScriptSetQuestState(const std::string& playerTag, const std::string& questTag,
                                                     uint32_t state) {
    IGdRPGData* rpg = RPGOf(playerTag, true);
    const CResMain& db = CResMain::GetInstance();
    // The tag is checked before QuestGet, which is then asked only for quests that exist. A result
    // of 0 may therefore also mean an unknown player or quest.
    if (!rpg || !db.QuestTagExists(questTag)) return 0;
    return rpg->SetQuestState(db.QuestGet(questTag).GetID(), state, rpg->GetPlayerValue());
}

// Returns 1 only if the game was already over for this player, in which case the earlier texts
// stay. Both a fresh defeat and an unknown player return 0.
uint32_t CGdCommandsScript::DoCmdScriptPlayerGameOver(const std::string& playerTag, const std::string& text1,
                                                      const std::string& text2) {
    CGdPlayerBase* player = FindScriptPlayer(playerTag, true);
    if (!player) return 0;
    if (player->IsGameOver()) return 1;
    player->SetGameOver(text1, text2);
    return 0;
}

void CGdCommandsScript::DoCmdScriptTeamGameOver(const std::string& teamName) {
    for (CGdPlayerBase* player : PlayersOfTeam(TeamNumber(teamName))) player->SetGameOver("", "");
}

void CGdCommandsScript::DoCmdScriptPlayerTransferGood(const std::string& playerTag, uint32_t good, int32_t amount) {
    if (CGdPlayerBase* player = FindScriptPlayer(playerTag, true)) TransferGood(*player, good, amount);
}

void CGdCommandsScript::DoCmdScriptTeamTransferGood(const std::string& teamName, uint32_t good, int32_t amount) {
    for (CGdPlayerBase* player : PlayersOfTeam(TeamNumber(teamName))) TransferGood(*player, good, amount);
}

void CGdCommandsScript::DoCmdScriptPlayerChangeFraction(const std::string& playerTag, uint32_t fraction) {
    if (CGdPlayerBase* player = FindScriptPlayer(playerTag, true)) player->SetFraction(fraction);
}

// The player's figures and buildings must follow it, otherwise they would stay on the old side.
// Their hate is dropped because it was built up against the former enemies. An unknown team name
// changes nothing at all.
void CGdCommandsScript::DoCmdScriptPlayerChangeTeam(const std::string& playerTag, const std::string& teamName) {
    CGdPlayerBase* player = FindScriptPlayer(playerTag, true);
    const uint8_t team = TeamNumber(teamName);
    if (!player || team == 0) return;
    player->SetTeam(team);
    for (uint32_t category : {CGdEntity::CATEGORY_FIGURE, CGdEntity::CATEGORY_BUILDING}) {
        for (CGdEntity* entity : OwnedEntities(category, player->GetID())) {
            entity->SetTeam(team);
            ForgetHate(*entity);
        }
    }
}

void CGdCommandsScript::DoCmdScriptPlayerVanishRTS(const std::string& playerTag, const std::string& teamName) {
    CGdPlayerBase* player = FindScriptPlayer(playerTag, true);
    if (!player) return;
    for (CGdEntity* entity : OwnedEntities(CGdEntity::CATEGORY_FIGURE, player->GetID())) {
        auto* figure = dynamic_cast<CGdFigure*>(entity);
        if (!figure || !figure->IsAlive()) continue;
        // Heroes and the avatar outlive the player's army and are left standing.
        if (figure->GetTask() == CGdFigure::TASK_HERO || figure->GetTask() == CGdFigure::TASK_AVATAR) continue;
        VanishFigure(*figure);
    }
    // Without a team to take them the buildings stay the player's.
    const uint8_t team = TeamNumber(teamName);
    if (team == 0) return;
    for (CGdEntity* entity : OwnedEntities(CGdEntity::CATEGORY_BUILDING, player->GetID())) {
        auto* building = dynamic_cast<CGdBuilding*>(entity);
        if (!building || !building->IsAlive()) continue;
        if (auto* production =
                dynamic_cast<CGdAspectUnitProductionRTS*>(building->GetAspect(CGdAspect::TYPE_UNIT_PRODUCTION_RTS))) {
            production->CancelAll();
        }
        if (auto* upgrade =
                dynamic_cast<CGdAspectBuildingUpgrade*>(building->GetAspect(CGdAspect::TYPE_BUILDING_UPGRADE))) {
            upgrade->CancelRunningUpgrade();
        }
        // The building is taken off the player's list before its owner is cleared. It then stands
        // ownerless on the new team, with production and upgrades already cancelled above.
        player->RemoveBuilding(building->GetID(), building->GetType());
        building->SetOwner(0);
        building->SetTeam(team);
        ForgetHate(*building);
    }
}

// Kills whichever of the two avatars has the lower share of health. Both must be alive and have
// health, or nothing happens. Percentages are whole numbers, so 40.9 and 40.1 tie at 40, and a tie
// falls on the second player's avatar.
void CGdCommandsScript::DoCmdScriptAvatarKill(const std::string& playerTagA, const std::string& playerTagB) {
    CGdPlayerBase* a = FindScriptPlayer(playerTagA, true);
    CGdPlayerBase* b = FindScriptPlayer(playerTagB, true);
    CGdFigure* avatarA = a ? GdFindAvatar(*a) : nullptr;
    CGdFigure* avatarB = b ? GdFindAvatar(*b) : nullptr;
    for (CGdFigure* avatar : {avatarA, avatarB}) {
        if (!avatar || !avatar->IsAlive() || !avatar->HasAspect(CGdAspect::TYPE_HEALTH)) return;
    }
    CGdFigure* victim = HealthPercent(*avatarA) < HealthPercent(*avatarB) ? avatarA : avatarB;
    CGdDamageList damage{{3, kFigureKillDamage}};
    victim->Hit(0, 0, damage);
}

void CGdCommandsScript::DoCmdScriptSetSurianWithAvatar(uint32_t value) {
    if (IGdRPGData* rpg = RPGOf("pl_Human", false)) rpg->SetSurianWord(value);
}

void CGdCommandsScript::DoCmdScriptPlayerSwitchPlatform(const std::string& playerTag, const std::string& map,
                                                        const std::string& point) {
    if (CGdPlayerBase* player = FindScriptPlayer(playerTag, true)) player->RequestMapChange(map, point);
}

void CGdCommandsScript::DoCmdScriptRefreshFigures() {
    CGdIdAdministration::EntityMap figures;
    for (const auto& [id, entity] : PlayersIdAdmin().GetFigureMap(figures)) {
        auto* figure = dynamic_cast<CGdFigure*>(entity);
        if (figure && figure->IsAlive() && figure->GetUnitID().GetKind() == RES_UNIT_NPC) figure->AdjustLevelToAvatar();
    }
}

// Returns 1 for a dead avatar, for a player without one and for an unknown player alike.
uint8_t CGdCommandsScript::IsScriptAvatarGone(const std::string& playerTag) {
    CGdPlayerBase* player = FindScriptPlayer(playerTag, true);
    const CGdFigure* avatar = player ? GdFindAvatar(*player) : nullptr;
    return avatar && avatar->IsAlive() ? 0 : 1;
}

uint8_t CGdCommandsScript::DoCmdScriptHealthCompare(const std::string& playerTag) {
    CGdPlayerBase* player = FindScriptPlayer(playerTag, true);
    return player && GdFindAvatar(*player) ? 1 : 0;
}

uint8_t CGdCommandsScript::IsHeroItemEquipped(const std::string& playerTag, const std::string& heroName,
                                              uint32_t item) {
    const IGdRPGData* rpg = RPGOf(playerTag, false);
    if (!rpg) return 0;
    const uint16_t hero = rpg->GetHeroPosition(heroName);
    // Heroes are numbered from 1 here, so position 0 becomes character 1. A name that belongs to
    // no hero falls back to character 0, the player's own figure.
    const uint8_t character = hero == kNoHero ? 0 : uint8_t(hero + 1);
    return rpg->HoldsItem(character, IGdRPGData::ITEMS_EQUIPMENT, CResItemSlot::TYPE_EQUIPMENT, item, 1) ? 1 : 0;
}

// Each place is asked for the full count by itself and nothing is added up: 3 in the inventory and
// 2 on the mouse do not satisfy a count of 5. The equipment flag covers character 0 alone; of the
// heroes, only the inventories are searched.
uint8_t CGdCommandsScript::HasPlayerItem(const std::string& playerTag, uint32_t kind, uint32_t id, uint32_t count,
                                         bool equipment, bool heroes) {
    CGdPlayerBase* player = FindScriptPlayer(playerTag, false);
    const IGdRPGData* rpg = player ? player->GetRPGData() : nullptr;
    if (!rpg) return 0;
    if (rpg->HoldsItem(0, IGdRPGData::ITEMS_INVENTORY, kind, id, count)) return 1;
    if (rpg->HoldsItem(0, IGdRPGData::ITEMS_MOUSE, kind, id, count)) return 1;
    if (equipment && rpg->HoldsItem(0, IGdRPGData::ITEMS_EQUIPMENT, kind, id, count)) return 1;
    if (heroes) {
        for (uint16_t position = 0; position < 5; ++position) {
            if (rpg->HoldsItem(uint8_t(position + 1), IGdRPGData::ITEMS_INVENTORY, kind, id, count)) return 1;
        }
    }
    return 0;
}
