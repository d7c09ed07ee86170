#pragma once

#include <QDialog>

class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

// The form of the report list dialog: a list of rows above "Cancel" and "Select". Its own slots only warn
// that they are not implemented; CEdListView gives them their meaning.
class CEdListViewBase : public QDialog {
    Q_OBJECT
public:
    explicit CEdListViewBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                             Qt::WindowFlags flags = {});
    ~CEdListViewBase() override;

    QWidget* m_pLayoutOuter = nullptr;
    QGridLayout* m_pLayoutOuterGrid = nullptr;
    QVBoxLayout* m_pLayoutView = nullptr;
    QTreeWidget* m_pListView = nullptr;
    QHBoxLayout* m_pLayoutButtons = nullptr;
    QPushButton* m_pBtnCancel = nullptr;
    QPushButton* m_pBtnSelect = nullptr;

public slots:
    virtual void languageChange();
    virtual void OnSelect();
    virtual void OnCancel();
    virtual void OnSelectionChanged();

signals:
    // Only the id form is emitted (by CEdListView); the other two exist for connections.
    void Sig_Clicked(QTreeWidgetItem* item);
    void Sig_Clicked();
    void Sig_Clicked(unsigned int id);
};
