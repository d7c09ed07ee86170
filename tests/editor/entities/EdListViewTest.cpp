/*
 * Drives a two-column list dialog in both of its uses: as a modal chooser, where Exec blocks until
 * a button or a close ends it, and as a modeless report that stays open while it emits row ids.
 * The fixture adds the columns and rows and collects the ids the click signal carries, so a test
 * compares that list with the presses it made. Actions on the modal dialog are queued on the event
 * loop before Exec starts.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "EdListView.h"
#include "EdWidgetTestKit.h"

namespace {

// Global because a Qt message handler is a plain function pointer and cannot capture state.
std::vector<std::string> g_Warnings;
void RecordWarning(QtMsgType, const QMessageLogContext&, const QString& text) {
    g_Warnings.push_back(text.toStdString());
}

// Makes the application before the fixture's widgets.
struct SApplication {
    SApplication() { EdTestApplication(); }
};

// The private base is built before the members, and a QWidget such as `view` needs an application
// object to exist first.
class EdListViewTest : public ::testing::Test, private SApplication {
protected:
    EdListViewTest() {
        QObject::connect(&view, qOverload<unsigned int>(&CEdListViewBase::Sig_Clicked),
                         [this](unsigned int id) { clicked.push_back(id); });
        view.AddColumn(QStringLiteral("Name"));
        view.AddColumn(QStringLiteral("Id"));
    }
    // A null id leaves column 1 empty, which is how a heading row without an id is made.
    QTreeWidgetItem* Row(const char* text, const char* id) {
        QTreeWidgetItem* item = view.AddItem(QString::fromLatin1(text));
        if (id) item->setText(1, QString::fromLatin1(id));
        return item;
    }
    // Runs Exec with `act` done once the dialog runs.
    bool ExecWith(std::function<void()> act) {
        // The zero timer fires once an event loop runs, and Exec starts that loop. It has to be
        // set before Exec, which blocks; an `act` that never closes the dialog would hang the
        // test.
        QTimer::singleShot(0, &view, [act] { act(); });
        return view.Exec();
    }

    CEdListView view;
    std::vector<unsigned int> clicked;
};

TEST_F(EdListViewTest, FormHasItsNamesTextsAndSize) {
    CEdListViewBase form;
    EXPECT_EQ(form.objectName(), QStringLiteral("CEdListViewBase"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("CEdListViewBase"));
    EXPECT_EQ(form.m_pBtnCancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(form.m_pBtnSelect->text(), QStringLiteral("Select"));
    EXPECT_EQ(form.m_pListView->objectName(), QStringLiteral("m_pListView"));
    EXPECT_EQ(form.m_pListView->columnCount(), 0);
    EXPECT_EQ(form.minimumSize(), QSize(300, 425));
    EXPECT_GE(form.width(), 300);
    EXPECT_GE(form.height(), 431);

    // The form's own slots only warn.
    g_Warnings.clear();
    // The old handler goes back right after the two clicks, so the recorder sees nothing but their
    // warnings.
    const QtMessageHandler previous = qInstallMessageHandler(RecordWarning);
    form.m_pBtnSelect->click();
    form.m_pBtnCancel->click();
    qInstallMessageHandler(previous);
    EXPECT_EQ(g_Warnings, (std::vector<std::string>{"CEdListViewBase::OnSelect(): Not implemented yet",
                                                    "CEdListViewBase::OnCancel(): Not implemented yet"}));
    EXPECT_TRUE(view.m_pListView->rootIsDecorated());
}

TEST_F(EdListViewTest, ExecIsTrueOnlyWhenARowIsChosen) {
    QTreeWidgetItem* row = Row("Sword", "17");
    EXPECT_FALSE(ExecWith([this] { view.m_pBtnCancel->click(); }));
    EXPECT_FALSE(ExecWith([this] { view.close(); }));
    EXPECT_FALSE(ExecWith([this] {
        view.m_pBtnSelect->click();  // no row: nothing happens, the dialog stays
        EXPECT_TRUE(view.isVisible());
        view.m_pBtnCancel->click();
    }));
    // Neither the cancelled runs nor the press without a row emitted an id.
    EXPECT_TRUE(clicked.empty());
    EXPECT_FALSE(view.IsModal());

    EXPECT_TRUE(ExecWith([&] {
        // Modality is read from inside the running dialog, because it is false again once Exec has
        // returned.
        EXPECT_TRUE(view.IsModal());
        view.m_pListView->setCurrentItem(row);
        view.m_pBtnSelect->click();
    }));
    EXPECT_EQ(view.GetSelectedItem(), row);
    EXPECT_EQ(clicked, std::vector<unsigned int>{17});
    EXPECT_FALSE(view.IsModal());
}

TEST_F(EdListViewTest, ModelessReportEmitsTheRowsIdAndStaysOpen) {
    // 4000000000 is above the signed 32-bit maximum of 2147483647, so the id has to be read as
    // unsigned to arrive intact.
    QTreeWidgetItem* found = Row("Blocked area 1", "4000000000");
    QTreeWidgetItem* noId = Row("Heading", nullptr);
    QTreeWidgetItem* text = Row("Odd", "x7");
    view.show();

    // No row is current yet, so this press adds nothing to `clicked`.
    view.m_pBtnSelect->click();
    view.m_pListView->setCurrentItem(found);
    view.m_pBtnSelect->click();
    emit view.m_pListView->itemDoubleClicked(found, 0);
    EXPECT_TRUE(view.isVisible());
    view.m_pListView->setCurrentItem(noId);
    view.m_pBtnSelect->click();
    view.m_pListView->setCurrentItem(text);
    view.m_pBtnSelect->click();
    // The button and the double click give 4000000000 once each, the heading with its empty id
    // gives nothing, and "x7" is not a number and arrives as 0.
    EXPECT_EQ(clicked, (std::vector<unsigned int>{4000000000u, 4000000000u, 0}));
    EXPECT_TRUE(view.isVisible());

    // The inner widget follows the dialog's size.
    // The window system answers a resize when it will: wait for it rather than for one event round.
    view.resize(500, 600);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.m_pLayoutOuter->size() == QSize(500, 600); }, 5000));
    EXPECT_EQ(view.m_pLayoutOuter->size(), QSize(500, 600));
    view.hide();
}

TEST_F(EdListViewTest, SelectRowByIdMatchesTheWholeNumber) {
    Row("Twelve", "12");
    Row("Other", "120");
    // Both ids begin with 1, so a match on part of the text would wrongly find a row here. No
    // match returns an empty string and selects nothing.
    EXPECT_EQ(view.SelectRowById(1), QString());
    EXPECT_EQ(view.SelectRowById(123), QString());
    EXPECT_EQ(view.GetSelectedItem(), nullptr);
    EXPECT_EQ(view.SelectRowById(12), QStringLiteral("Twelve"));
    ASSERT_NE(view.GetSelectedItem(), nullptr);
    EXPECT_EQ(view.GetSelectedItem()->text(0), QStringLiteral("Twelve"));
    view.ClearSelection();
    EXPECT_EQ(view.GetSelectedItem(), nullptr);

    // Rows under group rows are found too.
    QTreeWidgetItem* group = view.AddItem(QStringLiteral("Group"));
    // Passing the group as parent inserts the row beneath it and gives the group ownership.
    auto* nested = new QTreeWidgetItem(group);
    nested->setText(0, QStringLiteral("Nested"));
    nested->setText(1, QStringLiteral("77"));
    EXPECT_EQ(view.SelectRowById(77), QStringLiteral("Nested"));
    EXPECT_EQ(view.GetSelectedItem(), nested);

    // Clear removes the rows but keeps the columns and their captions, so the list can be refilled
    // without calling AddColumn again.
    view.Clear();
    EXPECT_EQ(view.m_pListView->topLevelItemCount(), 0);
    EXPECT_EQ(view.m_pListView->columnCount(), 2);
    EXPECT_EQ(view.m_pListView->headerItem()->text(1), QStringLiteral("Id"));
}

}  // namespace
