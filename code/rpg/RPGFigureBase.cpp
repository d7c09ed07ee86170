/*
 * Holds a character's persistent values and turns them into combat numbers. The figure base owns
 * equipment, skills, spell book and spell memory and passes saving, loading, dumping and
 * checksumming on to them in one fixed order; avatar and hero run the base step first and then
 * append their own fields. Each record part starts with its own version byte: Save writes the
 * newest layout, while Load also accepts older ones. Crc feeds nearly the same fields without
 * version bytes, and the dumps print a checksum built from it. Combat values are gathered from
 * base stats, worn items, item sets and skills, with definitions looked up in the CResMain
 * singleton.
 */
#include "RPGFigureBase.h"

#include <map>

#include "RPGRecord.h"
#include "ResMain.h"

// Neither checks CanLearnSkill nor spends a skill point; both are left to the caller. Adding a
// known skill changes nothing, because the ids form a set.
void CRPGSkillManager::AddSkill(uint32_t skill) {
    // The skill records carry no top-skill flag, so learning never lists a top skill.
    m_Skills.insert(skill);
}

void CRPGSkillManager::Save(CBaseStreamOutput& out) const {
    out << uint8_t(2) << m_TopSkillListed << uint16_t(m_Skills.size());
    for (uint32_t skill : m_Skills) out << skill;
}

void CRPGSkillManager::Load(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != 1 && version != 2) RpgThrowWrongFileVersion("CRPGSkillManager::Load", version);
    // Stays 0 for a version 1 record, so loading one resets the flag instead of keeping the old
    // value.
    uint32_t top = 0;
    if (version == 2) in >> top;
    uint16_t count = 0;
    in >> count;
    // Ids are collected locally and the members are touched only after the last read, so a stream
    // error partway leaves the manager as it was.
    std::set<uint32_t> read;
    for (uint16_t i = 0; i < count; ++i) {
        uint32_t skill = 0;
        in >> skill;
        read.insert(skill);
    }
    m_TopSkillListed = top;
    m_Skills.merge(read);
}

// Leaves out the top-skill flag, so two managers that differ only in it give the same checksum.
// The set's ascending order makes the result independent of the order in which skills were
// learned.
void CRPGSkillManager::Crc(CBaseStreamOutput& out) const {
    out << uint16_t(m_Skills.size());
    for (uint32_t skill : m_Skills) out << skill;
}

void CRPGSkillManager::Dump(CBaseStreamTextOutput& out) const {
    RpgDumpHeader(out, "CRPGSkillManager", RpgChecksum([&](CBaseStreamOutput& crc) { Crc(crc); }));
    out << "ListSize: " << unsigned(m_Skills.size()) << "\n";
    for (uint32_t skill : m_Skills) out << "Skill: " << unsigned(skill) << "\n";
    out << "TopSkillListed: " << unsigned(m_TopSkillListed) << "\n";
    out << "# CRPGSkillManager #\n";
}

