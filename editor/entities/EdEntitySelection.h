#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "BaseSingleton.h"
#include "EdID.h"
#include "EdTypes.h"
#include "MatVector3.h"

class CEdUndoRedoEntity;
class CGdEntity;
class CGdEntityPositioned;

// The editor-wide set of selected map entities, kept as editor ids (CEdID) so that a selection survives the
// deletion and re-creation of its entities by undo. Every change lights the rings of the selected entities
// (kind 3) and puts out those of the previous selection (kind 0), then announces SigSelectionChanged through
// the hub. Script groups are never taken, zones not while secure zones is on; the render filter drops what it
// hides. The editing operations act on the selected entities that still exist, record each into the pending
// undo entry (BeginModify … EndModify) before changing it, and announce SigEntityPropertyChanges.
// Made on first GetInstance (the main window's construction), destroyed by CBaseSingleton::DestroyAll.
// GUI thread only.
class CEdEntitySelection : public QObject, public TBaseSingleton<CEdEntitySelection>, public CEdIDListener {
    Q_OBJECT
public:
    CEdEntitySelection();
    ~CEdEntitySelection() override;

    // Appends the entity unless it is refused (silently: script groups, zones while secured) or already
    // selected.
    void Add(const CGdID& ref);
    void Add(const CGdEntity& entity);
    // Nothing when the entity is not selected; `dropRingNow` deletes its ring at once instead of switching
    // it off.
    void Remove(const CGdID& ref, bool dropRingNow);
    void Clear();
    // Replaces the selection in list order; no refusal and no duplicate test.
    void SetSelection(const std::vector<CGdID>& refs);
    // The references of the selection in selection order (entities that vanished included).
    void GetEntities(std::vector<CGdID>& out) const;
    uint32_t GetCount() const { return uint32_t(m_Selected.size()); }
    bool IsSelected(const CGdID& ref) const;
    // The one selected entity; with a count other than 1 a failed assertion is reported and null returned
    // (null too when the entity is gone).
    CGdEntity* GetSingleEntity() const;
    b32 GetSecureZones() const { return m_SecureZones; }
    // The zone categories that secure zones keep out: atmosphere, music, defense, no-build and script zones.
    static bool IsZoneCategory(uint32_t category);

    // Opens the pending undo entry "Undo entity modifications" (an open one is dropped) …
    void BeginModify();
    // … and pushes it to the undo list, which drops it when it recorded nothing.
    void EndModify();
    CEdUndoRedoEntity* GetPendingUndo() const { return m_PendingUndo.get(); }

    // Axis 0 pitch, 1 heading, 2 roll, in radians; the result is wrapped into 0 … 2π.
    void RotateSelected(int axis, float delta);
    // As RotateSelected with the value itself; entities already at exactly that angle are left unrecorded.
    void SetRotation(int axis, float value);
    // The height offset of the selected objects and resources, never above 300 (no lower limit).
    void RaiseSelected(float delta);
    // The mean ground position (y 0) of the selected entities that exist and are not water; none when no
    // entity qualifies.
    std::optional<CMatVector3> GetCenter() const;
    // Moves the selection so that its centre lands under the mouse (the cell corner when `useCellPosition`,
    // else the terrain hit) less the grab offset. Unless `skipTest`, every entity must pass the placement
    // test at its new place, else nothing moves and 0 is returned. Entities that would come within reach of
    // the map's edge stay. 0 also without a view or a centre.
    int MoveSelected(const CMatVector3& grabOffset, bool useCellPosition, bool skipTest);
    // MoveSelected with the mouse's ground point given.
    int MoveSelectedTo(float mouseX, float mouseZ, const CMatVector3& grabOffset, bool skipTest);
    // Whether the entity may stand at the position with its heading: the path map and the world must take
    // the collision shape of its database record there, its own blocking lifted for the test. Entities
    // without a shape always may.
    static bool CanPlace(CGdEntityPositioned& entity, const CMatVector3& position);
    // Empties the selection first, then deletes its entities under one undo step "Undo delete entities"
    // (impostors are deleted without a record).
    void DeleteSelected();

    // The editor id table withdrew an id: its reference can no longer be looked up.
    void OnIDRemoved(uint32_t id) override;

    // Forgets the process-wide previous selection (tests start without one).
    static void ResetPreviousSelection();

public slots:
    void SetSecureZones(b32 on);
    void OnSignalEntityDeleted(const CGdID* ref);
    void OnEntityCreated(CGdEntity* entity);
    void OnRenderFilterChanged(u32 filter);

private:
    void NotifyChanged(bool skipPrevious);
    // The selected entities that still exist, in selection order.
    std::vector<CGdEntity*> ExistingEntities() const;
    static std::optional<CMatVector3> CenterOf(const std::vector<CGdEntity*>& entities);
    void Record(CGdEntity& entity);
    void ApplyRotation(int axis, float value, bool absolute);

    std::vector<uint32_t> m_Selected;
    std::unique_ptr<CEdUndoRedoEntity> m_PendingUndo;
    b32 m_SecureZones = 0;
};
