/*
 * Runs a clan's military decisions: it sizes a troop and a defence from the clan's parameters,
 * then spends free pool units on defence, a requested position attack, zone guards, scouts and
 * attacks, in that order. Each step builds an activity, puts it in a new group, fills that group
 * and adopts it, and later steps measure the pool again. The counter map is the shared state:
 * forming, changing and removing groups moves its group counts, which steer scouting and the
 * warrior demand, while the step of the last attack sets the attack rhythm. The loading
 * constructor must read exactly what Save writes, in the same order.
 */
#include "AiMilitary.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "AiActivityAttack.h"
#include "AiActivityScout.h"
#include "AiBlackboard.h"
#include "AiClan.h"
#include "AiDataStore.h"
#include "AiPersonality.h"
#include "BaseStream.h"
#include "GdEntityArea.h"
#include "GdEntityIterator.h"
#include "GdIdAdministration.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdPlayerBase.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"

namespace {
constexpr const char* kMilitaryLoadSink = "CAiMilitary::CAiMilitary/AiGroupListener";
constexpr const char* kMilitarySaveSink = "CAiMilitary::Save/AiGroupListener";
// Zones that are no defense area count as this priority; they and areas without a Troupsize get two guards.
constexpr int32_t kMilitaryPlainZonePriority = 1;
constexpr uint32_t kMilitaryLeastGuards = 2;
// Defending needs this many free units above the defence.
constexpr int64_t kMilitaryDefendMargin = 5;

// GuardDefenseZones takes a reference with category 0 or ID 0 as "no group" or "no tower"; both
// parts must be set to count as a name.
bool MilitaryNames(const CGdEntityRef& ref) {
    return ref.Category != 0 && ref.ID != 0;
}

// A group size as the group factory takes it; a troop below 0 asks for nobody.
uint32_t MilitaryCount(int64_t n) {
    return n > 0 ? uint32_t(std::min<int64_t>(n, std::numeric_limits<uint32_t>::max())) : 0u;
}

// The game step is the clock for the elapsed time and the attack rhythm, with 600 steps to a
// configured minute.
uint32_t MilitaryNow() {
    return CGdTriggerManager::GetInstance().GetStep();
}
}  // namespace

// Every counter gets an entry from the start. Since the last attack is then step 0 rather than
// missing, a new chief's first timed attack is measured from step 0.
CAiMilitary::CAiMilitary(const CGdEntityRef& clan, int32_t category) : CAiChiefBase(clan, category) {
    for (uint32_t key = COUNTER_LAST_ATTACK; key <= COUNTER_UNUSED; ++key) m_Counters[key] = 0;
}

// The map starts empty here, not zeroed, so a counter absent from the record stays absent.
// AttackDue and CounterValue both cope with that.
CAiMilitary::CAiMilitary(const CGdEntityRef& clan, int32_t category, CBaseStreamInput& in, int mode,
                         CGdListenerLoadSaveLoad* links)
    : CAiChiefBase(clan, category, in, mode, links) {
    uint8_t version = 0;
    in >> version;
    if (version == kMilitaryVersion) ReadCounters(in, m_Counters);
    if (links) links->LoadSinkInfo(static_cast<CAiGroupListener*>(this), kMilitaryLoadSink);
}

// --- the troop ---

int32_t CAiMilitary::PlannedTroop(int32_t start, int32_t full, int32_t endTime, uint32_t elapsed) {
    // Linear growth, cut off at full. With start 10, full 40 and endTime 30 the span is 18000
    // steps, so at step 6300 the size is about 20.5 and the result 20.
    const float startSize = float(start);
    const float fullSize = float(full);
    const float span = float(endTime) * float(kStepsPerMinute);
    float size = startSize + (fullSize - startSize) / span * float(elapsed);
    // The negated test also catches a NaN, which an endTime of 0 gives at elapsed 0 (infinity
    // times 0) or when start equals full; both then yield the full size.
    if (!(size < fullSize)) size = fullSize;
    // A configuration gone wrong (growth towards minus infinity) must not leave the integers.
    if (!(double(size) > double(std::numeric_limits<int32_t>::min())))
        return std::numeric_limits<int32_t>::min();
    // Truncation drops the fraction, so a unit counts only once it is fully reached.
    return int32_t(std::trunc(double(size)));
}

