#pragma once

#include <cstdint>

#include "GdAspect.h"
#include "GdListenerList.h"
#include "MatVector3.h"

class CGdAspectRallyPoint;

// Told when a rally point moves (the building's visual node listens).
class CGdAspectRallyPointListener : public CGdListenerSink {
public:
    virtual ~CGdAspectRallyPointListener() = default;
    virtual void OnRallyPointChanged(CGdAspectRallyPoint* /*aspect*/, const CMatVector3& /*point*/) {}
};

// The point newly trained units of a building walk to (aspect type 19): y is the terrain height at (x, z).
// Save games only; a map holds the bare type and a building read from a map starts at its record's rally
// locator. Owned by its building; listeners are not owned.
class CGdAspectRallyPoint : public CGdAspect {
public:
    static constexpr uint8_t kSaveVersion = 1;

    // At the building record's rally locator (nothing for an owner that is no building).
    explicit CGdAspectRallyPoint(CGdEntity& owner);
    // Mode 2: version 1, x, y, z and the listener list's link source; throws std::runtime_error
    // "CGdAspectRallyPoint: save-file wrong version!" on another version. Mode 1: the record's rally locator.
    CGdAspectRallyPoint(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

    // x and z as given, y the terrain height there; tells the listeners.
    void SetPosition(float x, float z);
    // The building's record rally locator placed by the building's transform; nothing for other entities.
    void SetDefaultPosition(CGdEntity& owner);
    const CMatVector3& GetPosition() const { return m_Point; }

    void AddListener(CGdAspectRallyPointListener* listener, const char* description) {
        m_Listeners.Add(listener, description);
    }
    void RemoveListener(CGdAspectRallyPointListener* listener) { m_Listeners.Remove(listener); }
    const CGdListenerList<CGdAspectRallyPointListener>& GetListeners() const { return m_Listeners; }

private:
    CMatVector3 m_Point;
    CGdListenerList<CGdAspectRallyPointListener> m_Listeners;
};
