/*
 * Forwards each question to the os layer, except the CPU description, which the constructor
 * identifies once and the object then keeps.
 */
#include "BaseSystemInfo.h"

#include "OsSystemInfo.h"

CBaseSystemInfo::CBaseSystemInfo() : m_CpuInfo(CBaseCpuInfo::IdentifyThisProcessor()) {}

uint32_t CBaseSystemInfo::GetProcessorCount() const { return os::GetProcessorCount(); }

uint64_t CBaseSystemInfo::GetTotalPhysicalMemory() const { return os::GetTotalPhysicalMemory(); }

CBaseSystemInfo::SOSVersion CBaseSystemInfo::GetOSVersion() const {
    const os::OSVersion version = os::GetOSVersion();
    return {version.major, version.minor};
}
