#pragma once

#include <QDialog>

class QFrame;
class QGridLayout;
class QListWidget;
class QPushButton;

// The form of the map validation dialog: the message list over "Validate Pathing", "Validate Dead Ends" and
// "Validate All", then two 30-high frames that hold the inconsistency lists. Its slots only warn;
// CEdValidateMapMask gives them their meaning.
class CEdValidateMapMaskBase : public QDialog {
    Q_OBJECT
public:
    // Named "CEdValidateMapMaskBase" when `name` is null.
    explicit CEdValidateMapMaskBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                    Qt::WindowFlags flags = {});
    ~CEdValidateMapMaskBase() override;

    QWidget* m_pLayout = nullptr;
    QGridLayout* m_pLayoutGrid = nullptr;
    QListWidget* m_pList = nullptr;
    QPushButton* m_pBtnValidatePathing = nullptr;
    QPushButton* m_pBtnValidateDeadEnds = nullptr;
    QPushButton* m_pBtnValidateAll = nullptr;
    QFrame* m_pFramePathing = nullptr;
    QFrame* m_pFrameDeadEnds = nullptr;

public slots:
    virtual void languageChange();
    virtual void OnValidateAll();
    virtual void OnValidateDeadEnds();
    virtual void OnValidatePathing();
    virtual void OnRequestMapChange();
    virtual void OnMapChanged();
};
