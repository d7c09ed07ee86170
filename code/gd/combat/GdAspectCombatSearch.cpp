/*
 * Collects and ranks what a combat aspect's owner may fight, support or raise. SearchTargets
 * drives the main path: ConsiderEnemy filters enemies from hate lists, from the surroundings and
 * from the hate of allies into two candidate lists, and ChooseTarget then merges, ranks and passes
 * them on for rating. SearchHatedTargets is a shorter path that rates the owner's hate list
 * directly. The steps share m_Evaluation, which gathers candidates and counts, and m_Current,
 * whose target and spell decide whether later stages still run. Sightings are remembered in
 * m_Sensed on both sides, so repeated searches can skip the line-of-sight test.
 */
#include <algorithm>

#include "BaseAssert.h"
#include "GdAspectCollision.h"
#include "GdAspectCombat.h"
#include "GdAspectHate.h"
#include "GdAspectPet.h"
#include "GdCombatRules.h"
#include "GdCombatValues.h"
#include "GdEntityPositioned.h"
#include "GdEntityQuery.h"
#include "GdLineOfSight.h"
#include "GdTriggerManager.h"
#include "ResMain.h"

namespace rules = GdCombatRules;

namespace {
constexpr const char* kCombatSource = ".\\GdAspectCombat.cpp";
// Ages are unsigned step differences, so they stay right when the step counter wraps. An entry
// aged 99 steps still counts, one aged 100 is dropped.
constexpr uint32_t kBlockedMemory = 100;
// Must stay below kBlockedMemory: a blocked target can be retried only between these two ages.
constexpr uint32_t kBlockedRetryDelay = 10;
// Inclusive, unlike kBlockedMemory: a sighting aged exactly 20 steps is still accepted.
constexpr uint32_t kSensedMemory = 20;
// With more entities than this found around the owner, each ally contributes at most one hated
// enemy, which bounds the work in large battles.
constexpr size_t kCrowd = 50;
constexpr uint64_t kSearchFiguresAndBuildings = 6;
constexpr uint32_t kSearchSenseMask = 44;

const CGdAspectCollisionBase* CollisionOf(const CGdEntity& entity) {
    return dynamic_cast<const CGdAspectCollisionBase*>(entity.GetAspect(CGdAspect::TYPE_COLLISION));
}

CGdAspectHate* SearchHateOf(const CGdEntity* entity) {
    return entity ? dynamic_cast<CGdAspectHate*>(entity->GetAspect(CGdAspect::TYPE_HATE)) : nullptr;
}

CGdEntity* PetMasterOf(const CGdEntity& owner) {
    const auto* pet = dynamic_cast<const CGdAspectPet*>(owner.GetAspect(CGdAspect::TYPE_PET));
    return pet ? pet->GetMaster() : nullptr;
}

uint8_t RaceByte(uint8_t race, int index) {
    return CResMain::GetInstance().RaceGet(race).GetByte(index);
}
// The race bytes the combat reads: the sensing distance and the share of an ally's hate adopted.
constexpr int kRaceSensingByte = 3;
constexpr int kRaceHelpByte = 5;

// ChooseTarget reads this tuple by position, with the step first and the reference after it.
// Changing the order here means changing the std::get indices there.
auto BlockedKey(uint32_t step, const CGdEntityRef& ref) {
    return std::make_tuple(step, ref.Category, ref.SubCategory, ref.ID);
}
}  // namespace

// The cast is unchecked, so the owner must be a CGdEntityPositioned before any method using this
// is called.
CGdEntityPositioned& CGdAspectCombat::PositionedOwner() const {
    return static_cast<CGdEntityPositioned&>(*GetOwner());
}

void CGdAspectCombat::NotifyHostilesSighted() {
    Notify(&CGdAspectCombatStateChangeListener::OnHostilesSighted);
}

// A target without a spell still counts as lacking, so the later, less preferred stages of
// SearchTargets may still run.
bool CGdAspectCombat::CurrentLacksTargetOrSpell() {
    return !m_Current.Target.Ref.IsValid() || m_Current.Spell == 0;
}

