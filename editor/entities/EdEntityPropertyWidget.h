#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EdEntityPropertyWidgetBase.h"
#include "EdGameDataListener.h"
#include "GdEntityRef.h"
#include "GdWater.h"

class CEdLootMask;
class CEdMerchantMask;
class CEdUndoRedoEntity;
class CGdAspectMerchant;
class CGdBuilding;
class CGdEntity;
class CGdEntityPositioned;
class CGdEntityAreaDefense;
class CGdEntityAreaNoBuild;
class CGdEntityAtmoZone;
class CGdEntityMusicZone;
class CGdEntityScriptZone;
class CGdEntityZone;
struct CMatMatrix43;
class QLineEdit;
class CGdFigure;
class CGdObject;
class CGdObjectResource;
class CGdPortalPoint;
struct CGdLootEntry;
struct CMatVector3;
class CResItemSlot;
class QCheckBox;
class QComboBox;

// The "Properties" panel: shows the one selected positioned entity and writes every edit back into the game
// data at once. It follows the selection through the signal hub and has three display states: empty,
// several ("(multiple selection)") and shown. Showing an entity takes an undo snapshot ("Undo entity
// modifications"); the first change hands it to the undo list, so all edits of one shown entity are one undo
// step; selecting another entity drops a snapshot that was never handed over, and an undo or redo of the
// shown entity takes a new one. Re-entry is prevented by the filling and applying flags.
//
// Figures and buildings show their kit, team, level and own rows; figures and objects list their loot, figures
// their goods, each edited through a dialog the page owns. Other categories come as hooks: until their rows
// exist they show position, rotation and tag. No meta data of its own (Qt names it
// "CEdEntityPropertyWidgetBase"). GUI thread only.
class CEdEntityPropertyWidget : public CEdEntityPropertyWidgetBase, public CEdGameDataListener {
public:
    // `parent` is the dock window. Connects the hub's selection, property-change, deletion and undo signals.
    explicit CEdEntityPropertyWidget(QWidget* parent);
    // Frees the snapshot of the last shown entity when it was never handed to the undo list, then the merchant
    // and the loot dialog.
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

    // Kit and team rows. ShowTeam tells the user of a team the first setup lacks.
    void ShowPlayerKit();
    void ShowTeam(uint8_t team);
    void ShowFigure(CGdFigure& figure);
    void ShowBuilding(CGdBuilding& building);
    void ApplyPlayerKit();
    // The team named in m_pTeam, when the first setup has one of that name.
    void ApplyTeam();
    void ApplyFigure(CGdFigure& figure);
    void ApplyBuilding(CGdBuilding& building);
    // True, with the snapshot handed over, when m_pLevel differs from `current`; the caller stores it.
    bool ApplyLevel(uint16_t current);
    // Kit, angles and position of a figure or building.
    void ApplyKitAndPlacement();

    // Objects, resources and portal points. Heights are stored up to 300; a scale of 0 or less becomes 1.
    void ShowObject(CGdObject& object);
    void ShowResource(CGdObjectResource& resource);
    void ShowPortalPoint(CGdPortalPoint& point);
    void ApplyObject(CGdObject& object);
    void ApplyResource(CGdObjectResource& resource);
    // Refuses a kit that another portal point has ("PortalPoint for the selected PlayerKit already
    // exists!"), then writes nothing.
    void ApplyPortalPoint(CGdPortalPoint& point);
    // An empty item, then each named-text key holding "PORTAL", "JOURNEYSTONE" or "MAP", in key order.
    void FillUiTags(QComboBox* combo);
    // Makes the first item of that text current; without one the current item stays.
    static void SelectComboText(QComboBox* combo, const QString& text);

    // The Water tab. A changed description deletes the water and creates it again under the same editor id;
    // a water that no longer fits is removed (undoably) and the user warned.
    void ShowWater(CGdWater& water);
    void ApplyWater(CGdWater& water);

    // The Loot tab: enabled for figures and for objects without portal or travel stone, one row per slot.
    void ShowLoot(CGdEntity* entity);
    void AddLootRow(const CGdLootEntry& slot, int index);
    // The Merchant tab of a figure.
    void ShowMerchant();
    void ApplyMerchant();

    // The dialogs the lists edit with; the page owns them.
    CEdLootMask& GetLootMask() const { return *m_pLootMask; }
    CEdMerchantMask& GetMerchantMask() const { return *m_pMerchantMask; }
    // Writes the three angle fields back (exact float comparison), notifying the entity's listeners.
    void ApplyRotation();
    // Writes x and z back (y kept); a position that leaves the map is refused silently.
    void ApplyPosition();
    // Degrees as typed to radians in [0, 2π]; values not strictly inside ±360 become 0.
    static float ConvertAngle(float degrees);
    // Whether the entity's whole box stays on the map at `position`, 5 units away from the far edges.
    static bool IsInsideMap(const CGdEntityPositioned& entity, const CMatVector3& position);

