/*
 * Steps a three-word 16-bit generator whose draws depend on the earlier draws and their limits,
 * and passes the same words in one fixed order to saving, loading and the checksum.
 */
#include "GtRandom.h"

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"

namespace {
uint16_t RotateRight1(uint16_t v) {
    return uint16_t((v >> 1) | (v << 15));
}
}  // namespace

void CGtRandom::Seed(uint32_t seed) {
    // Each word wraps at 65536: seed 65000 gives 65000, 464 and 1464.
    m_Random1 = uint16_t(seed);
    m_Random2 = uint16_t(seed + 1000);
    m_Random3 = uint16_t(seed + 2000);
}

uint16_t CGtRandom::Next(uint16_t limit) {
    const uint16_t a = m_Random1, b = m_Random2, c = m_Random3;
    uint16_t next1 = uint16_t((a + b) ^ c);
    const uint16_t c1 = uint16_t(c + b);
    const uint16_t next2 = RotateRight1(uint16_t(b ^ c1));
    const uint16_t next3 = RotateRight1(c1);
    // Scales by multiply and shift: limit 9 turns 32768 into 10 * 32768 >> 16 = 5, and 65535 into
    // 9. Here limit + 1 is at most 65535, so the product fits 32 bits.
    if (limit != 0xFFFF) next1 = uint16_t((uint32_t(limit) + 1) * next1 >> 16);
    m_Random1 = next1;
    m_Random2 = next2;
    m_Random3 = next3;
    return next1;
}

void CGtRandom::Save(CBaseStreamOutput& out) const {
    out << m_Random1 << m_Random2 << m_Random3;
}

void CGtRandom::Load(CBaseStreamInput& in) {
    in >> m_Random1 >> m_Random2 >> m_Random3;
}

void CGtRandom::Crc(CBaseStreamOutput& out) const {
    Save(out);
}

void CGtRandom::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CGtRandom #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    out << "Random1 : " << unsigned(m_Random1) << "\n";
    out << "Random2 : " << unsigned(m_Random2) << "\n";
    out << "Random3 : " << unsigned(m_Random3) << "\n";
    out << "# \\CGtRandom #\n";
}
