#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FmtBlobWriter.h"

// Database files ("GameData.cff" and the language files) written from their description: a chunk file of
// format 3 whose chunks all have key 0; each payload is a u32 entry count followed by the entries back to
// back. Language entries are a u32 record id followed by wide strings (or a text record for the named
// texts).

struct FmtResChunk {
    uint16_t id = 0;
    uint16_t version = 1;
    std::vector<std::string> entries;  // each an entry's blob
    bool compressed = false;
};

// The payload of one chunk: u32 count, then the entries.
std::string FmtResChunkPayload(const std::vector<std::string>& entries);
// The whole file, chunks in the order given, closed by the end marker.
std::string FmtResWriteFile(const std::vector<FmtResChunk>& chunks);

// A table chunk of records (any record writer of FmtResRecords.h / FmtResTableRecords.h).
template <typename Record>
FmtResChunk FmtResTable(uint16_t id, uint16_t version, const std::vector<Record>& records) {
    FmtResChunk chunk{id, version, {}, false};
    for (const Record& r : records) {
        FmtBlobWriter w;
        r.Write(w);
        chunk.entries.push_back(w.Data());
    }
    return chunk;
}

// A language entry: u32 record id, then the wide strings in stream order (description, name for most).
std::string FmtResTextEntry(uint32_t id, const std::vector<std::u16string>& texts);
