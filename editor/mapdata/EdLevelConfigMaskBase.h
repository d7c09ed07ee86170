#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// The form of the "Level Config" dialog: the map information (type, the two names, the loading text and the
// coop level range) on the left, the level's music and atmosphere sounds on the right, "Save" and "Cancel".
// The two far atmosphere rows are disabled. The slots only warn here; CEdLevelConfigMask implements them.
class CEdLevelConfigMaskBase : public QDialog {
    Q_OBJECT
public:
    // Named "CEdLevelConfigMaskBase" when `name` is null.
    explicit CEdLevelConfigMaskBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                    Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdLevelConfigMaskBase() override;

public slots:
    virtual void languageChange();
    virtual void OnSave();
    virtual void OnCancel();
    virtual void OnSelectIntro();
    virtual void OnSelectPlatform();
    virtual void OnSelectAtmoNightClose();
    virtual void OnSelectAtmoNightFar();
    virtual void OnSelectAtmoDayFar();
    virtual void OnSelectAtmoDayClose();
    virtual void OnMapTypeChanged();

protected:
    QGroupBox* m_pGroupMapInfos = nullptr;
    QLabel* m_pLabelMapType = nullptr;
    QComboBox* m_pMapType = nullptr;
    QLabel* m_pLabelMapNameSavegame = nullptr;
    QLineEdit* m_pMapNameSavegame = nullptr;
    QLabel* m_pLabelMapNameIngame = nullptr;
    QLineEdit* m_pMapNameIngame = nullptr;
    QLabel* m_pLabelLoadingText = nullptr;
    QPlainTextEdit* m_pLoadingText = nullptr;
    QGroupBox* m_pGroupCoop = nullptr;
    QLabel* m_pLabelCoopMinLevel = nullptr;
    QSpinBox* m_pCoopMinLevel = nullptr;
    QLabel* m_pLabelCoopMaxLevel = nullptr;
    QSpinBox* m_pCoopMaxLevel = nullptr;

    QGroupBox* m_pGroupSound = nullptr;
    QLabel* m_pLabelIntro = nullptr;
    QLineEdit* m_pIntro = nullptr;
    QPushButton* m_pBtnSelectIntro = nullptr;
    QLabel* m_pLabelPlatform = nullptr;
    QLineEdit* m_pPlatform = nullptr;
    QPushButton* m_pBtnSelectPlatform = nullptr;
    QCheckBox* m_pCutscene = nullptr;
    QGroupBox* m_pGroupMusicAtmo = nullptr;
    QLabel* m_pLabelDayClose = nullptr;
    QLineEdit* m_pDayClose = nullptr;
    QPushButton* m_pBtnSelectDayClose = nullptr;
    QLabel* m_pLabelDayFar = nullptr;
    QLineEdit* m_pDayFar = nullptr;
    QPushButton* m_pBtnSelectDayFar = nullptr;
    QLabel* m_pLabelNightClose = nullptr;
    QLineEdit* m_pNightClose = nullptr;
    QPushButton* m_pBtnSelectNightClose = nullptr;
    QLabel* m_pLabelNightFar = nullptr;
    QLineEdit* m_pNightFar = nullptr;
    QPushButton* m_pBtnSelectNightFar = nullptr;

    QPushButton* m_pSave = nullptr;
    QPushButton* m_pCancel = nullptr;
};
