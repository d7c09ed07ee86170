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
    void MakeDefendGroup(CAiClan& clan, int32_t troop, int32_t defence);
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

private:
    uint32_t FreeUnits() const { return GetGroupFactory().GetPoolSize(); }
    // The group of the activity, filled with n: fighters first, then by the role.
    int32_t Defend(int32_t troop, int32_t defence, uint32_t type, int32_t groupKind);
    CAiGroup& NewGroup(std::unique_ptr<CAiActivity> activity, int32_t groupKind);
    void Count(int32_t activityKind, int32_t change);
    void Scout(CAiClan& clan);
    void Attack(int32_t troop);

    std::map<uint32_t, uint32_t> m_Counters;
};
