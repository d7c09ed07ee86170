/*
 * Keeps a tree with one top row per group and hangs a row for each entity it walks beneath its
 * group. User actions start from rows, resolve them to live entities through EntityOf and end in
 * the shared selection, the render filter, the undo manager or the view. Hidden state can make a
 * round trip: hiding one of the first five groups changes the render filter, whose announcement
 * returns through OnRenderFilterChanged and rewrites the rows. Entity signals lead to OnRefresh,
 * which deletes the whole tree, so no row pointer may be used after a call that can emit one.
 */
#include "EdEntityListWidget.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <algorithm>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <vector>

#include "EdEntitySelection.h"
#include "EdGameWidget.h"
#include "EdPrompt.h"
#include "EdRenderFilter.h"
#include "EdScriptGroupWidget.h"
#include "EdText.h"
#include "EdUndoRedoEntity.h"
#include "EdUndoRedoManager.h"
#include "EdUnitRecord.h"
#include "GdAspectLoot.h"
#include "GdAspectNPCTag.h"
#include "GdBuilding.h"
#include "GdEntityIterator.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdObjectResource.h"
#include "ResBuildingRTS.h"
#include "ResMain.h"
#include "ResObject.h"
#include "ResResource.h"
#include "ResUnitBase.h"
#include "SignalHandler.h"
#include "VisMain.h"
#include "VisManager.h"
#include "VisNode.h"

