#pragma once

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The form of the clan AI configuration dialog ("AIPlayers Config"): the AI player chooser at the top left,
// the personality group (AI type, level, military stance, troop size, attack frequency, enemy tags) as the
// left column, the type-dependent tab widget ("With Construction", "Military Only") on the right, and the
// label shown when there are no AI players at the top right. Fixed positions, no layouts. Line edits commit
// on Return and on losing the focus. The slots only warn here; CEdClanAiConfigMask implements them.
class CEdClanAiConfigMaskBase : public QDialog {
    Q_OBJECT
public:
    // Named "CEdClanAiConfigMaskBase" when `name` is null.
    explicit CEdClanAiConfigMaskBase(QWidget* parent = nullptr, const char* name = nullptr,
                                     bool modal = false, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdClanAiConfigMaskBase() override;

public slots:
    virtual void OnConstructionExistsChanged(int index);
    virtual void OnMilitaryPassiveChanged(int index);
    virtual void OnDoubleClickedUnitUpgradeTechTree(QTreeWidgetItem* item);

protected slots:
    // Sets every text; clears and refills the two troop-size lists.
    virtual void languageChange();
    virtual void OnLevelChanged();
    virtual void OnConstructionValueChanged(int value);
    virtual void OnMilitaryValueChanged(int value);
    virtual void OnTroupSizeChanged(int index);
    virtual void OnAttackFrequencyChanged();
    virtual void OnInsertEnemy();
    virtual void OnRemoveEnemy();
    virtual void OnSelectClan(int index);
    virtual void OnDoubleClickedTechTree(QTreeWidgetItem* item);
    virtual void OnDoubleClickedMilitaryOnlyUnits(QTreeWidgetItem* item);
    virtual void OnMilitaryOnlyUnitTimerChanged();
    virtual void OnStartTroupsizeChanged(int index);
    virtual void OnEndTimeTroupsizeChanged();
    virtual void OnResourceModChanged();

protected:
    QLabel* m_pLabelClan = nullptr;
    QComboBox* m_pComboClan = nullptr;
    QLabel* m_pLabelNoAIPlayers = nullptr;

    QGroupBox* m_pGroupClanData = nullptr;
    QLabel* m_pLabelAiType = nullptr;
    QComboBox* m_pComboAiType = nullptr;
    QLabel* m_pLabelLevel = nullptr;
    QLineEdit* m_pValueLevel = nullptr;
    QGroupBox* m_pGroupMilitary = nullptr;
    QLabel* m_pLabelOffensive_2 = nullptr;
    QLabel* m_pLabelMilitaryOffensiveValue = nullptr;
    QLabel* m_pLabelDefensive_2 = nullptr;
    QLabel* m_pLabelMilitaryDefensiveValue = nullptr;
    QSlider* m_pSliderMilitary = nullptr;
    QLabel* m_pLabelTroupSize = nullptr;
    QComboBox* m_pComboTroupSize = nullptr;
    QLabel* m_pLabelAttackFrequency = nullptr;
    QLineEdit* m_pValueAttackFrequency = nullptr;
    QTreeWidget* m_pListEnemyScriptTags = nullptr;
    QPushButton* m_pButtonInsertEnemy = nullptr;
    QPushButton* m_pButtonRemoveEnemy = nullptr;

    QTabWidget* m_pTypeDependend = nullptr;
    QWidget* tab = nullptr;
    QGroupBox* m_pGroupConstruction = nullptr;
    QLabel* m_pLabelOffensive = nullptr;
    QLabel* m_pLabelConstructionOffensiveValue = nullptr;
    QLabel* m_pLabelDefensive = nullptr;
    QLabel* m_pLabelConstructionDefensiveValue = nullptr;
    QSlider* m_pSliderConstruction = nullptr;
    QGroupBox* m_pGroupConstruction_2 = nullptr;
    QLabel* m_pLabelStartTroupsize = nullptr;
    QComboBox* m_pComboStartTroupsize = nullptr;
    QLabel* m_pLabelEndtimeTroupsize = nullptr;
    QLineEdit* m_pValueEndTimeTroupsize = nullptr;
    QLabel* m_pLabelMilitaryPassive = nullptr;
    QComboBox* m_pComboMilitaryPassive = nullptr;
    // A titled box in Qt 6 (a button group is no widget there).
    QGroupBox* m_pGroupResourceMod = nullptr;
    QSlider* m_pSliderResourceMod = nullptr;
    QLabel* m_pLabelResourceModVal = nullptr;
    QLabel* m_pLabelSelectBuildings = nullptr;
    QTreeWidget* m_pListViewBuildings = nullptr;
    QTreeWidget* m_pListViewUnitUpgrades = nullptr;

    QWidget* Type_dependend_parameter = nullptr;
    QLabel* m_pLabelLevel_2 = nullptr;
    QLineEdit* m_pValueMilitaryOnlyUnitTimer = nullptr;
    QTreeWidget* m_pListViewMilitaryOnlyUnits = nullptr;
};
