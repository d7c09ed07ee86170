#pragma once

#include <string>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "GdAspect.h"

// The bytes a memory stream holds.
inline std::string Bytes(const CBaseMemoryStreamOutput& out) {
    return out.GetSize() ? std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize())
                         : std::string();
}

// A stream over `bytes` (which must outlive it).
inline CBaseMemoryStreamInput InputOf(const std::string& bytes) {
    return CBaseMemoryStreamInput(bytes.data(), uint32_t(bytes.size()), true);
}

// An aspect's checksum as the world's checksum pass adds it up.
inline uint32_t CrcOf(const CGdAspect& aspect) {
    CBaseChecksum32 crc;
    aspect.Crc(crc);
    return crc.GetRegister();
}