// Copies a recent block of this entity into the evaluation and drops an expired one on the way.
// ChooseTarget later uses the copied entries to leave the entity out of its first pass and to
// retry it in the second.
bool CGdAspectCombat::NoteBlocked(const CGdEntity& entity) {
    const auto it = std::find_if(m_Blocked.begin(), m_Blocked.end(),
                                 [&](const SBlocked& entry) { return entry.Entity == entity.GetRef(); });
    if (it == m_Blocked.end()) return false;
    const uint32_t now = CGdTriggerManager::GetInstance().GetStep();
    if (now - it->Step >= kBlockedMemory) {
        m_Blocked.erase(it);
        return false;
    }
    m_Evaluation.BlockedMet.insert(BlockedKey(it->Step, it->Entity));
    return true;
}

// Returns true only when the corpse was stored. SearchTargets uses that result to keep a hostile
// corpse from also being considered as an enemy.
bool CGdAspectCombat::CollectCorpse(CGdEntity& entity) {
    if (!(m_StyleFlags & STYLE_RAISES) || !rules::IsDeadFigure(&entity)) return false;
    const uint32_t task = rules::TaskOf(&entity);
    const bool heroic = task == CGdFigure::TASK_HERO || task == CGdFigure::TASK_AVATAR;
    // The party resurrection raises anyone; the other spells only those that are no heroes or avatars.
    if (m_Evaluation.SpecialSpell != 424 && heroic) return false;
    m_Evaluation.Corpses.push_back(entity.GetRef());
    return true;
}

