/*
 * Runs a whole conversation from the command stream: a talk command starts talk chains on a
 * player's avatar and on the figure addressed, and a dialog-end command turns both idle again.
 * SetUp replaces the walk into range by a follower that has already arrived, so the talk can start
 * during the dispatch itself. The player is read from a serialized record that holds the avatar's
 * id, so the figures have to be made first. The shared services set there are taken back in
 * TearDown.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BaseMemoryStream.h"
#include "FmtBlobWriter.h"
#include "GdAspectDialog.h"
#include "GdFigureTestKit.h"
#include "GdJobRegistration.h"
#include "GdJobsInteraction.h"
#include "GdPathFollowerBase.h"
#include "GdPlayerTestKit.h"
#include "LogCmdReceiver.h"

namespace {
using F = CGdPathFollowerBase;

// Every range walk starts at its goal.
class ArrivedFollower : public CGdPathFollowerBase {
public:
    // Being finished from construction, together with a remaining distance of 0, lets a chain pass
    // its walking step at once.
    ArrivedFollower(CGdFigure& figure, const CGdTarget& target) : CGdPathFollowerBase(figure, target) { m_Finished = 1; }
    int32_t Update() override { return 1; }
    float GetRemainingDistance() const override { return 0.0f; }
};
}  // namespace

// The talk and dialog-end commands through the dispatcher and the system's own jobs service: real job
// managers and chains for a player's avatar and a figure to talk to.
class CmdDialogTest : public FigureTest {
protected:
    static constexpr uint32_t kPlayer = 100;

    void SetUp() override {
        FigureTest::SetUp();
        IGdJobs::Set(nullptr);
        IGdRPGDataReader::Set(&rpgReader);
        GdRegisterJobChainClasses();
        // The registration is shared by all path followers of this kind, not just this fixture's,
        // which is why TearDown has to restore the built one.
        F::Register(
            F::GOTO_RANGE_OTHER,
            [](CGdFigure& owner, const CGdTarget& target, const float*) {
                return std::make_unique<ArrivedFollower>(owner, target);
            },
            {});
        avatar = NewFigure(kAvatarUnit, 4, kPlayer, CGdFigure::TASK_AVATAR);
        npc = NewFigure(kNpcUnit, 1, 0, CGdFigure::TASK_WARRIOR);
        dialog = new CGdAspectDialog(*npc, 1);
        TestPlayerRecord record;
        record.id = kPlayer;
        // The first of the four slots links the avatar to the player; the other three stay empty
        // at 0.
        record.avatar = {avatar->GetID(), 0, 0, 0};
        const std::string bytes = record.Write();
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        ASSERT_NE(IGdEntityFactory::Get().CreateFromStream(in, 2, nullptr, false), nullptr);
    }
    void TearDown() override {
        // Entities are cleared while the replaced follower and the reader are still in place.
        CGdIdAdministration::GetInstance().Clear();
        F::RestoreBuiltKind(F::GOTO_RANGE_OTHER);
        // The reader is a member of the fixture, so the global pointer must be dropped before the
        // fixture is destroyed.
        IGdRPGDataReader::Set(nullptr);
        FigureTest::TearDown();
    }
    void Dispatch(uint32_t id, const FmtBlobWriter& params) {
        const std::string bytes = params.Data();
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        receiver.DispatchCommand(id, in);
        // An unknown byte count becomes 1 and so fails too, instead of passing for a fully read
        // stream.
        EXPECT_EQ(in.BytesLeft().value_or(1), 0u);
    }
    // Answers 0 for a figure without a current chain, so callers can compare types without a null
    // check.
    static uint32_t Running(const CGdFigure* figure) {
        const CGdJobChain* chain = figure->GetJobManager().GetCurrentJobChain();
        return chain ? chain->GetType() : 0;
    }

    TestRPGReader rpgReader;
    CLogCmdReceiver receiver{nullptr};
    CGdFigure* avatar = nullptr;
    CGdFigure* npc = nullptr;
    CGdAspectDialog* dialog = nullptr;
};

TEST_F(CmdDialogTest, TalkStartsTheDialogAndDialogEndSendsBothIdle) {
    Dispatch(4017, FmtBlobWriter().U32(kPlayer).U32(npc->GetID()));
    ASSERT_EQ(Running(avatar), CGdJobChain::CHAIN_TALK);
    // The cast is unchecked; it holds because the assertion above has already stopped the test for
    // other chain types.
    const auto* talk = static_cast<const CGdJobChainTalk*>(avatar->GetJobManager().GetCurrentJobChain());
    EXPECT_EQ(talk->GetTarget(), npc->GetID());
    EXPECT_EQ(talk->GetSignalEvent(), 1u);
    EXPECT_EQ(dialog->GetPartners(), std::vector<uint32_t>{avatar->GetID()});
    EXPECT_EQ(Running(npc), CGdJobChain::CHAIN_TALK) << "the partner faces the talker";

    // Another player's command, or a target that cannot talk, changes nothing.
    Dispatch(4017, FmtBlobWriter().U32(kPlayer + 1).U32(npc->GetID()));
    dialog->Disable();
    Dispatch(4017, FmtBlobWriter().U32(kPlayer).U32(npc->GetID()));
    // Still the one chain from the first command: neither the foreign player's order nor the one
    // to the disabled dialog queued a second.
    EXPECT_EQ(avatar->GetJobManager().GetJobChainCount(), 1u);
    dialog->Enable();

    Dispatch(4034, FmtBlobWriter().U32(kPlayer));
    // Only the player is named in 4034. The partner has to be found through the running talk, and
    // it must become idle and leave the partner list as well.
    EXPECT_EQ(Running(avatar), CGdJobChain::CHAIN_IDLE);
    EXPECT_EQ(Running(npc), CGdJobChain::CHAIN_IDLE);
    EXPECT_TRUE(dialog->GetPartners().empty());
}
