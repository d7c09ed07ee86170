/*
 * Runs a deposit through its life: creating it fresh or from a stream, sizing it, drawing it down
 * and taking it off the path map again. Both constructors end in ApplyObjectData, which turns the
 * database record into a bounding box and either a path-blocking shape or a collision cylinder.
 * Amount changes go through NotifyAmount to a listener list kept beside the base class's own.
 * ReadRecord and Save mirror each other field by field, so a change to one needs the same change
 * in the other.
 */
#include "GdObjectResource.h"

#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectCollision.h"
#include "GdIdAdministration.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdPathManagerService.h"
#include "ResMain.h"
#include "ResMeshCache.h"
#include "ResResource.h"

CGdObjectResource::CGdObjectResource(uint32_t type, const CMatVector3& position, float heading,
                                     uint16_t amountCurrent, uint16_t amountMax, uint32_t good)
    : CGdObject(CATEGORY_RESOURCE_OBJECT, type, position, heading),
      m_AmountCurrent(amountCurrent),
      m_AmountMax(amountMax),
      m_Good(good) {
    CGdObjectResource::ApplyObjectData();
}

CGdObjectResource* CreateResource(uint16_t type, const CMatVector3& position, float heading,
                                  uint16_t amountCurrent, uint16_t amountMax, uint32_t good) {
    auto* resource = new CGdObjectResource(type, position, heading, amountCurrent, amountMax, good);
    CGdIdAdministration::GetInstance().AddEntity(resource);
    return resource;
}

