/*
 * Builds the controls of the entity property panel and routes their signals to virtual slots; it
 * reads and writes no entity itself. The constructor creates the two group boxes and the seven tab
 * pages, has languageChange put the texts in, and only then lets Connect attach the signals, so
 * the start values set while building reach no slot. Member pointers are filled through reference
 * parameters of the small building helpers, and Qt's parent tree owns what they create. The slots
 * here just print a warning; a derived class such as CEdEntityPropertyWidget overrides them with
 * the real work.
 */
#include "EdEntityPropertyWidgetBase.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {

// The context string is the lookup key in the translation files, together with the text itself. It
// must stay the same for a translation to be found, even where a derived class is the one on
// screen.
QString TrEntityPropertyWidget(const char* text) {
    return QCoreApplication::translate("CEdEntityPropertyWidgetBase", text);
}

// Creates a child of `parent` whose Qt object name is the member's name, so the widget can be
// found by name. The parent owns it, and the caller keeps only a plain pointer.
template <class T>
T* MakePropertyWidget(QWidget* parent, const char* name) {
    auto* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// For widgets at a fixed spot: the geometry is relative to `parent` and no layout moves it later.
// A widget that goes into a layout is made with MakePropertyWidget or Row instead, since a layout
// would override the position.
template <class T>
T* Place(QWidget* parent, const char* name, int x, int y, int w, int h) {
    T* widget = MakePropertyWidget<T>(parent, name);
    widget->setGeometry(x, y, w, h);
    return widget;
}

// A label that names an input: coloured background, plain box frame.
QLabel* Caption(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* label = Place<QLabel>(parent, name, x, y, w, h);
    label->setAutoFillBackground(true);
    // Works on a copy of the label's own palette, so only the Window role changes and the text
    // keeps its colour. That role is painted just because setAutoFillBackground is on; a label is
    // otherwise transparent.
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(183, 186, 204));
    label->setPalette(palette);
    label->setFrameShape(QFrame::Box);
    label->setFrameShadow(QFrame::Plain);
    return label;
}

// A frameless frame carrying one row, held at `height`.
QFrame* Row(QWidget* parent, const char* name, int height = 28) {
    auto* frame = MakePropertyWidget<QFrame>(parent, name);
    frame->setFrameShape(QFrame::NoFrame);
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Equal minimum and maximum heights pin the row while the width stays free. The default of 28
    // is a 20 high input plus 8 of air, which has to come from the row because Column sets its
    // layout spacing to 0.
    frame->setMinimumSize(0, height);
    frame->setMaximumSize(32767, height);
    return frame;
}

// Not in a layout: x and y count from the row or group box it sits in. Signals are not attached
// here; a new field also has to be added to Connect, or edits in it are never written back.
QLineEdit* Line(QWidget* parent, const char* name, int x, int y, int w, int h = 20) {
    auto* line = Place<QLineEdit>(parent, name, x, y, w, h);
    line->setFrame(true);
    return line;
}

// Passing the container to the layout's constructor installs the layout there and gives the
// container ownership. Margins and spacing are 0 so that the row heights add up exactly, and a
// hidden row gives its space to the rows below it.
QVBoxLayout* Column(QWidget* container) {
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// A row of a tab page: caption 60 wide at the left, the input from x 70.
template <class T>
QFrame* PageRow(QVBoxLayout* layout, QWidget* container, const char* frameName, QLabel*& label,
                const char* labelName, T*& input, const char* inputName, int inputWidth) {
    // T is deduced from the member pointer passed as `input`, so the member's declared type
    // decides whether a line edit, combo box, spin box or check box is made. Both pointers are set
    // through references before the row joins the layout. The returned frame is the handle for
    // hiding caption and input together.
    QFrame* frame = Row(container, frameName);
    label = Caption(frame, labelName, 0, 0, 60, 20);
    input = Place<T>(frame, inputName, 70, 0, inputWidth, 20);
    layout->addWidget(frame);
    return frame;
}

QTreeWidget* ListView(QWidget* parent, const char* name) {
    auto* list = MakePropertyWidget<QTreeWidget>(parent, name);
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    list->setAllColumnsShowFocus(true);
    list->setRootIsDecorated(false);
    // Rows are kept sorted by the first column, so a new item may land anywhere and its row number
    // says nothing about the order of insertion. Code that needs the original index has to store
    // it with the item.
    list->setSortingEnabled(true);
    list->sortByColumn(0, Qt::AscendingOrder);
    // The list starts without columns; the code that fills it has to set them up.
    list->setColumnCount(0);
    return list;
}

}  // namespace

