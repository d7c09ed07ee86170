/*
 * Exercises the AI's two tech trees, the flat CAiTechTree and the CAiTechTreeBranching with its
 * trunks of steps, mostly through their shared base CAiTechTreeBase. Entries are found by the pair
 * of id and upgrade mark and carry a rank, one value of which marks an entry as removed. The
 * helpers turn a tree into saved bytes, dump text or a checksum, and the tests compare these with
 * records built by hand, so a change of layout shows up even when saving and loading still agree
 * with each other. Trees are built on the stack, without a clan or database.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AiProductionTestKit.h"
#include "AiTechTree.h"
#include "AiTechTreeBranching.h"

namespace {

using TechBranching = CAiTechTreeBranching;
using TreeStep = CAiTechTreeBranching::Step;
// Marks a removed entry: a key with this rank is still contained in the tree but is not active.
constexpr uint32_t kTreeRemoved = CAiTechTreeData::kRemovedRank;

// Mode 2 writes the full record; the flat tree writes nothing at all in mode 1.
std::string SavedTechTree(const CAiTechTreeBase& tree, int mode = 2) {
    CBaseMemoryStreamOutput out;
    tree.Save(out, mode, nullptr);
    return AiProdBytes(out);
}

// Loads the bytes into the tree; answers how many bytes were left unread.
uint32_t LoadTechTree(CAiTechTreeBase& tree, const std::string& bytes) {
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    tree.Load(in, 2, nullptr);
    // A rest above 0 shows where the loader stopped, which is how the tests tell that a version
    // was not read further.
    return uint32_t(*in.BytesLeft());
}

std::string TreeDumpText(const CAiTechTreeBase& tree) {
    CBaseStringTextOutput text;
    tree.Dump(text);
    return text.GetText();
}

// Starts from a fresh checksum, so the result can be compared with AiProdChecksumOf over the bytes
// the tree is expected to feed.
uint32_t TreeCrc(const CAiTechTreeBase& tree) {
    CBaseChecksum32 crc;
    tree.Crc(crc);
    return crc.GetRegister();
}

// Ids from 100 up become steps with upgrade mark 0, smaller ones with mark 1: {130, 12} gives
// {130, 0} and {12, 1}. This holds for the trunk tests only; elsewhere id 120 is used with both
// marks.
std::vector<TreeStep> TrunkSteps(std::initializer_list<uint32_t> ids) {
    std::vector<TreeStep> steps;
    for (uint32_t id : ids) steps.push_back({id, id >= 100 ? 0u : 1u});
    return steps;
}

// Enters each step's key with rank 1 before the trunk is added; a key that is already active keeps
// the rank it has. The returned reference points at the trunk stored in the tree, so a caller can
// set its Priority or State afterwards.
TechBranching::CAiTechTreeTrunk& AddTechTrunk(TechBranching& tree, std::initializer_list<uint32_t> ids) {
    for (const TreeStep& step : TrunkSteps(ids)) tree.SetEntry(step.Id, step.Upgrade, 1);
    TechBranching::CAiTechTreeTrunk trunk;
    trunk.State = 3;
    trunk.Steps = TrunkSteps(ids);
    tree.Trunks().push_back(trunk);
    return tree.Trunks().back();
}

}  // namespace

// Runs the same checks on both trees through the base class, so the two must agree on what an
// absent key answers.
TEST(AiTechTreeTest, LookUpsOfBothTreesTellAbsentRemovedAndActiveKeysApart) {
    CAiTechTree flat;
    TechBranching branching;
    for (CAiTechTreeBase* tree : std::vector<CAiTechTreeBase*>{&flat, &branching}) {
        tree->SetEntry(120, 0, 7);
        tree->SetEntry(12, 1, kTreeRemoved);
        tree->SetEntry(120, 1, 9);  // same id, other kind: a key of its own

        // An absent key yields an entry of zeros, not an error, so a caller needs Contains or
        // FindEntry to know whether the key exists.
        const CAiTechTreeData absent = tree->GetEntry(121, 0);
        EXPECT_EQ(absent.Id, 0u);
        EXPECT_EQ(absent.Rank, 0u);
        EXPECT_FALSE(tree->Contains(121, 0));
        EXPECT_EQ(tree->FindEntry(121, 0), nullptr);
        EXPECT_TRUE(tree->Contains(12, 1));
        EXPECT_FALSE(tree->IsActive(12, 1));
        EXPECT_TRUE(tree->IsActive(120, 0));
        EXPECT_EQ(tree->GetEntry(120, 1).Rank, 9u);
        // The answer is 0 for the absent key 121 and 1 when AddRank finds key 120, whose rank then
        // goes from 7 to 7 + 3 = 10.
        EXPECT_EQ(tree->SetRank(121, 0, 3), 0u);
        EXPECT_EQ(tree->AddRank(120, 0, 3), 1u);
        EXPECT_EQ(tree->GetEntry(120, 0).Rank, 10u);
    }
    // Only the branching tree keeps a unit per entry, so this look-up is checked outside the
    // shared loop.
    const TechBranching::CAiTechTreeBranchData none = branching.GetBranchEntry(121, 0);
    EXPECT_EQ(none.Id, 0u);
    EXPECT_EQ(none.UnitId, 0u);
}

TEST(AiTechTreeTest, FlatSetEntryKeepsCountersAndEnableAllOpensOnlyHeldBackRanks) {
    CAiTechTree tree;
    // Ranks above 1000000 count as held back and lose that amount: 1000005 opens as 5 and 1000001
    // as 1. The limit itself is not above it and stays 1000000.
    const struct {
        uint32_t id, rank, opened;
    } cases[] = {
        {1, 1000000, 1000000}, {2, 1000005, 5}, {3, 1000001, 1}, {4, 7, 7},
        {5, kTreeRemoved, kTreeRemoved},  // a removed entry is not held back: it stays removed
    };
    for (const auto& c : cases) tree.SetEntry(c.id, 0, c.rank);
    CAiTechTreeData* first = tree.FindEntry(1, 0);
    first->Number = 4;
    first->InBuild = 2;
    // Setting a key that exists must update it in place: Number and InBuild survive, and the list
    // stays at five entries.
    tree.SetEntry(1, 0, 1000000);
    EXPECT_EQ(tree.GetEntry(1, 0).Number, 4u);
    EXPECT_EQ(tree.GetEntry(1, 0).InBuild, 2u);
    EXPECT_EQ(tree.GetEntries().size(), 5u);

    tree.EnableAll();
    for (const auto& c : cases) EXPECT_EQ(tree.GetEntry(c.id, 0).Rank, c.opened) << c.id;
    EXPECT_FALSE(tree.IsActive(5, 0));

    // The flat tree erases the entry, unlike the branching tree, which keeps it with the removed
    // rank.
    tree.RemoveEntry(3, 0);
    EXPECT_FALSE(tree.Contains(3, 0));
    EXPECT_EQ(tree.GetEntries().size(), 4u);
}

TEST(AiTechTreeTest, RankOrderIsDescendingUnsignedAndStable) {
    CAiTechTree tree;
    const std::pair<uint32_t, uint32_t> entries[] = {{1, 5}, {2, 9}, {3, 5}, {4, kTreeRemoved}, {5, 0}, {6, 9}};
    for (const auto& [id, rank] : entries) tree.SetEntry(id, 0, rank);
    // The removed rank is the largest as an unsigned number, so entry 4 leads. Equal ranks keep
    // their order of entry: 2 before 6 at rank 9, and 1 before 3 at rank 5.
    tree.SortByRank();
    std::vector<uint32_t> order;
    for (const CAiTechTreeData& entry : tree.GetEntries()) order.push_back(entry.Id);
    EXPECT_EQ(order, (std::vector<uint32_t>{4, 2, 6, 1, 3, 5}));
}

TEST(AiTechTreeTest, BranchingRemoveEntryCutsTrunksBehindTheKeyAndDropsEmptyOnes) {
    TechBranching tree;
    AddTechTrunk(tree, {130, 131, 132, 10, 11});
    AddTechTrunk(tree, {132, 12});
    AddTechTrunk(tree, {140, 141});

    // The first trunk is cut from step 132 on, upgrades 10 and 11 included. The second begins with
    // 132, so nothing is left of it and it is dropped; the third does not hold the key and stays
    // whole.
    tree.RemoveEntry(132, 0);
    ASSERT_EQ(tree.Trunks().size(), 2u);
    EXPECT_EQ(tree.Trunks().front().Steps, TrunkSteps({130, 131}));
    EXPECT_EQ(tree.Trunks().back().Steps, TrunkSteps({140, 141}));
    // The entry stays in the data list, removed; the entries behind it keep their ranks.
    EXPECT_TRUE(tree.Contains(132, 0));
    EXPECT_FALSE(tree.IsActive(132, 0));
    EXPECT_TRUE(tree.IsActive(10, 1));
    // Eight keys from ten steps: 132 stands in two trunks but has one entry, and removing it does
    // not shrink the list.
    EXPECT_EQ(tree.Data().size(), 8u);

    // 140 is the first step of its trunk, so the whole trunk goes although 141 was not removed.
    tree.RemoveEntry(140, 0);
    ASSERT_EQ(tree.Trunks().size(), 1u);
    EXPECT_EQ(tree.Trunks().front().Steps, TrunkSteps({130, 131}));

    // The full tech tree makes every entry active with rank 1, removed ones too.
    tree.EnableAll();
    for (const auto& entry : tree.Data()) EXPECT_EQ(entry.Rank, 1u) << entry.Id;
}

// Shows that removing and adding again reuses the one entry, and which of its fields survive
// depending on the method that adds it.
TEST(AiTechTreeTest, BranchingAddingARemovedKeyRevivesItsEntryInPlace) {
    TechBranching tree;
    tree.AddEntryWithUnit(130, 0, 4, 77);
    tree.AddEntryWithUnit(130, 0, 9, 78);  // active: nothing
    EXPECT_EQ(tree.GetBranchEntry(130, 0).Rank, 4u);
    EXPECT_EQ(tree.GetBranchEntry(130, 0).UnitId, 77u);
    tree.FindEntry(130, 0)->Number = 2;

    tree.RemoveEntry(130, 0);
    // SetEntry brings the key back with the new rank 6 but leaves the counter 2 and the unit 77
    // from before the removal.
    tree.SetEntry(130, 0, 6);
    ASSERT_EQ(tree.Data().size(), 1u);
    EXPECT_TRUE(tree.IsActive(130, 0));
    const TechBranching::CAiTechTreeBranchData revived = tree.GetBranchEntry(130, 0);
    EXPECT_EQ(revived.Rank, 6u);
    EXPECT_EQ(revived.Number, 2u);
    EXPECT_EQ(revived.UnitId, 77u);

    tree.RemoveEntry(130, 0);
    // AddEntryWithUnit replaces the unit as well, but only because the key was removed; on an
    // active key the same call changed nothing above.
    tree.AddEntryWithUnit(130, 0, 3, 90);
    ASSERT_EQ(tree.Data().size(), 1u);
    EXPECT_EQ(tree.GetBranchEntry(130, 0).Rank, 3u);
    EXPECT_EQ(tree.GetBranchEntry(130, 0).UnitId, 90u);
}

TEST(AiTechTreeTest, FlatRecordsOfEveryVersion) {
    CAiTechTree tree;
    tree.SetEntry(120, 0, 3);
    tree.SetEntry(12, 1, kTreeRemoved);
    tree.FindEntry(120, 0)->Number = 2;
    tree.FindEntry(120, 0)->InBuild = 1;
    const std::string saved = SavedTechTree(tree);
    // Version byte 2 and the entry count come first. Each entry then has a version byte 1 of its
    // own, followed by id, upgrade, rank, Number and InBuild.
    EXPECT_EQ(saved, FmtBlobWriter().U8(2).U32(2).U8(1).U32(120).U32(0).U32(3).U32(2).U32(1)
                         .U8(1).U32(12).U32(1).U32(kTreeRemoved).U32(0).U32(0).Data());
    EXPECT_EQ(SavedTechTree(tree, 1), "");

    // Loading appends to what is there.
    CAiTechTree copy;
    copy.SetEntry(5, 0, 1);
    EXPECT_EQ(LoadTechTree(copy, saved), 0u);
    ASSERT_EQ(copy.GetEntries().size(), 3u);
    EXPECT_EQ(copy.GetEntries()[1].InBuild, 1u);
    EXPECT_EQ(copy.GetEntries()[2].Rank, kTreeRemoved);

    // Version 1: bare entries; an entry of another version reads as zeros; version 3 reads nothing more.
    CAiTechTree old;
    // Version 1 entries have no version byte: the five numbers after the count are id 7, upgrade
    // 1, rank 8, Number 9 and InBuild 10.
    EXPECT_EQ(LoadTechTree(old, FmtBlobWriter().U8(1).U32(1).U32(7).U32(1).U32(8).U32(9).U32(10).Data()), 0u);
    ASSERT_EQ(old.GetEntries().size(), 1u);
    EXPECT_EQ(old.GetEntries()[0].Upgrade, 1u);
    EXPECT_EQ(old.GetEntries()[0].InBuild, 10u);
    CAiTechTree odd;
    // The entry's own version is 2, so its fields are not read: it still counts as one entry, and
    // the 4 bytes of the number 5 are left in the stream.
    EXPECT_EQ(LoadTechTree(odd, FmtBlobWriter().U8(2).U32(1).U8(2).U32(5).Data()), 4u);
    ASSERT_EQ(odd.GetEntries().size(), 1u);
    EXPECT_EQ(odd.GetEntries()[0].Id, 0u);
    CAiTechTree newer;
    // Reading ends after the version byte, so the count and the number behind it, 2 * 4 = 8 bytes,
    // remain.
    EXPECT_EQ(LoadTechTree(newer, FmtBlobWriter().U8(3).U32(1).U32(7).Data()), 8u);
    EXPECT_TRUE(newer.GetEntries().empty());

    // A count larger than the record is refused before anything is allocated.
    CAiTechTree huge;
    EXPECT_THROW(LoadTechTree(huge, FmtBlobWriter().U8(1).U32(0x10000000).U32(1).Data()), std::exception);
}

TEST(AiTechTreeTest, BranchingRecordsKeepTrunksAndReadEveryTrunkForm) {
    TechBranching tree;
    tree.AddEntryWithUnit(130, 0, 1, 55);
    tree.SetEntry(12, 1, 2);
    // Both keys exist already, so the helper adds only the trunk; upgrade 12 keeps rank 2, as the
    // bytes below show.
    TechBranching::CAiTechTreeTrunk& trunk = AddTechTrunk(tree, {130, 12});
    trunk.Priority = 10;
    trunk.State = 4;
    const std::string saved = SavedTechTree(tree);
    // Each data entry is a flat entry followed by a byte 1 and its unit. Behind the trunk count, a
    // trunk has a presence byte 1, a form byte 2, State 4, Priority 10, the step count and then
    // the pairs of id and upgrade.
    EXPECT_EQ(saved, FmtBlobWriter().U8(1).U32(2).U8(1).U32(130).U32(0).U32(1).U32(0).U32(0).U8(1).U32(55)
                         .U8(1).U32(12).U32(1).U32(2).U32(0).U32(0).U8(1).U32(0)
                         .U32(1).U8(1).U8(2).U32(4).U32(10).U32(2).U32(130).U32(0).U32(12).U32(1).Data());
    TechBranching copy;
    EXPECT_EQ(LoadTechTree(copy, saved), 0u);
    EXPECT_EQ(TreeDumpText(copy), TreeDumpText(tree));
    EXPECT_EQ(copy.Trunks().front().Priority, 10);

    // A data entry without its unit; trunks: absent, State only, neither, both.
    TechBranching forms;
    // The byte 0 behind the entry's fields stands in place of its unit. Of the four trunks, form 1
    // carries State 5 but no Priority, form 7 goes straight to its step count, and form 2 carries
    // both numbers. Whatever a form leaves out keeps its default, Priority -1 and State 0.
    const std::string bytes = FmtBlobWriter().U8(1).U32(1).U8(1).U32(9).U32(1).U32(3).U32(0).U32(0).U8(0)
                                  .U32(4).U8(0).U8(1).U8(1).U32(5).U32(1).U32(9).U32(1)
                                  .U8(1).U8(7).U32(0).U8(1).U8(2).U32(6).I32(0).U32(0).Data();
    EXPECT_EQ(LoadTechTree(forms, bytes), 0u);
    EXPECT_EQ(forms.GetBranchEntry(9, 1).UnitId, 0u);
    EXPECT_EQ(forms.GetBranchEntry(9, 1).Rank, 3u);
    const struct {
        int32_t priority;
        uint32_t state;
        size_t steps;
    } expected[] = {{-1, 0, 0}, {-1, 5, 1}, {-1, 0, 0}, {0, 6, 0}};
    ASSERT_EQ(forms.Trunks().size(), 4u);
    auto it = forms.Trunks().begin();
    for (const auto& e : expected) {
        EXPECT_EQ(it->Priority, e.priority);
        EXPECT_EQ(it->State, e.state);
        EXPECT_EQ(it->Steps.size(), e.steps);
        ++it;
    }
    TechBranching newer;
    EXPECT_EQ(LoadTechTree(newer, FmtBlobWriter().U8(2).U32(0).Data()), 4u);
}

TEST(AiTechTreeTest, DumpsAndChecksumsFeedEveryEntryAndStep) {
    CAiTechTree flat;
    flat.SetEntry(120, 0, 3);
    flat.FindEntry(120, 0)->Number = 2;
    // The checksum is fed the five fields without the version bytes that the saved record has; the
    // tree puts its entry count in front.
    const std::string entryFeed = FmtBlobWriter().U32(120).U32(0).U32(3).U32(2).U32(0).Data();
    const uint32_t entryCrc = AiProdChecksumOf(entryFeed);
    const uint32_t flatCrc = AiProdChecksumOf(FmtBlobWriter().U32(1).Data() + entryFeed);
    EXPECT_EQ(TreeCrc(flat), flatCrc);
    const std::string entryDump = "# CAiTechTreeData #\nCrc: " + std::to_string(entryCrc) +
                                  "\n# CAiTechTreeData #\nId: 120\nUpgrade: 0\nRank: 3\nNumber: 2\nin build: 0\n"
                                  "# \\CAiTechTreeData #\n";
    EXPECT_EQ(TreeDumpText(flat), "# CAiTechTree #\nCrc: " + std::to_string(flatCrc) +
                                      "\n# CAiTechTree #\nTechtree size: 1\n" + entryDump + "# \\CAiTechTree #\n");

    // Priority and State are not fed; the steps of every trunk are dumped on one line.
    TechBranching tree;
    tree.AddEntryWithUnit(130, 0, 1, 55);
    AddTechTrunk(tree, {130}).Priority = 50;
    AddTechTrunk(tree, {130, 12});
    const std::string branchFeed = FmtBlobWriter().U32(130).U32(0).U32(1).U32(0).U32(0).U32(55).Data();
    const std::string upgradeFeed = FmtBlobWriter().U32(12).U32(1).U32(1).U32(0).U32(0).U32(0).Data();
    // Fed in order: the entry count 2, both entries with their units, the trunk count 2, then the
    // id and upgrade of each step. The trunks' step counts are not fed.
    const uint32_t treeCrc = AiProdChecksumOf(FmtBlobWriter().U32(2).Data() + branchFeed + upgradeFeed +
                                              FmtBlobWriter().U32(2).U32(130).U32(0).U32(130).U32(0).U32(12)
                                                  .U32(1).Data());
    EXPECT_EQ(TreeCrc(tree), treeCrc);
    const uint32_t branchCrc = AiProdChecksumOf(branchFeed);
    const std::string text = TreeDumpText(tree);
    // Both the outer header and the one of the base part show the same checksum, which covers unit
    // 55 too, although the base part does not print the unit.
    const std::string firstEntry = "# CAiTechTreeBranchData #\nCrc: " + std::to_string(branchCrc) +
                                   "\n# CAiTechTreeData #\nCrc: " + std::to_string(branchCrc) +
                                   "\n# CAiTechTreeData #\nId: 130\nUpgrade: 0\nRank: 1\nNumber: 0\nin build: 0\n"
                                   "# \\CAiTechTreeData #\n# CAiTechTreeBranchData #\nId: 55\n"
                                   "# \\CAiTechTreeBranchData #\n";
    EXPECT_EQ(text.substr(0, text.find("Size data list")),
              "# CAiTechTreeBranching #\nCrc: " + std::to_string(treeCrc) + "\n# CAiTechTreeBranching #\n");
    EXPECT_NE(text.find("Size data list: 2\n" + firstEntry), std::string::npos);
    const std::string tail = "Size trunk; 2\nConstruct Id: 130 Upgrade 0Construct Id: 130 Upgrade 0"
                             "Construct Id: 12 Upgrade 1# \\CAiTechTreeBranching #\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}