// Admits an enemy to one of the candidate lists if range, sensing and shadow rules allow it. The
// weight is the hate behind the candidate, with 0 for one that was merely found nearby. The same
// entity may be entered several times; ChooseTarget adds the weights up.
void CGdAspectCombat::ConsiderEnemy(CGdEntity* entity, float weight) {
    CGdEntity* owner = GetOwner();
    if (!entity || entity == owner || !entity->IsAttackableBy(owner)) return;
    auto* positioned = dynamic_cast<CGdEntityPositioned*>(owner);
    auto* target = dynamic_cast<CGdEntityPositioned*>(entity);
    if (!positioned) {
        AssertFailedMsg(kCombatSource, 0, "CGdAspectCombat::ConsiderEnemy",
                        "Only entity positioned can have Combat");
        return;
    }
    if (!target) return;
    const CGdCombatValues& values = CGdCombatValues::Get();
    const float d2 = rules::SquaredGroundDistance(positioned->GetWorldPosition(), target->GetWorldPosition());
    // The distance limits are skipped during a manual attack. SearchTargets clears m_ManualAttack
    // first, so they apply to its searches.
    if (m_ManualAttack == 0) {
        const float basePoint2 = values.GetBasepointDistanceSquared(m_AttributeFlags);
        if (basePoint2 < d2) return;
        // A pet also keeps near its master: 900 is a squared distance, so a target more than 30
        // units from the master is refused. Without a positioned master this limit does not apply.
        if (m_AttributeFlags & (ATTRIBUTE_PET_OF_MASTER | ATTRIBUTE_PET_WITH_MASTER)) {
            const auto* master = dynamic_cast<const CGdEntityPositioned*>(PetMasterOf(*owner));
            if (master &&
                rules::SquaredGroundDistance(master->GetWorldPosition(), target->GetWorldPosition()) > 900.0f)
                return;
        }
        const CGdFigure* figure = rules::AsFigure(owner);
        // The limit is measured a second time from the figure's base point, so that it can't be
        // drawn away bit by bit by targets that are each near its present position. A base point
        // of (0, 0) counts as none. The base point is two-dimensional, and its y is compared with
        // the world z.
        if (figure && !(m_AttributeFlags & ATTRIBUTE_AI_OWNED)) {
            const CMatVector2& base = figure->GetBasePoint();
            if (base.x != 0.0f || base.y != 0.0f) {
                const double dx = double(target->GetWorldPosition().x) - base.x;
                const double dz = double(target->GetWorldPosition().z) - base.y;
                if (basePoint2 < float(dx * dx + dz * dz)) {
                    // Records that an enemy was refused because of the base point, as opposed to
                    // none being there.
                    m_Evaluation.BeyondBasePoint = 1;
                    return;
                }
            }
        }
    }
    // Outside a fight, an owner not controlled by a human notices enemies only within its sensing
    // distance. Once fighting, this limit falls away. An owner that is neither figure nor building
    // uses a race byte of 0.
    if (!(m_AttributeFlags & ATTRIBUTE_HUMAN_OWNED) && !rules::InFightState(m_StateFlags)) {
        uint8_t sensing = 0;
        if (const CGdFigure* figure = rules::AsFigure(owner))
            sensing = RaceByte(figure->GetRace(), kRaceSensingByte);
        else if (const CGdBuilding* building = rules::AsBuilding(owner))
            sensing = RaceByte(building->GetRace(), kRaceSensingByte);
        if (values.GetSensingDistanceSquared(m_AttributeFlags, sensing) < d2) {
            // Counted apart from EnemyCount, which stays reserved for candidates that pass all the
            // tests.
            ++m_Evaluation.FarEnemyCount;
            return;
        }
    }
    // A blocked enemy is still entered as a candidate, so the result is not needed here. The call
    // matters for filling BlockedMet.
    NoteBlocked(*entity);

    const bool ownerShadow = (m_StyleFlags & STYLE_SHADOW_CREATURE) != 0;
    const bool targetShadow = rules::IsShadowCreature(entity);
    bool shadowList = false;
    // Shadow creatures and others normally can't fight each other. The exceptions are an owner
    // that reveals shadows and has ability 102, and a shadow creature with the style flag that
    // matches a building, a flying target or any other target. Those pairs go to the shadow list.
    if ((m_StyleFlags & STYLE_REVEALS_SHADOWS) && !ownerShadow && owner->HasAbility(102) && targetShadow) {
        shadowList = true;
    } else if (ownerShadow && !targetShadow) {
        if (entity->GetCategory() == CGdEntity::CATEGORY_BUILDING)
            shadowList = (m_StyleFlags & STYLE_SHADOW_ATTACK_116) != 0;
        else if (rules::Flies(entity))
            shadowList = (m_StyleFlags & STYLE_SHADOW_ATTACK_117) != 0;
        else
            shadowList = (m_StyleFlags & STYLE_SHADOW_ATTACK_115) != 0;
    }
    // Two shadow creatures, or two that are not, pass here and end up in the ordinary list. A
    // mixed pair without an exception is dropped.
    if (!shadowList && ownerShadow != targetShadow) return;

    // A 0 here keeps ChooseTarget from asking for a sensing test on an unhated target. One such
    // entry is enough to switch it off for the whole merged candidate.
    int32_t search = 1;
    if (m_AttributeFlags & ATTRIBUTE_CATAPULT) search = 0;
    if (const CGdBuilding* building = rules::AsBuilding(owner);
        building && building->GetType() == 106 && !(building->GetFlags() & 0x2))
        search = 0;
    ++m_Evaluation.EnemyCount;
    m_Evaluation.HateSum = float(double(m_Evaluation.HateSum) + weight);
    (shadowList ? m_Evaluation.ShadowTargets : m_Evaluation.Enemies).push_back({entity->GetRef(), weight, search});
}

void CGdAspectCombat::AddHatedEnemies(const CGdAspectHate& hate) {
    CGdEntity* owner = GetOwner();
    // A copy: entering a candidate may change hate lists.
    const std::vector<CGdHateList::SEntry> entries = hate.GetHateList().GetEntries();
    for (const CGdHateList::SEntry& entry : entries) {
        // Stopping at the first zero relies on the list keeping entries without hate at its end.
        if (entry.HateValue == 0) break;
        CGdEntity* entity = entry.Entity.IsValid() ? entry.Entity.GetEntity() : nullptr;
        if (!entity || !entity->IsAttackableBy(owner) || rules::RelationTowards(*entity, *owner) >= 0)
            continue;
        ConsiderEnemy(entity, float(entry.HateValue));
    }
}