// The order of the steps matters. Widgets must exist before languageChange writes their texts, and
// Connect comes after both, so that setting start values triggers nothing. Virtual calls made
// while this constructor runs reach this class's own versions, not those of a derived class.
CEdEntityPropertyWidgetBase::CEdEntityPropertyWidgetBase(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    // A null name falls back to the class name, so the panel has an object name either way.
    setObjectName(QString::fromLatin1(name ? name : "CEdEntityPropertyWidgetBase"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Width follows from the parts placed side by side: entity data from 0 to 189, world data from
    // 190 to 320 and the tabs from 320 to 800, which leaves 5 at the right edge.
    setMinimumSize(805, 200);

    BuildEntityData();
    BuildWorldData();
    m_pTab = Place<QTabWidget>(this, "m_pTab", 320, 0, 480, 200);
    m_pTab->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // Each of these calls appends one tab, so their order fixes the tab indexes: game data is 0,
    // loot 1, upgrades 2, portal 3, water 4, merchant 5 and music zone 6. languageChange titles
    // the tabs by the PAGE_ constants, which have to follow the same order; moving or inserting a
    // page means changing them too.
    BuildGameDataPage();
    BuildLootPage();
    BuildUpgradePage();
    BuildPortalPage();
    BuildWaterPage();
    BuildMerchantPage();
    BuildMusicZonePage();

    languageChange();
    resize(QSize(805, 221).expandedTo(minimumSizeHint()));
    Connect();
    // Runs last, when the controls built above have both their geometry and their texts.
    EdFitTexts(*this);
}

// Nothing to free by hand: the widgets, layouts and the button group all hang below this widget in
// Qt's parent tree, and the QWidget destructor deletes its children.
CEdEntityPropertyWidgetBase::~CEdEntityPropertyWidgetBase() = default;

void CEdEntityPropertyWidgetBase::BuildEntityData() {
    m_pGroupEntityData = Place<QGroupBox>(this, "m_pGroupEntityData", 0, 0, 189, 200);
    m_pGroupEntityData->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    QWidget* g = m_pGroupEntityData;
    m_pLabelEntityName = Caption(g, "m_pLabelEntityName", 10, 20, 50, 20);
    m_pName = Line(g, "m_pName", 69, 20, 110);
    // Disabled because the name is for display only; Connect attaches no signal to it either.
    m_pName->setEnabled(false);
    m_pLabelEntityId = Caption(g, "m_pLabelEntityId", 10, 50, 50, 20);
    m_pEntityId = Place<QLabel>(g, "m_pEntityId", 70, 50, 49, 20);
    m_pLabelType = Caption(g, "m_pLabelType", 10, 80, 50, 20);
    m_pType = Place<QLabel>(g, "m_pType", 70, 80, 110, 20);

    // The box serves only to show or hide both check boxes at once. It is flat, its style has no
    // border, margin or padding, and languageChange leaves its title empty, so the two 20 high
    // boxes at y 0 and 20 fill its height of 40.
    m_pGroupBuildingFlags = Place<QGroupBox>(g, "m_pGroupBuildingFlags", 9, 109, 140, 40);
    m_pGroupBuildingFlags->setFlat(true);
    m_pGroupBuildingFlags->setStyleSheet(QStringLiteral("QGroupBox { border: 0; margin: 0; padding: 0; }"));
    m_pCheckBuildingFlatten = Place<QCheckBox>(m_pGroupBuildingFlags, "m_pCheckBuildingFlatten", 0, 0, 130, 20);
    m_pCheckBuildingDisableDecal =
        Place<QCheckBox>(m_pGroupBuildingFlags, "m_pCheckBuildingDisableDecal", 0, 20, 130, 20);

    m_pFrameObject = Place<QFrame>(g, "m_pFrameObject", 10, 160, 108, 36);
    m_pFrameObject->setFrameShape(QFrame::NoFrame);
    m_pFrameObject->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pFrameObject->setMinimumSize(0, 0);
    m_pBtnEnableAspect = Place<QCheckBox>(m_pFrameObject, "m_pBtnEnableAspect", 0, 0, 77, 20);
    m_pBtnSwitchState = Place<QPushButton>(m_pFrameObject, "m_pBtnSwitchState", 10, 20, 80, 16);
    // Without this the button would never emit toggled, the signal that Connect hands to
    // OnObjectSwitchState. Checked then means switched on, and the button stays down until the
    // next click.
    m_pBtnSwitchState->setCheckable(true);

    // Starts disabled and nothing in this class enables it. It covers y 140 to 164 and so overlaps
    // the end of the building flags (109 to 149) and the start of the object frame (160 to 196);
    // these are meant for different entity categories, and showing them together would draw one
    // over the other.
    m_pButtonUpdateWater = Place<QPushButton>(g, "m_pButtonUpdateWater", 40, 140, 130, 24);
    m_pButtonUpdateWater->setEnabled(false);
}

void CEdEntityPropertyWidgetBase::BuildWorldData() {
    m_pWorldDataGroup = Place<QGroupBox>(this, "m_pWorldDataGroup", 190, 0, 130, 200);
    m_pWorldDataGroup->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_pLayoutWorldData = Place<QWidget>(m_pWorldDataGroup, "m_pLayoutWorldData", 10, 20, 110, 170);
    // Widget and layout carry the same object name, here and on the other pages with a layout, so
    // a lookup by name must also ask for the right type.
    QVBoxLayout* column = Column(m_pLayoutWorldData);
    column->setObjectName(QStringLiteral("m_pLayoutWorldData"));

    // Holds two lines, X at y 0 and Z at y 28, hence twice the usual row height. With the four
    // rows below it the column needs 56 + 4 * 28 = 168 of the 170 available, so another row would
    // not fit without enlarging the container.
    m_pFramePos = Row(m_pLayoutWorldData, "m_pFramePos", 56);
    m_pLabelX = Caption(m_pFramePos, "m_pLabelX", 0, 0, 30, 20);
    m_pValueX = Line(m_pFramePos, "m_pValueX", 40, 0, 50);
    m_pLabelZ = Caption(m_pFramePos, "m_pLabelZ", 0, 28, 30, 20);
    m_pValueZ = Line(m_pFramePos, "m_pValueZ", 40, 28, 50);
    m_pCopyPos = Place<QPushButton>(m_pFramePos, "m_pCopyPos", 92, 0, 16, 50);
    column->addWidget(m_pFramePos);

    // Same idea as PageRow with narrower measures, because this column is only 110 wide: the
    // caption ends at 40 and the input runs from 50 to 100. The frame, label and edit arguments
    // are references to members, which are set here.
    auto row = [&](const char* frameName, QFrame*& frame, const char* labelName, QLabel*& label,
                   const char* editName, QLineEdit*& edit) {
        frame = Row(m_pLayoutWorldData, frameName);
        label = Caption(frame, labelName, 0, 0, 40, 20);
        edit = Line(frame, editName, 50, 0, 50);
        column->addWidget(frame);
    };
    row("m_pFrameValueHeight", m_pFrameValueHeight, "m_pLabelHeight", m_pLabelHeight, "m_pHeight", m_pHeight);
    row("m_pFrameValueAngleX", m_pFrameValueAngleX, "m_pLabelAngleX", m_pLabelAngleX, "m_pAngleX", m_pAngleX);
    row("m_pFrameValueAngleY", m_pFrameValueAngleY, "m_pLabelAngleY", m_pLabelAngleY, "m_pAngleY", m_pAngleY);
    row("m_pFrameValueAngleZ", m_pFrameValueAngleZ, "m_pLabelAngleZ", m_pLabelAngleZ, "m_pAngleZ", m_pAngleZ);
    // Positions, heights and angles are shown with six significant digits and a sign.
    for (QLineEdit* field : {m_pValueX, m_pValueZ, m_pHeight, m_pAngleX, m_pAngleY, m_pAngleZ})
        EdSetFitSample(*field, QStringLiteral("-000.000"));
}

void CEdEntityPropertyWidgetBase::BuildGameDataPage() {
    m_pTabGameData = MakePropertyWidget<QWidget>(m_pTab, "m_pTabGameData");
    m_pLayoutGameData1 = Place<QWidget>(m_pTabGameData, "m_pLayoutGameData1", 10, 11, 230, 142);
    QVBoxLayout* one = Column(m_pLayoutGameData1);
    one->setObjectName(QStringLiteral("m_pLayoutGameData1"));
    QWidget* c = m_pLayoutGameData1;
    // Each column is 230 wide and 142 high. An input of 150 ends at 70 + 150 = 220, and five rows
    // take 5 * 28 = 140, so both columns of this page are full.
    m_pFrameValueTag = PageRow(one, c, "m_pFrameValueTag", m_pLabelTag, "m_pLabelTag", m_pTag, "m_pTag", 150);
    m_pFrameValuePlayerKit = PageRow(one, c, "m_pFrameValuePlayerKit", m_pLabelPlayerKit, "m_pLabelPlayerKit",
                                     m_pPlayerKit, "m_pPlayerKit", 150);
    m_pFrameValueTeam = PageRow(one, c, "m_pFrameValueTeam", m_pLabelTeam, "m_pLabelTeam", m_pTeam, "m_pTeam", 150);
    m_pFrameValueLevel =
        PageRow(one, c, "m_pFrameValueLevel", m_pLabelLevel, "m_pLabelLevel", m_pLevel, "m_pLevel", 50);
    m_pFrameValueScaling =
        PageRow(one, c, "m_pFrameValueScaling", m_pLabelScaling, "m_pLabelScaling", m_pScaling, "m_pScaling", 70);

    m_pLayoutGameData2 = Place<QWidget>(m_pTabGameData, "m_pLayoutGameData2", 240, 11, 230, 142);
    QVBoxLayout* two = Column(m_pLayoutGameData2);
    two->setObjectName(QStringLiteral("m_pLayoutGameData2"));
    c = m_pLayoutGameData2;
    m_pFrameValuePortalName = PageRow(two, c, "m_pFrameValuePortalName", m_pLabelName, "m_pLabelName",
                                      m_pPortalName, "m_pPortalName", 150);
    m_pFrameValueTroupSize = PageRow(two, c, "m_pFrameValueTroupSize", m_pLabelTroupSize, "m_pLabelTroupSize",
                                     m_pDefenseTroupSize, "m_pDefenseTroupSize", 150);
    m_pFrameValueBuildTower = PageRow(two, c, "m_pFrameValueBuildTower", m_pLabelBuildTower, "m_pLabelBuildTower",
                                      m_pDefenseBuildTower, "m_pDefenseBuildTower", 20);
    m_pFrameValueUnitSpawn = PageRow(two, c, "m_pFrameValueUnitSpawn", m_pLabelUnitSpawn, "m_pLabelUnitSpawn",
                                     m_pUnitSpawn, "m_pUnitSpawn", 50);
    // Set before Connect runs, so OnUnitCountChanged is not called for it. No range is set here,
    // which leaves the spin box at Qt's default of 0 to 99; a larger value would be cut to 99.
    m_pUnitSpawn->setValue(20);
    m_pFrameValueRoaming = PageRow(two, c, "m_pFrameValueRoaming", m_pLabelRoaming, "m_pLabelRoaming", m_pRoaming,
                                   "m_pRoaming", 20);
    // PageRow creates its input with Place and not with Line, so the frame that Line switches on
    // is set here for the line edits of this page.
    for (QLineEdit* edit : {m_pTag, m_pScaling, m_pPortalName, m_pDefenseTroupSize}) edit->setFrame(true);
    // The title stays empty until languageChange sets it by index, so all visible texts are kept
    // in one place. addTab also hands the page over to the tab widget.
    m_pTab->addTab(m_pTabGameData, QString());
}

void CEdEntityPropertyWidgetBase::BuildLootPage() {
    m_pTabLoot = MakePropertyWidget<QWidget>(m_pTab, "m_pTabLoot");
    m_pLayoutLoot = Place<QWidget>(m_pTabLoot, "m_pLayoutLoot", 10, 10, 450, 150);
    auto* grid = new QGridLayout(m_pLayoutLoot);
    grid->setObjectName(QStringLiteral("m_pLayoutLoot"));
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    m_pLstLoot = ListView(m_pLayoutLoot, "m_pLstLoot");
    m_pBtnAddLoot = MakePropertyWidget<QPushButton>(m_pLayoutLoot, "m_pBtnAddLoot");
    m_pBtnRemoveLoot = MakePropertyWidget<QPushButton>(m_pLayoutLoot, "m_pBtnRemoveLoot");
    // The list spans both columns, and the two buttons share the row beneath it. The list expands
    // in both directions, so it takes the height the buttons leave over.
    grid->addWidget(m_pLstLoot, 0, 0, 1, 2);
    grid->addWidget(m_pBtnAddLoot, 1, 0);
    grid->addWidget(m_pBtnRemoveLoot, 1, 1);
    m_pTab->addTab(m_pTabLoot, QString());
}

void CEdEntityPropertyWidgetBase::BuildUpgradePage() {
    m_pTabBuildingUpgrades = MakePropertyWidget<QWidget>(m_pTab, "m_pTabBuildingUpgrades");
    m_pGroupUpgrade = Place<QGroupBox>(m_pTabBuildingUpgrades, "m_pGroupUpgrade", 0, 0, 470, 170);
    m_pUpgradeButtons = new QButtonGroup(m_pGroupUpgrade);
    m_pUpgradeButtons->setObjectName(QStringLiteral("m_pUpgradeButtons"));
    // Several upgrades can be checked at the same time; an exclusive group would clear the others
    // on each click. The group starts empty. A check box added later needs an explicit id of 0 or
    // more, because Qt gives negative ids of its own otherwise and OnBuildingUpgradeSelected
    // receives nothing but that id.
    m_pUpgradeButtons->setExclusive(false);
    m_pLayoutBuildingUpgrades = Place<QWidget>(m_pGroupUpgrade, "m_pLayoutBuildingUpgrades", 10, 10, 450, 150);
    m_pBuildingUpgradesLayout = Column(m_pLayoutBuildingUpgrades);
    m_pBuildingUpgradesLayout->setObjectName(QStringLiteral("m_pLayoutBuildingUpgrades"));
    m_pTab->addTab(m_pTabBuildingUpgrades, QString());
}

void CEdEntityPropertyWidgetBase::BuildPortalPage() {
    m_pTabPortalSettings = MakePropertyWidget<QWidget>(m_pTab, "m_pTabPortalSettings");
    m_pLayoutPortal = Place<QWidget>(m_pTabPortalSettings, "m_pLayoutPortal", 10, 10, 460, 150);
    QVBoxLayout* column = Column(m_pLayoutPortal);
    column->setObjectName(QStringLiteral("m_pLayoutPortal"));
    QWidget* c = m_pLayoutPortal;
    // This input is 20 narrower than those of the other rows to make room for the button: it ends
    // at 70 + 360 = 430, exactly where the button begins, and the button ends at 451 within the
    // 460 of the column.
    m_pFrameValueTargetMap = PageRow(column, c, "m_pFrameValueTargetMap", m_pLabelTargetMap, "m_pLabelTargetMap",
                                     m_pTargetMap, "m_pTargetMap", 360);
    m_pTargetMap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pBtnSelectTargetMap = Place<QPushButton>(m_pFrameValueTargetMap, "m_pBtnSelectTargetMap", 430, 0, 21, 21);
    // The button takes the focus when pressed, so a field being edited loses it first and is
    // written back before clicked arrives on release.
    m_pBtnSelectTargetMap->setFocusPolicy(Qt::WheelFocus);
    m_pFrameValueTargetPortal = PageRow(column, c, "m_pFrameValueTargetPortal", m_pLabelTargetPortal,
                                        "m_pLabelTargetPortal", m_pTargetPortal, "m_pTargetPortal", 380);
    m_pFrameValueUiTag =
        PageRow(column, c, "m_pFrameValueUiTag", m_pLabelUiTag, "m_pLabelUiTag", m_pUiTag, "m_pUiTag", 380);
    // Built from Row directly because the check box carries its own text and needs no caption. It
    // still starts at x 70 to line up with the inputs above and below.
    m_pFramePortalEnable = Row(c, "m_pFramePortalEnable");
    m_pPortalEnable = Place<QCheckBox>(m_pFramePortalEnable, "m_pPortalEnable", 70, 0, 77, 20);
    column->addWidget(m_pFramePortalEnable);
    m_pFrameValueUiTagHeader = PageRow(column, c, "m_pFrameValueUiTagHeader", m_pLabelUiTagHeader,
                                       "m_pLabelUiTagHeader", m_pUiTagHeader, "m_pUiTagHeader", 380);
    m_pTab->addTab(m_pTabPortalSettings, QString());
}

void CEdEntityPropertyWidgetBase::BuildWaterPage() {
    m_pTabWaterSettings = MakePropertyWidget<QWidget>(m_pTab, "m_pTabWaterSettings");
    QWidget* p = m_pTabWaterSettings;
    // `p` is captured by value as a plain pointer, while the label and combo arguments are
    // references to members. This page has no layout, so a hidden pair leaves a gap instead of
    // pulling the others up.
    auto pair = [p](const char* labelName, QLabel*& label, const char* comboName, QComboBox*& combo, int y) {
        label = Caption(p, labelName, 10, y, 90, 20);
        combo = Place<QComboBox>(p, comboName, 110, y, 120, 20);
    };
    pair("m_pWaterTypeLabel", m_pWaterTypeLabel, "m_pWaterTypeValue", m_pWaterTypeValue, 10);
    pair("m_pColorParametersLabel", m_pColorParametersLabel, "m_pColorParametersValue", m_pColorParametersValue, 40);
    pair("m_pWaveParametersLabel", m_pWaveParametersLabel, "m_pWaveParametersValue", m_pWaveParametersValue, 70);
    pair("m_pLavaParametersLabel", m_pLavaParametersLabel, "m_pLavaParametersValue", m_pLavaParametersValue, 100);
    m_pReloadWaterParameters = Place<QPushButton>(p, "m_pReloadWaterParameters", 240, 50, 100, 24);
    m_pTab->addTab(m_pTabWaterSettings, QString());
}

void CEdEntityPropertyWidgetBase::BuildMerchantPage() {
    m_pTabMerchant = MakePropertyWidget<QWidget>(m_pTab, "m_pTabMerchant");
    QWidget* p = m_pTabMerchant;
    m_pIsMerchant = Place<QCheckBox>(p, "m_pIsMerchant", 10, 5, 120, 20);
    m_pMerchantEnabled = Place<QCheckBox>(p, "m_pMerchantEnabled", 180, 5, 110, 20);
    m_pMerchantPriceFactorLabel = Caption(p, "m_pMerchantPriceFactorLabel", 340, 5, 60, 20);
    m_pMerchantPriceFactor = Line(p, "m_pMerchantPriceFactor", 410, 5, 50);
    // Starts below the line of merchant switches and ends at 30 + 130 = 160, the same lower edge
    // as the loot list. Only the list and its buttons are in the grid; the switches and the price
    // factor sit on the page itself.
    m_pLayoutMerchant = Place<QWidget>(p, "m_pLayoutMerchant", 10, 30, 450, 130);
    auto* grid = new QGridLayout(m_pLayoutMerchant);
    grid->setObjectName(QStringLiteral("m_pLayoutMerchant"));
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    m_pLstItems = ListView(m_pLayoutMerchant, "m_pLstItems");
    m_pBtnAddItem = MakePropertyWidget<QPushButton>(m_pLayoutMerchant, "m_pBtnAddItem");
    m_pBtnRemoveItem = MakePropertyWidget<QPushButton>(m_pLayoutMerchant, "m_pBtnRemoveItem");
    grid->addWidget(m_pLstItems, 0, 0, 1, 2);
    grid->addWidget(m_pBtnAddItem, 1, 0);
    grid->addWidget(m_pBtnRemoveItem, 1, 1);
    m_pTab->addTab(m_pTabMerchant, QString());
}

void CEdEntityPropertyWidgetBase::BuildMusicZonePage() {
    m_pTabMusicZone = MakePropertyWidget<QWidget>(m_pTab, "m_pTabMusicZone");
    QWidget* p = m_pTabMusicZone;
    // The rows are placed by hand in two columns, from x 10 to 238 and from x 240 to 468. Row has
    // already fixed the height at 28, so the geometry must use the same value or Qt would force it
    // back.
    auto frame = [p](const char* name, int x, int y) {
        QFrame* row = Row(p, name);
        row->setGeometry(x, y, 228, 28);
        return row;
    };
    // One row for one sound path: caption up to 60, field from 70 to 200, and the file button
    // right behind it up to 221. Eight rows are made this way, so a change of the measures here
    // moves them all alike.
    auto track = [&](const char* frameName, QFrame*& row, int x, int y, const char* labelName, QLabel*& label,
                     const char* editName, QLineEdit*& edit, const char* buttonName, QPushButton*& button) {
        row = frame(frameName, x, y);
        label = Caption(row, labelName, 0, 0, 60, 20);
        edit = Line(row, editName, 70, 0, 130);
        button = Place<QPushButton>(row, buttonName, 200, 0, 21, 21);
        button->setFocusPolicy(Qt::WheelFocus);
    };
    track("m_pFrameValueOpener", m_pFrameValueOpener, 10, 10, "m_pLabelOpener", m_pLabelOpener, "m_pMusicOpener",
          m_pMusicOpener, "m_pBtnSelectOpenerTrack", m_pBtnSelectOpenerTrack);
    track("m_pFrameValueMusicLoop", m_pFrameValueMusicLoop, 10, 40, "m_pLabelMusicLoop", m_pLabelMusicLoop,
          "m_pMusicLoop", m_pMusicLoop, "m_pBtnSelectMusicLoop", m_pBtnSelectMusicLoop);

    m_pFrameZoneTime = frame("m_pFrameZoneTime", 10, 70);
    m_pLabelTime = Caption(m_pFrameZoneTime, "m_pLabelTime", 0, 0, 60, 20);
    m_pTimeStart = Line(m_pFrameZoneTime, "m_pTimeStart", 70, 0, 55);
    // Five characters are just enough for a time written as "hh:mm".
    m_pTimeStart->setMaxLength(5);
    m_pTextLabelTimeTill = Place<QLabel>(m_pFrameZoneTime, "m_pTextLabelTimeTill", 135, 5, 16, 16);
    m_pTimeEnd = Line(m_pFrameZoneTime, "m_pTimeEnd", 160, 0, 60);

    track("m_pFrameValueOpenerAlt", m_pFrameValueOpenerAlt, 10, 100, "m_pLabelOpenerAlt", m_pLabelOpenerAlt,
          "m_pMusicOpenerAlt", m_pMusicOpenerAlt, "m_pBtnSelectOpenerTrackAlt", m_pBtnSelectOpenerTrackAlt);
    track("m_pFrameValueMusicLoopAlt", m_pFrameValueMusicLoopAlt, 10, 130, "m_pLabelMusicLoopAlt",
          m_pLabelMusicLoopAlt, "m_pMusicLoopAlt", m_pMusicLoopAlt, "m_pBtnSelectMusicLoopAlt",
          m_pBtnSelectMusicLoopAlt);
    track("m_pFrameValueOpenerB", m_pFrameValueOpenerB, 240, 12, "m_pLabelOpenerB", m_pLabelOpenerB,
          "m_pMusicOpenerB", m_pMusicOpenerB, "m_pBtnSelectOpenerTrackB", m_pBtnSelectOpenerTrackB);
    track("m_pFrameValueMusicLoopB", m_pFrameValueMusicLoopB, 240, 40, "m_pLabelMusicLoopB", m_pLabelMusicLoopB,
          "m_pMusicLoopB", m_pMusicLoopB, "m_pBtnSelectMusicLoopB", m_pBtnSelectMusicLoopB);

    m_pFrameValueMusicProbability = frame("m_pFrameValueMusicProbability", 240, 70);
    m_pLabelProbability = Caption(m_pFrameValueMusicProbability, "m_pLabelProbability", 0, 0, 60, 20);
    m_pMusicProbability = Place<QSlider>(m_pFrameValueMusicProbability, "m_pMusicProbability", 70, 0, 110, 20);
    m_pMusicProbability->setOrientation(Qt::Horizontal);
    // Whole percent. The start value of 50 matches the "50 %" that languageChange writes beside
    // the slider; the text does not follow the slider by itself, so whoever changes the value has
    // to update it.
    m_pMusicProbability->setRange(0, 100);
    m_pMusicProbability->setValue(50);
    m_pMusicProbabilityText = Place<QLabel>(m_pFrameValueMusicProbability, "m_pMusicProbabilityText", 190, 0, 30, 20);

    track("m_pFrameValueOpenerAltB", m_pFrameValueOpenerAltB, 240, 100, "m_pLabelOpenerAltB", m_pLabelOpenerAltB,
          "m_pMusicOpenerAltB", m_pMusicOpenerAltB, "m_pBtnSelectOpenerTrackAltB", m_pBtnSelectOpenerTrackAltB);
    track("m_pFrameValueMusicLoopAltB", m_pFrameValueMusicLoopAltB, 240, 130, "m_pLabelMusicLoopAltB",
          m_pLabelMusicLoopAltB, "m_pMusicLoopAltB", m_pMusicLoopAltB, "m_pBtnSelectMusicLoopAltB",
          m_pBtnSelectMusicLoopAltB);
    m_pTab->addTab(m_pTabMusicZone, QString());
}

// Calls `slot` both on Return and when the field loses the focus. One edit can therefore call it
// twice, once for each, so the slot has to cope with a second call that finds nothing changed.
// `slot` points to a virtual method, so the call ends in the derived class's override.
void CEdEntityPropertyWidgetBase::ConnectLineEdit(QLineEdit* edit, void (CEdEntityPropertyWidgetBase::*slot)()) {
    connect(edit, &QLineEdit::returnPressed, this, slot);
    // Qt's editingFinished stays silent when the focus leaves an unchanged field; the write-back compares
    // every value, so it is called on each focus loss.
    edit->installEventFilter(new CEdFocusOutRelay(edit, [this, slot] { (this->*slot)(); }));
}

// Each control is tied to one slot, and most share OnUpdateEntity, which takes no argument and has
// to read the page for itself. Qt drops signal arguments a slot does not accept, which is why
// signals carrying an int or a bool can be connected to it. OnMapChanged, UpdateEntityWorldData
// and ResetUndo are connected to no control here.
void CEdEntityPropertyWidgetBase::Connect() {
    using Self = CEdEntityPropertyWidgetBase;
    // The two time fields are missing from this list on purpose: they go to slots of their own
    // further down, so that start and end can be checked separately.
    for (QLineEdit* edit : {m_pValueX, m_pValueZ, m_pHeight, m_pAngleX, m_pAngleY, m_pAngleZ, m_pTag, m_pScaling,
                            m_pPortalName, m_pDefenseTroupSize, m_pTargetMap, m_pTargetPortal,
                            m_pMerchantPriceFactor, m_pMusicOpener, m_pMusicLoop, m_pMusicOpenerAlt, m_pMusicLoopAlt,
                            m_pMusicOpenerB, m_pMusicLoopB, m_pMusicOpenerAltB, m_pMusicLoopAltB})
        ConnectLineEdit(edit, &Self::OnUpdateEntity);
    // The activated signal comes only from a choice by the user, not from setCurrentIndex or from
    // filling the list. Showing an entity in these boxes therefore starts no write-back.
    for (QComboBox* combo : {m_pUiTag, m_pUiTagHeader, m_pWaterTypeValue, m_pColorParametersValue,
                             m_pWaveParametersValue, m_pLavaParametersValue})
        connect(combo, qOverload<int>(&QComboBox::activated), this, &Self::OnUpdateEntity);
    // Unlike activated, valueChanged and toggled also fire when code sets the value, so filling
    // the page calls the slot as well and the override must ignore it during that time. Typing
    // counts digit by digit: entering 12 into an empty field reports 1 and then 12.
    connect(m_pLevel, &QSpinBox::valueChanged, this, &Self::OnUpdateEntity);
    // Fires at each step while the handle is dragged, not just on release, so one drag causes many
    // write-backs.
    connect(m_pMusicProbability, &QSlider::valueChanged, this, &Self::OnUpdateEntity);
    for (QCheckBox* box : {m_pPortalEnable, m_pIsMerchant, m_pMerchantEnabled})
        connect(box, &QCheckBox::toggled, this, &Self::OnUpdateEntity);
    connect(m_pDefenseBuildTower, &QCheckBox::stateChanged, this, &Self::OnUpdateEntity);
    // Uses clicked and not toggled, so setting the box from code calls nothing.
    connect(m_pRoaming, &QCheckBox::clicked, this, &Self::OnUpdateEntity);
    // Kit and team are passed on as the text shown, not as an index, so the slots depend on the
    // item text being the name they look up.
    connect(m_pPlayerKit, &QComboBox::textActivated, this, &Self::OnPlayerKitChanged);
    connect(m_pTeam, &QComboBox::textActivated, this, &Self::OnTeamChanged);
    connect(m_pUnitSpawn, &QSpinBox::valueChanged, this, &Self::OnUnitCountChanged);
    ConnectLineEdit(m_pTimeStart, &Self::OnTimeSetStart);
    ConnectLineEdit(m_pTimeEnd, &Self::OnTimeSetEnd);
    connect(m_pCopyPos, &QPushButton::clicked, this, &Self::OnCopyPos);
    connect(m_pCheckBuildingDisableDecal, &QCheckBox::toggled, this, &Self::OnBuildingDisableDecal);
    connect(m_pCheckBuildingFlatten, &QCheckBox::toggled, this, &Self::OnBuildingFlattenModeChanged);
    connect(m_pBtnEnableAspect, &QCheckBox::toggled, this, &Self::OnObjectEnableAspect);
    connect(m_pBtnSwitchState, &QPushButton::toggled, this, &Self::OnObjectSwitchState);
    connect(m_pButtonUpdateWater, &QPushButton::clicked, this, &Self::OnUpdateWaterBlockbits);
    connect(m_pBtnAddLoot, &QPushButton::clicked, this, &Self::OnAddLoot);
    connect(m_pBtnRemoveLoot, &QPushButton::clicked, this, &Self::OnRemoveLoot);
    // The signal's item and column are dropped because the slot takes no argument; it has to find
    // the row through the list. The same goes for the merchant list below.
    connect(m_pLstLoot, &QTreeWidget::itemDoubleClicked, this, &Self::OnItemDoubleClicked);
    // Reports clicks by the user only. Checking a box from code, as when showing a building's
    // upgrades, does not get here.
    connect(m_pUpgradeButtons, &QButtonGroup::idClicked, this, &Self::OnBuildingUpgradeSelected);
    connect(m_pBtnSelectTargetMap, &QPushButton::clicked, this, &Self::OnSelectTargetMap);
    connect(m_pReloadWaterParameters, &QPushButton::clicked, this, &Self::OnReloadWaterXML);
    connect(m_pBtnAddItem, &QPushButton::clicked, this, &Self::OnAddItem);
    connect(m_pBtnRemoveItem, &QPushButton::clicked, this, &Self::OnRemoveItem);
    connect(m_pLstItems, &QTreeWidget::itemDoubleClicked, this, &Self::OnMerchantItemDoubleClicked);
    connect(m_pBtnSelectOpenerTrack, &QPushButton::clicked, this, &Self::OnSelectMusicOpener);
    connect(m_pBtnSelectMusicLoop, &QPushButton::clicked, this, &Self::OnSelectMusicLoop);
    connect(m_pBtnSelectOpenerTrackAlt, &QPushButton::clicked, this, &Self::OnSelectMusicOpenerAlt);
    connect(m_pBtnSelectMusicLoopAlt, &QPushButton::clicked, this, &Self::OnSelectMusicLoopAlt);
    connect(m_pBtnSelectOpenerTrackB, &QPushButton::clicked, this, &Self::OnSelectMusicOpenerB);
    connect(m_pBtnSelectMusicLoopB, &QPushButton::clicked, this, &Self::OnSelectMusicLoopB);
    connect(m_pBtnSelectOpenerTrackAltB, &QPushButton::clicked, this, &Self::OnSelectMusicOpenerAltB);
    connect(m_pBtnSelectMusicLoopAltB, &QPushButton::clicked, this, &Self::OnSelectMusicLoopAltB);
}

// The English texts double as keys for the translation, so changing one, even its spelling, loses
// its translated form. Besides captions this also resets displayed values: the id and category go
// to "0", both times are emptied, and the switch and the probability get their start texts. A page
// that already shows an entity has to be filled again after a call.
void CEdEntityPropertyWidgetBase::languageChange() {
    setWindowTitle(TrEntityPropertyWidget("Entity"));
    m_pGroupEntityData->setTitle(TrEntityPropertyWidget("EntityData"));
    m_pLabelEntityName->setText(TrEntityPropertyWidget("Name"));
    m_pLabelEntityId->setText(TrEntityPropertyWidget("Type Id"));
    m_pEntityId->setText(TrEntityPropertyWidget("0"));
    m_pLabelType->setText(TrEntityPropertyWidget("Category"));
    m_pType->setText(TrEntityPropertyWidget("0"));
    m_pGroupBuildingFlags->setTitle(QString());
    m_pCheckBuildingFlatten->setText(TrEntityPropertyWidget("Use CollisionMesh only"));
    m_pCheckBuildingDisableDecal->setText(TrEntityPropertyWidget("Disable Decal"));
    m_pBtnEnableAspect->setText(TrEntityPropertyWidget("Enable"));
    m_pBtnSwitchState->setText(TrEntityPropertyWidget("Off"));
    m_pButtonUpdateWater->setText(TrEntityPropertyWidget("Update Water Blockbits"));

    m_pWorldDataGroup->setTitle(TrEntityPropertyWidget("WorldData"));
    m_pLabelX->setText(TrEntityPropertyWidget("X"));
    m_pLabelZ->setText(TrEntityPropertyWidget("Z"));
    m_pCopyPos->setText(TrEntityPropertyWidget("C"));
    m_pCopyPos->setToolTip(
        TrEntityPropertyWidget("Copy this entities' position to clipboard for easy script insertion"));
    m_pLabelHeight->setText(TrEntityPropertyWidget("Height"));
    m_pLabelAngleX->setText(TrEntityPropertyWidget("AngleX"));
    m_pLabelAngleY->setText(TrEntityPropertyWidget("AngleY"));
    m_pLabelAngleZ->setText(TrEntityPropertyWidget("AngleZ"));

    m_pLabelTag->setText(TrEntityPropertyWidget("Tag"));
    m_pLabelPlayerKit->setText(TrEntityPropertyWidget("PlayerKit"));
    m_pLabelTeam->setText(TrEntityPropertyWidget("Team"));
    m_pLabelLevel->setText(TrEntityPropertyWidget("Level"));
    m_pLabelScaling->setText(TrEntityPropertyWidget("Scaling"));
    m_pLabelName->setText(TrEntityPropertyWidget("Name"));
    m_pLabelTroupSize->setText(TrEntityPropertyWidget("Troup Size"));
    m_pLabelBuildTower->setText(TrEntityPropertyWidget("BuildTower"));
    m_pDefenseBuildTower->setText(QString());
    m_pLabelUnitSpawn->setText(TrEntityPropertyWidget("Unit Spawn"));
    // A spin box shows this text in place of the number when it stands at its minimum, which is 0
    // by default.
    m_pUnitSpawn->setSpecialValueText(TrEntityPropertyWidget("0"));
    m_pLabelRoaming->setText(TrEntityPropertyWidget("Roaming"));
    m_pRoaming->setText(QString());
    // The tab is addressed by position, so the constant must equal the index that the page got
    // from the build order in the constructor.
    m_pTab->setTabText(PAGE_GAMEDATA, TrEntityPropertyWidget("GameData"));

    m_pBtnAddLoot->setText(TrEntityPropertyWidget("Add"));
    m_pBtnRemoveLoot->setText(TrEntityPropertyWidget("Remove"));
    m_pTab->setTabText(PAGE_LOOT, TrEntityPropertyWidget("Loot"));

    m_pGroupUpgrade->setTitle(QString());
    m_pTab->setTabText(PAGE_BUILDING_UPGRADES, TrEntityPropertyWidget("Building Upgrades"));

    m_pLabelTargetMap->setText(TrEntityPropertyWidget("Target Map"));
    m_pBtnSelectTargetMap->setText(TrEntityPropertyWidget("->"));
    m_pLabelTargetPortal->setText(TrEntityPropertyWidget("TargtPortal"));
    m_pLabelUiTag->setText(TrEntityPropertyWidget("UITag"));
    m_pPortalEnable->setText(TrEntityPropertyWidget("Enable"));
    m_pLabelUiTagHeader->setText(TrEntityPropertyWidget("UITHeader"));
    m_pTab->setTabText(PAGE_PORTAL, TrEntityPropertyWidget("Portal"));

    m_pWaterTypeLabel->setText(TrEntityPropertyWidget("Water Type"));
    m_pColorParametersLabel->setText(TrEntityPropertyWidget("Color parameters"));
    m_pWaveParametersLabel->setText(TrEntityPropertyWidget("Wave parameters"));
    m_pLavaParametersLabel->setText(TrEntityPropertyWidget("Lava parameters"));
    m_pReloadWaterParameters->setText(TrEntityPropertyWidget("reload xml"));
    m_pTab->setTabText(PAGE_WATER, TrEntityPropertyWidget("Water"));

    m_pIsMerchant->setText(TrEntityPropertyWidget("Entity is a Merchant"));
    m_pMerchantEnabled->setText(TrEntityPropertyWidget("Enable Merchant"));
    m_pMerchantPriceFactorLabel->setText(TrEntityPropertyWidget("PriceFactor"));
    m_pBtnAddItem->setText(TrEntityPropertyWidget("Add"));
    m_pBtnRemoveItem->setText(TrEntityPropertyWidget("Remove"));
    m_pTab->setTabText(PAGE_MERCHANT, TrEntityPropertyWidget("Merchant"));

    m_pLabelOpener->setText(TrEntityPropertyWidget("Opener"));
    m_pLabelMusicLoop->setText(TrEntityPropertyWidget("MusicLoop"));
    m_pLabelTime->setText(TrEntityPropertyWidget("Time active"));
    m_pTimeStart->setText(QString());
    m_pTextLabelTimeTill->setText(TrEntityPropertyWidget("till"));
    m_pTimeEnd->setText(QString());
    m_pLabelOpenerAlt->setText(TrEntityPropertyWidget("Alt. Opener"));
    m_pLabelMusicLoopAlt->setText(TrEntityPropertyWidget("Alt. Loop"));
    m_pLabelOpenerB->setText(TrEntityPropertyWidget("Opener B"));
    m_pLabelMusicLoopB->setText(TrEntityPropertyWidget("MusLoop B"));
    m_pLabelProbability->setText(TrEntityPropertyWidget("Probability"));
    m_pMusicProbabilityText->setText(TrEntityPropertyWidget("50 %"));
    m_pLabelOpenerAltB->setText(TrEntityPropertyWidget("Alt.OpenerB"));
    m_pLabelMusicLoopAltB->setText(TrEntityPropertyWidget("Alt. Loop B"));
    for (QPushButton* button : {m_pBtnSelectOpenerTrack, m_pBtnSelectMusicLoop, m_pBtnSelectOpenerTrackAlt,
                                m_pBtnSelectMusicLoopAlt, m_pBtnSelectOpenerTrackB, m_pBtnSelectMusicLoopB,
                                m_pBtnSelectOpenerTrackAltB, m_pBtnSelectMusicLoopAltB})
        button->setText(TrEntityPropertyWidget("->"));
    m_pTab->setTabText(PAGE_MUSIC_ZONE, TrEntityPropertyWidget("Music Zone"));
}

// Defines one slot that prints its own name. `signature` is joined to the neighbouring literals at
// compile time and becomes part of qWarning's format string, so it must be a literal without a
// percent sign. `call` has to repeat the declared name and parameter types, and the return type
// must be void.
#define KV2_PROPERTY_DEFAULT_SLOT(signature, call)                                   \
    void CEdEntityPropertyWidgetBase::call {                                         \
        qWarning("CEdEntityPropertyWidgetBase::" signature ": Not implemented yet"); \
    }

// These bodies let the base class be created and connected on its own. CEdEntityPropertyWidget
// overrides each slot in this list, so with that class a warning points to a call made while only
// the base part exists, or to an explicit call of the base version. A slot newly declared in the
// base class needs a line here unless it is pure virtual or defined elsewhere; otherwise linking
// fails.
KV2_PROPERTY_DEFAULT_SLOT("OnCopyPos()", OnCopyPos())
KV2_PROPERTY_DEFAULT_SLOT("OnPlayerKitChanged(const QString&)", OnPlayerKitChanged(const QString&))
KV2_PROPERTY_DEFAULT_SLOT("UpdateEntityWorldData()", UpdateEntityWorldData())
KV2_PROPERTY_DEFAULT_SLOT("OnRemoveLoot()", OnRemoveLoot())
KV2_PROPERTY_DEFAULT_SLOT("OnItemDoubleClicked()", OnItemDoubleClicked())
KV2_PROPERTY_DEFAULT_SLOT("OnTeamChanged(const QString&)", OnTeamChanged(const QString&))
KV2_PROPERTY_DEFAULT_SLOT("OnUnitCountChanged(int)", OnUnitCountChanged(int))
KV2_PROPERTY_DEFAULT_SLOT("OnUpdateWaterBlockbits()", OnUpdateWaterBlockbits())
KV2_PROPERTY_DEFAULT_SLOT("OnBuildingUpgradeSelected(int)", OnBuildingUpgradeSelected(int))
KV2_PROPERTY_DEFAULT_SLOT("OnBuildingFlattenModeChanged(bool)", OnBuildingFlattenModeChanged(bool))
KV2_PROPERTY_DEFAULT_SLOT("OnObjectEnableAspect(bool)", OnObjectEnableAspect(bool))
KV2_PROPERTY_DEFAULT_SLOT("OnObjectSwitchState(bool)", OnObjectSwitchState(bool))
KV2_PROPERTY_DEFAULT_SLOT("OnSelectMusicOpener()", OnSelectMusicOpener())
KV2_PROPERTY_DEFAULT_SLOT("OnSelectMusicLoop()", OnSelectMusicLoop())
KV2_PROPERTY_DEFAULT_SLOT("OnUpdateEntity()", OnUpdateEntity())
KV2_PROPERTY_DEFAULT_SLOT("OnBuildingDisableDecal(bool)", OnBuildingDisableDecal(bool))
KV2_PROPERTY_DEFAULT_SLOT("OnMapChanged()", OnMapChanged())
KV2_PROPERTY_DEFAULT_SLOT("OnAddLoot()", OnAddLoot())
KV2_PROPERTY_DEFAULT_SLOT("ResetUndo(CGdEntityPositioned*)", ResetUndo(CGdEntityPositioned*))
KV2_PROPERTY_DEFAULT_SLOT("OnSelectMusicLoopAlt()", OnSelectMusicLoopAlt())
KV2_PROPERTY_DEFAULT_SLOT("OnSelectMusicOpenerAlt()", OnSelectMusicOpenerAlt())
KV2_PROPERTY_DEFAULT_SLOT("OnTimeSetStart()", OnTimeSetStart())
KV2_PROPERTY_DEFAULT_SLOT("OnTimeSetEnd()", OnTimeSetEnd())
KV2_PROPERTY_DEFAULT_SLOT("OnSelectTargetMap()", OnSelectTargetMap())
KV2_PROPERTY_DEFAULT_SLOT("OnReloadWaterXML()", OnReloadWaterXML())
KV2_PROPERTY_DEFAULT_SLOT("OnAddItem()", OnAddItem())
KV2_PROPERTY_DEFAULT_SLOT("OnRemoveItem()", OnRemoveItem())
KV2_PROPERTY_DEFAULT_SLOT("OnMerchantItemDoubleClicked()", OnMerchantItemDoubleClicked())
KV2_PROPERTY_DEFAULT_SLOT("OnSelectMusicLoopB()", OnSelectMusicLoopB())
KV2_PROPERTY_DEFAULT_SLOT("OnSelectMusicLoopAltB()", OnSelectMusicLoopAltB())
KV2_PROPERTY_DEFAULT_SLOT("OnSelectMusicOpenerB()", OnSelectMusicOpenerB())
KV2_PROPERTY_DEFAULT_SLOT("OnSelectMusicOpenerAltB()", OnSelectMusicOpenerAltB())
