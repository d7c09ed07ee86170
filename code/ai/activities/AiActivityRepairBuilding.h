#pragma once

#include <cstdint>

#include "AiActivity.h"

// Kind 10: keeps the group working at a damaged building; once it is repaired (or gone) the group walks
// home. The key is the building's id.
class CAiActivityRepairBuilding : public CAiActivity {
public:
    static constexpr uint8_t kRepairVersion = 1;

    CAiActivityRepairBuilding(const CGdEntityRef& clan, const CGdEntityRef& building, uint32_t flag);
    // The base record, then version 1 (building, flag); another version reads nothing more.
    explicit CAiActivityRepairBuilding(CBaseStreamInput& in);

    void Save(CBaseStreamOutput& out) const override;
    int32_t Step(CPathRect* area, const CGdEntityRef& group) override;
    void Crc(CBaseStreamOutput& checksum) const override;
    int32_t GetKey() const override { return int32_t(m_Building.ID); }

    const CGdEntityRef& GetBuilding() const { return m_Building; }
    uint32_t GetFlag() const { return m_Flag; }

private:
    CGdEntityRef m_Building;
    uint32_t m_Flag = 0;
};
