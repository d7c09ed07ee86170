/*
 * Writes unit records as byte blobs with the Fmt structs, reads them back through the CResUnit
 * classes and compares the getters with the values written. The RTS, NPC, hero and avatar readers
 * take the base record first and then their own part from the same stream, so those tests join
 * FullUnitBase with a part, and ExpectFullBase checks the shared half. IsEof after construction
 * shows that the reader consumed exactly what was written. The remaining tests cover the upgrade
 * record, which has no base, two number tables and the exception texts for wrong versions and cut
 * data.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "FmtResRecords.h"
#include "ResTestStream.h"
#include "ResUnitAvatar.h"
#include "ResUnitHero.h"
#include "ResUnitNPC.h"
#include "ResUnitRTS.h"
#include "ResUnitUpgrade.h"

namespace {
// Sets non-default values so that a field that is skipped or read at the wrong width shows up.
// Only the kind varies between callers; any other value changed here needs the same change in
// ExpectFullBase.
FmtUnitBase FullUnitBase(uint32_t kind) {
    FmtUnitBase b;
    b.number = 321;
    b.kind = kind;
    b.health = 500;
    b.mana = 120;
    b.armour = 7;
    b.scale = 1.25f;
    b.race = 4;
    b.flags = 0x31;
    b.height = 3;
    b.sizeClass = 2;
    b.angle = 90;
    b.word = 0xCAFEBABEu;
    b.animationSet = "figure_hero_male";
    b.soundSet = "orc";
    b.editorName = "Orc Warrior";
    b.string4 = "four";
    b.editorGroup = "Orcs";
    b.editorSubgroup = "Melee";
    b.string7 = "seven";
    b.models = {{1, 1, 0, "units/orc", ""}};
    b.spells.entries = {{55, 2, 0}};
    // Only the 7 is expected back. The 99 still has to be read past, or whatever follows it in the
    // stream would be read out of step.
    b.abilities = {{7, 99}};
    return b;
}

// Takes the unit as CResUnitBase, so the getters are called as that class declares them, whichever
// derived unit is passed in.
void ExpectFullBase(const CResUnitBase& u, uint32_t kind) {
    EXPECT_EQ(u.GetNumber(), 321u);
    EXPECT_EQ(u.GetKind(), kind);
    EXPECT_EQ(u.GetHealth(), 500);
    EXPECT_EQ(u.GetMana(), 120);
    EXPECT_EQ(u.GetArmor(), 7);
    EXPECT_EQ(u.GetScale(), 1.25f);
    EXPECT_EQ(u.GetRace(), 4);
    EXPECT_EQ(u.GetFlags(), 0x31);
    EXPECT_EQ(u.GetHeight(), 3.0f);
    EXPECT_EQ(u.GetSizeClass(), 2);
    // No radius is written: 1.2 belongs to size class 2 in the table that
    // RadiusAndSpecialUnitTables checks.
    EXPECT_EQ(u.GetRadius(), 1.2f);
    EXPECT_EQ(u.GetAngle(), 90);
    EXPECT_EQ(u.GetWord(), 0xCAFEBABEu);
    EXPECT_EQ(u.GetAnimationSet(), "figure_hero_male");
    EXPECT_EQ(u.GetSoundSet(), "orc");
    EXPECT_EQ(u.GetEditorName(), "Orc Warrior");
    EXPECT_EQ(u.GetString4(), "four");
    EXPECT_EQ(u.GetEditorGroup(), "Orcs");
    EXPECT_EQ(u.GetEditorSubgroup(), "Melee");
    EXPECT_EQ(u.GetString7(), "seven");
    EXPECT_EQ(u.GetModelList().GetModelName(1), "units/orc");
    // The same lookup through CResBase must find the same model, so code that holds only the base
    // class still sees the unit's models.
    EXPECT_EQ(static_cast<const CResBase&>(u).GetModelList().GetModelName(1), "units/orc");
    // An ASSERT in a helper leaves only the helper. It keeps the next line from indexing an empty
    // vector, while the calling test goes on with its own checks.
    ASSERT_EQ(u.GetSpellManager().GetEntries().size(), 1u);
    EXPECT_EQ(u.GetSpellManager().GetEntries()[0].spell, 55u);
    EXPECT_EQ(u.GetAbilities().GetIds(), (std::vector<uint32_t>{7}));  // the 99 is not kept
    // Holds for heroes too: through this reference the fallback text comes back, while the hero
    // test gets the real name from the same object through CResUnitHero. The result depends on the
    // static type.
    EXPECT_EQ(u.GetName(), u"no string");
}

// Nothing goes between the two blobs, because the part must begin exactly where the base reader
// stops.
std::string Concat(const std::string& a, const std::string& b) { return a + b; }
}  // namespace

TEST(ResUnitRTS, ReadsBaseAndOwnPart) {
    FmtUnitRTSPart p;
    p.slotWeight = 3;
    p.productionTime = 2500;
    p.faction = 8;
    p.projectile[0] = 0.5f;
    p.projectile[1] = 1.75f;
    p.projectile[2] = -0.25f;
    p.byte1 = 11;
    p.byte2 = 12;
    FmtAttack a;
    // Expected back as 1400, so only whole hundreds survive reading. A multiple of 100 here would
    // not show that.
    a.fightDuration = 1449;
    p.attacks.attacks = {a};
    p.costs = {{1, 100}, {2, 50}};
    // The building 5 is listed twice and expected once, giving {5, 6}. The 40 is in the second
    // list, which IsIdRequired searches.
    p.requirements = {{5, 5, 6}, {40}};
    auto in = ResTestStream(Concat(FmtBlob(FullUnitBase(2)), FmtBlob(p)));
    const CResUnitRTS u(in);
    EXPECT_TRUE(in.IsEof());
    ExpectFullBase(u, 2);
    EXPECT_EQ(u.GetSlotWeight(), 3);
    EXPECT_EQ(u.GetProductionTime(), 2500u);
    EXPECT_EQ(u.GetFaction(), 8u);
    EXPECT_EQ(u.GetProjectileStart(), CMatVector3(0.5f, 1.75f, -0.25f));
    EXPECT_EQ(u.GetByte1(), 11);
    EXPECT_EQ(u.GetByte2(), 12);
    ASSERT_EQ(u.GetAttacks().GetAttacks().size(), 1u);
    EXPECT_EQ(u.GetAttacks().GetAttacks()[0].GetFightDuration(), 1400u);
    EXPECT_EQ(u.GetCosts().GetEntries().size(), 2u);
    EXPECT_EQ(u.GetRequirements().GetRequiredBuildings(), (std::vector<uint16_t>{5, 6}));
    EXPECT_TRUE(u.GetRequirements().IsIdRequired(40));

    const CResUnitRTS copy = u;  // deep copy
    EXPECT_EQ(copy.GetEditorName(), "Orc Warrior");
    EXPECT_EQ(copy.GetAttacks().GetAttacks()[0].GetFightDuration(), 1400u);
}

TEST(ResUnitNPC, ReadsBaseAndOwnPart) {
    FmtUnitNPCPart p;
    // With only the middle value set, a swap of components would move the 2.0 away from the second
    // place.
    p.projectile[1] = 2.0f;
    p.attacks.attacks = {FmtAttack{}, FmtAttack{}};
    auto in = ResTestStream(Concat(FmtBlob(FullUnitBase(1)), FmtBlob(p)));
    const CResUnitNPC u(in);
    EXPECT_TRUE(in.IsEof());
    ExpectFullBase(u, 1);
    // Nothing above sets a faction, so 0 is what such an NPC reports.
    EXPECT_EQ(u.GetFaction(), 0u);
    EXPECT_EQ(u.GetProjectileStart(), CMatVector3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(u.GetAttacks().GetAttacks().size(), 2u);
}

TEST(ResUnitHero, ReadsPartKeepingTheFirstOfRepeatedKeys) {
    FmtUnitHeroPart p;
    p.head = 17;
    p.skillPoints = 5;
    p.companion = 1;
    p.npcTag = "Companion_Ysra";
    p.name = u"Ysra \u00e9";
    p.startItems = {{2, 0, 10, 20, 30, 5}};
    // The first number is the key. Key 1 comes twice, and {10, 11} stays while the later {12, 13}
    // is dropped.
    p.keyMap = {{1, 10, 11}, {3, 30, 31}, {1, 12, 13}};
    // Outer key, inner key, value. The last entry repeats the pair 2 and 10, so its 5 is dropped
    // and the 1 from the first entry stays; {2, 12, 1} shares only the outer key and is added.
    p.petSpells = {{2, 10, 1}, {1, 11, 1}, {2, 12, 1}, {2, 10, 5}};
    auto in = ResTestStream(Concat(FmtBlob(FullUnitBase(3)), FmtBlob(p)));
    const CResUnitHero u(in);
    EXPECT_TRUE(in.IsEof());
    ExpectFullBase(u, 3);
    EXPECT_EQ(u.GetHead(), 17);
    EXPECT_EQ(u.GetSkillPoints(), 5);
    EXPECT_TRUE(u.IsCompanion());
    EXPECT_EQ(u.GetNPCTag(), "Companion_Ysra");
    EXPECT_EQ(u.GetName(), u"Ysra \u00e9");
    ASSERT_EQ(u.GetStartItems().GetEntries().size(), 1u);
    EXPECT_EQ(u.GetStartItems().GetEntries()[0].generic, CResGenericItemID(10, 20, 30, 5));
    EXPECT_EQ(u.GetKeyMap(), (std::map<uint32_t, std::pair<uint32_t, uint32_t>>{{1, {10, 11}}, {3, {30, 31}}}));
    EXPECT_EQ(u.GetPetSpells(),
              (std::map<uint32_t, std::map<uint32_t, uint32_t>>{{1, {{11, 1}}}, {2, {{10, 1}, {12, 1}}}}));
}

TEST(ResUnitAvatar, ReadsPartAndDefaultsToScaleOne) {
    FmtUnitAvatarPart p;
    p.word1 = 1;
    p.avatarWord = 2;
    p.byte = 3;
    p.word3 = 4;
    p.text = u"avatar";
    p.startItems = {{1, 99, 0, 0, 0, 0}, {4, 0, 1, 2, 3, 4}};
    p.ids = {8, 9};
    p.secondSpells.entries = {{70, 0, 1}};
    auto in = ResTestStream(Concat(FmtBlob(FullUnitBase(4)), FmtBlob(p)));
    const CResUnitAvatar u(in);
    EXPECT_TRUE(in.IsEof());
    ExpectFullBase(u, 4);
    EXPECT_EQ(u.GetWord1(), 1);
    EXPECT_EQ(u.GetAvatarWord(), 2);
    EXPECT_EQ(u.GetByte(), 3);
    EXPECT_EQ(u.GetWord3(), 4u);
    EXPECT_EQ(u.GetText(), u"avatar");
    EXPECT_EQ(u.GetStartItems().GetEntries().size(), 2u);
    EXPECT_EQ(u.GetIds().GetIds(), (std::vector<uint32_t>{8, 9}));
    // Spell 70 is only in the avatar part's own list; the base list holds just 55, as
    // ExpectFullBase has checked. The two managers must not be mixed up.
    EXPECT_TRUE(u.GetSecondSpellManager().HasSpell(70));

    // Without a stream the avatar starts at scale 1 and the hero at 0. The avatar read above
    // reports 1.25, so a record replaces this default.
    EXPECT_EQ(CResUnitAvatar().GetScale(), 1.0f);
    EXPECT_EQ(CResUnitHero().GetScale(), 0.0f);
    EXPECT_EQ(CResUnitRTS().GetName(), u"no string");
}

TEST(ResUnitUpgrade, ReadsEveryField) {
    FmtUnitUpgrade r;
    r.id = 12;
    r.building = 4;
    r.word1 = 5;
    r.unit = 100;
    r.targetUnit = 101;
    r.byte1 = 6;
    r.byte2 = 7;
    r.string1 = "a";
    r.string2 = "b";
    r.editorName = "Sharper blades";
    r.requirements = {{4}, {}};
    r.costs = {{1, 10}};
    // A separate list from costs: both start with resource entry 1, but with 5 here against 10
    // there, so a swap would be noticed.
    r.costsWithPartner = {{1, 5}, {2, 5}};
    auto in = ResTestStream(FmtBlob(r));
    CResUnitUpgrade u(in);
    EXPECT_TRUE(in.IsEof());
    EXPECT_EQ(u.GetID(), 12);
    EXPECT_EQ(u.GetBuilding(), 4);
    EXPECT_EQ(u.GetWord1(), 5u);
    EXPECT_EQ(u.GetUnit(), 100u);
    EXPECT_EQ(u.GetTargetUnit(), 101u);
    EXPECT_EQ(u.GetByte1(), 6);
    EXPECT_EQ(u.GetByte2(), 7);
    EXPECT_EQ(u.GetString1(), "a");
    EXPECT_EQ(u.GetString2(), "b");
    EXPECT_EQ(u.GetEditorName(), "Sharper blades");
    EXPECT_EQ(u.GetRequirements().GetRequiredBuildings(), (std::vector<uint16_t>{4}));
    EXPECT_EQ(u.GetCosts().GetEntries(), (std::vector<SResCost>{{1, 10}}));
    EXPECT_EQ(u.GetCostsWithPartner().GetEntries(), (std::vector<SResCost>{{1, 5}, {2, 5}}));
    // No partner is written to the record. It starts at 0 and is set afterwards, which is why u is
    // not const in this test.
    EXPECT_EQ(u.GetPartner(), 0u);
    u.SetPartner(13);
    EXPECT_EQ(u.GetPartner(), 13u);
}

TEST(ResUnitRecords, RadiusAndSpecialUnitTables) {
    const float radius[] = {1.0f, 0.6f, 1.2f, 1.6f, 2.4f, 4.0f, 1.0f, 1.0f};
    // The cast makes a failure print the size as a number, since a uint8_t would be printed as a
    // character.
    for (uint8_t size = 0; size < 8; ++size) EXPECT_EQ(UnitSizeToRadius(size), radius[size]) << int(size);
    // Sizes beyond the table fall back to 1.0 rather than reading past its end.
    EXPECT_EQ(UnitSizeToRadius(255), 1.0f);
    // The index is the special number: 2 gives 83 and 3 gives 82, so the order matters. The gaps
    // at 4 and 7, and numbers from 10 on, give 0.
    const uint32_t special[] = {0, 69, 83, 82, 0, 125, 126, 0, 158, 188, 0};
    for (uint32_t n = 0; n < 11; ++n) EXPECT_EQ(GetSpecialUnitType(n), special[n]) << n;
    EXPECT_EQ(GetSpecialUnitType(0xFFFFFFFFu), 0u);
}

TEST(ResUnitRecords, VersionErrorTextsAreExact) {
    auto base = [](uint8_t version) {
        FmtUnitBase b;
        b.version = version;
        return FmtBlob(b);
    };
    // Takes the part by value, so the caller's default part can be a temporary and its version is
    // changed on the copy.
    auto part = [](auto p, uint8_t version) {
        p.version = version;
        return FmtBlob(p);
    };
    // Part cases need a valid base of version 1 in front, or the base's error would come first and
    // hide theirs. The base text ends without a newline, the others for versions end with one. The
    // last case has correct versions but only ten bytes of its part, so the error comes from the
    // stream itself.
    const struct {
        std::string blob;
        std::function<void(CBaseMemoryStreamInput&)> read;
        std::string expected;
    } cases[] = {
        {base(2), [](auto& in) { CResUnitRTS u(in); }, "CResUnitBase::CResUnitBase: wrong file version! (Version: 2)"},
        {base(0), [](auto& in) { CResUnitBase u(in); }, "CResUnitBase::CResUnitBase: wrong file version! (Version: 0)"},
        {base(1) + part(FmtUnitRTSPart{}, 2), [](auto& in) { CResUnitRTS u(in); },
         "CResUnitRTS::CResUnitRTS: wrong file version! (Version: 2)\n"},
        {base(1) + part(FmtUnitNPCPart{}, 0), [](auto& in) { CResUnitNPC u(in); },
         "CResUnitNPC::CResUnitNPC: wrong file version! (Version: 0)\n"},
        {base(1) + part(FmtUnitHeroPart{}, 1), [](auto& in) { CResUnitHero u(in); },
         "CResUnitHero::CResUnitHero: wrong file version! (Version: 1)\n"},
        {base(1) + part(FmtUnitAvatarPart{}, 1), [](auto& in) { CResUnitAvatar u(in); },
         "CResUnitAvatar::CResUnitAvatar: wrong file version! (Version: 1)\n"},
        {part(FmtUnitUpgrade{}, 2), [](auto& in) { CResUnitUpgrade u(in); },
         "CResUnitUpgrade::CResUnitUpgrade: wrong file version! (Version: 2)\n"},
        {base(1) + part(FmtUnitRTSPart{}, 1).substr(0, 10), [](auto& in) { CResUnitRTS u(in); },
         "Stream exception: Could not read all data!"},
    };
    for (const auto& c : cases) {
        auto in = ResTestStream(c.blob);
        try {
            c.read(in);
            // Reached only if the constructor returned. ADD_FAILURE does not end the test, so the
            // remaining cases still run.
            ADD_FAILURE() << "no error for " << c.expected;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.expected);
        }
    }
}
