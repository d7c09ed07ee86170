#include "BaseChecksum32.h"

#include <zlib.h>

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
    // zlib complements the register on the way in and out; undo both to keep a plain register.
    return ~static_cast<uint32_t>(::crc32(~reg & 0xFFFFFFFFu, static_cast<const Bytef*>(data), length));
}
