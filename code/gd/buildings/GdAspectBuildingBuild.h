#pragma once

#include <cstdint>

#include "GdAspect.h"

class CGdBuilding;

// The construction work a building under construction still needs (aspect type 17). Builders apply work;
// when none remains the building completes, which deletes this aspect. Only save games carry its record.
class CGdAspectBuildingBuild : public CGdAspect {
public:
    static constexpr uint8_t kSaveVersion = 1;

    CGdAspectBuildingBuild(CGdEntity& owner, uint32_t total);
    // Mode 2: base part, version 1, Remaining, Total. Throws std::runtime_error
    // "CGdAspectBuildingBuild::CGdAspectBuildingBuild: save, unhandled version! (Version: v / Current: 1\n".
    CGdAspectBuildingBuild(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

    // Takes `work` off the remaining work (not below 0). When none remains the owning building completes
    // its construction and this aspect is gone: the caller must not touch it afterwards.
    void Build(uint32_t work);
    // (Total − Remaining) × 100 / Total, 100 for no total. A damaged record with more remaining than total
    // answers 0 rather than wrapping.
    uint8_t GetProgressPercent() const;
    uint32_t GetRemaining() const { return m_Remaining; }
    uint32_t GetTotal() const { return m_Total; }

private:
    uint32_t m_Remaining = 0;
    uint32_t m_Total = 0;
};
