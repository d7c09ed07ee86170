/*
 * Manages a setup's teams in two places that must agree: the team list, which holds names, colours
 * and players, and the relations object, which knows teams by number. AddTeam, RemoveTeam and
 * RenameTeam update both, so a change made directly to a listed team does not reach the relations
 * by itself. Loading accepts three record versions and brings them to one form in memory; Save
 * writes the newest.
 */
#include "LogTeamSetup.h"

#include <algorithm>
#include <stdexcept>

#include "BaseAssert.h"
#include "BaseStream.h"

namespace {
// Both tables share one order, and the position plus 1 is the team number: "tm_Creep" at index 2
// is team 3 with colour 43. Reordering or inserting entries would break stored maps.
const char* const kBuiltInTeams[] = {"tm_Neutral", "tm_Animal", "tm_Creep"};
constexpr uint8_t kBuiltInColours[] = {41, 42, 43};

bool IsBuiltIn(const std::string& name) {
    return std::find(std::begin(kBuiltInTeams), std::end(kBuiltInTeams), name) != std::end(kBuiltInTeams);
}

// Team and player records of versions 1 and 2 carry no colours: colour 1, the built-in numbers included (the
// fixed colours came with version 3, whose reading gives them).
void ReadTeams(CBaseStreamInput& in, std::vector<CLogTeam>& teams, bool withColours) {
    uint8_t teamCount = 0;
    in >> teamCount;
    for (uint8_t t = 0; t < teamCount; ++t) {
        CLogTeam team;
        team.colour = 1;
        in >> team.name >> team.number;
        if (withColours) {
            in >> team.colour;
            // The stored colour must still be read to reach the next field, but teams 1 to 3 then
            // take their fixed colour whatever the record says.
            if (team.number >= 1 && team.number <= 3) team.colour = kBuiltInColours[team.number - 1];
        }
        uint8_t playerCount = 0;
        in >> playerCount;
        for (uint8_t p = 0; p < playerCount; ++p) {
            CLogTeamPlayer player;
            uint8_t type = 0, fraction = 0;
            in >> type >> player.name >> fraction;
            // The colour byte lies between fraction and kit name; reading it from an older record
            // would shift everything after it.
            if (withColours) in >> player.colour;
            in >> player.playerKit;
            player.playerType = type;
            player.fraction = fraction;
            team.players.push_back(std::move(player));
        }
        teams.push_back(std::move(team));
    }
}
}  // namespace

CLogTeamSetup::CLogTeamSetup(const std::string& name) : m_Name(name) {
    // The numbers come from FreeTeamNumber: the empty list gives 1, {1} gives 2 and {1, 2} gives
    // 3. The relations below rely on this.
    for (size_t i = 0; i < std::size(kBuiltInTeams); ++i) AddTeam(kBuiltInTeams[i], kBuiltInColours[i]);
    for (uint8_t a = 1; a <= 3; ++a) {
        for (uint8_t b = 1; b <= 3; ++b) {
            // Each ordered pair is set, so 1 to 2 and 2 to 1 both get relation 0, six calls in
            // all.
            if (a != b) m_Relations.SetRelation(a, b, 0);
        }
    }
}

CLogTeamSetup::CLogTeamSetup(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version < 1 || version > kVersion) {
        // An unknown record cannot be passed over: reading on would take its bytes for the next setup.
        throw std::runtime_error("CLogTeamSetup::CLogTeamSetup: unhandled version! (Version: " +
                                 std::to_string(version) + " / Current: " + std::to_string(kVersion) + ")");
    }
    in >> m_Name;
    ReadTeams(in, m_Teams, version == 3);
    m_Relations.Load(in);
    if (version == 1) {
        // For version 1 the relations take their team names from the list just read, so this has
        // to follow both loads.
        for (const CLogTeam& team : m_Teams) m_Relations.RenameTeam(team.number, team.name);
    }
}

