/*
 * Gives the editor by-name access to setups, teams and players, and converts fractions and player
 * types to and from texts. Each call starts from the logic type, finds the setup, then the team,
 * then the player, and gives up at the first step that fails. The file-local Find helpers do the
 * searching and pass null along, so the public methods mostly need a single check at the end.
 * Pointers they return lead into the live records, so writing through them changes the map's data
 * directly.
 */
#include "EdTsTeamSetupAccess.h"

#include <algorithm>
#include <utility>

#include "LogTeamSetup.h"
#include "LogTeamSetupList.h"
#include "LogTypeBase.h"

namespace {
// These texts do not convert back to the number they came from: FractionGetByName turns this one
// into FRACTION_NONE, and PlayerTypeGetByName turns the next into PLAYERTYPE_ANY.
const std::string kUnknownFraction = "Unknown Fraction";
const std::string kUnknownPlayerType = "Unknown PlayerType";

// Indexed by fraction number 1 to 8.
const std::string kFractionNames[] = {"Realm", "Clan", "Pact", "Any", "Undead", "Beast", "Demon", "Zirazod"};
// Indexed by player type 1 to 4.
const std::string kPlayerTypeNames[] = {"Human", "Computer", "Any", "Closed"};

// GetSetup is called with an 8-bit index. Capping the count at 255 keeps the index within 0 to
// 254, so the casts in the loops cannot wrap round to an earlier setup; of 300 setups the last 45
// are passed over.
uint32_t VisibleSetupCount(const CLogTeamSetupList& list) {
    return std::min(list.GetCount(), CEdTsTeamSetupAccess::kMaxSetups);
}

// Compares the names itself so that a missing one gives null. With duplicate names the setup
// nearer the front of the list is returned.
CLogTeamSetup* FindSetup(CLogTypeBase* logType, const std::string& name) {
    if (!logType) return nullptr;
    CLogTeamSetupList& list = logType->GetTeamSetups();
    const uint32_t count = VisibleSetupCount(list);
    for (uint32_t i = 0; i < count; ++i) {
        CLogTeamSetup& setup = list.GetSetup(uint8_t(i));
        if (setup.GetName() == name) return &setup;
    }
    return nullptr;
}

// Accepts a null setup so that the result of FindSetup can be passed straight in. A non-null
// result therefore also proves that the setup exists, which TeamRename and TeamRemove depend on.
CLogTeam* FindTeam(CLogTeamSetup* setup, const std::string& name) {
    if (!setup) return nullptr;
    for (uint32_t i = 0; i < setup->GetTeamCount(); ++i) {
        CLogTeam& team = setup->TeamGetByIndex(i);
        if (team.name == name) return &team;
    }
    return nullptr;
}

// Gives players.end() when nothing matches; callers must compare with the end of the same team's
// vector before using the result.
std::vector<CLogTeamPlayer>::iterator FindPlayer(CLogTeam& team, const std::string& name) {
    return std::find_if(team.players.begin(), team.players.end(),
                        [&](const CLogTeamPlayer& player) { return player.name == name; });
}

bool Contains(const CEdTsTeamSetupAccess::NameList& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}
}  // namespace

// --- conversions ---

CEdTsTeamSetupAccess::EFraction CEdTsTeamSetupAccess::FractionGetByName(const std::string& name) {
    // The texts are all different, so the order of this table has no effect on the result.
    static const std::pair<const char*, EFraction> kOrder[] = {
        {"Any", FRACTION_ANY},       {"Clan", FRACTION_CLAN},   {"Pact", FRACTION_PACT},
        {"Realm", FRACTION_REALM},   {"Undead", FRACTION_UNDEAD}, {"Beast", FRACTION_BEAST},
        {"Demon", FRACTION_DEMON},   {"Zirazod", FRACTION_ZIRAZOD},
    };
    for (const auto& [text, fraction] : kOrder) {
        if (name == text) return fraction;
    }
    // Reached for differently cased texts too: "clan" does not match "Clan".
    return FRACTION_NONE;
}

std::string CEdTsTeamSetupAccess::FractionGetName(uint32_t fraction) {
    // Has to precede the lookup, as fraction 0 would wrap to a huge index. Callers cast signed
    // fractions to unsigned, so a negative one arrives as a large number and is caught by the
    // upper bound.
    if (fraction < FRACTION_REALM || fraction > FRACTION_ZIRAZOD) return kUnknownFraction;
    // Numbers start at 1 and the array at 0: fraction 2 reads element 1, "Clan".
    return kFractionNames[fraction - 1];
}

