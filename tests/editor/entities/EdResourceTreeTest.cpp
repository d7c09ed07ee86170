#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeWidget>
#include <memory>
#include <stdexcept>
#include <string>

#include "EdFormTestKit.h"
#include "EdResourceTree.h"

namespace {

// The widget tests of the panels run on Qt's offscreen platform, in one application shared by the binary.
QApplication& OffscreenApplication() {
    return EdFormApplication();
}

struct Record {
    int id = 0;
    std::string name;
};

std::string Text(const QTreeWidgetItem* item) {
    return item ? item->text(0).toStdString() : "<null>";
}

// A list view as the palette sets it up: sorted by column 0, one root item for the groups.
class EdResourceTreeTest : public ::testing::Test {
protected:
    EdResourceTreeTest() {
        view.setSortingEnabled(true);
        view.sortByColumn(0, Qt::AscendingOrder);
        root = new QTreeWidgetItem(&view);
        root->setText(0, QStringLiteral("Units"));
    }

    QApplication& app = OffscreenApplication();  // before any widget
    QTreeWidget view;
    QTreeWidgetItem* root = nullptr;
};

TEST_F(EdResourceTreeTest, RecordsLandUnderOneSubGroupItemPerGroupAndSubGroup) {
    TEdResourceTree<Record> tree(root, &view);
    QTreeWidgetItem* plain = tree.AddRecord("", "", Record{1, "plain"});
    QTreeWidgetItem* literal = tree.AddRecord("<no group>", "", Record{2, "literal"});
    QTreeWidgetItem* orcA = tree.AddRecord("Orcs", "Infantry", Record{3, "a"});
    QTreeWidgetItem* orcB = tree.AddRecord("Orcs", "Infantry", Record{4, "b"});
    QTreeWidgetItem* elf = tree.AddRecord("Elves", "Infantry", Record{5, "c"});

    EXPECT_EQ(Text(plain->parent()), "<no subgroup>");
    EXPECT_EQ(Text(plain->parent()->parent()), "<no group>");
    EXPECT_EQ(plain->parent()->parent()->parent(), root);
    EXPECT_EQ(literal->parent(), plain->parent());
    EXPECT_EQ(orcA->parent(), orcB->parent());
    EXPECT_EQ(Text(orcA->parent()), "Infantry");
    EXPECT_NE(elf->parent(), orcA->parent());
    EXPECT_EQ(Text(elf->parent()), "Infantry");
    EXPECT_EQ(Text(elf->parent()->parent()), "Elves");
    EXPECT_EQ(root->childCount(), 3);  // "<no group>", "Orcs", "Elves"
    EXPECT_EQ(orcA->parent()->childCount(), 2);
    EXPECT_EQ(tree.GetGroupItem("Orcs", "Infantry"), orcA->parent());
    EXPECT_EQ(tree.GetRecordCount(), 5u);
    // The record items are left for the caller to fill.
    EXPECT_EQ(Text(orcA), "");
}

TEST_F(EdResourceTreeTest, FindRecordAnswersOnlyItsOwnRecordItems) {
    TEdResourceTree<Record> tree(root, &view);
    TEdResourceTree<Record> other(root, &view);
    Record source{7, "archer"};
    QTreeWidgetItem* item = tree.AddRecord("Orcs", "Ranged", source);
    QTreeWidgetItem* twin = tree.AddRecord("Orcs", "Ranged", source);
    QTreeWidgetItem* foreign = other.AddRecord("Orcs", "Ranged", Record{8, "foreign"});
    source.name = "changed";

    const Record* found = tree.FindRecord(item);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->id, 7);
    EXPECT_EQ(found->name, "archer");  // a copy
    EXPECT_NE(tree.FindRecord(twin), found);
    for (int i = 0; i < 100; ++i) tree.AddRecord("Orcs", "Ranged", Record{i, "more"});
    EXPECT_EQ(tree.FindRecord(item), found);  // answers stay valid while records are added

    const QTreeWidgetItem* misses[] = {root, item->parent(), item->parent()->parent(), foreign, nullptr};
    for (const QTreeWidgetItem* miss : misses) {
        SCOPED_TRACE(Text(miss));
        EXPECT_EQ(tree.FindRecord(miss), nullptr);
    }
    ASSERT_NE(other.FindRecord(foreign), nullptr);
    EXPECT_EQ(other.FindRecord(foreign)->id, 8);
}

TEST_F(EdResourceTreeTest, RecordsWithoutGroupsAndTreesWithoutRoot) {
    TEdResourceTree<Record> flat(nullptr, &view);
    QTreeWidgetItem* skill = flat.AddRecord(Record{1, "skill"});
    EXPECT_EQ(skill->parent(), nullptr);
    EXPECT_EQ(skill->treeWidget(), &view);
    EXPECT_EQ(flat.FindRecord(skill)->name, "skill");
    // Without a root item the group items are top-level items of the list view.
    QTreeWidgetItem* grouped = flat.AddRecord("G", "S", Record{2, "grouped"});
    EXPECT_EQ(grouped->parent()->parent()->parent(), nullptr);
    EXPECT_EQ(grouped->treeWidget(), &view);

    // A root may come later; the groups made so far stay where they are.
    TEdResourceTree<Record> late(nullptr, nullptr);
    EXPECT_THROW(late.AddRecord(Record{3, "nowhere"}), std::logic_error);
    EXPECT_THROW(late.GetGroupItem("G", "S"), std::logic_error);
    EXPECT_EQ(late.GetRecordCount(), 0u);
    late.SetRootItem(root);
    EXPECT_EQ(late.AddRecord("G", "S", Record{4, "late"})->parent()->parent()->parent(), root);
}

TEST_F(EdResourceTreeTest, GroupTextsCrossInTheGamesCodePage) {
    TEdResourceTree<Record> tree(root, &view);
    // 0x80 is the euro sign in Windows-1252; 0xE9 is e with an acute accent.
    QTreeWidgetItem* item = tree.AddRecord("Caf\xE9", "\x80", Record{});
    EXPECT_EQ(item->parent()->text(0), QString(QChar(0x20AC)));
    EXPECT_EQ(item->parent()->parent()->text(0), QStringLiteral("Caf\u00E9"));
}

}  // namespace