CGdObjectResource::CGdObjectResource(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdObject(CATEGORY_RESOURCE_OBJECT, in, mode, links) {
    ReadRecord(in, mode, links);
    // Must come after ReadRecord, which sets m_StandIn; GetRecord consults that flag to pick the
    // record the box and collision are built from.
    CGdObjectResource::ApplyObjectData();
}

void CGdObjectResource::ReadRecord(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links) {
    uint8_t version = 0;
    in >> version;
    // Mode 1 is a map, any other mode is read as a save game; the two layouts share only the
    // leading version byte.
    if (mode == 1) {
        if (version != kMapVersion) {
            throw std::runtime_error("CGdObjectResource::CGdObjectResource: mapfile: wrong version!");
        }
        // A map holds no amounts: a deposit starts full as its record says.
        const CResMain& db = CResMain::GetInstance();
        const CResResource& record = db.ResourceGet(GetObjectType());
        m_StandIn = !db.GetResources().count(GetObjectType());
        // Made from the database's stand-in, its own aspects need not be the ones the map gave it.
        KeepMapOwnAspectTypesAsRead(m_StandIn);
        m_AmountMax = record.GetAmount();
        // Told before the assignment, while m_AmountCurrent still holds its initial 0, so the
        // notice reads as a rise from 0 to the full amount.
        NotifyAmount(m_AmountCurrent, m_AmountMax);
        m_AmountCurrent = m_AmountMax;
        m_Good = record.GetKind();
        return;
    }
    if (version != kSaveVersion) {
        throw std::runtime_error("CGdObjectResource::CGdObjectResource: savefile: wrong version!");
    }
    // Save narrows the good to one byte, so it has to be read through a byte and widened; reading
    // straight into the 32-bit member would consume the fields behind it.
    uint8_t good = 0;
    uint16_t count = 0;
    in >> m_AmountCurrent >> m_AmountMax >> good >> m_Incoming >> count;
    m_Good = good;
    for (uint16_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        in >> id;
        m_Workers.insert(id);
    }
    if (links) links->LoadSourceInfo(&m_ResourceListeners, "CGdObjectResource::CreateFromStream");
}

CGdObjectResource::~CGdObjectResource() {
    // Listeners hear of the end first, while the members and the base object still exist and can
    // be asked; the path map is released afterwards.
    m_ResourceListeners.Notify([this](CGdObjectResourceListener& listener) { listener.OnResourceDestroyed(this); });
    RemoveBlocking();
    SetPathBlocked(0);
}

// A resource listener sits in two lists, the base object's and this one. RemoveListener must leave
// both, or the remaining list would keep a pointer to a listener that may be gone.
void CGdObjectResource::AddListener(CGdObjectResourceListener* listener, const char* description) {
    CGdObject::AddListener(listener, description);
    m_ResourceListeners.Add(listener, description);
}

void CGdObjectResource::RemoveListener(CGdObjectResourceListener* listener) {
    CGdObject::RemoveListener(listener);
    m_ResourceListeners.Remove(listener);
}

void CGdObjectResource::NotifyAmount(uint16_t oldAmount, uint16_t newAmount) {
    m_ResourceListeners.Notify([this, oldAmount, newAmount](CGdObjectResourceListener& listener) {
        listener.OnAmountChanged(this, oldAmount, newAmount);
    });
}

uint16_t CGdObjectResource::TakeAmount(uint16_t n) {
    const uint16_t old = m_AmountCurrent;
    // Compared before subtracting because the amount is unsigned: taking 10 from 7 gives 0 rather
    // than wrapping to 65533. Listeners then get 7 and 0, with the new amount already stored.
    m_AmountCurrent = m_AmountCurrent < n ? 0 : uint16_t(m_AmountCurrent - n);
    NotifyAmount(old, m_AmountCurrent);
    return m_AmountCurrent;
}

float CGdObjectResource::GetCollisionRadius() {
    // Looked up until a cylinder is found, then cached. Without a cylinder aspect the field keeps
    // kRadiusUnknown, so the caller receives 9999.9 and the next call looks again.
    if (m_CylinderRadius == kRadiusUnknown) {
        if (const auto* cylinder = dynamic_cast<const CGdAspectCollisionCylinder*>(GetAspect(CGdAspect::TYPE_COLLISION))) {
            m_CylinderRadius = cylinder->GetCylinder().radius;
        }
    }
    return m_CylinderRadius;
}

const CResResource& CGdObjectResource::GetRecord() const {
    // Static because a reference is returned: the object has to outlive the call, and one default
    // record serves all deposits that need it.
    static const CResResource standIn{};
    return m_StandIn ? standIn : CResMain::GetInstance().ResourceGet(GetObjectType());
}

void CGdObjectResource::ApplyObjectData() {
    const CResResource& record = GetRecord();
    const float radius = record.GetRadius();
    const float height = record.GetHeight();
    // The origin lies at the centre of the base: radius 1.5 and height 4 give a box from (-1.5, 0,
    // -1.5) to (1.5, 4, 1.5).
    SetBoundingBox(CGeoAABox(-radius, 0.0f, -radius, radius, height, radius));
    if (record.GetKind() == 2) {
        const CGeoMesh* shape = CResMeshCache::GetInstance().GetGenericShape(0.2f, 2.0f);
        SetCollisionShape(shape);
        SetPathBlocked(1);
        // The mesh cache's answer is tested before it is dereferenced; with no shape the deposit
        // is still flagged as path-blocked but enters no blocking area.
        if (shape) IGdPathManager::Get().SetEntityBlocking(*this, *shape, false);
    } else {
        SetCollisionShape(nullptr);
        new CGdAspectCollisionCylinder(*this, radius, height);
    }
}

void CGdObjectResource::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdObject::Save(out, mode, links);
    if (mode == 1) {
        out << kMapVersion;
        return;
    }
    // Field order and widths are the save format: ReadRecord expects exactly this sequence, with
    // the 16-bit worker count ahead of the ids.
    out << kSaveVersion << m_AmountCurrent << m_AmountMax << uint8_t(m_Good) << m_Incoming
        << uint16_t(m_Workers.size());
    for (uint32_t id : m_Workers) out << id;
    if (links) m_ResourceListeners.SaveLinks(*links, "CGdObjectResource::Save");
}

void CGdObjectResource::Crc(CBaseStreamOutput& checksum) const {
    CGdObject::Crc(checksum);
    checksum << m_AmountCurrent << m_AmountMax << m_Good << m_CylinderRadius << m_Incoming;
    // The set iterates in ascending id order, so the checksum does not depend on the order in
    // which workers were assigned.
    for (uint32_t id : m_Workers) checksum << id;
}

void CGdObjectResource::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# CGdObjectResource #\n";
    DumpObject(out);
    out << "ResourceAmountCurrent: " << m_AmountCurrent << "\n";
    out << "ResourceAmountMax: " << m_AmountMax << "\n";
    out << "Good: " << m_Good << "\n";
    out << "Incoming: " << m_Incoming << "\n";
    out << "workerlist size: " << uint32_t(m_Workers.size()) << "\n";
    for (uint32_t id : m_Workers) out << "Worker: " << id << "\n";
    out << "# \\CGdObjectResource #\n";
}
