#pragma once

#include <cstdint>

#include "GdJobChain.h"

// What a figure does with nothing else to do: it stands in idle jobs and, once moved more than 3.0 from its
// base point, walks (kind 0, run mode 1, walk mode 2) or flies (kind 6) back there first. Pets and followers
// forget their base point. Every figure gets one at set-up, and the job manager makes one whenever its list
// runs empty. Record: the base chain and a version byte (1; any value is read).
class CGdJobChainIdle : public CGdJobChain {
public:
    static constexpr uint8_t kVersion = 1;
    // Beyond this distance from its base point an idle figure goes back.
    static constexpr float kHomeDistance = 3.0f;

    explicit CGdJobChainIdle(CGdFigure& owner);
    CGdJobChainIdle(CGdFigure& owner, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);

    void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const override;
    // A new idle job.
    void Start(CGdJobManager& manager) override;
    // The running job stops; the chain waits behind the interrupting one.
    void Interrupt() override;
    void Resume() override;
    void OnJobEnd(int reason) override;
    // Chooses and installs the next job: the walk home when it is due, else an idle job.
    void NextJob();

private:
    void Idle();
};
