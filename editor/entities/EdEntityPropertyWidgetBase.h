/*
 * Splits a large Qt form from its behaviour: the base class holds the widget pointers and the
 * signal wiring, while a derived page overrides the virtual slots to move values between the
 * widgets and the shown entity. The private Build functions fill the pointers section by section,
 * and Connect ties signals to slots, which needs the widgets to exist first. A user's action then
 * runs from a widget through a virtual slot into the derived class, which reads and writes the
 * other widgets through the protected members. Those members are the shared state, so retyping or
 * renaming one reaches straight into the derived code.
 */
#pragma once

#include <QWidget>

// Forward declarations are enough because the members are only pointers. A source file that calls
// into one of these widgets has to include its Qt header itself, as the loot and merchant code
// does.
class CGdEntityPositioned;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QVBoxLayout;

// The form of the entity property page ("Properties"): the EntityData and WorldData groups and a tab widget
// with the pages GameData, Loot, Building Upgrades, Portal, Water, Merchant and Music Zone. It holds no
// entity data; every slot only warns here and CEdEntityPropertyWidget implements them. Line edits call
// their slot on Return and when they lose the focus. Texts are translated in the context
// "CEdEntityPropertyWidgetBase". All widgets are children of the form.
class CEdEntityPropertyWidgetBase : public QWidget {
    Q_OBJECT
public:
    // Page indices of m_pTab.
    enum EPage : int {
        // The numbers hold only while the pages are inserted into the tab widget in this order.
        // Code that asks m_pTab->indexOf(page) instead, as ShowLoot does, doesn't depend on them.
        PAGE_GAMEDATA = 0,
        PAGE_LOOT = 1,
        PAGE_BUILDING_UPGRADES = 2,
        PAGE_PORTAL = 3,
        PAGE_WATER = 4,
        PAGE_MERCHANT = 5,
        PAGE_MUSIC_ZONE = 6
    };

    // Named "CEdEntityPropertyWidgetBase" when `name` is null.
    explicit CEdEntityPropertyWidgetBase(QWidget* parent = nullptr, const char* name = nullptr,
                                         Qt::WindowFlags flags = Qt::WindowFlags());
    // No widget member needs a delete here: Qt destroys children together with their parent.
    ~CEdEntityPropertyWidgetBase() override;

public slots:
    // The one public slot; the others can be called directly only from this class and classes
    // derived from it.
    virtual void OnCopyPos();

protected slots:
    virtual void languageChange();
    virtual void OnPlayerKitChanged(const QString&);
    virtual void UpdateEntityWorldData();
    // The override removes the slot of the current row in m_pLstLoot and drops the whole loot
    // aspect once that reports itself empty.
    virtual void OnRemoveLoot();
    // Belongs to the loot list in spite of its general name; the goods list has
    // OnMerchantItemDoubleClicked.
    virtual void OnItemDoubleClicked();
    virtual void OnTeamChanged(const QString&);
    virtual void OnUnitCountChanged(int);
    virtual void OnUpdateWaterBlockbits();
    virtual void OnBuildingUpgradeSelected(int);
    virtual void OnBuildingFlattenModeChanged(bool);
    virtual void OnObjectEnableAspect(bool);
    virtual void OnObjectSwitchState(bool);
    virtual void OnSelectMusicOpener();
    virtual void OnSelectMusicLoop();
    virtual void OnUpdateEntity();
    virtual void OnBuildingDisableDecal(bool);
    virtual void OnMapChanged();
    // The override creates the loot aspect when the entity has none, so an entity without loot can
    // get its first slot this way.
    virtual void OnAddLoot();
    virtual void ResetUndo(CGdEntityPositioned*);
    virtual void OnSelectMusicLoopAlt();
    virtual void OnSelectMusicOpenerAlt();
    virtual void OnTimeSetStart();
    virtual void OnTimeSetEnd();
    virtual void OnSelectTargetMap();
    virtual void OnReloadWaterXML();
    // Adds to the merchant's goods, not to the loot. Unlike OnAddLoot, the override creates no
    // aspect and does nothing when the entity isn't a merchant.
    virtual void OnAddItem();
    virtual void OnRemoveItem();
    virtual void OnMerchantItemDoubleClicked();
    virtual void OnSelectMusicLoopB();
    virtual void OnSelectMusicLoopAltB();
    virtual void OnSelectMusicOpenerB();
    virtual void OnSelectMusicOpenerAltB();

protected:
    // EntityData.
    QGroupBox* m_pGroupEntityData = nullptr;
    QLabel* m_pLabelEntityName = nullptr;
    QLineEdit* m_pName = nullptr;
    QLabel* m_pLabelEntityId = nullptr;
    // A label rather than a line edit, so the id is displayed but can't be typed over; the same
    // goes for m_pType.
    QLabel* m_pEntityId = nullptr;
    QLabel* m_pLabelType = nullptr;
    QLabel* m_pType = nullptr;
    QGroupBox* m_pGroupBuildingFlags = nullptr;
    QCheckBox* m_pCheckBuildingFlatten = nullptr;
    QCheckBox* m_pCheckBuildingDisableDecal = nullptr;
    QFrame* m_pFrameObject = nullptr;
    // A check box in spite of its prefix, whereas m_pBtnSwitchState below is a real push button.
    QCheckBox* m_pBtnEnableAspect = nullptr;
    QPushButton* m_pBtnSwitchState = nullptr;
    QPushButton* m_pButtonUpdateWater = nullptr;

