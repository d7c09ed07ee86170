/*
 * Fills the ability parameter tables from one XML file per data root and answers lookups by
 * ability id. Load walks kKinds; each row names the elements to search for, the table to fill and
 * the function that turns an element's attributes into a record. Those functions pack floats, ids
 * and 16-bit halves into the record's two raw words, so the kind must be known to read a record
 * back. A function that answers false drops its element.
 */
#include "ResAbilityParameterTables.h"

#include <stdexcept>
#include <vector>

#include "BaseStreamException.h"
#include "BaseStringConversion.h"
#include "FsFileSystem.h"
#include "ResTrunc.h"
#include "XmlFile.h"

namespace {
using CNameTable = std::map<std::string, uint8_t>;

// A name's value is its position in the list, so "HEALTH" is 0 and "FIRE" 1 in the bonus types.
// Inserting a name in the middle renumbers all that follow; new names belong at the end. The
// counter is one byte, enough for 256 names.
CNameTable MakeNameTable(std::initializer_list<const char*> names) {
    CNameTable table;
    uint8_t value = 0;
    for (const char* name : names) table.emplace(name, value++);
    return table;
}

// Matched as written: the file must use upper case.
const CNameTable& TargetClasses() {
    static const CNameTable table =
        MakeNameTable({"BUILDING",  "RIDING", "FLYING",   "UNDEAD", "DEMON", "BEAST",  "ANIMAL",
                       "ELEMENTAL", "HUMAN",  "ELF",      "DWARF",  "ORC",   "TROLL",  "BARBARIAN",
                       "DARKELF",   "SHADOW", "GARGOYLE", "MALAR",  "BLADE", "DEMONIC"});
    return table;
}

// Matched after upper-casing.
const CNameTable& BonusTypes() {
    static const CNameTable table = MakeNameTable({"HEALTH", "FIRE", "ICE", "MENTAL", "BLACK", "MELEE",
                                                   "RANGED", "BLOOD", "RECAST", "ARMORPIERCE", "ALL"});
    return table;
}

// Numbered apart from the bonus types: "FIRE" is 0 here but 1 there, and "MELEE" 4 against 5. A
// type value means nothing without its kind.
const CNameTable& ResistanceTypes() {
    static const CNameTable table =
        MakeNameTable({"FIRE", "ICE", "MENTAL", "BLACK", "MELEE", "PROJECTILE", "BLOOD"});
    return table;
}

uint32_t FloatBits(double value) {
    return std::bit_cast<uint32_t>(float(value));
}
// Halves(300, 5) gives 5 × 65536 + 300 = 327980. The cast to 16 bits first keeps a negative low
// value from spilling into the high half: -1 becomes 0xFFFF.
uint32_t Halves(int low, int high) {
    return uint32_t(uint16_t(low)) | uint32_t(uint16_t(high)) << 16;
}

// The attributes of one parameter element; every getter answers false for a missing or empty attribute.
class CReader {
public:
    explicit CReader(const CXmlNodeHandle& node) : m_Node(node) {}
    bool Int(const char* name, int& out) const { return m_Node.GetAttributeInt(name, out); }
    bool Float(const char* name, float& out) const { return m_Node.GetAttributeFloat(name, out); }
    bool Name(const char* name, const CNameTable& table, bool upper, uint8_t& out) const {
        std::string text;
        if (!m_Node.GetAttributeString(name, text)) return false;
        auto it = table.find(upper ? ToUpper(text) : text);
        // An unknown name counts like a missing attribute and leaves `out` untouched.
        if (it == table.end()) return false;
        out = it->second;
        return true;
    }
    bool String(const char* name, std::string& out) const { return m_Node.GetAttributeString(name, out); }

private:
    // Only a reference, so the node must outlive the reader. Load makes a new reader for each
    // element, inside the node's scope.
    const CXmlNodeHandle& m_Node;
};

// Reads the attributes beside "abilityid" into a zeroed record; false skips the element.
using FRead = bool (*)(const CReader&, CResAbilityParameter&);

// A "value" of 25 is stored as about 0.25.
bool ReadScaled(const CReader& r, CResAbilityParameter& p) {
    float value = 0;
    if (!r.Float("value", value)) return false;
    p.value1 = FloatBits(double(value) * kResHundredth);
    return true;
}

// Turns a percentage change into a factor: 25 gives about 1.25, 0 gives exactly 1 and -100 about
// 0.
bool ReadOnePlusScaled(const CReader& r, CResAbilityParameter& p) {
    float value = 0;
    if (!r.Float("value", value)) return false;
    p.value1 = FloatBits(1.0 + double(value) * kResHundredth);
    return true;
}

// The id goes into value2, which leaves value1 free for the halves that ReadAura adds.
bool ReadSpell(const CReader& r, CResAbilityParameter& p) {
    int spell = 0;
    if (!r.Int("spellid", spell)) return false;
    p.value2 = uint32_t(spell);
    return true;
}

bool ReadTargets(const CReader& r, CResAbilityParameter& p) {
    int targets = 0;
    if (!r.Int("targets", targets)) return false;
    p.value1 = Halves(targets, 0);
    return true;
}

bool ReadRegeneration(const CReader& r, CResAbilityParameter& p) {
    float mana = 0, health = 0;
    if (!r.Float("ManaValue", mana) || !r.Float("HealthValue", health)) return false;
    p.value1 = FloatBits(double(mana) * kResHundredth);
    p.value2 = FloatBits(double(health) * kResHundredth);
    return true;
}

// The record may already hold its value when the type name fails. That does no harm, since Load
// stores a record only on true.
bool ReadDamageGain(const CReader& r, CResAbilityParameter& p) {
    return ReadOnePlusScaled(r, p) && r.Name("DamagegainType", TargetClasses(), false, p.type);
}

bool ReadEffectBonus(const CReader& r, CResAbilityParameter& p) {
    return ReadScaled(r, p) && r.Name("BonusType", BonusTypes(), true, p.type);
}

bool ReadResistance(const CReader& r, CResAbilityParameter& p) {
    return ReadScaled(r, p) && r.Name("ResistanceType", ResistanceTypes(), true, p.type);
}

bool ReadAura(const CReader& r, CResAbilityParameter& p) {
    int recast = 0, range = 0;
    if (!r.Int("recasttime", recast) || !r.Int("range", range) || !ReadSpell(r, p)) return false;
    p.value1 = Halves(recast, range);
    return true;
}

// Unlike regeneration, both values are stored unscaled. The type is compared as written, and an
// unknown one is kept as 2 instead of dropping the element, so "current" in lower case also gives
// 2.
bool ReadKillResult(const CReader& r, CResAbilityParameter& p) {
    float mana = 0, health = 0;
    std::string type;
    if (!r.Float("ManaValue", mana) || !r.Float("HealthValue", health) || !r.String("type", type))
        return false;
    p.type = type == "CURRENT" ? 0 : type == "PERMANENT" ? 1 : 2;
    p.value1 = std::bit_cast<uint32_t>(mana);
    p.value2 = std::bit_cast<uint32_t>(health);
    return true;
}

bool ReadDeathSummoning(const CReader& r, CResAbilityParameter& p) {
    int unit = 0, count = 0;
    if (!r.Int("npc_unit_id", unit) || !r.Int("count", count)) return false;
    // Unit ids above 65535 lose their upper bits: 70000 is stored as 4464.
    p.value1 = Halves(unit, count);
    return true;
}

using K = CResAbilityParameterTables;

// Ties a kind's element names to its table and read function. The skill binding has no table: its
// KIND_COUNT lies one past the last, so a null `read` must be handled before `kind` is used as an
// index.
struct SKind {
    const char* element;
    const char* parameter;
    K::EKind kind;
    FRead read;  // null: the skill binding
};

// In the order the file's kinds are read.
const SKind kKinds[] = {
    {"AbilityLifestealer", "LifestealerParameter", K::KIND_LIFESTEALER, ReadScaled},
    {"AbilityRegeneration", "RegenerationParameter", K::KIND_REGENERATION, ReadRegeneration},
    {"AbilityDamagegain", "DamagegainParameter", K::KIND_DAMAGE_GAIN, ReadDamageGain},
    {"AbilityHitback", "HitbackParameter", K::KIND_HITBACK, ReadSpell},
    {"AbilityOnFigureDie", "Parameter", K::KIND_ON_FIGURE_DIE, ReadSpell},
    {"AbilityOnBuildingCrush", "Parameter", K::KIND_ON_BUILDING_CRUSH, ReadSpell},
    {"AbilitySalvoSpell", "SalvoSpellParameter", K::KIND_SALVO_SPELL, ReadTargets},
    {"AbilityAuraSpell", "AuraSpellParameter", K::KIND_AURA_SPELL, ReadAura},
    {"AbilityPermaSpell", "PermaSpellParameter", K::KIND_PERMA_SPELL, ReadSpell},
    {"AbilityKillResult", "KillresultParameter", K::KIND_KILL_RESULT, ReadKillResult},
    {"AbilityHateModifier", "HateModfierParameter", K::KIND_HATE_MODIFIER, ReadOnePlusScaled},
    {"AbilityDeathSummoning", "DeathSummoningParameter", K::KIND_DEATH_SUMMONING, ReadDeathSummoning},
    {"AbilitySalvoProjectiles", "SalvoProjectilesParameter", K::KIND_SALVO_PROJECTILES, ReadTargets},
    {"AbilityEffectbonus", "Effectbonus", K::KIND_EFFECT_BONUS, ReadEffectBonus},
    {"AbilityResistance", "ResistanceParameter", K::KIND_RESISTANCE, ReadResistance},
    {"BindAbilityToSkill", "BindAbilityToSkillParameter", K::KIND_COUNT, nullptr},
};
}  // namespace