namespace {

struct SGroupRow {
    const char* text;
    uint32_t category;
    uint32_t filterBit;
};
// Indexed by EGroup, so the order must match the enum. The five zone groups share one filter bit,
// which is why OnHide cannot use the filter for a single one of them. Category 0 marks the
// SpeedTree rows, which count but hold no entities.
constexpr SGroupRow kGroups[CEdEntityListWidget::eGroupCount] = {
    {"Buildings", CGdEntity::CATEGORY_BUILDING, CEdRenderFilter::Buildings},
    {"Figures", CGdEntity::CATEGORY_FIGURE, CEdRenderFilter::Units},
    {"Objects", CGdEntity::CATEGORY_OBJECT, CEdRenderFilter::Objects},
    {"Resources", CGdEntity::CATEGORY_RESOURCE_OBJECT, CEdRenderFilter::Resources},
    {"Water", CGdEntity::CATEGORY_WATER, CEdRenderFilter::Water},
    {"AI Defense Zones", CGdEntity::CATEGORY_DEFENSE_AREA, CEdRenderFilter::Zones},
    {"AI No Build Zones", CGdEntity::CATEGORY_NO_BUILD_AREA, CEdRenderFilter::Zones},
    {"AtmoZones", CGdEntity::CATEGORY_ATMO_ZONE, CEdRenderFilter::Zones},
    {"MusicZones", CGdEntity::CATEGORY_MUSIC_ZONE, CEdRenderFilter::Zones},
    {"ScriptZones", CGdEntity::CATEGORY_SCRIPT_ZONE, CEdRenderFilter::Zones},
    {"ScriptGroups", CGdEntity::CATEGORY_SCRIPT_GROUP, 0},
    {"SpeedTree Objects", 0, 0},
    {"SpeedTree Resources", 0, 0},
    {"Backdrop", CGdEntity::CATEGORY_IMPOSTOR, 0},
};

// The groups a rebuild walks, in order.
constexpr int kWalkOrder[] = {CEdEntityListWidget::eBuildings,    CEdEntityListWidget::eFigures,
                              CEdEntityListWidget::eObjects,      CEdEntityListWidget::eResources,
                              CEdEntityListWidget::eWater,        CEdEntityListWidget::eDefenseZones,
                              CEdEntityListWidget::eNoBuildZones, CEdEntityListWidget::eAtmoZones,
                              CEdEntityListWidget::eMusicZones,   CEdEntityListWidget::eScriptZones,
                              CEdEntityListWidget::eScriptGroups, CEdEntityListWidget::eBackdrop};

// The model kind of a tree in a record's model list.
constexpr uint8_t kTreeModel = 13;

// A row that stands for one entity: the reference, never the pointer, so that a row outliving its entity
// names nothing instead of freed memory.
class CEntityRow : public QTreeWidgetItem {
public:
    // Tells entity rows from the plain items used for groups; EntityOf relies on it before its
    // static_cast, so no other kind of item may use this number.
    static constexpr int kType = QTreeWidgetItem::UserType + 1;
    CEntityRow(QTreeWidgetItem* parent, const QStringList& texts, const CGdEntityRef& ref)
        : QTreeWidgetItem(parent, texts, kType), m_Ref(ref) {}
    CEntityRow(QTreeWidget* list, const QStringList& texts, const CGdEntityRef& ref)
        : QTreeWidgetItem(list, texts, kType), m_Ref(ref) {}
    const CGdEntityRef& GetRef() const { return m_Ref; }

private:
    CGdEntityRef m_Ref;
};

int GroupOfCategory(uint32_t category) {
    // Without the test for 0, an entity of category 0 would land under "SpeedTree Objects", the
    // first row with that category. A result of -1 makes CreateEntityItem put the row at the top
    // level.
    for (int group = 0; group < CEdEntityListWidget::eGroupCount; ++group)
        if (kGroups[group].category == category && category != 0) return group;
    return -1;
}

// The entity's visual node; null when it has none (or there is no visualisation).
const CVisNode* NodeOf(const CGdEntity& entity) {
    CVisManager* manager = CVisManager::GetInstance();
    if (!manager) return nullptr;
    const auto& nodes = manager->GetEntityNodes();
    const auto it = nodes.find({entity.GetCategory(), entity.GetSubCategory(), entity.GetID()});
    return it == nodes.end() ? nullptr : it->second;
}

QString HiddenText(bool hidden) {
    return hidden ? QStringLiteral("H") : QString();
}

std::string TagOf(const CGdEntity& entity) {
    // A dynamic_cast of null gives null, so an entity without the aspect simply has an empty tag.
    const auto* tag = dynamic_cast<const CGdAspectNPCTag*>(entity.GetAspect(CGdAspect::TYPE_NPC_TAG));
    return tag ? tag->GetNPCTag() : std::string();
}

bool HasLoot(const CGdEntity& entity) {
    const uint32_t category = entity.GetCategory();
    // Other categories show no "X", and their loot aspect is not even looked up.
    if (category != CGdEntity::CATEGORY_FIGURE && category != CGdEntity::CATEGORY_OBJECT) return false;
    const auto* loot = dynamic_cast<const CGdAspectLoot*>(entity.GetAspect(CGdAspect::TYPE_LOOT));
    return loot && !loot->IsEmpty();
}

// The six column texts of an entity's row.
QStringList RowTexts(const CGdEntity& entity) {
    const CResMain& db = CResMain::GetInstance();
    QString name;
    // The entity's own id is just the fallback: figures, buildings, resources and objects replace
    // it with their unit or type number, so several rows can show the same id.
    QString id = QString::number(entity.GetID());
    QString count;
    // The order of the casts matters: a resource object is also a CGdObject, as IsTree relies on,
    // so testing for an object first would look its type up in the object table instead of the
    // resource table.
    if (const auto* figure = dynamic_cast<const CGdFigure*>(&entity)) {
        name = EdText(EdUnitRecord(*figure).GetEditorName());
        id = QString::number(figure->GetUnitID().GetNumber());
        count = QString::number(figure->GetLevel());
    } else if (const auto* building = dynamic_cast<const CGdBuilding*>(&entity)) {
        name = EdText(building->IsRTS() ? db.BuildingGetRTS(building->GetType()).GetEditorName()
                                        : db.BuildingGetNPC(building->GetType()).GetEditorName());
        id = QString::number(building->GetType());
    } else if (const auto* resource = dynamic_cast<const CGdObjectResource*>(&entity)) {
        name = EdText(db.ResourceGet(resource->GetObjectType()).GetEditorName());
        id = QString::number(resource->GetObjectType());
    } else if (const auto* object = dynamic_cast<const CGdObject*>(&entity)) {
        name = EdText(db.ObjectGet(object->GetObjectType()).GetEditorName());
        id = QString::number(object->GetObjectType());
    } else {
        // Zones, script groups and other entities without a record are named by their tag, which
        // therefore appears in both the name and the tag column.
        name = EdText(TagOf(entity));
    }
    const CVisNode* node = NodeOf(entity);
    // The order of the texts must match EColumn. An entity without a node is shown as not hidden.
    return {name,
            HiddenText(node && !node->IsVisible()),
            id,
            count,
            EdText(TagOf(entity)),
            HasLoot(entity) ? QStringLiteral("X") : QString()};
}

// Whether the record of an object or a resource object lists a tree model.
bool IsTree(const CGdEntity& entity) {
    const auto* object = dynamic_cast<const CGdObject*>(&entity);
    if (!object) return false;
    const CResMain& db = CResMain::GetInstance();
    // Resource objects and plain objects have separate tables, so the type number means something
    // only together with the right one.
    const CResModelList& models = dynamic_cast<const CGdObjectResource*>(object)
                                      ? db.ResourceGet(object->GetObjectType()).GetModelList()
                                      : db.ObjectGet(object->GetObjectType()).GetModelList();
    return !models.GetModelName(kTreeModel).empty();
}

}  // namespace