    // WorldData.
    QGroupBox* m_pWorldDataGroup = nullptr;
    // A plain container widget, not a QLayout, like the other members whose names start with
    // m_pLayout. Code that needs the layout object has to ask the widget for it or keep it apart,
    // as m_pBuildingUpgradesLayout does.
    QWidget* m_pLayoutWorldData = nullptr;
    QFrame* m_pFramePos = nullptr;
    QLabel* m_pLabelX = nullptr;
    QLineEdit* m_pValueX = nullptr;
    QLabel* m_pLabelZ = nullptr;
    QLineEdit* m_pValueZ = nullptr;
    QPushButton* m_pCopyPos = nullptr;
    QFrame* m_pFrameValueHeight = nullptr;
    QLabel* m_pLabelHeight = nullptr;
    QLineEdit* m_pHeight = nullptr;
    QFrame* m_pFrameValueAngleX = nullptr;
    QLabel* m_pLabelAngleX = nullptr;
    QLineEdit* m_pAngleX = nullptr;
    QFrame* m_pFrameValueAngleY = nullptr;
    QLabel* m_pLabelAngleY = nullptr;
    QLineEdit* m_pAngleY = nullptr;
    QFrame* m_pFrameValueAngleZ = nullptr;
    QLabel* m_pLabelAngleZ = nullptr;
    QLineEdit* m_pAngleZ = nullptr;

    // ShowLoot disables the loot page for entities that can't carry loot instead of removing it,
    // which leaves the indices of the other pages unchanged.
    QTabWidget* m_pTab = nullptr;

    // GameData page.
    QWidget* m_pTabGameData = nullptr;
    QWidget* m_pLayoutGameData1 = nullptr;
    QFrame* m_pFrameValueTag = nullptr;
    QLabel* m_pLabelTag = nullptr;
    QLineEdit* m_pTag = nullptr;
    QFrame* m_pFrameValuePlayerKit = nullptr;
    QLabel* m_pLabelPlayerKit = nullptr;
    QComboBox* m_pPlayerKit = nullptr;
    QFrame* m_pFrameValueTeam = nullptr;
    QLabel* m_pLabelTeam = nullptr;
    QComboBox* m_pTeam = nullptr;
    QFrame* m_pFrameValueLevel = nullptr;
    QLabel* m_pLabelLevel = nullptr;
    // A spin box clamps what it is given to its range, 0 to 99 unless another one is set, so a
    // value outside that range would be read back changed.
    QSpinBox* m_pLevel = nullptr;
    QFrame* m_pFrameValueScaling = nullptr;
    QLabel* m_pLabelScaling = nullptr;
    QLineEdit* m_pScaling = nullptr;
    QWidget* m_pLayoutGameData2 = nullptr;
    QFrame* m_pFrameValuePortalName = nullptr;
    QLabel* m_pLabelName = nullptr;
    QLineEdit* m_pPortalName = nullptr;
    QFrame* m_pFrameValueTroupSize = nullptr;
    QLabel* m_pLabelTroupSize = nullptr;
    QLineEdit* m_pDefenseTroupSize = nullptr;
    QFrame* m_pFrameValueBuildTower = nullptr;
    QLabel* m_pLabelBuildTower = nullptr;
    QCheckBox* m_pDefenseBuildTower = nullptr;
    QFrame* m_pFrameValueUnitSpawn = nullptr;
    QLabel* m_pLabelUnitSpawn = nullptr;
    QSpinBox* m_pUnitSpawn = nullptr;
    QFrame* m_pFrameValueRoaming = nullptr;
    QLabel* m_pLabelRoaming = nullptr;
    QCheckBox* m_pRoaming = nullptr;

