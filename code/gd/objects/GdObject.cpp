/*
 * Places a map object on the terrain, gives it the aspects its database record asks for, and keeps
 * its blocking in the path map in step with both. A plain object is built in a fixed order: fields
 * first, then SetPosition, then ApplyObjectData, because the height delta must be known before
 * placing and the place before the mesh is entered in the path map. Later moves and the destructor
 * rely on m_PathBlocked and m_CollisionShape, which ApplyObjectData leaves behind, to lift that
 * blocking.
 */
#include "GdObject.h"

#include <stdexcept>
#include <string>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamException.h"
#include "BaseStreamTextOutput.h"
#include "BaseStringConversion.h"
#include "GdAspectCollision.h"
#include "GdAspectLever.h"
#include "GdAspectPortal.h"
#include "GdEntityIterator.h"
#include "GdIdAdministration.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdPathManagerService.h"
#include "GdReadReplacements.h"
#include "GdTarget.h"
#include "GdWorld.h"
#include "GeoMesh.h"
#include "ResMain.h"
#include "ResModelList.h"
#include "ResObject.h"

namespace {
// Without a world the ground counts as flat at 0, so an object's height is then its delta alone.
float TerrainHeight(float x, float z) {
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    return world ? world->GetHeight(x, z) : 0.0f;
}
}  // namespace

CGdObject::CGdObject(uint32_t type, const CMatVector3& position, float heading)
    : CGdObject(CATEGORY_OBJECT, type, position, heading) {}

CGdObject* CreateObject(uint16_t type, const CMatVector3& position, float heading) {
    // Construction ends before registration, so a throwing constructor leaves no entry in the
    // administration.
    auto* object = new CGdObject(type, position, heading);
    CGdIdAdministration::GetInstance().AddEntity(object);
    return object;
}

CGdObject::CGdObject(uint32_t category, uint32_t type, const CMatVector3& position, float heading)
    : CGdEntityPositioned(category, 0, position, heading), m_Type(type) {
    // Replaces the height given by the caller with terrain plus delta. No shape is known yet and
    // the flag is 0, so the path map is not touched here.
    SetPosition(GetWorldPosition());
    CGdObject::ApplyObjectData();
}

