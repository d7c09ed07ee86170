#pragma once

#include <cstdint>

#include "GdAspect.h"

// Makes a main building spawn its first workers once when its player starts (aspect type 14); then it
// deletes itself. Maps and save games carry it.
class CGdAspectInitialWorkerSpawn : public CGdAspect {
public:
    static constexpr uint8_t kMapVersion = 3;
    static constexpr uint8_t kSaveVersion = 1;
    static constexpr uint16_t kDefaultAmount = 5;
    static constexpr float kSpawnRadius = 20.0f;

    CGdAspectInitialWorkerSpawn(CGdEntity& owner, uint16_t amount);
    // Maps: version 3 or 1, or 2 with a dropped u32 before the amount; other versions throw
    // std::runtime_error "CGdAspectInitialWorkerSpwan: map-file wrong version!". Save games: version 1, else
    // "CGdAspectInitialWorkerSpwan: save-game wrong version!".
    CGdAspectInitialWorkerSpawn(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

    // Creates up to WorkerAmount workers of the building type's worker unit around the building's spawn
    // point (each where a free place is found), then deletes this aspect: the caller must not touch it
    // afterwards. A building type without a worker unit spawns none.
    void SpawnWorkers();
    // The worker unit type of a main building type; 0 for none.
    static uint32_t WorkerTypeOf(uint16_t buildingType);
    uint16_t GetWorkerAmount() const { return m_WorkerAmount; }
    // The editor's "Unit Spawn" value.
    void SetWorkerAmount(uint16_t amount) { m_WorkerAmount = amount; }

private:
    uint16_t m_WorkerAmount = 0;
};
