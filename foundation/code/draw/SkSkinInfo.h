#pragma once

#include <cstdint>
#include <vector>

class CBaseStreamInput;

// Skin weights, one record per vertex of the skinned geometry: up to four influences of a joint matrix
// each. Stream form: u32 version (1), u32 count, count × 32-byte records.
class CSkSkinInfo {
public:
    struct SRecord {
        float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        uint32_t joints[4] = {0, 0, 0, 0};  // joint matrix indices
    };
    static_assert(sizeof(SRecord) == 32);

    CSkSkinInfo() = default;
    // Another version reports the critical error "CSkSkinInfo: unknown file version" and leaves the list
    // empty. Throws the stream's read error on short data or a count the data cannot hold.
    explicit CSkSkinInfo(CBaseStreamInput& in);

    const std::vector<SRecord>& GetRecords() const { return m_Records; }

private:
    std::vector<SRecord> m_Records;
};
