#pragma once

#include <QString>
#include <memory>
#include <string>

#include "EdPlayerKitMaskBase.h"

class CEdUndoRedoEntity;
class CGdPlayerKit;
class QCloseEvent;

// The player kit dialog: lists the kits of the map and creates, renames, changes and deletes them through
// CEdPlayerKitAccess. Every opening collects its changes in one entity undo entry, pushed on close. Kits of
// one name are all acted on through the oldest of them. The window's close button is ignored: OnClose closes.
// Questions and the name prompt go through CEdPrompt. GUI thread only.
class CEdPlayerKitMask : public CEdPlayerKitMaskBase {
    Q_OBJECT
public:
    explicit CEdPlayerKitMask(QWidget* parent = nullptr, const char* name = nullptr);
    // Drops a pending undo entry without pushing it.
    ~CEdPlayerKitMask() override;

    // True: starts a new undo entry, fills the list and shows the dialog; false: pushes the entry and hides.
    void SetVisible(bool visible);

public slots:
    void OnPlayerKitSelected(QListWidgetItem* item) override;
    void OnOpenCreationDialog() override;
    void OnDelete() override;
    void OnSave() override;
    void OnClose() override;
    void OnCreate(QString name) override;
    void OnToggleActive(bool active) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FillList();
    void ShowDetails(const std::string& name);
    void Record(CGdPlayerKit* kit, uint32_t kind);
    void SetAmountsEnabled(bool enabled);

    std::string m_ShownName;
    std::unique_ptr<CEdUndoRedoEntity> m_pUndo;
};
