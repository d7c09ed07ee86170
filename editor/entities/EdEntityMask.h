#pragma once

#include <memory>
#include <string>

#include "EdEntityMaskBase.h"
#include "EdMouseToolPropertyWidget.h"
#include "EdSearchResult.h"

class CResBuildingNPC;
class CResBuildingRTS;
class CResObject;
class CResResource;
class CResUnitBase;
class QComboBox;
template <class T>
class TEdResourceTree;

// The entity placement palette: the user picks on its pages what the object, unit, building and water
// tools place and, on the Misc page, the zones, portal points and script groups the misc tool places. Every choice on a page is at
// once written into a tool settings record and handed to the page's tool through the central view
// (IEdToolView); showing a page activates its tool, and activating an entity tool elsewhere shows its page.
// Each entity page searches its tree by name or id. While the select tool's change mode is on, a click on a
// record changes the type of the selected entities of that kind instead (ChangeEntityTypes).
// The record trees are built once from the game database; the player-kit, team, owner and water preset
// lists are refilled from the map whenever it may have changed (show, map change, Sig_GameDataChanged,
// preset reload). Connect the tool and game-data signals to GetListenerObject(). GUI thread only.
class CEdEntityMask : public CEdEntityMaskBase, public CEdMouseToolPropertyWidget {
    Q_OBJECT
public:
    // The answer of GetToolType on a page without an entity tool: one past the last tool.
    static constexpr int kNoTool = 17;
    // Where the water presets are read from.
    static constexpr const char* kWaterParametersFile = "base/data/waterParameters.xml";

    // Builds the form and the record trees from the game database (CResMain) and fills the lists.
    explicit CEdEntityMask(QWidget* parent = nullptr, const char* name = nullptr);
    ~CEdEntityMask() override;

    // Objects 7, Units 6, Buildings 8, Water 12; any other page is reported as a critical error and gives
    // kNoTool.
    CEdMouseTool::EMouseTool GetToolType() const override;
    // Fills a fresh record from the page of `type` and hands it to that tool (the Objects record also to the
    // waterfall tool; the water tool is then made active). Nothing when the page has no record chosen, and
    // nothing for tools without a page.
    void OnMouseToolChange(CEdMouseTool::EMouseTool type) override;
    // Shows the page of the new tool (6, 7, 8, 12, 13, 16); other tools leave the page.
    void OnMouseToolUpdate(CEdMouseTool::EMouseTool type) override;
    // Sets the three snap check boxes.
    void OnSnapToGridChanged(bool state) override;
    void OnGameDataChanged() override;

    // Refills the player-kit, team, owner and water preset combo boxes from the map and the presets; each
    // then shows its first entry. Hands nothing to any tool.
    void UpdateGameDataLists();
    // Makes current in `team` the team whose player uses the kit named in `kit` (the last such team wins);
    // a team the combo does not list changes nothing.
    void SelectTeamOfPlayerKit(QComboBox* kit, QComboBox* team);

    // Refills the lists, then shows the palette (also when it is visible already).
    void show();

    // The kind of the shown entity page's current item (the entity snapshot's kinds: 1 RTS building, 2 NPC
    // building, 3 RTS unit, 4 NPC unit, 5 object, 6 resource) and its type id; 0 for any other item, no
    // item or a page without entity records.
    int GetSelectedKind() const;
    uint16_t GetSelectedTypeId() const;
    // Replaces every selected entity of the current item's kind by one of its type, keeping what an entity
    // snapshot keeps, as one undo step "Undo change entity types"; the new entities become the selection.
    // Selected entities that no longer exist are passed over. Nothing is recorded when nothing was replaced.
    // False when the selection was empty. Needs the game world's id administration and database; what
    // re-creating an entity throws passes on, after the entities deleted so far were recorded (and those
    // replaced selected).
    bool ChangeEntityTypes();

