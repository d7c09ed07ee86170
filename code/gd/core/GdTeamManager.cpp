/*
 * Holds directed relations keyed by a pair of team ids and team records keyed by upper-case name,
 * and streams both as one versioned record. AddTeam and Load create the relation entries that
 * SetRelation can later change. Lookups by id walk the name-ordered map, so the first name wins
 * when two teams share an id. Load merges into what is held; call Clear first to get the record
 * alone.
 */
#include "GdTeamManager.h"

#include <limits>
#include <stdexcept>

#include "BaseAssert.h"
#include "BaseStream.h"
#include "BaseStringConversion.h"

namespace {
// Teams 1 to 3 always show their fixed colours.
uint8_t FixedColor(uint8_t id, uint8_t color) {
    // Team 2 gets 42 whatever colour was passed; team 7 keeps its own.
    return id >= 1 && id <= 3 ? uint8_t(40 + id) : color;
}
}  // namespace

int8_t CGdTeamManager::GetRelation(uint8_t teamA, uint8_t teamB) const {
    auto it = m_Relations.find({teamA, teamB});
    return it == m_Relations.end() ? 0 : it->second;
}

void CGdTeamManager::SetRelation(uint8_t teamA, uint8_t teamB, int8_t value) {
    auto it = m_Relations.find({teamA, teamB});
    if (it == m_Relations.end()) return;
    // A team's relation to itself may drop to 0 but not below.
    if (teamA == teamB && value < 0) return;
    it->second = value;
}

void CGdTeamManager::AddTeam(const std::string& name, const STeamRecord& record) {
    const uint8_t n = record.id;
    // Adding id 3 beside teams 1 and 2 makes (1,3), (3,1), (2,3) and (3,2) hostile and (3,3)
    // friendly. insert leaves a pair that is already held as it is.
    for (const auto& [teamName, team] : m_Teams) {
        m_Relations.insert({{team.id, n}, -1});
        m_Relations.insert({{n, team.id}, -1});
    }
    m_Relations.insert({{n, n}, 1});
    m_Teams.insert({ToUpper(name), record});
}

void CGdTeamManager::RemoveTeam(uint8_t id) {
    std::erase_if(m_Relations,
                  [id](const auto& entry) { return entry.first.first == id || entry.first.second == id; });
    if (auto it = FindById(id); it != m_Teams.end()) m_Teams.erase(it);
}

void CGdTeamManager::RenameTeam(uint8_t id, const std::string& newName) {
    auto it = FindById(id);
    if (it == m_Teams.end()) return;
    const std::string upper = ToUpper(newName);
    // Taking a name another team holds would drop this team: refuse instead.
    if (upper != it->first && m_Teams.count(upper)) return;
    // A map key cannot be changed in place, so the record is copied out before erase destroys it.
    // Renaming a team to its present name also comes through here and resets its common sight.
    STeamRecord record = it->second;
    record.commonSight = 0;
    m_Teams.erase(it);
    m_Teams.insert({upper, record});
}

CGdTeamManager::STeamRecord CGdTeamManager::FindTeam(const std::string& name) const {
    auto it = m_Teams.find(ToUpper(name));
    return it == m_Teams.end() ? STeamRecord{} : it->second;
}

std::string CGdTeamManager::GetTeamName(uint8_t id) const {
    auto it = FindById(id);
    return it == m_Teams.end() ? std::string() : it->first;
}

void CGdTeamManager::SetTeamColor(const std::string& name, uint8_t color) {
    if (auto it = m_Teams.find(ToUpper(name)); it != m_Teams.end()) it->second.color = color;
}

uint32_t CGdTeamManager::GetCommonSight(uint8_t id) const {
    auto it = FindById(id);
    return it == m_Teams.end() ? 0 : it->second.commonSight;
}

void CGdTeamManager::SetCommonSight(uint8_t id, uint32_t value) {
    if (auto it = FindById(id); it != m_Teams.end()) it->second.commonSight = value;
}

