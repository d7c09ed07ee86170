/*
 * Holds a lever's type, enabled flag and switch state as an aspect, and tells the listeners of the
 * owning object about changes. For a gate, SetSwitchState also makes the world follow the state:
 * path blocking and the collision aspect are updated along with it. An owner that is not a
 * CGdObject keeps the values but gets no notifications and no gate handling.
 */
#include "GdAspectLever.h"

#include <stdexcept>
#include <string>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectCollision.h"
#include "GdJobServices.h"
#include "GdObject.h"
#include "GdPathManagerService.h"
#include "GeoMesh.h"
#include "ResMain.h"
#include "ResModelList.h"
#include "ResObject.h"

CGdAspectLever::CGdAspectLever(CGdEntity& owner, int32_t type) : CGdAspect(owner, TYPE_LEVER), m_LeverType(type) {}

CGdAspectLever::CGdAspectLever(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdAspect(owner, TYPE_LEVER, in, mode, links) {
    uint8_t version = 0;
    in >> version;
    // Only the current version is accepted, so a change to the layout in Save needs a new
    // kVersion.
    if (version != kVersion) {
        throw std::runtime_error("CGdAspectLever::CGdAspectLever: unhandled version! (Version: " +
                                 std::to_string(unsigned(version)) + " / Current: " + std::to_string(kVersion) +
                                 ")");
    }
    uint8_t type = 0;
    uint32_t enabled = 0;
    uint32_t state = 0;
    in >> type >> enabled >> state;
    // Set directly and not through SetSwitchState, so loading neither notifies listeners nor
    // touches path blocking or collision.
    m_LeverType = type;
    m_Enabled = int32_t(enabled);
    m_SwitchState = int32_t(state);
}

CGdObject* CGdAspectLever::OwnerObject() const {
    return dynamic_cast<CGdObject*>(GetOwner());
}

void CGdAspectLever::Enable() {
    // Listeners are told on every call, even when the lever was enabled before; SetSwitchState, in
    // contrast, is silent for an unchanged state.
    m_Enabled = 1;
    if (CGdObject* object = OwnerObject()) object->NotifyObject(&CGdObjectListener::OnLeverEnabled);
}

void CGdAspectLever::Disable() {
    m_Enabled = 0;
    if (CGdObject* object = OwnerObject()) object->NotifyObject(&CGdObjectListener::OnLeverDisabled);
}

void CGdAspectLever::SetSwitchState(int32_t state) {
    const int32_t old = m_SwitchState;
    m_SwitchState = state;
    if (state == old) return;
    CGdObject* object = OwnerObject();
    if (!object) return;
    if (m_LeverType == TYPE_GATE) {
        const CResModelList& models = CResMain::GetInstance().ObjectGet(object->GetObjectType()).GetModelList();
        const CGeoMesh* shape = models.GetCollisionShape();
        // State 0 clears the way and any other value bars it. A gate without a collision shape
        // skips the barring steps, but its listeners still hear of the switch.
        if (state == 0) {
            IGdPathManager::Get().UpdateEntityBlocking(*object, shape);
            object->SetPathBlocked(0);
            object->RemoveAspect(TYPE_COLLISION);
        } else if (shape) {
            IGdPathManager::Get().SetEntityBlocking(*object, *shape, false);
            object->SetPathBlocked(1);
            const CGeoAABox bounds = shape->GetBoundingBox();
            object->SetBoundingBox(bounds);
            // Figures standing in the gate are moved out before the collision mesh is added, so
            // that it does not close around them.
            IGdJobs::Get().MoveFiguresOutOfBox(bounds, object->GetTransform());
            new CGdAspectCollisionMesh(*object, object->GetBoundingBoxMaxY(), shape, models.GetCollisionTree());
        }
    }
    object->NotifyObject(&CGdObjectListener::OnLeverSwitched);
}

void CGdAspectLever::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspect::Save(out, mode, links);
    out << kVersion << uint8_t(m_LeverType) << uint32_t(m_Enabled) << uint32_t(m_SwitchState);
}

void CGdAspectLever::Crc(CBaseStreamOutput& checksum) const {
    CGdAspect::Crc(checksum);
    checksum << uint8_t(m_LeverType) << m_Enabled << m_SwitchState;
}

void CGdAspectLever::DebugDump(CBaseStreamTextOutput& out) const {
    // The dump starts with the checksum that Crc yields for this aspect, so two dumps can be
    // compared by that number before their fields.
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CGdAspectLever #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    CGdAspect::DebugDump(out);
    out << "Type: " << uint32_t(m_LeverType) << "\n";
    out << "Enabled: " << m_Enabled << "\n";
    out << "SwitchState: " << m_SwitchState << "\n";
    out << "# \\CGdAspectLever #\n";
}
