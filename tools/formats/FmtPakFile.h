#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FmtZlib.h"  // packed name tables are made with FmtZlibCompress

// Pak archives written independently of the program's own pak registry, from the format description:
// "PAK", version byte, then three u32 header words (table offset, inflated table size, packed table size),
// file data from offset 16, and the table (u32 count, then per entry a u32 name length, the name, u32 start
// and u32 end, all absolute offsets) as one zlib stream after the data.

class FmtPakWriter {
public:
    // Appends `bytes` to the data area and an entry naming them.
    FmtPakWriter& AddFile(const std::string& name, const std::string& bytes);
    // Appends an entry with explicit bounds and no data of its own.
    FmtPakWriter& AddEntry(const std::string& name, uint32_t start, uint32_t end);
    // Appends bytes to the data area that no entry names.
    FmtPakWriter& AddPadding(const std::string& bytes);

    // Overrides to make broken archives.
    FmtPakWriter& SetVersion(uint8_t version);
    FmtPakWriter& SetMagic(const std::string& threeBytes);
    // Writes these header words instead of the true ones (0, 0, 0: an archive never finalised).
    FmtPakWriter& SetHeaderWords(uint32_t tableOffset, uint32_t tableSize, uint32_t packedTableSize);
    // Replaces the inflated table (compressed as usual) or the packed table bytes themselves.
    FmtPakWriter& SetInflatedTable(const std::string& bytes);
    FmtPakWriter& SetPackedTable(const std::string& bytes);

    // The inflated table of the entries so far.
    std::string InflatedTable() const;
    // The whole archive.
    std::string Build() const;

private:
    struct Entry {
        std::string name;
        uint32_t start, end;
    };
    std::string m_Data;  // everything after the 16-byte header
    std::vector<Entry> m_Entries;
    std::string m_Magic = "PAK";
    uint8_t m_Version = 1;
    std::optional<std::string> m_InflatedTable;
    std::optional<std::string> m_PackedTable;
    bool m_HeaderOverridden = false;
    uint32_t m_HeaderWords[3] = {};
};
