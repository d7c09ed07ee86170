#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "EdEntityPropertyWidgetBase.h"
#include "EdGameDataListener.h"
#include "GdEntityRef.h"

class CEdUndoRedoEntity;
class CGdEntityPositioned;
class CMatVector3;
class QCheckBox;

// The "Properties" panel: shows the one selected positioned entity and writes every edit back into the game
// data at once. It follows the selection through the signal hub and has three display states: empty,
// several ("(multiple selection)") and shown. Showing an entity takes an undo snapshot ("Undo entity
// modifications"); the first change hands it to the undo list, so all edits of one shown entity are one undo
// step; selecting another entity drops a snapshot that was never handed over, and an undo or redo of the
// shown entity takes a new one. Re-entry is prevented by the filling and applying flags.
//
// The rows of the single categories come as hooks: until their display and write-back exist, every positioned
// entity shows position, rotation and tag, and the write-back handles position and rotation. No meta data of
// its own (Qt names it "CEdEntityPropertyWidgetBase"). GUI thread only.
class CEdEntityPropertyWidget : public CEdEntityPropertyWidgetBase, public CEdGameDataListener {
public:
    // `parent` is the dock window. Connects the hub's selection, property-change, deletion and undo signals.
    explicit CEdEntityPropertyWidget(QWidget* parent);
    // Frees the snapshot of the last shown entity when it was never handed to the undo list.
    ~CEdEntityPropertyWidget() override;

    void OnGameDataChanged() override;
    void OnCopyPos() override;

    // Hands the pending snapshot to the undo list (never for a script group) and forgets it; call right before
    // the first change to the shown entity.
    void CommitUndo();
    // Fills the page for the entity; null empties it.
    void ShowEntity(CGdEntityPositioned* entity);
    // The empty state; the game data and the pending snapshot stay untouched.
    void ClearPage();
    // Writes the page back into the shown entity; nothing while filling or with nothing shown.
    void ApplyChanges();
    // Removes the entity from the selection, lets the view draw one frame and adds it again, on the same tab.
    void Reselect(const CGdEntityRef& ref);
    // Fills the player-kit, team and water-preset lists.
    void FillLists();

    // Writes the three angle fields back (exact float comparison), notifying the entity's listeners.
    void ApplyRotation();
    // Writes x and z back (y kept); a position that leaves the map is refused silently.
    void ApplyPosition();
    // Degrees as typed to radians in [0, 2π]; values not strictly inside ±360 become 0.
    static float ConvertAngle(float degrees);
    // Whether the entity's whole box stays on the map at `position`, 5 units away from the far edges.
    static bool IsInsideMap(const CGdEntityPositioned& entity, const CMatVector3& position);

    CGdEntityPositioned* GetShownEntity() const { return m_ShownEntity; }
    CEdUndoRedoEntity* GetPendingUndo() const { return m_PendingUndo.get(); }

protected:
    void UpdateEntityWorldData() override;
    void ResetUndo(CGdEntityPositioned* entity) override;
    void OnUpdateEntity() override;
    void OnTeamChanged(const QString& text) override;
    void OnPlayerKitChanged(const QString& text) override;
    void OnMapChanged() override;

    // One frame of the game view (Reselect).
    virtual void DrawFrame();

    // Per category: the rows the page shows and writes back beyond the common ones.
    void ShowCategory();
    void ApplyCategory();
    // The tag of the NPC tag aspect, the first step of every write-back.
    void ApplyTag();
    // Whether another entity has the tag; tells the user so ("Tag already exists!").
    static bool IsTagUsed(const std::string& tag);
    void RefreshLoot();

    // Upgrade check boxes under m_pLayoutBuildingUpgrades; ClearPage deletes them.
    std::vector<QCheckBox*> m_UpgradeBoxes;

private:
    void TakeSnapshot(CGdEntityPositioned& entity);
    void ShowRotation(const CGdEntityPositioned& entity);
    void ShowPosition(const CGdEntityPositioned& entity);

    CGdEntityRef m_ShownRef;
    CGdEntityPositioned* m_ShownEntity = nullptr;
    int m_Filling = 0;
    int m_Applying = 0;
    std::unique_ptr<CEdUndoRedoEntity> m_PendingUndo;
    QString m_SoundFolder;
};
