/*
 * Holds the tree whose entries can name a unit and whose trunks list building steps in order, and
 * saves, sums and dumps both lists. Entries and trunk steps are linked by the pair of Id and
 * Upgrade alone, not by pointers. Removal is where the two lists meet: the entry is marked and
 * stays, while the trunks are really cut. Entries live in a std::list, so a pointer to one stays
 * good when others are added.
 */
#include "AiTechTreeBranching.h"

#include <algorithm>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"

using CAiBranchData = CAiTechTreeBranching::CAiTechTreeBranchData;

// --- entries and trunks ---

void CAiBranchData::Crc(CBaseStreamOutput& checksum) const {
    CAiTechTreeData::Crc(checksum);
    checksum << UnitId;
}

void CAiBranchData::Dump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    // The sum includes UnitId. The nested block prints the same sum again, since DumpBlock calls
    // the same virtual Crc.
    Crc(crc);
    out << "# CAiTechTreeBranchData #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    DumpBlock(out);
    out << "# CAiTechTreeBranchData #\n";
    out << "Id: " << unsigned(UnitId) << "\n";
    out << "# \\CAiTechTreeBranchData #\n";
}

bool CAiTechTreeBranching::CAiTechTreeTrunk::HasStep(const Step& step) const {
    // Both parts must match, so a building and an upgrade with the same Id are different steps.
    return std::find(Steps.begin(), Steps.end(), step) != Steps.end();
}

// --- records ---

void CAiTechTreeBranching::Load(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* /*links*/) {
    if (mode != kSaveGameMode) return;
    uint8_t version = 0;
    in >> version;
    // An unknown version leaves both lists as they were.
    if (version != kVersion) return;
    const uint32_t count = BaseReadCount(in, 2);
    for (uint32_t i = 0; i < count; ++i) {
        CAiBranchData entry;
        entry.Load(in);
        uint8_t hasUnit = 0;
        in >> hasUnit;
        // The unit follows only a flag of 1; with another value UnitId stays 0.
        if (hasUnit == 1) in >> entry.UnitId;
        m_Data.push_back(entry);
    }
    const uint32_t trunks = BaseReadCount(in, 1);
    for (uint32_t i = 0; i < trunks; ++i) {
        CAiTechTreeTrunk trunk;
        uint8_t present = 0;
        in >> present;
        if (present == 1) {
            uint8_t fields = 0;
            in >> fields;
            // The field count tells how much is stored: 2 for state and priority, 1 for the state
            // alone, which leaves Priority at -1.
            if (fields == 2) {
                in >> trunk.State >> trunk.Priority;
            } else if (fields == 1) {
                in >> trunk.State;
            }
            const uint32_t steps = BaseReadCount(in, 8);
            for (uint32_t s = 0; s < steps; ++s) {
                Step step;
                in >> step.Id >> step.Upgrade;
                trunk.Steps.push_back(step);
            }
        }
        // A trunk marked as absent is still appended, without steps, so the list grows by the
        // stored count.
        m_Trunks.push_back(std::move(trunk));
    }
}

void CAiTechTreeBranching::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* /*links*/) const {
    if (mode != kSaveGameMode) return;
    out << kVersion << uint32_t(m_Data.size());
    for (const CAiBranchData& entry : m_Data) {
        entry.CAiTechTreeData::Save(out);
        out << uint8_t(1) << entry.UnitId;
    }
    out << uint32_t(m_Trunks.size());
    for (const CAiTechTreeTrunk& trunk : m_Trunks) {
        // The 1 marks the trunk as present and the 2 announces two fields. State goes before
        // Priority, the reverse of their declaration, because Load reads them so.
        out << uint8_t(1) << uint8_t(2) << trunk.State << trunk.Priority << uint32_t(trunk.Steps.size());
        for (const Step& step : trunk.Steps) out << step.Id << step.Upgrade;
    }
}

// --- look-ups ---

const CAiBranchData* CAiTechTreeBranching::Find(uint32_t id, uint32_t upgrade) const {
    for (const CAiBranchData& entry : m_Data)
        if (entry.Is(id, upgrade)) return &entry;
    return nullptr;
}

bool CAiTechTreeBranching::Contains(uint32_t id, uint32_t upgrade) const {
    return Find(id, upgrade) != nullptr;
}

