/*
 * Tests the two modal entry dialogs, one for a team and one for a player, together with their
 * plain base forms. SetVisible(true) fills the lists from the colour table and the player kits,
 * Exchange moves a record into the widgets (false) or out of them (true), and the dialog then ends
 * by OK or by cancelling. OK sends Sig_ReturnPressed, while cancelling reports an edit mode to the
 * owner instead. A recording owner and signal spies keep these two ways apart.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <vector>

#include "EdFormTestKit.h"
#include "EdPlayerKitAccess.h"
#include "EdTsEntryDialogs.h"
#include "EdTsTeamSetupAccess.h"
#include "GdIdAdministration.h"
#include "GdPlayerKit.h"
#include "GdTriggerManager.h"
#include "LogTeamSetup.h"

namespace {

// Keeps each mode in order of arrival, so a test can see how often the owner was told as well as
// what.
class CRecordingOwner : public CEdTsEditModeOwner {
public:
    void SetEditMode(uint32_t mode) override { modes.push_back(mode); }
    std::vector<uint32_t> modes;
};

// A table of 45 colours: colour i is grey i.
SEdPlayerColours Greys() {
    // The factor puts i into red, green and blue alike: 20 gives 0x141414. A swatch's grey level
    // thus tells which colour index it shows.
    return {[] { return 45; }, [](int i) { return uint32_t(i) * 0x010101u; }};
}

class EdTsEntryDialogsTest : public ::testing::Test {
protected:
    EdTsEntryDialogsTest() {
        team.SetPlayerColours(Greys());
        player.SetPlayerColours(Greys());
    }
    // These instances outlive a single test; kits created in one test would otherwise turn up in
    // the lists of the next.
    ~EdTsEntryDialogsTest() override {
        CGdIdAdministration::DestroyTheInstance();
        CGdTriggerManager::DestroyTheInstance();
        CEdPlayerKitAccess::DestroyTheInstance();
    }
    template <typename T>
    static T* Child(QWidget& dialog, const char* name) {
        T* child = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    static QStringList Texts(QComboBox* combo) {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
        return texts;
    }

    // Members are built in the order they are declared, and no widget may be created before the
    // application exists, so this has to stay above the dialogs.
    QApplication& app = EdFormApplication();
    CRecordingOwner owner;
    CEdTsTeamSetupAccess access;
    // Both dialogs are handed the addresses of owner and access, which are declared earlier and so
    // are destroyed later than the dialogs.
    CEdTSTeamMask team{nullptr, &owner, &access};
    CEdTsPlayerMask player{nullptr, &owner, &access};
};

TEST_F(EdTsEntryDialogsTest, ColourItemKShowsColourKPlusOneWithoutTheLastThree) {
    EXPECT_TRUE(team.isHidden());
    EXPECT_TRUE(team.isModal());
    team.SetVisible(true);
    QComboBox* colours = Child<QComboBox>(team, "m_pComboColor");
    // 45 colours less three give 42 items. Item 0 shows colour 1 and item 41 shows colour 42, so
    // colours 0, 43 and 44 are not offered.
    ASSERT_EQ(colours->count(), 42);
    for (int k : {0, 20, 41}) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(colours->itemText(k).isEmpty());
        const QImage swatch = colours->itemIcon(k).pixmap(QSize(8, 8)).toImage();
        EXPECT_EQ(swatch.pixelColor(0, 0), QColor(k + 1, k + 1, k + 1));
    }
    EXPECT_EQ(team.windowTitle(), QStringLiteral("Add Team"));
    EXPECT_EQ(team.size(), QSize(225, 110));

    // An empty table offers nothing.
    team.SetPlayerColours({[] { return 2; }, [](int) { return 0u; }});
    // The list is rebuilt on this call, even though the dialog is already showing. With 2 colours,
    // taking off three would go below zero, and the list has to come out empty.
    team.SetVisible(true);
    EXPECT_EQ(colours->count(), 0);
}

TEST_F(EdTsEntryDialogsTest, TeamExchangeRoundTripAndOkAnnouncesBeforeHiding) {
    // Shown before the exchange because this fills the colour list; item 6 could not be selected
    // in an empty one.
    team.SetVisible(true);
    CLogTeam loaded;
    loaded.name = "tm_Red";
    loaded.colour = 7;
    team.Exchange(loaded, false);
    EXPECT_EQ(Child<QLineEdit>(team, "m_pName")->text(), QStringLiteral("tm_Red"));
    // Items start at colour 1, so colour 7 is item 6; reading back adds the one again.
    EXPECT_EQ(Child<QComboBox>(team, "m_pComboColor")->currentIndex(), 6);

    bool visibleWhenAnnounced = false;
    // Visibility is noted at the moment of the signal, since after the click the dialog is hidden
    // either way and the order could not be told.
    QObject::connect(&team, &CEdTSTeamMask::Sig_ReturnPressed, [&] { visibleWhenAnnounced = team.isVisible(); });
    Child<QPushButton>(team, "m_pOK")->click();
    EXPECT_TRUE(visibleWhenAnnounced);
    EXPECT_TRUE(team.isHidden());
    CLogTeam read;
    team.Exchange(read, true);
    EXPECT_EQ(read.name, "tm_Red");
    EXPECT_EQ(read.colour, 7);
    EXPECT_TRUE(owner.modes.empty());
}

TEST_F(EdTsEntryDialogsTest, CancelEscapeAndCloseSetTheOwnerToCreateWithoutAnnouncing) {
    QSignalSpy teamOk(&team, &CEdTSTeamMask::Sig_ReturnPressed);
    QSignalSpy playerOk(&player, &CEdTsPlayerMask::Sig_ReturnPressed);
    team.SetVisible(true);
    Child<QPushButton>(team, "m_pCancel")->click();
    EXPECT_TRUE(team.isHidden());
    player.SetVisible(true);
    QTest::keyClick(&player, Qt::Key_Escape);
    EXPECT_TRUE(player.isHidden());
    team.SetVisible(true);
    team.close();
    EXPECT_TRUE(team.isHidden());
    // Button, Escape and closing the window each report mode 3 once; a path that ran through two
    // handlers would leave a fourth entry.
    EXPECT_EQ(owner.modes, (std::vector<uint32_t>{3, 3, 3}));
    EXPECT_EQ(teamOk.count() + playerOk.count(), 0);
}

TEST_F(EdTsEntryDialogsTest, PlayerListsAndExchange) {
    // Created in reverse alphabetical order, so the expected list shows that kits keep their order
    // of creation and are not sorted.
    CEdPlayerKitAccess::GetInstance().PlayerKitCreate("pk_b");
    CEdPlayerKitAccess::GetInstance().PlayerKitCreate("pk_a");
    player.SetVisible(true);
    QComboBox* kits = Child<QComboBox>(player, "m_pPlayerKitCombo");
    QComboBox* types = Child<QComboBox>(player, "m_pPlayerTypeCombo");
    QComboBox* fractions = Child<QComboBox>(player, "m_pFractionCombo");
    EXPECT_EQ(Texts(kits), (QStringList{QStringLiteral("None"), QStringLiteral("pk_b"), QStringLiteral("pk_a")}));
    EXPECT_EQ(Texts(types), (QStringList{QStringLiteral("Any"), QStringLiteral("Computer"), QStringLiteral("Human")}));
    EXPECT_EQ(fractions->count(), 8);
    EXPECT_EQ(fractions->currentText(), QStringLiteral("Any"));
    EXPECT_EQ(Child<QComboBox>(player, "m_pComboColor")->count(), 42);

    CLogTeamPlayer loaded;
    loaded.name = "Hero";
    loaded.fraction = CEdTsTeamSetupAccess::FRACTION_CLAN;
    loaded.playerType = CEdTsTeamSetupAccess::PLAYERTYPE_HUMAN;
    loaded.colour = 3;
    loaded.playerKit = "pk_a";
    player.Exchange(loaded, false);
    EXPECT_EQ(kits->currentText(), QStringLiteral("pk_a"));
    EXPECT_EQ(types->currentText(), QStringLiteral("Human"));
    EXPECT_EQ(fractions->currentText(), QStringLiteral("Clan"));
    CLogTeamPlayer read;
    player.Exchange(read, true);
    // A new record filled from the widgets equals the loaded one, so name, fraction, type, colour
    // and kit all survive the round trip.
    EXPECT_EQ(read, loaded);

    // With "None" the type combo is not read: the record keeps its type.
    types->setCurrentText(QStringLiteral("Computer"));
    kits->setCurrentIndex(0);
    CLogTeamPlayer kitless;
    player.Exchange(kitless, true);
    EXPECT_EQ(kitless.playerKit, "None");
    // The combo box says "Computer", yet the new record still has the type it was created with.
    EXPECT_EQ(kitless.playerType, int32_t(CEdTsTeamSetupAccess::PLAYERTYPE_ANY));

    // A kit that no longer exists shows "None".
    loaded.playerKit = "pk_gone";
    player.Exchange(loaded, false);
    EXPECT_EQ(kits->currentIndex(), 0);
    // Reading back does not preserve the lost name: "pk_gone" becomes "None" in the record.
    player.Exchange(read, true);
    EXPECT_EQ(read.playerKit, "None");
}

TEST_F(EdTsEntryDialogsTest, TheFormsSlotsOnlyWarn) {
    CEdTSTeamMaskBase teamForm;
    CEdTSPlayerMaskBase playerForm;
    EXPECT_EQ(playerForm.windowTitle(), QStringLiteral("Add player"));
    EXPECT_TRUE(EdPlacedFrom(playerForm.geometry(), QRect(0, 0, 225, 210)));
    // Has to exist before the slots are called, as the warning is all that they produce.
    CEdWarningCatcher warnings;
    teamForm.OnOk();
    playerForm.OnCancel();
    EXPECT_EQ(warnings.Take(), (QStringList{QStringLiteral("CEdTSTeamMaskBase::OnOk(): Not implemented yet"),
                                            QStringLiteral("CEdTSPlayerMaskBase::OnCancel(): Not implemented yet")}));
}

}  // namespace
