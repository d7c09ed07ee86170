/*
 * Holds a clan's named profile: its enemies and the zones it defends. Numeric parameters are not
 * stored here but looked up by name in the shared CAiDataStore, so personalities with the same
 * name share them and SetParameter changes them for all. Save and Load have to keep the same field
 * order behind the version byte. Crc reduces the state to a checksum, which Dump prints along with
 * the fields.
 */
#include "AiPersonality.h"

#include <algorithm>

#include "AiDataStore.h"
#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"

namespace {

// The sub-category is left out: an enemy (1, 5, 7) also matches a query for category 1 and id 7
// with sub-category 6. ReactToAttacker is stricter and compares all three.
bool AiPersonalitySameEnemy(const CAiPersonality::Enemy& enemy, int32_t category, int32_t id) {
    return enemy.Category == category && enemy.ID == id;
}

}  // namespace

CAiPersonality::CAiPersonality(CBaseStreamInput& in, int mode) {
    // In other modes nothing is read, which matches Save writing nothing for them.
    if (mode == 2) Load(in);
}

void CAiPersonality::Save(CBaseStreamOutput& out, int mode) const {
    if (mode != 2) return;
    out << kVersion << m_Name << m_FactorUnitBuilding;
    out << uint32_t(m_Enemies.size());
    for (const Enemy& enemy : m_Enemies)
        out << enemy.Category << enemy.SubCategory << enemy.ID << enemy.Value;
    out << uint32_t(m_DefenseZones.size());
    for (const auto& [zone, guard] : m_DefenseZones) {
        zone.Save(out);
        guard.Group.Save(out);
        guard.Tower.Save(out);
    }
}

void CAiPersonality::Load(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    // A different version leaves the members untouched, and the rest of the record stays unread in
    // the stream.
    if (version != kVersion) return;
    in >> m_Name >> m_FactorUnitBuilding;
    // 16 equals the four 4-byte fields read for each enemy, and 36 below equals three references
    // of three such fields, so a change to either record affects these numbers too.
    const uint32_t enemies = BaseReadCount(in, 16);
    m_Enemies.clear();
    for (uint32_t i = 0; i < enemies; ++i) {
        Enemy enemy;
        in >> enemy.Category >> enemy.SubCategory >> enemy.ID >> enemy.Value;
        m_Enemies.push_back(enemy);
    }
    const uint32_t zones = BaseReadCount(in, 36);
    m_DefenseZones.clear();
    for (uint32_t i = 0; i < zones; ++i) {
        CGdEntityRef zone;
        DefenseZone guard;
        zone.Load(in);
        guard.Group.Load(in);
        guard.Tower.Load(in);
        // If a zone occurs twice, the first guard stays, since emplace does not overwrite. The
        // second record has still been read in full, so the stream stays aligned.
        m_DefenseZones.emplace(zone, guard);
    }
}

void CAiPersonality::Crc(CBaseStreamOutput& checksum) const {
    checksum << m_Name << m_FactorUnitBuilding << uint32_t(m_Enemies.size());
    for (const Enemy& enemy : m_Enemies)
        checksum << enemy.Category << enemy.SubCategory << enemy.ID << enemy.Value;
    checksum << uint32_t(m_DefenseZones.size());
    for (const auto& [zone, guard] : m_DefenseZones) {
        // Unlike in Save, the zone adds its id before its category and leaves out the
        // sub-category, so the checksum is not one over the saved bytes.
        checksum << zone.ID << zone.Category;
        guard.Group.Save(checksum);
        guard.Tower.Save(checksum);
    }
}

void CAiPersonality::Dump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CAiPersonality #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    out << "Name : " << m_Name << "\n";
    out << "FactorUnitBuilding: " << m_FactorUnitBuilding << "\n";
    out << "Size Enemies: " << unsigned(m_Enemies.size()) << "\n";
    for (const Enemy& enemy : m_Enemies) {
        out << "\t Enemy ID : " << enemy.ID << "\n";
        out << "\t Enemy Category : " << enemy.Category << "\n";
        out << "\t  Value: " << enemy.Value << "\n";
    }
    out << "Size Defensezones: " << unsigned(m_DefenseZones.size()) << "\n";
    for (const auto& [zone, guard] : m_DefenseZones) {
        out << "\t Zone ID: " << zone.ID << "\n";
        out << "\t Zone Category: " << zone.Category << "\n";
        out << "\t Zone Group ID: " << guard.Group.ID << "\n";
        out << "\t Zone Group Category: " << guard.Group.Category << "\n";
        out << "\t Zone Tower ID: " << guard.Tower.ID << "\n";
        out << "\t Zone Tower Category: " << guard.Tower.Category << "\n";
    }
    out << "# \\CAiPersonality #\n";
}

// The two failures can be told apart: kNoConfiguration when the store does not know the name,
// kNoValue when the configuration lacks this id.
int32_t CAiPersonality::GetParameter(int32_t id) const {
    const CAiClanConfig* config = CAiDataStore::Instance().GetClanParameters(m_Name);
    if (!config) return kNoConfiguration;
    auto it = config->Parameters.find(id);
    return it == config->Parameters.end() ? kNoValue : it->second;
}

void CAiPersonality::SetParameter(int32_t id, int32_t value) {
    CAiDataStore::Instance().SetClanParameter(m_Name, id, value);
}

uint32_t CAiPersonality::AddEnemy(int32_t category, int32_t subCategory, int32_t id) {
    const bool listed = std::any_of(m_Enemies.begin(), m_Enemies.end(), [&](const Enemy& enemy) {
        return AiPersonalitySameEnemy(enemy, category, id);
    });
    // Adding a listed enemy again returns 0 and leaves its value alone, so one already lowered to
    // 2 does not go back to 3.
    if (listed) return 0;
    m_Enemies.push_back(Enemy{category, subCategory, id, 3});
    return 1;
}

// Erasing the first match is enough for entries made by AddEnemy, which admits one for each
// category and id. The result is 1 if something was removed, otherwise 0.
uint32_t CAiPersonality::RemoveEnemy(int32_t category, int32_t /*subCategory*/, int32_t id) {
    auto it = std::find_if(m_Enemies.begin(), m_Enemies.end(),
                           [&](const Enemy& enemy) { return AiPersonalitySameEnemy(enemy, category, id); });
    if (it == m_Enemies.end()) return 0;
    m_Enemies.erase(it);
    return 1;
}
