/*
 * Lets the user choose the script tags of a group by moving rows between two lists, and writes the
 * result to the group on Ok. The constructor fills the available list and, for an edit, moves the
 * members' rows over; until Ok the lists alone hold the choice. OnOkPressed() then replaces the
 * group's members by the rows of the group list and records an undo entry for a new or changed
 * group. Tags are converted from the game's code page for display and back for look-ups and
 * storage.
 */
#include "EdScriptGroupWidget.h"

#include <QTreeWidget>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "BaseStringConversion.h"
#include "EdUndoRedoEntity.h"
#include "EdUndoRedoManager.h"
#include "GdAspectNPCTag.h"
#include "GdIdAdministration.h"
#include "GdScriptGroup.h"

namespace {

QString FromGameText(const std::string& text) {
    return QString::fromStdU16String(AnsiToWide(text));
}

std::string ToGameText(const QString& text) {
    return WideToAnsi(text.toStdU16String());
}

// Null when the entity has no such aspect: dynamic_cast passes a null pointer on as null.
const CGdAspectNPCTag* TagOf(const CGdEntity& entity) {
    return dynamic_cast<const CGdAspectNPCTag*>(entity.GetAspect(CGdAspect::TYPE_NPC_TAG));
}

}  // namespace

CGdScriptGroup* CreateScriptGroup(const std::string& tag) {
    auto* group = new CGdScriptGroup(tag);
    CGdIdAdministration::GetInstance().AddEntity(group);
    return group;
}

CEdScriptGroupWidget::CEdScriptGroupWidget(QWidget* parent, const QString& tag, bool edit)
    : CEdScriptGroupWidgetBase(parent), m_Tag(tag), m_Edit(edit) {
    FillAvailable();
    // Comes second, because it picks its rows from the filled list.
    if (m_Edit) MoveMembersOver();
}

CEdScriptGroupWidget::~CEdScriptGroupWidget() = default;

void CEdScriptGroupWidget::FillAvailable() {
    const CGdIdAdministration& ids = CGdIdAdministration::GetInstance();
    for (uint32_t category : {CGdEntity::CATEGORY_BUILDING, CGdEntity::CATEGORY_FIGURE, CGdEntity::CATEGORY_OBJECT,
                              CGdEntity::CATEGORY_RESOURCE_OBJECT, CGdEntity::CATEGORY_WATER}) {
        CGdIdAdministration::EntityMap entities;
        ids.GetCategoryMap(entities, category);
        // One row per tagged entity: a tag two entities carry shows twice.
        for (const auto& [id, entity] : entities)
            if (const CGdAspectNPCTag* tag = TagOf(*entity))
                new QTreeWidgetItem(m_pViewAvailableScriptTags, QStringList{FromGameText(tag->GetNPCTag())});
    }
}

CGdScriptGroup* CEdScriptGroupWidget::FindGroup() const {
    // The cast gives null when another kind of entity carries the tag.
    auto* group = dynamic_cast<CGdScriptGroup*>(CGdIdAdministration::GetInstance().GetEntityByTag(ToGameText(m_Tag)));
    return group && TagOf(*group) ? group : nullptr;
}

void CEdScriptGroupWidget::MoveMembersOver() {
    const CGdScriptGroup* group = FindGroup();
    if (!group) return;
    for (const std::string& member : group->GetMembers()) {
        const QString text = FromGameText(member);
        // A member no entity carries any longer has no row and is not shown.
        for (int i = 0; i < m_pViewAvailableScriptTags->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = m_pViewAvailableScriptTags->topLevelItem(i);
            // Case is ignored. The first matching row moves, so of two rows "Guard" one stays
            // available for one member of that name. The break is also needed because the move
            // shifts the rows behind it.
            if (row->text(0).compare(text, Qt::CaseInsensitive) == 0) {
                MoveRow(m_pViewAvailableScriptTags, m_pViewScriptGroup, row);
                break;
            }
        }
    }
}

// takeTopLevelItem() hands the row over without deleting it, and the other list becomes its owner.
// An item that is not in `from` has index -1, for which the call gives null, so nothing moves.
void CEdScriptGroupWidget::MoveRow(QTreeWidget* from, QTreeWidget* to, QTreeWidgetItem* item) {
    if (!item) return;
    QTreeWidgetItem* row = from->takeTopLevelItem(from->indexOfTopLevelItem(item));
    if (row) to->addTopLevelItem(row);
}

void CEdScriptGroupWidget::OnScriptTagAdded(QTreeWidgetItem* item) {
    MoveRow(m_pViewAvailableScriptTags, m_pViewScriptGroup, item);
}

// currentItem() is null when no row is current; MoveRow() then does nothing.
void CEdScriptGroupWidget::OnScriptTagAdded() {
    MoveRow(m_pViewAvailableScriptTags, m_pViewScriptGroup, m_pViewAvailableScriptTags->currentItem());
}

void CEdScriptGroupWidget::OnScriptTagRemoved() {
    MoveRow(m_pViewScriptGroup, m_pViewAvailableScriptTags, m_pViewScriptGroup->currentItem());
}

void CEdScriptGroupWidget::OnOkPressed() {
    CGdScriptGroup* group = nullptr;
    std::unique_ptr<CEdUndoRedoEntity> entry;
    if (m_Edit) {
        group = FindGroup();
        if (!group) {
            accept();
            return;
        }
        entry = std::make_unique<CEdUndoRedoEntity>("Undo scriptgroup modifications");
        // Entered while the group still has its old members, which the steps below clear.
        entry->AddEntity(group, CEdUndoRedoEntity::eModified);
    } else {
        group = CreateScriptGroup(ToGameText(m_Tag));
    }

    // A copy, because a reference to the group's own list would not keep the old members past
    // ClearMembers().
    const std::vector<std::string> before = group->GetMembers();
    group->ClearMembers();
    // Only rows are written back, so a member that had no row leaves the group here.
    for (int i = 0; i < m_pViewScriptGroup->topLevelItemCount(); ++i)
        group->AddMember(ToGameText(m_pViewScriptGroup->topLevelItem(i)->text(0)));

    CEdUndoRedoManager& undo = CEdUndoRedoManager::GetInstance();
    if (!m_Edit) {
        // Recorded once the members are set, so that a redo brings the group back with them.
        entry = std::make_unique<CEdUndoRedoEntity>("Undo create scriptgroup");
        entry->AddEntity(group, CEdUndoRedoEntity::ePlaced);
        undo.Push(std::move(entry));
    } else {
        const std::vector<std::string>& after = group->GetMembers();
        // Order does not count: {b, a} and {a, b} are equal. {a, b} against {a, c} has the same
        // size, but b is gone, so the entry is pushed. Without a change the entry is dropped.
        const bool changed = after.size() != before.size() ||
                             std::any_of(before.begin(), before.end(), [&after](const std::string& tag) {
                                 return std::find(after.begin(), after.end(), tag) == after.end();
                             });
        if (changed) undo.Push(std::move(entry));
    }
    accept();
}

// Nothing was written to a group before Ok, so there is nothing to take back.
void CEdScriptGroupWidget::OnCancelPressed() {
    reject();
}
