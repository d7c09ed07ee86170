#pragma once

// Figures walking with their own job managers on a 64 × 64-tile world stepped by the step clock: the
// production job service (idle chains at set-up, walk chains), a scripted follower for the chain logic, and
// helpers that step the world and read a figure's chains.

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BaseMemoryStream.h"
#include "GdJobChain.h"
#include "GdJobManager.h"
#include "GdJobRegistration.h"
#include "GdJobsGoto.h"
#include "GdPathFollowerSwap.h"
#include "GdPathFollowerTestKit.h"
#include "GdTriggerManager.h"

// What the scripted followers answer and what they were made for, shared by all of them.
struct SFollowerScript {
    std::deque<int32_t> results;    // Update's answers in turn; 0 once used up
    std::deque<float> remaining;    // GetRemainingDistance after each update; the last one stays
    std::vector<std::pair<uint8_t, CMatVector2>> made;  // kind and goal of every follower made
    std::vector<std::vector<float>> ranges;
};
inline SFollowerScript g_Script;

class ScriptedFollower : public CGdPathFollowerBase {
public:
    ScriptedFollower(CGdFigure& figure, const CGdTarget& target, uint8_t kind, const float* range)
        : CGdPathFollowerBase(figure, target), m_Kind(kind) {
        g_Script.made.push_back({kind, CGdTarget(target).GetPosition(false)});
        g_Script.ranges.push_back(range ? std::vector<float>{range[0], range[1]} : std::vector<float>{});
    }
    int32_t Update() override {
        if (g_Script.remaining.size() > 1) g_Script.remaining.pop_front();
        if (g_Script.results.empty()) return 0;
        const int32_t result = g_Script.results.front();
        g_Script.results.pop_front();
        return result;
    }
    float GetRemainingDistance() const override {
        return g_Script.remaining.empty() ? 0.0f : g_Script.remaining.front();
    }
    void Save(CBaseStreamOutput& out) const override {
        out << m_Kind;
        CGdPathFollowerBase::Save(out);
    }

private:
    uint8_t m_Kind;
};

class WalkWorldTest : public PathFollowerTest {
protected:
    static constexpr uint16_t kWalkTiles = 64;
    uint16_t Tiles() const override { return kWalkTiles; }

    void SetUp() override {
        PathFollowerTest::SetUp();
        RegisterBuiltGoto();
        // The system's own job service: real managers, an idle chain for every new figure.
        IGdJobs::Set(nullptr);
        GdRegisterJobChainClasses();
        g_Script = SFollowerScript{};
    }
    void TearDown() override {
        PathWorldFigureTest::TearDown();
        // The kinds scripted by a test go back to the built ones, so the next test walks for real.
        for (uint8_t kind = 0; kind < CGdPathFollowerBase::FOLLOWER_TYPE_COUNT; ++kind) {
            if (m_Scripted[kind]) CGdPathFollowerBase::RestoreBuiltKind(kind);
        }
        RegisterBuilt<CGdPathFollowerGoto>(CGdPathFollowerBase::GOTO);
        RegisterBuilt<CGdPathFollowerGotoSimple>(CGdPathFollowerBase::GOTO_SIMPLE);
        RegisterBuilt<CGdPathFollowerSwap>(CGdPathFollowerBase::SWAP);
        CGdPathFollowerBase::RegisterSwapChainMaker({});
    }
    template <typename T>
    static void RegisterBuilt(uint8_t kind) {
        CGdPathFollowerBase::Register(
            kind, [](CGdFigure& owner, const CGdTarget& target, const float*) { return std::make_unique<T>(owner, target); },
            [](CGdFigure& owner, CBaseStreamInput& in) { return std::make_unique<T>(owner, in); });
    }
    // The kinds answer from g_Script.
    void Script(std::initializer_list<uint8_t> kinds) {
        for (uint8_t kind : kinds) {
            m_Scripted[kind] = true;
            CGdPathFollowerBase::Register(
                kind,
                [kind](CGdFigure& owner, const CGdTarget& target, const float* range) {
                    return std::make_unique<ScriptedFollower>(owner, target, kind, range);
                },
                {});
        }
    }

    // One game step of the whole world.
    void Step() { main->DoStep(CGdTriggerManager::GetInstance().GetStep() + 1); }
    // Steps until the figure runs its idle chain again; the steps taken, or -1 after `limit`.
    int StepUntilIdle(const CGdFigure& figure, int limit) {
        for (int i = 1; i <= limit; ++i) {
            Step();
            if (FrontType(figure) == CGdJobChain::CHAIN_IDLE) return i;
        }
        return -1;
    }
    static uint32_t FrontType(const CGdFigure& figure) {
        const CGdJobChain* chain = figure.GetJobManager().GetCurrentJobChain();
        return chain ? chain->GetType() : 0;
    }
    static CGdJobChainGoto* GotoChain(const CGdFigure& figure) {
        return dynamic_cast<CGdJobChainGoto*>(figure.GetJobManager().GetCurrentJobChain());
    }
    static CGdJobGoto* GotoJob(const CGdFigure& figure) {
        const CGdJobChain* chain = figure.GetJobManager().GetCurrentJobChain();
        return chain ? dynamic_cast<CGdJobGoto*>(chain->GetCurrentJob()) : nullptr;
    }
    // Sends the figure along the points (walk mode, run mode).
    static void Send(CGdFigure& figure, const std::vector<CMatVector2>& points, int32_t walkMode = 0,
                     int32_t runMode = 0) {
        figure.GetJobManager().AddJobChain(
            std::make_unique<CGdJobChainGoto>(figure, points, nullptr, walkMode, runMode, 0u), 0);
    }

    bool m_Scripted[CGdPathFollowerBase::FOLLOWER_TYPE_COUNT] = {};
};
