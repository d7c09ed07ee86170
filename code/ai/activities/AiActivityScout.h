#pragma once

#include <cstdint>

#include "AiActivity.h"

// Kind 12: walks the group from one enemy or unexplored grid cell to the next and marks the cells it
// scouted in the clan's hostile map (layer 4, bit 0x2). The first target is the best enemy cell near home;
// then, whenever a scout arrives or falls idle, a random unscouted cell. Never ends by itself; without a first
// target the group walks home. `Arial` 1 is a flying group: path rectangles and blocked cells do not count.
class CAiActivityScout : public CAiActivity {
public:
    static constexpr uint8_t kScoutVersion = 4;
    static constexpr uint16_t kScoutedBit = 0x2;

    CAiActivityScout(const CGdEntityRef& clan, uint32_t arial);
    // The base record, then versions 4 to 1 of the scout's own (older ones skip the words they held);
    // another version reads nothing more.
    explicit CAiActivityScout(CBaseStreamInput& in);

    void Save(CBaseStreamOutput& out) const override;
    int32_t Step(CPathRect* area, const CGdEntityRef& group) override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;

    // The best enemy cell around home (1/d⁴, ×40000 with resources within 10) with a usable free place.
    void PickFirstTarget(CPathRect* area);
    // A random unscouted cell with at most two corners outside the area, then a free place in it.
    void PickNextTarget(CPathRect* area);

    uint32_t GetTargetGridX() const { return m_TargetGridX; }
    uint32_t GetTargetGridZ() const { return m_TargetGridZ; }
    void SetTargetGrid(uint32_t x, uint32_t z) {
        m_TargetGridX = x;
        m_TargetGridZ = z;
    }
    const CMatVector2& GetTargetpoint() const { return m_Targetpoint; }
    void SetTargetpoint(const CMatVector2& point) { m_Targetpoint = point; }
    uint32_t GetNoTileFoundCounter() const { return m_NoTileFound; }
    uint32_t GetArial() const { return m_Arial; }

private:
    // A flying group, or the path rectangle at the point is the area.
    bool IsInArea(const CMatVector2& point, const CPathRect* area) const;

    uint32_t m_TargetGridX = 0;
    uint32_t m_TargetGridZ = 0;
    CMatVector2 m_Targetpoint{0.0f, 0.0f};
    uint32_t m_NoTileFound = 0;
    uint32_t m_Arial = 0;
};

// Kind 13: inert. Only comes back from older save games; its step keeps the group as it is.
class CAiActivityScoutAerial : public CAiActivity {
public:
    static constexpr uint8_t kAerialVersion = 1;

    // The base record, then version 1: a position and five words, kept and saved again.
    explicit CAiActivityScoutAerial(CBaseStreamInput& in);

    void Save(CBaseStreamOutput& out) const override;
    int32_t Step(CPathRect* /*area*/, const CGdEntityRef& /*group*/) override { return RESULT_RUNNING; }

private:
    CMatVector2 m_Position{0.0f, 0.0f};
    uint32_t m_Values[5] = {};
};
