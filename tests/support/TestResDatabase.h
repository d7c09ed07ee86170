#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TestBlobWriter.h"
#include "TestResTableRecords.h"

class TestTempDir;

// Database files ("GameData.cff" and the language files) written from their description: a chunk file of
// format 3 whose chunks all have key 0; each payload is a u32 entry count followed by the entries back to
// back. Language entries are a u32 record id followed by wide strings (or a text record for the named
// texts).

struct TestResChunk {
    uint16_t id = 0;
    uint16_t version = 1;
    std::vector<std::string> entries;  // each an entry's blob
    bool compressed = false;
};

// The payload of one chunk: u32 count, then the entries.
std::string TestResChunkPayload(const std::vector<std::string>& entries);
// The whole file, chunks in the order given, closed by the end marker.
std::string TestResWriteFile(const std::vector<TestResChunk>& chunks);

// A table chunk of records (any record writer of TestResRecords.h / TestResTableRecords.h).
template <typename Record>
TestResChunk TestResTable(uint16_t id, uint16_t version, const std::vector<Record>& records) {
    TestResChunk chunk{id, version, {}, false};
    for (const Record& r : records) {
        TestBlobWriter w;
        r.Write(w);
        chunk.entries.push_back(w.Data());
    }
    return chunk;
}

// A language entry: u32 record id, then the wide strings in stream order (description, name for most).
std::string TestResTextEntry(uint32_t id, const std::vector<std::u16string>& texts);

// The least game data that figures need: one race and one RTS unit of it (kind 2, 100 health), with any
// further tables in `more`. Callers set the unit's other fields before writing.
struct TestResFigureData {
    TestResFigureData(uint8_t raceId, uint32_t unitNumber);
    // The whole "GameData.cff": the race (9004), the unit (9006), then `more`.
    std::string File() const;

    TestRace race;
    TestUnitBase unit;
    TestUnitRTSPart part;
    std::vector<TestResChunk> more;
};

// Writes `gameData` as "base/data/GameData.cff" into `dir` (the working folder) and loads the game database
// from it afresh.
void TestResLoadGameData(const TestTempDir& dir, const std::string& gameData);
