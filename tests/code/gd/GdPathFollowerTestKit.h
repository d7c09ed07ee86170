#pragma once

// Path followers on figures standing in the real 32 × 32-tile world: a walking kind that runs the base's
// state loop and exposes the follower's fields, a chain that only holds a follower, and helpers for
// placing and turning figures.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "GdJobChain.h"
#include "GdJobManager.h"
#include "GdPathFollowerBase.h"
#include "GdPathFollowerGoto.h"
#include "GdPathWorldTestKit.h"
#include "GdTestBytes.h"
#include "PathScheduler.h"

// The walking kind's state loop over the base handlers; Restart and the escape probes are noted.
class TestWalker : public CGdPathFollowerBase {
public:
    TestWalker(CGdFigure& figure, const CGdTarget& target) : CGdPathFollowerBase(figure, target) {
        m_State = STATE_MOVING;
    }
    TestWalker(CGdFigure& figure, CBaseStreamInput& in) : CGdPathFollowerBase(figure, in) {}

    int32_t Update() override {
        m_Figure->ClearFlags(FIGURE_WAITING | FIGURE_TURNING);
        RefreshRadius();
        return RunStateLoop();
    }
    float GetRemainingDistance() const override { return 0.0f; }
    void Save(CBaseStreamOutput& out) const override {
        out << uint8_t(GOTO);
        CGdPathFollowerBase::Save(out);
    }
    bool IsArrived() const override { return arriveWithin > 0.0f && std::hypot(
        m_Figure->GetWorldPosition().x - m_Goal.x, m_Figure->GetWorldPosition().z - m_Goal.y) < arriveWithin; }
    uint32_t Restart() override {
        ++restarts;
        m_ProblemCounter = 0;
        return STATE_MOVING;
    }
    bool TryTurnFree(float probe, float newHeading) override {
        probes.push_back(probe);
        return CGdPathFollowerBase::TryTurnFree(probe, newHeading);
    }

    using CGdPathFollowerBase::m_BlockingFigureID;
    using CGdPathFollowerBase::m_FigureBlocking;
    using CGdPathFollowerBase::m_Goal;
    using CGdPathFollowerBase::m_ProblemCounter;
    using CGdPathFollowerBase::m_Squirm;
    using CGdPathFollowerBase::m_SquirmCount;
    using CGdPathFollowerBase::m_StartPosition;
    using CGdPathFollowerBase::m_Turn;
    using CGdPathFollowerBase::m_WayPointHLP;
    using CGdPathFollowerBase::m_WayPointLLP;
    using CGdPathFollowerBase::m_WayPointsHLP;
    using CGdPathFollowerBase::m_WayPointsLLP;

    float arriveWithin = 0.0f;
    int restarts = 0;
    std::vector<float> probes;
};

// Holds the follower it is given; its jobs never end.
class HoldingChain : public CGdJobChain {
public:
    explicit HoldingChain(CGdFigure& owner) : CGdJobChain(CHAIN_GOTO, owner) {}
    void OnJobEnd(int) override {}
};

class PathFollowerTest : public PathWorldFigureTest {
protected:
    static constexpr float kEast = 1.5707964f;  // the heading of +x

    void SetUp() override {
        PathWorldFigureTest::SetUp();
        CGdPathFollowerBase::Register(
            CGdPathFollowerBase::GOTO,
            [](CGdFigure& owner, const CGdTarget& target, const float*) {
                return std::make_unique<TestWalker>(owner, target);
            },
            [](CGdFigure& owner, CBaseStreamInput& in) { return std::make_unique<TestWalker>(owner, in); });
    }
    void TearDown() override {
        RegisterBuiltGoto();
        CGdPathFollowerBase::RegisterSwapChainMaker({});
        PathWorldFigureTest::TearDown();
    }

    // The built walking kind back in the place the test walker takes.
    static void RegisterBuiltGoto() {
        CGdPathFollowerBase::Register(
            CGdPathFollowerBase::GOTO,
            [](CGdFigure& owner, const CGdTarget& target, const float*) {
                return std::make_unique<CGdPathFollowerGoto>(owner, target);
            },
            [](CGdFigure& owner, CBaseStreamInput& in) { return std::make_unique<CGdPathFollowerGoto>(owner, in); });
    }
    // A figure with set walking values, standing at `at` and facing `heading`.
    CGdFigure* Walker(const CMatVector2& at, float heading = kEast, float speed = 0.0f, uint8_t team = 1) {
        CGdFigure* figure = FigureAt(at, false, kWarriorUnit, 2, team);
        figure->SetAcceleration(1.0f);
        figure->SetWalkSpeedWalk(5.0f);
        figure->SetWalkSpeedRun(8.0f);
        figure->AddWalkSpeedModifier(1.0f - figure->GetWalkSpeedModifier());
        figure->SetRotationSpeed(4.0f);
        figure->SetWalkSpeed(speed, false);
        figure->SetAngle(heading);
        return figure;
    }
    // The figure's follower of the walking kind, held by a chain in front of its job manager.
    TestWalker* FollowerOf(CGdFigure& figure, const CMatVector2& goal) {
        figure.GetJobManager().SetJobChain(std::make_unique<HoldingChain>(figure));
        CGdJobChain* chain = figure.GetJobManager().GetCurrentJobChain();
        chain->CreatePathFollower(CGdTarget(goal), nullptr, CGdPathFollowerBase::GOTO);
        auto* walker = static_cast<TestWalker*>(chain->GetPathFollower());
        walker->m_WayPointHLP = goal;
        return walker;
    }
    // One game step: the scheduler runs the coarse searches, then the follower.
    int32_t Step(CGdPathFollowerBase& follower) {
        paths->GetScheduler().Trigger(CGdPathScheduler::kTriggerKey);
        return follower.Update();
    }
    // Steps until a result; -1 when none came within `limit` steps.
    int32_t Run(CGdPathFollowerBase& follower, int limit, int* steps = nullptr) {
        for (int i = 1; i <= limit; ++i) {
            const int32_t result = Step(follower);
            if (result != 0) {
                if (steps) *steps = i;
                return result;
            }
        }
        return -1;
    }
    static CMatVector2 Ground(const CMatVector3& p) { return CMatVector2(p.x, p.z); }
    static float Distance(const CMatVector2& a, const CMatVector2& b) { return std::hypot(a.x - b.x, a.y - b.y); }
};