CGdTeamManager::TeamMap::iterator CGdTeamManager::FindById(uint8_t id) {
    for (auto it = m_Teams.begin(); it != m_Teams.end(); ++it) {
        if (it->second.id == id) return it;
    }
    return m_Teams.end();
}

CGdTeamManager::TeamMap::const_iterator CGdTeamManager::FindById(uint8_t id) const {
    for (auto it = m_Teams.begin(); it != m_Teams.end(); ++it) {
        if (it->second.id == id) return it;
    }
    return m_Teams.end();
}

void CGdTeamManager::Clear() {
    m_Relations.clear();
    m_Teams.clear();
}

void CGdTeamManager::Save(CBaseStreamOutput& out) const {
    // 256 x 256 pairs would be one more than the u16 count holds.
    constexpr size_t kMaxCount = std::numeric_limits<uint16_t>::max();
    // The count goes out ahead of the entries, so it is limited first and the loop below stops at
    // the same number; otherwise a reader would take leftover entries for the team count.
    size_t relations = m_Relations.size();
    if (relations > kMaxCount) {
        AssertFailedMsg(".\\GdTeamManager.cpp", 120, "CGdTeamManager::Save",
                        "%u relations do not fit the record", unsigned(relations));
        relations = kMaxCount;
    }
    out << kRecordVersion << uint16_t(relations);
    size_t written = 0;
    for (const auto& [pair, relation] : m_Relations) {
        // The counter is compared before it is raised: with a limit of 3, entries 0, 1 and 2 are
        // written and the fourth ends the loop.
        if (written++ == relations) break;
        out << pair.first << pair.second << relation;
    }
    // At most 256 names can be distinct by id, but names are the key: bound the count all the same.
    size_t teams = m_Teams.size();
    if (teams > kMaxCount) {
        AssertFailedMsg(".\\GdTeamManager.cpp", 134, "CGdTeamManager::Save", "%u teams do not fit the record",
                        unsigned(teams));
        teams = kMaxCount;
    }
    out << uint16_t(teams);
    written = 0;
    for (const auto& [name, team] : m_Teams) {
        if (written++ == teams) break;
        // Name, id, colour, common sight: Load reads them in this order, so a change here needs a
        // new record version.
        out << name << team.id << team.color << team.commonSight;
    }
}

void CGdTeamManager::Load(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    // Checked before anything is inserted, so an unknown version leaves both maps unchanged.
    if (version < 1 || version > kRecordVersion) {
        throw std::runtime_error(
            "CGdTeamManager::Load: unhandled version! (Version: " + std::to_string(version) +
            " / Current: " + std::to_string(kRecordVersion) + ")");
    }
    uint16_t relations = 0;
    in >> relations;
    for (uint16_t i = 0; i < relations; ++i) {
        uint8_t a = 0, b = 0;
        int8_t relation = 0;
        in >> a >> b >> relation;
        m_Relations.insert({{a, b}, relation});
        // The oldest record names each team by the character of its id, as stored (not upper-cased),
        // colour 1.
        if (version == 1) m_Teams[std::string(1, char(a))] = STeamRecord{a, 1, 0};
    }
    // Version 1 has no team list. Its teams come from the first id of each pair alone: id 65
    // becomes team "A".
    if (version == 1) return;

    uint16_t teams = 0;
    in >> teams;
    for (uint16_t i = 0; i < teams; ++i) {
        std::string name;
        STeamRecord team;
        in >> name >> team.id;
        if (version == 2) {
            team.color = 1;  // stored no colour, and the fixed colours came with version 3
        } else {
            in >> team.color;
            team.color = FixedColor(team.id, team.color);
            // Version 3 stores no common sight, so the record keeps its default 0.
            if (version == 4) in >> team.commonSight;
        }
        // Names that differ only in case, such as "Red" and "RED", meet in one key, and the first
        // one read stays.
        m_Teams.insert({ToUpper(name), team});
    }
}
