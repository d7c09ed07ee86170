#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The form of the backdrop screenshot dialog: picture size, a new name or an existing pair. The slots only
// warn here; CEdImpostorScreenshotMask implements them.
class CEdImpostorScreenshotBase : public QDialog {
    Q_OBJECT
public:
    // Named "CEdImpostorScreenshotBase" when `name` is null.
    explicit CEdImpostorScreenshotBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                       Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdImpostorScreenshotBase() override;

public slots:
    virtual void OnUseExistingName();
    virtual void languageChange();
    virtual void OnCancel();
    virtual void OnMake();

protected:
    QLabel* m_pLabelWidth = nullptr;
    QComboBox* m_pWidthCombo = nullptr;
    QLabel* m_pLabelHeight = nullptr;
    QComboBox* m_pHeightCombo = nullptr;
    QCheckBox* m_pExistingNameCheck = nullptr;
    QComboBox* m_pExistingNameCombo = nullptr;
    QLabel* m_pLabelName = nullptr;
    QLineEdit* m_pName = nullptr;
    QPushButton* m_pCancel = nullptr;
    QPushButton* m_pMake = nullptr;
};