    // Widget texts and the game's texts (the game's code page).
    static std::string ToGameText(const QString& text);
    static QString FromGameText(const std::string& text);

public slots:
    // The view's SigMapChanged(): a new or loaded map refills the lists.
    void OnMapChanged() override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

protected slots:
    void OnObjectsAngleChanged(int) override;
    void OnObjectsAngleStateChanged(bool on) override;
    void OnObjectsLevelChanged(int) override;
    void OnObjectsSelectionChanged() override;
    void OnUnitsAngleChanged(int) override;
    void OnUnitsAngleStateChanged(bool on) override;
    void OnUnitsLevelChanged(int) override;
    void OnUnitsSelectionChanged() override;
    void OnBuildingsAngleChanged(int) override;
    void OnBuildingsLevelChanged(int) override;
    void OnBuildingsSelectionChanged() override;
    void OnBuildingsPlayerKitChanged(const QString&) override;
    void OnUnitsPlayerKitChanged(const QString&) override;
    void OnTabChanged() override;
    void OnObjectsSnapToGridStateChanged(bool on) override;
    void OnBuildingsAngleStateChanged(bool on) override;
    void OnBuildingsSnapToGridStateChanged(bool on) override;
    void OnTagChanged(const QString&) override;
    void OnWaterSelectionChanged() override;
    void OnBuildingsUnitCountChanged(int) override;
    void OnObjectsSprayStateChanged(bool on) override;
    void OnObjectsSprayDensityChanged(int) override;
    void OnValueChanged() override;
    void OnObjectsHeightChanged(int) override;
    void OnReloadWaterParameters() override;
    void OnUnitsSnapToGridStateChanged(bool on) override;
    // Misc page: the kind list shows the controls of the chosen kind; every change goes to the misc tool.
    void OnMiscSelectionChanged() override;
    void OnMiscPlayerKitChanged(const QString&) override;
    // `state` is the state of "Box": 0 off (a sphere), 2 on.
    void OnMiscToggleGeoType(int state) override;
    // Opens the script group dialog for a new group under the page's tag, unless it is empty or taken.
    void OnMiscAddScriptGroup() override;
    void OnSelectOpenerTrack() override;
    void OnSelectLoopTrack() override;
    void OnSelectAtmoType() override;
    void OnSelectAtmoTypeNight() override;
    void OnMiscAtmoDaytimeStartChanged() override;
    void OnMiscAtmoDaytimeEndChanged() override;
    // A click on a record of an entity tree: a type change while the select tool's change mode is on,
    // else the page's tool becomes active.
    void OnListViewItemClicked(QTreeWidgetItem*) override;
    void OnSearchObjects() override;
    void OnSearchObjectsPrev() override;
    void OnSearchObjectsNext() override;
    void OnSearchUnits() override;
    void OnSearchUnitsPrev() override;
    void OnSearchUnitsNext() override;
    void OnSearchBuildings() override;
    void OnSearchBuildingsNext() override;
    void OnSearchBuildingsPrev() override;

public:
    // "HH:MM" as a fraction of the day; MM counts hundredths of an hour, and what is no number counts 0.
    static float DaytimeToDayFraction(const QString& text);
    // The part of a chosen path after the first "redist/", else after the first "trunk/", else empty.
    static QString SoundPathFromFile(const QString& path);
    // Asks for a sound file below the page's sound folder (the product's, else the base game's); the
    // answer is cut by SoundPathFromFile, empty when cancelled.
    QString SelectSoundFile();

private:
    // The misc record; false with no kind chosen.
    bool FillMisc(CEdMouseTool::SToolValue& value) const;
    // Checks one day-time field against the other and resets it with a message when refused.
    void CheckDaytime(bool start);

    enum class ESearchStep { eStart, eNext, ePrevious };
    // The hit of the page's search at the step that is a record item of the page's trees, which becomes the
    // list's selected, visible, current item and goes to the page's tool. Nothing when no such hit is left.
    void Search(int page, ESearchStep step);
    // Whether the item is a record item of a tree the page's search accepts (the Objects page: objects
    // only).
    bool IsSearchRecord(int page, const QTreeWidgetItem* item) const;
    // GetSelectedKind and GetSelectedTypeId together.
    struct SSelectedRecord {
        int kind = 0;
        uint16_t typeId = 0;
    };
    SSelectedRecord GetSelectedRecord() const;

    // Adds the records of the tool's tables under `root` (6 units, 7 objects, 8 buildings).
    void CreateTree(QTreeWidgetItem* root, int tool);
    // Adds the resources under `root`; only tool 7 has them.
    void ResourceCreateTree(QTreeWidgetItem* root, int tool);
    void SetSnapToGrid(bool on);
    // The record of each page; false when the page's current item is no record item.
    bool FillUnits(CEdMouseTool::SToolValue& value) const;
    bool FillObjects(CEdMouseTool::SToolValue& value) const;
    bool FillBuildings(CEdMouseTool::SToolValue& value) const;
    bool FillWater(CEdMouseTool::SToolValue& value) const;

    std::unique_ptr<TEdResourceTree<CResBuildingRTS>> m_BuildingsRTS;
    std::unique_ptr<TEdResourceTree<CResBuildingNPC>> m_BuildingsNPC;
    std::unique_ptr<TEdResourceTree<CResObject>> m_Objects;
    std::unique_ptr<TEdResourceTree<CResResource>> m_Resources;
    std::unique_ptr<TEdResourceTree<CResUnitBase>> m_UnitsNPC;
    std::unique_ptr<TEdResourceTree<CResUnitBase>> m_UnitsRTS;
    // One search per entity page, by page index (Objects, Units, Buildings).
    CEdSearchResult m_Search[3];
    bool m_RefilledByShow = false;
    // Set while the page follows a tool change of the view.
    bool m_FollowingTool = false;
    // The Misc page's sound folder ("sound/", "sound/00_music/" or empty).
    QString m_SoundFolder;
    // The geometry button a sphere-only kind overrode (0 sphere, 1 box), given back by the next kind; -1 none.
    int m_SavedGeoChoice = -1;
};
