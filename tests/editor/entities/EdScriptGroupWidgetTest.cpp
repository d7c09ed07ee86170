// The script group dialog over a map of tagged crates: the available tags, creating a group with its undo
// entry, editing members (case-insensitive match, vanished members, duplicates) and moving rows both ways.
#include <gtest/gtest.h>

// Before Qt: the figure kit has a field named `slots`.
#include "GdFigureTestKit.h"
#include "GdObjectTestKit.h"

#include <QPushButton>
#include <QTreeWidget>
#include <cstdlib>
#include <memory>

#include "EdFormTestKit.h"
#include "EdPropertyPageTestKit.h"
#include "EdScriptGroupWidget.h"
#include "EdUndoRedoBase.h"
#include "EdUndoRedoManager.h"
#include "GdAspectNPCTag.h"
#include "GdIdAdministration.h"
#include "GdObject.h"
#include "GdScriptGroup.h"

namespace {

// Drives the dialog through its own buttons without exec(): each click runs the connected handler
// before it returns, so a test can read the rows, the result and the map straight afterwards.
class TestDialog : public CEdScriptGroupWidget {
public:
    using CEdScriptGroupWidget::CEdScriptGroupWidget;
    QTreeWidget* Group() const { return m_pViewScriptGroup; }
    QTreeWidget* Available() const { return m_pViewAvailableScriptTags; }
    // Column 0 of the top-level rows in their current order, so a comparison with the result
    // checks the sorting too.
    static QStringList Rows(const QTreeWidget* list) {
        QStringList rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i) rows << list->topLevelItem(i)->text(0);
        return rows;
    }
    // Picks the first row of that text and presses the button.
    void Move(QTreeWidget* list, const char* text, QPushButton* button) {
        // With no matching row value(0) is null, which leaves nothing current, and the click then
        // moves nothing. With equal texts, such as the two "twin" rows, the first one goes over.
        list->setCurrentItem(list->findItems(EdText(text), Qt::MatchExactly).value(0));
        button->click();
    }
    void Add(const char* text) { Move(m_pViewAvailableScriptTags, text, m_pBtnAddToGroup); }
    void Ok() { m_pBtnOk->click(); }
    void Cancel() { m_pBtnCancel->click(); }
};

class EdScriptGroupWidgetTest : public EdCrateMapTest {
protected:
    // The map must exist before the crates are created on it. The tags cover an upper-case
    // initial, a tag that is the prefix of another ("gate", "gate2") and one carried by two
    // crates; the last crate has none.
    void SetUp() override {
        EdCrateMapTest::SetUp();
        for (const char* tag : {"gate", "Bridge", "gate2", "twin", "twin"}) Crate(tag);
        Crate(nullptr);
    }
    void TearDown() override {
        // The singletons go before the figure fixture is taken down.
        CBaseSingleton::DestroyAll();
        FigureTest::TearDown();
    }
    void Crate(const char* tag) {
        CGdObject* crate = CreateObject(kCrate, CMatVector3(20.0f, 0.0f, 20.0f), 0.0f);
        if (tag) new CGdAspectNPCTag(*crate, tag);
    }
    // Looks the tag up anew on each call, so no pointer is held across undo and redo. The result
    // is null both when nothing carries the tag and when its carrier is another kind of entity,
    // such as a crate.
    static CGdScriptGroup* Group(const char* tag) {
        return dynamic_cast<CGdScriptGroup*>(CGdIdAdministration::GetInstance().GetEntityByTag(tag));
    }
    static std::vector<std::string> Members(const char* tag) {
        const CGdScriptGroup* group = Group(tag);
        // The "(none)" entry keeps a missing group apart from one that exists without members.
        return group ? group->GetMembers() : std::vector<std::string>{"(none)"};
    }
    CEdUndoRedoManager& Undo() { return CEdUndoRedoManager::GetInstance(); }
};

}  // namespace

TEST_F(EdScriptGroupWidgetTest, CreatingRecordsTheGroupWithItsMembers) {
    TestDialog dialog(nullptr, EdText("sg_new"), false);
    EXPECT_EQ(dialog.windowTitle(), EdText("ScriptGroup Widget"));
    // Every tagged entity gives a row, sorted; untagged ones none.
    EXPECT_EQ(TestDialog::Rows(dialog.Available()), (EdTexts({"Bridge", "gate", "gate2", "twin", "twin"})));
    // Added in the reverse of the sorted order: the members below come out as "gate", "twin",
    // following the list and not the clicks.
    dialog.Add("twin");
    dialog.Add("gate");
    if (const char* folder = std::getenv("KV2_SCREENSHOT_DIR"))
        dialog.grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/script-group.png"));
    dialog.Ok();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Members("sg_new"), (std::vector<std::string>{"gate", "twin"}));
    // Creating the group and filling it make a single entry, so one undo removes the group and one
    // redo brings it back with both members.
    ASSERT_EQ(Undo().GetCount(), 1u);
    EXPECT_EQ(Undo().GetUndoEntry()->GetLabel(), "Undo create scriptgroup");

    Undo().Undo();
    EXPECT_EQ(Group("sg_new"), nullptr);
    Undo().Redo();
    EXPECT_EQ(Members("sg_new"), (std::vector<std::string>{"gate", "twin"}));
}

