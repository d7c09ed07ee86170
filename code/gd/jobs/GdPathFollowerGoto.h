#pragma once

#include <memory>

#include "GdPathFollowerBase.h"
#include "GdPathMachinesFwd.h"

// Kind 0: walks a figure to a position, or to the current position of a target entity, over any distance.
// Plans a coarse route (a rectangle search run by the path scheduler), then leg by leg a fine route (a grid
// search with a cost limit of 750 that ends inside the call that starts it), follows it with the base's
// steering, swaps places with standing friends and settles for the best part of a leg when its fine search
// fails. Update: 0 go on, 1 arrived, 3 no way for now, 4 the fine search found no route, 5 no route at all.
// Owns its pending searches.
class CGdPathFollowerGoto : public CGdPathFollowerBase {
public:
    static constexpr uint32_t kFineSearchLimit = 750;

    // Finished (state 4) when the figure stands within 0.25 of the target, else planning starts.
    CGdPathFollowerGoto(CGdFigure& figure, const CGdTarget& target);
    // The base record, version 1 and the search mode (into Mode, acted on at the first update). Throws
    // std::runtime_error "CGdPathFollowerGoto::CGdPathFollowerGoto - wrong Version" on another version.
    CGdPathFollowerGoto(CGdFigure& figure, CBaseStreamInput& in);
    ~CGdPathFollowerGoto() override;

    int32_t Update() override;
    // −1 while the coarse search runs; else the length along the coarse points, or straight to Goal.
    float GetRemainingDistance() const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out) const override;
    bool IsArrived() const override;
    bool TrySwapWithBlocker() override;
    bool IsTargetCellFree() override;
    uint32_t StartMoving() override;
    uint32_t Restart() override;

    uint32_t WaitHLPSearch();
    uint32_t WaitLLPSearch();
    uint32_t UpdateWalking();
    void DeleteLLPSearch();
    // 1 while the coarse search is held, 2 while the fine one is, else 0.
    uint8_t GetSearchMode() const;
    bool IsMovetoBestNode() const { return m_MovetoBestNode != 0; }

protected:
    uint32_t OnState(uint32_t state, int32_t& result) override;

private:
    std::unique_ptr<CGdPathMachineRect> m_HLPSearch;
    std::unique_ptr<CGdPathMachineWalkToLLP> m_LLPSearch;
};

// Kind 1: moves the figure straight towards Goal at its top speed, without searches, steering or collision
// handling; 1 once the goal is within 0.01, else 0. Never Finished at creation. Adds no fields.
class CGdPathFollowerGotoSimple : public CGdPathFollowerBase {
public:
    CGdPathFollowerGotoSimple(CGdFigure& figure, const CGdTarget& target) : CGdPathFollowerBase(figure, target) {}
    // The base record and a version byte, which is not tested.
    CGdPathFollowerGotoSimple(CGdFigure& figure, CBaseStreamInput& in);

    int32_t Update() override;
    float GetRemainingDistance() const override { return 0.0f; }
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out) const override;
};
