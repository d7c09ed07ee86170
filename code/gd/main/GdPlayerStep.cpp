// The step of a running game: end-of-game checks, start, spawning of avatar and heroes, party follow and
// the takeover of player kits.
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "GdAbilityFactory.h"
#include "GdAspectAttributes.h"
#include "GdAspectBuildingUpgrade.h"
#include "GdAspectDialog.h"
#include "GdAspectFollower.h"
#include "GdAspectHeroFigure.h"
#include "GdAspectInitialWorkerSpawn.h"
#include "GdAspectNPCTag.h"
#include "GdAspectPlayerKit.h"
#include "GdAspectSpellMemory.h"
#include "GdAspectUnitUpgrade.h"
#include "GdBuilding.h"
#include "GdEntityIterator.h"
#include "GdFigure.h"
#include "GdFigureCounts.h"
#include "GdIdAdministration.h"
#include "GdJobServices.h"
#include "GdPlayerBase.h"
#include "GdPlayerKit.h"
#include "GdPlayerServices.h"
#include "GdRPGData.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "MatVector2.h"
#include "ResMain.h"
#include "ResSkill.h"
#include "ResUnitAvatar.h"
#include "ResUnitHero.h"

namespace {
constexpr uint32_t kDeathGrace = 1800;
constexpr uint8_t kAvatarFemaleFlag = 0x1;
constexpr uint8_t kHeroFlyingFlag = 0x2;

// T must be the class that belongs to the aspect type, because static_cast does not check it. A
// missing aspect comes back as null, so callers test the result before they use it.
template <class T>
T* PlayerStepAspectOf(const CGdEntity& entity, int32_t type) {
    return static_cast<T*>(entity.GetAspect(type));
}

// Cancels the figure's running chain and deletes it.
void RemoveFigure(CGdFigure* figure) {
    // The chain is cancelled while the figure is still whole; after the delete its job manager is
    // gone too.
    figure->GetJobManager().CancelCurrentJobChain();
    delete figure;
}

// The new figure's spell memory holds the spell book, each spell at power 1.
void MemoriseSpellBook(CGdFigure& figure, const std::vector<uint32_t>& spells) {
    // Deleting null does nothing, so a figure without a spell memory needs no test.
    delete figure.GetAspect(CGdAspect::TYPE_SPELL_MEMORY);
    std::vector<CGdAspectSpellMemory::SListedSpell> list;
    for (uint32_t spell : spells) list.push_back({spell, 1.0f});
    new CGdAspectSpellMemory(figure, list);
}

// A resurrected character comes back weak: 10 % health, no mana.
void Weaken(CGdFigure& figure) {
    if (auto* health = PlayerStepAspectOf<CGdAspectAttributesBase>(figure, CGdAspect::TYPE_HEALTH))
        health->SetCurrentPercent(10);
    if (auto* mana = PlayerStepAspectOf<CGdAspectAttributesBase>(figure, CGdAspect::TYPE_MANA))
        mana->SetCurrentPercent(0);
}

// Walks the entities of one category until the callback returns false. The searches below use that
// to stop at their first match, so true means "go on", not "found".
template <class F>
void ForEachOfCategory(uint32_t category, F&& call) {
    CGdEntityIterator entities(category);
    while (CGdEntity* entity = entities.Next()) {
        if (!call(*entity)) return;
    }
}
}  // namespace

// --- end of game ---

void CGdPlayerBase::PeriodicCheck() {
    // Which check applies depends on the game mode and on who plays. In mode 1 a human player
    // loses through a death that lasts too long; in mode 2 a human player is not checked for
    // defeat at all. Computer players in any mode, and everybody in the other modes, lose through
    // HasLost.
    const int32_t mode = CGdRandomGenerator::GetInstance().GetGameMode();
    if (mode == 1 && !IsComputerPlayer()) {
        const uint32_t step = CGdTriggerManager::GetInstance().GetStep();
        auto check = [&](uint32_t figure, uint32_t deathStep) {
            // A slot counts as dead while it has no figure but has a death step. With a death at
            // step 5000, step 6800 gives 1800 and the game goes on; step 6801 gives 1801 and ends
            // it. A spawn in between resets the death step to 0 and so stops the count.
            if (figure == 0 && deathStep != 0 && uint32_t(step - deathStep) > kDeathGrace && m_GameOver == 0) {
                SetGameOver("", "");
                CGdIdAdministration::GetInstance().NotifyPlayerEvent(this);
            }
        };
        check(m_Avatar.Figure, m_Avatar.DeathStep);
        for (uint16_t p = 0; p < kHeroPositions; ++p) check(GetHeroFigure(p), m_Heroes[p].DeathStep);
    } else if (!(mode == 2 && !IsComputerPlayer())) {
        if (HasLost() && m_GameOver == 0) {
            // The listeners are called before the flag is set, so one that reads m_GameOver here
            // does not yet see the 1 from the next line.
            m_PlayerListeners.Notify([this](CGdPlayerBaseListener& listener) { listener.OnGameOver(this, "", ""); });
            m_GameOver = 1;
            CGdIdAdministration::GetInstance().NotifyPlayerEvent(this);
        }
    }
    // Tested after the defeat check, so a player who has just lost cannot win in the same call.
    if (m_GameOver == 0 && mode == 3) CheckVictory();
}

