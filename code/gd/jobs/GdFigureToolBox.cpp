/*
 * Carries out operations on figures in the game world and keeps no state between calls; the
 * managers are looked up each time. The follower code is the most entangled part: FollowLeader
 * stops each figure through StopFigure, which may drop a follower aspect and call RebuildFollowers
 * for the old leader, and that can end in FollowLeader again. RebuildFollowers and
 * FollowLeaderWithGroup therefore delete the aspects before they call FollowLeader, so StopFigure
 * finds none and starts no nested rebuild. KillFigure uses the same helpers to dissolve or close
 * up groups, and the order of its steps matters.
 */
#include "GdFigureToolBox.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "DbgLogger.h"
#include "GdAspectBuildingUpgrade.h"
#include "GdAspectCombat.h"
#include "GdAspectFollower.h"
#include "GdAspectHate.h"
#include "GdAspectHeroFigure.h"
#include "GdAspectNPCTag.h"
#include "GdAspectPet.h"
#include "GdBuilding.h"
#include "GdCommands.h"
#include "GdEntityDistanceList.h"
#include "GdEntityIterator.h"
#include "GdEntityQuery.h"
#include "GdFigure.h"
#include "GdFigureCounts.h"
#include "GdGameServices.h"
#include "GdIdAdministration.h"
#include "GdJobChain.h"
#include "GdJobManager.h"
#include "GdJobServices.h"
#include "GdObjectResource.h"
#include "GdPathManager.h"
#include "GdPlayerBase.h"
#include "GdPlayerServices.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"
#include "GeoAABox.h"
#include "MatVector2.h"
#include "MatVector3.h"
#include "ResMain.h"
#include "ResUnitBase.h"

namespace {
// The masks hold one bit per entity category and are shifted in 64 bits, as the queries take them.
constexpr uint64_t kToolBoxFigureMask = uint64_t(1) << CGdEntity::CATEGORY_FIGURE;
constexpr uint64_t kResourceMask = uint64_t(1) << CGdEntity::CATEGORY_RESOURCE_OBJECT;
constexpr uint32_t kFigureFlagHold = 0x2;
// Start value of the best distance or score in the searches; a candidate has to be below it to be
// chosen at all.
constexpr float kNoScore = 9999.0f;
constexpr uint32_t kRowSize = 9;

uint32_t ToolBoxNow() {
    const CGdTriggerManager* clock = CGdTriggerManager::GetInstancePointer();
    return clock ? clock->GetStep() : 0;
}

CGdEntity* EntityOf(uint32_t id) {
    CGdIdAdministration* admin = CGdIdAdministration::GetInstancePointer();
    return admin ? admin->GetEntity(id) : nullptr;
}

CGdFigure* FigureOf(uint32_t id) {
    CGdEntity* entity = EntityOf(id);
    return entity && entity->GetCategory() == CGdEntity::CATEGORY_FIGURE ? static_cast<CGdFigure*>(entity)
                                                                          : nullptr;
}

CGdAspectFollower* FollowerOf(const CGdEntity& figure) {
    return static_cast<CGdAspectFollower*>(figure.GetAspect(CGdAspect::TYPE_FOLLOWER));
}

// Either link counts, the master or the chased entity, and a null follower simply answers false,
// so callers can pass the result of FollowerOf unchecked.
bool Follows(const CGdAspectFollower* follower, uint32_t leader) {
    return follower && (follower->GetMaster() == leader || follower->GetChased() == leader);
}

// Every registered figure in ascending ids; the call may change aspects and chains but deletes no figure.
template <class F>
void ForEachToolBoxFigure(F&& call) {
    if (!CGdIdAdministration::GetInstancePointer()) return;
    CGdEntityIterator figures(CGdEntity::CATEGORY_FIGURE);
    while (CGdEntity* entity = figures.Next()) {
        // A false result ends the walk early; KillFigure uses this to stop at the first follower
        // it finds.
        if (!call(static_cast<CGdFigure&>(*entity))) return;
    }
}

// The y of a ground position is the z of a world position; height plays no part in the distance.
double PlaneDistance(const CMatVector2& a, const CMatVector3& b) {
    const double dx = double(b.x) - a.x, dz = double(b.z) - a.y;
    return std::sqrt(dx * dx + dz * dz);
}

// The format must hold exactly one integer conversion, which receives the current step.
void LogError(const char* format) {
    CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_ERROR, "GD", format, int(ToolBoxNow()));
}

