/*
 * Checks what CGtAttack saves, feeds to a checksum, compares and dumps. SampleAttack fills a
 * format record, FmtBlob turns it into bytes, and Read loads those into an attack; Saved and CrcOf
 * then lead back to bytes or a checksum value. The expected bytes thus come from the format writer
 * and not from the class under test.
 */
#include <gtest/gtest.h>

#include <string>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStreamTextOutput.h"
#include "FmtResRecords.h"
#include "GtAttack.h"
#include "ResTestStream.h"

namespace {
FmtAttack SampleAttack(uint8_t version, uint32_t fightDuration) {
    FmtAttack a;
    a.version = version;
    a.fightDuration = fightDuration;
    a.weaponType = 'A';
    a.byte2 = 6;
    // The floats used here have exact binary forms, so they survive the round trip bit for bit and
    // print as short decimals in the dump.
    a.range0 = 0.5f;
    a.range1 = 12.0f;
    a.procSpell = 301;
    a.procChance = 25;
    a.procFactor = 1.25f;
    // Filled for version 2 alone. A version 1 sample whose version is changed to 2 afterwards
    // therefore holds the zeros that saving must write.
    a.rodSpell = version == 2 ? 44 : 0;
    a.rodPower = version == 2 ? 3.5f : 0.0f;
    a.rightHanded = 0xFFFFFFFFu;
    a.damage = {{3, 7.0f, 9.5f}, {1, 2.0f, 4.0f}};
    return a;
}

CGtAttack Read(const std::string& blob) {
    auto in = ResTestStream(blob);
    CGtAttack attack;
    attack.Load(in);
    // Fails when the loader leaves bytes unread, which would point to a field of the wrong size.
    EXPECT_TRUE(in.IsEof());
    return attack;
}

std::string Saved(const CGtAttack& attack) {
    CBaseMemoryStreamOutput out;
    attack.Save(out);
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

uint32_t CrcOf(const CGtAttack& attack) {
    CBaseChecksum32 crc;
    attack.Crc(crc);
    return crc.GetRegister();
}
}  // namespace

TEST(GtAttackSave, SavesVersion2AndReadsBackRounded) {
    const CGtAttack v1 = Read(FmtBlob(SampleAttack(1, 1249)));
    ASSERT_EQ(v1.GetFightDuration(), 1249u);
    const std::string bytes = Saved(v1);
    FmtAttack expected = SampleAttack(1, 1249);
    expected.version = 2;  // version 1 has no rod spell: it saves zeros there
    EXPECT_EQ(bytes, FmtBlob(expected));

    const CGtAttack back = Read(bytes);
    // The version 1 record loaded 1249 unchanged, but the version 2 bytes load as 1200. The
    // multiple of 100 used further down, 1300, passes through without loss.
    EXPECT_EQ(back.GetFightDuration(), 1200u);
    EXPECT_EQ(back.GetSubType(), 6);
    EXPECT_EQ(back.GetDamage(), v1.GetDamage());

    const CGtAttack v2 = Read(FmtBlob(SampleAttack(2, 1300)));
    EXPECT_EQ(Saved(v2), FmtBlob(SampleAttack(2, 1300)));
}

TEST(GtAttackSave, ChecksumFeedsTheSavedBytesWithoutVersion) {
    const CGtAttack attack = Read(FmtBlob(SampleAttack(2, 800)));
    const std::string bytes = Saved(attack);
    // Skips the leading version byte, so the checksum covers the remaining size - 1 bytes,
    // starting from register 0.
    EXPECT_EQ(CrcOf(attack), CBaseChecksum32::Update(0, bytes.data() + 1, uint32_t(bytes.size() - 1)));
    EXPECT_EQ(CrcOf(CGtAttack()), CBaseChecksum32::Update(0, std::string(39, '\0').data(), 39));
}

TEST(GtAttackSave, EqualityComparesEveryFieldButTheDamage) {
    const CGtAttack base = Read(FmtBlob(SampleAttack(2, 500)));
    CGtAttack same = base;
    // Damage takes no part in operator==, so two attacks with different damage lists still count
    // as equal. Code that cares has to compare GetDamage as well.
    same.GetDamage().clear();
    EXPECT_TRUE(base == same);
    EXPECT_TRUE(base == base);

    // An entry changes one field to a value other than the sample's, so the index printed on
    // failure tells which field the comparison missed. A field added to operator== needs an entry
    // here too.
    void (*changes[])(CGtAttack&) = {
        [](CGtAttack& a) { a.SetFightDuration(600); }, [](CGtAttack& a) { a.SetWeaponType(2); },
        [](CGtAttack& a) { a.SetSubType(7); },         [](CGtAttack& a) { a.SetRange(0, 0.25f); },
        [](CGtAttack& a) { a.SetRange(1, 11.0f); },    [](CGtAttack& a) { a.SetProcSpell(1); },
        [](CGtAttack& a) { a.SetProcChance(1); },      [](CGtAttack& a) { a.SetProcSpellPowerFactor(1.0f); },
        [](CGtAttack& a) { a.SetRodSpell(1); },        [](CGtAttack& a) { a.SetRodSpellPower(1.0f); },
        [](CGtAttack& a) { a.SetRightHanded(0); },
    };
    int index = 0;
    for (auto change : changes) {
        // Starts from a fresh copy, or an earlier change would hide a field that is not compared.
        CGtAttack other = base;
        change(other);
        EXPECT_FALSE(base == other) << index;
        ++index;
    }
}

TEST(GtAttackSave, DumpWritesTheChecksumBeforeTheFirstLabel) {
    const CGtAttack attack = Read(FmtBlob(SampleAttack(2, 1000)));
    CBaseStringTextOutput out;
    attack.DebugDump(out);
    // The checksum is written without a line break, so its digits run straight into
    // "FightDuration". RightHanded holds 0xFFFFFFFF and is printed as signed, hence -1. The sub
    // type has no line of its own.
    EXPECT_EQ(out.GetText(), " # CGtAttack #\n" + std::to_string(CrcOf(attack)) +
                                 "FightDuration: 1000\n"
                                 "WeaponType: A\n"
                                 "Range: 0.5, 12\n"
                                 "ProcSpell: 301\n"
                                 "ProcChance: 25\n"
                                 "ProcSpellPowerFactor: 1.25\n"
                                 "RodSpell: 44\n"
                                 "RodSpellPower: 3.5\n"
                                 "RightHanded: -1\n"
                                 "AttackDamageCount: 2\n"
                                 "Damage: 3: 7, 9.5\n"
                                 "Damage: 1: 2, 4\n"
                                 " # \\CGtAttack #\n");
}

TEST(GtAttackSave, DumpOfAttackWithChecksum12) {
    // The feed is linear in its bytes (register starts at 0, never inverted): solve for the FightDuration
    // that gives the register 12 with every other field 0.
    uint32_t columns[32];
    // Because the feed is linear, the checksum of a duration is the XOR of the columns of its set
    // bits: duration 5 gives columns[0] ^ columns[2].
    for (int bit = 0; bit < 32; ++bit) {
        CGtAttack attack;
        attack.SetFightDuration(1u << bit);
        columns[bit] = CrcOf(attack);
    }
    uint32_t solution = 0, target = 12;
    uint32_t rows[32];
    uint32_t combos[32];
    // From here on rows[i] is the checksum of duration combos[i]. The swaps and XORs below are
    // applied to both arrays alike to keep that true.
    for (int bit = 0; bit < 32; ++bit) rows[bit] = columns[bit], combos[bit] = 1u << bit;
    for (int pivot = 0; pivot < 32; ++pivot) {
        int found = -1;
        for (int r = pivot; r < 32 && found < 0; ++r)
            if (rows[r] >> pivot & 1) found = r;
        // Without a row that has this bit, the columns would be dependent and some checksums could
        // not be reached through the duration.
        ASSERT_GE(found, 0);
        std::swap(rows[pivot], rows[found]);
        std::swap(combos[pivot], combos[found]);
        // Clears the pivot bit from the rows above as well as below, so in the end rows[i] is
        // exactly 1 << i and combos[i] is the duration producing it.
        for (int r = 0; r < 32; ++r)
            if (r != pivot && (rows[r] >> pivot & 1)) rows[r] ^= rows[pivot], combos[r] ^= combos[pivot];
    }
    // 12 has bits 2 and 3 set, so the solution is combos[2] ^ combos[3].
    for (int bit = 0; bit < 32; ++bit)
        if (target >> bit & 1) solution ^= combos[bit];

    CGtAttack attack;
    attack.SetFightDuration(solution);
    ASSERT_EQ(CrcOf(attack), 12u);
    CBaseStringTextOutput out;
    attack.DebugDump(out);
    // rfind with position 0 can match at the very start only, which makes this a prefix test; the
    // duration after the label is left open.
    EXPECT_EQ(out.GetText().rfind(" # CGtAttack #\n12FightDuration: ", 0), 0u) << out.GetText();
}
