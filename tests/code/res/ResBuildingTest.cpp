/*
 * Checks the reading of building records and of the locators that belong to their models. FullBase
 * and FullUpgrade fill format records, which are serialised and handed to the resource classes,
 * and the getters are compared with the values put in. Version errors are compared by their exact
 * text. The locator tests write a ".drs" file into a temporary folder, build a record whose main
 * model points there, and watch when that file is read and what the getters answer when it holds
 * nothing usable.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "FmtDrsFile.h"
#include "FmtResRecords.h"
#include "ResBuildingRTS.h"
#include "ResTestStream.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"

namespace {
FmtBuildingBase FullBase() {
    FmtBuildingBase b;
    // This id shows up again as the building of the upgrades and in the assertion texts of the
    // locator tests.
    b.id = 77;
    b.entityByte = 5;
    b.health = 1500;
    b.armour = 20;
    b.word1 = 3;
    b.word2 = 0x01020304u;
    b.healthBarScale = 1.5f;
    b.selectionRadius = 6.25f;
    b.byte1 = 9;
    b.editorName = "Barracks";
    b.string2 = "second";
    b.editorGroup = "Realm";
    b.editorSubgroup = "Military";
    b.spells.entries = {{300, 1, 1}};
    // The smoke model stands first on purpose: GetModelName(1) must pick the entry whose second
    // number is 1, not simply the first in the list.
    b.models = {{0, 2, 0, "fx/smoke.xml", ""}, {0, 1, 0, "buildings/barracks", ""}};
    b.abilities = {{41, 1}, {42, 2}};
    return b;
}

FmtBuildingUpgrade FullUpgrade(uint16_t id) {
    FmtBuildingUpgrade u;
    u.id = id;
    u.healthBonus = 100;
    u.armourBonus = 5;
    u.word1 = 6;
    u.warriorLimit = 10;
    u.byte1 = 1;
    u.byte2 = 2;
    u.string1 = "u1";
    u.string2 = "u2";
    u.string3 = "u3";
    u.abilities = {{50, 0}};
    // Two lists that differ, so a getter returning the wrong one is noticed: GetRequiredIds on the
    // upgrade has to give the second, {2, 3}.
    u.requirements = {{1}, {2, 3}};
    u.costs = {{2, 40}};
    u.models = {{0, 1, 0, "buildings/barracks_2", ""}};
    u.workModels = {{0, 1, 0, "buildings/barracks_scaffold", ""}, {0, 3, 1, "x", "y"}};
    u.spells.entries = {{301, 0, 0}};
    return u;
}

CResBuildingRTS ReadRTS(const FmtBuildingBase& base, const FmtBuildingRTSPart& part) {
    auto in = ResTestStream(FmtBlob(base, part));
    CResBuildingRTS building(in);
    // Fails if the parts read do not add up to the blob's length, for example when a count or a
    // field size is wrong.
    EXPECT_TRUE(in.IsEof());
    return building;
}

// Returns the message of the runtime_error thrown by the call. "no error" makes a read that
// unexpectedly succeeds fail the comparison with a readable text; exceptions of other types pass
// through to the test framework.
std::string Text(const std::function<void()>& read) {
    try {
        read();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}
}  // namespace

TEST(ResBuildingRTS, ReadsBasePartUpgradesAndOwnPart) {
    FmtBuildingRTSPart p;
    p.faction = 3;
    p.buildTotal = 4000;
    p.byte1 = 7;
    p.byte2 = 8;
    p.warriorLimit = 25;
    p.string = "rts";
    p.upgrades = {FullUpgrade(900), FullUpgrade(901), FullUpgrade(900)};
    // Differs from the first upgrade 900 in its health bonus, 1 instead of 100, so the lookup by
    // id shows which of the two it found.
    p.upgrades[2].healthBonus = 1;  // a later upgrade with the same id
    p.requirements = {{3, 3}, {}};
    p.costs = {{1, 200}, {3, 100}};
    p.producibleUnits = {10, 11};
    CResBuildingRTS b = ReadRTS(FullBase(), p);

    EXPECT_EQ(b.GetID(), 77);
    EXPECT_EQ(b.GetEntityByte(), 5);
    EXPECT_EQ(b.GetHealth(), 1500.0f);
    EXPECT_EQ(b.GetArmor(), 20.0f);
    EXPECT_EQ(b.GetWord1(), 3);
    EXPECT_EQ(b.GetWord2(), 0x01020304u);
    EXPECT_EQ(b.GetHealthBarScale(), 1.5f);
    EXPECT_EQ(b.GetSelectionRadius(), 6.25f);
    EXPECT_EQ(b.GetByte1(), 9);
    EXPECT_EQ(b.GetEditorName(), "Barracks");
    EXPECT_EQ(b.GetString2(), "second");
    EXPECT_EQ(b.GetEditorGroup(), "Realm");
    EXPECT_EQ(b.GetEditorSubgroup(), "Military");
    EXPECT_TRUE(b.GetSpellManager().HasSpell(300));
    EXPECT_EQ(static_cast<const CResBase&>(b).GetModelList().GetModelName(1), "buildings/barracks");
    EXPECT_EQ(b.GetAbilities().GetIds(), (std::vector<uint32_t>{41, 42}));

    EXPECT_EQ(b.GetFaction(), 3u);
    EXPECT_EQ(b.GetBuildTotal(), 4000u);
    EXPECT_EQ(b.GetRTSByte1(), 7);
    EXPECT_EQ(b.GetRTSByte2(), 8);
    EXPECT_EQ(b.GetWarriorLimit(), 25);
    EXPECT_EQ(b.GetString(), "rts");
    // The record lists building 3 twice, and the getter reports it once.
    EXPECT_EQ(b.GetRequirements().GetRequiredBuildings(), (std::vector<uint16_t>{3}));
    EXPECT_EQ(b.GetCosts().GetEntries(), (std::vector<SResCost>{{1, 200}, {3, 100}}));
    EXPECT_EQ(b.GetProducibleUnits().GetIds(), (std::vector<uint32_t>{10, 11}));
    // Unit upgrades are not part of the record: the list is empty after reading and is filled
    // later through AddUnitUpgrade.
    EXPECT_TRUE(b.GetUnitUpgrades().empty());
    b.AddUnitUpgrade(5);
    EXPECT_EQ(b.GetUnitUpgrades(), (std::vector<uint32_t>{5}));

    // The list keeps both upgrades with id 900; a repeated id is not merged or replaced.
    ASSERT_EQ(b.GetUpgrades().size(), 3u);
    const CResBuildingUpgrade& u = b.GetUpgrades()[0];
    EXPECT_EQ(u.GetID(), 900);
    // FullUpgrade sets no building, so the 77 is passed down from the building that reads the
    // upgrade.
    EXPECT_EQ(u.GetBuilding(), 77);
    EXPECT_EQ(u.GetHealthBonus(), 100);
    EXPECT_EQ(u.GetArmorBonus(), 5);
    EXPECT_EQ(u.GetWord1(), 6u);
    EXPECT_EQ(u.GetWarriorLimit(), 10);
    EXPECT_EQ(u.GetByte1(), 1);
    EXPECT_EQ(u.GetByte2(), 2);
    EXPECT_EQ(u.GetString1(), "u1");
    EXPECT_EQ(u.GetString2(), "u2");
    EXPECT_EQ(u.GetString3(), "u3");
    EXPECT_EQ(u.GetAbilities().GetIds(), (std::vector<uint32_t>{50}));
    EXPECT_EQ(u.GetRequirements().GetRequiredIds(), (std::vector<uint16_t>{2, 3}));
    EXPECT_EQ(u.GetCosts().GetEntries(), (std::vector<SResCost>{{2, 40}}));
    EXPECT_EQ(u.GetModelList().GetModelName(1), "buildings/barracks_2");
    EXPECT_EQ(u.GetWorkModelList().GetEntries().size(), 2u);
    EXPECT_EQ(u.GetWorkModelList().GetEntries()[1].secondName, "y");
    EXPECT_EQ(u.GetSpellManager().GetEntries().size(), 1u);

    EXPECT_EQ(b.GetUpgrade(900).GetHealthBonus(), 100);  // the first of that id
    EXPECT_EQ(b.GetUpgrade(901).GetID(), 901);
    EXPECT_EQ(b.GetUpgrade(5).GetID(), 0);
    EXPECT_EQ(b.GetUpgrade(5).GetName(), u"no string");
    EXPECT_TRUE(b.HasUpgrade(900));
    EXPECT_TRUE(b.HasUpgrade(901));
    EXPECT_FALSE(b.HasUpgrade(5));
}

TEST(ResBuildingNPC, ReadsBaseAndVersionByte) {
    FmtBlobWriter w;
    FullBase().Write(w);
    // An NPC building adds a single version byte to the base part and nothing after it, which the
    // end-of-stream check confirms.
    w.U8(1);
    auto in = ResTestStream(w.Data());
    const CResBuildingNPC b(in);
    EXPECT_TRUE(in.IsEof());
    EXPECT_EQ(b.GetID(), 77);
    EXPECT_EQ(b.GetModelList().GetModelName(1), "buildings/barracks");
}

TEST(ResBuildingRecords, VersionErrorTextsAreExact) {
    // Varies the version and leaves the other fields at their defaults. Version 6 is the one the
    // base part accepts, so the cases for later parts start with base(6) to get past it.
    auto base = [](uint8_t version) {
        FmtBuildingBase b;
        b.version = version;
        return FmtBlob(b);
    };
    FmtBuildingRTSPart rtsV2;
    rtsV2.version = 2;
    FmtBuildingRTSPart withBadUpgrade;
    withBadUpgrade.upgrades = {FullUpgrade(1)};
    // The bad version sits in the nested upgrade, so the expected message names the upgrade class
    // although a building is being read.
    withBadUpgrade.upgrades[0].version = 2;
    const struct {
        std::string blob;
        std::function<void(CBaseMemoryStreamInput&)> read;
        std::string expected;
    } cases[] = {
        {base(5), [](auto& in) { CResBuildingRTS b(in); },
         "CResBuildingBase::CResBuildingBase: unhandled version (Version: 5)"},
        {base(7), [](auto& in) { CResBuildingNPC b(in); },
         "CResBuildingBase::CResBuildingBase: unhandled version (Version: 7)"},
        {base(6) + FmtBlob(rtsV2), [](auto& in) { CResBuildingRTS b(in); },
         "CResBuildingRTS::CResBuildingRTS: unhandled version (Version: 2)"},
        {base(6) + std::string(1, '\0'), [](auto& in) { CResBuildingNPC b(in); },
         "CResBuildingNPC::CResBuildingNPC: unhandled version (Version: 0)"},
        {base(6) + FmtBlob(withBadUpgrade), [](auto& in) { CResBuildingRTS b(in); },
         "CResBuildingUpgrade::CResBuildingUpgrade: wrong file version! (Version: 2)"},
    };
    for (const auto& c : cases) {
        // A new stream for each case, since a failed read leaves the previous one somewhere in the
        // middle.
        auto in = ResTestStream(c.blob);
        EXPECT_EQ(Text([&] { c.read(in); }), c.expected);
    }
}

// Locators come from the main model's ".drs" file, read once per record on first use.
class ResBuildingLocators : public testing::Test {
protected:
    // A building whose main model is `model` (relative to the temporary folder; empty for none).
    CResBuildingRTS Building(const std::string& model) {
        FmtBuildingBase base = FullBase();
        // An empty name is passed on as it is: joining it to the folder would give the folder's
        // own path, which is not the same as having no model.
        base.models = {{0, 1, 0, model.empty() ? "" : (dir.Path() / model).string(), ""}};
        return ReadRTS(base, FmtBuildingRTSPart{});
    }
    void WriteDrs(const std::string& model, const std::vector<FmtCnkTreeNode>& root) {
        // The extension is added to the full model name, so the same string given to WriteDrs and
        // Building refers to one file.
        dir.WriteFile(model + ".drs", FmtWriteCnkTree(root));
    }
    static FmtLocator At(uint32_t kind, float x, float y = 0.0f, float z = 0.0f) {
        FmtLocator l;
        l.type = kind;
        // Nine numbers for the axes and then the position. The scale of 2 keeps a loaded locator
        // distinct from the identity that stands for a missing one, even at position 0.
        l.transform = {2, 0, 0, 0, 2, 0, 0, 0, 2, x, y, z};
        return l;
    }
    // The counterpart of At: a locator written with At(kind, 5, 6, 7) is expected back as
    // Matrix(5, 6, 7). The entries not set here rely on a new matrix being the identity.
    static CMatMatrix43 Matrix(float x, float y = 0.0f, float z = 0.0f) {
        CMatMatrix43 m;
        m.m[0][0] = m.m[1][1] = m.m[2][2] = 2.0f;
        m.t = CMatVector3(x, y, z);
        return m;
    }

    TestTempDir dir;
    // Answers the assertion boxes with Ignore and records their texts, so a getter that reports a
    // missing locator still returns and can be checked.
    TestMessageBoxRecorder boxes{os::MessageBoxAnswer::Ignore};
};

TEST_F(ResBuildingLocators, ReadsVersion2ListsByKindInFileOrder) {
    // The kinds are mixed, and x tells entries of one kind apart: kind 4 occurs with 1, 2 and 3
    // and must come back in that order, with the other kinds filtered out.
    const std::vector<FmtLocator> locators = {At(4, 1), At(1, 5, 6, 7), At(4, 2), At(8, 3), At(7, 4), At(10, 9, 8, 7),
                                              At(4, 3), At(3, 0.5f), At(1, 99)};
    // An unrelated entry comes first, so the locator list has to be found by its name and not by
    // its place in the file.
    WriteDrs("house", {{"CGeoMesh", {}, 0, {}}, {"CGdLocatorList", FmtLocatorListBlob(2, locators), 0, {}}});
    const CResBuildingRTS b = Building("house");
    // Building the record does not touch the file; the first getter that needs locators reads it.
    // The record is const, so this loading happens inside const methods.
    EXPECT_FALSE(b.AreLocatorsLoaded());
    EXPECT_EQ(b.GetWorkPositions(), (CResBuildingBase::CTransformList{Matrix(1), Matrix(2), Matrix(3)}));
    EXPECT_TRUE(b.AreLocatorsLoaded());
    EXPECT_EQ(b.GetUnitExitTransform(), Matrix(5, 6, 7));  // the first of its kind
    EXPECT_EQ(b.GetLocators(1).size(), 2u);
    EXPECT_EQ(b.GetRallyPointTransform(), Matrix(0.5f));
    EXPECT_EQ(b.GetAnchorTransform(), Matrix(9, 8, 7));
    EXPECT_EQ(b.GetFlamePositions(), (CResBuildingBase::CTransformList{Matrix(3)}));
    EXPECT_EQ(b.GetAttackPositionsRanged(), (CResBuildingBase::CTransformList{Matrix(4)}));
    // Asking for a kind by number gives an empty list without an assertion box, unlike the named
    // list getters in the next test.
    EXPECT_TRUE(b.GetLocators(2).empty());
    EXPECT_TRUE(boxes.Requests().empty());

    // Read once: the file is gone, the copy keeps what was loaded.
    std::filesystem::remove(dir / "house.drs");
    // Copied after loading, so the copy has to bring the locators along: there is no file left to
    // read them from.
    const CResBuildingRTS copy = b;
    EXPECT_EQ(copy.GetWorkPositions().size(), 3u);
    EXPECT_EQ(b.GetLocators(4).size(), 3u);
}

TEST_F(ResBuildingLocators, MissingLocatorsGiveIdentityAndReportListGetters) {
    const CMatMatrix43 identity;
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::string model;
    };
    // Several ways to end up without locators. Versions 1 and 3 are refused, so the kind 4 locator
    // in "b" must not show up, and a list cut off after 30 bytes yields no partial result. The
    // cases use separate model names, so no case sees the file of another.
    const Case cases[] = {
        {"no entry", [&] { WriteDrs("a", {{"CGeoMesh", FmtGeoMeshBlob({}, {}), 0, {}}}); }, "a"},
        {"version 1", [&] { WriteDrs("b", {{"CGdLocatorList", FmtLocatorListBlob(1, {At(4, 1)}), 0, {}}}); }, "b"},
        {"version 3", [&] { WriteDrs("c", {{"CGdLocatorList", FmtLocatorListBlob(3, {}), 0, {}}}); }, "c"},
        {"empty entry", [&] { WriteDrs("d", {{"CGdLocatorList", std::string(), 0, {}}}); }, "d"},
        {"missing file", [] {}, "nothing_here"},
        {"damaged file", [&] { dir.WriteFile("e.drs", "not a chunk tree"); }, "e"},
        {"truncated list", [&] { WriteDrs("f", {{"CGdLocatorList", FmtLocatorListBlob(2, {At(4, 1)}).substr(0, 30), 0, {}}}); }, "f"},
        {"no model", [] {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        // Drops boxes recorded for the previous case, because the count below is meant for this
        // one alone.
        boxes.Clear();
        const CResBuildingRTS b = Building(c.model);
        EXPECT_EQ(b.GetUnitExitTransform(), identity);
        EXPECT_EQ(b.GetAnchorTransform(), identity);
        EXPECT_TRUE(b.GetLocators(4).empty());
        // A failed read counts as loaded too, which keeps later getters from trying the file
        // again.
        EXPECT_TRUE(b.AreLocatorsLoaded());
        EXPECT_TRUE(b.GetWorkPositions().empty());
        EXPECT_TRUE(b.GetFlamePositions().empty());
        EXPECT_TRUE(b.GetAttackPositionsRanged().empty());
        // The three named list getters report one box apiece, while the single transforms,
        // GetLocators and the failed read itself stay silent. The boxes are indexed in call order,
        // so reordering the getters above means reordering the texts below. The ASSERT guards that
        // indexing.
        ASSERT_EQ(boxes.Requests().size(), 3u);
        EXPECT_EQ(boxes.Requests()[0].text, ".\\ResBuildingBase.cpp\n[146]\n: error: Assertment failed!\n"
                                            "Message: CResBuildingBase::GetWorkPositions: locator not found (BuildingType: 77)");
        EXPECT_EQ(boxes.Requests()[1].text, ".\\ResBuildingBase.cpp\n[138]\n: error: Assertment failed!\n"
                                            "Message: CResBuildingBase::GetFlamePositions: locator not found (BuildingType: 77)");
        EXPECT_EQ(boxes.Requests()[2].text,
                  ".\\ResBuildingBase.cpp\n[130]\n: error: Assertment failed!\n"
                  "Message: CResBuildingBase::GetAttackPositionsRanged: locator not found (BuildingType: 77)");
    }
}

TEST_F(ResBuildingLocators, AFileWithoutLocatorsIsNotReadAgain) {
    WriteDrs("g", {{"CGeoMesh", FmtGeoMeshBlob({}, {}), 0, {}}});
    const CResBuildingRTS b = Building("g");
    // This first call reads the file and finds no list. The file is then replaced by one that has
    // a kind 4 locator, but the record keeps its empty result: what was loaded belongs to the
    // record and is not refreshed when the file changes.
    EXPECT_TRUE(b.GetLocators(4).empty());
    WriteDrs("g", {{"CGdLocatorList", FmtLocatorListBlob(2, {At(4, 1)}), 0, {}}});
    EXPECT_TRUE(b.GetLocators(4).empty());
    EXPECT_EQ(Building("g").GetLocators(4).size(), 1u);  // a fresh record reads the new file
}
