/*
 * Keeps a building's aim points and finds the one nearest to an attacker. AddLocators places local
 * transforms with the value m_Base has at the time of the call, so a later change of the base
 * leaves the points already listed where they are. FindPosition does the search, and GetPosition
 * passes on its transform without the index. Save and Load share one layout, and DebugDump sends
 * Crc into a checksum stream to print its value beside the data.
 */
#include "GdEntityPositionListRanged.h"

#include <bit>
#include <cmath>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdEntityPosition.h"
#include "GdEntityPositioned.h"

namespace {
// Start value of the search. The comparison is strict, so a point 9999 units away or farther is
// treated as no point.
constexpr float kRangedNoDistance = 9999.0f;
constexpr uint64_t kSavedTransformSize = 48;

// Prints the raw bits of each float as an integer, which shows differences that decimal output can
// round away: 1.0 appears as 1065353216.
void DumpRangedBits(CBaseStreamTextOutput& out, const CMatVector3& t) {
    out << std::bit_cast<uint32_t>(t.x) << ", " << std::bit_cast<uint32_t>(t.y) << ", "
        << std::bit_cast<uint32_t>(t.z) << "\n";
}
}  // namespace

void CGdEntityPositionListRanged::AddLocators(const std::vector<CMatMatrix43>& locators) {
    for (const CMatMatrix43& local : locators) {
        if (m_Positions.size() >= kMaxPositions) break;
        m_Positions.push_back(m_Base * local);
    }
}

std::pair<CMatMatrix43, uint8_t> CGdEntityPositionListRanged::FindPosition(
    const CGdEntityPositioned& attacker) const {
    const CMatVector3& from = attacker.GetWorldPosition();
    float best = kRangedNoDistance;
    uint8_t bestIndex = kNone;
    for (size_t i = 0; i < m_Positions.size(); ++i) {
        const CMatVector3& t = m_Positions[i].t;
        const float dx = t.x - from.x;
        const float dy = t.y - from.y;
        const float dz = t.z - from.z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        // With equal distances the lower index wins, so the result depends on the order of the
        // list.
        if (distance < best) {
            best = distance;
            bestIndex = uint8_t(i);
        }
    }
    // The identity has a zero translation, which CGdAspectCombat::CanAttack takes as a sign that
    // there is no aim point.
    if (bestIndex == kNone) return {CMatMatrix43(), kNone};
    return {m_Positions[bestIndex], bestIndex};
}

CMatMatrix43 CGdEntityPositionListRanged::GetPosition(const CGdEntityPositioned& attacker) const {
    return FindPosition(attacker).first;
}

void CGdEntityPositionListRanged::Save(CBaseStreamOutput& out) const {
    GdSaveTransform(out, m_Base);
    out << uint32_t(m_Positions.size());
    for (const CMatMatrix43& position : m_Positions) GdSaveTransform(out, position);
}

void CGdEntityPositionListRanged::Load(CBaseStreamInput& in) {
    GdLoadTransform(in, m_Base);
    uint32_t count = 0;
    in >> count;
    // Tests the count before the loop relies on it: 10 points ask for 480 bytes.
    BaseRequireBytes(in, count, kSavedTransformSize);
    for (uint32_t i = 0; i < count; ++i) {
        CMatMatrix43 position;
        // Read even when the list is full, so that the stream ends up behind the last saved point.
        GdLoadTransform(in, position);
        if (m_Positions.size() < kMaxPositions) m_Positions.push_back(position);
    }
}

void CGdEntityPositionListRanged::Crc(CBaseStreamOutput& checksum) const {
    checksum << m_Base.t.x << m_Base.t.y << m_Base.t.z << uint32_t(m_Positions.size());
    for (const CMatMatrix43& position : m_Positions) GdSaveTransform(checksum, position);
}

void CGdEntityPositionListRanged::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CGdEntityPositionListRanged #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    out << "BasePos: " << m_Base.t.x << ", " << m_Base.t.y << ", " << m_Base.t.z << "\n";
    out << "BasePos U: ";
    DumpRangedBits(out, m_Base.t);
    out << "ListSize: " << unsigned(m_Positions.size()) << "\n";
    for (size_t i = 0; i < m_Positions.size(); ++i) {
        const CMatVector3& t = m_Positions[i].t;
        out << "ListPosition: " << unsigned(i) << ": " << t.x << ", " << t.y << ", " << t.z << "\n";
        out << "ListPosition U: " << unsigned(i) << ": ";
        DumpRangedBits(out, t);
    }
    out << "# \\CGdEntityPositionListRanged #\n";
}