// A troop of 20 has a fifth of 4, so the draw runs from 0 to 8 and the result from 16 to 24. A
// troop of 3 has a fifth of 0.6: the draw is 0 or 1 and nothing is subtracted, giving 3 or 4.
// Troops of 2 or less return unchanged and use up no random number.
int32_t CAiMilitary::VaryTroop(int32_t troop) {
    const double fifth = double(troop) * 0.2;
    if (!(fifth > 0.5)) return troop;
    // The cap keeps the limit within the 16 bits the generator takes; a huge troop would otherwise
    // overflow the cast.
    const double limit = std::min(std::trunc(2.0 * fifth), double(0xFFFE));
    const uint16_t draw = CGdRandomGenerator::GetInstance().GetRandom().Next(uint16_t(limit));
    const auto change = int16_t(int32_t(draw) - int32_t(std::trunc(fifth)));
    const int64_t varied = int64_t(troop) + change;
    return varied <= 0 ? 0 : int32_t(std::min<int64_t>(varied, std::numeric_limits<int32_t>::max()));
}

// A troop of 25 with offensive 70 keeps 30 %, which is 7.5 and truncates to 7. With offensive 100
// the share is 0 and the minimum of 5 applies. The sum is done in double, so a large product
// cannot overflow an integer.
int32_t CAiMilitary::DefenceSize(int32_t troop, int32_t offensive) {
    const double defence = std::trunc((100.0 - double(offensive)) * double(troop) * 0.01);
    return defence < double(kLeastDefence)
               ? kLeastDefence
               : int32_t(std::min(defence, double(std::numeric_limits<int32_t>::max())));
}

// --- the decision ---

int32_t CAiMilitary::SDecision::Parameter(int32_t id) const {
    return Personality->GetParameter(id);
}

bool CAiMilitary::SDecision::Flag(int32_t id) const {
    return Blackboard->TestFlag(id) != 0;
}

int32_t CAiMilitary::SDecision::Planned() const {
    return PlannedTroop(Parameter(CAiDataStore::StartTroupsize), Parameter(CAiDataStore::Troupsize),
                        Parameter(CAiDataStore::EndTimeTroupsize), Elapsed);
}

// Fills the decision only as far as the pointers allow; after false the caller must not use
// Parameter, Flag or Planned, which dereference them unchecked.
bool CAiMilitary::BeginDecision(SDecision& decision) const {
    decision.Clan = GetClan();
    if (!decision.Clan) return false;
    decision.Personality = decision.Clan->GetPersonality();
    decision.Blackboard = decision.Clan->GetBlackboard();
    if (!decision.Personality || !decision.Blackboard) return false;
    // Unsigned subtraction, so the difference stays right even if the step counter has wrapped
    // past the start time.
    decision.Elapsed = Now() - decision.Blackboard->Starttime;
    return true;
}

// Call this once per decision: each call may draw a new random variation. The defence is derived
// from the varied troop, so the two belong together only when they come from the same call.
bool CAiMilitary::BeginPlainDecision(SDecision& decision, int32_t& troop, int32_t& defence) const {
    if (!BeginDecision(decision)) return false;
    troop = VaryTroop(decision.Planned());
    defence = DefenceSize(troop, decision.Parameter(CAiDataStore::MilitaryOffensive));
    return true;
}

void CAiMilitary::ReadCounters(CBaseStreamInput& in, std::map<uint32_t, uint32_t>& counters) {
    uint32_t count = 0;
    in >> count;
    // Both words of a pair are read even when the key is already present, which keeps the stream
    // in step for whatever follows the counters.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t key = 0;
        uint32_t value = 0;
        in >> key >> value;
        counters.emplace(key, value);
    }
}

