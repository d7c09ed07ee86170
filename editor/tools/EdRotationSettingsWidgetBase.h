#pragma once

#include <QWidget>

#include "EdMouseTool.h"
#include "EdTypes.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The form of the select tool's settings panel: rotation type and step, height step, object movement
// switches, the selection filter and the change-mode toggle. Its slots only warn; CEdRotationSettingsWidget
// implements them. Ctrl+Shift+C toggles the change mode while the focus is inside the form; it is not a
// window shortcut, so the main window's action with the same keys keeps working everywhere else.
class CEdRotationSettingsWidgetBase : public QWidget {
    Q_OBJECT
public:
    // Ids of the selection filter's buttons.
    enum EFilterButton : int {
        eSelectAll = 0,
        eSelectNone = 1,
        eObjects = 2,
        eResources = 3,
        eFigures = 4,
        eBuildings = 5,
    };

    // Named "CEdRotationSettingsWidgetBase" when `name` is null.
    explicit CEdRotationSettingsWidgetBase(QWidget* parent = nullptr, const char* name = nullptr,
                                           Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdRotationSettingsWidgetBase() override;

protected slots:
    virtual void languageChange();
    virtual void OnRotationTypeChanged(int id);
    virtual void OnRotationAngleChanged(int degrees);
    virtual void OnSnapToGrid(bool on);
    virtual void OnSelectAll();
    virtual void OnSelectNone();
    virtual void OnFilterChanged(int id);
    virtual void OnChangeModeChanged(bool on);
    virtual void OnHeightStepping(int centimetres);
    virtual void OnMouseToolChange(CEdMouseTool::EMouseTool tool);
    virtual void OnCtrlToggles(bool on);
    virtual void OnSecureZonesChanged();
    virtual void OnSecureZonesSet(b32 on);

protected:
    QGroupBox* m_BtnGrpRotation = nullptr;
    QButtonGroup* m_pRotationButtons = nullptr;
    QRadioButton* m_prbRotateFree = nullptr;
    QRadioButton* m_prbRotateStep = nullptr;
    QSpinBox* m_pRotationStep = nullptr;
    QGroupBox* m_pGroupHeight = nullptr;
    QSpinBox* m_pHeightStepping = nullptr;
    QLabel* m_pTextHeightStepping = nullptr;
    QGroupBox* m_pGroupObjectMovement = nullptr;
    QCheckBox* m_pChkSnapToGrid = nullptr;
    QCheckBox* m_pChkCtrlToggles = nullptr;
    QCheckBox* m_pChkSecureZones = nullptr;
    QGroupBox* m_BtnGrpSelectionFilter = nullptr;
    QButtonGroup* m_pFilterButtons = nullptr;
    QPushButton* m_pBtnSelectAll = nullptr;
    QPushButton* m_pBtnSelectNone = nullptr;
    QCheckBox* m_pSelectObjects = nullptr;
    QCheckBox* m_pSelectResources = nullptr;
    QCheckBox* m_pSelectFigures = nullptr;
    QCheckBox* m_pSelectBuildings = nullptr;
    QPushButton* m_pBtnToggleChangeMode = nullptr;
};
