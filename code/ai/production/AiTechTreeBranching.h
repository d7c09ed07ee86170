#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "AiTechTree.h"

// The military contractor's tree: a data list of entries that may name the unit they unlock, and trunks,
// chains of building and upgrade steps (parent first) along which the contractor builds. Removing an
// entry keeps it in the data list with the removed rank and cuts it and what follows out of every trunk.
class CAiTechTreeBranching : public CAiTechTreeBase {
public:
    static constexpr uint8_t kVersion = 1;

    class CAiTechTreeBranchData : public CAiTechTreeData {
    public:
        CAiTechTreeBranchData() = default;
        CAiTechTreeBranchData(uint32_t id, uint32_t upgrade, uint32_t rank, uint32_t unitId)
            : CAiTechTreeData(id, upgrade, rank), UnitId(unitId) {}
        void Crc(CBaseStreamOutput& checksum) const override;
        void Dump(CBaseStreamTextOutput& out) const override;

        // A unit type this building or upgrade unlocks; 0 for none.
        uint32_t UnitId = 0;
    };

    struct Step {
        uint32_t Id = 0;
        uint32_t Upgrade = 0;
        bool operator==(const Step&) const = default;
    };

    class CAiTechTreeTrunk {
    public:
        enum EState : uint32_t {
            STATE_DONE_BY_UNIT = 1,
            STATE_FINISHED = 2,
            STATE_NEW = 3,
            STATE_BEGUN = 4,
            STATE_STOPPED_AT_UNIT = 5,
            STATE_REOPENED = 6,
        };
        // -1 until the military contractor assigns it; lower is chosen first.
        int32_t Priority = -1;
        uint32_t State = 0;
        std::vector<Step> Steps;

        bool HasStep(const Step& step) const;
    };

    void Load(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links) override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    bool Contains(uint32_t id, uint32_t upgrade) const override;
    bool IsActive(uint32_t id, uint32_t upgrade) const override;
    CAiTechTreeData GetEntry(uint32_t id, uint32_t upgrade) const override;
    CAiTechTreeData* FindEntry(uint32_t id, uint32_t upgrade) override;
    // AddEntryWithUnit with no unit.
    void SetEntry(uint32_t id, uint32_t upgrade, uint32_t rank) override;
    // Nothing while the key is active. A key whose first entry was removed is revived in place with the
    // new rank (and the unit, when one is given; its counters stay); a new key is appended.
    void AddEntryWithUnit(uint32_t id, uint32_t upgrade, uint32_t rank, uint32_t unitId);
    // A copy of the first data entry with its unit; all zero without one.
    CAiTechTreeBranchData GetBranchEntry(uint32_t id, uint32_t upgrade) const;
    CAiTechTreeBranchData* FindBranchEntry(uint32_t id, uint32_t upgrade);
    // The first entry of the key gets the removed rank; every trunk loses the key's first step and all
    // behind it, and trunks left without steps go.
    void RemoveEntry(uint32_t id, uint32_t upgrade) override;
    // Every entry rank 1: the full tech tree.
    void EnableAll() override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Dump(CBaseStreamTextOutput& out) const override;

    std::list<CAiTechTreeBranchData>& Data() { return m_Data; }
    const std::list<CAiTechTreeBranchData>& Data() const { return m_Data; }
    // Reached directly by the military contractor to add trunks and steps and set priorities and states.
    std::list<CAiTechTreeTrunk>& Trunks() { return m_Trunks; }
    const std::list<CAiTechTreeTrunk>& Trunks() const { return m_Trunks; }

private:
    const CAiTechTreeBranchData* Find(uint32_t id, uint32_t upgrade) const;

    std::list<CAiTechTreeTrunk> m_Trunks;
    std::list<CAiTechTreeBranchData> m_Data;
};
