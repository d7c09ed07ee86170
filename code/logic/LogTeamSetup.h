#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GdTeamManager.h"

class CBaseStreamInput;
class CBaseStreamOutput;

// A player that starts in a team of a team setup.
struct CLogTeamPlayer {
    std::string name;
    int32_t fraction = 0;     // 1 to 8
    int32_t playerType = 3;   // 1 to 4
    uint8_t colour = 1;       // 1-based colour index
    std::string playerKit;    // tag of the player kit entity ("pk_kit1", ...)
    bool operator==(const CLogTeamPlayer&) const = default;
};

// A team of a team setup with the players that start in it.
struct CLogTeam {
    std::string name;
    uint8_t number = 0;  // unique within the setup, 1 to 255
    uint8_t colour = 0;  // the built-in teams use 41, 42, 43
    std::vector<CLogTeamPlayer> players;
    bool operator==(const CLogTeam&) const = default;
};

// A named arrangement of teams with the relations between them. Every new setup starts with the built-in
// teams "tm_Neutral", "tm_Animal" and "tm_Creep" (numbers 1 to 3, colours 41 to 43, neutral to each other).
// A value type; single-threaded.
class CLogTeamSetup {
public:
    static constexpr uint8_t kVersion = 3;

    explicit CLogTeamSetup(const std::string& name);
    // One setup record of chunk 9000 (versions 1 to 3; 1 and 2 give every team and player colour 1). Throws
    // std::runtime_error "CLogTeamSetup::CLogTeamSetup: unhandled version! (Version: v / Current: 3)" on
    // another version, and the stream's and the team manager's errors on broken data.
    explicit CLogTeamSetup(CBaseStreamInput& in);

    // The lowest free team number by the setup's rule; 0 when none is free.
    uint8_t FreeTeamNumber() const;
    // Appends a team under FreeTeamNumber and registers it with the relations; 0 (nothing added) when no
    // number is free.
    uint8_t AddTeam(const std::string& name, uint8_t colour);
    // The first team of that name; the built-in teams cannot be removed.
    void RemoveTeam(const std::string& name);
    // Registers the first team of that name under it again with the relations (after the editor renamed it).
    void RenameTeam(const std::string& name);
    // Unknown teams are reported as critical errors; the answer is then an empty team with number 0, which
    // belongs to no setup.
    CLogTeam& TeamGet(const std::string& name);
    CLogTeam& TeamGet(uint8_t number);
    bool HasTeam(uint8_t number) const;
    uint32_t GetTeamCount() const { return uint32_t(m_Teams.size()); }
    // Precondition: i < GetTeamCount().
    CLogTeam& TeamGetByIndex(uint32_t i) { return m_Teams[i]; }
    const CLogTeam& TeamGetByIndex(uint32_t i) const { return m_Teams[i]; }
    std::string GetName() const { return m_Name; }
    // The editor renames setups; nothing checks that the name is free.
    void SetName(const std::string& name) { m_Name = name; }
    CGdTeamManager& GetRelations() { return m_Relations; }
    const CGdTeamManager& GetRelations() const { return m_Relations; }

    // The setup record, version 3.
    void Save(CBaseStreamOutput& out) const;

private:
    CLogTeamSetup() = default;

    std::string m_Name;
    std::vector<CLogTeam> m_Teams;
    CGdTeamManager m_Relations;
    CLogTeam m_NoTeam;
};