// The step the last death leaves behind, per entry; the entry's setter moves the old death step along.
template <class SetDeath>
void RecordDeath(const CGdPlayerBase::SFigureSlot& entry, SetDeath&& set) {
    set(CGdFigureToolBox::ShiftedDeathStep(entry.ResurrectStep, entry.DeathStepPrevious, ToolBoxNow()));
}
}  // namespace

// The value e is the time spent dead before the last resurrection minus the time lived since. With
// a death at 4500, a resurrection at 5000 and a new death at 5200, e is 10000 - 4500 - 5200 = 300,
// and the stored step is 4900. After a life at least as long as that death, e is 0 or less and the
// step stays `now`.
uint32_t CGdFigureToolBox::ShiftedDeathStep(uint32_t resurrectStep, uint32_t previousDeathStep, uint32_t now) {
    const int64_t e = 2 * int64_t(resurrectStep) - int64_t(previousDeathStep) - int64_t(now);
    if (e <= 0 || e >= kResurrectWindow) return now;
    return uint32_t(std::max<int64_t>(int64_t(now) - e, 0));
}

// --- pets ---

CGdFigure* CGdFigureToolBox::AddPet(CGdEntityPositioned* owner, const CResUnitID& unit, uint32_t petData) {
    if (!owner) {
        LogError("[%i] CGdFigureToolBox::AddPet: pOwner == NULL!");
        return nullptr;
    }
    // The kind selects the table, and the number is checked for existence before the record is
    // fetched; any other kind leaves `record` null and falls through to the error below.
    const CResMain& db = CResMain::GetInstance();
    const CResUnitBase* record = nullptr;
    if (unit.GetKind() == RES_UNIT_RTS && db.UnitRTSExists(unit.GetNumber())) {
        record = &db.UnitGetRTS(unit.GetNumber());
    } else if (unit.GetKind() == RES_UNIT_NPC && db.UnitNPCExists(unit.GetNumber())) {
        record = &db.UnitGetNPC(unit.GetNumber());
    }
    CMatVector2 spot;
    if (record && CGdPathManager::HasInstance()) {
        const CMatVector3& at = owner->GetWorldPosition();
        const uint8_t sizeClass = record->GetSizeClass();
        if (CGdCommands::FindFreePosition(CMatVector2(at.x, at.z), nullptr, CMatVector2(1.0f, 10.0f), sizeClass,
                                          UnitSizeToRadius(sizeClass), 0, spot, true)) {
            CGdFigure* pet = CGdFigure::CreateAndRegister(CMatVector3(spot.x, 0.0f, spot.y), owner->GetOwnerID(),
                                                          *record, CGdFigure::TASK_PET, owner->GetTeam(), 0);
            new CGdAspectPet(*pet, petData, owner->GetID());
            pet->ApplyUnitData();
            return pet;
        }
    }
    // Reached for an unknown record, a missing path manager and a failed spot search alike, so the
    // message alone does not tell which one it was.
    LogError("[%i] CGdFigureToolBox::AddPet: cant find spot for pet!");
    return nullptr;
}

void CGdFigureToolBox::EndPetSpells(CGdEntity& figure) {
    IGdSpellEntities& spells = IGdSpellEntities::Get();
    // Ending a spell takes its link out of the list: walk a copy.
    const std::vector<CGdEntity::SSpellLink> links = figure.GetSpellLinks();
    for (const CGdEntity::SSpellLink& link : links) {
        // The id is looked up afresh for each link, so a spell that has vanished in the meantime,
        // perhaps through the end of an earlier one, is skipped.
        CGdEntity* spell = EntityOf(link.spellId);
        if (spell && spells.IsPetSpell(*spell)) spells.End(*spell);
    }
}

// --- placement and searches ---

