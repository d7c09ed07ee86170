// The forms of the entity list, the mass level change and the resource totals: names, texts, layout, and
// slots that only warn until the panels implement them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

#include "EdEntityListWidgetBase.h"
#include "EdFindChild.h"
#include "EdFormTestKit.h"
#include "EdMassChangeLevelMaskBase.h"
#include "EdResourceDisplayBase.h"

namespace {

// Builds each of the three panel forms alone and compares its names, texts, geometry and ranges
// with literal values, then triggers its controls and reads the warnings that the default slots
// give. SetUp makes sure the application exists before a test creates its first widget and empties
// the catcher, so a test sees only warnings raised after that point. Take hands over the collected
// warnings in order and leaves the catcher empty. The expected lists are therefore exact: a
// missing, extra or reordered warning fails the test.
class EdEntityPanelFormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EdFormApplication();
        warnings.Take();
    }
    CEdWarningCatcher warnings;
};

}  // namespace

TEST_F(EdEntityPanelFormsTest, TheEntityListFormLaysOutItsListAndButtonsAndOnlyWarns) {
    CEdEntityListWidgetBase form;
    EXPECT_EQ(form.objectName(), EdText("CEdEntityListWidgetBase"));
    EXPECT_EQ(form.windowTitle(), EdText("Entity List"));
    EXPECT_EQ(form.minimumSize(), QSize(250, 280));
    // expandedTo takes the larger value for width and height separately: with a hint of 260 x 200
    // the expected size would be 260 x 289. This keeps the check independent of the font and style
    // in use.
    EXPECT_EQ(form.size(), QSize(250, 289).expandedTo(form.minimumSizeHint()));
    auto* list = EdFindChild<QTreeWidget>(form, "m_pLstEntities");
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(list->rootIsDecorated());
    // Collecting the headers first lets one comparison cover their number, order and wording.
    QStringList headers;
    for (int c = 0; c < list->columnCount(); ++c) headers << list->headerItem()->text(c);
    EXPECT_EQ(headers, EdTexts({"Entities", "H", "Id", "Count/Level", "Tag", "Loot"}));
    EXPECT_TRUE(list->isSortingEnabled());
    EXPECT_EQ(list->header()->sortIndicatorSection(), 0);

    auto* grid = EdFindChild<QWidget>(form, "m_pWidgetLayout")->findChild<QGridLayout*>();
    // The item positions below are read through this pointer, so a missing grid has to end the
    // test here.
    ASSERT_NE(grid, nullptr);
    // Row, column and column span in the grid. Refresh sits alone in row 3 and spans both columns.
    // The order of the entries matters too, because the clicks further down follow it.
    const struct {
        const char* name;
        const char* text;
        int row, column, span;
    } buttons[] = {{"m_pBtnGoTo", "Goto", 1, 0, 1},
                   {"m_pBtnHide", "Hide", 1, 1, 1},
                   {"m_pBtnSelect", "Select", 2, 0, 1},
                   {"m_pBtnDelete", "Delete", 2, 1, 1},
                   {"m_pBtnRefresh", "Refresh", 3, 0, 2}};
    for (const auto& b : buttons) {
        auto* button = EdFindChild<QPushButton>(form, b.name);
        EXPECT_EQ(button->text(), EdText(b.text));
        // getItemPosition fills all four values, but the row span is not compared.
        int row = -1, column = -1, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(button), &row, &column, &rows, &columns);
        EXPECT_EQ(QList<int>({row, column, columns}), QList<int>({b.row, b.column, b.span})) << b.name;
    }
    // Qt holds back the resize event of a hidden widget until it is shown, so the form is shown
    // before the container is expected to follow. 300 x 400 lies above the minimum of 250 x 280,
    // so the size is not clamped.
    form.show();
    form.resize(300, 400);
    EXPECT_EQ(EdFindChild<QWidget>(form, "m_pWidgetLayout")->size(), QSize(300, 400));

    for (const auto& b : buttons) EdFindChild<QPushButton>(form, b.name)->click();
    // None of the five buttons leads to this slot, so it is called directly and adds the sixth
    // warning. The argument does not appear in the message.
    form.OnRenderFilterChanged(8);
    EXPECT_EQ(warnings.Take(),
              EdTexts({"CEdEntityListWidgetBase::OnGotoEntity(): Not implemented yet",
                       "CEdEntityListWidgetBase::OnHide(): Not implemented yet",
                       "CEdEntityListWidgetBase::OnSelectEntity(): Not implemented yet",
                       "CEdEntityListWidgetBase::OnDeleteEntity(): Not implemented yet",
                       "CEdEntityListWidgetBase::OnRefresh(): Not implemented yet",
                       "CEdEntityListWidgetBase::OnRenderFilterChanged(u32): Not implemented yet"}));
}