// Tells whether the observer hears or sees the target, reusing a recent success where possible.
// Failures are not remembered, so a failed pair is tested anew on each call. EvalStep must be
// current, as all ages are measured from it.
bool CGdAspectCombat::CanSense(CGdEntityPositioned& observer, CGdEntityPositioned& target, float sightRange,
                               float hearingRange, uint32_t maskLow, uint32_t maskHigh) {
    if (&observer == &target) return false;
    const CGdAspectCollisionBase* observerBody = CollisionOf(observer);
    const CGdAspectCollisionBase* targetBody = CollisionOf(target);
    if (!observerBody || !targetBody) return false;

    const uint32_t now = m_Evaluation.EvalStep;
    CGdAspectCombat* other = target.GetAspectCombat();
    const auto mine = m_Sensed.find(target.GetID());
    if (!other) {
        // A target without a combat aspect can't hold its own record, so the observer's entry
        // alone decides.
        if (mine != m_Sensed.end()) {
            if (now - mine->second <= kSensedMemory) return true;
            m_Sensed.erase(mine);
        }
    } else {
        const auto theirs = other->m_Sensed.find(observer.GetID());
        if (mine != m_Sensed.end() && theirs != other->m_Sensed.end()) {
            // When both sides have a record, the older one counts and is written to both, so that
            // reuse never prolongs a sighting. At step 100 with records 85 and 95, 85 is taken;
            // its age of 15 is within 20, and both sides then hold 85.
            const uint32_t older = now - mine->second >= now - theirs->second ? mine->second : theirs->second;
            if (now - older <= kSensedMemory) {
                mine->second = older;
                theirs->second = older;
                return true;
            }
            m_Sensed.erase(mine);
            other->m_Sensed.erase(theirs);
        } else if (theirs != other->m_Sensed.end()) {
            if (now - theirs->second <= kSensedMemory) {
                // Takes over the target's record with its original step, not the present one, so
                // it expires at the same time on both sides.
                m_Sensed[target.GetID()] = theirs->second;
                return true;
            }
            other->m_Sensed.erase(theirs);
        }
    }

    const CMatVector3 eye = observer.GetWorldPosition() + observerBody->GetEyeHeight();
    const CMatVector3 aim = target.GetWorldPosition() + targetBody->GetTargetPointHeight();
    const CMatVector3 d = aim - eye;
    const double distance2 = double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z;
    // Within hearing range no line of sight is needed, which also saves the trace. Both sides are
    // squared: with a range of 10, an offset of (6, 0, 8) gives 100 against 100 and is heard.
    const bool heard = float(double(hearingRange) * hearingRange) >= float(distance2);
    if (!heard && !CGdLineOfSight::IsFree(observer, &target, sightRange, maskLow, maskHigh)) return false;
    // A fresh success is stored on both sides, so the target can reuse it when it becomes the
    // observer.
    m_Sensed[target.GetID()] = now;
    if (other) other->m_Sensed[observer.GetID()] = now;
    return true;
}