void CEdTsTeamSetupAccess::FractionGetNames(NameList& names) {
    names.clear();
    // This is display order, not numeric order, so a position in the resulting list must not be
    // used as a fraction number.
    for (EFraction fraction : {FRACTION_ANY, FRACTION_REALM, FRACTION_PACT, FRACTION_CLAN, FRACTION_UNDEAD,
                               FRACTION_BEAST, FRACTION_DEMON, FRACTION_ZIRAZOD}) {
        names.push_back(FractionGetName(fraction));
    }
}

CEdTsTeamSetupAccess::EPlayerType CEdTsTeamSetupAccess::PlayerTypeGetByName(const std::string& name) {
    // Walks the types 1 to 4 against array elements 0 to 3; "Computer" matches at type 2, element
    // 1.
    for (uint32_t type = PLAYERTYPE_HUMAN; type <= PLAYERTYPE_CLOSED; ++type) {
        if (name == kPlayerTypeNames[type - 1]) return EPlayerType(type);
    }
    // No value stands for "none" among the player types, so an unknown text cannot be told from a
    // real "Any" by the result.
    return PLAYERTYPE_ANY;
}

std::string CEdTsTeamSetupAccess::PlayerTypeGetName(uint32_t type) {
    // The same guard as for fractions: type 0 must not reach the subtraction.
    if (type < PLAYERTYPE_HUMAN || type > PLAYERTYPE_CLOSED) return kUnknownPlayerType;
    return kPlayerTypeNames[type - 1];
}

void CEdTsTeamSetupAccess::PlayerTypeGetNames(NameList& names) {
    names.clear();
    // PLAYERTYPE_CLOSED is left out of the choices only; both conversions still handle it.
    for (EPlayerType type : {PLAYERTYPE_ANY, PLAYERTYPE_COMPUTER, PLAYERTYPE_HUMAN})
        names.push_back(PlayerTypeGetName(type));
}

// --- team setups ---

void CEdTsTeamSetupAccess::TeamSetupGetNames(CLogTypeBase* logType, NameList& names) const {
    // Emptied before the null check, so a caller reusing its vector never sees names from an
    // earlier call.
    names.clear();
    if (!logType) return;
    CLogTeamSetupList& list = logType->GetTeamSetups();
    const uint32_t count = VisibleSetupCount(list);
    for (uint32_t i = 0; i < count; ++i) names.push_back(list.GetSetup(uint8_t(i)).GetName());
}

bool CEdTsTeamSetupAccess::TeamSetupExists(CLogTypeBase* logType, const std::string& name) const {
    // Goes through the same capped list as the look-ups, so existence and TeamSetupGet agree on
    // which setups are seen.
    NameList names;
    TeamSetupGetNames(logType, names);
    return Contains(names, name);
}

CLogTeamSetup* CEdTsTeamSetupAccess::TeamSetupGet(CLogTypeBase* logType, const std::string& name) const {
    return FindSetup(logType, name);
}

bool CEdTsTeamSetupAccess::TeamSetupAdd(CLogTypeBase* logType, const std::string& name) const {
    // Look-ups stop at the first match, so a second setup of the same name would be out of reach
    // while the first exists.
    if (!logType || TeamSetupExists(logType, name)) return false;
    CLogTeamSetupList& list = logType->GetTeamSetups();
    // A setup past the last one the editor sees could be neither edited nor removed.
    if (list.GetCount() >= kMaxSetups) return false;
    list.AddSetup(CLogTeamSetup(name));
    return true;
}

bool CEdTsTeamSetupAccess::TeamSetupRename(CLogTypeBase* logType, const std::string& name,
                                           const std::string& newName) const {
    CLogTeamSetup* setup = FindSetup(logType, name);
    if (!setup) return false;
    // Holders of the old name lose the setup from here on; a CEdTeamAggroTable opened under it,
    // for instance, would find nothing to store to.
    setup->SetName(newName);
    return true;
}

bool CEdTsTeamSetupAccess::TeamSetupRemove(CLogTypeBase* logType, const std::string& name) const {
    // Also guards the next line, since a found setup means the logic type is not null.
    if (!FindSetup(logType, name)) return false;
    logType->GetTeamSetups().RemoveSetup(name);
    return true;
}

// --- teams ---

void CEdTsTeamSetupAccess::TeamGetNames(CLogTypeBase* logType, const std::string& setupName,
                                        NameList& names) const {
    names.clear();
    CLogTeamSetup* setup = FindSetup(logType, setupName);
    if (!setup) return;
    // Follows the setup's own team order, the order in which CEdTeamAggroTable lays out its rows
    // and columns.
    for (uint32_t i = 0; i < setup->GetTeamCount(); ++i) names.push_back(setup->TeamGetByIndex(i).name);
}

bool CEdTsTeamSetupAccess::TeamExists(CLogTypeBase* logType, const std::string& setup,
                                      const std::string& team) const {
    NameList names;
    TeamGetNames(logType, setup, names);
    return Contains(names, team);
}

