/*
 * Runs the unit spawn commands by three routes: the script command, the plain command, and the
 * same command read from a byte stream by the receiver. Each test then reads the resulting figures
 * back from the id administration and checks team, owner, level, task and place. The fixture
 * registers the team "red" with id 4, the number expected wherever a team name decides, and clears
 * the console so that the warnings compared are those of the test itself. Blocking the whole map
 * gives the opposite case, in which a command must leave nothing behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "DbgLogger.h"
#include "FmtBlobWriter.h"
#include "GdAspectLoot.h"
#include "GdAspectPlayerKit.h"
#include "GdCommands.h"
#include "GdCommandsScript.h"
#include "GdLogLines.h"
#include "GdPathWorldTestKit.h"
#include "GdPlayerKit.h"
#include "LogCmdReceiver.h"

namespace {
class SpawnTest : public PathWorldFigureTest {
protected:
    void SetUp() override {
        PathWorldFigureTest::SetUp();
        CGdTeamManager::STeamRecord red;
        red.id = 4;
        Admin().GetTeamManager().AddTeam("red", red);
        CDbgLogger::GetInstance().ClearConsole();
    }
    // Blocks all kTiles by kTiles tiles in one call, so a spawn that searches around its point
    // finds no free place anywhere.
    void BlockAll() {
        std::vector<std::pair<int, int>> tiles;
        for (int x = 0; x < kTiles; ++x) {
            for (int y = 0; y < kTiles; ++y) tiles.push_back({x, y});
        }
        Block(tiles);
    }
    // Builds a new list on each call, so a list taken earlier does not show later spawns or
    // deletions. The cast is unchecked and relies on the figure map holding figures only.
    std::vector<CGdFigure*> Figures() {
        std::vector<CGdFigure*> figures;
        CGdIdAdministration::EntityMap map;
        for (const auto& [id, entity] : Admin().GetFigureMap(map)) figures.push_back(static_cast<CGdFigure*>(entity));
        return figures;
    }
    // Figures() returns its own vector, so deleting does not disturb a walk over the
    // administration's map. Pointers taken before this call dangle afterwards; callers must fetch
    // the list again.
    void RemoveFigures() {
        for (CGdFigure* figure : Figures()) delete figure;
    }
    // Distance on the ground: the y of the 2D point is the world's z, and height is ignored.
    static float Distance(const CGdFigure& figure, const CMatVector2& to) {
        const CMatVector3& at = figure.GetWorldPosition();
        return std::hypot(at.x - to.x, at.z - to.y);
    }
};
}  // namespace

TEST_F(SpawnTest, ScriptSpawnPlacesOneTaggedUnitOfTheNamedTeamOrNothing) {
    const CMatVector2 at(20.0f, 20.0f);
    CGdCommandsScript::DoCmdScriptSpawnUnit(CResUnitID(kNpcUnit, 1), "red", at, "orc", "kitX", 6, {}, 1);
    std::vector<CGdFigure*> figures = Figures();
    ASSERT_EQ(figures.size(), 1u);
    CGdFigure* orc = figures[0];
    EXPECT_EQ(orc->GetTeam(), 4);
    EXPECT_EQ(orc->GetTask(), uint32_t(CGdFigure::TASK_WARRIOR));
    // A script unit belongs to the team but to no player.
    EXPECT_EQ(orc->GetOwnerID(), 0u);
    EXPECT_EQ(orc->GetLevel(), 6);
    // The spawn looks for a free place near the point, so a radius is tested and not the exact
    // position.
    EXPECT_LE(Distance(*orc, at), 10.0f);
    EXPECT_EQ(Admin().GetEntityByTag("orc"), orc);
    auto* kit = dynamic_cast<CGdAspectPlayerKit*>(orc->GetAspect(CGdAspect::TYPE_PLAYER_KIT));
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->GetPlayerKit(), "kitX");
    EXPECT_EQ(GdWarnings(), std::vector<std::string>{
                                "[0] CGdCommandsScript::DoCmdScriptSpawnUnit: PlayerKit not found! (Unit: 500, 1 / "
                                "PlayerKit: kitX)"});

    // A known kit is not warned about; a worker type of the RTS table works as a worker.
    CDbgLogger::GetInstance().ClearConsole();
    // The count is taken first because creating the same kit twice must add just one entity.
    const uint32_t kits = Admin().GetCategoryCount(CGdEntity::CATEGORY_PLAYER_KIT);
    CGdCommandsScript::DoCmdScriptPlayerKitCreate("kitY");
    CGdCommandsScript::DoCmdScriptPlayerKitCreate("kitY");
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_PLAYER_KIT), kits + 1);
    EXPECT_NE(dynamic_cast<CGdPlayerKit*>(Admin().GetEntityByTag("kitY")), nullptr);
    CGdCommandsScript::DoCmdScriptSpawnUnit(CResUnitID(kWorkerUnit, 2), "red", at, "", "kitY", 1, {}, 1);
    figures = Figures();
    ASSERT_EQ(figures.size(), 2u);
    EXPECT_EQ(figures[1]->GetTask(), uint32_t(CGdFigure::TASK_WORKER));
    EXPECT_TRUE(GdWarnings().empty());

    // Unknown records and a blocked area add nothing at all.
    CGdCommandsScript::DoCmdScriptSpawnUnit(CResUnitID(kNpcUnit, 2), "red", at, "x", "", 1, {}, 1);
    CGdCommandsScript::DoCmdScriptSpawnUnit(CResUnitID(kHeroUnit, 3), "red", at, "x", "", 1, {}, 1);
    BlockAll();
    // Nothing may remain of a failed spawn: the tag count stays as it was, and the unknown kitZ is
    // not even warned about.
    const uint32_t tags = uint32_t(Admin().GetTags().size());
    CGdCommandsScript::DoCmdScriptSpawnUnit(CResUnitID(kNpcUnit, 1), "red", at, "blocked", "kitZ", 1, {}, 1);
    EXPECT_EQ(Figures().size(), 2u);
    EXPECT_EQ(Admin().GetTags().size(), tags);
    EXPECT_TRUE(GdWarnings().empty());
}

TEST_F(SpawnTest, SpawnUnitsTakesOwnerAndTeamFromTheTagOrTheTeamName) {
    CGdPlayer* player = NewPlayer(5);
    // The tag leads to a player of team 5, which must win over the team name "red" (4) given in
    // the same call.
    Admin().AddTag("pl_Owner", player->GetID());
    const CMatVector2 at(20.0f, 20.0f);
    // The last two arguments are level and number of units.
    CGdCommands::DoCmdSpawnUnits(CResUnitID(kWarriorUnit, 2), at, "pl_Owner", "red", 3, 3);
    std::vector<CGdFigure*> figures = Figures();
    ASSERT_EQ(figures.size(), 3u);
    for (CGdFigure* figure : figures) {
        EXPECT_EQ(figure->GetOwnerID(), player->GetID());
        EXPECT_EQ(figure->GetTeam(), 5);
        EXPECT_EQ(figure->GetLevel(), 3);
        EXPECT_EQ(figure->GetTask(), uint32_t(CGdFigure::TASK_WARRIOR));
        EXPECT_TRUE(figure->GetFigureFlags() & CGdFigure::FLAG_UNCOUNTED);
        EXPECT_LE(Distance(*figure, at), 30.0f);
    }
    // Each stands on its own free place.
    EXPECT_GT(Distance(*figures[0], {figures[1]->GetWorldPosition().x, figures[1]->GetWorldPosition().z}), 1.0f);

    struct SCase {
        const char* tag;
        uint8_t team;
    };
    // A tag that leads to no player gives team 255 and owner 0; the team name passed along does
    // not step in for it.
    for (const SCase& c : {SCase{"nobody", 255}, SCase{"", 4}}) {
        SCOPED_TRACE(c.tag);
        RemoveFigures();
        CGdCommands::DoCmdSpawnUnits(CResUnitID(kWarriorUnit, 2), at, c.tag, "red", 1, 1);
        figures = Figures();
        ASSERT_EQ(figures.size(), 1u);
        EXPECT_EQ(figures[0]->GetTeam(), c.team);
        EXPECT_EQ(figures[0]->GetOwnerID(), 0u);
    }
    RemoveFigures();
    BlockAll();
    CGdCommands::DoCmdSpawnUnits(CResUnitID(kWarriorUnit, 2), at, "", "red", 1, 2);
    EXPECT_TRUE(Figures().empty());
}

TEST_F(SpawnTest, TheSpawnCommandOfTheStreamSpawnsThroughTheDefaultJobs) {
    // With no IGdJobs set, the figures below have to come from the default path.
    IGdJobs::Set(nullptr);
    CLogCmdReceiver receiver(nullptr);
    FmtBlobWriter params;
    // The order and widths must match what the receiver reads: unit id in two parts, x, z, owner
    // tag, team name, 16-bit level, 32-bit number.
    params.U32(kWorkerUnit).U32(2).F32(20.0f).F32(20.0f).Str("").Str("red").U16(3).U32(2);
    const std::string bytes = params.Data();
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    receiver.DispatchCommand(4038, in);
    // Zero bytes left shows that the command read all its parameters; value_or(1) makes a stream
    // that cannot tell its rest fail as well.
    EXPECT_EQ(in.BytesLeft().value_or(1), 0u);
    const std::vector<CGdFigure*> figures = Figures();
    ASSERT_EQ(figures.size(), 2u);
    for (CGdFigure* figure : figures) {
        EXPECT_EQ(figure->GetUnitID(), CResUnitID(kWorkerUnit, 2));
        EXPECT_EQ(figure->GetTask(), uint32_t(CGdFigure::TASK_WORKER));
        EXPECT_EQ(figure->GetTeam(), 4);
        EXPECT_EQ(figure->GetLevel(), 3);
    }
    RemoveFigures();
}
