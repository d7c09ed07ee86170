/*
 * Computes a generic item's stats, values, abilities and attacks on demand from its base, prefix
 * and suffix records and its level, and reads, writes and dumps the four stored fields. Each query
 * fetches its records from the CResMain singleton and caches nothing here. Stat and Value hold the
 * rounding shared by the getters of those names; GetAttacks applies its own.
 */
#include "ResGenericItemID.h"

#include <algorithm>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GtAttack.h"
#include "ResMain.h"
#include "ResTrunc.h"

// Game-data arithmetic: double intermediates, the data's constants as the single-precision values the game
// uses, results rounded to their field's type when stored.
namespace {
// The widened float differs slightly from the double 0.00025, which can tip a truncated result.
constexpr double kValueFactor = double(0.00025f);

// Row 0 serves table 1 and row 1 table 2; the index is the level. Entries 0 and 31 are 0, so those
// levels give a value of 0.
constexpr uint16_t kLevelTables[2][32] = {
    {0,  10,  12,  14,  16,  18,  21,  24,  27,  30,  33,   37,   42,   48,   56,   70,
     90, 110, 135, 165, 200, 250, 330, 450, 600, 800, 1050, 1400, 1850, 2400, 3000, 0},
    {0,   20,  24,  28,  33,  40,   50,   60,   70,   80,   85,   100,   115,   135,   165,   200,
     250, 330, 430, 570, 750, 1000, 1300, 1800, 2600, 5000, 7000, 10000, 14000, 19000, 25000, 0},
};

// Adds a per-cent bonus and rounds half up by truncating after + 0.5: bonus 10 on amount 50 gives
// 55 + 0.5, stored as 55.
uint16_t Stat(float bonus, double amount) {
    return uint16_t(ResTrunc((double(bonus) * kResHundredth + 1.0) * amount + 0.5));
}

// The integer division comes first and drops the remainder: at level 11 table 1 gives 37 / 10 = 3,
// and a base of 20 makes m 60. Two qualities of 100 give q = 10000 and a factor of about 2.75, so
// 165; with a zero quality the factor is about 0.25, so 15.
uint32_t Value(uint16_t tableEntry, uint32_t divisor, uint32_t valueBase, float prefixQuality,
               float suffixQuality) {
    const uint32_t m = tableEntry / divisor * valueBase;
    const double q = double(std::min(prefixQuality, 100.0f)) * double(std::min(suffixQuality, 100.0f));
    return uint32_t(ResTrunc(double(m) * ((q + 1000.0) * kValueFactor)));
}
}  // namespace

void CResGenericItemID::Load(CBaseStreamInput& in) {
    // Read into a temporary so that a stream error leaves this item unchanged.
    CResGenericItemID read;
    in >> read.m_ID >> read.m_Prefix >> read.m_Suffix >> read.m_Level;
    *this = read;
}

void CResGenericItemID::Save(CBaseStreamOutput& out) const {
    out << m_ID << m_Prefix << m_Suffix << m_Level;
}

void CResGenericItemID::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CResGenericItemID #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    out << "ID: " << unsigned(m_ID) << "\n";
    out << "Prefix: " << unsigned(m_Prefix) << "\n";
    out << "Suffix: " << unsigned(m_Suffix) << "\n";
    out << "Level: " << unsigned(m_Level) << "\n";
    out << "# \\CResGenericItemID #\n";
}

uint16_t CResGenericItemID::LevelTable(int table, uint16_t level) {
    return kLevelTables[table == 2 ? 1 : 0][level > 31 ? 0 : level];
}

uint16_t CResGenericItemID::GetStat1() const {
    const CResMain& db = CResMain::GetInstance();
    const CResItemGenericBase& base = db.ItemGenericBaseGet(m_ID);
    const int32_t percent = CResMain::LevelPercent(m_Level, base.GetPercent(), 100);
    const float bonus = db.ItemGenericPrefixGet(m_Prefix).GetStat1Bonus();
    // The level percentage scales the amount before the prefix bonus: 150 per cent of 2 per level
    // at level 10 is 30.
    return Stat(bonus, double(percent) * (double(base.GetStat1PerLevel()) * m_Level) * kResHundredth);
}

uint16_t CResGenericItemID::GetStat2() const {
    const CResMain& db = CResMain::GetInstance();
    const float perLevel = db.ItemGenericBaseGet(m_ID).GetStat2PerLevel();
    return Stat(db.ItemGenericPrefixGet(m_Prefix).GetStat2Bonus(), double(perLevel) * m_Level);
}

uint16_t CResGenericItemID::GetStat3() const {
    const CResMain& db = CResMain::GetInstance();
    const float perLevel = db.ItemGenericBaseGet(m_ID).GetStat3PerLevel();
    return Stat(db.ItemGenericPrefixGet(m_Prefix).GetStat3Bonus(), double(perLevel) * m_Level);
}