TEST_F(EdEntityPanelFormsTest, TheMassChangeFormPlacesItsControlsAndOnlyWarns) {
    CEdMassChangeLevelMaskBase form;
    EXPECT_EQ(form.objectName(), EdText("CEdMassChangeLevelMaskBase"));
    EXPECT_EQ(form.windowTitle(), EdText("Mass Change Level"));
    // QWidget::geometry is relative to the parent, so the rectangles need not share one origin:
    // m_pLabelRoaming is expected at y 0 while m_pFrameRoaming is at y 70. A null text may stand
    // only for a widget that is neither label nor button, since both branches below pass the text
    // to EdText. An empty string is a real expectation.
    const struct {
        const char* name;
        QRect geometry;
        const char* text;
    } rows[] = {{"m_pGroupType", {0, 0, 160, 40}, nullptr},
                {"m_pBtnFigures", {20, 10, 60, 20}, "Units"},
                {"m_pBtnBuildings", {90, 10, 70, 20}, "Buildings"},
                {"m_pLabelLevel", {10, 40, 50, 20}, "Level"},
                {"m_pLevel", {70, 40, 40, 20}, nullptr},
                {"m_pBtnApplyLevel", {120, 40, 40, 20}, "Apply"},
                {"m_pFrameRoaming", {0, 70, 170, 20}, nullptr},
                {"m_pLabelRoaming", {10, 0, 50, 20}, "Roaming"},
                {"m_pRoaming", {70, 0, 20, 20}, ""},
                {"m_pBtnApplyRoaming", {120, 0, 40, 20}, "Apply"}};
    for (const auto& row : rows) {
        QWidget* widget = EdFindChild<QWidget>(form, row.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(EdPlacedFrom(widget->geometry(), row.geometry)) << row.name;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), EdText(row.text));
            EXPECT_EQ(label->palette().color(QPalette::Window), QColor(183, 186, 204));
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            EXPECT_EQ(button->text(), EdText(row.text)) << row.name;
        }
    }
    EXPECT_TRUE(EdFindChild<QRadioButton>(form, "m_pBtnFigures")->isChecked());
    auto* level = EdFindChild<QSpinBox>(form, "m_pLevel");
    EXPECT_EQ(QList<int>({level->minimum(), level->maximum()}), QList<int>({1, 30}));

    // Units starts out checked, so this click is a real change of choice. Exactly one
    // OnTypeChanged warning is expected, so a slot that ran once for each radio button that
    // toggles would fail.
    EdFindChild<QRadioButton>(form, "m_pBtnBuildings")->click();
    EdFindChild<QPushButton>(form, "m_pBtnApplyLevel")->click();
    EdFindChild<QPushButton>(form, "m_pBtnApplyRoaming")->click();
    EXPECT_EQ(warnings.Take(), EdTexts({"CEdMassChangeLevelMaskBase::OnTypeChanged(): Not implemented yet",
                                        "CEdMassChangeLevelMaskBase::OnSetLevel(): Not implemented yet",
                                        "CEdMassChangeLevelMaskBase::OnSetRoaming(): Not implemented yet"}));
}

TEST_F(EdEntityPanelFormsTest, TheTotalsFormShowsThreeReadOnlyFieldsUnderTheirLabels) {
    CEdResourceDisplayBase form;
    EXPECT_EQ(form.objectName(), EdText("CEdResourceDisplayBase"));
    EXPECT_EQ(form.windowTitle(), EdText("Total resources"));
    // Wider than designed where the title needs it beside the frame's buttons.
    EXPECT_EQ(form.height(), QSize(144, 108).expandedTo(form.minimumSizeHint()).height());
    EXPECT_GE(form.width(), 144);
    // Starting at -1 lets the first label sit at y 0. After that each label must lie strictly
    // below the one before, which fixes the order Stone, Silver, Lenya.
    int lastTop = -1;
    // Only the first element names std::tuple. It settles the element type, and the other braces
    // convert to it.
    for (const auto& [labelName, fieldName, text] : {std::tuple{"m_pStoneLabel", "m_pStone", "Stone"},
                                                     {"m_pSilverLabel", "m_pSilver", "Silver"},
                                                     {"m_pLenyaLabel", "m_pLenya", "Lenya"}}) {
        auto* label = EdFindChild<QLabel>(form, labelName);
        auto* field = EdFindChild<QLineEdit>(form, fieldName);
        EXPECT_EQ(label->text(), EdText(text));
        EXPECT_EQ(label->frameShape(), QFrame::Box);
        EXPECT_TRUE(field->isReadOnly()) << fieldName;
        EXPECT_EQ(field->geometry().top(), label->geometry().top()) << fieldName;
        EXPECT_GT(label->geometry().top(), lastTop);
        lastTop = label->geometry().top();
    }
    // Nothing was clicked, so this shows that building and reading the form raises no warning by
    // itself.
    EXPECT_EQ(warnings.Take(), QStringList());
}
