/*
 * Keeps the hate values sorted by taking an entry out and putting it back: SetHate and AddHate
 * erase the entity's entry, turn the new float into a whole number and hand it to Insert, which
 * finds the sorted place. The front is therefore the smallest entry, the one SetHate gives up when
 * the list is full. Load feeds saved entries through the same Insert, so the order holds there
 * too.
 */
#include "GdHateList.h"

#include <algorithm>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"

namespace {
constexpr double kTwoPow32 = 4294967296.0;

// Cuts off the fraction, so 7.9 gives 7. The range is tested before the cast because converting a
// float that does not fit is undefined in C++; NaN fails both tests and gives 0.
uint32_t ToHateValue(float value) {
    // 2^32 itself does not fit either: it is capped like everything above it.
    if (double(value) >= kTwoPow32) return 0xFFFFFFFFu;
    if (value > 0.0f) return uint32_t(value);
    return 0;
}

bool IsNegligible(double value) {
    return value > -1.0 && value < 1.0;
}
}  // namespace

std::vector<CGdHateList::SEntry>::iterator CGdHateList::Find(const CGdEntityRef& entity) {
    return std::find_if(m_Entries.begin(), m_Entries.end(),
                        [&](const SEntry& entry) { return entry.Entity == entity; });
}

void CGdHateList::Insert(uint32_t value, const CGdEntityRef& entity) {
    // The search passes entries of equal value: 5 put into 3, 5, 8 lands just before the 8.
    auto at = std::upper_bound(m_Entries.begin(), m_Entries.end(), value,
                               [](uint32_t v, const SEntry& entry) { return v < entry.HateValue; });
    m_Entries.insert(at, SEntry{value, entity});
}

void CGdHateList::SetHate(const CGdEntityRef& entity, float value) {
    if (IsNegligible(value)) return;
    auto it = Find(entity);
    if (it != m_Entries.end()) {
        // Erasing first makes room, so a listed entity can return to a list of ten.
        m_Entries.erase(it);
    } else if (m_Entries.size() >= kMaxEntries && double(m_Entries.front().HateValue) < double(value)) {
        // The comparison uses the uncut value: 5.5 displaces a 5, although it is then stored as 5
        // itself.
        m_Entries.erase(m_Entries.begin());
    }
    const uint32_t hate = ToHateValue(value);
    if (m_Entries.size() < kMaxEntries && hate > 0) Insert(hate, entity);
}

void CGdHateList::AddHate(const CGdEntityRef& entity, double delta) {
    if (IsNegligible(delta)) return;
    auto it = Find(entity);
    if (it == m_Entries.end()) return;
    // The sum is formed in double and rounded once to float, as the game data computes.
    const float sum = float(double(it->HateValue) + delta);
    // An entry of 10 with a delta of -10.5 comes to -0.5, becomes 0 here and is not put back.
    const uint32_t hate = ToHateValue(sum);
    m_Entries.erase(it);
    if (m_Entries.size() < kMaxEntries && hate > 0) Insert(hate, entity);
}

uint32_t CGdHateList::GetHate(const CGdEntityRef& entity) const {
    for (const SEntry& entry : m_Entries) {
        if (entry.Entity == entity) return entry.HateValue;
    }
    return 0;
}

void CGdHateList::Remove(const CGdEntityRef& entity) {
    auto it = Find(entity);
    if (it != m_Entries.end()) m_Entries.erase(it);
}

void CGdHateList::Save(CBaseStreamOutput& out) const {
    out << kSaveVersion << uint32_t(m_Entries.size());
    for (const SEntry& entry : m_Entries) {
        out << entry.HateValue;
        entry.Entity.Save(out);
    }
}

bool CGdHateList::Load(CBaseStreamInput& in, uint8_t* readVersion) {
    uint8_t version = 0;
    in >> version;
    if (readVersion) *readVersion = version;
    if (version != kSaveVersion) return false;
    uint32_t count = 0;
    in >> count;
    BaseRequireBytes(in, count, 16);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t value = 0;
        CGdEntityRef entity;
        in >> value;
        entity.Load(in);
        // Entries already in the list stay; the loaded ones are sorted in among them.
        Insert(value, entity);
    }
    return true;
}

void CGdHateList::Crc(CBaseStreamOutput& checksum) const {
    for (const SEntry& entry : m_Entries) {
        checksum << entry.HateValue;
        entry.Entity.Save(checksum);
    }
}

void CGdHateList::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CGdHateList #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    for (const SEntry& entry : m_Entries) {
        out << "Entity (Id, Category): " << entry.Entity.ID << ", " << entry.Entity.Category << "\n";
        out << "HateValue: " << entry.HateValue << "\n";
    }
    out << "# \\CGdHateList #\n";
}
