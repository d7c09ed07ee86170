/*
 * Tests two lookup tables filled from XML under addon2/data, one from a base figure number to an
 * attached one, the other from an item number to an animation set name. Each case writes its XML
 * into a temporary home, then constructs a table and compares the whole entry map and single
 * lookups. The shared instances get their own test, since they keep their first reading.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "FsFileSystem.h"
#include "GdAttachmentTables.h"
#include "OsPath.h"
#include "TestTempDir.h"

namespace {
class AttachmentTablesTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the temporary home is already in place when
    // the fixture asks for the file system.
    AttachmentTablesTest() { CFsFileSystem::GetInstance(); }

    void Write(const std::string& relative, const std::string& xml) {
        dir.WriteFile(relative, xml);
        // Without this, a table built next could still use a path resolved before the file was
        // written.
        os::ForgetResolvedPaths();
    }

    // Must stay above home, whose initialiser calls dir.Path().
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
};

using Figures = std::map<uint32_t, uint32_t>;
using Sets = std::map<uint32_t, std::string>;
}  // namespace

TEST_F(AttachmentTablesTest, AttachedFigures) {
    // A zero on either side drops the entry. Numbers come from the leading digits, so "8x" and "
    // 9" give {8, 9}. A file that breaks off gives nothing, not even the complete unit before the
    // break.
    const struct {
        const char* name;
        std::string xml;
        Figures expected;
    } cases[] = {
        {"entries, comments and siblings of any name",
         "<Root><Figure><Unit Base=\"10\" Attach=\"20\"/><!-- rider --><Unit Base=\"11\" Attach=\"21\"/>"
         "<Other Base=\"12\" Attach=\"22\"/></Figure></Root>",
         {{10, 20}, {11, 21}, {12, 22}}},
        {"base without attach, zeros and text",
         "<Figure><Unit Base=\"10\"/><Unit Base=\"0\" Attach=\"5\"/><Unit Base=\"7\" Attach=\"0\"/>"
         "<Unit Base=\"8x\" Attach=\" 9\"/><Unit Base=\"\" Attach=\"4\"/></Figure>",
         {{8, 9}}},
        {"first key wins",
         "<Figure><Unit Base=\"3\" Attach=\"4\"/><Unit Base=\"3\" Attach=\"5\"/></Figure>",
         {{3, 4}}},
        {"units found below a later figure element",
         "<Root><Header/><Figure><Group><Unit Base=\"6\" Attach=\"7\"/></Group></Figure></Root>",
         {{6, 7}}},
        {"no unit element", "<Figure><Rider Base=\"1\" Attach=\"2\"/></Figure>", {}},
        {"no figure element", "<Root><Unit Base=\"1\" Attach=\"2\"/></Root>", {}},
        {"broken file", "<Figure><Unit Base=\"1\" Attach=\"2\"/>", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("addon2/data/Attachedfigures.xml", c.xml);
        const CGdAttachedFigureTable table;
        EXPECT_EQ(table.GetEntries(), c.expected);
        for (const auto& [base, attach] : c.expected) EXPECT_EQ(table.GetAttached(base), attach);
        EXPECT_EQ(table.GetAttached(99), 0u);
    }
}

TEST_F(AttachmentTablesTest, AnimationSets) {
    // Item 100 appears twice and keeps "sword", the first value. An entry needs a nonzero id and a
    // non-empty animation.
    const struct {
        const char* name;
        std::string xml;
        Sets expected;
    } cases[] = {
        {"entries and siblings",
         "<Data><Animationsets ItemID=\"100\" Animation=\"sword\"/><!-- c --><Set ItemID=\"101\" "
         "Animation=\"bow\"/>"
         "<Animationsets ItemID=\"100\" Animation=\"axe\"/></Data>",
         {{100, "sword"}, {101, "bow"}}},
        {"missing parts",
         "<Animationsets ItemID=\"5\"/><X ItemID=\"0\" Animation=\"a\"/><Y Animation=\"b\"/>"
         "<Z ItemID=\"6\" Animation=\"\"/>",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("addon2/data/Attachment_Animationset.xml", c.xml);
        const CGdAttachmentAnimationSetTable table;
        EXPECT_EQ(table.GetEntries(), c.expected);
        EXPECT_EQ(table.GetAnimationSet(7), "");
    }
}

TEST_F(AttachmentTablesTest, MissingFilesGiveEmptyTables) {
    const CGdAttachedFigureTable figures;
    const CGdAttachmentAnimationSetTable sets;
    EXPECT_TRUE(figures.GetEntries().empty());
    EXPECT_TRUE(sets.GetEntries().empty());
    EXPECT_EQ(figures.GetAttached(1), 0u);
    EXPECT_EQ(sets.GetAnimationSet(1), "");
}

TEST_F(AttachmentTablesTest, InstancesReadTheirFilesOnce) {
    // Both files must exist before the first Instance() call in the process, as that call fixes
    // the contents.
    Write("addon2/data/Attachedfigures.xml", "<Figure><Unit Base=\"1\" Attach=\"2\"/></Figure>");
    Write("addon2/data/Attachment_Animationset.xml", "<Animationsets ItemID=\"3\" Animation=\"staff\"/>");
    EXPECT_EQ(CGdAttachedFigureTable::Instance().GetAttached(1), 2u);
    EXPECT_EQ(CGdAttachmentAnimationSetTable::Instance().GetAnimationSet(3), "staff");
    // A newly constructed table would give 5 for this file; the instance must go on giving 2.
    Write("addon2/data/Attachedfigures.xml", "<Figure><Unit Base=\"1\" Attach=\"5\"/></Figure>");
    EXPECT_EQ(CGdAttachedFigureTable::Instance().GetAttached(1), 2u);
    EXPECT_EQ(&CGdAttachedFigureTable::Instance(), &CGdAttachedFigureTable::Instance());
}