uint32_t CResGenericItemID::GetValue1() const {
    const CResMain& db = CResMain::GetInstance();
    const uint32_t valueBase = db.ItemGenericBaseGet(m_ID).GetValue1Base();
    const float prefixQuality = db.ItemGenericPrefixGet(m_Prefix).GetQuality();
    const float suffixQuality = db.ItemGenericSuffixGet(m_Suffix).GetQuality();
    return Value(LevelTable(1, m_Level), 10, valueBase, prefixQuality, suffixQuality);
}

uint32_t CResGenericItemID::GetValue2() const {
    const CResMain& db = CResMain::GetInstance();
    const uint32_t valueBase = db.ItemGenericBaseGet(m_ID).GetValue2Base();
    const float prefixQuality = db.ItemGenericPrefixGet(m_Prefix).GetQuality();
    const float suffixQuality = db.ItemGenericSuffixGet(m_Suffix).GetQuality();
    return Value(LevelTable(2, m_Level), 20, valueBase, prefixQuality, suffixQuality);
}

const CResAbilityList& CResGenericItemID::GetAbilities() const {
    const CResMain& db = CResMain::GetInstance();
    // An item may have no suffix, and the getter would report an ID without a record.
    return db.ItemGenericSuffixExists(m_Suffix) ? db.ItemGenericSuffixGet(m_Suffix).GetAbilities()
                                                : CResAbilityList::Empty();
}

const CResIdList& CResGenericItemID::GetIds() const {
    const CResMain& db = CResMain::GetInstance();
    return db.ItemGenericBaseExists(m_ID) ? db.ItemGenericBaseGet(m_ID).GetIds() : CResIdList::Empty();
}

std::vector<CGtAttack> CResGenericItemID::GetAttacks() const {
    const CResMain& db = CResMain::GetInstance();
    const CResItemGenericBase& base = db.ItemGenericBaseGet(m_ID);
    // A copy: the changes below must not reach the database record.
    std::vector<CGtAttack> attacks = base.GetAttacks().GetAttacks();
    const CResItemGenericSuffix& suffix = db.ItemGenericSuffixGet(m_Suffix);
    // The prefix counts only for a complete item; an item without one is not looked up for it.
    const CResItemGenericPrefix* prefix = IsComplete() ? &db.ItemGenericPrefixGet(m_Prefix) : nullptr;

    if (!attacks.empty()) {
        CGtAttack& first = attacks.front();
        std::vector<CGtAttack::SDamage>& damage = first.GetDamage();
        // Placed before the base's damage, and ahead of the loops below so that it is scaled by
        // level too.
        damage.insert(damage.begin(), suffix.GetDamage().begin(), suffix.GetDamage().end());
        // A bonus of 20 turns a duration of 2000 into about 1600 before RoundToHundred. With no
        // bonus the base duration stays as it is, unrounded.
        if (prefix && prefix->GetSpeedBonus() != 0.0f) {
            const double duration =
                (100.0 - double(prefix->GetSpeedBonus())) * double(first.GetFightDuration()) * kResHundredth;
            first.SetFightDuration(CGtAttack::RoundToHundred(uint32_t(ResTrunc(duration))));
        }
        // These overwrite the base attack's own proc and rod settings, even when the suffix holds
        // defaults.
        first.SetProcSpell(suffix.GetProcSpell());
        first.SetProcChance(suffix.GetProcChance());
        first.SetProcSpellPowerFactor(float(double(suffix.GetProcPowerPerLevel()) * m_Level));
        first.SetRodSpell(suffix.GetRodSpell());
        first.SetRodSpellPower(float(double(suffix.GetRodPowerPerLevel()) * m_Level));
    }

    const double factor = CResMain::LevelFactor(base.GetStartLevel(), m_Level, base.GetPercent());
    const bool damageBonus = prefix && prefix->GetDamageBonus() != 0.0f;
    const double bonusFactor = damageBonus ? (double(prefix->GetDamageBonus()) + 100.0) * kResHundredth : 1.0;
    for (CGtAttack& attack : attacks) {
        for (CGtAttack::SDamage& entry : attack.GetDamage()) {
            // Rounded to a whole number before the bonus, not after: factor 1, level 10 and amount
            // 2.5 give 25, and a damage bonus of 10 then about 27.5.
            for (float* amount : {&entry.amount1, &entry.amount2}) {
                const uint16_t scaled =
                    uint16_t(ResTrunc(factor * (double(m_Level) * double(*amount)) + 0.5));
                *amount = damageBonus ? float(double(scaled) * bonusFactor) : float(scaled);
            }
        }
    }
    return attacks;
}