void CGdFigureToolBox::MoveFiguresOffBlockedCells(const CGeoAABox& area) {
    CGdIdAdministration* admin = CGdIdAdministration::GetInstancePointer();
    const CGdWorld* world = admin ? admin->GetWorld() : nullptr;
    if (!world || !CGdPathManager::HasInstance()) return;
    // The margin is cut at the map edges. In a world 512 wide, an area from x = 600 gives x0 = 575
    // but x1 = 512, which the test below rejects before a reversed box reaches the query.
    const float x0 = std::max(0.0f, area.min.x - 25.0f), z0 = std::max(0.0f, area.min.z - 25.0f);
    const float x1 = std::min(world->GetWorldSizeXMeter(), area.max.x + 25.0f);
    const float z1 = std::min(world->GetWorldSizeYMeter(), area.max.z + 25.0f);
    // An area wholly off the map leaves no box to search.
    if (x1 < x0 || z1 < z0) return;
    const CGeoAABox box(x0, 0.0f, z0, x1, 1000.0f, z1);
    const CGdPathManager& paths = CGdPathManager::GetInstance();
    CGdEntityQuery query(box, kToolBoxFigureMask);
    while (CGdEntityPositioned* entity = query.Next()) {
        auto& figure = static_cast<CGdFigure&>(*entity);
        if ((figure.GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD) != 0 || !figure.IsAlive()) continue;
        const CMatVector3& at = figure.GetWorldPosition();
        // The cell value and the radius type are on the same scale: a cell at least as large as
        // the figure's type is wide enough, and the figure stays where it is.
        if (paths.GetLLPCellValue(CMatVector2(at.x, at.z)) >= figure.GetRadiusType()) continue;
        CMatVector2 spot;
        // When no spot is found the figure stays on its cell and the walk goes on with the next
        // one.
        if (!CGdCommands::FindFreePositionForFigure(figure, 0.1f, CMatVector2(at.x, at.z), CMatVector2(1.0f, 20.0f),
                                                    spot, true)) {
            continue;
        }
        CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_INFO, "GD",
                                            "[%i] MOVE Figure Id:%u, Pos:X:%f Y:%f", int(ToolBoxNow()),
                                            unsigned(figure.GetID()), double(spot.x), double(spot.y));
        figure.SetPosition(CMatVector3(spot.x, 0.0f, spot.y));
    }
}

CGdFigure* CGdFigureToolBox::FindNearestWorker(const CMatVector3& position, uint32_t player, const IdList& excluded,
                                               bool idleOnly, float radius) {
    const CMatVector2 from(position.x, position.z);
    CGdFigure* best = nullptr;
    double bestDistance = kNoScore;
    CGdEntityQuery query(from, radius, kToolBoxFigureMask);
    while (CGdEntityPositioned* entity = query.Next()) {
        auto& figure = static_cast<CGdFigure&>(*entity);
        if (!figure.IsAlive() || figure.GetOwnerID() != player || figure.GetTask() != CGdFigure::TASK_WORKER) continue;
        if (idleOnly && !figure.GetJobManager().IsCurrentJobIdle()) continue;
        if (std::find(excluded.begin(), excluded.end(), figure.GetID()) != excluded.end()) continue;
        const double distance = PlaneDistance(from, figure.GetWorldPosition());
        // The strict comparison keeps the first of two equally near workers. The radius is tested
        // again on the exact plane distance, so the result does not depend on how the query treats
        // figures at its edge.
        if (distance < bestDistance && distance <= double(radius)) {
            best = &figure;
            bestDistance = distance;
        }
    }
    return best;
}

// Rings save path searches: for a radius of 50 they reach 10, 20, 30, 40 and 50, and the search
// ends as soon as the best score lies inside the current ring. A best score of 25 found in the
// second ring still needs the third, because 25 is not below 20.
CGdObjectResource* CGdFigureToolBox::FindResource(const CMatVector2& position, float radius, uint32_t kind) {
    if (!CGdPathManager::HasInstance()) return nullptr;
    CGdPathManager& paths = CGdPathManager::GetInstance();
    // Distances stay as first taken for the whole search, so a resource met again in a wider ring keeps
    // its path length without another search.
    std::map<uint32_t, float> distances;
    CGdObjectResource* best = nullptr;
    float bestScore = kNoScore;
    for (int ring = 1; ring <= 5; ++ring) {
        const float reach = float(0.2 * double(radius) * ring);
        CGdEntityQuery query(position, reach, kResourceMask);
        while (CGdEntityPositioned* entity = query.Next()) {
            auto* resource = dynamic_cast<CGdObjectResource*>(entity);
            if (!resource || resource->GetGood() != kind || resource->GetAvailableAmount() <= 9) continue;
            const CMatVector3& at = resource->GetWorldPosition();
            const CMatVector2 spot(at.x, at.z);
            // The sector tests come before any path search, so resources outside the position's
            // sector never cost one.
            if (!paths.GetSectorAt(spot) || !paths.IsSameSector(spot, position)) continue;
            auto known = distances.find(resource->GetID());
            if (known == distances.end()) {
                float distance = float(PlaneDistance(position, at));
                // A path search is made only if the straight distance could still win. Otherwise
                // the straight distance itself is stored, which does no harm: the best score only
                // falls, so this resource cannot beat it in a later ring either.
                if (distance < bestScore) {
                    distance = paths.GetPathLengthRange(position, spot, CMatVector2(0.0f, 5.0f));
                }
                known = distances.emplace(resource->GetID(), distance).first;
            }
            if (known->second >= radius) continue;
            // Incoming figures spread the workers out: a resource at distance 12 with two on their
            // way scores 42 and loses to an unvisited one at 40. The radius limit above looks at
            // the distance without this surcharge.
            const float score = float(double(known->second) + 15.0 * resource->GetIncoming());
            if (score < bestScore) {
                best = resource;
                bestScore = score;
            }
        }
        if (best && bestScore < reach) break;
    }
    return best;
}

