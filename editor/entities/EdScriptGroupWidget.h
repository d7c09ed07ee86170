#pragma once

#include <QString>
#include <string>

#include "EdScriptGroupWidgetBase.h"

class CGdScriptGroup;

// Creates a new script group under a tag, or edits the members of the existing group with that tag, by moving
// the script tags of the map's buildings, figures, objects, resources and water between two lists. Cancel
// changes nothing; the group is created only by Ok. The opener runs it modally and deletes it. GUI thread only.
class CEdScriptGroupWidget : public CEdScriptGroupWidgetBase {
    Q_OBJECT
public:
    // Fills the available list and, to edit, moves the group's members over.
    CEdScriptGroupWidget(QWidget* parent, const QString& tag, bool edit);
    ~CEdScriptGroupWidget() override;

    void OnScriptTagAdded(QTreeWidgetItem* item) override;
    void OnScriptTagAdded() override;
    void OnScriptTagRemoved() override;
    // Writes the group list as the group's members (one undo entry) and accepts.
    void OnOkPressed() override;
    void OnCancelPressed() override;

private:
    void FillAvailable();
    void MoveMembersOver();
    // The script group registered under the tag; null when there is none.
    CGdScriptGroup* FindGroup() const;
    static void MoveRow(QTreeWidget* from, QTreeWidget* to, QTreeWidgetItem* item);

    QString m_Tag;
    bool m_Edit = false;
};

// A new, empty script group under `tag`, registered with the id administration.
CGdScriptGroup* CreateScriptGroup(const std::string& tag);
