#include "BaseChecksum32.h"

#include <libdeflate.h>

CBaseChecksum32::CBaseChecksum32(const void* data, uint32_t length, uint32_t startValue)
    : m_Register(startValue) {
    Write(data, length);
}

uint32_t CBaseChecksum32::Write(const void* buffer, uint32_t length) {
    if (buffer) m_Register = Update(m_Register, buffer, length);
    return length;
}

uint32_t CBaseChecksum32::Update(uint32_t reg, const void* data, uint32_t length) {
    if (!data || length == 0) return reg;
    // libdeflate's CRC-32 (twice zlib's speed here) complements the register on the way in and out, as
    // zlib's does; undo both to keep a plain register.
    return ~libdeflate_crc32(~reg, data, length);
}
