#pragma once

#include <cstdint>
#include <set>

#include "GdObject.h"

class CResResource;

// A deposit of a good that workers collect (category 5), defined by a resource record of the game
// database. Counts the amount left, the workers on their way and the workers assigned to it. A deposit of
// kind 2 blocks the path map with the generic shape; the others get a collision cylinder.
//
// Map records: version 2 (the amounts come from the record); save games: version 1.
class CGdObjectResource : public CGdObject {
public:
    static constexpr uint8_t kMapVersion = 2;
    static constexpr uint8_t kSaveVersion = 1;
    // CylinderRadius until the collision aspect is first asked.
    static constexpr float kRadiusUnknown = 9999.9f;

    // A new deposit: placed, then set up from its record (CResMain::ResourceGet).
    CGdObjectResource(uint32_t type, const CMatVector3& position, float heading, uint16_t amountCurrent,
                      uint16_t amountMax, uint32_t good);
    // Throws std::runtime_error "CGdObjectResource::CGdObjectResource: mapfile: wrong version!" or
    // "...: savefile: wrong version!", the object's errors and the stream's.
    CGdObjectResource(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    ~CGdObjectResource() override;

    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    uint32_t GetGood() const override { return m_Good; }
    void ApplyObjectData() override;

    uint16_t GetResourceAmountCurrent() const { return m_AmountCurrent; }
    uint16_t GetResourceAmountMax() const { return m_AmountMax; }
    // Amount left less 10 per incoming worker; below 10 the deposit counts as exhausted.
    int16_t GetAvailableAmount() const { return int16_t(m_AmountCurrent - 10 * m_Incoming); }
    uint16_t GetIncoming() const { return m_Incoming; }
    void IncIncoming() { ++m_Incoming; }
    void DecIncoming() { --m_Incoming; }
    // Takes up to n (never below 0), tells the listeners; returns the amount left.
    uint16_t TakeAmount(uint16_t n);

    void AddWorker(uint32_t figureId) { m_Workers.insert(figureId); }
    void RemoveWorker(uint32_t figureId) { m_Workers.erase(figureId); }
    bool HasWorker(uint32_t figureId) const { return m_Workers.count(figureId) != 0; }
    const std::set<uint32_t>& GetWorkers() const { return m_Workers; }

    // The collision cylinder's radius, taken on the first request.
    float GetCollisionRadius();

    using CGdObject::AddListener;
    using CGdObject::RemoveListener;
    void AddListener(CGdObjectResourceListener* listener, const char* description);
    void RemoveListener(CGdObjectResourceListener* listener);

private:
    void ReadRecord(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    void NotifyAmount(uint16_t oldAmount, uint16_t newAmount);
    // The record of its type; a type the database lacks, reported once where the deposit was read, has the
    // database's stand-in answer from then on.
    const CResResource& GetRecord() const;

    bool m_StandIn = false;
    uint16_t m_AmountCurrent = 0;
    uint16_t m_AmountMax = 0;
    uint32_t m_Good = 0;
    float m_CylinderRadius = kRadiusUnknown;
    uint16_t m_Incoming = 0;
    std::set<uint32_t> m_Workers;
    CGdListenerList<CGdObjectResourceListener> m_ResourceListeners;
};

// Constructs a resource deposit with exactly these values and registers it with the id administration; a
// throwing constructor's exception passes on unchanged.
CGdObjectResource* CreateResource(uint16_t type, const CMatVector3& position, float heading,
                                  uint16_t amountCurrent, uint16_t amountMax, uint32_t good);
