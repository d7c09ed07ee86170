#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "LogCmdReceiverGroup.h"
#include "LogCmdSender.h"
#include "LogCmdTestKit.h"
#include "LogGroups.h"

namespace {
using Ids_t = std::vector<uint32_t>;
}

class CmdGroupsTest : public CmdTest {
protected:
    CGdFigure* Figure() { return NewFigure(kWorkerUnit, 2, kPlayer); }
    static size_t Listens(const CGdFigure& figure, const CGdFigureListener& listener) {
        size_t n = 0;
        for (const auto& entry : figure.GetFigureListeners().GetEntries()) n += entry.listener == &listener;
        return n;
    }
};

TEST_F(CmdGroupsTest, AddedTwiceStoredTwiceAndDeathRemovesBoth) {
    CLogCmdReceiverGroup groups;
    const uint32_t w = worker->GetID();
    groups.AddEntities(2, 1, {w, w});
    EXPECT_EQ(groups.GetGroup(2, 1), (Ids_t{w, w}));
    EXPECT_EQ(Listens(*worker, groups), 2u);
    worker->NotifyDied(0);
    EXPECT_TRUE(groups.GetGroup(2, 1).empty());
    // One registration per group is taken back; the other stays until the figure or the registry goes.
    EXPECT_EQ(Listens(*worker, groups), 1u);
}

TEST_F(CmdGroupsTest, OwnerChangeLeavesEveryGroupOfTheOwner) {
    CLogCmdReceiverGroup groups;
    const uint32_t w = worker->GetID(), a = avatar->GetID();
    groups.AddEntities(2, 1, {w, a});
    groups.AddEntities(2, 2, {w});
    groups.OnOwnerChanged(worker, kPlayer);
    EXPECT_EQ(groups.GetGroup(2, 1), (Ids_t{a}));
    EXPECT_TRUE(groups.GetGroup(2, 2).empty());
    EXPECT_EQ(Listens(*worker, groups), 0u);
    EXPECT_EQ(Listens(*avatar, groups), 1u);
}

TEST_F(CmdGroupsTest, DeletingAndRemovingKeepsTheRestConsistent) {
    CLogCmdReceiverGroup groups;
    const uint32_t w = worker->GetID(), a = avatar->GetID();
    groups.AddEntities(2, 1, {w, 55555});  // 55555 names no entity: stored, never registered
    groups.RemoveEntities(2, 1, {77777});
    EXPECT_EQ(groups.GetGroup(2, 1), (Ids_t{w, 55555}));
    groups.RemoveEntities(9, 1, {w});  // no such owner: nothing
    groups.RemoveEntities(2, 1, {w});
    EXPECT_EQ(groups.GetGroup(2, 1), (Ids_t{55555}));
    EXPECT_EQ(Listens(*worker, groups), 0u);

    groups.AddEntities(2, 3, {a});
    groups.DeleteGroup(2, 3);
    groups.DeleteGroup(2, 1);
    EXPECT_EQ(Listens(*avatar, groups), 0u);
    EXPECT_EQ(groups.GetOwners().count(2), 1u) << "the owner entry stays";

    // Asking for any group of that owner now reports it and yields an empty list.
    EXPECT_TRUE(groups.GetGroup(2, 1).empty());
    EXPECT_TRUE(groups.GetGroup(8, 1).empty());
    ASSERT_EQ(boxes.Requests().size(), 2u);
    EXPECT_NE(boxes.Requests()[0].text.find("group not found (GlobalPlayer: 2 / Group: 1)"), std::string::npos);
    EXPECT_NE(boxes.Requests()[1].text.find("player not found (GlobalPlayer: 8 / Group: 1)"), std::string::npos);
    EXPECT_NE(boxes.Requests()[1].text.find("LogCmdReceiverGroup.cpp"), std::string::npos);

    groups.AddEntities(2, 4, {w});
    groups.RemoveOwner(2);
    EXPECT_TRUE(groups.GetOwners().empty());
    EXPECT_EQ(Listens(*worker, groups), 0u);
}

TEST_F(CmdGroupsTest, RegistryOutlivedByAFigureAddedTwiceNeverCallsBack) {
    // The figure dies (one registration taken back) and the registry is destroyed first: the destructor
    // takes back the one that is left, so the figure's later destruction calls no freed registry.
    const uint32_t w = worker->GetID();
    {
        auto groups = std::make_unique<CLogCmdReceiverGroup>();
        groups->AddEntities(2, 1, {w, w});
        worker->NotifyDied(0);
        EXPECT_EQ(groups->GetRegistrationCount(w), 1u);
    }
    EXPECT_EQ(worker->GetFigureListeners().Size(), 0u);
    delete worker;
    worker = nullptr;
}

TEST_F(CmdGroupsTest, DestroyedFigureIsForgottenBeforeTheRegistryGoes) {
    auto groups = std::make_unique<CLogCmdReceiverGroup>();
    CGdFigure* figure = Figure();
    const uint32_t id = figure->GetID();
    groups->AddEntities(2, 1, {id, id});
    groups->AddEntities(3, 1, {id});
    delete figure;
    EXPECT_EQ(groups->GetRegistrationCount(id), 0u);
    EXPECT_TRUE(groups->GetGroup(2, 1).empty());
    groups.reset();  // would touch the deleted figure if it still counted registrations there
}

TEST_F(CmdGroupsTest, LogGroupsFollowsTheSameRules) {
    CLogCmdSender sender(nullptr, nullptr);
    CGdFigure* other = Figure();
    const uint32_t w = worker->GetID(), o = other->GetID();
    {
        CLogGroups groups(&sender);
        groups.AddFigure(w);
        groups.AddFigure(w);
        groups.AddFigure(o);
        worker->NotifyDied(0);
        EXPECT_EQ(groups.GetFigures(), (Ids_t{o}));
        // The figure tells both registrations, and each notice takes one back.
        EXPECT_EQ(Listens(*worker, groups), 0u);
        groups.AddFigure(w);
        delete other;
        EXPECT_EQ(groups.GetFigures(), (Ids_t{w}));
        EXPECT_EQ(groups.GetRegistrationCount(o), 0u);
    }
    EXPECT_EQ(worker->GetFigureListeners().Size(), 0u);
}

TEST_F(CmdGroupsTest, SenderForgetsItsDestroyedPlayer) {
    CLogCmdSender sender(nullptr, nullptr);
    EXPECT_EQ(sender.GetGlobalPlayer(), 0u);
    sender.SetPlayer(player);
    EXPECT_EQ(sender.GetGlobalPlayer(), kGlobal);
    EXPECT_EQ(player->GetPlayerListeners().Size(), 1u);
    delete player;
    player = nullptr;
    EXPECT_EQ(sender.GetPlayer(), nullptr);
    EXPECT_EQ(sender.GetGlobalPlayer(), 0u);
}
