#pragma once

#include <cstdint>
#include <string>

// The processor's identification and features, as the identification instruction reports them.
class CBaseCpuInfo {
public:
    // First feature byte.
    static constexpr uint8_t kFpu = 0x01, kTsc = 0x02, kMmx = 0x04, kCmov = 0x08, k3DNow = 0x10,
                             kSse = 0x20, kSseOrMmxExt = 0x40, k3DNowExt = 0x80;
    // Second feature byte.
    static constexpr uint8_t kClflush = 0x01, kSse2 = 0x02, kSse3 = 0x04;

    // Answers the identification instruction for a leaf: eax, ebx, ecx, edx; false when it cannot be asked.
    using QueryFunction = bool (*)(uint32_t leaf, uint32_t registers[4]);

    CBaseCpuInfo() = default;
    // Asks `query`; `sseUsable` is false when the system faults on SSE instructions, which drops the SSE,
    // SSE2 and SSE3 bits. A processor that cannot be asked leaves everything empty.
    static CBaseCpuInfo Identify(QueryFunction query, bool sseUsable);
    // This machine's processor.
    static CBaseCpuInfo IdentifyThisProcessor();

    // The 12-character vendor text; empty when unknown.
    std::string GetVendor() const { return m_Vendor; }
    uint8_t GetFeatures(int byteIndex) const { return m_Features[byteIndex & 1]; }
    // 4, 5, 6 for families 4 to 6; 7 for family 15 with extended family 0 or 15; 0 otherwise.
    uint32_t GetProcessorClass() const { return m_ProcessorClass; }

private:
    char m_Vendor[16] = {};
    uint8_t m_Features[2] = {};
    uint32_t m_ProcessorClass = 0;
};