uint8_t CLogTeamSetup::FreeTeamNumber() const {
    if (m_Teams.empty()) return 1;
    std::vector<uint32_t> numbers;
    for (const CLogTeam& team : m_Teams) numbers.push_back(team.number);
    std::sort(numbers.begin(), numbers.end());
    // A single team numbered above 1 leaves 1 free; otherwise its successor is used.
    if (numbers.size() == 1) return numbers[0] > 1 ? 1 : uint8_t(numbers[0] + 1);
    for (size_t i = 1; i < numbers.size(); ++i) {
        // At a gap the answer is the number just below the gap's upper end, so {1, 2, 3, 7} gives
        // 6, not 4. The second test keeps a duplicated 1 from producing 0, which callers take as
        // failure.
        if (numbers[i] != numbers[i - 1] + 1 && numbers[i] - 1 != 0) return uint8_t(numbers[i] - 1);
    }
    // Without a gap the next number follows: {1, 2, 3} gives 4, while 1 to 255 in full gives 256 %
    // 256 = 0.
    return uint8_t((numbers.back() + 1) % 256);
}

uint8_t CLogTeamSetup::AddTeam(const std::string& name, uint8_t colour) {
    const uint8_t number = FreeTeamNumber();
    if (number == 0) return 0;
    m_Teams.push_back(CLogTeam{name, number, colour, {}});
    m_Relations.AddTeam(name, CGdTeamManager::STeamRecord{number, colour, 0});
    return number;
}

void CLogTeamSetup::RemoveTeam(const std::string& name) {
    if (IsBuiltIn(name)) return;
    auto it = std::find_if(m_Teams.begin(), m_Teams.end(), [&](const CLogTeam& t) { return t.name == name; });
    if (it == m_Teams.end()) return;
    // The number is read through the iterator, so this must precede the erase.
    m_Relations.RemoveTeam(it->number);
    m_Teams.erase(it);
}

void CLogTeamSetup::RenameTeam(const std::string& name) {
    // The search uses the new name, so the listed team must already carry it; otherwise nothing is
    // found and the relations keep the old name.
    auto it = std::find_if(m_Teams.begin(), m_Teams.end(), [&](const CLogTeam& t) { return t.name == name; });
    if (it == m_Teams.end()) return;
    it->name = name;
    m_Relations.RenameTeam(it->number, name);
}

// The reference points into the team vector, so adding or removing teams can invalidate it.
CLogTeam& CLogTeamSetup::TeamGet(const std::string& name) {
    for (CLogTeam& team : m_Teams) {
        if (team.name == name) return team;
    }
    AssertFailedMsg(".\\LogTeamSetup.cpp", 326, "CLogTeamSetup::TeamGet",
                    "CLogTeamSetup::TeamGet: illegal team (Team: %s)", name.c_str());
    // Reset on each failed lookup, so that edits made through an earlier fallback reference do not
    // show up in this one.
    m_NoTeam = CLogTeam{};
    return m_NoTeam;
}

CLogTeam& CLogTeamSetup::TeamGet(uint8_t number) {
    for (CLogTeam& team : m_Teams) {
        if (team.number == number) return team;
    }
    AssertFailedMsg(".\\LogTeamSetup.cpp", 347, "CLogTeamSetup::TeamGet",
                    "CLogTeamSetup::TeamGet: illegal team (Team: %u)", unsigned(number));
    m_NoTeam = CLogTeam{};
    return m_NoTeam;
}

bool CLogTeamSetup::HasTeam(uint8_t number) const {
    return std::any_of(m_Teams.begin(), m_Teams.end(), [&](const CLogTeam& t) { return t.number == number; });
}

void CLogTeamSetup::Save(CBaseStreamOutput& out) const {
    // Team and player counts are single bytes: refuse what would wrap rather than write a broken setup.
    if (m_Teams.size() > 255) throw std::runtime_error("CLogTeamSetup::Save: more than 255 teams\n");
    // Every count is checked before the first byte goes out, so a refused setup leaves nothing in
    // the stream.
    for (const CLogTeam& team : m_Teams) {
        if (team.players.size() > 255) {
            throw std::runtime_error("CLogTeamSetup::Save: more than 255 players in team " + team.name + "\n");
        }
    }
    out << kVersion << m_Name << uint8_t(m_Teams.size());
    for (const CLogTeam& team : m_Teams) {
        out << team.name << team.number << team.colour << uint8_t(team.players.size());
        for (const CLogTeamPlayer& player : team.players) {
            // Type and fraction are narrowed to one byte each, matching what ReadTeams reads back.
            out << uint8_t(player.playerType) << player.name << uint8_t(player.fraction) << player.colour
                << player.playerKit;
        }
    }
    m_Relations.Save(out);
}
