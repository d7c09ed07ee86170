/*
 * Reads a whole generated database through the record getters, turns it into one long text and
 * compares the size and CRC of that text with fixed numbers. DumpDatabase walks the tables one
 * after another, small helpers write the parts that several record types share, and each value
 * ends in CDump, which picks its text form by type. The text depends on every label and on the
 * order of the calls, so changing either needs new expected numbers even when the readers stay the
 * same. The test writes the database files first, sets the home directory to them and only then
 * asks for the resource instance.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "FsFileSystem.h"
#include "ResMain.h"
#include "TestResDatabase.h"
#include "TestTempDir.h"

// Every field of every record of a generated database, written out as text and checksummed: the record
// readers may be made faster, never read differently. The checksum is that of the readers as first built.
namespace {
// Collects the text in one stream. The plain Put overloads win over the template when both match
// exactly, so the template gets just the types that have no overload of their own.
class CDump {
public:
    // The comma fold runs from left to right, so values appear in argument order. Each is followed
    // by a space, the last one too: Line("xp", 1, 2, 3) gives "xp 1 2 3 " and a newline.
    template <typename... Values>
    void Line(const Values&... values) {
        ((Put(values), m_Text << ' '), ...);
        m_Text << '\n';
    }
    std::string Text() const { return m_Text.str(); }

private:
    // The quotes make an empty string visible as "" and set record strings apart from the unquoted
    // labels.
    void Put(const std::string& value) { m_Text << '"' << value << '"'; }
    // Takes the labels. Without this overload a literal would go to the template, which would cast
    // the pointer to a number and write an address that can differ from run to run.
    void Put(const char* value) { m_Text << value; }
    // Writes the code units in hex, with no conversion to another encoding: u"no" becomes u6e,6f,
    // and an empty text a lone u.
    void Put(const std::u16string& value) {
        m_Text << 'u';
        // The cast makes the stream print a number for the unit. std::hex stays set until changed,
        // so std::dec must follow or later integers would come out in hex.
        for (char16_t unit : value) m_Text << std::hex << unsigned(unit) << std::dec << ',';
    }
    // Hexadecimal notation shows the exact value, so even a difference in the last bit changes the
    // text; 1.5 is written as 0x1.8p+0. The default format is restored for what follows.
    void Put(float value) { m_Text << std::hexfloat << value << std::defaultfloat; }
    void Put(bool value) { m_Text << (value ? "true" : "false"); }
    template <typename Number>
    void Put(Number value) {
        // Without the cast a uint8_t would be written as a character. Enums pass through here as
        // well, and a negative number wraps: -1 gives 18446744073709551615. A double would also
        // land here and lose its fraction, so it would need an overload of its own.
        m_Text << uint64_t(value);
    }
    std::ostringstream m_Text;
};

// Writes one line per entry in list order and no count, so an empty list adds nothing to the text.
void Models(CDump& dump, const CResModelList& list) {
    for (const CResModelEntry& e : list.GetEntries()) dump.Line("model", e.word, e.kind, e.flags, e.name, e.secondName);
}

void Spells(CDump& dump, const CResSpellManager& spells) {
    // The version is written even when there are no entries.
    dump.Line("spells", spells.GetVersion());
    for (const auto& e : spells.GetEntries()) dump.Line("spell", e.spell, e.word2, e.word3);
}

// The count comes first, so an empty list still leaves a line: the ids 60 and 61 under "abilities"
// give "abilities 2", then "60" and "61" on lines of their own.
void Ids(CDump& dump, const char* what, const std::vector<uint32_t>& ids) {
    dump.Line(what, ids.size());
    for (uint32_t id : ids) dump.Line(id);
}

void Attacks(CDump& dump, const CResAttackManager& attacks) {
    dump.Line("attacks", attacks.GetVersion());
    for (const CGtAttack& a : attacks.GetAttacks()) {
        dump.Line("attack", a.GetFightDuration(), a.GetWeaponType(), a.GetSubType(), a.GetRange(0), a.GetRange(1),
                  a.GetProcSpell(), a.GetProcChance(), a.GetProcSpellPowerFactor(), a.GetRodSpell(),
                  a.GetRodSpellPower(), a.GetRightHanded());
        // Damage lines follow the attack they belong to, in stored order; their place in the text
        // is their only link to it.
        for (const auto& d : a.GetDamage()) dump.Line("damage", d.type, d.amount1, d.amount2);
    }
}

void Costs(CDump& dump, const CResCostList& costs) {
    for (const SResCost& c : costs.GetEntries()) dump.Line("cost", c.kind, c.amount);
}

// The two id lists get different labels, so an id that is read into the wrong list changes the
// text.
void Requirements(CDump& dump, const CResRequirements& r) {
    for (uint16_t id : r.GetRequiredBuildings()) dump.Line("needs building", id);
    for (uint16_t id : r.GetRequiredIds()) dump.Line("needs id", id);
}

// Callers pass the record itself, since the records can be used as CResLocaStrings.
void Texts(CDump& dump, const CResLocaStrings& texts) { dump.Line("texts", texts.GetName(), texts.GetDescription()); }

// The part that the three unit tables have in common. Callers write it first and add the lines of
// their own type after it.
void UnitBase(CDump& dump, const CResUnitBase& u) {
    dump.Line("unit", u.GetNumber(), u.GetKind(), u.GetHealth(), u.GetMana(), u.GetArmor(), u.GetScale(), u.GetRace(),
              u.GetFlags(), u.GetHeight(), u.GetSizeClass(), u.GetRadius(), u.GetAngle(), u.GetWord(), u.GetFaction(),
              u.GetAnimationSet(), u.GetSoundSet(), u.GetEditorName(), u.GetString4(), u.GetEditorGroup(),
              u.GetEditorSubgroup(), u.GetString7());
    Models(dump, u.GetModelList());
    Spells(dump, u.GetSpellManager());
    Ids(dump, "abilities", u.GetAbilities().GetIds());
    Texts(dump, u);
}

void BuildingBase(CDump& dump, const CResBuildingBase& b) {
    dump.Line("building", b.GetID(), b.GetEntityByte(), b.GetHealth(), b.GetArmor(), b.GetWord1(), b.GetWord2(),
              b.GetHealthBarScale(), b.GetSelectionRadius(), b.GetByte1(), b.GetEditorName(), b.GetString2(),
              b.GetEditorGroup(), b.GetEditorSubgroup());
    Models(dump, b.GetModelList());
    Spells(dump, b.GetSpellManager());
    Ids(dump, "abilities", b.GetAbilities().GetIds());
    Texts(dump, b);
}

// The table order below is part of the checksum, and so is the order in which each getter hands
// out its entries, which therefore has to be the same on every run. Most loops leave the map key
// out because the record writes its own number.
std::string DumpDatabase(const CResMain& db) {
    CDump dump;
    for (const auto& [id, u] : db.GetUnitsRTS()) {
        UnitBase(dump, u);
        // The projectile start goes out as three floats, because Put has no form for a vector
        // type.
        dump.Line("rts", u.GetSlotWeight(), u.GetProductionTime(), u.GetProjectileStart().x, u.GetProjectileStart().y,
                  u.GetProjectileStart().z, u.GetByte1(), u.GetByte2());
        Attacks(dump, u.GetAttacks());
        Costs(dump, u.GetCosts());
        Requirements(dump, u.GetRequirements());
    }
    for (const auto& [id, u] : db.GetUnitsNPC()) {
        UnitBase(dump, u);
        dump.Line("npc", u.GetProjectileStart().x, u.GetProjectileStart().y, u.GetProjectileStart().z);
        Attacks(dump, u.GetAttacks());
    }
    for (const auto& [id, u] : db.GetUnitsHero()) {
        UnitBase(dump, u);
        dump.Line("hero", u.GetHead(), u.GetSkillPoints(), u.IsCompanion(), u.GetCompanion(), u.GetNPCTag(),
                  u.GetName());
        for (const SResStartItem& s : u.GetStartItems().GetEntries())
            dump.Line("start item", s.slot, s.item, s.generic.GetID(), s.generic.GetPrefix(), s.generic.GetSuffix(),
                      s.generic.GetLevel());
        for (const auto& [key, value] : u.GetKeyMap()) dump.Line("key", key, value.first, value.second);
        // The nested map is flattened: the outer spell is repeated on every line, and a spell with
        // an empty inner map writes nothing.
        for (const auto& [spell, map] : u.GetPetSpells())
            for (const auto& [k, v] : map) dump.Line("pet spell", spell, k, v);
    }
    for (const auto& [id, b] : db.GetBuildingsRTS()) {
        BuildingBase(dump, b);
        dump.Line("rts", b.GetFaction(), b.GetBuildTotal(), b.GetRTSByte1(), b.GetRTSByte2(), b.GetWarriorLimit(),
                  b.GetString());
        Requirements(dump, b.GetRequirements());
        Costs(dump, b.GetCosts());
        Ids(dump, "producible", b.GetProducibleUnits().GetIds());
        // Upgrades are written inside their building, each with its own lists straight after its
        // line, so the text keeps the nesting without any indentation.
        for (const CResBuildingUpgrade& u : b.GetUpgrades()) {
            dump.Line("upgrade", u.GetID(), u.GetBuilding(), u.GetHealthBonus(), u.GetArmorBonus(), u.GetWord1(),
                      u.GetWarriorLimit(), u.GetByte1(), u.GetByte2(), u.GetString1(), u.GetString2(),
                      u.GetString3());
            Ids(dump, "abilities", u.GetAbilities().GetIds());
            Requirements(dump, u.GetRequirements());
            Costs(dump, u.GetCosts());
            Models(dump, u.GetModelList());
            Models(dump, u.GetWorkModelList());
            Spells(dump, u.GetSpellManager());
        }
    }
    // The item set is not a field of the equipment record. It is 0 after the record alone is read
    // and gets its value from the set table, so this line also covers that link.
    for (const auto& [id, i] : db.GetItemsEquipment()) {
        dump.Line("equipment", i.GetID(), i.GetItemType(), i.GetStat1(), i.GetStat2(), i.GetStat3(), i.GetWord1(),
                  i.GetLevel(), i.GetWord2(), i.GetValue1(), i.GetValue2(), i.GetFlags(), i.GetString1(),
                  i.GetEditorName(), i.GetEditorGroup(), i.GetEditorSubgroup(), i.GetItemSet());
        Ids(dump, "abilities", i.GetAbilities().GetIds());
        Attacks(dump, i.GetAttacks());
        Models(dump, i.GetModelList());
        Ids(dump, "ids", i.GetIds().GetIds());
        Texts(dump, i);
    }
    for (const auto& [id, i] : db.GetItemsGenericBase()) {
        dump.Line("generic base", i.GetID(), i.GetItemClass(), i.GetKind(), i.GetStat1PerLevel(), i.GetStat2PerLevel(),
                  i.GetStat3PerLevel(), i.GetStartLevel(), i.GetWord2(), i.GetValue1Base(), i.GetValue2Base(),
                  i.GetPercent(), i.GetMinLevel(), i.GetWeight(), i.GetFlags(), i.GetString1(), i.GetEditorName(),
                  i.GetEditorGroup(), i.GetEditorSubgroup(), i.GetRootBit(), i.GetTextSelector1(),
                  i.GetTextSelector2(), i.GetName());
        Attacks(dump, i.GetAttacks());
        Models(dump, i.GetModelList());
        Ids(dump, "ids", i.GetIds().GetIds());
    }
    for (const auto& [id, p] : db.GetItemsGenericPrefix()) {
        dump.Line("prefix", p.GetID(), p.GetStat1Bonus(), p.GetStat2Bonus(), p.GetStat3Bonus(), p.GetDamageBonus(),
                  p.GetSpeedBonus(), p.GetQuality(), p.GetWeight(), p.GetFlags(), p.GetEditorName(), p.GetRootBit());
        // The kinds are kept as a set, so they come out ascending and without duplicates, whatever
        // their order in the record.
        for (uint32_t kind : p.GetKinds()) dump.Line("kind", kind);
    }
    for (const auto& [id, s] : db.GetItemsGenericSuffix()) {
        dump.Line("suffix", s.GetID(), s.GetQuality(), s.GetProcSpell(), s.GetProcChance(), s.GetProcPowerPerLevel(),
                  s.GetRodSpell(), s.GetRodPowerPerLevel(), s.GetWeight(), s.GetFlags(), s.GetEditorName(),
                  s.GetRootBit());
        for (uint32_t kind : s.GetKinds()) dump.Line("kind", kind);
        for (const auto& d : s.GetDamage()) dump.Line("damage", d.type, d.amount1, d.amount2);
        Ids(dump, "abilities", s.GetAbilities().GetIds());
        Texts(dump, s);
    }
    for (const auto& [id, m] : db.GetItemsMisc()) {
        dump.Line("misc", m.GetID(), m.GetMiscKind(), m.GetValue1(), m.GetValue2(), m.GetString1(), m.GetEditorName(),
                  m.GetEditorGroup(), m.GetEditorSubgroup());
        Texts(dump, m);
    }
    for (const auto& [id, s] : db.GetSpells()) {
        dump.Line("spell", s.GetID(), s.GetTargetSide(), s.GetFlags1(), s.GetFlags2(), s.GetByte2(), s.GetOrderValue(),
                  s.GetByte3(), s.GetWord2(), s.GetByte4(), s.GetString(), s.GetEffectName(0), s.GetEffectName(1));
        for (const auto& [kind, p] : s.GetParameters()) dump.Line("parameter", kind, p.value, p.mode);
        Ids(dump, "ids", s.GetIds().GetIds());
        Texts(dump, s);
    }
    for (const auto& [id, s] : db.GetSkills()) {
        dump.Line("skill", s.GetID(), s.GetRequiredSkill(), s.GetBonus1(), s.GetBonus2(), s.GetBonus3(),
                  s.GetSkillsRequired(), s.GetString1(), s.GetString2());
        Ids(dump, "abilities", s.GetAbilities().GetIds());
        Spells(dump, s.GetSpellManager());
        Texts(dump, s);
    }
    for (const auto& [id, a] : db.GetAbilities()) {
        dump.Line("ability", a.GetID(), a.GetByte(), a.GetString1(), a.GetString2());
        Texts(dump, a);
    }
    for (const auto& [id, o] : db.GetObjects()) {
        dump.Line("object", o.GetID(), o.GetFlags(), o.GetByte1(), o.GetEditorName(), o.GetString2(),
                  o.GetEditorGroup(), o.GetEditorSubgroup());
        Models(dump, o.GetModelList());
        Texts(dump, o);
    }
    for (const auto& [id, r] : db.GetResources()) {
        dump.Line("resource", r.GetID(), r.GetKind(), r.GetAmount(), r.GetHeight(), r.GetRadius(), r.GetEditorName(),
                  r.GetString2(), r.GetEditorGroup(), r.GetEditorSubgroup());
        Models(dump, r.GetModelList());
        Texts(dump, r);
    }
    for (const auto& [id, q] : db.GetQuests()) {
        dump.Line("quest", q.GetID(), q.GetWord1(), q.GetWord2(), q.GetByte1(), q.GetExperience(), q.GetCoins(),
                  q.GetByte2(), q.GetString(), q.GetTag(), q.GetText1(), q.GetText2(), q.GetText3());
        for (const auto& e : q.GetList1()) dump.Line("entry", e.word, e.half);
        for (const auto& r : q.GetRewardItems()) dump.Line("reward", r.item, r.level, r.requiredId);
        for (const auto& r : q.GetMiscRewards()) dump.Line("misc reward", r.item, r.count);
        for (const auto& [a, b] : q.GetStringPairs()) dump.Line("pair", a, b);
        // The map key is an object, so its number and kind are written in its place.
        for (const auto& [unit, n] : q.GetUnitMap()) dump.Line("unit", unit.GetNumber(), unit.GetKind(), n);
    }
    // For this table and the next the key is written too, since the value alone does not show it.
    for (const auto& [tag, id] : db.GetQuestTags()) dump.Line("quest tag", tag, id);
    for (const auto& [id, x] : db.GetXPTable()) dump.Line("xp", id, x.level, x.experience);
    return dump.Text();
}

// The length is cut to 32 bits, which is ample for a text of some 261 thousand characters.
uint32_t Crc(const std::string& text) {
    CBaseChecksum32 crc;
    crc.Write(text.data(), uint32_t(text.size()));
    return crc.GetRegister();
}
}  // namespace

TEST(ResDatabaseDump, EveryRecordReadsAsFirstBuilt) {
    TestTempDir dir;
    const uint32_t records = TestResWriteShippedSizeDatabase(dir, 60);
    TestScopedHome home(dir.Path());
    // Drops an instance that an earlier test in the same process may have left, so that the
    // database is built anew under the home directory set above.
    CResMain::DestroyTheInstance();
    CFsFileSystem::GetInstance();
    const std::string text = DumpDatabase(CResMain::GetInstance());
    // The text is a copy of its own and outlives the instance. Destroying it here keeps this
    // database from reaching later tests.
    CResMain::DestroyTheInstance();

    // Tells a changed generator from a changed reader: if this count is off, the input differs and
    // the two checks below say nothing about the readers.
    EXPECT_EQ(records, 910u);
    EXPECT_EQ(text.size(), 261213u);
    // A checksum cannot show where the texts part, so a failure prints the first 3000 characters
    // for comparison with a dump from a good build.
    EXPECT_EQ(Crc(text), 4129633049u) << text.substr(0, 3000);
}
