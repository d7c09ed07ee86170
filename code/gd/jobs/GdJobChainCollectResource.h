#pragma once

#include <cstdint>

#include "GdBuildingListener.h"
#include "GdJobChain.h"
#include "GdObjectListener.h"
#include "GdTarget.h"
#include "MatVector2.h"

class CGdObjectResource;

// A worker goes between a resource object and a delivery building: finds the nearest resource of its kind
// around WorkBase, walks there, gathers, carries the goods to the nearest building of its owner that takes
// them, delivers, and again, until no resource of the kind lies within reach or no building takes the goods.
// One gatherer works a resource at a time; a worker that finds it taken, or no free place at the building,
// pauses and tries again. Listens to its current target. Save-game record: version 2; another version throws
// std::runtime_error.
class CGdJobChainCollectResource : public CGdJobChain, public CGdBuildingListener, public CGdObjectResourceListener {
public:
    static constexpr uint8_t kVersion = 2;
    static constexpr uint8_t kNoPosition = 255;
    // What a gathering takes from the resource and a delivery brings before the bonus.
    static constexpr uint16_t kLoad = 10;
    // The computer clans' parameter that scales their deliveries (per cent).
    static constexpr int32_t kDeliveryParameter = 10;

    // WorkBase is a free place of size class 1 within 2.0 of `point` (the point itself when free), or the
    // point when there is none.
    CGdJobChainCollectResource(CGdFigure& worker, const CMatVector2& point, uint32_t resource);
    CGdJobChainCollectResource(CGdFigure& worker, CBaseStreamInput& in, int fileKind,
                               CGdListenerLoadSaveLoad* links);
    // Gives up the target's reservations and tells the worker's listeners the collecting stopped.
    ~CGdJobChainCollectResource() override;

    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const override;
    void Start(CGdJobManager& manager) override;
    void Interrupt() override;
    void OnJobEnd(int reason) override;
    void Resume() override;

    // The delivery building is destroyed in play: the worker turns to another one.
    void OnDestruction(CGdBuilding* building, uint32_t delay) override;
    void OnBuildingDestroyed(CGdBuilding* building) override;
    void OnResourceDestroyed(CGdObjectResource* resource) override;

    CGdTarget GetTarget() const { return m_Target; }
    const CMatVector2& GetWorkBase() const { return m_WorkBase; }
    uint32_t GetResource() const { return m_Resource; }
    uint8_t GetBuildingDeliverPosition() const { return m_BuildingDeliverPosition; }
    uint32_t GetRangeWalk() const { return m_RangeWalk; }

private:
    enum EResult { WALKING = 1, IN_PLACE = 2, BUSY = 3, NONE = 4 };

    void ContinueWork(bool afterWalk);
    int SearchResource(bool afterWalk);
    int SearchDeliverTarget(bool afterWalk);
    void Deliver();
    void ClearTarget();
    void Pause();

    CMatVector2 m_WorkBase;
    CGdTarget m_Target;
    uint32_t m_Resource = 0;
    uint8_t m_BuildingDeliverPosition = kNoPosition;
    uint32_t m_RangeWalk = 0;
};
