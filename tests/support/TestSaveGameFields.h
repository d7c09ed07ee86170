#pragma once

// Every number a save game gives, found field by field: the save-game records of the game data (the step
// clock, the random generator and game values, the next free id, the weather schedule, every entity with its
// aspects, abilities, jobs, attacks and RPG data, the script host, the AI store and the listener links),
// written from their record layouts, independent of the engine's readers, each number named and given the
// range a save game may hold and the answer the game's load gives outside it (the rules of
// tests/support/TestMapFields.h). The save-game walk (tests/tools/SaveGameFieldWalkTest.cpp) writes hostile
// values into each, and the table of tests/tools/SaveGameFields.md is made from the same list.
#include <string>
#include <vector>

#include "FmtChunkFile.h"
#include "TestMapFields.h"

// Every field of every chunk of a save game, in file order. The chunks a map holds as well (the team setups,
// the map information, the team manager) and the records the world shares with a map are read by the map's
// layouts and marked `asMap`. Throws std::runtime_error naming the chunk and the offset when a chunk holds
// what these layouts do not describe.
std::vector<SMapField> SaveGameFields(const FmtCnkFile& file);

// The number fields to walk: the first of each key, of the save game's own records.
std::vector<SMapField> SaveGameWalkFields(const std::vector<SMapField>& fields);

// The table of tests/tools/SaveGameFields.md: the save game's own numbers, one row per level, member and rule.
std::string SaveGameFieldTable(const std::vector<SMapField>& fields);
