/*
 * Supplies a job chain that does nothing but wait, and a fixture that makes it the idle chain of
 * figures with real job managers. The chain runs one job at a time: Next starts it, its end
 * arrives in OnJobEnd, and that either starts another or finishes the chain. The fixture's static
 * helpers turn chains into plain values that tests can compare.
 */
#include "GdHoldChainTestKit.h"

WaitChain::WaitChain(uint32_t type, CGdFigure& owner, uint32_t until)
    : CGdJobChain(type, owner), m_Until(until) {}

void WaitChain::Start(CGdJobManager& manager) {
    CGdJobChain::Start(manager);
    Next();
}

void WaitChain::Resume() {
    CGdJobChain::Resume();
    Next();
}

void WaitChain::Interrupt() {
    // The base call goes before Stop because OnJobEnd reads the interrupted flag to tell an
    // interruption from an ordinary end.
    CGdJobChain::Interrupt();
    if (GetCurrentJob()) GetCurrentJob()->Stop();
}

void WaitChain::OnJobEnd(int reason) {
    DeleteCurrentJob();
    const bool interrupted = IsFlagSet(FLAG_INTERRUPTED);
    // An endless wait renews itself here; a cancel, an interruption or a freeze that has ended
    // leads to Finish instead.
    if (GetCancelJobChain() == 0 && !interrupted && m_Until == 0) {
        Next();
        return;
    }
    Finish(interrupted ? 4 : reason);
}

void WaitChain::Next() {
    if (m_Until) {
        SetCurrentJob(std::make_unique<CGdJobFreeze>(*this, m_Until));
    } else {
        SetCurrentJob(std::make_unique<CGdJobIdle>(*this));
    }
}

std::unique_ptr<CGdJobManager> ChainJobs::CreateJobManager(CGdFigure& figure) {
    return std::make_unique<CGdJobManager>(&figure);
}

void HoldChainTest::SetUp() {
    TimedJobTest::SetUp();
    IGdJobs::Set(&chainJobs);
    CGdJobChain::Register(CGdJobChain::CHAIN_IDLE, {}, [](CGdFigure& owner) {
        return std::make_unique<WaitChain>(CGdJobChain::CHAIN_IDLE, owner);
    });
}

void HoldChainTest::TearDown() {
    TimedJobTest::TearDown();
    // The registration outlives the fixture, so the WaitChain factory is taken out and the regular
    // classes are put back for later tests.
    CGdJobChain::Register(CGdJobChain::CHAIN_IDLE, {}, {});
    GdRegisterJobChainClasses();
}

CGdFigure* HoldChainTest::IdleWarrior() {
    CGdFigure* figure = Warrior(10.0f, 10.0f, 1);
    figure->GetJobManager().StartIdleChain();
    return figure;
}

std::vector<uint32_t> HoldChainTest::ChainTypes(const CGdFigure& figure) {
    std::vector<uint32_t> types;
    const CGdJobManager& manager = figure.GetJobManager();
    for (size_t i = 0; i < manager.GetJobChainCount(); ++i)
        types.push_back(manager.GetJobChain(i)->GetType());
    return types;
}

std::string HoldChainTest::SaveGame(const CGdJobChain& chain) {
    CBaseMemoryStreamOutput out;
    chain.Save(out, 2, nullptr);
    return Bytes(out);
}

std::unique_ptr<CGdJobChain> HoldChainTest::Load(CGdFigure& owner, const std::string& bytes) {
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    std::unique_ptr<CGdJobChain> chain = CGdJobChain::CreateFromStream(owner, in, 2, nullptr);
    // A stream that cannot tell how much is left counts as having 1 byte left, and so fails the
    // check.
    EXPECT_EQ(in.BytesLeft().value_or(1), 0u) << "record not consumed whole";
    return chain;
}

std::string HoldChainTest::Dump(const CGdJobChain& chain) {
    CBaseStringTextOutput out;
    chain.DebugDump(out);
    return out.GetText();
}