bool CGdPlayerBase::HasLost() const {
    // One of three things keeps a player in the game: a finished building, an avatar or hero in
    // its slot, or a living figure of its own for which IsUnitInList holds. A building still under
    // construction does not count. The walk over all figures comes last, as it is needed only when
    // the cheaper tests found nothing.
    std::set<uint32_t> buildings;
    GetAllBuildings(buildings);
    const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    for (uint32_t id : buildings) {
        const CGdEntity* building = admin.GetEntity(id);
        if (building && (IGdPlayerBuildings::Get().GetBuildingFlags(*building) & IGdPlayerBuildings::BUILDING_FINISHED))
            return false;
    }
    if (m_Avatar.Figure != 0) return false;
    for (uint16_t p = 0; p < kHeroPositions; ++p) {
        if (GetHeroFigure(p) != 0) return false;
    }
    bool titan = false;
    ForEachOfCategory(CATEGORY_FIGURE, [&](CGdEntity& entity) {
        const auto* figure = dynamic_cast<const CGdFigure*>(&entity);
        titan = figure && figure->IsAlive() && figure->GetOwnerID() == GetID() && figure->IsUnitInList();
        return !titan;
    });
    return !titan;
}

void CGdPlayerBase::CheckVictory() {
    std::vector<uint8_t> teams;
    // Gathers the distinct teams still undecided and stops at the second, since two are enough to
    // rule out a victory. Take A and B on team 1 with C on team 2 already out: A's check finds
    // only team 1, and A wins. A is then skipped, but B still stands for team 1 and wins in its
    // own check.
    auto collect = [&](CGdEntity& entity) {
        const auto* player = dynamic_cast<const CGdPlayerBase*>(&entity);
        if (!player || player->m_GameOver || player->m_GameWon) return true;
        if (std::find(teams.begin(), teams.end(), player->GetTeam()) == teams.end()) teams.push_back(player->GetTeam());
        return teams.size() < 2;
    };
    ForEachOfCategory(CATEGORY_PLAYER, collect);
    if (teams.size() >= 2) return;
    // Clans are added to the same list, so a clan of another team that is still in the game
    // prevents the victory as well.
    ForEachOfCategory(CATEGORY_CLAN, collect);
    // The list is empty when nobody is left undecided; the size test also keeps teams[0] from
    // being read then.
    if (teams.size() != 1 || teams[0] != GetTeam()) return;
    m_PlayerListeners.Notify([this](CGdPlayerBaseListener& listener) { listener.OnGameWon(this); });
    m_GameWon = 1;
}

// --- start ---

void CGdPlayerBase::Start() {
    // TakeOverPlayerKit reads this flag: buildings that join after the start send out their
    // initial workers during the takeover, not here.
    m_Started = 1;
    std::set<uint32_t> ids;
    GetBuildingsOfType(ids, IGdAiRules::Get().AiRaceMainBuildingType(GetFraction()));
    for (uint32_t id : ids) {
        const CGdEntity* building = CGdIdAdministration::GetInstance().GetEntity(id);
        if (!building) continue;
        if (auto* spawn = PlayerStepAspectOf<CGdAspectInitialWorkerSpawn>(
                *building, CGdAspect::TYPE_INITIAL_WORKER_SPAWN))
            spawn->SpawnWorkers();
    }
}

// --- avatar and heroes ---