// The root is joined to the file name as it stands, so it must end with its own separator. Nothing
// is cleared first, which lets records of earlier roots remain.
void CResAbilityParameterTables::Load(const std::string& root) {
    const std::string path = root + "AbilityParameters.xml";
    if (!CFsFileSystem::GetInstance().FileExists(path)) return;
    try {
        CXmlFile file(path);
        if (!file.IsLoaded()) return;
        CXmlNodeHandle parameters(file);
        if (!parameters.Find("parameters")) return;
        for (const SKind& kind : kKinds) {
            // Both searches run depth first and on into later siblings: a kind element without parameter
            // elements lends the next kind's elements to this kind.
            CXmlNodeHandle node(parameters);
            if (!node.Find(kind.element) || !node.Find(kind.parameter)) continue;
            do {
                // In a do-while loop, continue jumps to the condition, so a skipped node still
                // moves on to the next sibling.
                if (node.IsComment()) continue;
                const CReader reader(node);
                int ability = 0;
                if (!reader.Int("abilityid", ability)) continue;
                if (!kind.read) {
                    int skill = 0;
                    // Assigning through the index lets the last of several elements with the same
                    // ability id win, here and in the tables below.
                    if (reader.Int("skillid", skill)) m_SkillBindings[ability] = uint32_t(skill);
                    continue;
                }
                // A new record for each element, so fields its kind does not set are 0 and not
                // left over from the previous element.
                CResAbilityParameter parameter;
                if (kind.read(reader, parameter)) m_Tables[kind.kind][ability] = parameter;
            } while (node.ToNextSibling());
        }
    } catch (const std::runtime_error& e) {
        BaseRethrowInFile(path, e);
    }
}

// `kind` must be below KIND_COUNT, as the array index is not checked.
bool CResAbilityParameterTables::Get(EKind kind, int32_t ability, CResAbilityParameter& out) const {
    auto it = m_Tables[kind].find(ability);
    if (it == m_Tables[kind].end()) return false;
    out = it->second;
    return true;
}

// A binding to skill 0 gives the same answer as no binding; GetSkillBindings tells them apart.
uint32_t CResAbilityParameterTables::GetBoundSkill(int32_t ability) const {
    auto it = m_SkillBindings.find(ability);
    return it != m_SkillBindings.end() ? it->second : 0;
}