CLogTeam* CEdTsTeamSetupAccess::TeamGet(CLogTypeBase* logType, const std::string& setup,
                                        const std::string& team) const {
    // An unknown setup and an unknown team both end in null, and the caller cannot tell which it
    // was.
    return FindTeam(FindSetup(logType, setup), team);
}

bool CEdTsTeamSetupAccess::TeamAdd(CLogTypeBase* logType, const std::string& setupName, const std::string& team,
                                   uint8_t colour) const {
    CLogTeamSetup* setup = FindSetup(logType, setupName);
    // Checked here so that a taken name is refused before the setup is asked for a number.
    if (!setup || FindTeam(setup, team)) return false;
    // The setup answers the new team's number, 0 when every number is taken.
    return setup->AddTeam(team, colour) != 0;
}

bool CEdTsTeamSetupAccess::TeamRename(CLogTypeBase* logType, const std::string& setupName, const std::string& team,
                                      const std::string& newName, uint8_t colour) const {
    // The setup is kept beside the team record because the relations to be renamed belong to the
    // setup.
    CLogTeamSetup* setup = FindSetup(logType, setupName);
    CLogTeam* record = FindTeam(setup, team);
    // Nothing has been changed yet at this point, so a failed rename leaves record and relations
    // as they were.
    if (!record) return false;
    // The record and the relations are both given the new name; a change to one of them has to be
    // made in the other as well.
    record->name = newName;
    record->colour = colour;
    // By number: another team may already carry the new name.
    setup->GetRelations().RenameTeam(record->number, newName);
    return true;
}

bool CEdTsTeamSetupAccess::TeamRemove(CLogTypeBase* logType, const std::string& setupName,
                                      const std::string& team) const {
    CLogTeamSetup* setup = FindSetup(logType, setupName);
    // Passes only if the setup was found too, so the call below needs no null check of its own.
    if (!FindTeam(setup, team)) return false;
    setup->RemoveTeam(team);
    return true;
}

// --- players ---

void CEdTsTeamSetupAccess::PlayerGetNames(CLogTypeBase* logType, const std::string& setup, const std::string& team,
                                          NameList& names) const {
    // An unknown setup or team leaves this list empty, just like a team without players.
    names.clear();
    CLogTeam* record = TeamGet(logType, setup, team);
    if (!record) return;
    for (const CLogTeamPlayer& player : record->players) names.push_back(player.name);
}

bool CEdTsTeamSetupAccess::PlayerExists(CLogTypeBase* logType, const std::string& setup, const std::string& team,
                                        const std::string& player) const {
    NameList names;
    // An unknown setup or team yields an empty list, so the answer is then false.
    PlayerGetNames(logType, setup, team, names);
    return Contains(names, player);
}

bool CEdTsTeamSetupAccess::PlayerGet(CLogTypeBase* logType, const std::string& setup, const std::string& team,
                                     const std::string& player, CLogTeamPlayer& out) const {
    CLogTeam* record = TeamGet(logType, setup, team);
    if (!record) return false;
    auto it = FindPlayer(*record, player);
    if (it == record->players.end()) return false;
    // Written only on success, so `out` keeps its former content after a false result. It is a
    // copy: changes to it reach the team only through PlayerSet.
    out = *it;
    return true;
}

bool CEdTsTeamSetupAccess::PlayerSet(CLogTypeBase* logType, const std::string& setup, const std::string& team,
                                     const std::string& player, const CLogTeamPlayer& value) const {
    CLogTeam* record = TeamGet(logType, setup, team);
    if (!record) return false;
    // Searches by the old name, while the new name may come with the value. This is how a player
    // is renamed, and the position in the team stays the same.
    auto it = FindPlayer(*record, player);
    if (it == record->players.end()) return false;
    *it = value;
    return true;
}

bool CEdTsTeamSetupAccess::PlayerAdd(CLogTypeBase* logType, const std::string& setup, const std::string& team,
                                     const CLogTeamPlayer& value) const {
    CLogTeam* record = TeamGet(logType, setup, team);
    if (!record) return false;
    // Growing the vector can move the players, so pointers, references or iterators to them must
    // not be kept across this call.
    record->players.push_back(value);
    return true;
}

bool CEdTsTeamSetupAccess::PlayerRemove(CLogTypeBase* logType, const std::string& setup, const std::string& team,
                                        const std::string& player) const {
    CLogTeam* record = TeamGet(logType, setup, team);
    if (!record) return false;
    auto it = FindPlayer(*record, player);
    if (it == record->players.end()) return false;
    // Removes one entry and keeps the order of the rest. If two players share the name, the second
    // stays and is the one found by the next look-up.
    record->players.erase(it);
    return true;
}