uint32_t CAiMilitary::Now() {
    return MilitaryNow();
}

uint32_t CAiMilitary::GroupCount(int64_t n) {
    return MilitaryCount(n);
}

// Looks up with find rather than the index operator, because a read that inserted a zero entry
// would change what Crc and Save put out.
uint32_t CAiMilitary::CounterValue(uint32_t key) const {
    const auto it = m_Counters.find(key);
    return it == m_Counters.end() ? 0 : it->second;
}

// The order sets the priority: defence draws on the pool first and attacks get what is left. An
// answer to intruders or to attacked workers that finds too few free units ends the whole tick, so
// neither scouting, attacking nor the warrior demand is reached.
int32_t CAiMilitary::Decide() {
    SDecision decision;
    int32_t troop = 0;
    int32_t defence = 0;
    if (!BeginPlainDecision(decision, troop, defence)) return 1;
    CAiClan& clan = *decision.Clan;
    // A function rather than a stored number, because each step may have taken units out of the
    // pool since the last look.
    const auto freeUnits = [this] { return int64_t(FreeUnits()); };

    if (decision.Flag(2)) MakeDefendGroup(clan, troop, defence);
    if (decision.Flag(1) && !DefendAgainstIntruders(troop, defence)) return 1;
    if (decision.Flag(6) && !DefendWorkers(troop, defence)) return 1;
    if (!decision.Blackboard->AttackThere.empty()) AttackPosition(clan, troop, defence);
    if (freeUnits() > int64_t(defence) + 2) GuardDefenseZones(clan);
    ScoutIfNeeded(decision, freeUnits(), defence);
    // Attacks need flag 0 set while scouting needs it clear, so the two read the same flag from
    // opposite sides. Flag 4 holds back both.
    if (decision.Flag(0) && !decision.Flag(4) && AttackDue(decision, freeUnits(), troop, defence)) Attack(troop);
    DemandWarriors(decision, freeUnits(), troop, defence);
    return 1;
}

// At least defence + 2 units must be free, so with a defence of 5 the scout leaves only when 7 or
// more are in the pool. The signed cast makes a count that has dropped below 0 read as negative
// instead of as a huge number of scouts.
void CAiMilitary::ScoutIfNeeded(const SDecision& decision, int64_t freeUnits, int32_t defence) {
    if (decision.Parameter(CAiDataStore::MilitaryPassive) == 0 && !decision.Flag(0) &&
        int32_t(CounterValue(COUNTER_SCOUTS)) < kMostScouts && !decision.Flag(4) && !decision.Flag(5) &&
        freeUnits > int64_t(defence) + 1)
        Scout(*decision.Clan);
}

// Enough units bring an immediate attack without a look at the clock. Otherwise an AttackFrequency
// of 5 means 3000 steps since the last attack, however few units are free.
bool CAiMilitary::AttackDue(const SDecision& decision, int64_t freeUnits, int32_t troop, int32_t defence) {
    if (freeUnits >= int64_t(defence) + troop) return true;
    const uint32_t now = Now();
    const auto last = m_Counters.find(COUNTER_LAST_ATTACK);
    if (last == m_Counters.end()) {
        m_Counters[COUNTER_LAST_ATTACK] = now;
        return false;
    }
    // The signed reading of the difference makes a last attack that lies ahead of now come out
    // negative, which simply means waiting.
    return int64_t(int32_t(now - last->second)) >=
           int64_t(decision.Parameter(CAiDataStore::AttackFrequency)) * int64_t(kStepsPerMinute);
}

// Between the two conditions flag 3 keeps its former value, which stops the demand from
// flickering. With defence 6 and troop 20, the queue and the free units must together exceed 26
// before it is withdrawn, and four scouts must be out.
void CAiMilitary::DemandWarriors(const SDecision& decision, int64_t freeUnits, int32_t troop, int32_t defence) {
    if (decision.Flag(0) || decision.Flag(1) || decision.Flag(2)) {
        decision.Blackboard->SetFlag(3, 1);
    } else if (int64_t(decision.Clan->GetWarriorCountQueue()) + freeUnits > int64_t(defence) + troop &&
               int32_t(CounterValue(COUNTER_SCOUTS)) >= kMostScouts) {
        decision.Blackboard->SetFlag(3, 0);
    }
}

