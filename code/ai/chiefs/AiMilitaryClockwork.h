#pragma once

#include "AiMilitary.h"

// The military chief of a clan of AiType 1, "Military Only": it has no economy behind it. Every
// MilitaryOnlyUnitTimer seconds it creates a unit of its clan's military-only list at one of the clan's
// finished buildings that can train it (several per creation in co-operative games), and every
// AttackFrequency minutes it sends Troupsize units of its pool to attack unless MilitaryOffensive is 0.
// Counter 4 is the step of the last creation, counter 0 that of the last attack. Its record is the plain
// chief's followed by its own version byte. Main thread only.
class CAiMilitaryClockwork : public CAiMilitary {
public:
    static constexpr uint8_t kClockworkVersion = 2;
    static constexpr const char* kAttackLabel = "AiMilitaryClockwork";
    static constexpr float kSpawnRadius = 25.0f;
    static constexpr float kRallyRadius = 20.0f;

    // Counter 0 = 0, counter 4 = now, and the blackboard learns what the clan can train.
    explicit CAiMilitaryClockwork(const CGdEntityRef& clan);
    // The plain chief's record, then a version byte: 1 carries a list of pairs that is dropped, 2 nothing
    // more; another version reads nothing more. Throws the stream's errors.
    CAiMilitaryClockwork(const CGdEntityRef& clan, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    // Always 1.
    int32_t Decide() override;
    // Units of the kind at a random finished building of the clan that can train it; workers never.
    void SpawnUnit(uint32_t unitId);

    // A building or an upgrade changes what the clan can train.
    void OnBuildingAdded(CGdBuilding* building) override;
    void OnBuildingRemoved(CGdBuilding* building) override;
    void OnUpgradeDone(uint32_t upgrade) override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

private:
    void UpdatePossibleUnits() const;
};
