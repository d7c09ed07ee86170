#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FmtResDatabase.h"
#include "FmtResTableRecords.h"

class TestTempDir;

// The least game data that figures need: one race and one RTS unit of it (kind 2, 100 health), with any
// further tables in `more`. Callers set the unit's other fields before writing.
struct TestResFigureData {
    TestResFigureData(uint8_t raceId, uint32_t unitNumber);
    // The whole "GameData.cff": the race (9004), the unit (9006), then `more`.
    std::string File() const;

    FmtRace race;
    FmtUnitBase unit;
    FmtUnitRTSPart part;
    std::vector<FmtResChunk> more;
};

// Writes `gameData` as "base/data/GameData.cff" into `dir` (the working folder) and loads the game database
// from it afresh.
void TestResLoadGameData(const TestTempDir& dir, const std::string& gameData);

// Writes "base/data/GameData.cff" and "english.cff" with `count` records in each of the main tables (a hero
// every sixth, 100 experience levels at most), every record named in the language file, chunks compressed.
// At 3,000 it is the shipped game's size. Returns the number of records.
uint32_t TestResWriteShippedSizeDatabase(const TestTempDir& dir, uint32_t count);
