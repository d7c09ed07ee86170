#pragma once

#include <cstdint>
#include <vector>

#include "GdAspect.h"
#include "GdListenerList.h"
#include "MatVector3.h"
#include "ResUnitID.h"

class CGdBuilding;
class CGdPlayerBase;
class CResUnitRTS;

// One queued unit of a building's production.
struct CGdProductionOrder {
    // Already mapped by the player's unit upgrades.
    CResUnitID UnitID;
    // Training time in steps.
    uint32_t Steps = 0;
    // For workers: the good the new worker goes to collect; 0 for none.
    uint8_t CollectKind = 0;
    bool operator==(const CGdProductionOrder&) const = default;
};

// Listens to a building's production; the aspect tells it nothing, but save games keep the links.
class CGdAspectUnitProductionRTSListener : public CGdListenerSink {
public:
    virtual ~CGdAspectUnitProductionRTSListener() = default;
};

// What every unit production shares: the rally point check of the building that produces.
class CGdAspectUnitProductionBase : public CGdAspect {
public:
    static constexpr float kRallyCheckRadius = 25.0f;
    using CGdAspect::CGdAspect;
    // When the building's rally point (aspect type 19) lies off the path map, logs it, moves it to a free
    // place within 25 and logs the new place. True when the point was valid (or the building has none).
    static bool CheckRallyPoint(CGdEntity& building);
};

// The production queue of a finished RTS building (aspect type 4): orders paid when queued, trained front
// first for their steps (key 6 every step while one trains, frozen while Paused) and spawned next to the
// building. Save games only; owned by its building, listeners not owned. Single-threaded.
class CGdAspectUnitProductionRTS : public CGdAspectUnitProductionBase {
public:
    static constexpr uint8_t kSaveVersion = 1;
    static constexpr uint32_t kTrainKey = 6;
    static constexpr size_t kMaxQueue = 11;
    static constexpr float kSpawnSearchRadius = 25.0f;
    static constexpr float kPlaceSearchRadius = 50.0f;
    static constexpr float kRallySearchRadius = 20.0f;
    static constexpr float kResourceSearchRadius = 120.0f;
    static constexpr float kDeliveryPathLimit = 9999.0f;

    explicit CGdAspectUnitProductionRTS(CGdEntity& building);
    // Outside mode 1: version 1, the counters, the orders and the listener list's link source. Throws
    // std::runtime_error "CGdAspectUnitProductionRTS::CGdAspectUnitProductionRTS: save, unhandled version!
    // (Version: v / Current: 1)" on another version, the stream's errors on short data.
    CGdAspectUnitProductionRTS(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    // Cancels every order with full refund.
    ~CGdAspectUnitProductionRTS() override;

    // Key 6 counts the front order down and spawns it when done. Returns 1.
    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

    // The six tests of a new order, in order: queue room, population, titans, the special unit's cap, costs,
    // required buildings.
    bool CanProduceUnit(const CResUnitID& unit) const;
    // Pays, queues and starts training when idle. False when refused (nothing changes then).
    bool ProduceUnit(const CResUnitID& unit, uint8_t collectKind);
    // Starts the front order when nothing trains; orders without population room are cancelled.
    void StartNext();
    // Refunds the order in full and removes it; an index outside the queue changes nothing.
    void CancelQueueEntry(uint8_t index);
    void CancelAll();
    void CancelOrdersNeedingBuilding(uint16_t buildingType);
    void CancelOrdersNeedingUpgrade(uint32_t upgradeId);

    size_t GetQueueLength() const { return m_Queue.size(); }
    // An empty order for an index outside the queue.
    CGdProductionOrder GetQueueEntry(uint8_t index) const;
    std::vector<CResUnitID> GetQueue() const;
    uint32_t GetRemaining() const { return m_Remaining; }
    uint32_t GetTotal() const { return m_Total; }
    int32_t GetPaused() const { return m_Paused; }
    void SetPaused(int32_t paused) { m_Paused = paused; }
    // The building record's unit exit placed by the building's transform; a free place within 25 of the
    // building when that point has no path rectangle. (0, 0, 0) for an owner that is no building.
    CMatVector3 GetSpawnPosition() const;

    void AddListener(CGdAspectUnitProductionRTSListener* listener, const char* description) {
        m_Listeners.Add(listener, description);
    }
    void RemoveListener(CGdAspectUnitProductionRTSListener* listener) { m_Listeners.Remove(listener); }

private:
    CGdPlayerBase* GetPlayer() const;
    // The record of the unit type as the player makes it now.
    const CResUnitRTS& MappedRecord(const CGdPlayerBase* player, uint32_t unitType) const;
    bool HasPopulationRoom(const CGdPlayerBase& player, const CResUnitRTS& record, uint32_t unitType,
                           bool withQueue) const;
    void ReleasePopulation(CGdPlayerBase* player, const CGdProductionOrder& order) const;
    void Spawn(const CGdProductionOrder& order, const CResUnitRTS& record, const CMatVector3& at);

    std::vector<CGdProductionOrder> m_Queue;
    uint32_t m_Remaining = 0;
    uint32_t m_Total = 0;
    int32_t m_Paused = 0;
    CGdListenerList<CGdAspectUnitProductionRTSListener> m_Listeners;
};
