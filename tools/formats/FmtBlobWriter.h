#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// Little-endian bytes built field by field from a format description, for fixtures of formats the program
// only reads. Narrow strings: u32 byte count + bytes; wide strings: u32 unit count + UTF-16LE units.
class FmtBlobWriter {
public:
    FmtBlobWriter& U8(uint8_t v) { return Raw(&v, 1); }
    FmtBlobWriter& U16(uint16_t v) { return Le(v, 2); }
    FmtBlobWriter& U32(uint32_t v) { return Le(v, 4); }
    FmtBlobWriter& I32(int32_t v) { return Le(uint32_t(v), 4); }
    FmtBlobWriter& F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return Le(bits, 4);
    }
    FmtBlobWriter& Str(const std::string& s) {
        U32(uint32_t(s.size()));
        m_Bytes += s;
        return *this;
    }
    FmtBlobWriter& WStr(const std::u16string& s) {
        U32(uint32_t(s.size()));
        for (char16_t c : s) U16(uint16_t(c));
        return *this;
    }
    FmtBlobWriter& Bytes(const std::string& bytes) {
        m_Bytes += bytes;
        return *this;
    }
    FmtBlobWriter& Zeros(size_t n) {
        m_Bytes.append(n, '\0');
        return *this;
    }
    // Overwrites a u32 already written at `offset`.
    void PatchU32(size_t offset, uint32_t v) {
        for (int i = 0; i < 4; ++i) m_Bytes[offset + size_t(i)] = char((v >> (8 * i)) & 0xFF);
    }

    size_t Size() const { return m_Bytes.size(); }
    const std::string& Data() const { return m_Bytes; }

private:
    FmtBlobWriter& Le(uint32_t v, int n) {
        for (int i = 0; i < n; ++i) m_Bytes.push_back(char((v >> (8 * i)) & 0xFF));
        return *this;
    }
    FmtBlobWriter& Raw(const void* p, size_t n) {
        m_Bytes.append(static_cast<const char*>(p), n);
        return *this;
    }

    std::string m_Bytes;
};
