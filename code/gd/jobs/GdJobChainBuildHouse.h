#pragma once

#include <cstdint>

#include "GdBuildingListener.h"
#include "GdJobChain.h"

class CGdEntityPositionList;

// A worker raises a building under construction and repairs it while it is damaged: it reserves a place on
// the building's locator list, walks near it, then onto it, and builds job after job while work is left. A
// worker that finished a building that gathers a resource goes on collecting nearby. Listens to the building
// from Start on. Save-game record: version 2; another version throws std::runtime_error.
class CGdJobChainBuildHouse : public CGdJobChain, public CGdBuildingListener {
public:
    static constexpr uint8_t kVersion = 2;
    static constexpr uint8_t kNoPosition = 255;

    // A building id the id administration does not know is reported as a critical error; such a chain
    // finishes with reason 3 in Start.
    CGdJobChainBuildHouse(CGdFigure& worker, uint32_t building);
    CGdJobChainBuildHouse(CGdFigure& worker, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);
    // Leaves the building's listeners when the chain was started.
    ~CGdJobChainBuildHouse() override;

    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const override;
    void Start(CGdJobManager& manager) override;
    void Interrupt() override;
    void OnJobEnd(int reason) override;
    // Approaches anew in a running game; finishes with reason 3 otherwise.
    void Resume() override;

    // The building is destroyed in play, or its object goes away.
    void OnDestruction(CGdBuilding* building, uint32_t delay) override;
    void OnBuildingDestroyed(CGdBuilding* building) override;

    uint32_t GetBuilding() const { return m_Building; }
    uint8_t GetBuildPosition() const { return m_BuildPosition; }
    uint32_t GetWasUnderConstruction() const { return m_WasUnderConstruction; }
    uint32_t GetRangeWalk() const { return m_RangeWalk; }

    // The resource kind the workers of a building record gather (1, 4, 5); 0 for other records.
    static uint32_t GetWorkResourceKind(uint16_t buildingType);
    // Every living figure and building that hates `helped` comes to hate `helper` too, by `amount` per cent
    // of that hate.
    static void AddHateForHelp(const CGdEntity& helper, const CGdEntity& helped, float amount);

private:
    CGdBuilding* FindBuilding() const;
    void ApproachOrBuild(bool afterWalk);
    void BuildStep();
    bool IsWorkLeft() const;
    void ReleaseBuildPosition();
    void StartCollecting();
    // The ways out of ApproachOrBuild: no place (3) or the place lost (1).
    void EndApproach(int reason);
    void EndWork(int reason);

    uint32_t m_Building = 0;
    uint8_t m_BuildPosition = kNoPosition;
    uint32_t m_WasUnderConstruction = 0;
    uint32_t m_RangeWalk = 0;
};