    // Loot page.
    QWidget* m_pTabLoot = nullptr;
    QWidget* m_pLayoutLoot = nullptr;
    // Columns: 0 position in the aspect's list, 1 type, 2 name, 3 item id (for generic items the
    // skill id, or nothing), 4 drop chance. The double-click override reads these texts back, so
    // their order and format are more than display.
    QTreeWidget* m_pLstLoot = nullptr;
    QPushButton* m_pBtnAddLoot = nullptr;
    QPushButton* m_pBtnRemoveLoot = nullptr;

    // Building Upgrades page: the page puts one check box per upgrade into m_pLayoutBuildingUpgrades and
    // adds it to m_pUpgradeButtons with the upgrade's id.
    QWidget* m_pTabBuildingUpgrades = nullptr;
    QGroupBox* m_pGroupUpgrade = nullptr;
    // Only maps buttons to ids; placing them is the job of m_pBuildingUpgradesLayout. A
    // QButtonGroup is exclusive by default, so several boxes can be ticked at once only after
    // setExclusive(false).
    QButtonGroup* m_pUpgradeButtons = nullptr;
    QWidget* m_pLayoutBuildingUpgrades = nullptr;
    QVBoxLayout* m_pBuildingUpgradesLayout = nullptr;

    // Portal page.
    QWidget* m_pTabPortalSettings = nullptr;
    QWidget* m_pLayoutPortal = nullptr;
    QFrame* m_pFrameValueTargetMap = nullptr;
    QLabel* m_pLabelTargetMap = nullptr;
    QLineEdit* m_pTargetMap = nullptr;
    QPushButton* m_pBtnSelectTargetMap = nullptr;
    QFrame* m_pFrameValueTargetPortal = nullptr;
    QLabel* m_pLabelTargetPortal = nullptr;
    QLineEdit* m_pTargetPortal = nullptr;
    QFrame* m_pFrameValueUiTag = nullptr;
    QLabel* m_pLabelUiTag = nullptr;
    QComboBox* m_pUiTag = nullptr;
    QFrame* m_pFramePortalEnable = nullptr;
    QCheckBox* m_pPortalEnable = nullptr;
    QFrame* m_pFrameValueUiTagHeader = nullptr;
    QLabel* m_pLabelUiTagHeader = nullptr;
    QComboBox* m_pUiTagHeader = nullptr;

    // Water page.
    QWidget* m_pTabWaterSettings = nullptr;
    QLabel* m_pWaterTypeLabel = nullptr;
    QComboBox* m_pWaterTypeValue = nullptr;
    QLabel* m_pColorParametersLabel = nullptr;
    QComboBox* m_pColorParametersValue = nullptr;
    QLabel* m_pWaveParametersLabel = nullptr;
    QComboBox* m_pWaveParametersValue = nullptr;
    QLabel* m_pLavaParametersLabel = nullptr;
    QComboBox* m_pLavaParametersValue = nullptr;
    QPushButton* m_pReloadWaterParameters = nullptr;

    // Merchant page.
    QWidget* m_pTabMerchant = nullptr;
    // Mirrors whether the entity has a merchant aspect. ApplyMerchant creates the aspect when this
    // is ticked and removes it when it is cleared.
    QCheckBox* m_pIsMerchant = nullptr;
    // A state inside an existing merchant aspect, separate from m_pIsMerchant; it is greyed out
    // while there is no aspect.
    QCheckBox* m_pMerchantEnabled = nullptr;
    QLabel* m_pMerchantPriceFactorLabel = nullptr;
    QLineEdit* m_pMerchantPriceFactor = nullptr;
    QWidget* m_pLayoutMerchant = nullptr;
    // Columns: 0 position in the goods, 1 type, 2 name, 3 item id or "-" for generic items, 4
    // count, 5 sell price, 6 buy price, 7 level of generic items.
    QTreeWidget* m_pLstItems = nullptr;
    QPushButton* m_pBtnAddItem = nullptr;
    QPushButton* m_pBtnRemoveItem = nullptr;