// Merges the entries of each entity, ranks the result and hands it to RateTarget. The first pass
// takes only targets that are not blocked, the second only blocked ones that have waited long
// enough.
void CGdAspectCombat::ChooseTarget(std::vector<SCandidate>& list, int32_t shadowList, int32_t /*inFight*/,
                                   int32_t repeat, int32_t firstPass) {
    CGdEntity* owner = GetOwner();
    // Sorting brings entries with the same ID together, which the grouping below depends on. The
    // list is reordered in place.
    std::sort(list.begin(), list.end(),
              [](const SCandidate& a, const SCandidate& b) { return a.Entity.ID > b.Entity.ID; });
    const uint32_t now = m_Evaluation.EvalStep;
    for (size_t first = 0; first < list.size();) {
        size_t last = first;
        while (last < list.size() && list[last].Entity.ID == list[first].Entity.ID) ++last;
        const size_t begin = first;
        // Advanced before the checks below, because their continue statements would otherwise
        // repeat the same group forever.
        first = last;

        CGdEntity* entity = CGdIdAdministration::GetInstance().GetEntityByRef(list[begin].Entity);
        if (!entity || !entity->IsAttackableBy(owner)) continue;

        const CGdEntityRef& ref = entity->GetRef();
        const auto blocked = std::find_if(m_Evaluation.BlockedMet.begin(), m_Evaluation.BlockedMet.end(),
                                          [&](const auto& key) {
                                              return std::get<1>(key) == ref.Category &&
                                                     std::get<2>(key) == ref.SubCategory && std::get<3>(key) == ref.ID;
                                          });
        float rank = 100.0f;
        if (firstPass) {
            if (blocked != m_Evaluation.BlockedMet.end()) continue;
        } else {
            if (blocked == m_Evaluation.BlockedMet.end()) continue;
            // The longer a target has been blocked, the better its rank on retry. After 9 steps it
            // is still skipped; after 25 its rank starts at 100 * 25 = 2500.
            const uint32_t passed = now - std::get<0>(*blocked);
            if (passed < kBlockedRetryDelay) continue;
            rank = float(double(rank) * double(passed));
        }

        double weight = 0.0;
        bool allSearch = true;
        for (size_t i = begin; i < last; ++i) {
            // Hate from several sources adds up: 40 from the own list and 20 adopted from an ally
            // make 60.
            weight += list[i].Weight;
            allSearch = allSearch && list[i].Search == 1;
        }
        const float w = float(weight);
        int32_t needSense = 0;
        if (w > 0.0f) {
            // In the ordinary list, hate scales the rank but never lowers it: a weight of 0.3
            // counts as 1, while 60 turns a rank of 100 into 6000 before the priority. In the
            // shadow list the amount of hate makes no difference.
            const float factor = shadowList ? 1.0f : std::max(w, 1.0f);
            rank = float(double(rank) * float(double(factor) * TargetPriority(*entity, repeat)));
        } else {
            // Only targets without positive hate need to be sensed first, and only if every merged
            // entry asked for it.
            needSense = allSearch ? 1 : 0;
            if (m_AttributeFlags & (ATTRIBUTE_PET_OF_MASTER | ATTRIBUTE_PET_WITH_MASTER)) {
                // A pet fights an unhated enemy only along with its master.
                if (CGdEntity* master = PetMasterOf(*owner)) {
                    const CGdAspectCombat* masterCombat = master->GetAspectCombat();
                    if (!masterCombat || !(masterCombat->GetBestCombat().Target.Ref == ref)) continue;
                }
            }
        }
        // A stationary owner stays put for any target, a guarding one only for a target of exactly
        // zero weight. A manual attack overrides both.
        const bool stays = m_ManualAttack == 0 && ((m_AttributeFlags & ATTRIBUTE_STATIONARY) ||
                                                   ((m_AttributeFlags & ATTRIBUTE_GUARDING) && w == 0.0f));
        CGdCombatOption option;
        option.Reset(rank);
        RateTarget(*entity, option, stays ? 0 : 1, needSense, shadowList);
    }
}

// Returns references instead of pointers, so callers look each entity up again and can skip those
// that no longer exist. An owner without a collision aspect finds nothing.
std::vector<CGdEntityRef> CGdAspectCombat::CollectAround(float radius) const {
    std::vector<CGdEntityRef> found;
    const CGdEntityPositioned& owner = PositionedOwner();
    if (!CollisionOf(owner)) return found;
    CGdEntityQuery query(owner.GetWorldPosition(), radius, kSearchFiguresAndBuildings);
    for (const CGdEntityPositioned* entity : query.GetResult()) found.push_back(entity->GetRef());
    return found;
}

