#pragma once

#include <cstdint>

#include "BaseStream.h"

// An output stream that keeps only a CRC-32 register of the bytes written into it: the standard reflected
// table (polynomial 0xEDB88320), register starting at the given value (0 by default), never inverted.
// "abc" gives 0xCA6598D0. A class's CRC feed is its fields written into one of these.
class CBaseChecksum32 : public CBaseStreamOutput {
public:
    CBaseChecksum32() = default;
    explicit CBaseChecksum32(uint32_t startValue) : m_Register(startValue) {}
    CBaseChecksum32(const void* data, uint32_t length, uint32_t startValue);

    // A null buffer is ignored.
    uint32_t Write(const void* buffer, uint32_t length) override;

    void Reset() { m_Register = 0; }
    uint32_t GetRegister() const { return m_Register; }

    // The register after running `length` bytes through `reg`.
    static uint32_t Update(uint32_t reg, const void* data, uint32_t length);

private:
    uint32_t m_Register = 0;
};
