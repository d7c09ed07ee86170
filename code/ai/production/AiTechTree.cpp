/*
 * Keeps the entries a contractor may plan, with their ranks and counters, and writes them to save
 * games, checksums and text dumps. The rank changes of the base class go through the virtual
 * FindEntry, so they work on either kind of tree. Pointers into the flat tree do not outlast a
 * change of its shape: an append can move the vector's storage, and erasing or sorting puts other
 * entries in the same place. The order of the fields is shared by saving and loading, so both have
 * to change together.
 */
#include "AiTechTree.h"

#include <algorithm>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"

// --- CAiTechTreeData ---

void CAiTechTreeData::OpenRank(uint32_t& rank) {
    // The offset itself is not held back: 1000000 stays as it is and 1000001 becomes 1, so an
    // opened rank is at least 1.
    if (rank > kHeldBackOffset && rank != kRemovedRank) rank -= kHeldBackOffset;
}

void CAiTechTreeData::Save(CBaseStreamOutput& out) const {
    out << kVersion << Id << Upgrade << Rank << Number << InBuild;
}

void CAiTechTreeData::Load(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    // After an unknown version the fields keep the values they had.
    if (version != kVersion) return;
    in >> Id >> Upgrade >> Rank >> Number >> InBuild;
}

void CAiTechTreeData::Crc(CBaseStreamOutput& checksum) const {
    // The version byte stays out, so the sum depends on the fields alone.
    checksum << Id << Upgrade << Rank << Number << InBuild;
}

void CAiTechTreeData::DumpBlock(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    // Crc is virtual: for a branching entry this sum takes in its UnitId too, though the block
    // lists the base fields alone.
    Crc(crc);
    out << "# CAiTechTreeData #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    out << "# CAiTechTreeData #\n";
    out << "Id: " << unsigned(Id) << "\n";
    out << "Upgrade: " << unsigned(Upgrade) << "\n";
    out << "Rank: " << unsigned(Rank) << "\n";
    out << "Number: " << unsigned(Number) << "\n";
    out << "in build: " << unsigned(InBuild) << "\n";
    out << "# \\CAiTechTreeData #\n";
}

void CAiTechTreeData::Dump(CBaseStreamTextOutput& out) const {
    DumpBlock(out);
}

// --- CAiTechTreeBase ---

uint32_t CAiTechTreeBase::SetRank(uint32_t id, uint32_t upgrade, uint32_t rank) {
    CAiTechTreeData* entry = FindEntry(id, upgrade);
    if (!entry) return 0;
    entry->Rank = rank;
    return 1;
}

uint32_t CAiTechTreeBase::AddRank(uint32_t id, uint32_t upgrade, uint32_t amount) {
    CAiTechTreeData* entry = FindEntry(id, upgrade);
    if (!entry) return 0;
    entry->Rank += amount;
    return 1;
}

// --- CAiTechTree ---

void CAiTechTree::Load(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* /*links*/) {
    // In other modes not a byte is read, and Save writes none, so both must be called with the
    // same mode.
    if (mode != kSaveGameMode) return;
    uint8_t version = 0;
    in >> version;
    // Here each entry is a record with its own version byte. In version 1 the fields follow each
    // other bare, 5 * 4 = 20 bytes an entry, which is the 20 passed below.
    if (version == kVersion) {
        const uint32_t count = BaseReadCount(in, 1);
        for (uint32_t i = 0; i < count; ++i) {
            CAiTechTreeData entry;
            entry.Load(in);
            m_Entries.push_back(entry);
        }
    } else if (version == 1) {
        const uint32_t count = BaseReadCount(in, 20);
        for (uint32_t i = 0; i < count; ++i) {
            CAiTechTreeData entry;
            in >> entry.Id >> entry.Upgrade >> entry.Rank >> entry.Number >> entry.InBuild;
            m_Entries.push_back(entry);
        }
    }
}

void CAiTechTree::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* /*links*/) const {
    if (mode != kSaveGameMode) return;
    out << kVersion << uint32_t(m_Entries.size());
    for (const CAiTechTreeData& entry : m_Entries) entry.Save(out);
}

const CAiTechTreeData* CAiTechTree::Find(uint32_t id, uint32_t upgrade) const {
    for (const CAiTechTreeData& entry : m_Entries)
        if (entry.Is(id, upgrade)) return &entry;
    return nullptr;
}

bool CAiTechTree::Contains(uint32_t id, uint32_t upgrade) const {
    return Find(id, upgrade) != nullptr;
}

bool CAiTechTree::IsActive(uint32_t id, uint32_t upgrade) const {
    const CAiTechTreeData* entry = Find(id, upgrade);
    return entry && !entry->IsRemoved();
}

CAiTechTreeData CAiTechTree::GetEntry(uint32_t id, uint32_t upgrade) const {
    const CAiTechTreeData* entry = Find(id, upgrade);
    return entry ? *entry : CAiTechTreeData();
}

CAiTechTreeData* CAiTechTree::FindEntry(uint32_t id, uint32_t upgrade) {
    // Shares the const scan; casting const away is allowed because this method runs on a
    // changeable tree.
    return const_cast<CAiTechTreeData*>(Find(id, upgrade));
}

void CAiTechTree::SetEntry(uint32_t id, uint32_t upgrade, uint32_t rank) {
    // An entry with the removed rank is found as well, and the new rank makes it active again.
    if (CAiTechTreeData* entry = FindEntry(id, upgrade))
        entry->Rank = rank;
    else
        m_Entries.emplace_back(id, upgrade, rank);
}

void CAiTechTree::RemoveEntry(uint32_t id, uint32_t upgrade) {
    auto it = std::find_if(m_Entries.begin(), m_Entries.end(),
                           [&](const CAiTechTreeData& entry) { return entry.Is(id, upgrade); });
    // The entry goes with its counters, so adding the key again starts from zero. A further entry
    // of the same key would now be the one found.
    if (it != m_Entries.end()) m_Entries.erase(it);
}

void CAiTechTree::EnableAll() {
    for (CAiTechTreeData& entry : m_Entries) CAiTechTreeData::OpenRank(entry.Rank);
}

void CAiTechTree::SortByRank() {
    // Ranks 3, 1000002 and removed end up as removed, 1000002, 3. Equal ranks keep their order, so
    // repeated sorting does not shuffle them.
    std::stable_sort(m_Entries.begin(), m_Entries.end(),
                     [](const CAiTechTreeData& a, const CAiTechTreeData& b) { return b.Rank < a.Rank; });
}

void CAiTechTree::Crc(CBaseStreamOutput& checksum) const {
    // Entries are summed in storage order, so the checksum depends on how the tree was last
    // sorted.
    checksum << uint32_t(m_Entries.size());
    for (const CAiTechTreeData& entry : m_Entries) entry.Crc(checksum);
}

void CAiTechTree::Dump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CAiTechTree #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    out << "# CAiTechTree #\n";
    out << "Techtree size: " << unsigned(m_Entries.size()) << "\n";
    for (const CAiTechTreeData& entry : m_Entries) entry.Dump(out);
    out << "# \\CAiTechTree #\n";
}
