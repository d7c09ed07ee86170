// The palette's type change: a record clicked while the select tool's change mode is on.
#include <QTabWidget>
#include <QTreeWidget>
#include <memory>
#include <vector>

#include "EdEntityMask.h"
#include "EdEntitySelection.h"
#include "EdEntitySnapshot.h"
#include "EdResourceTree.h"
#include "EdToolView.h"
#include "EdUndoRedoEntity.h"
#include "EdUndoRedoManager.h"
#include "GdEntity.h"
#include "GdIdAdministration.h"
#include "ResBuildingRTS.h"
#include "ResObject.h"
#include "ResResource.h"
#include "ResUnitBase.h"

// Turns the current item of the shown page into the entity kind and type id that a snapshot uses.
// The trees sharing a list are asked in turn and the first that knows the item decides the kind;
// group items and an empty list end in the default record below.
CEdEntityMask::SSelectedRecord CEdEntityMask::GetSelectedRecord() const {
    // The shown page decides; pages without entity records (Water, Misc) have none.
    switch (m_pTab->currentIndex()) {
        case PAGE_UNITS: {
            const QTreeWidgetItem* item = m_UnitsListBox->currentItem();
            if (const CResUnitBase* unit = m_UnitsRTS ? m_UnitsRTS->FindRecord(item) : nullptr)
                return {CEdEntitySnapshot::KIND_RTS_UNIT, uint16_t(unit->GetNumber())};
            if (const CResUnitBase* unit = m_UnitsNPC ? m_UnitsNPC->FindRecord(item) : nullptr)
                return {CEdEntitySnapshot::KIND_NPC_UNIT, uint16_t(unit->GetNumber())};
            break;
        }
        case PAGE_OBJECTS: {
            const QTreeWidgetItem* item = m_ObjectsListBox->currentItem();
            // Resources share this list with the objects but have a kind of their own, so here
            // they count as records, which the search on the same page does not grant them.
            if (const CResObject* object = m_Objects ? m_Objects->FindRecord(item) : nullptr)
                return {CEdEntitySnapshot::KIND_OBJECT, uint16_t(object->GetID())};
            if (const CResResource* resource = m_Resources ? m_Resources->FindRecord(item) : nullptr)
                return {CEdEntitySnapshot::KIND_RESOURCE_OBJECT, uint16_t(resource->GetID())};
            break;
        }
        case PAGE_BUILDINGS: {
            const QTreeWidgetItem* item = m_BuildingsListBox->currentItem();
            if (const CResBuildingBase* building = m_BuildingsRTS ? m_BuildingsRTS->FindRecord(item) : nullptr)
                return {CEdEntitySnapshot::KIND_RTS_BUILDING, uint16_t(building->GetID())};
            if (const CResBuildingBase* building = m_BuildingsNPC ? m_BuildingsNPC->FindRecord(item) : nullptr)
                return {CEdEntitySnapshot::KIND_NPC_BUILDING, uint16_t(building->GetID())};
            break;
        }
        default:
            break;
    }
    return {};
}

// Looks the record up anew on each call. Code that needs kind and type id together should take one
// GetSelectedRecord, as ChangeEntityTypes does, so that both come from the same item.
int CEdEntityMask::GetSelectedKind() const {
    return GetSelectedRecord().kind;
}

uint16_t CEdEntityMask::GetSelectedTypeId() const {
    return GetSelectedRecord().typeId;
}

// Replaces each selected entity of the record's kind by a new one of the record's type. The result
// tells whether anything was selected, not whether anything changed: with a selection but no
// matching kind it is still true.
bool CEdEntityMask::ChangeEntityTypes() {
    CEdEntitySelection& selection = CEdEntitySelection::GetInstance();
    std::vector<CGdID> selected;
    selection.GetEntities(selected);
    if (selected.empty()) return false;

    auto entry = std::make_unique<CEdUndoRedoEntity>("Undo change entity types");
    const SSelectedRecord record = GetSelectedRecord();
    const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    std::vector<CGdID> replaced;
    // Whatever was deleted is undoable, and what replaced it selected, also when a re-creation throws.
    const auto finish = [&] {
        // Without a recorded change the entry is dropped and the selection stays untouched.
        if (!entry->HasChanges()) return;
        // Undo deletes the new entities before it builds the old ones again.
        entry->SetFlag(1);
        // The entry is moved away here, so finish may run once only. That is why the normal call
        // stands after the try block, where a throw from it cannot reach the handler and call it
        // again.
        CEdUndoRedoManager::GetInstance().Push(std::move(entry));
        if (!replaced.empty()) selection.SetSelection(replaced);
    };
    CEdEntitySnapshot snapshot;
    try {
        for (const CGdID& ref : selected) {
            // An entity deleted behind the selection's back is passed over.
            auto* entity = dynamic_cast<CGdEntityPositioned*>(admin.GetEntityByRef(ref));
            if (!entity) continue;
            // Must come before the test below, which reads the Kind that Take has just filled in.
            snapshot.Take(*entity);
            // Only like replaces like: with an RTS unit chosen, a selected building or NPC unit is
            // left as it is.
            if (record.typeId == 0 || record.kind != snapshot.Kind) continue;
            // The type id is the one value changed in the snapshot; Recreate works from the rest
            // as it was taken.
            snapshot.TypeId = record.typeId;
            // The entry needs the living entity, so the removal is recorded before the delete.
            entry->AddEntity(entity, CEdUndoRedoEntity::eRemoved);
            delete entity;
            CGdEntityPositioned* created = snapshot.Recreate();
            // The old entity is gone but its removal is in the entry, so undo can still bring it
            // back; it just has no successor to select.
            if (!created) continue;
            entry->AddEntity(created, CEdUndoRedoEntity::ePlaced);
            replaced.push_back(created->GetRef());
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return true;
}

void CEdEntityMask::OnListViewItemClicked(QTreeWidgetItem*) {
    // The list's current item counts, not the clicked one.
    IEdToolView& view = IEdToolView::Get();
    // The order of the tests matters, since ChangeEntityTypes already does the work when it is
    // asked. If it finds nothing selected, the click falls through to the normal handling below.
    if (view.GetCurrentMouseToolType() == CEdMouseTool::eSelect && view.IsSelectChangeModeOn() &&
        ChangeEntityTypes()) {
        emit Sig_GameDataChanged();
        return;
    }
    OnTabChanged();
}
