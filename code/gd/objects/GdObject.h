#pragma once

#include <cstdint>
#include <string>

#include "GdEntityPositioned.h"
#include "GdListenerList.h"
#include "GdObjectListener.h"

class CGeoMesh;

// A map object of the scenery (category 3), defined by an object record of the game database. Its record's
// flag bits give it a lever (bit 0 plain, bit 1 gate), a portal (bit 2) or a travel stone (bit 5); with a
// collision mesh it blocks the path map while it blocks (a type-2 lever decides). It may stand above or
// below the terrain (HeightDelta, never under height 0) and be scaled uniformly. Resource objects derive
// from it.
//
// Map records: version 4 (reads 1 to 4); save games: version 2. The creator registers a new object with
// the id administration; the entity factory registers those it reads. Single-threaded.
class CGdObject : public CGdEntityPositioned {
public:
    static constexpr uint8_t kMapVersion = 4;
    static constexpr uint8_t kSaveVersion = 2;
    // The scales a read record may hold: the property page writes any above 0 (it makes 1 of the others);
    // beyond these no model stays a model on any map.
    static constexpr float kMinScale = 0.001f;
    static constexpr float kMaxScale = 100.0f;

    // A new object of category 3: placed, then set up from its record (CResMain::ObjectGet, which reports
    // an unknown id).
    CGdObject(uint32_t type, const CMatVector3& position, float heading);
    // Read after the factory took category and sub-category, then placed and set up. A HeightDelta not
    // finite or beyond kPositionLimit becomes 0, a Scale outside kMinScale to kMaxScale (NaN too) 1: reported
    // once, naming the object and each value as read. Throws
    // std::runtime_error "CGdObject::CGdObject: mapfile: wrong version!" or "...: savefile: wrong version!",
    // and the stream's errors (a file-system error ends the record quietly instead).
    CGdObject(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    // Tells the listeners, takes the blocking out of the path map.
    ~CGdObject() override;

    int Trigger(uint32_t /*key*/) override { return 1; }
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    // Category of the object with its id and ground position.
    CGdTarget& FillTarget(CGdTarget& target) const override;
    // The base transform with its rotation scaled by Scale (unless Scale is exactly 1).
    CMatMatrix43& GetTransform(CMatMatrix43& out) const override;
    using CGdEntityPositioned::GetTransform;
    // Stands the object on the terrain plus HeightDelta (never below 0), moving its path-map blocking.
    void SetPosition(const CMatVector3& position) override;

    // The good a worker takes here; 0 for plain objects.
    virtual uint32_t GetGood() const { return 0; }
    // The positioned entity's transform, without Scale.
    CMatMatrix43 GetUnscaledTransform() const;
    // Sets up lever, portal, travel stone, blocking and box from the record.
    virtual void ApplyObjectData();

    uint32_t GetObjectType() const { return m_Type; }
    int32_t GetPathBlocked() const { return m_PathBlocked; }
    void SetPathBlocked(int32_t value) { m_PathBlocked = value; }
    float GetHeightDelta() const { return m_HeightDelta; }
    void SetHeightDelta(float value);
    float GetScale() const { return m_Scale; }
    void SetScale(float value);
    // The collision mesh of the record's model (mesh cache, not owned); null when none.
    const CGeoMesh* GetCollisionShape() const { return m_CollisionShape; }

    // The first object whose travel stone carries that name (case-insensitive); null when none.
    static CGdObject* FindTravelStoneByMap(const std::string& name);

    // Listeners (not owned): the entity and positioned lists too.
    using CGdEntityPositioned::AddListener;
    using CGdEntityPositioned::RemoveListener;
    void AddListener(CGdObjectListener* listener, const char* description);
    void RemoveListener(CGdObjectListener* listener);
    const CGdListenerList<CGdObjectListener>& GetObjectListeners() const { return m_ObjectListeners; }

    // Raised by the lever and portal aspects.
    void NotifyObject(void (CGdObjectListener::*event)(CGdObject*));

protected:
    // For derived classes: places the object and runs this class's set-up (which sets up category 3
    // only); the stream form only reads the record, placing and set-up are the derived class's.
    CGdObject(uint32_t category, uint32_t type, const CMatVector3& position, float heading);
    CGdObject(uint32_t category, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    void DumpObject(CBaseStreamTextOutput& out) const;
    void SetCollisionShape(const CGeoMesh* shape) { m_CollisionShape = shape; }
    void SetObjectType(uint32_t type) { m_Type = type; }
    // Takes the object's blocking out of the path map while it blocks.
    void RemoveBlocking();

private:
    void ReadRecord(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    const CGeoMesh* m_CollisionShape = nullptr;
    int32_t m_PathBlocked = 0;
    uint32_t m_Type = 0;
    float m_HeightDelta = 0.0f;
    CGdListenerList<CGdObjectListener> m_ObjectListeners;
    float m_Scale = 1.0f;
};

// Constructs a map object and registers it with the id administration; no undo entry, no signal. A
// throwing constructor's exception passes on unchanged.
CGdObject* CreateObject(uint16_t type, const CMatVector3& position, float heading);