    // Zones: size rows (a radius, or Size X and Size Y of an axis box), defense rows, sounds and times.
    void ShowNoBuildZone(CGdEntityAreaNoBuild& zone);
    void ShowScriptZone(CGdEntityScriptZone& zone);
    void ShowDefenseZone(CGdEntityAreaDefense& area);
    void ShowAtmoZone(CGdEntityAtmoZone& zone);
    void ShowMusicZone(CGdEntityMusicZone& zone);
    void ApplyNoBuildZone(CGdEntityAreaNoBuild& zone);
    void ApplyScriptZone(CGdEntityScriptZone& zone);
    void ApplyDefenseZone(CGdEntityAreaDefense& area);
    void ApplyAtmoZone(CGdEntityAtmoZone& zone);
    void ApplyMusicZone(CGdEntityMusicZone& zone);
    // Whether the zone box, moved by `transform`, lies strictly inside the entity index's bounds; false
    // without an index.
    static bool IsRadiusInsideWorld(float radius, const CMatMatrix43& transform);
    static bool IsBoxInsideWorld(const CMatVector3& minimum, const CMatVector3& maximum,
                                 const CMatMatrix43& transform);
    // "hh:mm" (mm in hundredths of an hour) to a fraction of a day and back. A fraction outside 0 to 1 is
    // reported through the assertion handler and shown clamped.
    static float ConvertToTime(const QString& text);
    static QString ConvertFromTime(float fraction);
    // Lets the user pick a sound below the page's sound folder; the field gets the path after "redist/".
    void SelectSoundFile(QLineEdit* field);

    CGdEntityPositioned* GetShownEntity() const { return m_ShownEntity; }
    CEdUndoRedoEntity* GetPendingUndo() const { return m_PendingUndo.get(); }

protected:
    void UpdateEntityWorldData() override;
    void ResetUndo(CGdEntityPositioned* entity) override;
    void OnUpdateEntity() override;
    void OnTeamChanged(const QString& text) override;
    void OnPlayerKitChanged(const QString& text) override;
    void OnMapChanged() override;
    void OnUnitCountChanged(int count) override;
    void OnBuildingUpgradeSelected(int id) override;
    void OnBuildingFlattenModeChanged(bool on) override;
    void OnBuildingDisableDecal(bool on) override;
    void OnAddLoot() override;
    void OnRemoveLoot() override;
    void OnItemDoubleClicked() override;
    void OnAddItem() override;
    void OnRemoveItem() override;
    void OnMerchantItemDoubleClicked() override;
    void OnTimeSetStart() override;
    void OnTimeSetEnd() override;
    void OnSelectMusicOpener() override;
    void OnSelectMusicLoop() override;
    void OnSelectMusicOpenerAlt() override;
    void OnSelectMusicLoopAlt() override;
    void OnSelectMusicOpenerB() override;
    void OnSelectMusicLoopB() override;
    void OnSelectMusicOpenerAltB() override;
    void OnSelectMusicLoopAltB() override;
    void OnObjectEnableAspect(bool on) override;
    void OnObjectSwitchState(bool on) override;
    void OnSelectTargetMap() override;
    void OnUpdateWaterBlockbits() override;
    void OnReloadWaterXML() override;

    // One frame of the game view (Reselect).
    virtual void DrawFrame();

    // Per category: the rows the page shows and writes back beyond the common ones.
    void ShowCategory();
    void ApplyCategory();
    // The tag of the NPC tag aspect, the first step of every write-back.
    void ApplyTag();
    // Whether another entity has the tag; tells the user so ("Tag already exists!").
    static bool IsTagUsed(const std::string& tag);
    void FillPlayerKitAndTeamLists();
    // Owner (computer and any players of every setup) and priority rows of a defense area.
    void FillDefenseLists();

    static QString Tr(const char* text);
    static QString FromGameText(const std::string& text);
    static std::string ToGameText(const QString& text);

    // Upgrade check boxes under m_pLayoutBuildingUpgrades; ClearPage deletes them.
    std::vector<QCheckBox*> m_UpgradeBoxes;

private:
    void TakeSnapshot(CGdEntityPositioned& entity);
    // The shown entity as a building; null for anything else.
    CGdBuilding* ShownBuilding() const;
    // Sets or clears flag bits of the shown building; nothing while the page fills.
    void WriteBuildingFlag(uint8_t bits, bool set);
    // The shown figure's merchant aspect; null without one.
    CGdAspectMerchant* ShownMerchant() const;
    // min(typed, 300) into the object's height delta when it differs.
    void ApplyHeight(CGdObject& object);
    void FillWaterPresets();
    // Deletes `water` and creates it from `description` when that fits; otherwise, with `keepOnFailure`, as
    // it was. The shown entity and the editor id follow the new water. Without `keepOnFailure` (the page's
    // write-back) a re-created water hands the snapshot to the undo list, and a lost one is recorded as removed
    // and dropped from the selection, which empties the page. True when `description` was placeable.
    bool RecreateWater(CGdWater& water, const CGdWater::SWaterData& description, bool keepOnFailure);
    void AddGoodsRow(const CResItemSlot& item, int index);
    void ShowRotation(const CGdEntityPositioned& entity);
    void ShowPosition(const CGdEntityPositioned& entity);
    // Size rows of a zone; the write-backs return whether the size changed.
    void ShowRadius(float radius);
    void ShowZoneSize(const CGdEntityZone& zone);
    bool ApplyRadius(float radius, const std::function<void(float)>& set);
    bool ApplyZoneSize(CGdEntityZone& zone);
    void ShowTimes(float start, float end);
    // The stored start (or end) time of the shown atmosphere or music zone.
    float StoredTime(bool start) const;
    // Reads both time fields; false, with the field of `start` put back and the user told, when refused.
    bool CheckTimes(bool start);

    CGdEntityRef m_ShownRef;
    CGdEntityPositioned* m_ShownEntity = nullptr;
    int m_Filling = 0;
    int m_Applying = 0;
    std::unique_ptr<CEdUndoRedoEntity> m_PendingUndo;
    QString m_SoundFolder;
    // Loot first: the merchant dialog goes first on destruction.
    std::unique_ptr<CEdLootMask> m_pLootMask;
    std::unique_ptr<CEdMerchantMask> m_pMerchantMask;
};