CGdFigure* CGdPlayerBase::SpawnAvatar(const CMatVector2& position, uint32_t flagA, uint32_t flagB) {
    IGdRPGData* data = m_RPGData.get();
    if (!data || !m_RPGHolder) return nullptr;
    const CResUnitAvatar& record = CResMain::GetInstance().UnitGetAvatar(data->GetAvatarUnit());
    constexpr float kEpsilon = std::numeric_limits<float>::epsilon();
    // A position of (0, 0) is replaced by (60, 60), and the second value of the search vector
    // grows from 10 to 200. The comparison uses an epsilon instead of exact zero.
    const bool atOrigin = std::fabs(position.x) < kEpsilon && std::fabs(position.y) < kEpsilon;
    const CMatVector2 centre = atOrigin ? CMatVector2(60.0f, 60.0f) : position;
    CMatVector2 place;
    // A place is sought before anything is removed, so the old avatar stays when none is found.
    if (!IGdJobs::Get().FindFreePosition(centre, CMatVector2(0.0f, atOrigin ? 200.0f : 10.0f), 0.0f,
                                         record.GetSizeClass(), false, nullptr, place)) {
        return nullptr;
    }

    CGdFigure* old = nullptr;
    ForEachOfCategory(CATEGORY_FIGURE, [&](CGdEntity& entity) {
        auto* figure = dynamic_cast<CGdFigure*>(&entity);
        if (figure && figure->GetTask() == CGdFigure::TASK_AVATAR && figure->GetOwnerID() == GetID()) old = figure;
        return old == nullptr;
    });
    // Deleted only after the walk has ended, so that the iterator never stands on a figure that is
    // being destroyed.
    if (old) RemoveFigure(old);

    // The record belongs to the shared resources, so the player's choice goes into a copy. Only
    // bit 0x1 changes: flags 0x6 become 0x7 for a female avatar, and 0x7 become 0x6 for a male
    // one.
    CResUnitAvatar copy = record;
    copy.SetFlags(data->IsAvatarFemale() ? uint8_t(copy.GetFlags() | kAvatarFemaleFlag)
                                         : uint8_t(copy.GetFlags() & ~kAvatarFemaleFlag));
    CGdFigure* figure = nullptr;
    try {
        figure = CGdFigure::CreateAndRegister(CMatVector3(place.x, 0.0f, place.y), GetID(), copy,
                                              CGdFigure::TASK_AVATAR, GetTeam(), 0);
    } catch (const std::exception&) {
        return nullptr;
    }
    figure->NotifyFigureListeners(flagA != 0 ? 2 : 1, flagB);

    // Must be read before DeathStep is cleared below, or a resurrected avatar would pass for a
    // first spawn and keep full strength. After a death at 5000 and a spawn at 5600, the previous
    // death step is 5000, the death step 0 and the resurrect step 5600.
    const bool wasDead = m_Avatar.DeathStep != 0;
    SetAvatarFigure(figure->GetID());
    m_Avatar.DeathStepPrevious = m_Avatar.DeathStep;
    m_Avatar.DeathStep = 0;
    m_Avatar.ResurrectStep = CGdTriggerManager::GetInstance().GetStep();
    m_RPGHolder->ApplyAvatarStats();
    // A player tagged "P1" gives its avatar the tag "P1Avatar"; without a tag on the player the
    // figure gets none.
    if (const auto* tag = PlayerStepAspectOf<CGdAspectNPCTag>(*this, CGdAspect::TYPE_NPC_TAG))
        new CGdAspectNPCTag(*figure, tag->GetNPCTag() + "Avatar");
    MemoriseSpellBook(*figure, data->GetSpellBook(0));
    // Comes after ApplyAvatarStats, so that the percentages are set on attributes that already
    // have the player's stats.
    if (wasDead) Weaken(*figure);
    m_RPGHolder->UpdateFlag(0);
    // The listeners are told last, when the figure is in its slot and has its stats and spells.
    m_PlayerListeners.Notify([&](CGdPlayerBaseListener& listener) { listener.OnAvatarSpawned(this, figure, flagA); });
    return figure;
}