void CRPGFigureBase::GetCombatValues(SRPGCombatValues& out) const {
    const CResMain& db = CResMain::GetInstance();
    // These three are overwritten, while the bonus fields and lists below are added to. A caller
    // that reuses the same struct without clearing it accumulates bonuses, attacks and abilities.
    out.Health = m_Health;
    out.AC = m_AC;
    out.Mana = m_Mana;
    // Remembered so that the unarmed fallback depends only on attacks added by this call, not on
    // entries the caller already had in the list.
    const size_t attacksBefore = out.Attacks.size();
    std::map<uint32_t, uint32_t> setCounts;
    for (const auto& [slot, item] : m_Equipment.GetSlots()) {
        out.ACBonus = uint16_t(out.ACBonus + item.GetStat1());
        out.HealthBonus = uint16_t(out.HealthBonus + item.GetStat2());
        out.ManaBonus = uint16_t(out.ManaBonus + item.GetStat3());
        // Taken by value, so marking the attack right-handed for slot 6 changes only the copy that
        // goes into the result, not the worn item.
        for (CGtAttack attack : item.GetAttacks()) {
            if (slot == 6 && CGtAttack::IsHandWeaponType(attack.GetWeaponType())) attack.SetRightHanded(1);
            out.Attacks.push_back(attack);
        }
        const std::vector<uint32_t>& abilities = item.GetAbilities().GetIds();
        out.Abilities.insert(out.Abilities.end(), abilities.begin(), abilities.end());
        // Set id 0 means the item belongs to no set. The counts must be complete before the
        // thresholds are tested, hence the separate loop below.
        if (const uint32_t set = item.GetItemSet()) ++setCounts[set];
    }
    for (const auto& [set, count] : setCounts) {
        const CResItemSet& record = db.ItemSetGet(set);
        uint16_t* const bonuses[] = {&out.ACBonus, &out.HealthBonus, &out.ManaBonus};
        // Each bonus has its own piece threshold. With 3 pieces worn and thresholds of 2, 3 and 5,
        // the AC and health bonuses apply and the mana bonus does not.
        for (int i = 0; i < 3; ++i)
            if (count >= record.GetBonusPieces(i)) *bonuses[i] = uint16_t(*bonuses[i] + record.GetBonusAmount(i));
        for (const auto& [ability, pieces] : record.GetAbilities())
            if (pieces <= count) out.Abilities.push_back(ability);
        // The proc goes to the first right-handed attack only; with none in the list it is
        // dropped. Sets are visited in ascending id, so when two qualify, the one with the higher
        // id overwrites the spell, chance and power of the other.
        if (count >= record.GetProcPieces()) {
            for (CGtAttack& attack : out.Attacks) {
                if (attack.GetRightHanded() == 0) continue;
                attack.SetProcSpell(record.GetProcSpell());
                attack.SetProcChance(record.GetProcChance());
                attack.SetProcSpellPowerFactor(record.GetProcPower());
                break;
            }
        }
    }
    // Runs after the set loop, so the unarmed attack added here never receives a set's proc.
    if (out.Attacks.size() == attacksBefore) {
        CGtAttack unarmed;
        unarmed.SetFightDuration(1200);
        unarmed.SetWeaponType(6);
        unarmed.SetSubType(9);
        unarmed.SetRightHanded(1);
        // Hero equipment kinds are 12 + position, so 17 and 18 match positions 5 and 6. Those get
        // fixed damage values of 2 and 12; the others scale with level, for example 5 and 50 at
        // level 5.
        const uint32_t kind = m_Equipment.GetType();
        if (kind == 17 || kind == 18)
            unarmed.GetDamage().push_back({1, 2.0f, 12.0f});
        else
            unarmed.GetDamage().push_back({1, float(m_Level), 10.0f * float(m_Level)});
        out.Attacks.push_back(unarmed);
    }
    // Skill bonuses go into the base fields rather than the bonus fields. They do not pile up over
    // repeated calls, since those fields are reassigned at the top.
    for (uint32_t skill : m_Skills.GetSkills()) {
        const CResSkill& record = db.SkillGet(skill);
        out.AC = uint16_t(out.AC + record.GetBonus1());
        out.Health = uint16_t(out.Health + record.GetBonus2());
        out.Mana = uint16_t(out.Mana + record.GetBonus3());
        const std::vector<uint32_t>& abilities = record.GetAbilities().GetIds();
        out.Abilities.insert(out.Abilities.end(), abilities.begin(), abilities.end());
    }
}

// Only answers the question and changes nothing; the tests run in order and the first failure
// decides.
bool CRPGFigureBase::CanLearnSkill(uint32_t skill) const {
    if (m_Skills.HasSkill(skill)) return false;
    const CResSkill& record = CResMain::GetInstance().SkillGet(skill);
    // A top skill would be refused once one is listed; the skill records carry no top-skill flag.
    const size_t known = m_Skills.GetSkills().size();
    // One known skill is not counted towards the requirement. If 2 are required, 2 known skills
    // are refused (1 < 2) and 3 are accepted. With no skill known the test is skipped, so it never
    // blocks the first one.
    if (known > 0 && known - 1 < record.GetSkillsRequired()) return false;
    if (m_SkillPointsLeft == 0) return false;
    if (record.GetRequiredSkill() != 0 && !m_Skills.HasSkill(record.GetRequiredSkill())) return false;
    return true;
}

