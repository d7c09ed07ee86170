#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

class CBaseStreamInput;
class CBaseStreamOutput;

// The teams of a game and how each stands towards each other one. Relations are directed: (A, B) and
// (B, A) are separate entries; negative is hostile, positive friendly, 0 (also: no entry) neutral. Team
// names are held in upper case. The id administration owns the world's; every team setup keeps its own.
class CGdTeamManager {
public:
    static constexpr uint8_t kRecordVersion = 4;  // written; 1 to 3 are read

    struct STeamRecord {
        uint8_t id = 0;
        uint8_t color = 0;
        uint32_t commonSight = 0;  // non-zero: the members share their sight
        bool operator==(const STeamRecord&) const = default;
    };
    using RelationMap = std::map<std::pair<uint8_t, uint8_t>, int8_t>;
    using TeamMap = std::map<std::string, STeamRecord>;

    CGdTeamManager() = default;
    CGdTeamManager(const CGdTeamManager&) = default;
    CGdTeamManager& operator=(const CGdTeamManager&) = default;
    virtual ~CGdTeamManager() = default;

    // 0 when the pair has no entry.
    int8_t GetRelation(uint8_t teamA, uint8_t teamB) const;
    // Changes an existing entry only; a team is never made hostile to itself.
    void SetRelation(uint8_t teamA, uint8_t teamB, int8_t value);

    // The new team is hostile to every existing team and they to it (pairs not yet held), friendly to
    // itself; the team itself is added only when its upper-case name is free.
    void AddTeam(const std::string& name, const STeamRecord& record);
    // Every relation naming the id, then the first team (in name order) with it.
    void RemoveTeam(uint8_t id);
    // Re-inserts the first team with the id under the upper-case new name, CommonSight 0, relations kept.
    // Nothing happens when no team has the id or another team already holds the new name.
    void RenameTeam(uint8_t id, const std::string& newName);
    // The team of the upper-case name, or (0, 0, 0).
    STeamRecord FindTeam(const std::string& name) const;
    // The stored name of the first team with the id, or empty.
    std::string GetTeamName(uint8_t id) const;
    void SetTeamColor(const std::string& name, uint8_t color);
    uint32_t GetCommonSight(uint8_t id) const;
    void SetCommonSight(uint8_t id, uint32_t value);

    // Record version 4, the same in maps and save games.
    void Save(CBaseStreamOutput& out) const;
    // Adds a record of version 1 to 4 to what is held (existing pairs and names are kept, but version 1
    // sets the team it names). Versions 2 to 4 upper-case the names; 3 and 4 give ids 1 to 3 the colours 41
    // to 43; 2 gives every team colour 1; 1 names each team by the character of its id, not upper-cased,
    // colour 1. The version 4 a save writes is read by its own rules, so such an older record settles at its
    // first save, not at its open. Throws std::runtime_error
    // "CGdTeamManager::Load: unhandled version! (Version: v / Current: 4)" on any other version, and the
    // stream's errors on short data.
    void Load(CBaseStreamInput& in);
    // Empties both maps.
    void Clear();

    const RelationMap& GetRelations() const { return m_Relations; }
    const TeamMap& GetTeams() const { return m_Teams; }

private:
    TeamMap::iterator FindById(uint8_t id);
    TeamMap::const_iterator FindById(uint8_t id) const;

    RelationMap m_Relations;
    TeamMap m_Teams;
};
