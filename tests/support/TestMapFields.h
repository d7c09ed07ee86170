#pragma once

// Every number a map file gives, found field by field: a reader of the map's chunks written from their record
// layouts, independent of the engine's readers, that names each number (the record, the level of the record
// that reads it, the member), gives it the range a map may hold and the answer the engine gives outside it.
// The field walk (tests/tools/MapFieldWalkTest.cpp) writes hostile values into each and checks that answer,
// and the table of tests/tools/MapFields.md is made from the same list; the map_open fuzz target compares
// saved maps field by field with it.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FmtChunkFile.h"

enum class EMapFieldType : uint8_t { U8, I8, U16, U32, I32, F32, Text, Bytes };

// What the map's open does with a value outside the field's range.
enum class EMapFieldAnswer : uint8_t {
    Kept,      // every value is the map's: read, kept and saved as read
    Refused,   // the map is refused with a reader's error naming the record
    Replaced,  // reported once as a critical error naming the record and the value; replaced, saved replaced
    Derived,   // not kept: the load makes the value from the rest of the map (saved as made), without a word
    Normalised,  // read for its meaning (a flag: any value but 0 is 1), saved as that meaning
    Count,    // a count or length: one past what the data hold is refused, a smaller one reads other records
    Version,  // a record version: an unknown one is refused
};

struct SMapFieldRule {
    EMapFieldAnswer outside = EMapFieldAnswer::Kept;
    double low = 0.0, high = 0.0;  // the range, both ends included (when `bounded`)
    bool bounded = false;
    std::vector<double> values;  // the values a map may hold, when they are listed (versions)
    bool finite = false;         // NaN and the infinities lie outside
    std::string range;           // the range as the table gives it
    std::string answer;          // what is done outside it, as the table gives it
    std::string expect;          // a text the error or the report holds (empty: none checked)
    // What may change with this field: members of the same record (any level), or, with " / " in them, the
    // beginning of other fields' keys ("CGdWorld / HeightField").
    std::vector<std::string> alongside;
    bool matches = false;  // only the value the rest of the map agrees with (a grid's size) lies in the range
    bool made = false;     // a value in the range may be made anew by the load, without a word
    bool keyed = false;    // one of a record's entries kept by key: saved in key order, not as read
    bool key = false;      // with `keyed`: a member of the entry's key (the rest is its value)
    bool lastWins = false;  // with `keyed`: of entries read with one key the last stays, else the first
    bool lookup = false;    // names a record of the database: one it lacks is reported once by the look-up
    // The value may not lie above (`atMost`) or below (`atLeast`) the member of that name in the same record.
    std::string atMost, atLeast;

    // True when `value` (a float's, or an integer's value) lies in the range.
    bool Holds(double value) const;
};

struct SMapField {
    uint16_t chunk = 0;
    size_t chunkIndex = 0;  // in the file's chunk list
    uint32_t at = 0;        // offset in the chunk's payload
    uint32_t size = 0;      // bytes
    EMapFieldType type = EMapFieldType::Bytes;
    std::string record;  // the record kind ("CGdFigure", "team setup", "world chunk")
    int instance = 0;    // which record of its kind in the file, from 0
    std::string level;   // the class or part of the record that reads it
    std::string member;
    SMapFieldRule rule;
    bool asMap = false;  // in a save game, a number read as a map's record holds it (the map table's row)

    bool IsNumber() const { return type != EMapFieldType::Text && type != EMapFieldType::Bytes; }
    // "record / level / member": the same for the same member of every record of a kind.
    std::string Key() const { return record + " / " + level + " / " + member; }
    std::string Where() const;
};

// Every field of every chunk of a map file, in file order. Throws std::runtime_error naming the chunk and the
// offset when a chunk holds what these layouts do not describe (a record kind not listed, bytes left over).
std::vector<SMapField> MapFields(const FmtCnkFile& file);
// The fields of the chunks with id `chunk` only.
std::vector<SMapField> MapFields(const FmtCnkFile& file, uint16_t chunk);

// The number fields to walk: the first of each key.
std::vector<SMapField> MapWalkFields(const std::vector<SMapField>& fields);

// The table of tests/tools/MapFields.md: one row per level, member and rule, with the records that hold it.
std::string MapFieldTable(const std::vector<SMapField>& fields);

// How two maps differ, member by member, given the fields of each ("" when equal). Fields in `ignored`
// (by index into `a`) are passed over.
std::string MapFieldDifferences(const FmtCnkFile& fileA, const std::vector<SMapField>& a,
                                const FmtCnkFile& fileB, const std::vector<SMapField>& b,
                                const std::vector<size_t>& ignored = {});

// The entries kept by key among `fields` (those `mine` selects: a count followed by keyed members of its
// level) as the load keeps them: "member=bytes" of the key members to those of the value members, the first
// or the last of one key staying as the rule says. The indices of every other field go to `rest`, in order.
std::map<std::string, std::string> MapKeptEntries(const FmtCnkFile& file,
                                                  const std::vector<SMapField>& fields,
                                                  const std::function<bool(const SMapField&)>& mine,
                                                  std::vector<size_t>& rest);

// A record of a map: its kind and which of that kind in the file, from 0.
struct SMapRecord {
    std::string record;
    int instance = 0;
    bool operator==(const SMapRecord&) const = default;
};

// The team records whose version reads colours and names by other rules than the version a save writes
// (team setups of versions 1 and 2, team managers of versions 1 and 2, alone or in a setup): opened, such a
// record is saved in the current version, which reads back upper-cased and with the built-in teams' colours.
// Their fixed point begins at the first save: the first save and the second may differ in them, the second
// and the third in nothing. Looks at the first team chunks (9000, 1014) as a load reads them; one these
// layouts do not describe holds none.
std::vector<SMapRecord> MapOlderTeamRecords(const FmtCnkFile& file);

// How two saved maps differ, field by field, passing over the fields of `passedOver` in both ("" when equal,
// the reason when one does not read as a map).
std::string MapSaveDifferences(const std::string& first, const std::string& second,
                               const std::vector<SMapRecord>& passedOver = {});