void CRPGFigureBase::Dump(CBaseStreamTextOutput& out) const {
    DumpBase(out);
}

void CRPGFigureBase::DumpBase(CBaseStreamTextOutput& out) const {
    // The qualified call bypasses virtual dispatch. Avatar and hero reach this through their own
    // Dump, and a plain Crc call would mix their extra fields into the base section's checksum.
    RpgDumpHeader(out, "CRPGFigureBase",
                  RpgChecksum([&](CBaseStreamOutput& crc) { CRPGFigureBase::Crc(crc); }));
    out << "Template: " << unsigned(m_Template) << "\n";
    out << "AC: " << unsigned(m_AC) << "\n";
    out << "Health: " << unsigned(m_Health) << "\n";
    out << "Mana: " << unsigned(m_Mana) << "\n";
    out << "Level: " << unsigned(m_Level) << "\n";
    out << "Head: " << unsigned(m_Head) << "\n";
    out << "SkillPointsLeft: " << unsigned(m_SkillPointsLeft) << "\n";
    out << "Female: " << int(m_Female) << "\n";
    out << "DefensiveMode: " << int(m_DefensiveMode) << "\n";
    out << "OffensiveMode: " << int(m_OffensiveMode) << "\n";
    out << "Name: ";
    out.Write(m_Name);
    out << "\n";
    out << "Attached Entiry " << unsigned(m_AttachedEntity) << "\n";
    m_Equipment.Dump(out);
    m_Skills.Dump(out);
    m_SpellBook.Dump(out);
    m_SpellMemory.Dump(out);
    RpgDumpFooter(out, "CRPGFigureBase");
}

// The avatar and hero versions call this first, so a change to the fields or their order here
// alters their checksums too.
void CRPGFigureBase::Crc(CBaseStreamOutput& out) const {
    out << m_Template << m_AC << m_Health << m_Mana << m_Level << m_Head << m_SkillPointsLeft;
    out << m_Female << m_DefensiveMode << m_OffensiveMode << m_Name << m_AttachedEntity;
    m_Equipment.Crc(out);
    m_Skills.Crc(out);
    m_SpellBook.Crc(out);
    m_SpellMemory.Crc(out);
}

void CRPGFigureBase::Load(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    // Checked before any member is read, so an unsupported version leaves the figure unchanged.
    if (version < 1 || version > 3) RpgThrowWrongFileVersion("CRPGFigureBase::Load", version);
    in >> m_Template >> m_AC >> m_Health >> m_Mana >> m_Level >> m_Head >> m_SkillPointsLeft >> m_Female;
    // Fields that an older record lacks keep their present values, which are the defaults on a
    // newly built object.
    if (version >= 2) in >> m_DefensiveMode >> m_OffensiveMode;
    in >> m_Name;
    if (version == 3) in >> m_AttachedEntity;
    // The parts carry no tags or lengths here, so this order must match Save exactly.
    m_Equipment.Load(in);
    m_Skills.Load(in);
    m_SpellBook.Load(in);
    m_SpellMemory.Load(in);
}

void CRPGFigureBase::Save(CBaseStreamOutput& out) const {
    out << uint8_t(3);
    out << m_Template << m_AC << m_Health << m_Mana << m_Level << m_Head << m_SkillPointsLeft;
    out << m_Female << m_DefensiveMode << m_OffensiveMode << m_Name << m_AttachedEntity;
    m_Equipment.Save(out);
    m_Skills.Save(out);
    m_SpellBook.Save(out);
    m_SpellMemory.Save(out);
}

