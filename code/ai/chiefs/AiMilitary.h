#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "AiChiefBase.h"

class CAiActivity;
class CAiBlackboard;
class CAiPersonality;

// The plain military chief: every clan tick it sizes its troop (growing from StartTroupsize to Troupsize
// over EndTimeTroupsize minutes, varied at random by up to a fifth) and its defence, then in a fixed order
// defends, guards the clan's defense zones, scouts and attacks, forming groups out of its pool by role. It
// counts its scout, defence and patrol groups (counters 1 to 3) and keeps the step of its last attack
// (counter 0). Main thread only.
class CAiMilitary : public CAiChiefBase {
public:
    static constexpr uint8_t kMilitaryVersion = 1;
    static constexpr const char* kGroupLabel = "AiMilitary";
    enum ECounter : uint32_t {
        COUNTER_LAST_ATTACK = 0,
        COUNTER_SCOUTS = 1,
        COUNTER_DEFENCE = 2,
        COUNTER_PATROLS = 3,
        COUNTER_UNUSED = 4,
    };
    // Steps per minute of the clan parameters.
    static constexpr double kStepsPerMinute = 600.0;
    static constexpr int32_t kLeastDefence = 5;
    static constexpr int32_t kMostScouts = 4;

    // Counters 0 to 4, all 0.
    CAiMilitary(const CGdEntityRef& clan, int32_t category);
    // The chief base's record, then version 1 and the counters (only those saved); another version reads
    // nothing more. Throws the stream's errors.
    CAiMilitary(const CGdEntityRef& clan, int32_t category, CBaseStreamInput& in, int mode,
                CGdListenerLoadSaveLoad* links);

    // --- the troop ---
    // start + (full − start) / span × elapsed in 32-bit floats, span = endTime minutes; at most full.
    static int32_t PlannedTroop(int32_t start, int32_t full, int32_t endTime, uint32_t elapsed);
    // Troops whose fifth exceeds 0.5 change by a draw of 0 … trunc(2 × fifth) less trunc(fifth); never below
    // 0.
    static int32_t VaryTroop(int32_t troop);
    // (100 − offensive) % of the troop, at least 5.
    static int32_t DefenceSize(int32_t troop, int32_t offensive);

    // Always 1.
    int32_t Decide() override;
    void OnGroupRemoved(CAiGroup* group) override;
    void OnGroupActivityChanged(CAiGroup* group, int32_t oldType, int32_t oldKey, int32_t newType,
                                int32_t newKey) override;
    void OnBuildingAdded(CGdBuilding* building) override;
    void OnBuildingRemoved(CGdBuilding* building) override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

    // --- the decisions, in Decide's order ---
    virtual void MakeDefendGroup(CAiClan& clan, int32_t troop, int32_t defence);
    // 0 while too few are free (Decide then stops).
    int32_t DefendAgainstIntruders(int32_t troop, int32_t defence);
    int32_t DefendWorkers(int32_t troop, int32_t defence);
    int32_t AttackPosition(CAiClan& clan, int32_t troop, int32_t defence);
    void GuardDefenseZones(CAiClan& clan);
    // The first attack the enemy list yields (an enemy that yields none gets value 1), else an attack on
    // every enemy.
    std::unique_ptr<CAiActivity> ChooseAttack(uint32_t goHome);
    std::unique_ptr<CAiActivity> MakeAttackOn(uint32_t category, uint32_t subCategory, uint32_t id,
                                              uint32_t goHome);
    // The first attack on a player, clan, figure or building of that team.
    std::unique_ptr<CAiActivity> AttackPlayerNumber(uint32_t team, uint32_t goHome);

    const std::map<uint32_t, uint32_t>& GetCounters() const { return m_Counters; }
    std::map<uint32_t, uint32_t>& Counters() { return m_Counters; }

protected:
    // What every military decision starts from: the clan with its personality and blackboard (Decide does
    // nothing without them), the planned troop and the blackboard's elapsed steps.
    struct SDecision {
        CAiClan* Clan = nullptr;
        CAiPersonality* Personality = nullptr;
        CAiBlackboard* Blackboard = nullptr;
        uint32_t Elapsed = 0;
        int32_t Parameter(int32_t id) const;
        bool Flag(int32_t id) const;
        // StartTroupsize growing to Troupsize over EndTimeTroupsize minutes, unvaried.
        int32_t Planned() const;
    };
    // False while the clan, its personality or its blackboard is missing.
    bool BeginDecision(SDecision& decision) const;
    // BeginDecision, then the plain chief's troop (varied) and defence (at least 5).
    bool BeginPlainDecision(SDecision& decision, int32_t& troop, int32_t& defence) const;
    // u32 count and that many (key, value) pairs into the map; a key already there keeps its value.
    static void ReadCounters(CBaseStreamInput& in, std::map<uint32_t, uint32_t>& counters);
    static uint32_t Now();
    uint32_t FreeUnits() const { return GetGroupFactory().GetPoolSize(); }
    // 0 for a counter that is missing.
    uint32_t CounterValue(uint32_t key) const;
    // An intruder attack (going home, of the type) in a new group of the kind, filled with n: fighters first,
    // else by the role "Defend"; counted as a defence group.
    void FormDefence(uint32_t n, uint32_t type, int32_t groupKind);
    // FormDefence with min(troop, free − defence) units; 0 while fewer than defence + 5 are free.
    int32_t Defend(int32_t troop, int32_t defence, uint32_t type, int32_t groupKind);
    CAiGroup& NewGroup(std::unique_ptr<CAiActivity> activity, int32_t groupKind);
    void Count(int32_t activityKind, int32_t change);
    // The scouting rule (passive, enemies known, four scouts, nobody left); `freeUnits` is what the last test
    // compares with the defence.
    void ScoutIfNeeded(const SDecision& decision, int64_t freeUnits, int32_t defence);
    void Scout(CAiClan& clan);
    // The attack rhythm: at once when defence + troop are free, else every AttackFrequency minutes from the
    // last attack (a missing last attack starts the wait now).
    bool AttackDue(const SDecision& decision, int64_t freeUnits, int32_t troop, int32_t defence);
    void Attack(int32_t troop);
    // An attack with a leader first, then fighters, then anybody, up to the troop. Counter 0 becomes now.
    void LeadAttack(int32_t troop);
    // The warrior demand (flag 3): asked while enemies are known or the clan is hit; withdrawn once the queue
    // and the free units exceed defence + troop with four scouts out.
    void DemandWarriors(const SDecision& decision, int64_t freeUnits, int32_t troop, int32_t defence);
    // n as the group factory takes it; nobody for n below 0.
    static uint32_t GroupCount(int64_t n);

private:

    std::map<uint32_t, uint32_t> m_Counters;
};
