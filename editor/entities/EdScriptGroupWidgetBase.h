#pragma once

#include <QDialog>

class QFrame;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The form of the script group dialog: the tags in the group on the left, the tags available on the map on
// the right, "<-" and "->" between them, "Ok" and "Cancel" below. The slots only warn here;
// CEdScriptGroupWidget implements them.
class CEdScriptGroupWidgetBase : public QDialog {
    Q_OBJECT
public:
    // Named "CEdScriptGroupWidgetBase" when `name` is null.
    explicit CEdScriptGroupWidgetBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                      Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdScriptGroupWidgetBase() override;

public slots:
    virtual void languageChange();
    virtual void OnScriptTagAdded(QTreeWidgetItem* item);
    virtual void OnScriptTagRemoved();
    virtual void OnOkPressed();
    virtual void OnCancelPressed();
    virtual void OnScriptTagAdded();

protected:
    // The inner widget follows the dialog's size.
    void resizeEvent(QResizeEvent* event) override;

    QWidget* m_pLayout = nullptr;
    QTreeWidget* m_pViewScriptGroup = nullptr;
    QFrame* frame3 = nullptr;
    QPushButton* m_pBtnAddToGroup = nullptr;
    QPushButton* m_pBtnRemoveFromGroup = nullptr;
    QTreeWidget* m_pViewAvailableScriptTags = nullptr;
    QPushButton* m_pBtnOk = nullptr;
    QPushButton* m_pBtnCancel = nullptr;
};
