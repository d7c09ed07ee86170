#pragma once

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The form of the loot dialog ("Add Loot"): item type (ids 1 equipment, 3 misc, 2 generic), drop chance,
// the equipment and misc choosers' buttons and the generic item's level and skill. Its slots only warn;
// CEdLootMask implements them.
class CEdLootMaskBase : public QDialog {
    Q_OBJECT
public:
    // Named "CEdLootMaskBase" when `name` is null.
    explicit CEdLootMaskBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                             Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdLootMaskBase() override;

protected slots:
    virtual void languageChange();
    virtual void OnSelectEquipmentItem();
    virtual void OnSelectMiscItem();
    virtual void OnAddGenericSkill();
    virtual void OnAdd();
    virtual void OnItemTypeChanged(int kind);
    virtual void OnClearSkill();

protected:
    QGroupBox* m_pGrpItemType = nullptr;
    QButtonGroup* m_pItemTypeButtons = nullptr;
    QRadioButton* m_pBtnEquipment = nullptr;
    QRadioButton* m_pBtnMisc = nullptr;
    QRadioButton* m_pBtnGeneric = nullptr;
    QLabel* m_pLabelDrop = nullptr;
    QSpinBox* m_pLineDrop = nullptr;
    QPushButton* m_pBtnRemove = nullptr;
    QPushButton* m_pBtnAdd = nullptr;
    QGroupBox* m_pGrpEquipment = nullptr;
    QPushButton* m_pBtnEquipmentItem = nullptr;
    QGroupBox* m_pGrpMiscItem = nullptr;
    QPushButton* m_pBtnMiscItem = nullptr;
    QGroupBox* m_pGrpGeneric = nullptr;
    QLabel* m_pLblLevel = nullptr;
    QLineEdit* m_pLevel = nullptr;
    QLabel* m_pMinLevel = nullptr;
    QPushButton* m_pBtnSkill = nullptr;
    QPushButton* m_pBtnClrSkill = nullptr;
};