bool CAiTechTreeBranching::IsActive(uint32_t id, uint32_t upgrade) const {
    const CAiBranchData* entry = Find(id, upgrade);
    return entry && !entry->IsRemoved();
}

CAiTechTreeData CAiTechTreeBranching::GetEntry(uint32_t id, uint32_t upgrade) const {
    const CAiBranchData* entry = Find(id, upgrade);
    // Copies the base part alone; a caller that needs UnitId has to use GetBranchEntry.
    return entry ? CAiTechTreeData(*entry) : CAiTechTreeData();
}

CAiTechTreeData* CAiTechTreeBranching::FindEntry(uint32_t id, uint32_t upgrade) {
    return FindBranchEntry(id, upgrade);
}

CAiBranchData CAiTechTreeBranching::GetBranchEntry(uint32_t id, uint32_t upgrade) const {
    const CAiBranchData* entry = Find(id, upgrade);
    return entry ? *entry : CAiBranchData();
}

CAiBranchData* CAiTechTreeBranching::FindBranchEntry(uint32_t id, uint32_t upgrade) {
    return const_cast<CAiBranchData*>(Find(id, upgrade));
}

// --- changes ---

void CAiTechTreeBranching::SetEntry(uint32_t id, uint32_t upgrade, uint32_t rank) {
    // Unlike the flat tree, an active entry keeps its rank: for a key at rank 3, a call with 8
    // changes nothing. SetRank changes it.
    AddEntryWithUnit(id, upgrade, rank, 0);
}

void CAiTechTreeBranching::AddEntryWithUnit(uint32_t id, uint32_t upgrade, uint32_t rank, uint32_t unitId) {
    if (CAiBranchData* entry = FindBranchEntry(id, upgrade)) {
        if (!entry->IsRemoved()) return;
        // A second entry behind the removed one could never be reached: look-ups take the first.
        entry->Rank = rank;
        if (unitId != 0) entry->UnitId = unitId;
        return;
    }
    m_Data.emplace_back(id, upgrade, rank, unitId);
}

void CAiTechTreeBranching::RemoveEntry(uint32_t id, uint32_t upgrade) {
    // The trunks below are cut even when the key has no entry.
    if (CAiBranchData* entry = FindBranchEntry(id, upgrade)) entry->Rank = CAiTechTreeData::kRemovedRank;
    const Step key{id, upgrade};
    for (CAiTechTreeTrunk& trunk : m_Trunks) {
        auto it = std::find(trunk.Steps.begin(), trunk.Steps.end(), key);
        // Steps A, B, C without B leave A, since what follows builds on the step removed. When the
        // key is not in the trunk, it is the end and nothing is erased. Entries of the steps cut
        // off along with it keep their rank in the data list.
        trunk.Steps.erase(it, trunk.Steps.end());
    }
    // Has to follow the cuts; it also drops trunks that had no steps before.
    m_Trunks.remove_if([](const CAiTechTreeTrunk& trunk) { return trunk.Steps.empty(); });
}

void CAiTechTreeBranching::EnableAll() {
    // Removed entries come back too, whereas the flat tree leaves them removed. Steps already cut
    // from the trunks are not restored.
    for (CAiBranchData& entry : m_Data) entry.Rank = 1;
}

// --- checksum and dump ---

void CAiTechTreeBranching::Crc(CBaseStreamOutput& checksum) const {
    checksum << uint32_t(m_Data.size());
    for (const CAiBranchData& entry : m_Data) entry.Crc(checksum);
    // Trunks add their number and their steps; State and Priority stay out, so a change of these
    // alone does not alter the sum.
    checksum << uint32_t(m_Trunks.size());
    for (const CAiTechTreeTrunk& trunk : m_Trunks)
        for (const Step& step : trunk.Steps) checksum << step.Id << step.Upgrade;
}

void CAiTechTreeBranching::Dump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CAiTechTreeBranching #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    out << "# CAiTechTreeBranching #\n";
    out << "Size data list: " << unsigned(m_Data.size()) << "\n";
    for (const CAiBranchData& entry : m_Data) entry.Dump(out);
    out << "Size trunk; " << unsigned(m_Trunks.size()) << "\n";
    for (const CAiTechTreeTrunk& trunk : m_Trunks)
        for (const Step& step : trunk.Steps)
            out << "Construct Id: " << unsigned(step.Id) << " Upgrade " << unsigned(step.Upgrade);
    out << "# \\CAiTechTreeBranching #\n";
}
