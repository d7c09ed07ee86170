#pragma once

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The form of the merchant goods dialog ("Add Merchant Item"): item type (ids 1 equipment, 3 misc,
// 2 generic) and count, the equipment and misc choosers' buttons, and the generic item group (prefix, base
// and suffix with their ids, product, level, "Slot Machine"). An id field refreshes its caption on Return
// and when it loses the focus. Its slots only warn; CEdMerchantMask implements them.
class CEdMerchantMaskBase : public QDialog {
    Q_OBJECT
public:
    // Named "CEdMerchantMaskBase" when `name` is null.
    explicit CEdMerchantMaskBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                 Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdMerchantMaskBase() override;

protected slots:
    virtual void languageChange();
    virtual void OnSelectEquipmentItem();
    virtual void OnSelectMiscItem();
    virtual void OnItemTypeChanged(int kind);
    virtual void OnSelectGenItem();
    virtual void OnSelectPrefix();
    virtual void OnSelectSuffix();
    virtual void OnGenBaseIdChanged();
    virtual void OnGenPrefixIdChanged();
    virtual void OnGenSuffixIdChanged();
    virtual void OnAdd();
    virtual void OnSlotMachine();

protected:
    // The id fields' focus loss.
    bool eventFilter(QObject* watched, QEvent* event) override;

    QGroupBox* m_pGrpItemType = nullptr;
    QButtonGroup* m_pItemTypeButtons = nullptr;
    QRadioButton* m_pBtnEquipment = nullptr;
    QRadioButton* m_pBtnMisc = nullptr;
    QRadioButton* m_pBtnGeneric = nullptr;
    QLabel* m_pLblCount = nullptr;
    QLineEdit* m_pCount = nullptr;
    QGroupBox* m_pGrpEquipment = nullptr;
    QPushButton* m_pBtnEquipmentItem = nullptr;
    QGroupBox* m_pGrpMiscItem = nullptr;
    QPushButton* m_pBtnMiscItem = nullptr;
    QGroupBox* m_pGrpGeneric = nullptr;
    QPushButton* m_pBtnPrefix = nullptr;
    QPushButton* m_pBtnGenItem = nullptr;
    QPushButton* m_pBtnSuffix = nullptr;
    QLineEdit* m_pGenPrefixId = nullptr;
    QLineEdit* m_pGenBaseId = nullptr;
    QLineEdit* m_pGenSuffixId = nullptr;
    QLabel* m_pLblLevel_2 = nullptr;
    QComboBox* m_pProductComboBox = nullptr;
    QLabel* m_pLblLevel = nullptr;
    QLineEdit* m_pLevel = nullptr;
    QPushButton* m_pSlotMachine = nullptr;
    QPushButton* m_pBtnCancel = nullptr;
    QPushButton* m_pBtnAdd = nullptr;
};