    // Music Zone page.
    QWidget* m_pTabMusicZone = nullptr;
    // The page has four openers and four loops: plain, Alt, B and AltB. Each has its own line
    // edit, select button and OnSelectMusic slot, so a change to one usually has to be repeated in
    // the other variants.
    QFrame* m_pFrameValueOpener = nullptr;
    QLabel* m_pLabelOpener = nullptr;
    QLineEdit* m_pMusicOpener = nullptr;
    QPushButton* m_pBtnSelectOpenerTrack = nullptr;
    QFrame* m_pFrameValueMusicLoop = nullptr;
    QLabel* m_pLabelMusicLoop = nullptr;
    QLineEdit* m_pMusicLoop = nullptr;
    QPushButton* m_pBtnSelectMusicLoop = nullptr;
    QFrame* m_pFrameZoneTime = nullptr;
    QLabel* m_pLabelTime = nullptr;
    QLineEdit* m_pTimeStart = nullptr;
    QLabel* m_pTextLabelTimeTill = nullptr;
    QLineEdit* m_pTimeEnd = nullptr;
    QFrame* m_pFrameValueOpenerAlt = nullptr;
    QLabel* m_pLabelOpenerAlt = nullptr;
    QLineEdit* m_pMusicOpenerAlt = nullptr;
    QPushButton* m_pBtnSelectOpenerTrackAlt = nullptr;
    QFrame* m_pFrameValueMusicLoopAlt = nullptr;
    QLabel* m_pLabelMusicLoopAlt = nullptr;
    QLineEdit* m_pMusicLoopAlt = nullptr;
    QPushButton* m_pBtnSelectMusicLoopAlt = nullptr;
    QFrame* m_pFrameValueOpenerB = nullptr;
    QLabel* m_pLabelOpenerB = nullptr;
    QLineEdit* m_pMusicOpenerB = nullptr;
    QPushButton* m_pBtnSelectOpenerTrackB = nullptr;
    QFrame* m_pFrameValueMusicLoopB = nullptr;
    QLabel* m_pLabelMusicLoopB = nullptr;
    QLineEdit* m_pMusicLoopB = nullptr;
    QPushButton* m_pBtnSelectMusicLoopB = nullptr;
    QFrame* m_pFrameValueMusicProbability = nullptr;
    QLabel* m_pLabelProbability = nullptr;
    // A slider draws no number of its own, so its value is readable only once it is written into
    // m_pMusicProbabilityText.
    QSlider* m_pMusicProbability = nullptr;
    QLabel* m_pMusicProbabilityText = nullptr;
    QFrame* m_pFrameValueOpenerAltB = nullptr;
    QLabel* m_pLabelOpenerAltB = nullptr;
    QLineEdit* m_pMusicOpenerAltB = nullptr;
    QPushButton* m_pBtnSelectOpenerTrackAltB = nullptr;
    QFrame* m_pFrameValueMusicLoopAltB = nullptr;
    QLabel* m_pLabelMusicLoopAltB = nullptr;
    QLineEdit* m_pMusicLoopAltB = nullptr;
    QPushButton* m_pBtnSelectMusicLoopAltB = nullptr;

private:
    void BuildEntityData();
    void BuildWorldData();
    void BuildGameDataPage();
    void BuildLootPage();
    void BuildUpgradePage();
    void BuildPortalPage();
    void BuildWaterPage();
    void BuildMerchantPage();
    void BuildMusicZonePage();
    // Needs the widgets built before it runs, since Qt refuses a connection from a null sender.
    // The slots are virtual, so connections made here reach the overrides, but only once the
    // derived constructor has begun; a signal fired during the base constructor runs the version
    // of this class.
    void Connect();
    // Calls `slot` on Return and when the line edit loses the focus.
    void ConnectLineEdit(QLineEdit* edit, void (CEdEntityPropertyWidgetBase::*slot)());
};
