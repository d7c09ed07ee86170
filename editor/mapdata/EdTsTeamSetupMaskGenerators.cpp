// The team setup dialog's ready-made setups: single player, player versus player and co-operative.
#include <QLabel>
#include <vector>

#include "EdPlayerKitAccess.h"
#include "EdPrompt.h"
#include "EdText.h"
#include "EdTsTeamSetupMask.h"
#include "LogTeamSetup.h"

namespace {

// The generators find the base setup's teams and players again by these names, so a name has to be
// the same where it is created and where it is looked up.
const char* const kTeam1 = "tm_Team 1";
const char* const kTeam2 = "tm_Team 2";
const char* const kPlayer1 = "pl_Player 1";
const char* const kPlayer2 = "pl_Player 2";

// The fraction is left open for each generated player; a generator chooses only name, type, colour
// and kit.
CLogTeamPlayer MakePlayer(const std::string& name, int32_t type, uint8_t colour, const std::string& kit) {
    CLogTeamPlayer player;
    player.name = name;
    player.fraction = CEdTsTeamSetupAccess::FRACTION_ANY;
    player.playerType = type;
    player.colour = colour;
    player.playerKit = kit;
    return player;
}

}  // namespace

// Each pair is set in both directions, because a relation is stored from one team towards another.
// With a = 4, b = 5 and creepWithB this sets 1, 2 towards 4 and 5, and 3 towards 5, then the same
// five pairs reversed. How a and b stand to each other, and a to the creeps, is not touched.
void CEdTsTeamSetupMask::SetTeamsNeutral(const std::string& setup, uint8_t a, uint8_t b,
                                         bool creepWithB) const {
    CLogTeamSetup* record = m_pAccess->TeamSetupGet(LogType(), setup);
    if (!record) return;
    CGdTeamManager& relations = record->GetRelations();
    for (uint8_t builtIn : {kTeamNeutral, kTeamAnimal}) {
        relations.SetRelation(builtIn, a, 0);
        relations.SetRelation(builtIn, b, 0);
    }
    if (creepWithB) relations.SetRelation(kTeamCreep, b, 0);
    for (uint8_t builtIn : {kTeamNeutral, kTeamAnimal}) {
        relations.SetRelation(a, builtIn, 0);
        relations.SetRelation(b, builtIn, 0);
    }
    if (creepWithB) relations.SetRelation(b, kTeamCreep, 0);
}

// The result is the only sign of success, and the generators change nothing in the data when it is
// empty. On success the new setup's row is current, so their later CurrentNames() call gives that
// setup.
std::string CEdTsTeamSetupMask::CreateBaseSetup() {
    const CEdPrompt::STextAnswer answer = CEdPrompt::GetTextInput(this, QStringLiteral("New Team Setup"),
                                                                  QStringLiteral("Enter TeamSetup Name:"));
    if (!answer.confirmed || answer.text.isEmpty()) {
        RebuildTree(CurrentNames());
        return {};
    }
    // This refuses a name in use or a full list, and stores the undo state before it adds the
    // setup. The teams, players and relations that follow belong to the same undo entry and need
    // no StoreState of their own.
    if (!OnTeamSetupCreated(answer.text)) return {};
    const std::string setup = EdBytes(answer.text);
    CLogTypeBase* logType = LogType();
    // The last argument is the colour, not the team's number. The number is given when the team is
    // added and is read later with TeamNumber.
    m_pAccess->TeamAdd(logType, setup, kTeam1, 1);
    m_pAccess->TeamAdd(logType, setup, kTeam2, 2);

    CEdPlayerKitAccess& kits = CEdPlayerKitAccess::GetInstance();
    std::vector<CGdPlayerKit*> all;
    kits.PlayerKitGetAll(all);
    const int32_t any = CEdTsTeamSetupAccess::PLAYERTYPE_ANY;
    // A map with one kit gets only "pl_Player 1", and a map without kits leaves both teams empty,
    // so later steps cannot count on either player.
    if (all.size() >= 1)
        m_pAccess->PlayerAdd(logType, setup, kTeam1,
                             MakePlayer(kPlayer1, any, 1, kits.PlayerKitGetName(all[0])));
    if (all.size() >= 2)
        m_pAccess->PlayerAdd(logType, setup, kTeam2,
                             MakePlayer(kPlayer2, any, 2, kits.PlayerKitGetName(all[1])));
    m_pSetup->setText(EdText(setup));
    RebuildTree({setup, {}, {}});
    return setup;
}

