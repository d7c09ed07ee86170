#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "EdEntityListWidgetBase.h"

class CGdEntity;
class CGdEntityPositioned;
class CGdEntityRef;
class QKeyEvent;
class QTreeWidgetItem;

// What the entity list asks of the central view: moving the camera to an entity and hiding or showing every
// visual node of a category. CEdEntityListViewGame goes to the CEdGameWidget and its visualisation (nothing
// while they do not exist); tests give their own.
class IEdEntityListView {
public:
    virtual ~IEdEntityListView() = default;
    virtual void GotoEntity(const CGdEntityPositioned& entity) = 0;
    virtual void SetCategoryHidden(uint32_t category, bool hide) = 0;
};

class CEdEntityListViewGame : public IEdEntityListView {
public:
    void GotoEntity(const CGdEntityPositioned& entity) override;
    void SetCategoryHidden(uint32_t category, bool hide) override;
};

// The "Entities" panel: every entity of the map in a tree under fourteen group rows with their counts. The
// selection follows the list; rows and whole groups are hidden and shown, entities and script groups
// deleted, the view moved to an entity, a script group opened for editing, and the selected rows copied as
// tab-separated text (Control+C). Rows keep entity references, never pointers: every use looks the entity
// up again and passes over one that is gone. Rebuilt on the hub's entity signals, on Backspace and by
// OnRefresh (the main window calls it when a map was made or loaded). GUI thread only.
class CEdEntityListWidget : public CEdEntityListWidgetBase {
    Q_OBJECT
public:
    enum EGroup {
        eBuildings,
        eFigures,
        eObjects,
        eResources,
        eWater,
        eDefenseZones,
        eNoBuildZones,
        eAtmoZones,
        eMusicZones,
        eScriptZones,
        eScriptGroups,
        eSpeedTreeObjects,
        eSpeedTreeResources,
        eBackdrop,
        eGroupCount
    };
    enum EColumn { eColName, eColHidden, eColId, eColCount, eColTag, eColLoot };

    // Null `view`: the central view's.
    explicit CEdEntityListWidget(QWidget* parent, std::unique_ptr<IEdEntityListView> view = nullptr);
    ~CEdEntityListWidget() override;

    // The text of a group's row; the category it holds (0 for the two counting rows); its render-filter bit
    // (0 for none).
    static const char* GroupText(int group);
    static uint32_t GroupCategory(int group);
    static uint32_t GroupFilterBit(int group);

    // Stores the flag, writes the group row's "H" and brings the "H" of its entity rows in line with their
    // nodes. Nothing without a row of that group.
    void SetGroupHidden(int group, uint32_t hidden);
    bool IsGroupHidden(int group) const {
        return group >= 0 && group < kHiddenFlags && m_GroupHidden[group] != 0;
    }
    // Enables the Hide button for the current row when it can be hidden or shown, with "Hide" or "Show".
    void UpdateHideButton();
    QTreeWidgetItem* GetGroupRow(int group) const { return m_GroupRows[group]; }
    // The live entity of a row; null for group rows and for rows whose entity is gone.
    static CGdEntity* EntityOf(const QTreeWidgetItem* row);
    // Copies the selected rows (header line first); nothing when no row qualifies.
    void CopySelection();
    // The render filter the instances saw last (shared by all); tests start from 0.
    static void ResetLastFilter() { s_LastFilter = 0; }

public slots:
    void OnDeleteEntity() override;
    void OnRefresh() override;
    void OnSelectionChanged() override;
    void OnGotoEntity() override;
    void OnHide() override;
    void OnSelectEntity() override;
    void OnRenderFilterChanged(u32 filter) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Backspace and Control+C reach the panel also while the list has the focus (the list would take them).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The name column as wide as its texts, but no wider than leaves "H" and "Id" in view.
    void FitNameColumn();

    static constexpr int kHiddenFlags = 12;

    // Handles Backspace and Control+C; false for other keys.
    bool HandleKey(QKeyEvent* event);
    // The entity's row under its group (a top-level row for a category without group).
    QTreeWidgetItem* CreateEntityItem(CGdEntity& entity);
    // The selection follows the selected entity rows; script groups are left out when `skipScriptGroups`.
    void SelectRows(bool skipScriptGroups);
    // The group of a group row; -1 for other rows.
    int GroupOfRow(const QTreeWidgetItem* row) const;
    void WriteGroupCount(int group);

    std::unique_ptr<IEdEntityListView> m_View;
    std::array<uint32_t, kHiddenFlags> m_GroupHidden{};
    std::array<int16_t, eGroupCount> m_GroupCounts{};
    std::array<QTreeWidgetItem*, eGroupCount> m_GroupRows{};
    // Set while a rebuild fills the list: the list's selection signals are not the user's.
    bool m_Filling = false;

    static inline uint32_t s_LastFilter = 0;
};
