/*
 * Fills the tables from which CGdJob and CGdJobChain build objects by type number. An entry holds
 * a loader, which builds the object from a stream, and for some chains also a maker, which needs
 * only the figure. CGdJobManager makes its idle, die and critical hit chains by type and so
 * depends on those makers. The chain registration also gives the path followers a function that
 * makes a walk.
 */
#include "GdJobRegistration.h"

#include "GdJobChainBuildHouse.h"
#include "GdJobChainCastSpell.h"
#include "GdJobChainCollectResource.h"
#include "GdJobChainIdle.h"
#include "GdJobsAttack.h"
#include "GdJobsAttackChains.h"
#include "GdJobsBasic.h"
#include "GdJobsCast.h"
#include "GdJobsDeath.h"
#include "GdJobsFreeze.h"
#include "GdJobsGoto.h"
#include "GdJobsInteraction.h"
#include "GdPathFollowerBase.h"

namespace {
// Ties a type number to the class whose constructor reads that type's record. The pairing must
// match what was saved under the number: another class would read the bytes differently and put
// the rest of the stream out of step.
template <typename T>
void Add(uint8_t type) {
    CGdJob::Register(type, [](CGdJobChain& chain, int32_t id, CBaseStreamInput& in, int fileKind,
                              CGdListenerLoadSaveLoad* links) -> std::unique_ptr<CGdJob> {
        return std::make_unique<T>(chain, id, in, fileKind, links);
    });
}

// T needs two constructors, one from a stream and one from the figure alone. A class without the
// second does not compile here and goes through AddLoadedChain.
template <typename T>
void AddChain(uint8_t type) {
    CGdJobChain::Register(
        type,
        [](CGdFigure& owner, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links)
            -> std::unique_ptr<CGdJobChain> { return std::make_unique<T>(owner, in, fileKind, links); },
        [](CGdFigure& owner) -> std::unique_ptr<CGdJobChain> { return std::make_unique<T>(owner); });
}

// Chains made only with arguments of their caller: a loader alone.
template <typename T>
void AddLoadedChain(uint8_t type) {
    CGdJobChain::Register(type, [](CGdFigure& owner, CBaseStreamInput& in, int fileKind,
                                   CGdListenerLoadSaveLoad* links) -> std::unique_ptr<CGdJobChain> {
        return std::make_unique<T>(owner, in, fileKind, links);
    });
}
}  // namespace

void GdRegisterJobClasses() {
    Add<CGdJobIdle>(CGdJob::JOB_IDLE);
    Add<CGdJobGoto>(CGdJob::JOB_GOTO);
    Add<CGdJobCollectResource>(CGdJob::JOB_COLLECT_RESOURCE);
    Add<CGdJobBuild>(CGdJob::JOB_BUILD);
    Add<CGdJobHitTargetMelee>(CGdJob::JOB_HIT_TARGET_MELEE);
    Add<CGdJobHitTargetRanged1>(CGdJob::JOB_HIT_TARGET_RANGED1);
    Add<CGdJobHitTargetRanged2>(CGdJob::JOB_HIT_TARGET_RANGED2);
    Add<CGdJobCast>(CGdJob::JOB_CAST);
    Add<CGdJobCastResolve>(CGdJob::JOB_CAST_RESOLVE);
    Add<CGdJobDie>(CGdJob::JOB_DIE);
    Add<CGdJobCorpseRot>(CGdJob::JOB_CORPSE_ROT);
    Add<CGdJobRod>(CGdJob::JOB_ROD);
    Add<CGdJobTalk>(CGdJob::JOB_TALK);
    Add<CGdJobWarCry>(CGdJob::JOB_WAR_CRY);
    Add<CGdJobCriticalHit>(CGdJob::JOB_CRITICAL_HIT);
    Add<CGdJobFreeze>(CGdJob::JOB_FREEZE);
    Add<CGdJobPauseWork>(CGdJob::JOB_PAUSE_WORK);
    Add<CGdJobEvisceration>(CGdJob::JOB_EVISCERATION);
    // The melee hit class is entered a second time: both types load through the same constructor,
    // so a change to its record concerns both.
    Add<CGdJobHitTargetMelee>(CGdJob::JOB_HIT_TARGET_MELEE_SPELL);
    Add<CGdJobSpecialAbilityCast>(CGdJob::JOB_SPECIAL_ABILITY_CAST);
    Add<CGdJobInstantCast>(CGdJob::JOB_INSTANT_CAST);
    Add<CGdJobBuildDemonic>(CGdJob::JOB_BUILD_DEMONIC);
}

void GdRegisterJobChainClasses() {
    AddChain<CGdJobChainIdle>(CGdJobChain::CHAIN_IDLE);
    AddLoadedChain<CGdJobChainGoto>(CGdJobChain::CHAIN_GOTO);
    // A standing blocker that a walker swaps places with glides to the walker's old place in a walk of its own.
    CGdPathFollowerBase::RegisterSwapChainMaker([](CGdFigure& blocker, const CMatVector2& position) {
        // The wrapping makes the lambda return a pointer to the base chain; without it the return
        // type would be a pointer to the walk class.
        return std::unique_ptr<CGdJobChain>(
            std::make_unique<CGdJobChainGoto>(blocker, position, nullptr, 2, 1, 0u, 1u));
    });
    AddLoadedChain<CGdJobChainCastSpell>(CGdJobChain::CHAIN_CAST_SPELL);
    AddChain<CGdJobChainDie>(CGdJobChain::CHAIN_DIE);
    AddChain<CGdJobChainCriticalHit>(CGdJobChain::CHAIN_CRITICAL_HIT);
    AddLoadedChain<CGdJobChainFreeze>(CGdJobChain::CHAIN_FREEZE);
    AddLoadedChain<CGdJobChainScriptTalk>(CGdJobChain::CHAIN_SCRIPT_TALK);
    AddLoadedChain<CGdJobChainAttackMelee>(CGdJobChain::CHAIN_ATTACK_MELEE);
    AddLoadedChain<CGdJobChainAttackRanged>(CGdJobChain::CHAIN_ATTACK_RANGED);
    AddLoadedChain<CGdJobChainRod>(CGdJobChain::CHAIN_ROD);
    AddLoadedChain<CGdJobChainTalk>(CGdJobChain::CHAIN_TALK);
    AddLoadedChain<CGdJobChainLoot>(CGdJobChain::CHAIN_LOOT);
    AddLoadedChain<CGdJobChainSwitchLever>(CGdJobChain::CHAIN_SWITCH_LEVER);
    AddLoadedChain<CGdJobChainWalkToPortal>(CGdJobChain::CHAIN_WALK_TO_PORTAL);
    AddLoadedChain<CGdJobChainWalkToMerchant>(CGdJobChain::CHAIN_WALK_TO_MERCHANT);
    // This chain and the next are made in CGdJobManager, from a building's id or from a point and
    // a resource kind; the entries here serve only to load them.
    AddLoadedChain<CGdJobChainBuildHouse>(CGdJobChain::CHAIN_BUILD_HOUSE);
    AddLoadedChain<CGdJobChainCollectResource>(CGdJobChain::CHAIN_COLLECT_RESOURCE);
}
