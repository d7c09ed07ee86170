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
    WaitChain(uint32_t type, CGdFigure& owner, uint32_t until = 0);
    void Start(CGdJobManager& manager) override;
    void Resume() override;
    void Interrupt() override;
    void OnJobEnd(int reason) override;

private:
    void Next();
    uint32_t m_Until;
};

// Figures get real job managers; the manager's own idle chains are WaitChains.
class ChainJobs : public RecordingJobs {
public:
    std::unique_ptr<CGdJobManager> CreateJobManager(CGdFigure& figure) override;
};

class HoldChainTest : public TimedJobTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // A warrior of team 1 standing idle.
    CGdFigure* IdleWarrior();
    static std::vector<uint32_t> ChainTypes(const CGdFigure& figure);
    static std::string SaveGame(const CGdJobChain& chain);
    static std::unique_ptr<CGdJobChain> Load(CGdFigure& owner, const std::string& bytes);
    static std::string Dump(const CGdJobChain& chain);

    ChainJobs chainJobs;
};