CAiGroup& CAiMilitary::NewGroup(std::unique_ptr<CAiActivity> activity, int32_t groupKind) {
    return *AiCreateGroup(std::move(activity), GetClanRef(), groupKind, 0);
}

// Adding a change of -1 as an unsigned number wraps round and so subtracts one. Activity kinds
// without a counter are ignored, which lets callers pass any kind.
void CAiMilitary::Count(int32_t activityKind, int32_t change) {
    switch (activityKind) {
        case CAiActivity::KIND_SCOUT:
            m_Counters[COUNTER_SCOUTS] += uint32_t(change);
            break;
        case CAiActivity::KIND_ATTACK_ALL_INTRUDER:
            m_Counters[COUNTER_DEFENCE] += uint32_t(change);
            break;
        case CAiActivity::KIND_PATROL:
            m_Counters[COUNTER_PATROLS] += uint32_t(change);
            break;
        default:
            break;
    }
}

// Holds no defence back, unlike Defend: with a troop of 20 and 8 free units all 8 go into the
// group.
void CAiMilitary::MakeDefendGroup(CAiClan& /*clan*/, int32_t troop, int32_t /*defence*/) {
    FormDefence(MilitaryCount(std::min<int64_t>(troop, FreeUnits())), 1, CAiGroup::TYPE_DEFENCE);
}

// The group is filled before it is adopted, and the count goes up by one whatever the number of
// units found. OnGroupRemoved takes that one off again through the group's activity type.
void CAiMilitary::FormDefence(uint32_t n, uint32_t type, int32_t groupKind) {
    CAiGroup& group =
        NewGroup(std::make_unique<CAiActivityAttackAllIntruder>(GetClanRef(), 1, type), groupKind);
    if (!GetGroupFactory().TransferFighters(group.GetRef(), n))
        GetGroupFactory().FillByGroup(group.GetRef(), n, "Defend", true);
    AdoptGroup(groupKind, group, kGroupLabel);
    Count(CAiActivity::KIND_ATTACK_ALL_INTRUDER, 1);
}

// With defence 6 at least 11 units must be free. At 12 free and a troop of 20 the group asks for
// min(20, 12 - 6) = 6, so the defence stays in the pool.
int32_t CAiMilitary::Defend(int32_t troop, int32_t defence, uint32_t type, int32_t groupKind) {
    const int64_t freeUnits = FreeUnits();
    if (freeUnits < int64_t(defence) + kMilitaryDefendMargin) return 0;
    FormDefence(MilitaryCount(std::min<int64_t>(troop, freeUnits - defence)), type, groupKind);
    return 1;
}

int32_t CAiMilitary::DefendAgainstIntruders(int32_t troop, int32_t defence) {
    return Defend(troop, defence, 1, CAiGroup::TYPE_DEFENCE);
}

// Differs from the intruder case only in the attack type and the group kind; the group is still
// counted as a defence group.
int32_t CAiMilitary::DefendWorkers(int32_t troop, int32_t defence) {
    return Defend(troop, defence, 0, CAiGroup::TYPE_MILITARY);
}