void CEdEntityListViewGame::GotoEntity(const CGdEntityPositioned& entity) {
    if (CEdGameWidget* view = CEdGameWidget::GetInstance()) view->GoToEntity(entity);
}

void CEdEntityListViewGame::SetCategoryHidden(uint32_t category, bool hide) {
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    if (CVisMain* vis = view ? view->GetVisMain() : nullptr) vis->SetCategoryHidden(category, hide);
}

CEdEntityListWidget::CEdEntityListWidget(QWidget* parent, std::unique_ptr<IEdEntityListView> view)
    : CEdEntityListWidgetBase(parent),
      m_View(view ? std::move(view) : std::make_unique<CEdEntityListViewGame>()) {
    // Key events reach the list itself, while the resizes that matter for the column widths reach
    // its viewport; eventFilter tells them apart by the watched object.
    m_pLstEntities->installEventFilter(this);
    m_pLstEntities->viewport()->installEventFilter(this);
    // A click selects before it moves the current row: the button follows both.
    connect(m_pLstEntities, &QTreeWidget::currentItemChanged, this, [this] { UpdateHideButton(); });
    CSignalHandler& hub = CSignalHandler::GetInstance();
    // The empty qOverload picks the signal without arguments. Since the panel is the receiver or
    // context of these connections, Qt drops them when it is destroyed.
    connect(&hub, qOverload<>(&CSignalHandler::SigEntityDeleted), this, &CEdEntityListWidget::OnRefresh);
    connect(&hub, &CSignalHandler::SigEntityCreated, this, [this](CGdEntity*) { OnRefresh(); });
    connect(&hub, &CSignalHandler::SigEntityRecreated, this, [this](CGdEntity*) { OnRefresh(); });
    connect(&hub, &CSignalHandler::SigRenderFilterChanged, this, &CEdEntityListWidget::OnRenderFilterChanged);
    // Makes the first set of group rows; until then the entries of m_GroupRows are null.
    OnRefresh();
}

CEdEntityListWidget::~CEdEntityListWidget() = default;

// This and the two getters below index the table unchecked: the group must be from 0 to
// eGroupCount - 1.
const char* CEdEntityListWidget::GroupText(int group) {
    return kGroups[group].text;
}

uint32_t CEdEntityListWidget::GroupCategory(int group) {
    return kGroups[group].category;
}

uint32_t CEdEntityListWidget::GroupFilterBit(int group) {
    return kGroups[group].filterBit;
}