CGdFigure* CGdPlayerBase::SpawnHero(const CMatVector2& position, uint16_t heroPosition, uint32_t flagA,
                                   uint32_t flagB) {
    // Positions above 6 have no slot to fill.
    if (heroPosition >= kHeroPositions || GetHeroFigure(heroPosition) != 0) return nullptr;
    IGdRPGData* data = m_RPGData.get();
    if (!data || !m_RPGHolder) return nullptr;
    const CResUnitHero& record = CResMain::GetInstance().UnitGetHero(data->GetHeroUnit(heroPosition));

    bool hadDialog = false;
    CGdFigure* old = nullptr;
    ForEachOfCategory(CATEGORY_FIGURE, [&](CGdEntity& entity) {
        auto* figure = dynamic_cast<CGdFigure*>(&entity);
        if (!figure || figure->GetTask() != CGdFigure::TASK_HERO || figure->GetOwnerID() != GetID()) return true;
        // Noted during the walk, because the old figure is deleted right after it and its dialog
        // state goes with it.
        if (const auto* dialog = PlayerStepAspectOf<CGdAspectDialog>(*figure, CGdAspect::TYPE_DIALOG);
            dialog && dialog->GetEnabled())
            hadDialog = true;
        const auto* hero = PlayerStepAspectOf<CGdAspectHeroFigure>(*figure, CGdAspect::TYPE_HERO_FIGURE);
        // The task only says that the figure is a hero; the aspect tells which slot it belongs to,
        // so heroes in other slots are left alone.
        if (hero && hero->GetHeroPosition() == heroPosition) old = figure;
        return old == nullptr;
    });
    if (old) RemoveFigure(old);

    CMatVector2 place;
    if (!IGdJobs::Get().FindFreePosition(position, CMatVector2(0.0f, 10.0f), 0.0f, record.GetSizeClass(),
                                         (record.GetFlags() & kHeroFlyingFlag) != 0, nullptr, place)) {
        return nullptr;
    }
    CGdFigure* figure = nullptr;
    try {
        figure = CGdFigure::CreateAndRegister(CMatVector3(place.x, 0.0f, place.y), GetID(), record, CGdFigure::TASK_HERO,
                                              GetTeam(), heroPosition);
    } catch (const std::exception&) {
        return nullptr;
    }
    figure->NotifyFigureListeners(flagA != 0 ? 2 : 1, flagB);

    SFigureSlot& slot = m_Heroes[heroPosition];
    // Same order as for the avatar: the old death step decides about weakening and must be read
    // before it is cleared.
    const bool wasDead = slot.DeathStep != 0;
    SetHeroFigure(heroPosition, figure->GetID());
    slot.DeathStepPrevious = slot.DeathStep;
    slot.DeathStep = 0;
    slot.ResurrectStep = CGdTriggerManager::GetInstance().GetStep();
    m_RPGHolder->ApplyHeroStats(heroPosition);
    if (const auto* tag = PlayerStepAspectOf<CGdAspectNPCTag>(*this, CGdAspect::TYPE_NPC_TAG))
        new CGdAspectNPCTag(*figure, tag->GetNPCTag() + data->GetHeroName(heroPosition));
    if (hadDialog) {
        if (auto* own = PlayerStepAspectOf<CGdAspectDialog>(*this, CGdAspect::TYPE_DIALOG)) {
            own->Enable();
        } else {
            (new CGdAspectDialog(*figure, 2))->Enable();
        }
    }
    // Index 0 is the avatar's, so heroes are shifted by one: the hero in slot 2 uses spell book 3
    // and, below, flag 3.
    MemoriseSpellBook(*figure, data->GetSpellBook(uint8_t(heroPosition + 1)));
    for (uint32_t skill : data->GetHeroSkills(heroPosition)) {
        for (uint32_t ability : CResMain::GetInstance().SkillGet(skill).GetAbilities().GetIds())
            CGdAbilityFactory::GetInstance().Create(figure, ability);
    }
    if (wasDead) Weaken(*figure);
    m_RPGHolder->UpdateFlag(uint8_t(heroPosition + 1));
    m_PlayerListeners.Notify([&](CGdPlayerBaseListener& listener) { listener.OnHeroSpawned(this, figure, flagA); });
    return figure;
}

void CGdPlayerBase::SetAvatarDeathStep(uint32_t step) {
    // The old value moves to DeathStepPrevious first; in the other order both fields would hold
    // the new step.
    m_Avatar.DeathStepPrevious = m_Avatar.DeathStep;
    m_Avatar.DeathStep = step;
}

void CGdPlayerBase::SetHeroDeathStep(uint16_t heroPosition, uint32_t step) {
    // A position without a slot is ignored silently, which keeps the array accesses below in
    // range.
    if (heroPosition >= kHeroPositions) return;
    m_Heroes[heroPosition].DeathStepPrevious = m_Heroes[heroPosition].DeathStep;
    m_Heroes[heroPosition].DeathStep = step;
}

// --- party follow ---

void CGdPlayerBase::SetPartyFollow(uint32_t value) {
    // Stored before the loop, since UpdatePartyFollow takes its decision from this member and not
    // from a parameter.
    m_PartyFollow = value;
    for (uint16_t p = 0; p < kHeroPositions; ++p) {
        if (const uint32_t id = GetHeroFigure(p)) UpdatePartyFollow(id);
    }
}