CGdObjectResource* CGdFigureToolBox::FindResourceForFigure(const CGdFigure& figure, const CMatVector2& position,
                                                           float radius, uint32_t kind) {
    // The first search is centred on `position`, but the buildings below are ordered by path
    // length from where the figure itself stands.
    if (CGdObjectResource* near = FindResource(position, radius, kind)) return near;
    const CGdPlayerBase* player = CGdPlayerBase::FindPlayer(figure.GetOwnerID());
    if (!player) return nullptr;
    const IGdAiRules& rules = IGdAiRules::Get();
    const uint32_t race = player->GetFraction();
    std::set<uint32_t> storages, mains;
    player->GetBuildingsOfType(storages, rules.AiResourceBuildingType(kind, race));
    player->GetBuildingsOfType(mains, rules.AiRaceMainBuildingType(race));
    const CMatVector3& at = figure.GetWorldPosition();
    CGdEntityDistanceList buildings(CMatVector2(at.x, at.z), 1);
    for (const std::set<uint32_t>* ids : {&storages, &mains}) {
        for (const uint32_t id : *ids) {
            // A building can be in both sets when the two types coincide; it is added only once.
            if (ids == &mains && storages.count(id)) continue;
            auto* building = dynamic_cast<CGdBuilding*>(CGdIdAdministration::GetInstance().GetEntity(id));
            if (building && building->IsAlive() && building->IsBuilt()) buildings.Add(building);
        }
    }
    // The first building with a result decides, even if a later one has a better resource nearby.
    // Buildings without a path rank last but are still tried.
    while (CGdEntityPositioned* next = buildings.Next()) {
        const auto& building = static_cast<const CGdBuilding&>(*next);
        // The shorter reach never drops below 1: a radius of 50 becomes 20, while a radius of 20
        // would give -10 and becomes 1.
        const float reach = building.IsTypeInList() ? radius : std::max(1.0f, radius - 30.0f);
        const CMatVector3& spot = building.GetWorldPosition();
        if (CGdObjectResource* found = FindResource(CMatVector2(spot.x, spot.z), reach, kind)) return found;
    }
    return nullptr;
}

// --- standing orders and followers ---

void CGdFigureToolBox::StopFigure(CGdFigure& figure, uint32_t release) {
    if (release != 0 && figure.GetTask() != CGdFigure::TASK_PET) {
        if (CGdAspectFollower* follower = FollowerOf(figure)) {
            // The leader has to be read before the aspect is deleted. The rebuild comes after the
            // deletion, so this figure is no longer collected as one of the followers.
            const uint32_t leader = follower->GetChased();
            delete follower;
            RebuildFollowers(leader);
        }
        CGdAspectCombat* combat = figure.GetAspectCombat();
        // Clan members keep their combat running even when the figure is released.
        if (combat && !figure.HasAspect(CGdAspect::TYPE_CLAN_MEMBER)) combat->StopCombat();
    }
    figure.SetBasePoint(0.0f, 0.0f);
    figure.ClearFlags(kFigureFlagHold);
    if (auto* hate = static_cast<CGdAspectHate*>(figure.GetAspect(CGdAspect::TYPE_HATE))) hate->ClearHate();
}

