/*
 * Operates the two backdrop dialogs through their child widgets, found by object name, and checks
 * what reaches the world, the disk and the message boxes. The screenshot dialog hands a size and a
 * path without suffix to a callback, which here writes the two files of a pair; the settings
 * dialog lists such pairs and places a chosen one as a tagged impostor entity. Both depend on the
 * same folder, relative to the working directory, so files must exist before a dialog is built or
 * its list is refreshed. Refusals go to a scripted prompt that records them, so no real box blocks
 * the run.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "EdFindChild.h"
#include "EdFormTestKit.h"
#include "EdImpostorMask.h"
#include "EdImpostorScreenshotMask.h"
#include "EdScriptedPrompt.h"
#include "EdUndoRedoManager.h"
#include "EdUndoRedoTestKit.h"
#include "GdAspectNPCTag.h"
#include "GdEntityImpostor.h"
#include "GdIdAdministration.h"
#include "GdPlayerKit.h"
#include "TestTempDir.h"

namespace {

// A data root in a temporary working folder; the dialogs list "addon1/gfx/common".
class EdImpostorDialogsTest : public ::testing::Test {
protected:
    // Runs after the members are set up, so dir is ready. The folder must be there before a dialog
    // is constructed, because the dialogs read it at that moment.
    EdImpostorDialogsTest() { std::filesystem::create_directories(dir / "addon1/gfx/common"); }

    // The content is a single \"x\" and no picture at all: pairs are recognised by file name
    // alone.
    void Files(std::initializer_list<const char*> names) {
        for (const char* name : names) dir.WriteFile(std::string("addon1/gfx/common/") + name, "x");
    }
    static QStringList Items(QComboBox* combo) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        return items;
    }
    // Sends real key presses, so the field's validator can drop characters, which setText would
    // not let it do. The text is read as Latin-1, so names beyond that must be set directly.
    void Type(QWidget& dialog, const char* field, const char* text) {
        auto* edit = EdFindChild<QLineEdit>(dialog, field);
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }

    // The order of these members matters. The application comes first because widgets cannot exist
    // without it, and dir precedes home, which is built from its path. Destruction runs the other
    // way, so the folder outlasts home, map and prompt.
    QApplication& app = EdFormApplication();
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    EdUndoRedoMapFixture map;
    CEdScriptedPrompt prompt;
};

TEST_F(EdImpostorDialogsTest, FormsCarryTheirTextsAndDefaults) {
    CEdImpostorMask settings;
    EXPECT_EQ(settings.windowTitle(), QStringLiteral("Backdrop Settings"));
    EXPECT_EQ(settings.objectName(), QStringLiteral("CEdImpostorBase"));
    EXPECT_EQ(EdFindChild<QLabel>(settings, "m_pLabelAzimuth")->text(),
              QStringLiteral("Compass bearing\n0 = N, 90 = E, \n180 = S, 270 = W"));
    EXPECT_EQ(Items(EdFindChild<QComboBox>(settings, "m_pSlices")), EdTexts({"Low", "Mid", "High"}));
    auto* azimuth = EdFindChild<QSpinBox>(settings, "m_pAzimuth");
    EXPECT_EQ(azimuth->minimum(), 0);
    // The range stops at 359 because 360 would be the same bearing as 0.
    EXPECT_EQ(azimuth->maximum(), 359);
    EXPECT_EQ(EdFindChild<QPushButton>(settings, "m_pUpdate")->text(), QStringLiteral("Update"));

    CEdImpostorScreenshotMask shot;
    EXPECT_EQ(shot.windowTitle(), QStringLiteral("Backdrop Screenshot"));
    EXPECT_EQ(shot.objectName(), QStringLiteral("CEdImpostorScreenshotBase"));
    // Entry i stands for 32 · 2^i pixels, so index 1 is 64 and index 6 is 2048; the capture test
    // below selects by these indexes.
    const QStringList sizes = EdTexts({"32", "64", "128", "256", "512", "1024", "2048"});
    for (const char* combo : {"m_pWidthCombo", "m_pHeightCombo"}) {
        EXPECT_EQ(Items(EdFindChild<QComboBox>(shot, combo)), sizes);
        EXPECT_EQ(EdFindChild<QComboBox>(shot, combo)->currentIndex(), 0);
    }
    EXPECT_EQ(EdFindChild<QCheckBox>(shot, "m_pExistingNameCheck")->text(),
              QStringLiteral("use existing name"));
    // The pair list starts disabled; the check box swaps it with the name field.
    EXPECT_FALSE(EdFindChild<QComboBox>(shot, "m_pExistingNameCombo")->isEnabled());
    EdFindChild<QCheckBox>(shot, "m_pExistingNameCheck")->setChecked(true);
    EXPECT_TRUE(EdFindChild<QComboBox>(shot, "m_pExistingNameCombo")->isEnabled());
    EXPECT_FALSE(EdFindChild<QLineEdit>(shot, "m_pName")->isEnabled());
}

// A pair needs both suffixes with the same extension and the same letter case. So \"lone\" and
// \"other\" lack a half, \"mixed\" has .tga against .dds, and \"Case\" does not match \"case\".
// Having no extension on either side is fine, and \"two_sh4_sh4.png\" still pairs up under the
// name \"two\".
TEST_F(EdImpostorDialogsTest, NameListHoldsCompletePairsOnly) {
    Files({"hill_sh4.tga", "hill_color_depth.tga", "lone_sh4.tga", "other_color_depth.tga", "mixed_sh4.tga",
           "mixed_color_depth.dds", "Case_sh4.tga", "case_color_depth.tga", "noext_sh4", "noext_color_depth",
           "two_sh4_sh4.png", "two_color_depth.png"});
    EXPECT_EQ(EdImpostorPairNames(),
              (std::vector<std::string>{"addon1/gfx/common/hill", "addon1/gfx/common/noext",
                                        "addon1/gfx/common/two"}));
    CEdImpostorMask settings;
    EXPECT_EQ(Items(EdFindChild<QComboBox>(settings, "m_pName")).size(), 3);
    // A missing folder must give an empty list and no exception. The dialog filled its list on
    // construction, so it takes a click on Update to notice the change.
    std::filesystem::remove_all(dir / "addon1");
    EXPECT_TRUE(EdImpostorPairNames().empty());
    EdFindChild<QPushButton>(settings, "m_pUpdate")->click();
    EXPECT_EQ(EdFindChild<QComboBox>(settings, "m_pName")->count(), 0);
}

TEST_F(EdImpostorDialogsTest, FieldsTakeNonNegativeSizesAndSignedBaseLevel) {
    CEdImpostorMask settings;
    // A lone minus is refused at the key press, so the field stays empty. Sizes take two decimals:
    // the 5 of 12.345 is dropped, not rounded. Only the base level, which may lie below zero,
    // accepts a sign.
    Type(settings, "m_pWidth", "-");
    EXPECT_EQ(EdFindChild<QLineEdit>(settings, "m_pWidth")->text(), QString());
    Type(settings, "m_pWidth", "12.345");
    EXPECT_EQ(EdFindChild<QLineEdit>(settings, "m_pWidth")->text(), QStringLiteral("12.34"));
    Type(settings, "m_pBaseLevel", "-5");
    EXPECT_EQ(EdFindChild<QLineEdit>(settings, "m_pBaseLevel")->text(), QStringLiteral("-5"));
}

TEST_F(EdImpostorDialogsTest, MakeRefusesMissingOrTakenTagsAndMissingNames) {
    CGdPlayerKit* kit = CreatePlayerKit("kit");
    // The tag is held by an NPC aspect and not by an impostor, so the check for a taken tag has to
    // cover other kinds of object as well.
    new CGdAspectNPCTag(*kit, "taken");
    CEdImpostorMask settings;
    auto impostors = [] { return CGdIdAdministration::GetInstance().GetCategoryCount(6); };
    const struct {
        const char* tag;
        const char* text;
    } cases[] = {{"", "Tag is empty !"}, {"taken", "Tag already exists !"}, {"free", "Name is empty"}};
    // No files were written, so the name list is empty in all three cases. The first two still
    // report the tag, which shows that the tag is checked before the name; only a free tag gets as
    // far as the name message.
    for (const auto& c : cases) {
        Type(settings, "m_pTag", c.tag);
        EdFindChild<QPushButton>(settings, "m_pMake")->click();
        EXPECT_EQ(prompt.Last().caption, QStringLiteral("Error")) << c.tag;
        EXPECT_EQ(prompt.Last().text, QString::fromLatin1(c.text)) << c.tag;
        EXPECT_EQ(prompt.Last().boxKind, CEdPrompt::EBoxKind::Information);
        EXPECT_EQ(prompt.Last().parent, nullptr);
    }
    // A refused click must leave no entity behind.
    EXPECT_EQ(impostors(), 0u);
}

// The box is a cube from −1 to 1 scaled, moved and turned. Width 10 gives x from −5 to 5, base
// level −5 with height 20 gives y from −5 to 15, and distance 100 with depth 4 gives z from 100 to
// 104, so the distance is measured to the near face. At bearing 90 the corner (−5, −5, 100)
// becomes (100, −5, 5).
TEST_F(EdImpostorDialogsTest, MakePlacesTheTaggedBoxAtTheBearing) {
    Files({"hill_sh4.tga", "hill_color_depth.tga"});
    CEdImpostorMask settings;
    settings.ShowDialog();
    EXPECT_TRUE(settings.isVisible());
    Type(settings, "m_pWidth", "10");
    Type(settings, "m_pHeight", "20");
    Type(settings, "m_pDepth", "4");
    Type(settings, "m_pBaseLevel", "-5");
    Type(settings, "m_pDistance", "100");
    Type(settings, "m_pFogDistance", "250.5");
    EdFindChild<QComboBox>(settings, "m_pSlices")->setCurrentIndex(2);
    const CGdWorld& world = map.World();
    // Distances count from the middle of the world. The world's Y size goes into z, since y is the
    // height here.
    const CMatVector3 centre(world.GetWorldSizeXMeter() * 0.5f, 0.0f, world.GetWorldSizeYMeter() * 0.5f);
    const std::size_t undoBefore = CEdUndoRedoManager::GetInstance().GetCount();

    // Bearing 0 leaves the box facing north; 90 turns (x, y, z) into (z, y, −x).
    const struct {
        int bearing;
        const char* tag;
        CMatVector3 low, high;  // images of the cube corners (−1, −1, −1) and (1, 1, 1), centre added
    } cases[] = {
        {0, "east0", {-5.0f, -5.0f, 100.0f}, {5.0f, 15.0f, 104.0f}},
        {90, "east90", {100.0f, -5.0f, 5.0f}, {104.0f, 15.0f, -5.0f}},
    };
    // The dialog stays open between the two placements and keeps its other fields, so only the
    // bearing and the tag change. The tag has to differ, as a second use would be refused.
    for (const auto& c : cases) {
        EdFindChild<QSpinBox>(settings, "m_pAzimuth")->setValue(c.bearing);
        Type(settings, "m_pTag", c.tag);
        EdFindChild<QPushButton>(settings, "m_pMake")->click();
        auto* impostor = dynamic_cast<CGdEntityImpostor*>(CGdIdAdministration::GetInstance().GetEntityByTag(c.tag));
        ASSERT_NE(impostor, nullptr) << c.tag;
        const CGdEntityImpostorDesc& desc = impostor->GetDesc();
        EXPECT_EQ(desc.Name, "addon1/gfx/common/hill");
        EXPECT_EQ(desc.FogDistance, 250.5f);
        EXPECT_EQ(desc.Slices, 2u);
        // The centre is taken off again so that the expected corners do not depend on the size of
        // the test map.
        const CMatVector3 low = desc.Transform.TransformPoint({-1.0f, -1.0f, -1.0f}) - centre;
        const CMatVector3 high = desc.Transform.TransformPoint({1.0f, 1.0f, 1.0f}) - centre;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(low[k], c.low[k], 1e-3f) << c.bearing << " " << k;
            EXPECT_NEAR(high[k], c.high[k], 1e-3f) << c.bearing << " " << k;
        }
    }
    EXPECT_TRUE(prompt.Records().empty());
    // Placing an impostor adds no undo step.
    EXPECT_EQ(CEdUndoRedoManager::GetInstance().GetCount(), undoBefore);
    EXPECT_EQ(EdFindChild<QLineEdit>(settings, "m_pTag")->text(), QStringLiteral("east90"));
    EdFindChild<QPushButton>(settings, "m_pCancel")->click();
    EXPECT_FALSE(settings.isVisible());
}

// Make passes through three outcomes in turn: an empty name and a taken one are refused without a
// call, a new one is rendered, and with the check box on a taken one is rendered on purpose.
TEST_F(EdImpostorDialogsTest, ScreenshotRendersNewOrExistingPairsAndRefusesClashes) {
    Files({"hill_sh4.tga", "hill_color_depth.tga"});
    CEdImpostorScreenshotMask shot;
    std::vector<std::tuple<unsigned, unsigned, std::string>> calls;
    shot.SetCreateImpostor([&](unsigned w, unsigned h, const std::string& name) {
        // The name arrives with its folder but without suffix or extension. The files are written
        // inside the callback because the dialog reads the folder again after it, which is how
        // \"acc\" gets into the list.
        calls.emplace_back(w, h, name);
        // Stands in for the capture: the pair appears on disk.
        for (const char* suffix : {"_sh4.tga", "_color_depth.tga"}) dir.WriteFile(name + suffix, "x");
    });
    auto* names = EdFindChild<QComboBox>(shot, "m_pExistingNameCombo");
    EXPECT_EQ(Items(names), EdTexts({"addon1/gfx/common/hill"}));

    EdFindChild<QPushButton>(shot, "m_pMake")->click();
    EXPECT_EQ(prompt.Last().text, QStringLiteral("Name empty!"));
    Type(shot, "m_pName", "hill");
    EdFindChild<QPushButton>(shot, "m_pMake")->click();
    EXPECT_EQ(prompt.Last().text, QStringLiteral("Name already exists!"));
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Error"));
    EXPECT_TRUE(calls.empty());

    Type(shot, "m_pName", "acc");
    EdFindChild<QComboBox>(shot, "m_pWidthCombo")->setCurrentIndex(1);
    EdFindChild<QComboBox>(shot, "m_pHeightCombo")->setCurrentIndex(6);
    EdFindChild<QPushButton>(shot, "m_pMake")->click();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_tuple(64u, 2048u, std::string("addon1/gfx/common/acc")));
    // Success clears the name field, so a second click would not run into the pair just made.
    EXPECT_EQ(EdFindChild<QLineEdit>(shot, "m_pName")->text(), QString());
    EXPECT_EQ(Items(names), EdTexts({"addon1/gfx/common/acc", "addon1/gfx/common/hill"}));

    // With the check box the chosen pair is rendered again over its files.
    EdFindChild<QCheckBox>(shot, "m_pExistingNameCheck")->setChecked(true);
    // The list now holds \"acc\" before \"hill\", so index 1 is the pair that was there from the
    // start.
    names->setCurrentIndex(1);
    EdFindChild<QPushButton>(shot, "m_pMake")->click();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(std::get<2>(calls[1]), "addon1/gfx/common/hill");
    // The two records are the refusals above; rendering over an existing pair asks for no
    // confirmation.
    EXPECT_EQ(prompt.Records().size(), 2u);
}

// Backdrop pairs are files named by the file system: a name outside the game's code page is the pair written
// (two names the code page would both spell "??" are two pairs), listed as typed and placed by the bytes on
// disk; a pair an earlier version wrote under code-page bytes is listed and placed by its own bytes.
TEST_F(EdImpostorDialogsTest, PairsNamedOutsideTheCodePageAreTheFilesWrittenListedAndPlaced) {
    // The hex escape ends at the underscore, so the file name holds the single byte 0xE4, which is
    // not valid UTF-8 on its own. The list must still show it as \"ä\".
    Files({"alt\xE4_sh4.tga", "alt\xE4_color_depth.tga"});
    CEdImpostorScreenshotMask shot;
    std::vector<std::string> calls;
    shot.SetCreateImpostor([&](unsigned, unsigned, const std::string& name) {
        calls.push_back(name);
        for (const char* suffix : {"_sh4.tga", "_color_depth.tga"}) dir.WriteFile(name + suffix, "x");
    });
    const std::vector<std::string> names = {"Hügel", "Холм", "山丘", "山坡"};
    for (const std::string& name : names) {
        // The name is set directly because Type reads its text as Latin-1 and would break these
        // UTF-8 bytes into wrong characters.
        EdFindChild<QLineEdit>(shot, "m_pName")->setText(QString::fromUtf8(name.c_str()));
        EdFindChild<QPushButton>(shot, "m_pMake")->click();
        EXPECT_EQ(calls.back(), "addon1/gfx/common/" + name);
    }
    EXPECT_TRUE(prompt.Records().empty());
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "addon1/gfx/common"))
        files.insert(entry.path().filename().string());
    // Four new names and the one written at the start give five pairs, so ten files. If two names
    // had collapsed into one spelling there would be fewer.
    EXPECT_EQ(files.size(), 2 * (names.size() + 1));
    for (const std::string& name : names) EXPECT_TRUE(files.count(name + "_color_depth.tga")) << name;
    QStringList shown{QStringLiteral("addon1/gfx/common/alt\u00E4")};
    for (const std::string& name : names) shown << QString::fromUtf8(("addon1/gfx/common/" + name).c_str());
    // Both lists are sorted the same way, so the comparison is about the entries and not about the
    // order the dialog chose.
    shown.sort();
    QStringList listed = Items(EdFindChild<QComboBox>(shot, "m_pExistingNameCombo"));
    listed.sort();
    EXPECT_EQ(listed, shown);

    CEdImpostorMask settings;
    settings.ShowDialog();
    auto* pairs = EdFindChild<QComboBox>(settings, "m_pName");
    // Each pair gets its own tag, since a repeated one would be refused and the lookup would
    // return the impostor placed before.
    for (int i = 0; i < pairs->count(); ++i) {
        pairs->setCurrentIndex(i);
        const std::string tag = "tag" + std::to_string(i);
        EdFindChild<QLineEdit>(settings, "m_pTag")->setText(QString::fromStdString(tag));
        EdFindChild<QPushButton>(settings, "m_pMake")->click();
        auto* impostor =
            dynamic_cast<CGdEntityImpostor*>(CGdIdAdministration::GetInstance().GetEntityByTag(tag));
        ASSERT_NE(impostor, nullptr) << tag;
        // The entity's name is compared as raw bytes with the names read from the folder. For the
        // old pair that means the single byte 0xE4; the UTF-8 form of the shown text would name a
        // file that does not exist.
        const std::string& placed = impostor->GetDesc().Name;
        EXPECT_TRUE(files.count(placed.substr(placed.rfind('/') + 1) + "_sh4.tga")) << placed;
    }
}

}  // namespace
