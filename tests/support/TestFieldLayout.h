#pragma once

// The pieces the field layouts of chunk files are written with (the map's, tests/support/TestMapFields.cpp,
// and the save game's, tests/support/TestSaveGameFields.cpp): the rules a number is given and the reader that
// names each number of a chunk's payload as a layout reads it.
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "FmtChunkFile.h"
#include "TestMapFields.h"

namespace field_layout {

// --- rules ---

SMapFieldRule Any();

// A range the Parts give a value that the load keeps as read whatever it is (the editor's panels offer only
// the range).
SMapFieldRule Shown(const std::string& range);

// A record version: `current` is written, `read` (older ones included) are read; any other is refused with
// an error that holds `expect`.
SMapFieldRule Version(std::initializer_list<int> read, const std::string& expect);

// A count of what follows (or a text's length): more than the data hold is refused.
SMapFieldRule Count();

// What decides the layout of what follows (an entity's category, an aspect's type): another value reads the
// rest as that kind's record.
SMapFieldRule Kind(const std::string& range, const std::string& answer);

// The value is made by the load from the rest of the map.
SMapFieldRule Derived(const std::string& from);

// A flag: 0 or 1; any other value reads as 1.
SMapFieldRule Flag();

// A position or angle of a placed entity: finite and within 1e9 of the origin, else reported and replaced.
SMapFieldRule Placement(const std::string& becomes, std::vector<std::string> alongside = {});

// Only the value the rest of the map agrees with; another is refused with an error holding `expect`.
SMapFieldRule Matches(const std::string& range, const std::string& expect);

// A record of the game database: one it lacks is reported by the look-up and kept.
SMapFieldRule Lookup(const std::string& what, SMapFieldRule rule = Any(), const std::string& expect = "illegal");

// A range whose outside the load reads as something else, without a word.
SMapFieldRule Normalised(double low, double high, const std::string& range, const std::string& answer);

// Finite and within [low, high]; outside reported once (the report holding `expect`) and replaced.
SMapFieldRule Replaced(double low, double high, const std::string& range, const std::string& becomes,
                       const std::string& expect, std::vector<std::string> alongside = {});

SMapFieldRule Made(SMapFieldRule rule, const std::string& how);

// A member of an entry kept by key; `key` when it is part of the key.
SMapFieldRule Keyed(SMapFieldRule rule, bool key, bool lastWins);

SMapFieldRule Along(SMapFieldRule rule, std::vector<std::string> alongside);

float FloatOf(uint32_t bits);

// --- the reader of the layouts ---

class CMapFieldReader {
public:
    CMapFieldReader(const FmtCnkReadChunk& chunk, size_t index, std::vector<SMapField>& out,
                    std::map<std::string, int>& instances)
        : m_Chunk(chunk), m_Index(index), m_Out(out), m_Instances(instances) {}

    // The next record of a kind begins.
    void Begin(const std::string& record) {
        m_Record = record;
        m_Instance = m_Instances[record]++;
        m_Level.clear();
    }
    void Level(const std::string& level) { m_Level = level; }
    // Whether the numbers read next are read as a map's record holds them.
    void AsMap(bool asMap) { m_AsMap = asMap; }