// The queue is emptied before the running chain is stopped; otherwise that chain would not be the
// last one, and a queued chain could take over in place of the idle chain.
void CGdFigureToolBox::ClearJobs(CGdFigure& figure) {
    if (!figure.IsAlive()) return;
    CGdJobManager& manager = figure.GetJobManager();
    manager.RemoveQueuedJobChains();
    if (CGdJobChain* running = manager.GetCurrentJobChain()) {
        // The manager replaces a finished last chain by a new idle chain on its own.
        running->Stop();
    } else {
        manager.AddIdleChain();
    }
}

void CGdFigureToolBox::FollowLeader(const IdList& figures, uint32_t leader) {
    // Works on a copy, since the leader is taken out and the caller's list must stay as it is.
    IdList ids = figures;
    if (auto self = std::find(ids.begin(), ids.end(), leader); self != ids.end()) ids.erase(self);
    std::vector<CGdFigure*> flyers;
    std::vector<CGdFigure*> walkers;
    for (uint32_t id : ids) {
        CGdFigure* figure = FigureOf(id);
        if (!figure) continue;
        ((figure->GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD) ? flyers : walkers).push_back(figure);
    }
    for (std::vector<CGdFigure*>* group : {&flyers, &walkers}) {
        // The stable sort keeps figures of equal run speed in the order of the list, so forming
        // the same group again does not shuffle them.
        std::stable_sort(group->begin(), group->end(), [](const CGdFigure* a, const CGdFigure* b) {
            return a->GetWalkSpeedRun() > b->GetWalkSpeedRun();
        });
        for (size_t i = 0; i < group->size(); ++i) {
            CGdFigure& figure = *(*group)[i];
            StopFigure(figure, 1);
            figure.GetJobManager().AddIdleChain();
            // A pet keeps its follower aspect through the stop; one figure follows one leader.
            delete FollowerOf(figure);
            // The index restarts for each group: positions 0 to 8 pass 0 and all later ones pass
            // 1, separately for flyers and walkers.
            new CGdAspectFollower(figure, leader, leader, i < kRowSize ? 0 : 1, 0);
        }
    }
}

void CGdFigureToolBox::RebuildFollowers(uint32_t leader) {
    const CGdEntity* leading = EntityOf(leader);
    // With a dead or missing leader the aspects are still deleted but nobody is collected, so the
    // group simply dissolves.
    const bool alive = leading && leading->IsAlive();
    IdList followers;
    ForEachToolBoxFigure([&](CGdFigure& figure) {
        CGdAspectFollower* follower = FollowerOf(figure);
        if (!Follows(follower, leader)) return true;
        // Deleted during the walk, before FollowLeader runs. Were the aspects left in place, each
        // StopFigure there would rebuild this same group again and tear down followers that had
        // just been placed.
        delete follower;
        if (alive) followers.push_back(figure.GetID());
        return true;
    });
    if (alive) FollowLeader(followers, leader);
}

void CGdFigureToolBox::StopFollowersOutOfReach(const CGdEntityPositioned& leader) {
    if (!CGdPathManager::HasInstance()) return;
    const CGdPathManager& paths = CGdPathManager::GetInstance();
    const CMatVector3& there = leader.GetWorldPosition();
    IGdJobs& jobs = IGdJobs::Get();
    ForEachToolBoxFigure([&](CGdFigure& figure) {
        if (!Follows(FollowerOf(figure), leader.GetID())) return true;
        if (paths.IsSameSector(figure.GetWorldPosition(), there)) return true;
        CGdJobManager& manager = figure.GetJobManager();
        CGdJobManager::SCurrentJob running;
        // Only a goto chain aimed at this leader is stopped; a follower busy with something else
        // carries on. The follower aspect stays in either case.
        if (manager.GetCurrentJob(running) && running.ChainType == CGdJobChain::CHAIN_GOTO &&
            jobs.GetJobChainTarget(figure) == leader.GetID()) {
            manager.RequestStopCurrentJobChain();
        }
        return true;
    });
}

