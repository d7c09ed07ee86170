/*
 * Builds small worlds of figures in memory, saves them to bytes and checks that opening and saving
 * them again loses nothing a map is meant to hold. The map tests work in a chain: a made map is
 * opened and saved, the result is opened and saved once more, and the outputs are compared.
 * Figures read back are looked up in the id administration, a single shared instance, so the main
 * that makes a map lives in its own block and is gone before its bytes are opened. One test
 * compares save games instead, after steps run under different rounding modes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <memory>
#include <string>
#include <utility>

#include "BaseMemoryStream.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "FmtBlobWriter.h"
#include "FmtChunkFile.h"
#include "GdAspectAttributes.h"
#include "GdAspectClanMember.h"
#include "GdAspectDialog.h"
#include "GdAspectLoot.h"
#include "GdAspectMerchant.h"
#include "GdAspectRoam.h"
#include "GdFigureTestKit.h"
#include "GdMain.h"
#include "GdMapTestKit.h"

namespace {
// Opens the map and saves it again.
std::string Reopen(const std::string& bytes) {
    // The file is declared before the main that reads from it, so it is destroyed after that main.
    auto file = OpenMap(bytes, "maps\\figures.map");
    CGdMain main(*file, 1, 1, nullptr, 0xF0F0);
    // Each map handed to this helper must therefore hold exactly three figures. The check is an
    // EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(CGdIdAdministration::GetInstance().GetCategoryCount(CGdEntity::CATEGORY_FIGURE), 3u);
    return SaveMap(main);
}

// Chunk by chunk, the two files are the same.
void ExpectSameChunks(const std::string& left, const std::string& right) {
    const FmtCnkFile a = FmtCnkReadFile(left);
    const FmtCnkFile b = FmtCnkReadFile(right);
    // The loop uses one index for both lists, so differing counts have to end the comparison here.
    // The ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(a.chunks.size(), b.chunks.size());
    for (size_t i = 0; i < a.chunks.size(); ++i) {
        // Only id and payload are compared. A difference in a chunk's key, version or flags would
        // not show here.
        EXPECT_EQ(a.chunks[i].id, b.chunks[i].id);
        EXPECT_EQ(a.chunks[i].payload, b.chunks[i].payload) << "chunk " << a.chunks[i].id;
    }
}

// The map with each `from` in the payload of chunk `id` replaced by `to`; the number replaced in `count`.
std::string WithReplaced(const std::string& bytes, uint16_t id, const std::string& from,
                         const std::string& to, size_t& count) {
    // The file is rebuilt from its header and chunks, so nothing in it is patched in place. `from`
    // must not be empty: an empty string is found at any position and the search would never end.
    const FmtCnkFile file = FmtCnkReadFile(bytes);
    std::vector<FmtCnkChunk> chunks;
    count = 0;
    for (const FmtCnkReadChunk& read : file.chunks) {
        FmtCnkChunk chunk{read.id, read.key, read.version, read.payload, (read.flags & 1) != 0};
        // Chunks with another id fail the condition at once and are copied unchanged. After a
        // replacement the search goes on behind the inserted text, so a `to` that contains `from`
        // is not replaced again.
        for (size_t at = chunk.payload.find(from); read.id == id && at != std::string::npos;
             at = chunk.payload.find(from, at + to.size()), ++count)
            chunk.payload.replace(at, from.size(), to);
        chunks.push_back(chunk);
    }
    chunks.push_back(FmtCnkChunk{});  // the end of the chunks
    return FmtCnkWriteFile(file.header, chunks);
}

// A unit as a figure's map record stores it: the number, then the kind, 32 bits each. Searching
// for both together makes a chance match in other data less likely than searching for the number
// alone.
std::string UnitBytes(uint32_t number, uint32_t kind) {
    return FmtBlobWriter().U32(number).U32(kind).Data();
}

// Gives the first match in the map's order, or null if no figure has the unit. Only the number is
// compared, not the kind. The static_cast relies on the map holding nothing but figures, as
// GetFigureMap fills it.
const CGdFigure* FigureOfUnit(const CGdIdAdministration::EntityMap& figures, uint32_t unit) {
    for (const auto& [id, entity] : figures) {
        const auto* figure = static_cast<const CGdFigure*>(entity);
        if (figure->GetUnitID().GetNumber() == unit) return figure;
    }
    return nullptr;
}
}  // namespace

TEST_F(FigureTest, MapWithFiguresReopensToTheSameBytes) {
    std::string first;
    {
        CGdMain main(64, 64);
        NewFigure(kWorkerUnit, 2, 0, 0, 2)->SetLevel(3);
        NewFigure(kWarriorUnit, 2, 0, 0, 3);
        NewFigure(kNpcUnit, 1, 0, 0, 4)->SetLevel(12);
        first = SaveMap(main);
    }
    const std::string second = Reopen(first);
    const std::string third = Reopen(second);
    // Parsed files select another overload than the helper above, one that returns a collection;
    // it must include 1007, the chunk of the figure records. The second and third files are
    // compared, so a change made by the first reopening would not fail here.
    EXPECT_TRUE(ExpectSameChunks(FmtCnkReadFile(second), FmtCnkReadFile(third)).count(1007));

    // The reopened figures keep unit, team and level; a worker unit works.
    auto file = OpenMap(third, "maps\\figures.map");
    CGdMain main(*file, 1, 1, nullptr, 0xF0F0);
    CGdIdAdministration::EntityMap figures;
    Admin().GetFigureMap(figures);
    std::vector<std::string> seen;
    for (const auto& [id, entity] : figures) {
        const auto* figure = static_cast<const CGdFigure*>(entity);
        seen.push_back(std::to_string(figure->GetUnitID().GetNumber()) + " team " + std::to_string(figure->GetTeam()) +
                       " level " + std::to_string(figure->GetLevel()) + " task " + std::to_string(figure->GetTask()));
    }
    // The figures were made with task 0, and the map's figure record holds no task: 1 for the
    // worker and 4 for the other two are worked out from the unit on reading. The warrior's level
    // was never set and stays 1.
    EXPECT_EQ(seen, (std::vector<std::string>{"69 team 2 level 3 task 1", "100 team 3 level 1 task 4",
                                               "500 team 4 level 12 task 4"}));
}

// A library in the process may leave another rounding mode behind; every step and save sets the game data's
// own first, so a step whose arithmetic rounds (the avatar's mana regeneration: 77.3 × 0.025) saves the
// same bytes.
TEST_F(FigureTest, AStepAndASaveGiveTheSameBytesWhateverRoundingModeTheyFind) {
    // The destructor restores the floating-point environment however the test is left, so later
    // tests do not inherit a changed rounding mode.
    struct SDefaultAfterwards {
        ~SDefaultAfterwards() { std::fesetenv(FE_DFL_ENV); }
    } restore;
    // The mana after four regenerations and the save game's bytes.
    const auto run = [&](int rounding) {
        CGdMain main(64, 64);
        CGdAspectMana* mana = NewFigure(kAvatarUnit, 4, 0, CGdFigure::TASK_AVATAR)->GetAspectMana();
        mana->SetEquipValue(37.3f);
        mana->SetCurrent(0.1f);
        for (uint32_t step = 1; step <= 40; ++step) {
            // Set anew before each step: a step puts its own mode in place, so setting it once
            // before the loop would test the first step only. The save below gets the same
            // treatment.
            std::fesetround(rounding);
            main.DoStep(step);
        }
        const float current = mana->GetCurrent();
        std::fesetround(rounding);
        std::string bytes = SaveGame(main);
        // Back to the usual mode before this main is destroyed and the next run builds its own, so
        // that only steps and saves meet the foreign mode.
        std::fesetround(FE_TONEAREST);
        return std::make_pair(current, bytes);
    };
    const auto [current, bytes] = run(FE_TONEAREST);
    // Shows that mana really was regenerated: 0.1 plus four times 77.3 × 0.025 = 1.9325 is about
    // 7.83, while three regenerations would give only about 5.9.
    EXPECT_GT(current, 7.0f);
    for (int rounding : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        const auto [otherCurrent, otherBytes] = run(rounding);
        EXPECT_EQ(otherCurrent, current) << "rounding mode " << rounding;
        // Compared inside EXPECT_TRUE so that a failure does not print two whole save games.
        EXPECT_TRUE(otherBytes == bytes) << "rounding mode " << rounding;
    }
}

TEST_F(FigureTest, MapKeepsLootMerchantAndRoamAndLeavesTheGameOnlyAspectsOut) {
    std::string first;
    {
        CGdMain main(64, 64);
        // The aspects below attach themselves to the figure passed to their constructors, so most
        // of their pointers are not kept.
        CGdFigure* trader = NewFigure(kNpcUnit, 1, 0, 0, 4);
        (new CGdAspectLoot(*trader))->AddLootEntry(CGdLootEntry{40, 1, 7, 0, 0});
        auto* merchant = new CGdAspectMerchant(*trader);
        merchant->SetPriceFactor(1.5f);
        merchant->AddItem(CResItemSlot(CResItemSlot::TYPE_EQUIPMENT, 7, CResGenericItemID(), 3));
        merchant->Disable();
        new CGdAspectDialog(*trader, 300);
        CGdFigure* walker = NewFigure(kWorkerUnit, 2, 0, 0, 2);
        new CGdAspectRoam(*walker);
        new CGdAspectClanMember(*walker);
        // The walker moves after its roam aspect is made. The roam position checked below must
        // therefore be the place it was moved to, not the one where the aspect was created.
        walker->SetPosition(CMatVector3(12.0f, 0.0f, 24.0f));
        // An empty loot aspect is not worth a record.
        new CGdAspectLoot(*NewFigure(kWarriorUnit, 2, 0, 0, 3));
        first = SaveMap(main);
    }
    const std::string second = Reopen(first);
    const std::string third = Reopen(second);
    ExpectSameChunks(second, third);

    auto file = OpenMap(third, "maps\\figures.map");
    CGdMain main(*file, 1, 1, nullptr, 0xF0F0);
    CGdIdAdministration::EntityMap figures;
    Admin().GetFigureMap(figures);
    const CGdFigure* trader = FigureOfUnit(figures, kNpcUnit);
    const CGdFigure* walker = FigureOfUnit(figures, kWorkerUnit);
    const CGdFigure* warrior = FigureOfUnit(figures, kWarriorUnit);
    // The lines below dereference all three, so a missing figure has to end the test here.
    ASSERT_TRUE(trader && walker && warrior);

    // The dynamic_cast gives null both for a missing aspect and for one of another class, and the
    // ASSERT after it catches either.
    const auto* loot = dynamic_cast<const CGdAspectLoot*>(trader->GetAspect(CGdAspect::TYPE_LOOT));
    ASSERT_NE(loot, nullptr);
    EXPECT_EQ(loot->GetLootList(), (std::vector<CGdLootEntry>{CGdLootEntry{40, 1, 7, 0, 0}}));
    const auto* merchant = dynamic_cast<const CGdAspectMerchant*>(trader->GetAspect(CGdAspect::TYPE_MERCHANT));
    ASSERT_NE(merchant, nullptr);
    EXPECT_EQ(merchant->GetPriceFactor(), 1.5f);
    EXPECT_EQ(merchant->GetEnabled(), 0);
    EXPECT_EQ(merchant->GetItemList(),
              (std::vector<CResItemSlot>{CResItemSlot(CResItemSlot::TYPE_EQUIPMENT, 7, CResGenericItemID(), 3)}));
    const auto* roam = dynamic_cast<const CGdAspectRoam*>(walker->GetAspect(CGdAspect::TYPE_ROAM));
    ASSERT_NE(roam, nullptr);
    // The roam position is flat: x and z of the figure's position, without the height.
    EXPECT_EQ(roam->GetRoamPosition(), CMatVector2(12.0f, 24.0f));
    // Dialog and clan membership exist only while a game runs: a map keeps their bare type.
    EXPECT_FALSE(trader->HasAspect(CGdAspect::TYPE_DIALOG));
    EXPECT_FALSE(walker->HasAspect(CGdAspect::TYPE_CLAN_MEMBER));
    EXPECT_FALSE(warrior->HasAspect(CGdAspect::TYPE_LOOT));
}

// Units the database lacks are reported as the figures are read, but the figures keep the unit and the
// aspects the map gave them: the map saves back as it was read, however often it is opened.
TEST_F(FigureTest, FiguresOfMissingUnitsSaveBackAsRead) {
    std::string made;
    {
        CGdMain main(64, 64);
        CGdFigure* warrior = NewFigure(kWarriorUnit, 2, 0, 0, 3);
        warrior->SetLevel(4);
        (new CGdAspectLoot(*warrior))->AddLootEntry(CGdLootEntry{40, 1, 7, 0, 0});
        new CGdAspectDialog(*warrior, 300);
        CGdFigure* npc = NewFigure(kNpcUnit, 1, 0, 0, 4);
        npc->SetLevel(9);
        new CGdAspectRoam(*npc);
        NewFigure(kWorkerUnit, 2, 0, 0, 2);
        made = SaveMap(main);
    }
    size_t rts = 0, npc = 0;
    // The kind stays and only the number changes, to one the database lacks. Old and new bytes are
    // equally long, so the layout of the records is untouched. The worker keeps a known unit.
    std::string original = WithReplaced(made, 1007, UnitBytes(kWarriorUnit, 2), UnitBytes(777, 2), rts);
    original = WithReplaced(original, 1007, UnitBytes(kNpcUnit, 1), UnitBytes(778, 1), npc);
    // One warrior and one NPC were made, so any other total means that a figure was missed or
    // unrelated bytes were hit.
    ASSERT_EQ(rts + npc, 2u);

    const auto reopen = [&](const std::string& bytes) {
        // Messages of the previous opening would otherwise be counted again, and each unit must be
        // reported exactly once per opening.
        boxes.Clear();
        auto file = OpenMap(bytes, "maps\\figures.map");
        CGdMain main(*file, 1, 1, nullptr, 0xF0F0);
        // The critical errors are still reported.
        const std::vector<std::string> messages = Messages();
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                                [](const std::string& m) {
                                    return m.find("illegal unit request (Unit: 777)") != std::string::npos;
                                }),
                  1);
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                                [](const std::string& m) {
                                    return m.find("illegal unit request (Unit: 778)") != std::string::npos;
                                }),
                  1);
        CGdIdAdministration::EntityMap figures;
        Admin().GetFigureMap(figures);
        const CGdFigure* kept = FigureOfUnit(figures, 777);
        // Kind, level and team can only come from the map record here, as there is no unit record
        // for 777. The null check is repeated because an EXPECT does not stop at a failure.
        EXPECT_TRUE(kept && kept->GetUnitID().GetKind() == 2 && kept->GetLevel() == 4 &&
                    kept->GetTeam() == 3);
        EXPECT_TRUE(kept && kept->HasAspect(CGdAspect::TYPE_LOOT));
        return SaveMap(main);
    };
    const std::string second = reopen(original);
    const std::string third = reopen(second);
    const auto figureChunk = [](const std::string& bytes) {
        // Looping over the member of the returned file keeps that temporary alive until the loop
        // ends.
        for (const FmtCnkReadChunk& chunk : FmtCnkReadFile(bytes).chunks)
            if (chunk.id == 1007) return chunk.payload;
        // The original is known to have the chunk, since the replacements were counted in it, so a
        // saved map without one fails the comparisons below.
        return std::string();
    };
    EXPECT_EQ(figureChunk(second).size(), figureChunk(original).size());
    // Stricter than the tests above: the first save must already equal the bytes that were opened,
    // not just settle from the second save on.
    EXPECT_TRUE(figureChunk(second) == figureChunk(original));
    EXPECT_TRUE(figureChunk(third) == figureChunk(original));
}