// A moved row changes only the dialog's lists; the map and the undo stack stay untouched until Ok.
TEST_F(EdScriptGroupWidgetTest, CancelCreatesNothing) {
    TestDialog dialog(nullptr, EdText("sg_new"), false);
    dialog.Add("gate");
    dialog.Cancel();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(Group("sg_new"), nullptr);
    EXPECT_EQ(Undo().GetCount(), 0u);
}

TEST_F(EdScriptGroupWidgetTest, EditingChangesMembersInOneEntry) {
    // An entry is due only when the set of members changes. {"gate", "Bridge"} against the sorted
    // {"Bridge", "gate"} differs in order alone and records nothing, while "BRIDGE" replaced by
    // the crate's own "Bridge" counts as a change.
    const struct {
        std::vector<std::string> members;
        const char* add;     // moved over before Ok, or null
        const char* remove;  // moved back before Ok, or null
        std::vector<std::string> after;
        bool entry;
    } cases[] = {
        // The group list is sorted; members follow it.
        {{"gate", "BRIDGE"}, nullptr, nullptr, {"Bridge", "gate"}, true},  // stored case differs
        {{"gate", "Bridge"}, nullptr, nullptr, {"Bridge", "gate"}, false},
        {{"gate", "gone"}, nullptr, nullptr, {"gate"}, true},  // no entity carries "gone" any more
        {{"gate"}, "gate2", nullptr, {"gate", "gate2"}, true},
        {{"gate", "twin"}, "twin", nullptr, {"gate", "twin"}, false},  // both rows of one tag, one member
        {{"gate", "twin"}, nullptr, "gate", {"twin"}, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The cases share one map, so each gets a group tag of its own, "sg_1" to "sg_6".
        const std::string tag = "sg_" + std::to_string(++n);
        CGdScriptGroup* group = CreateScriptGroup(tag);
        for (const std::string& member : c.members) group->AddMember(member);
        // Entries pile up over the cases, so each compares with the count taken just before its
        // dialog opens.
        const size_t entries = Undo().GetCount();
        TestDialog dialog(nullptr, QString::fromStdString(tag), true);
        if (c.add) dialog.Add(c.add);
        if (c.remove)
            dialog.Move(dialog.Group(), c.remove,
                        dialog.findChild<QPushButton*>(QStringLiteral("m_pBtnRemoveFromGroup")));
        dialog.Ok();
        // Read through the pointer from before the dialog: editing changes the existing group and
        // does not replace it.
        EXPECT_EQ(group->GetMembers(), c.after) << tag;
        EXPECT_EQ(Undo().GetCount(), entries + (c.entry ? 1 : 0)) << tag;
        // Without a new entry there is no label of this case to check; an earlier case's entry
        // could answer instead.
        if (c.entry) {
            EXPECT_EQ(Undo().GetUndoEntry()->GetLabel(), "Undo scriptgroup modifications");
        }
    }
}

TEST_F(EdScriptGroupWidgetTest, EditingAnUnknownTagOnlyCloses) {
    TestDialog dialog(nullptr, EdText("gate"), true);  // a crate's tag, not a group's
    EXPECT_EQ(dialog.Group()->topLevelItemCount(), 0);
    dialog.Add("Bridge");
    // Ok still accepts the dialog, but with no group behind the tag the moved row is dropped and
    // no group is created.
    dialog.Ok();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Undo().GetCount(), 0u);
    EXPECT_EQ(Group("gate"), nullptr);
}

TEST_F(EdScriptGroupWidgetTest, DoubleClicksMoveRowsBothWays) {
    TestDialog dialog(nullptr, EdText("sg_new"), false);
    QTreeWidget* available = dialog.Available();
    // Emitting the signal directly needs no shown window or mouse position; the row travels as its
    // argument.
    emit available->itemDoubleClicked(available->findItems(EdText("gate2"), Qt::MatchExactly).value(0), 0);
    EXPECT_EQ(TestDialog::Rows(dialog.Group()), EdTexts({"gate2"}));
    QTreeWidget* group = dialog.Group();
    group->setCurrentItem(group->topLevelItem(0));
    emit group->itemDoubleClicked(group->topLevelItem(0), 0);
    EXPECT_EQ(group->topLevelItemCount(), 0);
    // All five tagged crates are listed again, so the row came back and was not just removed from
    // the group.
    EXPECT_EQ(available->topLevelItemCount(), 5);
    // Nothing current: the buttons do nothing.
    group->setCurrentItem(nullptr);
    dialog.findChild<QPushButton*>(QStringLiteral("m_pBtnRemoveFromGroup"))->click();
    EXPECT_EQ(available->topLevelItemCount(), 5);
}