// Uses the same threshold and size as Defend, but Decide ignores the result, so too few units here
// do not end the tick. Only the first requested position is attacked, and the list is left as it
// is.
int32_t CAiMilitary::AttackPosition(CAiClan& clan, int32_t troop, int32_t defence) {
    const int64_t freeUnits = FreeUnits();
    if (freeUnits < int64_t(defence) + kMilitaryDefendMargin) return 0;
    const CAiBlackboard* blackboard = clan.GetBlackboard();
    if (!blackboard || blackboard->AttackThere.empty()) return 1;
    const uint32_t n = MilitaryCount(std::min<int64_t>(troop, freeUnits - defence));
    const auto& [x, z] = blackboard->AttackThere.front();
    CAiGroup& group =
        NewGroup(std::make_unique<CAiActivityAttackBase>(GetClanRef(), x, z, 1), CAiGroup::TYPE_MILITARY);
    CAiGroupFactory& factory = GetGroupFactory();
    // Riders are preferred; fighters and then the "Defend" role are tried only if that fill
    // reports failure. The long-range request follows in every case.
    if (!factory.FillByGroup(group.GetRef(), n, "RiderOnly", true)) {
        if (!factory.TransferFighters(group.GetRef(), n))
            factory.FillByGroup(group.GetRef(), n, "Defend", true);
    }
    factory.FillByGroup(group.GetRef(), n, "LongRange", true);
    AdoptGroup(CAiGroup::TYPE_MILITARY, group, kGroupLabel);
    return 1;
}

// Sends out at most one guard group per call, to the unguarded zone of highest priority. The group
// is noted in the zone's record, so the next call passes over that zone and moves on to another.
void CAiMilitary::GuardDefenseZones(CAiClan& clan) {
    CAiPersonality* personality = clan.GetPersonality();
    if (!personality) return;
    CAiPersonality::DefenseZoneMap& zones = personality->DefenseZones();
    const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    int32_t best = 0;
    CGdEntityRef chosen;
    uint32_t size = 0;
    for (auto it = zones.begin(); it != zones.end();) {
        CAiPersonality::DefenseZone& record = it->second;
        // A tower guards the zone now: its guard group goes.
        if (MilitaryNames(record.Group) && MilitaryNames(record.Tower)) {
            // The record's reference is cleared whether or not the group was found or could be
            // deleted; from then on the tower alone marks the zone as guarded.
            if (CAiGroup* guard = FindGroup(record.Group)) guard->DeleteUnlessLocked();
            record.Group = CGdEntityRef();
        }
        if (MilitaryNames(record.Group) || MilitaryNames(record.Tower)) {
            ++it;
            continue;
        }
        const CGdEntity* zone = admin.GetEntityByRef(it->first);
        if (!zone) {
            // The zone's entity no longer exists. Erasing returns the next iterator, so the loop
            // must not advance again.
            it = zones.erase(it);
            continue;
        }
        if (const auto* area = dynamic_cast<const CGdEntityAreaDefense*>(zone)) {
            // On a tie the later zone wins: priorities 3, 5, 5 choose the third. A plain zone
            // likewise replaces an area of priority 1 met before it.
            if (area->GetPriority() >= best) {
                best = area->GetPriority();
                chosen = it->first;
                size = area->Troupsize != 0 ? area->Troupsize : kMilitaryLeastGuards;
            }
        } else if (best <= kMilitaryPlainZonePriority) {
            best = kMilitaryPlainZonePriority;
            chosen = it->first;
            size = kMilitaryLeastGuards;
        }
        ++it;
    }
    // Reached with 0 when no zone is open or the open areas all have priority 0 or less, so a
    // priority of 0 leaves an area without guards.
    if (best == 0) return;
    CAiGroup& group =
        NewGroup(std::make_unique<CAiActivityAttackThing>(GetClanRef(), chosen, 0), CAiGroup::TYPE_MILITARY);
    GetGroupFactory().FillByGroup(group.GetRef(), size, "LongRange", false);
    AdoptGroup(CAiGroup::TYPE_MILITARY, group, kGroupLabel);
    zones[chosen].Group = group.GetRef();
}