CGdObject::CGdObject(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdObject(CATEGORY_OBJECT, in, mode, links) {
    SetPosition(GetWorldPosition());
    CGdObject::ApplyObjectData();
    // Made from the database's stand-in (its look-up reported), its own aspects need not be the ones the map
    // gave it.
    KeepMapOwnAspectTypesAsRead(mode == 1 && !CResMain::GetInstance().GetObjects().count(m_Type));
}

CGdObject::CGdObject(uint32_t category, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdEntityPositioned(category, 0, in, mode, links) {
    try {
        ReadRecord(in, mode, links);
    } catch (const CFsException&) {
        // A file-system error ends the record; the object keeps what it read. Stream errors of other
        // kinds (a truncated chunk) pass.
    }
}

void CGdObject::ReadRecord(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links) {
    uint8_t version = 0;
    in >> version;
    if (mode == 1) {
        // Each version extends the one before: 2 holds the type, 3 adds the delta, 4 the scale.
        // Fields a record lacks keep their initial values, delta 0 and scale 1.
        switch (version) {
            case 4:
                in >> m_Type >> m_HeightDelta >> m_Scale;
                break;
            case 3:
                in >> m_Type >> m_HeightDelta;
                break;
            case 2:
                in >> m_Type;
                break;
            case 1: {
                // Version 1 stores the type in two bytes; reading straight into the 32-bit m_Type
                // would take four and shift everything after it.
                uint16_t type = 0;
                in >> type;
                m_Type = type;
                break;
            }
            default:
                throw std::runtime_error("CGdObject::CGdObject: mapfile: wrong version!");
        }
    } else {
        if (version != kSaveVersion)
            throw std::runtime_error("CGdObject::CGdObject: savefile: wrong version!");
        in >> m_Type >> m_HeightDelta >> m_Scale;
        if (links) links->LoadSourceInfo(&m_ObjectListeners, "CGdObject::CreateFromStream");
    }
    // The delta raises the object's place: one no map can hold would put it where no entity may stand. The
    // scale spans its model's boxes in every visual: NaN, 0 or below turn it inside out or to nothing.
    CGdReadReplacements replaced;
    replaced.KeepWithin("HeightDelta", m_HeightDelta, -kPositionLimit, kPositionLimit, 0.0f);
    replaced.KeepWithin("Scale", m_Scale, kMinScale, kMaxScale, 1.0f);
    replaced.Report(".\\GdObject.cpp", __LINE__, "CGdObject::CGdObject", "impossible height delta or scale",
                    "ID: " + std::to_string(GetID()) + " / Category: " + std::to_string(GetCategory()));
}

CGdObject::~CGdObject() {
    // Comes first, while this class's fields are still intact; the parts of a derived class are
    // already gone by now.
    NotifyObject(&CGdObjectListener::OnObjectDestroyed);
    if (GetCategory() == CATEGORY_OBJECT) RemoveBlocking();
}

void CGdObject::RemoveBlocking() {
    // The flag stays set after lifting, which is how SetPosition knows that it must block again at
    // the new place.
    if (m_PathBlocked) IGdPathManager::Get().UpdateEntityBlocking(*this, m_CollisionShape);
}

void CGdObject::NotifyObject(void (CGdObjectListener::*event)(CGdObject*)) {
    m_ObjectListeners.Notify([this, event](CGdObjectListener& listener) { (listener.*event)(this); });
}

void CGdObject::AddListener(CGdObjectListener* listener, const char* description) {
    // The listener enters the base lists as well, so RemoveListener has to take it out of both;
    // one left behind would be called after its end.
    CGdEntityPositioned::AddListener(listener, description);
    m_ObjectListeners.Add(listener, description);
}

void CGdObject::RemoveListener(CGdObjectListener* listener) {
    CGdEntityPositioned::RemoveListener(listener);
    m_ObjectListeners.Remove(listener);
}

// --- set-up ---

void CGdObject::ApplyObjectData() {
    if (GetCategory() != CATEGORY_OBJECT) return;
    const CResObject& record = CResMain::GetInstance().ObjectGet(m_Type);
    const uint8_t flags = record.GetFlags();
    // Blocking is the default; only a gate can turn it off.
    int32_t blocking = 1;
    // A lever read from the map record wins over the flag bits, so no second one is made. A plain
    // lever leaves blocking at 1.
    if (auto* lever = dynamic_cast<CGdAspectLever*>(GetAspect(CGdAspect::TYPE_LEVER))) {
        if (lever->GetLeverType() == CGdAspectLever::TYPE_GATE) {
            blocking = lever->GetSwitchState();
            m_PathBlocked = blocking;
        }
    } else if (flags & 0x1) {
        // The object owns the new aspect, so no pointer is kept. With both lever bits set (flags
        // 0x3) this branch wins and no gate is made.
        new CGdAspectLever(*this, CGdAspectLever::TYPE_PLAIN);
    } else if (flags & 0x2) {
        auto* gate = new CGdAspectLever(*this, CGdAspectLever::TYPE_GATE);
        // A new gate starts with switch state 0, so it is open and the set-up stops at the
        // blocking test below.
        blocking = gate->GetSwitchState();
        m_PathBlocked = blocking;
    }
    // Portal and stone are independent of the lever and of each other: flags 0x26 give a gate, a
    // portal and a travel stone. The HasAspect tests keep those already read from the record.
    if ((flags & 0x4) && !HasAspect(CGdAspect::TYPE_PORTAL)) new CGdAspectPortal(*this);
    if ((flags & 0x20) && !HasAspect(CGdAspect::TYPE_TRAVEL_STONE)) new CGdAspectTravelStone(*this);

    const CResModelList& models = record.GetModelList();
    // Stored even for an open gate, so the shape is at hand when something asks for it later.
    m_CollisionShape = models.GetCollisionShape();
    if (!blocking) return;
    if (m_CollisionShape) {
        IGdPathManager::Get().SetEntityBlocking(*this, *m_CollisionShape, false);
        m_PathBlocked = 1;
        if (const CGeoOBBTree* tree = models.GetCollisionTree()) {
            // The box must be set first, because the collision aspect takes its height from it in
            // the next statement.
            SetBoundingBox(m_CollisionShape->GetBoundingBox());
            new CGdAspectCollisionMesh(*this, GetBoundingBoxMaxY(), m_CollisionShape, tree);
        }
    } else {
        // Without a mesh the object gets a small box, 1 by 1 on the ground and 0.5 high, and
        // nothing is entered in the path map.
        SetBoundingBox(CGeoAABox(-0.5f, 0.0f, -0.5f, 0.5f, 0.5f, 0.5f));
    }
}

// --- placing ---

void CGdObject::SetPosition(const CMatVector3& position) {
    // The path manager is given the entity itself, so the blocking has to be lifted while the
    // object still stands at its old place.
    RemoveBlocking();
    const float h = TerrainHeight(position.x, position.z);
    float y = float(double(h) + m_HeightDelta);
    // On terrain 12 a delta of -3 gives 9. A delta of -20 would give -8, so the height becomes 0
    // and the delta -12; moved on to terrain 15, the object then stands at 3. The negated test
    // catches NaN as well.
    if (!(y > 0.0f)) {
        // The object never sinks below height 0: the delta follows the terrain instead.
        y = 0.0f;
        m_HeightDelta = -h;
    } else if (y > kPositionLimit) {
        // Nor rises beyond where any entity may stand: a save would write what the next load replaces.
        y = kPositionLimit;
    }
    CGdEntityPositioned::SetPosition(CMatVector3(position.x, y, position.z));
    if (m_PathBlocked && m_CollisionShape) IGdPathManager::Get().SetEntityBlocking(*this, *m_CollisionShape, false);
}

void CGdObject::SetHeightDelta(float value) {
    // SetPosition may change the value again when the object would sink below 0, so GetHeightDelta
    // need not return what was set.
    m_HeightDelta = value;
    SetPosition(GetWorldPosition());
}

void CGdObject::SetScale(float value) {
    m_Scale = value;
    NotifyObject(&CGdObjectListener::OnScaleChanged);
}

CMatMatrix43& CGdObject::GetTransform(CMatMatrix43& out) const {
    CGdEntityPositioned::GetTransform(out);
    if (m_Scale != 1.0f) {
        for (auto& row : out.m) {
            for (float& value : row) value *= m_Scale;
        }
    }
    return out;
}

CMatMatrix43 CGdObject::GetUnscaledTransform() const {
    CMatMatrix43 out;
    // The qualified call skips this class's override, which would apply the scale.
    CGdEntityPositioned::GetTransform(out);
    return out;
}

CGdTarget& CGdObject::FillTarget(CGdTarget& target) const {
    target.Ref = CGdEntityRef(GetCategory(), 0, GetID());
    target.X = GetWorldPosition().x;
    // The target is a point on the ground plane: its Y takes the world's z, and the height is
    // dropped.
    target.Y = GetWorldPosition().z;
    return target;
}

CGdObject* CGdObject::FindTravelStoneByMap(const std::string& name) {
    const std::string wanted = ToUpper(name);
    CGdEntityIterator objects(CATEGORY_OBJECT);
    while (CGdEntity* entity = objects.Next()) {
        // Objects without a travel stone yield null here and are passed over.
        const auto* stone = dynamic_cast<const CGdAspectTravelStone*>(entity->GetAspect(CGdAspect::TYPE_TRAVEL_STONE));
        if (stone && ToUpper(stone->GetTargetMap()) == wanted) return dynamic_cast<CGdObject*>(entity);
    }
    return nullptr;
}

// --- records ---

void CGdObject::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdEntityPositioned::Save(out, mode, links);
    // Both versions share one layout, so only the number differs by mode. An object read from an
    // old map record is written back as version 4.
    out << uint8_t(mode == 1 ? kMapVersion : kSaveVersion) << m_Type << m_HeightDelta << m_Scale;
    if (mode != 1 && links) m_ObjectListeners.SaveLinks(*links, "CGdObject::Save");
}

void CGdObject::Crc(CBaseStreamOutput& checksum) const {
    CGdEntityPositioned::Crc(checksum);
    // m_PathBlocked counts here although Save leaves it out; loading derives it again from the
    // lever and the mesh.
    checksum << m_Type << m_HeightDelta << m_PathBlocked << m_Scale;
}

void CGdObject::DumpObject(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    // Qualified, so the sum covers this class's part even when a derived class overrides Crc.
    CGdObject::Crc(crc);
    out << "# CGdObject #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    CGdEntityPositioned::DebugDump(out);
    out << "Type: " << m_Type << "\n";
    out << "PathBlocked: " << m_PathBlocked << "\n";
    out << "HeightDelta: " << m_HeightDelta << "\n";
    out << "Scale: " << m_Scale << "\n";
    out << "# \\CGdObject #\n";
}

void CGdObject::DebugDump(CBaseStreamTextOutput& out) const {
    DumpObject(out);
}
