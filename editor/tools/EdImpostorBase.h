#pragma once

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The form of the backdrop settings dialog: texture pair, tag, fog distance, slices, the box's size and its
// position from the map centre. The slots only warn here; CEdImpostorMask implements them.
class CEdImpostorBase : public QDialog {
    Q_OBJECT
public:
    // Named "CEdImpostorBase" when `name` is null.
    explicit CEdImpostorBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                             Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdImpostorBase() override;

public slots:
    virtual void languageChange();
    virtual void OnCancel();
    virtual void OnMake();
    virtual void OnUpdate();

protected:
    QLabel* m_pLabelFilename = nullptr;
    QComboBox* m_pName = nullptr;
    QLabel* textLabel4_2 = nullptr;
    QLineEdit* m_pTag = nullptr;
    QPushButton* m_pUpdate = nullptr;
    QLabel* m_pLabelFogDistance = nullptr;
    QLineEdit* m_pFogDistance = nullptr;
    QLabel* m_pLabelSlices = nullptr;
    QComboBox* m_pSlices = nullptr;
    QGroupBox* groupBox5 = nullptr;
    QLabel* m_pLabelHeight = nullptr;
    QLineEdit* m_pHeight = nullptr;
    QLabel* m_pLabelWidth = nullptr;
    QLineEdit* m_pWidth = nullptr;
    QLabel* m_pLabelDepth = nullptr;
    QLineEdit* m_pDepth = nullptr;
    QGroupBox* groupBox6 = nullptr;
    QLabel* m_pLabelDistance = nullptr;
    QLineEdit* m_pDistance = nullptr;
    QLabel* m_pLabelBaseLevel = nullptr;
    QLineEdit* m_pBaseLevel = nullptr;
    QLabel* m_pLabelAzimuth = nullptr;
    QSpinBox* m_pAzimuth = nullptr;
    QPushButton* m_pCancel = nullptr;
    QPushButton* m_pMake = nullptr;
};
