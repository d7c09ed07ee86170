/*
 * Drives a dialog that edits the relations between the teams of one setup as a square grid. The
 * fixture adds the setup "ts_Main" to a logic type, and the tests open the dialog on it by name
 * and change cells through their items. An edit is checked at once, which shows in the save button
 * and in the recorded prompts, but reaches the setup's relations only through StoreValues. The
 * tests therefore compare the relation manager before and after.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <memory>

#include "EdFormTestKit.h"
#include "EdScriptedPrompt.h"
#include "EdTeamAggroTable.h"
#include "EdTsTeamSetupAccess.h"
#include "GdTeamManager.h"
#include "LogTeamSetup.h"
#include "LogTeamSetupList.h"
#include "LogTypeBase.h"

namespace {

// The base constructor gets no map, so the setup list is put in place here; without it the fixture
// would have nothing to add "ts_Main" to.
class SetupsOnlyLogType : public CLogTypeBase {
public:
    SetupsOnlyLogType() : CLogTypeBase(nullptr) { m_TeamSetups = std::make_unique<CLogTeamSetupList>(); }
};

class EdTeamAggroTableTest : public ::testing::Test {
protected:
    EdTeamAggroTableTest() {
        EdFormApplication();
        access.TeamSetupAdd(&logType, "ts_Main");
        setup = access.TeamSetupGet(&logType, "ts_Main");
    }
    // grid and save point at children of the returned dialog, so they are valid only while the
    // caller keeps that pointer alive.
    std::unique_ptr<CEdTeamAggroTable> Open() {
        auto table = std::make_unique<CEdTeamAggroTable>(QStringLiteral("ts_Main"), &logType);
        grid = table->findChild<QTableWidget*>(QStringLiteral("m_pTeamAggroTable"));
        save = table->findChild<QPushButton*>(QStringLiteral("m_pSave"));
        return table;
    }
    // Setting the text of an item makes the table widget send its change signal, so the dialog's
    // range check runs as it does after typing.
    void Enter(int row, int column, const char* text) { grid->item(row, column)->setText(QString::fromLatin1(text)); }
    // Relations are keyed by team number, not by grid position: tm_Creep sits in row 2 but has
    // number 3.
    uint8_t Number(const char* team) { return setup->TeamGet(team).number; }

    SetupsOnlyLogType logType;
    CEdTsTeamSetupAccess access;
    CLogTeamSetup* setup = nullptr;
    CEdScriptedPrompt prompt;
    QTableWidget* grid = nullptr;
    QPushButton* save = nullptr;
};

TEST_F(EdTeamAggroTableTest, TheBuiltInTeamsGiveALabelledSquareOfTheHeldRelations) {
    // Set before the dialog opens, so that the cell in row 1, column 2 has a relation chosen by
    // the test to show.
    setup->GetRelations().SetRelation(Number("tm_Animal"), Number("tm_Creep"), -1);
    auto table = Open();
    EXPECT_EQ(table->windowTitle(), QStringLiteral("Edit TeamAggro"));
    ASSERT_EQ(grid->rowCount(), 3);
    ASSERT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("tm_Animal"));
    EXPECT_EQ(grid->verticalHeaderItem(2)->text(), QStringLiteral("tm_Creep"));
    EXPECT_FALSE(grid->horizontalHeader()->stretchLastSection());
    // Built-in team i has number i + 1.
    const CGdTeamManager& relations = setup->GetRelations();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(grid->item(row, column)->text(),
                      QString::number(relations.GetRelation(uint8_t(row + 1), uint8_t(column + 1))))
                << row << ", " << column;
    // Filling the grid on opening must not count as an edit: save stays off and no box appears.
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(prompt.Records().empty());
}

TEST_F(EdTeamAggroTableTest, OnlyAllCellsInRangeEnableSave) {
    auto table = Open();
    Enter(0, 1, "-1");
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(prompt.Records().empty());

    // A value outside the range is reported but left in the cell, so the user can correct it; save
    // stays off until then.
    Enter(0, 2, "-2");
    EXPECT_FALSE(save->isEnabled());
    ASSERT_EQ(prompt.Records().size(), 1u);
    EXPECT_EQ(prompt.Last().boxKind, CEdPrompt::EBoxKind::Warning);
    EXPECT_EQ(prompt.Last().parent, nullptr);
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Error"));
    EXPECT_EQ(prompt.Last().text, QStringLiteral("Invalid Range. Use values in the range of -1 < value < 1 "));
    EXPECT_EQ(prompt.Last().buttons, (QStringList{QStringLiteral("OK")}));
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("-2"));

    // A valid edit elsewhere does not hide the invalid cell.
    Enter(1, 0, "0");
    EXPECT_FALSE(save->isEnabled());
    Enter(0, 2, "2");
    EXPECT_FALSE(save->isEnabled());
    // Four edits so far, two boxes: the count has grown by one since "-2", so the valid "0" and
    // the invalid "2" did not both warn.
    EXPECT_EQ(prompt.Records().size(), 2u);
    Enter(0, 2, "1");
    EXPECT_TRUE(save->isEnabled());
}

TEST_F(EdTeamAggroTableTest, StoringWritesHeldPairsAndNeverASelfHostility) {
    ASSERT_NE(setup->AddTeam("tm_Red", 5), 0);
    const uint8_t red = Number("tm_Red");
    // A copy, taken after red was added so that red's own pairs are in it, and before anything is
    // stored.
    const CGdTeamManager::RelationMap held = setup->GetRelations().GetRelations();
    auto table = Open();
    ASSERT_EQ(grid->rowCount(), 4);

    Enter(3, 0, "1");   // red towards neutral: held since red was added
    Enter(3, 3, "-1");  // red towards itself
    Enter(0, 1, "1");   // between the built-in teams
    table->StoreValues();
    const CGdTeamManager& relations = setup->GetRelations();
    EXPECT_EQ(relations.GetRelation(red, Number("tm_Neutral")), 1);
    EXPECT_GE(relations.GetRelation(red, red), 0);
    // A pair that the manager does not hold is skipped on storing and still reads as 0, so the
    // expected value depends on the copy.
    const bool builtInHeld = held.count({Number("tm_Neutral"), Number("tm_Animal")}) > 0;
    EXPECT_EQ(relations.GetRelation(Number("tm_Neutral"), Number("tm_Animal")), builtInHeld ? 1 : 0);
    // No pair was made up.
    EXPECT_EQ(relations.GetRelations().size(), held.size());
}

TEST_F(EdTeamAggroTableTest, ClosingWritesNothing) {
    const CGdTeamManager::RelationMap before = setup->GetRelations().GetRelations();
    auto table = Open();
    Enter(0, 0, "1");
    table->findChild<QPushButton*>(QStringLiteral("m_pClose"))->click();
    EXPECT_EQ(table->result(), QDialog::Rejected);
    // Comparing the whole map catches a changed value as well as an added or lost pair.
    EXPECT_EQ(setup->GetRelations().GetRelations(), before);

    CEdTeamAggroTableBase form;
    EXPECT_EQ(form.objectName(), QStringLiteral("CEdTeamAggroTableBase"));
    EXPECT_EQ(form.minimumSize(), QSize(300, 200));
}

}  // namespace
