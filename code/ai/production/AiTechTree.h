#pragma once

#include <cstdint>
#include <vector>

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;
class CGdListenerLoadSaveLoad;
class CGdListenerLoadSaveSave;

// One entry of a tech tree: a building type (Upgrade 0) or a building upgrade (Upgrade 1) with its rank
// and the clan's counters of it. Identified by the pair (Id, Upgrade). Copied by value.
class CAiTechTreeData {
public:
    static constexpr uint8_t kVersion = 1;
    // The rank of an entry that was removed.
    static constexpr uint32_t kRemovedRank = 0xFFFFFFFFu;
    // Ranks above this are held back until the entry is opened up.
    static constexpr uint32_t kHeldBackOffset = 1000000;

    CAiTechTreeData() = default;
    CAiTechTreeData(uint32_t id, uint32_t upgrade, uint32_t rank) : Id(id), Upgrade(upgrade), Rank(rank) {}
    CAiTechTreeData(const CAiTechTreeData&) = default;
    CAiTechTreeData& operator=(const CAiTechTreeData&) = default;
    virtual ~CAiTechTreeData() = default;

    bool Is(uint32_t id, uint32_t upgrade) const { return Id == id && Upgrade == upgrade; }
    bool IsRemoved() const { return Rank == kRemovedRank; }
    // Opens a held-back rank (above kHeldBackOffset) by taking the offset off. A removed entry stays
    // removed: its all-ones rank is not a held-back one.
    static void OpenRank(uint32_t& rank);

    // Version 1 and the five fields.
    void Save(CBaseStreamOutput& out) const;
    // Version 1 reads the five fields; any other version reads nothing more. Throws the stream's error on
    // short data.
    void Load(CBaseStreamInput& in);
    virtual void Crc(CBaseStreamOutput& checksum) const;
    virtual void Dump(CBaseStreamTextOutput& out) const;

    uint32_t Id = 0;
    uint32_t Upgrade = 0;
    uint32_t Rank = 0;
    // How many the clan has, counting constructions that have begun.
    uint32_t Number = 0;
    // Constructions that have begun and are not finished yet.
    uint32_t InBuild = 0;

protected:
    // The base block of the dump (its Crc line carries the whole object's checksum).
    void DumpBlock(CBaseStreamTextOutput& out) const;
};

// What a building contractor builds from: the entries it may plan with their ranks and counters. Every
// look-up by key scans in storage order and takes the first match. Records are written and read in save
// games (mode 2) only.
class CAiTechTreeBase {
public:
    static constexpr int kSaveGameMode = 2;

    virtual ~CAiTechTreeBase() = default;
    // Appends what the record holds. Throws the stream's error on short data.
    virtual void Load(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links) = 0;
    virtual void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const = 0;
    virtual bool Contains(uint32_t id, uint32_t upgrade) const = 0;
    // The first entry of the key exists and is not removed.
    virtual bool IsActive(uint32_t id, uint32_t upgrade) const = 0;
    // A copy of the first entry of the key; all zero without one.
    virtual CAiTechTreeData GetEntry(uint32_t id, uint32_t upgrade) const = 0;
    // The first entry of the key, changeable in place until the tree changes shape; null without one.
    virtual CAiTechTreeData* FindEntry(uint32_t id, uint32_t upgrade) = 0;
    virtual void SetEntry(uint32_t id, uint32_t upgrade, uint32_t rank) = 0;
    virtual void RemoveEntry(uint32_t id, uint32_t upgrade) = 0;
    // 1 when an entry was found and its rank set.
    uint32_t SetRank(uint32_t id, uint32_t upgrade, uint32_t rank);
    // 1 when an entry was found and the amount added to its rank (modulo 2^32).
    uint32_t AddRank(uint32_t id, uint32_t upgrade, uint32_t amount);
    virtual void EnableAll() = 0;
    virtual void Crc(CBaseStreamOutput& checksum) const = 0;
    virtual void Dump(CBaseStreamTextOutput& out) const = 0;
};

// The flat tree of the resource and defense contractors: entries in order of insertion, which the
// contractors re-sort by rank before each decision.
class CAiTechTree : public CAiTechTreeBase {
public:
    static constexpr uint8_t kVersion = 2;

    void Load(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links) override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    bool Contains(uint32_t id, uint32_t upgrade) const override;
    bool IsActive(uint32_t id, uint32_t upgrade) const override;
    CAiTechTreeData GetEntry(uint32_t id, uint32_t upgrade) const override;
    CAiTechTreeData* FindEntry(uint32_t id, uint32_t upgrade) override;
    // Sets the first entry's rank (its counters stay), else appends a new entry with zero counters.
    void SetEntry(uint32_t id, uint32_t upgrade, uint32_t rank) override;
    // Erases the first entry of the key.
    void RemoveEntry(uint32_t id, uint32_t upgrade) override;
    // Opens every held-back entry (CAiTechTreeData::OpenRank).
    void EnableAll() override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Dump(CBaseStreamTextOutput& out) const override;

    // Stable sort by descending rank, compared unsigned (removed entries first).
    void SortByRank();
    const std::vector<CAiTechTreeData>& GetEntries() const { return m_Entries; }

private:
    const CAiTechTreeData* Find(uint32_t id, uint32_t upgrade) const;

    std::vector<CAiTechTreeData> m_Entries;
};