CGdEntity* CEdEntityListWidget::EntityOf(const QTreeWidgetItem* row) {
    if (!row || row->type() != CEntityRow::kType) return nullptr;
    const CGdEntityRef& ref = static_cast<const CEntityRow*>(row)->GetRef();
    CGdEntity* entity = CGdIdAdministration::GetInstance().GetEntityByRef(ref);
    // Ids start again at 1 with every map: the same id may name another entity by now.
    return entity && entity->GetRef() == ref ? entity : nullptr;
}

int CEdEntityListWidget::GroupOfRow(const QTreeWidgetItem* row) const {
    // Needed because the slots of m_GroupRows can be null themselves: a null row would otherwise
    // match group 0 before the first rebuild.
    if (!row) return -1;
    for (int group = 0; group < eGroupCount; ++group)
        if (m_GroupRows[group] == row) return group;
    return -1;
}

QTreeWidgetItem* CEdEntityListWidget::CreateEntityItem(CGdEntity& entity) {
    const int group = GroupOfCategory(entity.GetCategory());
    QTreeWidgetItem* parent = group < 0 ? nullptr : m_GroupRows[group];
    // The constructor inserts the item under its parent, which then owns it; clearing the tree
    // deletes it.
    if (parent) return new CEntityRow(parent, RowTexts(entity), entity.GetRef());
    return new CEntityRow(m_pLstEntities, RowTexts(entity), entity.GetRef());
}

void CEdEntityListWidget::WriteGroupCount(int group) {
    // The group's row must exist already, so OnRefresh calls this after making the rows.
    m_GroupRows[group]->setText(eColCount, QString::number(m_GroupCounts[group]));
}

void CEdEntityListWidget::OnRefresh() {
    // Clearing deletes the rows together with their expanded state, so it is noted by group number
    // first and put back after the fill. On the first call the slots are null and count as closed.
    std::array<bool, eGroupCount> open{};
    for (int group = 0; group < eGroupCount; ++group)
        open[group] = m_GroupRows[group] && m_GroupRows[group]->isExpanded();

    // Clearing and filling is no choice of the user: the selection must not follow it.
    const QSignalBlocker blocker(m_pLstEntities);
    // With sorting on, the tree would reorder itself while rows are added and their texts set.
    m_pLstEntities->setSortingEnabled(false);
    m_pLstEntities->clear();
    // The rows were just deleted by clear(); the old pointers must not outlive them.
    m_GroupRows.fill(nullptr);
    for (int group = 0; group < eGroupCount; ++group) {
        auto* row = new QTreeWidgetItem(m_pLstEntities);
        row->setText(eColName, QString::fromLatin1(kGroups[group].text));
        // Script groups have nothing to show hidden, and the backdrop has no flag of its own.
        if (group < eScriptGroups) row->setText(eColHidden, HiddenText(m_GroupHidden[group] != 0));
        m_GroupRows[group] = row;
    }
    // Counts start over with each rebuild, whereas the flags in m_GroupHidden outlive it and have
    // just been written into the new rows.
    m_GroupCounts.fill(0);

    for (int group : kWalkOrder) {
        CGdEntityIterator entities(kGroups[group].category);
        while (CGdEntity* entity = entities.Next()) {
            ++m_GroupCounts[group];
            CreateEntityItem(*entity);
            // A tree is counted twice but gets one row: ten objects of which three are trees show
            // 10 under "Objects" and 3 under "SpeedTree Objects", and the latter has no children.
            if (group == eObjects && IsTree(*entity)) ++m_GroupCounts[eSpeedTreeObjects];
            if (group == eResources && IsTree(*entity)) ++m_GroupCounts[eSpeedTreeResources];
        }
    }
    for (int group = 0; group < eGroupCount; ++group) WriteGroupCount(group);
    for (int group = 0; group < eGroupCount; ++group)
        if (open[group]) m_GroupRows[group]->setExpanded(true);

    m_pLstEntities->setSortingEnabled(true);
    // Returns to sorting by name, whatever column was sorted before. Group rows are sorted too, so
    // their position says nothing about their number; m_GroupRows is what links the two.
    m_pLstEntities->sortByColumn(0, Qt::AscendingOrder);
    for (int column = 0; column < m_pLstEntities->columnCount(); ++column)
        m_pLstEntities->resizeColumnToContents(column);
    // Has to follow the loop, because it subtracts the final widths of the "H" and "Id" columns.
    FitNameColumn();
    // The blocker also holds back currentItemChanged, so the button has to be updated by hand.
    UpdateHideButton();
}

