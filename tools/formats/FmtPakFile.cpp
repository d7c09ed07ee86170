/*
 * Collects file data and name entries through chained calls, then assembles an archive in Build.
 * Offsets are fixed when a file is added, so data and padding must be added in their final order.
 * Build derives table and header from the collected state unless an override is set, and changes
 * nothing, so it can be called repeatedly.
 */
#include "FmtPakFile.h"

namespace {
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
}  // namespace

FmtPakWriter& FmtPakWriter::AddFile(const std::string& name, const std::string& bytes) {
    // Offsets count the 16-byte header: with 10 data bytes present, a 5-byte file gets start 26
    // and end 31.
    const uint32_t start = 16u + static_cast<uint32_t>(m_Data.size());
    m_Data += bytes;
    m_Entries.push_back({name, start, start + static_cast<uint32_t>(bytes.size())});
    return *this;
}

FmtPakWriter& FmtPakWriter::AddEntry(const std::string& name, uint32_t start, uint32_t end) {
    m_Entries.push_back({name, start, end});
    return *this;
}

FmtPakWriter& FmtPakWriter::AddPadding(const std::string& bytes) {
    m_Data += bytes;
    return *this;
}

FmtPakWriter& FmtPakWriter::SetVersion(uint8_t version) {
    m_Version = version;
    return *this;
}

FmtPakWriter& FmtPakWriter::SetMagic(const std::string& threeBytes) {
    m_Magic = threeBytes;
    return *this;
}

FmtPakWriter& FmtPakWriter::SetHeaderWords(uint32_t tableOffset, uint32_t tableSize, uint32_t packedTableSize) {
    m_HeaderOverridden = true;
    m_HeaderWords[0] = tableOffset;
    m_HeaderWords[1] = tableSize;
    m_HeaderWords[2] = packedTableSize;
    return *this;
}

FmtPakWriter& FmtPakWriter::SetInflatedTable(const std::string& bytes) {
    m_InflatedTable = bytes;
    return *this;
}

FmtPakWriter& FmtPakWriter::SetPackedTable(const std::string& bytes) {
    m_PackedTable = bytes;
    return *this;
}

std::string FmtPakWriter::InflatedTable() const {
    std::string table;
    PutU32(table, static_cast<uint32_t>(m_Entries.size()));
    for (const Entry& e : m_Entries) {
        PutU32(table, static_cast<uint32_t>(e.name.size()));
        table += e.name;
        PutU32(table, e.start);
        PutU32(table, e.end);
    }
    return table;
}

std::string FmtPakWriter::Build() const {
    const std::string inflated = m_InflatedTable ? *m_InflatedTable : InflatedTable();
    const std::string packed = m_PackedTable ? *m_PackedTable : FmtZlibCompress(inflated);
    // The sizes follow replaced tables too, so a replaced packed table still goes with the size of
    // the inflated one.
    uint32_t words[3] = {16u + static_cast<uint32_t>(m_Data.size()), static_cast<uint32_t>(inflated.size()),
                         static_cast<uint32_t>(packed.size())};
    if (m_HeaderOverridden) {
        for (int i = 0; i < 3; ++i) words[i] = m_HeaderWords[i];
    }
    // A longer magic is cut to three bytes; a shorter one moves every later field forward.
    std::string out = m_Magic.substr(0, 3);
    out.push_back(static_cast<char>(m_Version));
    for (uint32_t w : words) PutU32(out, w);
    out += m_Data;
    out += packed;
    return out;
}