// Turns the base setup into one human side and one computer side. The final rebuild is needed
// because the first player is renamed after CreateBaseSetup has filled the tree.
void CEdTsTeamSetupMask::OnCreateTeamSetupSinglePlayer() {
    const std::string setup = CreateBaseSetup();
    if (!setup.empty()) {
        CLogTypeBase* logType = LogType();
        CLogTeamPlayer player;
        // A player the base setup did not add is not there to change.
        if (m_pAccess->PlayerGet(logType, setup, kTeam1, kPlayer1, player)) {
            player.name = "pl_Human";
            m_pAccess->PlayerSet(logType, setup, kTeam1, kPlayer1, player);
        }
        // The second player keeps its name and kit; only the type changes, so the record is read,
        // altered and written back.
        if (m_pAccess->PlayerGet(logType, setup, kTeam2, kPlayer2, player)) {
            player.playerType = CEdTsTeamSetupAccess::PLAYERTYPE_COMPUTER;
            m_pAccess->PlayerSet(logType, setup, kTeam2, kPlayer2, player);
        }
        const uint8_t t1 = TeamNumber(setup, kTeam1);
        const uint8_t t2 = TeamNumber(setup, kTeam2);
        // Only the computer's team is neutral with the creeps.
        SetTeamsNeutral(setup, t1, t2, true);
    }
    RebuildTree(CurrentNames());
}

// Only relations change after the base setup was built. The tree does not show them, so no further
// rebuild is needed.
void CEdTsTeamSetupMask::OnCreateTeamSetupPvP() {
    const std::string setup = CreateBaseSetup();
    if (setup.empty()) return;
    const uint8_t t1 = TeamNumber(setup, kTeam1);
    const uint8_t t2 = TeamNumber(setup, kTeam2);
    SetTeamsNeutral(setup, t1, t2, false);
}

// Reshapes the base setup into three human players against one computer player. Teams are renamed
// before their players are set, because the later calls address the teams by their new names.
void CEdTsTeamSetupMask::OnCreateTeamSetupCoop() {
    const std::string setup = CreateBaseSetup();
    if (!setup.empty()) {
        CLogTypeBase* logType = LogType();
        CEdPlayerKitAccess& kits = CEdPlayerKitAccess::GetInstance();
        // The kits are part of the map, not of the setups: their creation has no undo entry.
        bool kitCreated = false;
        // Only missing kits are created and those present stay as they are. A second co-operative
        // setup in the same map finds all four, so kitCreated stays false and no signal is sent.
        for (const char* name : {"pk_Human01", "pk_Human02", "pk_Human03", "pk_Enemy"}) {
            CGdPlayerKit* kit = nullptr;
            if (kits.PlayerKitGet(name, kit)) continue;
            kits.PlayerKitCreate(name);
            kitCreated = true;
        }
        const char* const human = "tm_Human";
        const char* const enemy = "tm_Enemy";
        m_pAccess->TeamRename(logType, setup, kTeam1, human, 1);
        // The enemy team changes from colour 2 to 4, the colour of its player, as the human
        // players use 1 to 3.
        m_pAccess->TeamRename(logType, setup, kTeam2, enemy, 4);
        const int32_t humanType = CEdTsTeamSetupAccess::PLAYERTYPE_HUMAN;
        // PlayerSet looks the player up by the old name and the record carries the new one, so
        // "pl_Player 1" becomes "pl_Human01".
        m_pAccess->PlayerSet(logType, setup, human, kPlayer1,
                             MakePlayer("pl_Human01", humanType, 1, "pk_Human01"));
        m_pAccess->PlayerAdd(logType, setup, human, MakePlayer("pl_Human02", humanType, 2, "pk_Human02"));
        m_pAccess->PlayerAdd(logType, setup, human, MakePlayer("pl_Human03", humanType, 3, "pk_Human03"));
        m_pAccess->PlayerSet(
            logType, setup, enemy, kPlayer2,
            MakePlayer("pl_Enemy", CEdTsTeamSetupAccess::PLAYERTYPE_COMPUTER, 4, "pk_Enemy"));
        // The numbers have to be looked up under the new names; with the old ones TeamNumber would
        // return 0.
        const uint8_t h = TeamNumber(setup, human);
        const uint8_t e = TeamNumber(setup, enemy);
        SetTeamsNeutral(setup, h, e, false);
        // The palette and the property page list the kits.
        if (kitCreated) emit Sig_GameDataChanged();
    }
    RebuildTree(CurrentNames());
}