void CGdPlayerBase::UpdatePartyFollow(uint32_t figureId) {
    const uint32_t avatar = m_Avatar.Figure;
    // Without an avatar there is nobody to follow, and existing follower aspects stay as they are.
    if (avatar == 0) return;
    auto* figure = dynamic_cast<CGdFigure*>(CGdIdAdministration::GetInstance().GetEntity(figureId));
    if (!figure) return;
    auto* follower = PlayerStepAspectOf<CGdAspectFollower>(*figure, CGdAspect::TYPE_FOLLOWER);
    if (m_PartyFollow != 0) {
        // A hero already behind this avatar keeps its aspect. One that follows somebody else, such
        // as an earlier avatar figure with another id, has it replaced.
        if (follower && follower->GetChased() == avatar) return;
        delete follower;
        new CGdAspectFollower(*figure, avatar, avatar, 0, 1);
    } else if (follower && follower->GetChased() == avatar && follower->GetAutoFollower() != 0) {
        // Switching off removes only a follower that chases the avatar and is marked as automatic.
        // Any other follow order survives.
        delete follower;
    }
}

// --- player kits ---

void CGdPlayerBase::TakeOverPlayerKit(const std::string& kitName, uint32_t apply) {
    auto* kit = dynamic_cast<CGdPlayerKit*>(CGdIdAdministration::GetInstance().GetEntityByTag(kitName));
    if (!kit) return;
    // Start runs before the kit's buildings change hands, so it covers only those the player
    // already owns. The kit's own buildings find m_Started set and send out their workers in the
    // loop below, which keeps the two groups apart.
    if (m_Started == 0 && kit->GetActive() != 0) Start();
    auto kitAspect = [&](const CGdEntity& entity) {
        auto* aspect = PlayerStepAspectOf<CGdAspectPlayerKit>(entity, CGdAspect::TYPE_PLAYER_KIT);
        return aspect && aspect->GetPlayerKit() == kitName ? aspect : nullptr;
    };

    ForEachOfCategory(CATEGORY_BUILDING, [&](CGdEntity& entity) {
        auto* building = dynamic_cast<CGdBuilding*>(&entity);
        CGdAspectPlayerKit* aspect = building && building->IsAlive() ? kitAspect(*building) : nullptr;
        if (!aspect) return true;
        // The previous owner must be looked up before SetOwner overwrites the id; otherwise the
        // building would stay in that player's list.
        if (CGdPlayerBase* previous = FindPlayer(building->GetOwnerID()))
            previous->RemoveBuilding(building->GetID(), building->GetType());
        building->SetOwner(GetID());
        building->SetTeam(GetTeam());
        AddBuilding(building->GetID(), building->GetType());
        if (apply != 0) building->ApplyUpgrades();
        if (auto* spawn = PlayerStepAspectOf<CGdAspectInitialWorkerSpawn>(
                *building, CGdAspect::TYPE_INITIAL_WORKER_SPAWN);
            spawn && m_Started != 0) {
            spawn->SpawnWorkers();
        }
        if (auto* upgrades =
                PlayerStepAspectOf<CGdAspectBuildingUpgrade>(*building, CGdAspect::TYPE_BUILDING_UPGRADE))
            upgrades->SetPlayer(GetID());
        if (auto* units = PlayerStepAspectOf<CGdAspectUnitUpgrade>(*building, CGdAspect::TYPE_UNIT_UPGRADE))
            units->SetPlayer(GetID());
        // The mark has served its purpose: without it, the building no longer belongs to a kit and
        // a later takeover passes it by.
        delete aspect;
        return true;
    });
    ForEachOfCategory(CATEGORY_FIGURE, [&](CGdEntity& entity) {
        auto* figure = dynamic_cast<CGdFigure*>(&entity);
        CGdAspectPlayerKit* aspect = figure && figure->IsAlive() ? kitAspect(*figure) : nullptr;
        if (!aspect) return true;
        figure->SetOwner(GetID(), 0);
        figure->SetTeam(GetTeam());
        if (apply != 0) figure->ApplyUnitData();
        // Follows SetOwner, so the figure already carries this player's id when it is counted.
        AddFigureToPlayerCounts(*figure);
        delete aspect;
        return true;
    });
    for (const CGdPlayerKit::SGood& good : kit->GetGoods()) {
        if (good.Amount != 0) AddGood(good.Type, good.Amount);
    }
    // A kit is used up by its takeover. Its goods were read above, so it has to go last.
    delete kit;
}

CGdPlayerBase* CGdPlayerBase::FindPlayerByGlobalPlayer(uint32_t number) {
    // Looks at players only, not at clans, and stays null when no player has the number.
    CGdPlayerBase* found = nullptr;
    ForEachOfCategory(CATEGORY_PLAYER, [&](CGdEntity& entity) {
        auto* player = dynamic_cast<CGdPlayerBase*>(&entity);
        if (player && player->GetGlobalPlayer() == number) found = player;
        return found == nullptr;
    });
    return found;
}