// Runs one full search. The order matters: hate lists come before the surroundings so that hated
// enemies enter with their weight, and the ranking stages come last because they need complete
// lists and counts.
void CGdAspectCombat::SearchTargets(int32_t repeat) {
    CGdEntityPositioned& owner = PositionedOwner();
    CGdCombatOption work;
    work.Reset(100.0f);
    m_ManualAttack = 0;
    m_Evaluation.Found.clear();
    m_Evaluation.Corpses.clear();
    m_Evaluation.ShadowTargets.clear();
    m_Evaluation.Enemies.clear();
    m_Evaluation.BeyondBasePoint = 0;

    const CGdCombatValues& values = CGdCombatValues::Get();
    const float sight = values.GetSightRange(m_AttributeFlags);
    m_Evaluation.Found = CollectAround(sight);
    int32_t inFight = rules::InFightState(m_StateFlags) ? 1 : 0;

    const bool petFlags = (m_AttributeFlags & (ATTRIBUTE_PET_OF_MASTER | ATTRIBUTE_PET_WITH_MASTER)) != 0;
    // A pet fights by its master's hate list, and one flagged as being with its master adds its
    // own. lastHate ends up as the list read last, which the loop below uses to recognise enemies
    // already entered.
    CGdAspectHate* lastHate = petFlags ? SearchHateOf(PetMasterOf(owner)) : SearchHateOf(&owner);
    if (lastHate) AddHatedEnemies(*lastHate);
    if (m_AttributeFlags & ATTRIBUTE_PET_WITH_MASTER) {
        lastHate = SearchHateOf(&owner);
        if (lastHate) AddHatedEnemies(*lastHate);
    }

    uint32_t hostiles = 0;
    if (!m_Evaluation.Found.empty()) {
        // An owner that can't see shadows still collects their corpses, since CollectCorpse runs
        // before this is checked.
        const bool seesShadows = owner.HasAbility(102) || rules::IsShadowCreature(&owner);
        // Iterates over a copy, so the loop stays valid even if a call inside it changes the
        // evaluation's list.
        const std::vector<CGdEntityRef> found = m_Evaluation.Found;
        for (const CGdEntityRef& ref : found) {
            CGdEntity* entity = CGdIdAdministration::GetInstance().GetEntityByRef(ref);
            if (!entity) continue;
            const bool corpse = CollectCorpse(*entity);
            if (rules::IsShadowCreature(entity) && !seesShadows) continue;
            // In a frenzy, relations are ignored and the range and shadow-list rules of
            // ConsiderEnemy are bypassed. The weight of -1 leads to a sensing test and isn't the
            // zero that holds a guarding owner in place. If the entity was also entered with a
            // hate of 5, the sum is 4 and it ranks as hated.
            if (m_StyleFlags & STYLE_AMOK) {
                // Even in a frenzy a figure does not attack itself.
                if (entity != &owner && entity->IsAttackableBy(&owner)) m_Evaluation.Enemies.push_back({entity->GetRef(), -1.0f, 1});
                continue;
            }
            const int8_t relation = rules::RelationTowards(*entity, owner);
            if (relation < 0) {
                if (corpse || !entity->IsAttackableBy(&owner)) continue;
                // Enemies with team 0 can be fought but don't count for the sighting notice.
                if (entity->GetTeam() != 0) ++hostiles;
                // Enemies with positive hate in lastHate were offered above already, so they are
                // not entered again with weight 0.
                if (!lastHate || !(lastHate->GetHate(entity->GetRef()) > 0.0f)) ConsiderEnemy(entity, 0.0f);
            } else if (relation > 0 && entity != &owner && !(m_StyleFlags & STYLE_BERSERK)) {
                // A friend in a frenzy is treated as an enemy, and its hate is not adopted.
                if (rules::IsUnderAmok(*entity)) {
                    ConsiderEnemy(entity, 0.0f);
                    continue;
                }
                if (entity->IsAlive() && (!m_Evaluation.Spells.empty() || (m_StyleFlags & STYLE_ROD))) {
                    ++m_Evaluation.FriendCount;
                    work.Reset(100.0f);
                    work.Rank = float(double(work.Rank) * TargetPriority(*entity, repeat));
                    RateSupport(*entity, work, 1);
                }
                // Called for dead friends too: their hate can still draw the owner into the fight.
                AdoptAllyHate(*entity, inFight);
            }
        }
    }

    if (!(m_StyleFlags & STYLE_AMOK)) {
        work.Reset(100.0f);
        RateSupport(owner, work, 0);
    }
    // Sent once per search after the loop, however many hostiles were met.
    if (hostiles > 0) NotifyHostilesSighted();
    // Shadow targets are ranked ahead of corpses and ordinary enemies. A human-owned shadow
    // creature that is not in a fight skips this pass, so it doesn't start one by itself.
    if (!m_Evaluation.ShadowTargets.empty() &&
        (!(m_AttributeFlags & ATTRIBUTE_HUMAN_OWNED) || inFight || !rules::IsShadowCreature(&owner)))
        ChooseTarget(m_Evaluation.ShadowTargets, 1, inFight, repeat, 1);
    // Corpses normally get their turn only while no target with a spell is set; special spells 392
    // and 393 have them rated regardless. Raising also needs a reason: special spell 424, the rod
    // style, a fight or at least one enemy counted.
    if (CurrentLacksTargetOrSpell() || m_Evaluation.SpecialSpell == 392 || m_Evaluation.SpecialSpell == 393) {
        if (!m_Evaluation.Corpses.empty() && (m_StyleFlags & STYLE_RAISES) &&
            (m_Evaluation.SpecialSpell == 424 || (m_StyleFlags & STYLE_ROD) || inFight || m_Evaluation.EnemyCount > 0))
            RateCorpses();
    }
    if (CurrentLacksTargetOrSpell()) ChooseTarget(m_Evaluation.Enemies, 0, inFight, repeat, 1);
    // Blocked targets are a last resort, tried only when the passes above left neither a target
    // with a spell nor an attack.
    if (!m_Evaluation.BlockedMet.empty() && CurrentLacksTargetOrSpell() && !m_Current.HasAttack()) {
        if (!m_Evaluation.ShadowTargets.empty()) ChooseTarget(m_Evaluation.ShadowTargets, 1, inFight, repeat, 0);
        if (CurrentLacksTargetOrSpell()) ChooseTarget(m_Evaluation.Enemies, 0, inFight, repeat, 0);
    }
}