    uint8_t U8(const std::string& member, SMapFieldRule rule = Any()) {
        return uint8_t(Take(member, EMapFieldType::U8, 1, std::move(rule)));
    }
    int8_t I8(const std::string& member, SMapFieldRule rule = Any()) {
        return int8_t(Take(member, EMapFieldType::I8, 1, std::move(rule)));
    }
    uint16_t U16(const std::string& member, SMapFieldRule rule = Any()) {
        return uint16_t(Take(member, EMapFieldType::U16, 2, std::move(rule)));
    }
    uint32_t U32(const std::string& member, SMapFieldRule rule = Any()) {
        return uint32_t(Take(member, EMapFieldType::U32, 4, std::move(rule)));
    }
    int32_t I32(const std::string& member, SMapFieldRule rule = Any()) {
        return int32_t(Take(member, EMapFieldType::I32, 4, std::move(rule)));
    }
    float F32(const std::string& member, SMapFieldRule rule = Any()) {
        return FloatOf(uint32_t(Take(member, EMapFieldType::F32, 4, std::move(rule))));
    }
    void Vector(const std::string& member, const SMapFieldRule& rule = Any()) {
        for (const char* axis : {" x", " y", " z"}) F32(member + axis, rule);
    }
    // A narrow string: its length, then its bytes.
    std::string Text(const std::string& member) {
        const uint32_t length = U32(member + " length", Count());
        Need(length);
        std::string text = m_Chunk.payload.substr(m_At, length);
        Add(member, EMapFieldType::Text, length, Any());
        return text;
    }
    // A wide string: its length in characters, then two bytes each.
    void WideText(const std::string& member) {
        const uint32_t length = U32(member + " length", Count());
        Need(uint64_t(length) * 2);
        Add(member, EMapFieldType::Text, length * 2, Any());
    }
    void Bytes(const std::string& member, uint64_t length) {
        Need(length);
        Add(member, EMapFieldType::Bytes, uint32_t(length), Any());
    }
    uint32_t PeekU32() {
        Need(4);
        uint32_t value = 0;
        std::memcpy(&value, m_Chunk.payload.data() + m_At, 4);
        return value;
    }
    bool AtEnd() const { return m_At == m_Chunk.payload.size(); }
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error("chunk " + std::to_string(m_Chunk.id) + " at " + std::to_string(m_At) +
                                 " (" + m_Record + " / " + m_Level + "): " + what);
    }

private:
    void Need(uint64_t length) const {
        if (length > m_Chunk.payload.size() - m_At) Fail("the record runs past the chunk");
    }
    uint64_t Take(const std::string& member, EMapFieldType type, uint32_t size, SMapFieldRule rule) {
        Need(size);
        uint64_t value = 0;
        std::memcpy(&value, m_Chunk.payload.data() + m_At, size);
        if (type == EMapFieldType::I8) value = uint64_t(int64_t(int8_t(value)));
        if (type == EMapFieldType::I32) value = uint64_t(int64_t(int32_t(value)));
        Add(member, type, size, std::move(rule));
        return value;
    }
    void Add(const std::string& member, EMapFieldType type, uint32_t size, SMapFieldRule rule) {
        SMapField field;
        field.chunk = m_Chunk.id;
        field.chunkIndex = m_Index;
        field.at = uint32_t(m_At);
        field.size = size;
        field.type = type;
        field.record = m_Record;
        field.instance = m_Instance;
        field.level = m_Level;
        field.member = member;
        field.rule = std::move(rule);
        field.asMap = m_AsMap;
        m_Out.push_back(std::move(field));
        m_At += size;
    }

    const FmtCnkReadChunk& m_Chunk;
    size_t m_Index;
    std::vector<SMapField>& m_Out;
    std::map<std::string, int>& m_Instances;
    size_t m_At = 0;
    std::string m_Record, m_Level;
    int m_Instance = 0;
    bool m_AsMap = false;
};

// --- sizes of zones and areas ---

// The largest map's extent (4096 cells of 1.4): no zone's or area's size reaches beyond it.
inline constexpr double kMapFieldExtent = double(4096.0f * 1.4f);

// A zone's or area's radius: finite, 0 to the largest map's extent, else reported and replaced.
SMapFieldRule ExtentRadius(const std::string& becomes, const std::string& expect,
                           std::vector<std::string> alongside = {});

// A zone's shape: its kind, its box (each corner within the largest map's extent, the minimum at most the
// maximum), its radius and centre; `alongside` what the load makes from them (a save game's entity box).
void ZoneShape(CMapFieldReader& r, const std::vector<std::string>& alongside = {});

// --- the map's records a save game holds as they are ---

// The team manager's record (chunk 1014, and in each team setup).
void TeamManagerRecord(CMapFieldReader& r);
// The clans' configurations of the AI store's chunk (chunk 3000), from the clan count on.
void AiClanConfigurations(CMapFieldReader& r);
// The world record of `version` from its texture slots on (the grids, height fields, grass and water registry).
void WorldTexturesAndGrids(CMapFieldReader& r, uint8_t version = 14);

}  // namespace field_layout