// The group starts with scout variant 0 and switches to variant 1 only if a flyer was found. A
// rider is tried next, then a long-range unit.
void CAiMilitary::Scout(CAiClan& /*clan*/) {
    CAiGroup& group = NewGroup(std::make_unique<CAiActivityScout>(GetClanRef(), 0), CAiGroup::TYPE_MILITARY);
    CAiGroupFactory& factory = GetGroupFactory();
    if (factory.FillByGroup(group.GetRef(), 1, "FlyerOnly", true)) {
        group.SetActivity(std::make_unique<CAiActivityScout>(GetClanRef(), 1), CAiGroup::TYPE_MILITARY);
    } else if (!factory.FillByGroup(group.GetRef(), 1, "RiderOnly", true)) {
        factory.FillByGroup(group.GetRef(), 1, "LongRange", true);
    }
    AdoptGroup(CAiGroup::TYPE_MILITARY, group, kGroupLabel);
    Count(CAiActivity::KIND_SCOUT, 1);
}

// The activity is chosen before the counter moves, so the attack rhythm restarts only when there
// is something to attack.
void CAiMilitary::LeadAttack(int32_t troop) {
    std::unique_ptr<CAiActivity> activity = ChooseAttack(1);
    if (!activity) return;
    m_Counters[COUNTER_LAST_ATTACK] = MilitaryNow();
    CAiGroup& group = NewGroup(std::move(activity), CAiGroup::TYPE_MILITARY);
    GetGroupFactory().TransferSpecialUnit(group.GetRef());
    GetGroupFactory().TransferFightersThenAny(group.GetRef(), MilitaryCount(troop));
    AdoptGroup(CAiGroup::TYPE_MILITARY, group, kGroupLabel);
}

void CAiMilitary::Attack(int32_t troop) {
    std::unique_ptr<CAiActivity> activity = ChooseAttack(1);
    if (!activity) return;
    m_Counters[COUNTER_LAST_ATTACK] = MilitaryNow();
    CAiGroup& group = NewGroup(std::move(activity), CAiGroup::TYPE_MILITARY);
    const uint32_t n = MilitaryCount(troop);
    if (!GetGroupFactory().TransferFighters(group.GetRef(), n))
        GetGroupFactory().FillByGroup(group.GetRef(), n, "Standard", true);
    AdoptGroup(CAiGroup::TYPE_MILITARY, group, kGroupLabel);
}

// --- the choice of the target ---

std::unique_ptr<CAiActivity> CAiMilitary::ChooseAttack(uint32_t goHome) {
    const CAiClan* clan = GetClan();
    CAiPersonality* personality = clan ? clan->GetPersonality() : nullptr;
    if (personality) {
        // Entries are tried in list order, and values 0 and 1 are passed over. The first entry
        // that gives an activity wins, and its value stays as it is, so it is tried again next
        // time.
        for (CAiPersonality::Enemy& enemy : personality->Enemies()) {
            if (enemy.Value == 0 || enemy.Value == 1) continue;
            std::unique_ptr<CAiActivity> activity = MakeAttackOn(
                uint32_t(enemy.Category), uint32_t(enemy.SubCategory), uint32_t(enemy.ID), goHome);
            if (activity) return activity;
            // Nothing to attack there: never tried again.
            enemy.Value = 1;
        }
    }
    // The fallback also serves a clan without a personality, so the result is never null.
    return std::make_unique<CAiActivityAttackAll>(GetClanRef(), goHome);
}

// Category 0 marks the id as a team number instead of an entity, which is why the reference check
// skips it. The search then comes back here with real entity references.
std::unique_ptr<CAiActivity> CAiMilitary::MakeAttackOn(uint32_t category, uint32_t subCategory, uint32_t id,
                                                       uint32_t goHome) {
    if (id == 0) return nullptr;
    const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    const CGdEntityRef target(category, subCategory, id);
    if (category != 0 && !admin.IsRefValid(target)) return nullptr;
    switch (category) {
        case 0:
            // A team attack passes 1 for goHome whatever the caller asked for.
            return AttackPlayerNumber(id, 1);
        case CGdEntity::CATEGORY_FIGURE:
            return std::make_unique<CAiActivityAttackUnit>(GetClanRef(), target, goHome);
        case CGdEntity::CATEGORY_BUILDING:
        case CGdEntity::CATEGORY_OBJECT:
            return std::make_unique<CAiActivityAttackThing>(GetClanRef(), target, goHome);
        case CGdEntity::CATEGORY_PLAYER:
        case CGdEntity::CATEGORY_CLAN: {
            // Only a target known to be out of the game is refused; one that is not a
            // CGdPlayerBase is still attacked.
            const auto* player = dynamic_cast<const CGdPlayerBase*>(admin.GetEntityByRef(target));
            if (player && player->IsGameOver()) return nullptr;
            return std::make_unique<CAiActivityAttackPlayer>(GetClanRef(), target, goHome);
        }
        default:
            return nullptr;
    }
}