// Enters the enemies an ally hates as candidates, at a reduced weight. inFight is a reference, so
// joining an ally's fight also affects the later stages of SearchTargets.
void CGdAspectCombat::AdoptAllyHate(CGdEntity& ally, int32_t& inFight) {
    CGdEntityPositioned& owner = PositionedOwner();
    const CGdAspectCombat* allyCombat = ally.GetAspectCombat();
    const bool allyFights = allyCombat && rules::InFightState(allyCombat->GetState());
    // Only dead or fighting allies and buildings pass on their hate; a living figure at peace does
    // not. Pets are left out as well.
    if (!(!ally.IsAlive() || allyFights || ally.GetCategory() == CGdEntity::CATEGORY_BUILDING)) return;
    const CGdAspectHate* hate = SearchHateOf(&ally);
    if (!hate || ally.HasAspect(CGdAspect::TYPE_PET)) return;
    auto* positionedAlly = dynamic_cast<CGdEntityPositioned*>(&ally);
    if (!positionedAlly) return;

    // A percentage: with a factor of 50, the share is 0.5 and an ally's hate of 40 enters with a
    // weight of 20. A pet with its master adopts just 10 percent.
    double factor = 50.0;
    if (const CGdBuilding* building = rules::AsBuilding(&owner)) {
        factor = RaceByte(building->GetRace(), kRaceHelpByte);
    } else if (const CGdFigure* figure = rules::AsFigure(&owner)) {
        if (m_AttributeFlags & ATTRIBUTE_PET_WITH_MASTER)
            factor = 10.0;
        else if (m_AttributeFlags & ATTRIBUTE_PET_OF_MASTER)
            factor = 50.0;
        else
            factor = RaceByte(figure->GetRace(), kRaceHelpByte);
    }
    const float share = float(factor * 0.01);

    const CGdCombatValues& values = CGdCombatValues::Get();
    // -1 means not tested yet. The test concerns the ally, not the enemy, so one result serves the
    // whole list, and it is put off until a usable enemy turns up, because it may need a
    // line-of-sight trace.
    int sensed = -1;
    const std::vector<CGdHateList::SEntry> entries = hate->GetHateList().GetEntries();
    for (const CGdHateList::SEntry& entry : entries) {
        if (entry.HateValue == 0) break;
        CGdEntity* enemy = CGdIdAdministration::GetInstance().GetEntityByRef(entry.Entity);
        if (!enemy || !enemy->IsAttackableBy(&owner) || rules::RelationTowards(*enemy, owner) >= 0) continue;
        if (sensed < 0)
            sensed = CanSense(owner, *positionedAlly, values.GetSightRange(m_AttributeFlags),
                              values.GetHearrange(), kSearchSenseMask, 0)
                         ? 1
                         : 0;
        if (!sensed) return;
        // Done before ConsiderEnemy, whose sensing distance limit applies only outside a fight;
        // otherwise help against a distant enemy could be refused.
        if (!(m_AttributeFlags & ATTRIBUTE_HUMAN_OWNED) && allyFights) SetState(STATE_FIGHT);
        if (allyFights) inFight = 1;
        ConsiderEnemy(enemy, float(double(entry.HateValue) * share));
        // Checked after the enemy was entered, so even in a crowd each ally still contributes one.
        if (m_Evaluation.Found.size() > kCrowd) return;
    }
}

