#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "MatMatrix43.h"

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;
class CGdEntityPositioned;

// The points of a building that ranged attacks aim at: the building's aim locators placed with its
// transform. Neither reserved nor repaired. An aim point is addressed by a byte (255: none), so the list
// keeps at most 255. Saved in save games only. Game thread only.
class CGdEntityPositionListRanged {
public:
    static constexpr uint8_t kNone = 255;
    static constexpr size_t kMaxPositions = 255;

    explicit CGdEntityPositionListRanged(const CMatMatrix43& base) : m_Base(base) {}

    void SetBaseTransform(const CMatMatrix43& base) { m_Base = base; }
    const CMatMatrix43& GetBaseTransform() const { return m_Base; }
    const std::vector<CMatMatrix43>& GetPositions() const { return m_Positions; }
    void Clear() { m_Positions.clear(); }

    // Appends local × base for every local transform; aim points beyond the 255th are dropped.
    void AddLocators(const std::vector<CMatMatrix43>& locators);
    // The aim point nearest (in 3-D) to the attacker's world position and its index; the identity and 255
    // when there is none.
    std::pair<CMatMatrix43, uint8_t> FindPosition(const CGdEntityPositioned& attacker) const;
    CMatMatrix43 GetPosition(const CGdEntityPositioned& attacker) const;

    // No version: the base transform, u32 count, the 48-byte aim points.
    void Save(CBaseStreamOutput& out) const;
    // Appends what it reads, keeping the first 255 aim points; throws the stream's error on short data.
    void Load(CBaseStreamInput& in);
    void Crc(CBaseStreamOutput& checksum) const;
    void DebugDump(CBaseStreamTextOutput& out) const;

private:
    CMatMatrix43 m_Base;
    std::vector<CMatMatrix43> m_Positions;
};