void CRPGAvatar::Dump(CBaseStreamTextOutput& out) const {
    RpgDumpHeader(out, "CRPGAvatar", RpgChecksum([&](CBaseStreamOutput& crc) { Crc(crc); }));
    // Nests the complete base section, with its own header and footer, inside this one; the outer
    // checksum covers base and avatar fields together.
    DumpBase(out);
    out << "3rdPersonAttackMode: " << unsigned(m_3rdPersonAttackMode) << "\n";
    out << "XP: " << unsigned(m_XP) << "\n";
    RpgDumpFooter(out, "CRPGAvatar");
}

void CRPGAvatar::Crc(CBaseStreamOutput& out) const {
    CRPGFigureBase::Crc(out);
    out << m_3rdPersonAttackMode << m_XP;
}

void CRPGAvatar::Load(CBaseStreamInput& in) {
    // The base record comes first in the stream, so the avatar's version byte can be read only
    // after it. If that version is refused, the base values have already been replaced.
    CRPGFigureBase::Load(in);
    uint8_t version = 0;
    in >> version;
    if (version != 1 && version != 2) RpgThrowWrongFileVersion("CRPGAvatar::Load", version);
    if (version == 2) {
        // The mode takes one byte in the record but 32 bits in memory, so it is read through a
        // local of the stored width.
        uint8_t mode = 0;
        in >> mode;
        m_3rdPersonAttackMode = mode;
    }
    in >> m_XP;
}

void CRPGAvatar::Save(CBaseStreamOutput& out) const {
    CRPGFigureBase::Save(out);
    out << uint8_t(2) << uint8_t(m_3rdPersonAttackMode) << m_XP;
}

// Stores the level through StoreLevel because the one-argument SetLevel does nothing for an
// avatar.
void CRPGAvatar::SetLevel(uint16_t level, uint32_t adjustXP) {
    StoreLevel(level);
    if (adjustXP == 0 || level == 0) return;
    const CResMain& db = CResMain::GetInstance();
    const uint32_t low = db.XPTableGet(level).experience;
    const uint32_t high = db.XPTableGet(uint16_t(level + 1)).experience;
    // With thresholds 1000 and 2500, an XP of 1800 stays, while 400 and 2500 both become 1000:
    // reaching the next threshold already counts as outside this level.
    if (!(low < m_XP && m_XP < high)) m_XP = low;
}

void CRPGHero::Dump(CBaseStreamTextOutput& out) const {
    RpgDumpHeader(out, "CRPGHero", RpgChecksum([&](CBaseStreamOutput& crc) { Crc(crc); }));
    DumpBase(out);
    out << "Position: " << unsigned(m_Position) << "\n";
    out << "AutoSkill: " << int(m_AutoSkill) << "\n";
    out << "AutoSpellMemory: " << int(m_AutoSpellMemory) << "\n";
    out << "Companion: " << int(m_Companion) << "\n";
    out << "Race: " << unsigned(m_Race) << "\n";
    out << "NPCTag: " << m_NPCTag << "\n";
    RpgDumpFooter(out, "CRPGHero");
}

void CRPGHero::Crc(CBaseStreamOutput& out) const {
    CRPGFigureBase::Crc(out);
    out << m_Position << m_AutoSkill << m_AutoSpellMemory << m_Companion << m_Race << m_NPCTag;
}

void CRPGHero::Load(CBaseStreamInput& in) {
    CRPGFigureBase::Load(in);
    uint8_t version = 0;
    in >> version;
    if (version < 2 || version > 4) RpgThrowWrongFileVersion("CRPGHero::Load", version);
    in >> m_Position >> m_AutoSkill;
    // This field sits between auto skill and companion, so older layouts must skip it at exactly
    // this point or the later reads would shift. Versions 2 and 3 leave the member as it is.
    if (version == 4) in >> m_AutoSpellMemory;
    in >> m_Companion;
    if (version >= 3) in >> m_Race;
    in >> m_NPCTag;
}

void CRPGHero::Save(CBaseStreamOutput& out) const {
    CRPGFigureBase::Save(out);
    out << uint8_t(4) << m_Position << m_AutoSkill << m_AutoSpellMemory << m_Companion << m_Race << m_NPCTag;
}