void CEdEntityListWidget::FitNameColumn() {
    // Long names would push "H" and "Id" under the scroll bar: the name column gives up what they need, down to
    // its header's width (the rest of a name is a scroll away).
    QHeaderView& header = *m_pLstEntities->header();
    m_pLstEntities->resizeColumnToContents(eColName);
    // For example, a viewport of 300 with columns of 30 and 50 leaves 220, and a name column of
    // 260 shrinks to 220. Were only 40 left and the header needed 60, it would get 60; a negative
    // rest is caught the same way.
    const int room =
        m_pLstEntities->viewport()->width() - header.sectionSize(eColHidden) - header.sectionSize(eColId);
    if (header.sectionSize(eColName) > room)
        header.resizeSection(eColName, std::max(room, header.sectionSizeHint(eColName)));
}

void CEdEntityListWidget::SelectRows(bool skipScriptGroups) {
    CEdEntitySelection& selection = CEdEntitySelection::GetInstance();
    // The rows replace the selection instead of adding to it: choosing nothing but group rows,
    // which have no entity, leaves it empty.
    selection.Clear();
    for (const QTreeWidgetItem* row : m_pLstEntities->selectedItems()) {
        CGdEntity* entity = EntityOf(row);
        if (!entity) continue;
        if (skipScriptGroups && entity->GetCategory() == CGdEntity::CATEGORY_SCRIPT_GROUP) continue;
        selection.Add(*entity);
    }
    UpdateHideButton();
}

void CEdEntityListWidget::OnSelectionChanged() {
    SelectRows(false);
}

void CEdEntityListWidget::OnSelectEntity() {
    SelectRows(true);
}

void CEdEntityListWidget::OnGotoEntity() {
    // Works on the current row, not on the selected ones, so one entity is visited however many
    // are selected.
    QTreeWidgetItem* row = m_pLstEntities->currentItem();
    CGdEntity* entity = EntityOf(row);
    if (!entity) return;
    switch (entity->GetCategory()) {
        case CGdEntity::CATEGORY_SCRIPT_GROUP: {
            // The dialog gets the group's tag as the row shows it. Nothing touches the row after
            // Exec, so a rebuild during the dialog does no harm here.
            CEdScriptGroupWidget dialog(this, row->text(eColTag), true);
            CEdPrompt::Exec(dialog);
            return;
        }
        case CGdEntity::CATEGORY_IMPOSTOR:
            return;
        default:
            // An entity without a position is passed over, as there is nowhere to move the camera.
            if (const auto* positioned = dynamic_cast<const CGdEntityPositioned*>(entity))
                m_View->GotoEntity(*positioned);
            return;
    }
}

void CEdEntityListWidget::OnHide() {
    const QList<QTreeWidgetItem*> rows = m_pLstEntities->selectedItems();
    for (QTreeWidgetItem* row : rows) {
        if (row->type() == CEntityRow::kType) {
            CGdEntity* entity = EntityOf(row);
            const CVisNode* node = entity ? NodeOf(*entity) : nullptr;
            if (!node) continue;
            // Each entity row flips by the state of its own node, so a mixed selection swaps:
            // visible entities become hidden and hidden ones visible.
            const bool hide = node->IsVisible();
            CEdRenderFilter::SetNodeHidden(*entity, hide);
            row->setText(eColHidden, HiddenText(hide));
            continue;
        }
        const int group = GroupOfRow(row);
        // Leaves out the two SpeedTree rows and the backdrop. The bound also keeps the index
        // inside m_GroupHidden, which has 12 flags while eBackdrop is 13.
        if (group < 0 || group > eScriptGroups) continue;
        m_GroupHidden[group] = m_GroupHidden[group] ? 0 : 1;
        const bool hidden = m_GroupHidden[group] != 0;
        if (group <= eWater) {
            // The filter announces the change, and OnRenderFilterChanged brings the rows in line.
            CEdRenderFilter::GetInstance().SetFilter(kGroups[group].filterBit, hidden);
        } else if (group <= eScriptZones) {
            // Setting the shared Zones bit would hide all five zone groups at once, so a single
            // one is hidden by its category through the view. No filter change is announced on
            // this path, so the group row and its entity rows are written here.
            m_View->SetCategoryHidden(kGroups[group].category, hidden);
            row->setText(eColHidden, HiddenText(hidden));
            for (int i = 0; i < row->childCount(); ++i)
                if (row->child(i)->type() == CEntityRow::kType)
                    row->child(i)->setText(eColHidden, HiddenText(hidden));
        }
    }
    UpdateHideButton();
}

