#pragma once

// Job chains on figures with real job managers: a stand-in for the idle chain (and for chains that interrupt
// or follow others), the chain list of a figure, and save-game bytes of one chain.

#include <memory>
#include <string>
#include <vector>

#include "BaseStreamTextOutput.h"
#include "GdJobManager.h"
#include "GdJobRegistration.h"
#include "GdJobsBasic.h"
#include "GdTimedJobTestKit.h"

// Waits until `until` (with 0 for ever, in idle jobs) and ends at once when stopped or interrupted.
class WaitChain : public CGdJobChain {
public:
    WaitChain(uint32_t type, CGdFigure& owner, uint32_t until = 0) : CGdJobChain(type, owner), m_Until(until) {}
    void Start(CGdJobManager& manager) override {
        CGdJobChain::Start(manager);
        Next();
    }
    void Resume() override {
        CGdJobChain::Resume();
        Next();
    }
    void Interrupt() override {
        CGdJobChain::Interrupt();
        if (GetCurrentJob()) GetCurrentJob()->Stop();
    }
    void OnJobEnd(int reason) override {
        DeleteCurrentJob();
        const bool interrupted = IsFlagSet(FLAG_INTERRUPTED);
        if (GetCancelJobChain() == 0 && !interrupted && m_Until == 0) {
            Next();
            return;
        }
        Finish(interrupted ? 4 : reason);
    }

private:
    void Next() {
        if (m_Until) {
            SetCurrentJob(std::make_unique<CGdJobFreeze>(*this, m_Until));
        } else {
            SetCurrentJob(std::make_unique<CGdJobIdle>(*this));
        }
    }
    uint32_t m_Until;
};

// Figures get real job managers; the manager's own idle chains are WaitChains.
class ChainJobs : public RecordingJobs {
public:
    std::unique_ptr<CGdJobManager> CreateJobManager(CGdFigure& figure) override {
        return std::make_unique<CGdJobManager>(&figure);
    }
};

class HoldChainTest : public TimedJobTest {
protected:
    void SetUp() override {
        TimedJobTest::SetUp();
        IGdJobs::Set(&chainJobs);
        CGdJobChain::Register(CGdJobChain::CHAIN_IDLE, {}, [](CGdFigure& owner) {
            return std::make_unique<WaitChain>(CGdJobChain::CHAIN_IDLE, owner);
        });
    }
    void TearDown() override {
        TimedJobTest::TearDown();
        CGdJobChain::Register(CGdJobChain::CHAIN_IDLE, {}, {});
        GdRegisterJobChainClasses();
    }
    // A warrior of team 1 standing idle.
    CGdFigure* IdleWarrior() {
        CGdFigure* figure = Warrior(10.0f, 10.0f, 1);
        figure->GetJobManager().StartIdleChain();
        return figure;
    }
    static std::vector<uint32_t> ChainTypes(const CGdFigure& figure) {
        std::vector<uint32_t> types;
        const CGdJobManager& manager = figure.GetJobManager();
        for (size_t i = 0; i < manager.GetJobChainCount(); ++i) types.push_back(manager.GetJobChain(i)->GetType());
        return types;
    }
    static std::string SaveGame(const CGdJobChain& chain) {
        CBaseMemoryStreamOutput out;
        chain.Save(out, 2, nullptr);
        return Bytes(out);
    }
    static std::unique_ptr<CGdJobChain> Load(CGdFigure& owner, const std::string& bytes) {
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        std::unique_ptr<CGdJobChain> chain = CGdJobChain::CreateFromStream(owner, in, 2, nullptr);
        EXPECT_EQ(in.BytesLeft().value_or(1), 0u) << "record not consumed whole";
        return chain;
    }
    static std::string Dump(const CGdJobChain& chain) {
        CBaseStringTextOutput out;
        chain.DebugDump(out);
        return out.GetText();
    }

    ChainJobs chainJobs;
};