void CGdFigureToolBox::FollowLeaderWithGroup(const IdList& figures, uint32_t leader) {
    if (!EntityOf(leader)) return;
    IdList collected;
    for (uint32_t id : figures) {
        CGdFigure* figure = FigureOf(id);
        if (!figure) continue;
        if (figure->GetTask() == CGdFigure::TASK_HERO) {
            const CGdPlayerBase* player = CGdPlayerBase::FindPlayer(figure->GetOwnerID());
            // A hero skipped here keeps its aspect, but if it already follows this very leader the
            // walk below still collects it.
            if (player && player->GetPartyFollow() != 0) continue;
        }
        // The figure leaves its former group without a rebuild of that group; the remaining
        // members keep their places.
        delete FollowerOf(*figure);
        collected.push_back(id);
    }
    ForEachToolBoxFigure([&](CGdFigure& figure) {
        CGdAspectFollower* follower = FollowerOf(figure);
        if (!Follows(follower, leader)) return true;
        delete follower;
        if (std::find(collected.begin(), collected.end(), figure.GetID()) == collected.end()) {
            collected.push_back(figure.GetID());
        }
        return true;
    });
    FollowLeader(collected, leader);
}

// --- death ---

void CGdFigureToolBox::KillFigure(CGdFigure& figure, uint32_t killer) {
    if (!figure.IsAlive()) return;
    // The flag is set before NotifyDied, so whatever that call reaches already finds the figure
    // marked dead.
    figure.AddFlags(CGdFigure::FLAG_DEAD);
    figure.NotifyDied(killer);

    const uint32_t id = figure.GetID();
    bool led = false;
    ForEachToolBoxFigure([&](CGdFigure& other) {
        // The dying figure itself and dead followers do not count; one living follower is enough
        // to make the rebuild worthwhile.
        led = &other != &figure && other.IsAlive() && Follows(FollowerOf(other), id);
        return !led;
    });
    // The leader is dead by now, so RebuildFollowers only strips the aspects and forms no new
    // group.
    if (led) RebuildFollowers(id);

    CGdPlayerBase* player = CGdPlayerBase::FindPlayer(figure.GetOwnerID());
    if (player && figure.GetTask() == CGdFigure::TASK_HERO) {
        if (const auto* hero = static_cast<const CGdAspectHeroFigure*>(figure.GetAspect(CGdAspect::TYPE_HERO_FIGURE))) {
            const uint16_t position = hero->GetHeroPosition();
            // Guards the index into the hero entries. The listeners below are told of the death
            // even if the position is out of range or the hero aspect is missing.
            if (position < CGdPlayerBase::kHeroPositions) {
                player->SetHeroFigure(position, 0);
                RecordDeath(player->GetHeroes()[position],
                            [&](uint32_t step) { player->SetHeroDeathStep(position, step); });
            }
        }
        player->GetPlayerBaseListeners().Notify(
            [&](CGdPlayerBaseListener& listener) { listener.OnHeroDied(player, &figure); });
    } else if (player && figure.GetTask() == CGdFigure::TASK_AVATAR) {
        player->SetAvatarFigure(0);
        RecordDeath(player->GetAvatar(), [&](uint32_t step) { player->SetAvatarDeathStep(step); });
        const IGdRPGData* rpg = player->GetRPGData();
        // When the game ends here, OnAvatarDied is not sent; without RPG data the listeners are
        // always told.
        if (rpg && rpg->EndsGameOnAvatarDeath()) {
            player->SetGameOver("Avatar and Surian", "Dead");
        } else {
            player->GetPlayerBaseListeners().Notify(
                [&](CGdPlayerBaseListener& listener) { listener.OnAvatarDied(player, &figure); });
        }
    }

    figure.EndAllSpellLinks();
    // Takes the dead figure out of the group it followed, and that group closes up. This has to
    // happen before the combat aspect is removed below, because StopFigure still calls StopCombat
    // on it.
    StopFigure(figure, 1);

    if (auto* tag = static_cast<CGdAspectNPCTag*>(figure.GetAspect(CGdAspect::TYPE_NPC_TAG))) {
        // The tag survives only if TagAsDead answers true.
        if (!tag->TagAsDead()) delete tag;
    }
    for (int32_t type : {CGdAspect::TYPE_COMBAT, CGdAspect::TYPE_HEALTH, CGdAspect::TYPE_MANA,
                         CGdAspect::TYPE_ATTACKABLE}) {
        figure.RemoveAspect(type);
    }
    if (figure.GetUnitID().GetNumber() == kCountedUnit) CGdAspectBuildingUpgrade::SpecialUpgradeCounter() -= 2;
}

// KillFigure does not call this itself, so the player's unit counts are a separate step for the
// caller.
void CGdFigureToolBox::UnregisterFigureFromPlayer(const CGdFigure& figure) {
    RemoveFigureFromPlayerCounts(figure);
}
