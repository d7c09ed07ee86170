#pragma once

#include <cstdint>

#include "BaseCpuInfo.h"
#include "BaseSingleton.h"

// Questions about the machine. Created on first use (main thread); the getters may be called from any thread.
class CBaseSystemInfo : public TBaseSingleton<CBaseSystemInfo> {
public:
    struct SOSVersion {
        uint32_t major = 0;
        uint32_t minor = 0;
    };

    CBaseSystemInfo();

    // Asked from the system on every call; at least 1.
    uint32_t GetProcessorCount() const;
    // Bytes of installed physical memory.
    uint64_t GetTotalPhysicalMemory() const;
    // Both 0 when the system does not answer.
    SOSVersion GetOSVersion() const;
    // Identified once, at creation.
    const CBaseCpuInfo& GetCpuInfo() const { return m_CpuInfo; }

private:
    CBaseCpuInfo m_CpuInfo;
};
