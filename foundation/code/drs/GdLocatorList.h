#pragma once

#include <cstdint>
#include <vector>

#include "MatMatrix43.h"

class CBaseStreamInput;

// The named attachment points of a mesh resource. Stream form: u32 (not used), u32 version, then
//   version 1: u32 count, count × (48-byte transform, narrow string name; the name is dropped, type 0);
//   version 2: u32 count, count × (48-byte transform, u32 type).
// A transform is twelve f32: the three rows of the 3x3 part, then the translation.
class CGdLocatorList {
public:
    struct SLocator {
        CMatMatrix43 transform;
        uint32_t type = 0;
    };
    // The type of the anchor locator of a display resource.
    static constexpr uint32_t kAnchorType = 0x10000;

    CGdLocatorList() = default;
    // Reads versions 1 and 2. Another version reports the critical error "unrecognized file version" and
    // leaves the list empty. Throws the stream's error on truncated data.
    explicit CGdLocatorList(CBaseStreamInput& in);

    // Reads the list only when the stream holds `onlyVersion` (1 or 2); any other version leaves the list
    // empty without a report and returns false. Throws the stream's error on truncated data.
    bool ReadVersion(CBaseStreamInput& in, uint32_t onlyVersion);

    const std::vector<SLocator>& GetLocators() const { return m_Locators; }
    // The first locator of this type, or null.
    const SLocator* FindType(uint32_t type) const;

private:
    static uint32_t ReadHeader(CBaseStreamInput& in);
    void ReadBody(CBaseStreamInput& in, uint32_t version);

    std::vector<SLocator> m_Locators;
};
