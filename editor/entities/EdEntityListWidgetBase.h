#pragma once

#include <QWidget>

#include "EdTypes.h"

class QGridLayout;
class QPushButton;
class QTreeWidget;

// The form of the "Entity List" panel: the entity tree over five buttons (Goto, Hide, Select, Delete,
// Refresh). The slots only warn here; CEdEntityListWidget implements them.
class CEdEntityListWidgetBase : public QWidget {
    Q_OBJECT
public:
    // Named "CEdEntityListWidgetBase" when `name` is null.
    explicit CEdEntityListWidgetBase(QWidget* parent = nullptr, const char* name = nullptr,
                                     Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdEntityListWidgetBase() override;

public slots:
    virtual void OnDeleteEntity();
    virtual void languageChange();
    virtual void OnRefresh();
    virtual void OnSelectionChanged();
    virtual void OnGotoEntity();
    virtual void OnHide();
    virtual void OnSelectEntity();
    virtual void OnRenderFilterChanged(u32 filter);

protected:
    // The inner widget follows the panel's size.
    void resizeEvent(QResizeEvent* event) override;

    QWidget* m_pWidgetLayout = nullptr;
    QGridLayout* m_pGridLayout = nullptr;
    QTreeWidget* m_pLstEntities = nullptr;
    QPushButton* m_pBtnGoTo = nullptr;
    QPushButton* m_pBtnHide = nullptr;
    QPushButton* m_pBtnSelect = nullptr;
    QPushButton* m_pBtnDelete = nullptr;
    QPushButton* m_pBtnRefresh = nullptr;
};
