/*
 * Checks CBaseChecksum32 against fixed values, the bitwise Reference loop and zlib, then the text
 * that CBaseStringTextOutput makes of numbers and 16-bit strings. The checksum's register starts
 * at 0 and is read without a final inversion, which sets it apart from zlib's result.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

#include "BaseChecksum32.h"
#include "BaseStreamTextOutput.h"

namespace {
// Plain reflected CRC-32 loop, register 0, no inversion: the definition the fast path must agree with.
uint32_t Reference(const std::string& s, uint32_t reg = 0) {
    // The bytes must be unsigned: a negative char would be sign-extended and disturb the upper 24
    // bits of the register.
    for (unsigned char c : s) {
        reg ^= c;
        // 0 - (reg & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // applied without a branch.
        for (int k = 0; k < 8; ++k) reg = (reg >> 1) ^ (0xEDB88320u & (0u - (reg & 1u)));
    }
    return reg;
}
}  // namespace

TEST(BaseChecksum32, KnownValuesWholeAndBytewise) {
    const std::pair<std::string, uint32_t> table[] = {{"abc", 0xCA6598D0u}, {"123456789", 0x2DFD2D88u}};
    for (const auto& [text, expected] : table) {
        CBaseChecksum32 whole;
        whole.Write(text.data(), uint32_t(text.size()));
        EXPECT_EQ(whole.GetRegister(), expected) << text;
        CBaseChecksum32 bytewise;
        // The register carries over from one Write to the next, so splitting the input must not
        // change the result.
        for (char c : text) bytewise.Write(&c, 1);
        EXPECT_EQ(bytewise.GetRegister(), expected) << text;
        EXPECT_EQ(Reference(text), expected);
        // zlib's crc32 is the same register complemented on the way in and out.
        EXPECT_EQ(~uint32_t(crc32(0xFFFFFFFFul, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size()))),
                  expected);
    }
}

TEST(BaseChecksum32, NullZeroAndStartValues) {
    CBaseChecksum32 c;
    EXPECT_EQ(c.GetRegister(), 0u);
    c.Write(nullptr, 10);
    c.Write("x", 0);
    EXPECT_EQ(c.GetRegister(), 0u);
    // A zero byte leaves a register of 0 unchanged, so leading zero bytes do not show in the
    // checksum.
    const char zero = 0;
    c.Write(&zero, 1);
    EXPECT_EQ(c.GetRegister(), 0u);

    const std::string text = "The quick brown fox jumps over the lazy dog";
    CBaseChecksum32 started(text.data(), uint32_t(text.size()), 0x12345678u);
    EXPECT_EQ(started.GetRegister(), Reference(text, 0x12345678u));
    // Reset goes back to 0, not to the start value given to the constructor.
    started.Reset();
    EXPECT_EQ(started.GetRegister(), 0u);
}

TEST(BaseChecksum32, TypedInsertionFeedsLeastSignificantByteFirst) {
    CBaseChecksum32 a;
    a << 0x04030201u;
    EXPECT_EQ(a.GetRegister(), Reference(std::string("\x01\x02\x03\x04", 4)));
}

TEST(BaseStreamTextOutput, DumpFormatting) {
    CBaseStringTextOutput out;
    out << 0.5f << "|" << 0.1f << "|" << 1234567.0f << "|" << 4294967295u << "|" << -1 << "|" << 'c';
    EXPECT_EQ(out.GetText(), "0.5|0.1|1.23457e+06|4294967295|-1|c");
    out.Clear();
    // Two bytes go out per 16-bit unit, low byte first: 'A' becomes 41 00. The expected string
    // needs its explicit length because of that zero byte.
    out.Write(std::u16string(u"A\u0101"));
    EXPECT_EQ(out.GetText(), std::string("A\0\x01\x01", 4));
}
