#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CLogTeamSetup;
class CLogTypeBase;
struct CLogTeam;
struct CLogTeamPlayer;

// The editor's one way to the team setups of the current map: lists, finds, adds, renames and removes
// setups, their teams and the teams' players by name, and converts fractions and player types to and from
// their display texts. It keeps no state; every setup operation takes the current logic type (a null one
// has no setups) and works on its setup list. Names compare as exact, case-sensitive byte strings; a
// look-up by name takes the first match in list order. List results empty the caller's vector first.
//
// Setup lists are counted in a byte here: only the first 255 setups are seen.
//
// Nothing throws or reports: an unknown setup, team or player gives false, null or an empty list and
// changes nothing. One instance lives in the session data (CEdSessionData::GetTeamSetupAccess).
// GUI thread only.
class CEdTsTeamSetupAccess {
public:
    enum EFraction : uint32_t {
        FRACTION_NONE = 0,
        FRACTION_REALM = 1,
        FRACTION_CLAN = 2,
        FRACTION_PACT = 3,
        FRACTION_ANY = 4,
        FRACTION_UNDEAD = 5,
        FRACTION_BEAST = 6,
        FRACTION_DEMON = 7,
        FRACTION_ZIRAZOD = 8,
    };
    enum EPlayerType : uint32_t {
        PLAYERTYPE_HUMAN = 1,
        PLAYERTYPE_COMPUTER = 2,
        PLAYERTYPE_ANY = 3,
        PLAYERTYPE_CLOSED = 4,
    };
    using NameList = std::vector<std::string>;
    static constexpr uint32_t kMaxSetups = 255;

    CEdTsTeamSetupAccess() {}
    ~CEdTsTeamSetupAccess() {}

    // --- conversions ---
    // Unknown texts give FRACTION_NONE.
    static EFraction FractionGetByName(const std::string& name);
    // "Unknown Fraction" outside 1 to 8.
    static std::string FractionGetName(uint32_t fraction);
    // The eight fraction texts in the order the combo boxes offer them.
    static void FractionGetNames(NameList& names);
    // Unknown texts give PLAYERTYPE_ANY.
    static EPlayerType PlayerTypeGetByName(const std::string& name);
    // "Unknown PlayerType" outside 1 to 4.
    static std::string PlayerTypeGetName(uint32_t type);
    // "Any", "Computer", "Human": a closed slot is not offered.
    static void PlayerTypeGetNames(NameList& names);

    // --- team setups ---
    void TeamSetupGetNames(CLogTypeBase* logType, NameList& names) const;
    bool TeamSetupExists(CLogTypeBase* logType, const std::string& name) const;
    // Null for an unknown name (the list's own FindSetup would answer its first setup).
    CLogTeamSetup* TeamSetupGet(CLogTypeBase* logType, const std::string& name) const;
    // Appends a new setup (with the built-in teams); false when the name is taken or the list already
    // holds kMaxSetups setups.
    bool TeamSetupAdd(CLogTypeBase* logType, const std::string& name) const;
    // Does not check whether the new name is taken.
    bool TeamSetupRename(CLogTypeBase* logType, const std::string& name, const std::string& newName) const;
    bool TeamSetupRemove(CLogTypeBase* logType, const std::string& name) const;

    // --- teams ---
    void TeamGetNames(CLogTypeBase* logType, const std::string& setup, NameList& names) const;
    bool TeamExists(CLogTypeBase* logType, const std::string& setup, const std::string& team) const;
    // The team record inside the setup; valid until the setup's teams change.
    CLogTeam* TeamGet(CLogTypeBase* logType, const std::string& setup, const std::string& team) const;
    // The setup chooses the team's number; false when the setup is unknown, already has the team, or has
    // no free number left.
    bool TeamAdd(CLogTypeBase* logType, const std::string& setup, const std::string& team, uint8_t colour) const;
    // Renames the team, sets its colour and renames it in the setup's relations.
    bool TeamRename(CLogTypeBase* logType, const std::string& setup, const std::string& team,
                    const std::string& newName, uint8_t colour) const;
    // True whenever the team exists, also for the built-in teams, which the setup keeps.
    bool TeamRemove(CLogTypeBase* logType, const std::string& setup, const std::string& team) const;

    // --- players ---
    void PlayerGetNames(CLogTypeBase* logType, const std::string& setup, const std::string& team,
                        NameList& names) const;
    bool PlayerExists(CLogTypeBase* logType, const std::string& setup, const std::string& team,
                      const std::string& player) const;
    // Copies the first player of that name.
    bool PlayerGet(CLogTypeBase* logType, const std::string& setup, const std::string& team,
                   const std::string& player, CLogTeamPlayer& out) const;
    // Overwrites every field of the first player of that name, its name included.
    bool PlayerSet(CLogTypeBase* logType, const std::string& setup, const std::string& team,
                   const std::string& player, const CLogTeamPlayer& record) const;
    // Appends a copy; a player of the same name may exist already.
    bool PlayerAdd(CLogTypeBase* logType, const std::string& setup, const std::string& team,
                   const CLogTeamPlayer& record) const;
    bool PlayerRemove(CLogTypeBase* logType, const std::string& setup, const std::string& team,
                      const std::string& player) const;
};