// Rates the owner's hated enemies without range, sensing or blocked checks of its own. The
// previous choice is dropped first, so with no hate aspect m_Current stays reset.
void CGdAspectCombat::SearchHatedTargets(int32_t repeat) {
    m_Current.Reset();
    CGdAspectHate* hate = SearchHateOf(GetOwner());
    if (!hate) return;
    const CGdEntityRef lastAttacker = hate->GetLastAttacker();
    bool lastAttackerMet = false;
    // The loop works on a copy because RemoveHate may change the list during it.
    const std::vector<CGdHateList::SEntry> entries = hate->GetHateList().GetEntries();
    for (const CGdHateList::SEntry& entry : entries) {
        if (!entry.Entity.IsValid()) {
            hate->RemoveHate(entry.Entity);
            continue;
        }
        CGdEntity* entity = entry.Entity.GetEntity();
        if (!entity) continue;
        const bool isLastAttacker = entry.Entity == lastAttacker;
        lastAttackerMet = lastAttackerMet || isLastAttacker;
        CGdCombatOption work;
        // The last attacker starts with twice the rank of the others, so it wins unless another
        // target's priority is more than double.
        work.Reset(isLastAttacker ? 100.0f : 50.0f);
        work.Rank = float(double(work.Rank) * TargetPriority(*entity, repeat));
        EvaluateTarget(*entity, work, 0, 0, 0);
    }
    // The last attacker may be missing from the hate list. It is then rated here with the same
    // starting rank of 100; if the loop met it, returning avoids rating it twice.
    if (lastAttackerMet || !lastAttacker.IsValid()) return;
    if (CGdEntity* entity = lastAttacker.GetEntity()) {
        CGdCombatOption work;
        work.Reset(100.0f);
        work.Rank = float(double(work.Rank) * TargetPriority(*entity, repeat));
        EvaluateTarget(*entity, work, 0, 0, 0);
    }
}

// Returns friends first and enemies second. Relations are judged from the combat owner's side even
// when the centre is another entity, and the centre itself is not counted.
CGdAspectCombat::FriendsAndEnemies CGdAspectCombat::CountAround(const CGdEntityPositioned& centre, float radius,
                                                                uint64_t mask, bool alive) const {
    const CGdEntity& owner = *GetOwner();
    FriendsAndEnemies counts{0, 0};
    CGdEntityQuery query(centre.GetWorldPosition(), radius, mask);
    for (const CGdEntityPositioned* entity : query.GetResult()) {
        if (entity == &centre || entity->IsAlive() != alive) continue;
        // When counting the dead, those with a loot aspect are left out.
        if (!alive && entity->HasAspect(CGdAspect::TYPE_LOOT)) continue;
        const int8_t relation = rules::RelationTowards(*entity, owner);
        // A relation of 0 is neutral and adds to neither count.
        if (relation < 0) ++counts.second;
        if (relation > 0) ++counts.first;
    }
    return counts;
}