// The order of the categories is the order of preference. If the team's player is already game
// over, MakeAttackOn gives null and the search goes on to its clans, figures and buildings.
std::unique_ptr<CAiActivity> CAiMilitary::AttackPlayerNumber(uint32_t team, uint32_t goHome) {
    for (uint32_t category : {uint32_t(CGdEntity::CATEGORY_PLAYER), uint32_t(CGdEntity::CATEGORY_CLAN),
                              uint32_t(CGdEntity::CATEGORY_FIGURE), uint32_t(CGdEntity::CATEGORY_BUILDING)}) {
        CGdEntityIterator entities(category);
        while (const CGdEntity* entity = entities.Next()) {
            if (entity->GetTeam() != team) continue;
            const CGdEntityRef& ref = entity->GetRef();
            if (std::unique_ptr<CAiActivity> activity =
                    MakeAttackOn(ref.Category, ref.SubCategory, ref.ID, goHome))
                return activity;
        }
    }
    return nullptr;
}

// --- the groups' events ---

void CAiMilitary::OnGroupRemoved(CAiGroup* group) {
    CAiChiefBase::OnGroupRemoved(group);
    Count(group->GetActivityType(), -1);
}

// A patrol that turns into a scout lowers the patrol count and raises the scout count; a change
// within one kind cancels out.
void CAiMilitary::OnGroupActivityChanged(CAiGroup* /*group*/, int32_t oldType, int32_t /*oldKey*/,
                                         int32_t newType, int32_t /*newKey*/) {
    Count(oldType, -1);
    Count(newType, 1);
}

void CAiMilitary::OnBuildingAdded(CGdBuilding* building) {
    // A copy: an activity's answer may end a group.
    const GroupList groups = GetGroups();
    // Each group is looked up afresh by reference, so one that ended during an earlier answer
    // comes back as null and is skipped.
    for (const auto& [kind, ref] : groups) {
        CAiGroup* group = FindGroup(ref);
        if (group && group->GetActivity())
            group->GetActivity()->OnBuildingAdded(building, group->GetCommonPathRect());
    }
}

void CAiMilitary::OnBuildingRemoved(CGdBuilding* building) {
    if (CGdIdAdministration::GetInstance().GetState() == CGdIdAdministration::STATE_TEARDOWN) return;
    // Works on a copy for the same reason as OnBuildingAdded.
    const GroupList groups = GetGroups();
    for (const auto& [kind, ref] : groups) {
        CAiGroup* group = FindGroup(ref);
        if (group && group->GetActivity())
            group->GetActivity()->OnBuildingRemoved(building, group->GetCommonPathRect());
    }
}

// --- records ---

void CAiMilitary::Crc(CBaseStreamOutput& checksum) const {
    CAiChiefBase::Crc(checksum);
    for (const auto& [key, value] : m_Counters) checksum << key << value;
}

// The version is one byte and the count 32 bits, matching the types the loading constructor and
// ReadCounters read. A change to this layout needs a new version number.
void CAiMilitary::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    if (mode != 2) return;
    CAiChiefBase::Save(out, mode, links);
    out << kMilitaryVersion << uint32_t(m_Counters.size());
    for (const auto& [key, value] : m_Counters) out << key << value;
    if (links) links->SaveSinkInfo(static_cast<const CAiGroupListener*>(this), kMilitarySaveSink);
}