void CEdEntityListWidget::OnDeleteEntity() {
    auto entry = std::make_unique<CEdUndoRedoEntity>("Undo delete scriptgroups");
    std::vector<CGdEntity*> groups;
    // The groups are gathered before the first one is deleted, so the rows are no longer read once
    // entities start to disappear.
    for (const QTreeWidgetItem* row : m_pLstEntities->selectedItems()) {
        CGdEntity* entity = EntityOf(row);
        if (entity && entity->GetCategory() == CGdEntity::CATEGORY_SCRIPT_GROUP) groups.push_back(entity);
    }
    for (CGdEntity* group : groups) {
        // The undo entry has to receive the group while it still exists; after the delete the
        // pointer is dead.
        entry->AddEntity(group, CEdUndoRedoEntity::eRemoved);
        delete group;
    }
    CEdUndoRedoManager::GetInstance().Push(std::move(entry));
    CEdEntitySelection::GetInstance().DeleteSelected();
    // DeleteSelected sends no signal of its own, so it is sent here; it reaches OnRefresh, which
    // removes the rows of the deleted entities.
    CSignalHandler::GetInstance().EmitEntityDeleted();
}

void CEdEntityListWidget::OnRenderFilterChanged(u32 filter) {
    static constexpr struct {
        uint32_t bit;
        int first;
        int last;
    } kBits[] = {{CEdRenderFilter::Buildings, eBuildings, eBuildings},
                 {CEdRenderFilter::Objects, eObjects, eObjects},
                 {CEdRenderFilter::Units, eFigures, eFigures},
                 {CEdRenderFilter::Resources, eResources, eResources},
                 {CEdRenderFilter::Water, eWater, eWater},
                 {CEdRenderFilter::Zones, eDefenseZones, eScriptZones}};
    for (const auto& b : kBits) {
        // The exclusive or leaves the bits that differ from the last filter. If just Water
        // changed, group 4 alone is rewritten, and zone groups hidden one by one through OnHide
        // keep their flags.
        if (((filter ^ s_LastFilter) & b.bit) == 0) continue;
        for (int group = b.first; group <= b.last; ++group)
            SetGroupHidden(group, (filter & b.bit) != 0 ? 1 : 0);
    }
    s_LastFilter = filter;
    UpdateHideButton();
}

void CEdEntityListWidget::SetGroupHidden(int group, uint32_t hidden) {
    // The limit is the number of flags, 12, not the number of groups, 14.
    if (group < 0 || group >= kHiddenFlags) return;
    QTreeWidgetItem* row = m_GroupRows[group];
    if (!row) return;
    m_GroupHidden[group] = hidden;
    row->setText(eColHidden, HiddenText(hidden != 0));
    for (int i = 0; i < row->childCount(); ++i) {
        QTreeWidgetItem* child = row->child(i);
        const CGdEntity* entity = EntityOf(child);
        const CVisNode* node = entity ? NodeOf(*entity) : nullptr;
        // The text comes from the node, not from the group's flag, since a single entity can be
        // hidden on its own. Rows without a live entity or a node keep their text.
        if (node) child->setText(eColHidden, HiddenText(!node->IsVisible()));
    }
}

