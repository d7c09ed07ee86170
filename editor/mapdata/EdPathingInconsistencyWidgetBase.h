#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;

// The form of one inconsistency list: a title label, the sector and isle combo boxes and "Hide" in one row,
// 30 high. Its slots only warn; CEdPathingInconsistencyWidget gives them their meaning.
class CEdPathingInconsistencyWidgetBase : public QWidget {
    Q_OBJECT
public:
    // Named "CEdPathingInconsistencyWidgetBase" when `name` is null.
    explicit CEdPathingInconsistencyWidgetBase(QWidget* parent = nullptr, const char* name = nullptr,
                                               Qt::WindowFlags flags = {});
    ~CEdPathingInconsistencyWidgetBase() override;

    QWidget* m_pLayout = nullptr;
    QGridLayout* m_pLayoutGrid = nullptr;
    QLabel* m_pDesc = nullptr;
    QComboBox* m_pSector = nullptr;
    QComboBox* m_pIsle = nullptr;
    QCheckBox* m_pHide = nullptr;

public slots:
    virtual void languageChange();
    virtual void OnSelectSector();
    virtual void OnSelectIsle();
    virtual void OnHide();
};
