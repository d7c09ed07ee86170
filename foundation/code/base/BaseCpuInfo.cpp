/*
 * Decodes processor identification leaves into a vendor text, two feature bytes and a class.
 * Identify gets the raw registers through the function it is given, so the decoding works on any
 * source of answers; IdentifyThisProcessor plugs in the real one. A refused leaf 0 ends the work
 * with an empty result, while a later refusal only leaves that leaf's fields unset.
 */
#include "BaseCpuInfo.h"

#include <cstring>

#include "OsSystemInfo.h"

CBaseCpuInfo CBaseCpuInfo::Identify(QueryFunction query, bool sseUsable) {
    CBaseCpuInfo info;
    uint32_t r[4] = {};
    if (!query(0, r)) return info;
    const uint32_t maxLeaf = r[0];
    std::memcpy(info.m_Vendor + 0, &r[1], 4);  // ebx, edx, ecx spell the vendor
    std::memcpy(info.m_Vendor + 4, &r[3], 4);
    std::memcpy(info.m_Vendor + 8, &r[2], 4);

    if (maxLeaf >= 1 && query(1, r)) {
        const uint32_t ecx = r[2], edx = r[3];
        uint8_t& first = info.m_Features[0];
        uint8_t& second = info.m_Features[1];
        if (edx & (1u << 0)) first |= kFpu;
        if (edx & (1u << 4)) first |= kTsc;
        if (edx & (1u << 23)) first |= kMmx;
        if (edx & (1u << 15)) first |= kCmov;
        if (edx & (1u << 25)) first |= kSse | kSseOrMmxExt;
        if (edx & (1u << 19)) second |= kClflush;
        if (edx & (1u << 26)) second |= kSse2;
        if (ecx & (1u << 0)) second |= kSse3;
        if ((first & kSse) && !sseUsable) {
            first &= static_cast<uint8_t>(~kSse);
            second &= static_cast<uint8_t>(~(kSse2 | kSse3));
        }
        // eax 0x6F0 gives family 6 and class 6; 0xF00 gives family 15, extended family 0 and class
        // 7; 0x100F00 has extended family 1 and stays at class 0.
        const uint32_t family = (r[0] >> 8) & 0xF;
        const uint32_t extendedFamily = (r[0] >> 20) & 0xFF;
        if (family >= 4 && family <= 6)
            info.m_ProcessorClass = family;
        else if (family == 15 && (extendedFamily == 0 || extendedFamily == 15))
            info.m_ProcessorClass = 7;
    }

    // The answer in eax is the highest extended leaf, so 0x80000001 is asked only where it exists.
    if (query(0x80000000u, r) && r[0] > 0x80000000u && query(0x80000001u, r)) {
        const uint32_t edx = r[3];
        if (edx & (1u << 31)) info.m_Features[0] |= k3DNow;
        if (edx & (1u << 30)) info.m_Features[0] |= k3DNowExt;
        if (edx & (1u << 22)) info.m_Features[0] |= kSseOrMmxExt;
    }
    return info;
}

CBaseCpuInfo CBaseCpuInfo::IdentifyThisProcessor() {
    // Every x86-64 system runs SSE, so no probe instruction is needed.
    return Identify(&os::CpuId, true);
}
