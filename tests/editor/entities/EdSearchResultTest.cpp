/*
 * Checks the text search over a tree list and the stepping through its hits. The fixture builds a
 * small two-column tree, and each test runs Search on column 0, which collects the matching items
 * and returns the first. Next and Previous then move a cursor over those hits, so they depend on
 * the latest Search.
 */
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "EdFormTestKit.h"
#include "EdSearchResult.h"

namespace {

// The parent item owns the new one, so the list frees the whole tree.
QTreeWidgetItem* Item(QTreeWidgetItem* parent, const char* name, const char* other = "tree") {
    auto* item = new QTreeWidgetItem(parent);
    item->setText(0, QString::fromLatin1(name));
    item->setText(1, QString::fromLatin1(other));
    return item;
}

class EdSearchResultTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs the application before any widget, which is why the list is created here and
        // not as a plain member.
        EdFormApplication();
        list_ = std::make_unique<QTreeWidget>();
        QTreeWidget& list = *list_;
        list.setColumnCount(2);
        // Column 1 says "tree" everywhere: only the searched column counts.
        auto* plants =
            new QTreeWidgetItem(&list, QStringList({QStringLiteral("Plants"), QStringLiteral("tree")}));
        tree = Item(plants, "Tree");
        bush = Item(plants, "Bush");
        palm = Item(bush, "palmtree");
        auto* more = new QTreeWidgetItem(&list, QStringList({QStringLiteral("TREES"), QStringLiteral("x")}));
        trees = more;
        street = Item(more, "Trek");  // no hit
    }
    std::unique_ptr<QTreeWidget> list_;
    QTreeWidgetItem *tree = nullptr, *bush = nullptr, *palm = nullptr, *trees = nullptr, *street = nullptr;
};

TEST_F(EdSearchResultTest, FindsEveryCaseOfTheTextParentsFirst) {
    CEdSearchResult result;
    // Rows are visited parent first: "Plants" misses, "Tree" hits, "Bush" misses but its child
    // "palmtree" hits, then "TREES" hits and "Trek" misses.
    EXPECT_EQ(result.Search(list_.get(), QStringLiteral("tree"), 0), tree);
    EXPECT_EQ(result.GetHits(), (std::vector<QTreeWidgetItem*>{tree, palm, trees}));
    EXPECT_EQ(result.Search(list_.get(), QStringLiteral("TREES"), 0), trees);
    EXPECT_EQ(result.GetHits().size(), 1u);
    EXPECT_EQ(result.Search(list_.get(), QStringLiteral("oak"), 0), nullptr);
    EXPECT_TRUE(result.GetHits().empty());
}

TEST_F(EdSearchResultTest, NextAndPreviousStopAtTheEnds) {
    CEdSearchResult result;
    result.Search(list_.get(), QStringLiteral("tree"), 0);
    // The cursor starts on the first hit, index 0, so there is nothing before it.
    EXPECT_EQ(result.Previous(), nullptr);
    EXPECT_EQ(result.Next(), palm);
    EXPECT_EQ(result.Next(), trees);
    EXPECT_EQ(result.Next(), nullptr);
    // A step past the end returns null and leaves the cursor on the last hit, so the following
    // Previous gives palm and not trees.
    EXPECT_EQ(result.GetCursor(), 2);
    EXPECT_EQ(result.Previous(), palm);
    EXPECT_EQ(result.Previous(), tree);
    EXPECT_EQ(result.Previous(), nullptr);
}

TEST_F(EdSearchResultTest, EmptyTextDropsThePreviousHits) {
    CEdSearchResult result;
    result.Search(list_.get(), QStringLiteral("tree"), 0);
    // Moves the cursor off 0, so the check below shows that the empty search resets it.
    result.Next();
    EXPECT_EQ(result.Search(list_.get(), QString(), 0), nullptr);
    EXPECT_TRUE(result.GetHits().empty());
    EXPECT_EQ(result.GetCursor(), 0);
    EXPECT_EQ(result.Next(), nullptr);
    EXPECT_EQ(result.Previous(), nullptr);
}

}  // namespace