void CEdEntityListWidget::UpdateHideButton() {
    // Disabled first, so that each early return below leaves it that way.
    m_pBtnHide->setEnabled(false);
    const QTreeWidgetItem* row = m_pLstEntities->currentItem();
    const int group = GroupOfRow(row);
    if (group >= 0) {
        // Must come before the flag is read: the backdrop's number lies beyond the end of
        // m_GroupHidden.
        if (group > eScriptGroups) return;
        m_pBtnHide->setEnabled(true);
        // The caption names what a click would do, so a hidden group offers "Show". It follows the
        // current row, while OnHide works on the selected rows.
        m_pBtnHide->setText(m_GroupHidden[group] ? QStringLiteral("Show") : QStringLiteral("Hide"));
        return;
    }
    const CGdEntity* entity = EntityOf(row);
    const CVisNode* node = entity ? NodeOf(*entity) : nullptr;
    if (!node) return;
    m_pBtnHide->setEnabled(true);
    m_pBtnHide->setText(node->IsVisible() ? QStringLiteral("Hide") : QStringLiteral("Show"));
}

void CEdEntityListWidget::CopySelection() {
    QString text;
    // The iterator walks the tree from top to bottom, so the lines come out in the order of the
    // rows.
    for (QTreeWidgetItemIterator it(m_pLstEntities, QTreeWidgetItemIterator::Selected); *it; ++it) {
        const QTreeWidgetItem* row = *it;
        // Group rows are copied as well; an entity row is left out once its entity is gone.
        if (row->type() == CEntityRow::kType && !EntityOf(row)) continue;
        // The five fields must match the header line below; the "H" column is not copied. A group
        // row with 12 buildings gives "Buildings", an empty id, 12 and two empty fields.
        text += row->text(eColName) + QLatin1Char('\t') + row->text(eColId) + QLatin1Char('\t') +
                row->text(eColCount) + QLatin1Char('\t') + row->text(eColTag) + QLatin1Char('\t') +
                row->text(eColLoot) + QLatin1Char('\n');
    }
    if (text.isEmpty()) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QStringLiteral("Name\tID\tCount\tTag\tLoot\n") + text);
}

namespace {

bool IsCopyKey(const QKeyEvent& event) {
    // Masking the keypad flag keeps it from spoiling the comparison; any further modifier does, so
    // Control+Shift+C is not taken.
    return event.key() == Qt::Key_C && (event.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

}  // namespace

bool CEdEntityListWidget::HandleKey(QKeyEvent* event) {
    if (event->key() == Qt::Key_Backspace) {
        CEdEntitySelection::GetInstance().DeleteSelected();
        // The selection's delete tells the hub nothing: the rows would name deleted entities.
        OnRefresh();
        return true;
    }
    if (IsCopyKey(*event)) {
        // The key counts as handled even when no row qualified and the clipboard stayed as it was.
        CopySelection();
        return true;
    }
    return false;
}

void CEdEntityListWidget::keyPressEvent(QKeyEvent* event) {
    // Serves keys that arrive at the panel itself; those pressed in the list are handled earlier,
    // in eventFilter.
    if (HandleKey(event)) {
        event->accept();
        return;
    }
    CEdEntityListWidgetBase::keyPressEvent(event);
}

bool CEdEntityListWidget::eventFilter(QObject* watched, QEvent* event) {
    // The resize is not consumed: it goes on to the base, so the viewport still receives it.
    if (watched == m_pLstEntities->viewport() && event->type() == QEvent::Resize) FitNameColumn();
    if (watched == m_pLstEntities &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool ours = key->key() == Qt::Key_Backspace || IsCopyKey(*key);
        // Taken before the list's own copy and type-ahead search see them.
        if (ours && event->type() == QEvent::ShortcutOverride) {
            // Accepting the override makes Qt deliver the key as an ordinary press instead of a
            // shortcut. That press comes through this filter again and is carried out below, so
            // the action runs once.
            event->accept();
            return true;
        }
        if (ours && HandleKey(key)) return true;
    }
    return CEdEntityListWidgetBase::eventFilter(watched, event);
}
