/*
 * Builds the entity placement form in code: a tab widget with five pages for objects, units,
 * buildings, water and misc zones, each with a record tree above its settings. The constructor
 * creates the widgets page by page, fills in their texts through languageChange, and only then
 * wires signals in Connect, so the initial values raise no slot calls. The first three pages share
 * AddEntityPage; water and misc start from the plainer AddPage. The slots at the end only log a
 * warning, so this class supplies the layout and wiring but no behaviour of its own.
 */
#include "EdEntityMaskBase.h"

#include "EdFormFit.h"
#include "EdFormKit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Looks a text up in the "CEdEntityMaskBase" translation context. When there is no translation, Qt
// returns the source text itself, so the English strings in languageChange double as lookup keys
// and as the fallback.
QString TrEntityMaskBase(const char* text) {
    return QCoreApplication::translate("CEdEntityMaskBase", text);
}

// Creates a widget of type T under the given parent and names it. The parent owns the result, so
// callers never delete it, and T needs a constructor that takes a QWidget*. The object name lets
// the widget be found with findChild or addressed in a style sheet.
template <class T>
T* Make(QWidget* parent, const QString& name) {
    auto* widget = new T(parent);
    widget->setObjectName(name);
    return widget;
}
// Overload for plain literals. It converts from Latin-1 and forwards to the QString version, which
// AddEntityPage uses directly because its names are put together at run time.
template <class T>
T* Make(QWidget* parent, const char* name) {
    return Make<T>(parent, QString::fromLatin1(name));
}

// A record tree as every page shows it: decorated root, 20 pixels per level, both scroll bars, sorted by the
// first column.
QTreeWidget* MakeTree(QWidget* parent, const QString& name) {
    auto* tree = Make<QTreeWidget>(parent, name);
    tree->setRootIsDecorated(true);
    tree->setIndentation(20);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tree->setAllColumnsShowFocus(true);
    tree->setSortingEnabled(true);
    // With sorting on, a row moves to its sorted place as soon as its first column's text is set.
    // Code that fills such a tree should hold the item pointer rather than a row index;
    // BuildMiscPage switches sorting off for this reason.
    tree->sortByColumn(0, Qt::AscendingOrder);
    // Columns grow to their widest text, so deep record names stay readable (the scroll bar takes the rest).
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return tree;
}

// Creates a spin box with its range, start value and wrapping. Wrapping suits the angles: one step
// up from 359 gives 0, and one step down from 0 gives 359. Without it the box stops at either end.
QSpinBox* MakeSpin(QWidget* parent, const char* name, int minimum, int maximum, int value, bool wrapping) {
    auto* spin = Make<QSpinBox>(parent, name);
    // The range goes in before the value because setValue clamps to whatever range is set at that
    // moment, and a new QSpinBox only covers 0 to 99.
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    spin->setWrapping(wrapping);
    return spin;
}

// Fills the column choice and the two arrow buttons of a search row. Mind the argument order: next
// comes before prev, and since both are QPushButton pointers the compiler won't notice a swap.
void SetSearchTexts(QComboBox* type, QPushButton* next, QPushButton* prev) {
    // Clearing first keeps a repeated languageChange from adding the entries twice. It also drops
    // the user's choice: the first item added to an empty combo box becomes current, so the
    // selection returns to index 0, "Name", with "ID" at index 1.
    type->clear();
    type->addItem(TrEntityMaskBase("Name"));
    type->addItem(TrEntityMaskBase("ID"));
    next->setText(TrEntityMaskBase(">"));
    prev->setText(TrEntityMaskBase("<"));
}

}  // namespace

// Builds the whole form. The order of the steps matters: pages first, then texts, then
// connections, then the final fitting, because each step uses what the ones before it have
// created.
CEdEntityMaskBase::CEdEntityMaskBase(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    // A null name falls back to the class name, so the form has an object name either way.
    setObjectName(QString::fromLatin1(name ? name : "CEdEntityMaskBase"));
    setMinimumSize(400, 355);

    m_pTab = Make<QTabWidget>(this, "m_pTab");
    // Keeps the tabs from taking the keyboard focus, so switching pages with the mouse does not
    // pull it there.
    m_pTab->setFocusPolicy(Qt::NoFocus);
    m_pTab->setGeometry(0, 0, 400, 373);
    // Each Build call appends one tab, so this order decides the tab indices. languageChange
    // addresses the tabs through the PAGE_ constants, so a page that is moved or inserted here
    // needs those constants changed to match.
    BuildObjectsPage();
    BuildUnitsPage();
    BuildBuildingsPage();
    BuildWaterPage();
    BuildMiscPage();

    // Needs every page to exist, since it writes to widgets on all five without null checks. It
    // runs before Connect so that setting the default texts, such as the water height "5", does
    // not reach the slots while the form is still being constructed.
    languageChange();
    // expandedTo takes the larger value per dimension. While the form has no layout of its own,
    // Qt's minimum size hint is (-1, -1), so the result stays 400 x 373; a layout that needed 450
    // in width would give 450 x 373.
    resize(QSize(400, 373).expandedTo(minimumSizeHint()));
    Connect();
    EdFitTexts(*this);
}

// Nothing needs deleting by hand: the widgets, layouts and button group created here all hang
// below this form in Qt's parent tree and go with it.
CEdEntityMaskBase::~CEdEntityMaskBase() = default;

// Adds one tab and returns the grid that its content goes into. The new page and the widget
// carrying the grid are written back through the two reference parameters, so the caller's
// pointers are valid once this returns. Content widgets belong under layoutWidget, not under page.
QGridLayout* CEdEntityMaskBase::AddPage(QWidget*& page, const QString& pageName, QWidget*& layoutWidget,
                                        const QString& layoutName) {
    page = Make<QWidget>(m_pTab, pageName);
    layoutWidget = Make<QWidget>(page, layoutName);
    // The page gets no layout, so the size of this inner widget is set by hand: the full 400 in
    // width, and 333 in height, which is 40 less than the tab widget's 373.
    layoutWidget->setGeometry(0, 0, 400, 333);
    auto* grid = new QGridLayout(layoutWidget);
    // The grid shares its name with the widget that carries it, so a lookup by name has to ask for
    // the right type to tell them apart.
    grid->setObjectName(layoutName);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(4);
    // The tab starts without a label; languageChange supplies it, both at first and after a change
    // of language.
    m_pTab->addTab(page, QString());
    return grid;
}

QGridLayout* CEdEntityMaskBase::AddEntityPage(const SEntityPage& p) {
    // Every entity page is named after its word: "TabUnits", "m_pLayoutUnits", "m_UnitsListBox" and so on.
    const QString w = QString::fromLatin1(p.word);
    // Puts the page's word in place of %1: with "Units", the pattern "m_pSearchBtn%1Prev" becomes
    // "m_pSearchBtnUnitsPrev". The lambda holds w by reference, so it must not outlive this call.
    auto name = [&w](const char* pattern) { return QString::fromLatin1(pattern).arg(w); };
    QGridLayout* grid = AddPage(p.page, name("Tab%1"), p.layout, name("m_pLayout%1"));
    QWidget* parent = p.layout;

    // The search row: text, column choice, "<" and ">".
    p.search = Make<QLineEdit>(parent, name("m_pSearch%1"));
    p.search->setFixedHeight(20);
    p.searchType = Make<QComboBox>(parent, name("m_pSearch%1Type"));
    p.searchType->setFixedSize(80, 20);
    p.searchPrev = Make<QPushButton>(parent, name("m_pSearchBtn%1Prev"));
    p.searchPrev->setFixedSize(16, 20);
    p.searchNext = Make<QPushButton>(parent, name("m_pSearchBtn%1Next"));
    p.searchNext->setFixedSize(16, 20);
    // Created without a parent; addLayout below hands it to the grid, which then owns it.
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    // Stretch 1 gives spare width to the text field, while the combo box and the two buttons keep
    // their fixed sizes.
    row->addWidget(p.search, 1);
    row->addWidget(p.searchType);
    row->addWidget(p.searchPrev);
    row->addWidget(p.searchNext);
    grid->addLayout(row, 0, 0);

    p.tree = MakeTree(parent, name("m_%1ListBox"));
    grid->addWidget(p.tree, 1, 0);
    // Row 1 holds the tree, so it takes the spare height, and the search row above and the
    // settings box below stay compact.
    grid->setRowStretch(1, 1);

    p.settings = Make<QGroupBox>(parent, name("m_%1GroupBoxSettings"));
    grid->addWidget(p.settings, 2, 0);
    // Constructing the grid with the group box installs it there, so widgets that callers add to
    // the returned grid are laid out inside the box.
    auto* settings = new QGridLayout(p.settings);
    settings->setContentsMargins(6, 4, 6, 4);
    return settings;
}

void CEdEntityMaskBase::BuildObjectsPage() {
    // The entries are matched to the struct by position: word, page, layout widget, tree, search
    // field, next, prev, search type, settings box. Page and layout widget share a type, as do
    // next and prev, so a swapped pair would compile and only show up at run time.
    QGridLayout* settings = AddEntityPage({"Objects", TabObjects, m_pLayoutObjects, m_ObjectsListBox,
                                           m_pSearchObjects, m_pSearchBtnObjectsNext, m_pSearchBtnObjectsPrev,
                                           m_pSearchObjectsType, m_ObjectsGroupBoxSettings});
    // Read only after AddEntityPage has returned, because that call is what creates the box and
    // sets this member.
    QWidget* g = m_ObjectsGroupBoxSettings;
    m_ObjectsCheckBoxSnapToGrid = Make<QCheckBox>(g, "m_ObjectsCheckBoxSnapToGrid");
    m_ObjectsCheckBoxRandomAngle = Make<QCheckBox>(g, "m_ObjectsCheckBoxRandomAngle");
    m_ObjectsCheckBoxSpray = Make<QCheckBox>(g, "m_ObjectsCheckBoxSpray");
    m_ObjectsLabelSprayDensity = Make<QLabel>(g, "m_ObjectsLabelSprayDensity");
    // The density label and its spin box start disabled, in step with the Spray check box, which
    // starts unchecked.
    m_ObjectsLabelSprayDensity->setEnabled(false);
    m_ObjectsSpinBoxSprayDensity = MakeSpin(g, "m_ObjectsSpinBoxSprayDensity", 0, 50, 5, true);
    m_ObjectsSpinBoxSprayDensity->setEnabled(false);
    m_ObjectsLabelAngle = Make<QLabel>(g, "m_ObjectsLabelAngle");
    m_ObjectsSpinBoxAngle = MakeSpin(g, "m_ObjectsSpinBoxAngle", 0, 359, 0, true);
    m_pObjectHeightLabel = Make<QLabel>(g, "m_pObjectHeightLabel");
    // Height may be negative and does not wrap, so stepping past 1000 stops there instead of
    // jumping to -1000. The unit stands in a separate label in the fourth column, not in the spin
    // box.
    m_pObjectHeight = MakeSpin(g, "m_pObjectHeight", -1000, 1000, 0, false);
    m_pTextLabelHeightcm = Make<QLabel>(g, "m_pTextLabelHeightcm");
    m_ObjectsLabelTag = Make<QLabel>(g, "m_ObjectsLabelTag");
    m_pObjectsTag = Make<QLineEdit>(g, "m_pObjectsTag");

    settings->addWidget(m_ObjectsCheckBoxSnapToGrid, 0, 0);
    settings->addWidget(m_ObjectsCheckBoxRandomAngle, 1, 0);
    settings->addWidget(m_ObjectsCheckBoxSpray, 2, 0);
    settings->addWidget(m_ObjectsLabelAngle, 0, 1);
    settings->addWidget(m_ObjectsSpinBoxAngle, 0, 2);
    settings->addWidget(m_ObjectsLabelSprayDensity, 2, 1);
    settings->addWidget(m_ObjectsSpinBoxSprayDensity, 2, 2);
    settings->addWidget(m_pObjectHeightLabel, 1, 1);
    settings->addWidget(m_pObjectHeight, 1, 2);
    settings->addWidget(m_pTextLabelHeightcm, 1, 3);
    settings->addWidget(m_ObjectsLabelTag, 3, 0);
    // Spans columns 1 to 3, so the tag field reaches under the spin boxes and the unit label.
    settings->addWidget(m_pObjectsTag, 3, 1, 1, 3);
}

void CEdEntityMaskBase::BuildUnitsPage() {
    QGridLayout* settings = AddEntityPage({"Units", TabUnits, m_pLayoutUnits, m_UnitsListBox, m_pSearchUnits,
                                           m_pSearchBtnUnitsNext, m_pSearchBtnUnitsPrev, m_pSearchUnitsType,
                                           m_UnitsGroupBoxSettings});
    QWidget* g = m_UnitsGroupBoxSettings;
    // Qt's default Tab order follows the order in which widgets are created, not their place in
    // the grid. Here the tag field comes first and the player kit fifth, although the grid shows
    // the kit in the top row. Reordering these lines changes keyboard navigation.
    m_pUnitsLabelTag = Make<QLabel>(g, "m_pUnitsLabelTag");
    m_pUnitsTag = Make<QLineEdit>(g, "m_pUnitsTag");
    m_UnitsLabelTeam = Make<QLabel>(g, "m_UnitsLabelTeam");
    m_pUnitsComboTeam = Make<QComboBox>(g, "m_pUnitsComboTeam");
    m_UnitsLabelLevel = Make<QLabel>(g, "m_UnitsLabelLevel");
    // Levels run from 1 to 50 and stop at both ends. The minimum of 1 is also the value at which
    // the special text set in languageChange is displayed.
    m_UnitsSpinBoxLevel = MakeSpin(g, "m_UnitsSpinBoxLevel", 1, 50, 1, false);
    m_UnitsLabelAngle = Make<QLabel>(g, "m_UnitsLabelAngle");
    m_UnitsSpinBoxAngle = MakeSpin(g, "m_UnitsSpinBoxAngle", 0, 359, 0, true);
    m_UnitsLabelPlayerKit = Make<QLabel>(g, "m_UnitsLabelPlayerKit");
    m_pUnitsComboPlayerKit = Make<QComboBox>(g, "m_pUnitsComboPlayerKit");
    m_UnitsCheckBoxSnapToGrid = Make<QCheckBox>(g, "m_UnitsCheckBoxSnapToGrid");
    m_UnitsCheckBoxRandomAngle = Make<QCheckBox>(g, "m_UnitsCheckBoxRandomAngle");

    settings->addWidget(m_UnitsLabelPlayerKit, 0, 0);
    settings->addWidget(m_pUnitsComboPlayerKit, 0, 1);
    settings->addWidget(m_UnitsLabelTeam, 0, 2);
    settings->addWidget(m_pUnitsComboTeam, 0, 3);
    settings->addWidget(m_UnitsLabelLevel, 1, 0);
    settings->addWidget(m_UnitsSpinBoxLevel, 1, 1);
    settings->addWidget(m_UnitsLabelAngle, 1, 2);
    settings->addWidget(m_UnitsSpinBoxAngle, 1, 3);
    settings->addWidget(m_UnitsCheckBoxSnapToGrid, 2, 0, 1, 2);
    settings->addWidget(m_UnitsCheckBoxRandomAngle, 2, 2, 1, 2);
    settings->addWidget(m_pUnitsLabelTag, 3, 0);
    settings->addWidget(m_pUnitsTag, 3, 1, 1, 3);
    // Columns 1 and 3 hold the input fields and share the spare width equally; the label columns 0
    // and 2 stay as narrow as their texts allow.
    settings->setColumnStretch(1, 1);
    settings->setColumnStretch(3, 1);
}

// Follows the same pattern as the units page, with a unit count added. That pushes the check boxes
// onto two rows in the right half and the tag field down to row 4.
void CEdEntityMaskBase::BuildBuildingsPage() {
    QGridLayout* settings =
        AddEntityPage({"Buildings", TabBuildings, m_pLayoutBuildings, m_BuildingsListBox, m_pSearchBuildings,
                       m_pSearchBtnBuildingsNext, m_pSearchBtnBuildingsPrev, m_pSearchBuildingsType,
                       m_BuildingsGroupBoxSettings});
    QWidget* g = m_BuildingsGroupBoxSettings;
    m_BuildingsCheckBoxRandomAngle = Make<QCheckBox>(g, "m_BuildingsCheckBoxRandomAngle");
    m_BuildingsLabelAngle = Make<QLabel>(g, "m_BuildingsLabelAngle");
    m_BuildingsSpinBoxAngle = MakeSpin(g, "m_BuildingsSpinBoxAngle", 0, 359, 0, true);
    m_BuildingsLabelPlayerKit = Make<QLabel>(g, "m_BuildingsLabelPlayerKit");
    m_pBuildingsComboPlayerKit = Make<QComboBox>(g, "m_pBuildingsComboPlayerKit");
    m_BuildingsLabelLevel = Make<QLabel>(g, "m_BuildingsLabelLevel");
    m_BuildingsSpinBoxLevel = MakeSpin(g, "m_BuildingsSpinBoxLevel", 1, 50, 1, false);
    m_BuildingsLabelUnitSpawn = Make<QLabel>(g, "m_BuildingsLabelUnitSpawn");
    // The unit count starts at 20, accepts 0 to 99 and does not wrap, so stepping down from 0
    // stays at 0.
    m_BuildingsSpinBoxUnitSpawn = MakeSpin(g, "m_BuildingsSpinBoxUnitSpawn", 0, 99, 20, false);
    m_BuildingsLabelTag = Make<QLabel>(g, "m_BuildingsLabelTag");
    m_pBuildingsTag = Make<QLineEdit>(g, "m_pBuildingsTag");
    m_BuildingsLabelTeam = Make<QLabel>(g, "m_BuildingsLabelTeam");
    m_pBuildingsComboTeam = Make<QComboBox>(g, "m_pBuildingsComboTeam");
    m_BuildingsCheckBoxSnapToGrid = Make<QCheckBox>(g, "m_BuildingsCheckBoxSnapToGrid");

    settings->addWidget(m_BuildingsLabelPlayerKit, 0, 0);
    settings->addWidget(m_pBuildingsComboPlayerKit, 0, 1);
    settings->addWidget(m_BuildingsLabelTeam, 0, 2);
    settings->addWidget(m_pBuildingsComboTeam, 0, 3);
    settings->addWidget(m_BuildingsLabelLevel, 1, 0);
    settings->addWidget(m_BuildingsSpinBoxLevel, 1, 1);
    settings->addWidget(m_BuildingsLabelAngle, 1, 2);
    settings->addWidget(m_BuildingsSpinBoxAngle, 1, 3);
    settings->addWidget(m_BuildingsLabelUnitSpawn, 2, 0);
    settings->addWidget(m_BuildingsSpinBoxUnitSpawn, 2, 1);
    settings->addWidget(m_BuildingsCheckBoxRandomAngle, 2, 2, 1, 2);
    settings->addWidget(m_BuildingsCheckBoxSnapToGrid, 3, 2, 1, 2);
    settings->addWidget(m_BuildingsLabelTag, 4, 0);
    settings->addWidget(m_pBuildingsTag, 4, 1, 1, 3);
    settings->setColumnStretch(1, 1);
    settings->setColumnStretch(3, 1);
}

// Has no search row, so it uses AddPage directly, with the tree in row 0 and the settings box in
// row 1. The tree stays empty here: its four rows are created in languageChange, since their texts
// are translated.
void CEdEntityMaskBase::BuildWaterPage() {
    QGridLayout* grid =
        AddPage(TabWater, QStringLiteral("TabWater"), m_pLayoutWater, QStringLiteral("m_pLayoutWater"));
    QWidget* p = m_pLayoutWater;
    m_WaterListBox = MakeTree(p, QStringLiteral("m_WaterListBox"));
    m_WaterListBox->setColumnCount(2);
    grid->addWidget(m_WaterListBox, 0, 0);
    grid->setRowStretch(0, 1);

    m_WaterGroupBoxSettings = Make<QGroupBox>(p, "m_WaterGroupBoxSettings");
    grid->addWidget(m_WaterGroupBoxSettings, 1, 0);
    QWidget* g = m_WaterGroupBoxSettings;
    auto* settings = new QGridLayout(g);
    settings->setContentsMargins(6, 4, 6, 4);
    m_pColorParametersLabel = Make<QLabel>(g, "m_pColorParametersLabel");
    m_pColorParametersValue = Make<QComboBox>(g, "m_pColorParametersValue");
    m_pHeightLabel = Make<QLabel>(g, "m_pHeightLabel");
    m_pHeightValue = Make<QLineEdit>(g, "m_pHeightValue");
    m_pLabelCM = Make<QLabel>(g, "m_pLabelCM");
    m_pWaveParametersLabel = Make<QLabel>(g, "m_pWaveParametersLabel");
    m_pWaveParametersValue = Make<QComboBox>(g, "m_pWaveParametersValue");
    m_pLavaParametersLabel = Make<QLabel>(g, "m_pLavaParametersLabel");
    m_pLavaParametersValue = Make<QComboBox>(g, "m_pLavaParametersValue");
    m_pReloadWaterParameters = Make<QPushButton>(g, "m_pReloadWaterParameters");

    settings->addWidget(m_pHeightLabel, 0, 0);
    settings->addWidget(m_pHeightValue, 0, 1);
    settings->addWidget(m_pLabelCM, 0, 2);
    settings->addWidget(m_pColorParametersLabel, 1, 0);
    // The value fields span two columns to line up with the height row, where the third column is
    // taken by the unit label.
    settings->addWidget(m_pColorParametersValue, 1, 1, 1, 2);
    settings->addWidget(m_pWaveParametersLabel, 2, 0);
    settings->addWidget(m_pWaveParametersValue, 2, 1, 1, 2);
    settings->addWidget(m_pLavaParametersLabel, 3, 0);
    settings->addWidget(m_pLavaParametersValue, 3, 1, 1, 2);
    settings->addWidget(m_pReloadWaterParameters, 4, 1, 1, 2);
    settings->setColumnStretch(1, 1);
}

// Stacks three parts below the tree inside one flat group box: the tag row, the GeoType box, and a
// cell shared by four frames with settings for particular kinds of entry. The frames overlap in
// that cell, so whoever shows one has to hide the others.
void CEdEntityMaskBase::BuildMiscPage() {
    QGridLayout* grid =
        AddPage(TabMisc, QStringLiteral("TabMisc"), m_pLayoutMisc, QStringLiteral("m_pLayoutMisc"));
    QWidget* p = m_pLayoutMisc;
    m_MiscListBox = MakeTree(p, QStringLiteral("m_MiscListBox"));
    m_MiscListBox->setRootIsDecorated(true);
    m_MiscListBox->setIndentation(20);
    m_MiscListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_MiscListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Has to be off because languageChange names the rows by index. With sorting on, the first
    // name set would move its row behind the six blank ones, and later indices would hit rows
    // already named.
    m_MiscListBox->setSortingEnabled(false);
    // The tree takes ownership of each new item and appends it. The rows stay blank until
    // languageChange, which expects exactly these seven: topLevelItem returns null beyond the last
    // row, and the result is used unchecked there.
    for (int i = 0; i < 7; ++i) new QTreeWidgetItem(m_MiscListBox);
    grid->addWidget(m_MiscListBox, 0, 0);
    grid->setRowStretch(0, 1);

    m_pMiscGroupBackground = Make<QGroupBox>(p, "m_pMiscGroupBackground");
    m_pMiscGroupBackground->setFlat(true);
    grid->addWidget(m_pMiscGroupBackground, 1, 0);
    auto* back = new QGridLayout(m_pMiscGroupBackground);
    back->setContentsMargins(2, 2, 2, 2);
    QWidget* b = m_pMiscGroupBackground;
    m_pMiscLabelTag = Make<QLabel>(b, "m_pMiscLabelTag");
    m_pMiscTag = Make<QLineEdit>(b, "m_pMiscTag");
    m_pMiscAddScriptGroup = Make<QPushButton>(b, "m_pMiscAddScriptGroup");
    // An explicitly hidden widget stays hidden when its parent is shown, and the grid reserves no
    // space for it, so the tag field gets the room until the button is shown.
    m_pMiscAddScriptGroup->hide();
    back->addWidget(m_pMiscLabelTag, 0, 0);
    back->addWidget(m_pMiscTag, 0, 1);
    back->addWidget(m_pMiscAddScriptGroup, 0, 2);

    m_pMiscGeoTypeBox = Make<QGroupBox>(b, "m_pMiscGeoTypeBox");
    // Disabling the group box disables everything inside it, so the radio buttons and size fields
    // can be switched together through this one widget.
    m_pMiscGeoTypeBox->setEnabled(false);
    m_pMiscToggleGeoType = new QButtonGroup(m_pMiscGeoTypeBox);
    m_pMiscToggleGeoType->setObjectName(QStringLiteral("m_pMiscToggleGeoType"));
    m_pMiscGeoSphere = Make<QRadioButton>(m_pMiscGeoTypeBox, "m_pMiscGeoSphere");
    m_pMiscGeoBox = Make<QRadioButton>(m_pMiscGeoTypeBox, "m_pMiscGeoBox");
    // The ids are 0 for the sphere and 1 for the box. They apply to queries on the button group;
    // the value that Connect passes to OnMiscToggleGeoType is a different one, 0 or 2.
    m_pMiscToggleGeoType->addButton(m_pMiscGeoSphere, 0);
    m_pMiscToggleGeoType->addButton(m_pMiscGeoBox, 1);
    m_pMiscGeoBox->setChecked(true);
    auto* geo = new QGridLayout(m_pMiscGeoTypeBox);
    geo->setContentsMargins(4, 4, 4, 4);
    m_pMiscLabelSizeX = Make<QLabel>(m_pMiscGeoTypeBox, "m_pMiscLabelSizeX");
    m_pMiscSizeX = Make<QLineEdit>(m_pMiscGeoTypeBox, "m_pMiscSizeX");
    m_pMiscLabelSizeZ = Make<QLabel>(m_pMiscGeoTypeBox, "m_pMiscLabelSizeZ");
    m_pMiscSizeZ = Make<QLineEdit>(m_pMiscGeoTypeBox, "m_pMiscSizeZ");
    // A line edit does not own its validator, so the edit is also passed as the parent, which ties
    // their lifetimes. The validator accepts 1 to 700, but an empty field or a 0 counts as an
    // intermediate state and can stand there while typing. textChanged reports those too, so a
    // reader of the text must still check it.
    for (QLineEdit* size : {m_pMiscSizeX, m_pMiscSizeZ}) size->setValidator(new QIntValidator(1, 700, size));
    geo->addWidget(m_pMiscGeoSphere, 0, 0);
    geo->addWidget(m_pMiscGeoBox, 0, 1);
    geo->addWidget(m_pMiscLabelSizeX, 1, 0);
    geo->addWidget(m_pMiscSizeX, 1, 1);
    geo->addWidget(m_pMiscLabelSizeZ, 2, 0);
    geo->addWidget(m_pMiscSizeZ, 2, 1);
    back->addWidget(m_pMiscGeoTypeBox, 1, 0, 1, 3);

    // The four frames share one cell: at most one is shown.
    auto frame = [b, back](const char* name) {
        auto* f = Make<QFrame>(b, name);
        f->setFrameShape(QFrame::NoFrame);
        auto* layout = new QGridLayout(f);
        layout->setContentsMargins(0, 0, 0, 0);
        back->addWidget(f, 2, 0, 1, 3);
        return layout;
    };
    QGridLayout* portal = frame("m_pFramePortal");
    m_pFramePortal = static_cast<QFrame*>(portal->parentWidget());
    m_pFramePortal->hide();
    m_MiscLabelPlayerKit = Make<QLabel>(m_pFramePortal, "m_MiscLabelPlayerKit");
    m_pMiscComboPlayerKit = Make<QComboBox>(m_pFramePortal, "m_pMiscComboPlayerKit");
    m_pMiscLabelPortalName = Make<QLabel>(m_pFramePortal, "m_pMiscLabelPortalName");
    m_pMiscPortalName = Make<QLineEdit>(m_pFramePortal, "m_pMiscPortalName");
    portal->addWidget(m_MiscLabelPlayerKit, 0, 0);
    portal->addWidget(m_pMiscComboPlayerKit, 0, 1);
    portal->addWidget(m_pMiscLabelPortalName, 1, 0);
    portal->addWidget(m_pMiscPortalName, 1, 1);

    QGridLayout* defense = frame("m_pFrameDefense");
    // The one frame of the four that is not hidden after creation, so it is what the shared cell
    // shows at first.
    m_pFrameDefense = static_cast<QFrame*>(defense->parentWidget());
    m_MiscLabelOwner = Make<QLabel>(m_pFrameDefense, "m_MiscLabelOwner");
    m_pMiscComboOwner = Make<QComboBox>(m_pFrameDefense, "m_pMiscComboOwner");
    m_MiscLabelPriority = Make<QLabel>(m_pFrameDefense, "m_MiscLabelPriority");
    m_pMiscComboPriority = Make<QComboBox>(m_pFrameDefense, "m_pMiscComboPriority");
    // Three blank entries as placeholders: setItemText in languageChange only changes entries that
    // exist. As the texts are replaced in place, the chosen priority survives a change of
    // language. Index 1, selected next, is the one that gets the text "Default".
    m_pMiscComboPriority->addItems({QString(), QString(), QString()});
    m_pMiscComboPriority->setCurrentIndex(1);
    m_pDefenseTroupSizeLabel = Make<QLabel>(m_pFrameDefense, "m_pDefenseTroupSizeLabel");
    m_pDefenseTroupSize = Make<QLineEdit>(m_pFrameDefense, "m_pDefenseTroupSize");
    m_pDefenseBuildTower = Make<QCheckBox>(m_pFrameDefense, "m_pDefenseBuildTower");
    defense->addWidget(m_MiscLabelOwner, 0, 0);
    defense->addWidget(m_pMiscComboOwner, 0, 1);
    defense->addWidget(m_MiscLabelPriority, 1, 0);
    defense->addWidget(m_pMiscComboPriority, 1, 1);
    defense->addWidget(m_pDefenseTroupSizeLabel, 2, 0);
    defense->addWidget(m_pDefenseTroupSize, 2, 1);
    defense->addWidget(m_pDefenseBuildTower, 3, 0, 1, 2);

    // Adds one row of label, text field and narrow select button, and stores the three pointers
    // through its reference parameters. The object names and the members are passed side by side,
    // so each string has to match the member next to it.
    auto track = [](QGridLayout* layout, QWidget* f, int row, const char* label, QLabel*& l, const char* edit,
                    QLineEdit*& e, const char* button, QPushButton*& pb) {
        l = Make<QLabel>(f, label);
        e = Make<QLineEdit>(f, edit);
        pb = Make<QPushButton>(f, button);
        pb->setFixedWidth(24);
        layout->addWidget(l, row, 0);
        layout->addWidget(e, row, 1);
        layout->addWidget(pb, row, 2);
    };
    QGridLayout* music = frame("m_pFrameMusic");
    m_pFrameMusic = static_cast<QFrame*>(music->parentWidget());
    m_pFrameMusic->hide();
    track(music, m_pFrameMusic, 0, "m_MiscLabelMusicOpener", m_MiscLabelMusicOpener, "m_pMiscMusicOpener",
          m_pMiscMusicOpener, "m_pBtnSelectOpenerTrack", m_pBtnSelectOpenerTrack);
    track(music, m_pFrameMusic, 1, "m_pMiscLabelMusicLoop", m_pMiscLabelMusicLoop, "m_pMiscMusicLoop",
          m_pMiscMusicLoop, "m_pBtnSelectLoopTrack", m_pBtnSelectLoopTrack);

    QGridLayout* atmo = frame("m_pFrameAtmo");
    m_pFrameAtmo = static_cast<QFrame*>(atmo->parentWidget());
    m_pFrameAtmo->hide();
    track(atmo, m_pFrameAtmo, 0, "m_pMiscLabelAtmoType", m_pMiscLabelAtmoType, "m_pMiscAtmoType", m_pMiscAtmoType,
          "m_pBtnSelectAtmoType", m_pBtnSelectAtmoType);
    track(atmo, m_pFrameAtmo, 1, "m_pMiscLabelAtmoTypeNight", m_pMiscLabelAtmoTypeNight, "m_pMiscAtmoTypeNight",
          m_pMiscAtmoTypeNight, "m_pBtnSelectAtmoTypeNight", m_pBtnSelectAtmoTypeNight);
    m_pMiscLabelAtmoDayTime = Make<QLabel>(m_pFrameAtmo, "m_pMiscLabelAtmoDayTime");
    m_pAtmoDayTimeStart = Make<QLineEdit>(m_pFrameAtmo, "m_pAtmoDayTimeStart");
    m_pMiscLabelAtmoDayTimeTo = Make<QLabel>(m_pFrameAtmo, "m_pMiscLabelAtmoDayTimeTo");
    m_pAtmoDayTimeEnd = Make<QLineEdit>(m_pFrameAtmo, "m_pAtmoDayTimeEnd");
    // Each 9 demands a digit, and the blank after the semicolon is what empty positions show. The
    // mask checks the form but not the range: "24:00" passes, and so would "99:99", so the hours
    // and minutes need checking where the text is read.
    for (QLineEdit* time : {m_pAtmoDayTimeStart, m_pAtmoDayTimeEnd}) time->setInputMask(QStringLiteral("99:99; "));
    // The two times and the word between them form a row of their own, spanning the field and
    // button columns, because this line has no select button.
    auto* times = new QHBoxLayout;
    times->addWidget(m_pAtmoDayTimeStart);
    times->addWidget(m_pMiscLabelAtmoDayTimeTo);
    times->addWidget(m_pAtmoDayTimeEnd);
    atmo->addWidget(m_pMiscLabelAtmoDayTime, 2, 0);
    atmo->addLayout(times, 2, 1, 1, 2);
}

// Wires every page to the slots. Keep in mind which signals also fire on changes made by code:
// valueChanged, toggled and textChanged do, while textActivated, activated and clicked only follow
// the user. Code that fills in a spin box, check box or text field after this point will therefore
// trigger the matching slot, but choosing a combo box entry will not.
void CEdEntityMaskBase::Connect() {
    using B = CEdEntityMaskBase;
    // Objects.
    connect(m_ObjectsListBox, &QTreeWidget::itemSelectionChanged, this, &B::OnObjectsSelectionChanged);
    // Comes on top of the selection signal because clicking a row that is already selected changes
    // no selection, yet still counts as a click. The lambda drops the column argument. The object,
    // unit and building trees share this slot, so the item is the only hint of which page was
    // clicked.
    connect(m_ObjectsListBox, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { OnListViewItemClicked(item); });
    connect(m_pSearchObjects, &QLineEdit::textChanged, this, &B::OnSearchObjects);
    connect(m_pSearchBtnObjectsNext, &QPushButton::clicked, this, &B::OnSearchObjectsNext);
    connect(m_pSearchBtnObjectsPrev, &QPushButton::clicked, this, &B::OnSearchObjectsPrev);
    connect(m_ObjectsCheckBoxSnapToGrid, &QCheckBox::toggled, this, &B::OnObjectsSnapToGridStateChanged);
    connect(m_ObjectsCheckBoxRandomAngle, &QCheckBox::toggled, this, &B::OnObjectsAngleStateChanged);
    connect(m_ObjectsCheckBoxSpray, &QCheckBox::toggled, this, &B::OnObjectsSprayStateChanged);
    connect(m_ObjectsSpinBoxSprayDensity, &QSpinBox::valueChanged, this, &B::OnObjectsSprayDensityChanged);
    connect(m_ObjectsSpinBoxAngle, &QSpinBox::valueChanged, this, &B::OnObjectsAngleChanged);
    connect(m_pObjectHeight, &QSpinBox::valueChanged, this, &B::OnObjectsHeightChanged);
    // The tag fields of the object, unit and building pages all go to OnTagChanged, which receives
    // the new text but not which field it came from.
    connect(m_pObjectsTag, &QLineEdit::textChanged, this, &B::OnTagChanged);
    // Units.
    connect(m_UnitsListBox, &QTreeWidget::itemSelectionChanged, this, &B::OnUnitsSelectionChanged);
    connect(m_UnitsListBox, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { OnListViewItemClicked(item); });
    connect(m_pSearchUnits, &QLineEdit::textChanged, this, &B::OnSearchUnits);
    connect(m_pSearchBtnUnitsNext, &QPushButton::clicked, this, &B::OnSearchUnitsNext);
    connect(m_pSearchBtnUnitsPrev, &QPushButton::clicked, this, &B::OnSearchUnitsPrev);
    connect(m_pUnitsTag, &QLineEdit::textChanged, this, &B::OnTagChanged);
    // The slot takes no arguments, so Qt drops the chosen text. That lets combo boxes and text
    // fields share OnValueChanged, which has to read the current state from the widgets.
    connect(m_pUnitsComboTeam, &QComboBox::textActivated, this, &B::OnValueChanged);
    connect(m_UnitsSpinBoxLevel, &QSpinBox::valueChanged, this, &B::OnUnitsLevelChanged);
    connect(m_UnitsSpinBoxAngle, &QSpinBox::valueChanged, this, &B::OnUnitsAngleChanged);
    connect(m_pUnitsComboPlayerKit, &QComboBox::textActivated, this, &B::OnUnitsPlayerKitChanged);
    connect(m_UnitsCheckBoxSnapToGrid, &QCheckBox::toggled, this, &B::OnUnitsSnapToGridStateChanged);
    connect(m_UnitsCheckBoxRandomAngle, &QCheckBox::toggled, this, &B::OnUnitsAngleStateChanged);
    // Buildings.
    connect(m_BuildingsListBox, &QTreeWidget::itemSelectionChanged, this, &B::OnBuildingsSelectionChanged);
    connect(m_BuildingsListBox, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { OnListViewItemClicked(item); });
    connect(m_pSearchBuildings, &QLineEdit::textChanged, this, &B::OnSearchBuildings);
    connect(m_pSearchBtnBuildingsNext, &QPushButton::clicked, this, &B::OnSearchBuildingsNext);
    connect(m_pSearchBtnBuildingsPrev, &QPushButton::clicked, this, &B::OnSearchBuildingsPrev);
    connect(m_BuildingsCheckBoxRandomAngle, &QCheckBox::toggled, this, &B::OnBuildingsAngleStateChanged);
    connect(m_BuildingsSpinBoxAngle, &QSpinBox::valueChanged, this, &B::OnBuildingsAngleChanged);
    connect(m_pBuildingsComboPlayerKit, &QComboBox::textActivated, this, &B::OnBuildingsPlayerKitChanged);
    connect(m_BuildingsSpinBoxLevel, &QSpinBox::valueChanged, this, &B::OnBuildingsLevelChanged);
    connect(m_BuildingsSpinBoxUnitSpawn, &QSpinBox::valueChanged, this, &B::OnBuildingsUnitCountChanged);
    connect(m_pBuildingsTag, &QLineEdit::textChanged, this, &B::OnTagChanged);
    connect(m_pBuildingsComboTeam, &QComboBox::textActivated, this, &B::OnValueChanged);
    connect(m_BuildingsCheckBoxSnapToGrid, &QCheckBox::toggled, this, &B::OnBuildingsSnapToGridStateChanged);
    // Water.
    connect(m_WaterListBox, &QTreeWidget::itemSelectionChanged, this, &B::OnWaterSelectionChanged);
    // Colour, height and wave changes run the same slot as choosing a water type, so it has to
    // take in all of these settings and not just the selected row. activated also fires when the
    // user picks the entry that is already current.
    connect(m_pColorParametersValue, &QComboBox::activated, this, &B::OnWaterSelectionChanged);
    connect(m_pHeightValue, &QLineEdit::textChanged, this, &B::OnWaterSelectionChanged);
    connect(m_pWaveParametersValue, &QComboBox::activated, this, &B::OnWaterSelectionChanged);
    connect(m_pReloadWaterParameters, &QPushButton::clicked, this, &B::OnReloadWaterParameters);
    // Misc.
    connect(m_pMiscComboPlayerKit, &QComboBox::textActivated, this, &B::OnMiscPlayerKitChanged);
    connect(m_pMiscComboOwner, &QComboBox::textActivated, this, &B::OnValueChanged);
    connect(m_MiscListBox, &QTreeWidget::itemSelectionChanged, this, &B::OnMiscSelectionChanged);
    // These eight fields report on every keystroke, so the slot sees half-typed values, for
    // example a size of 7 on the way to 700.
    for (QLineEdit* edit : {m_pMiscTag, m_pMiscSizeX, m_pMiscSizeZ, m_pMiscPortalName, m_pMiscMusicOpener,
                            m_pMiscMusicLoop, m_pMiscAtmoType, m_pMiscAtmoTypeNight})
        connect(edit, &QLineEdit::textChanged, this, &B::OnValueChanged);
    connect(m_pMiscComboPriority, &QComboBox::textActivated, this, &B::OnValueChanged);
    connect(m_pMiscAddScriptGroup, &QPushButton::clicked, this, &B::OnMiscAddScriptGroup);
    // Qt's states of "Box": 0 off, 2 on.
    connect(m_pMiscGeoBox, &QRadioButton::toggled, this, [this](bool on) { OnMiscToggleGeoType(on ? 2 : 0); });
    connect(m_pBtnSelectOpenerTrack, &QPushButton::clicked, this, &B::OnSelectOpenerTrack);
    connect(m_pBtnSelectLoopTrack, &QPushButton::clicked, this, &B::OnSelectLoopTrack);
    connect(m_pBtnSelectAtmoType, &QPushButton::clicked, this, &B::OnSelectAtmoType);
    connect(m_pBtnSelectAtmoTypeNight, &QPushButton::clicked, this, &B::OnSelectAtmoTypeNight);
    // With an input mask set, Qt emits returnPressed only when the text satisfies the mask.
    // Pressing Return on a time with a digit missing therefore does not reach the slot.
    connect(m_pAtmoDayTimeStart, &QLineEdit::returnPressed, this, &B::OnMiscAtmoDaytimeStartChanged);
    connect(m_pAtmoDayTimeEnd, &QLineEdit::returnPressed, this, &B::OnMiscAtmoDaytimeEndChanged);
    // Gives the time a second way to the slot besides Return. The slot can thus run twice for the
    // same text, so handling it must be repeatable. installEventFilter takes no ownership, so the
    // filter object needs an owner of its own.
    m_pAtmoDayTimeStart->installEventFilter(
        new CEdFocusOutRelay(m_pAtmoDayTimeStart, [this] { OnMiscAtmoDaytimeStartChanged(); }));
    m_pAtmoDayTimeEnd->installEventFilter(
        new CEdFocusOutRelay(m_pAtmoDayTimeEnd, [this] { OnMiscAtmoDaytimeEndChanged(); }));

    // The pages were added long before this connection, so the change to the first tab goes
    // unreported. The slot takes no index and has to ask the tab widget for the current page.
    connect(m_pTab, &QTabWidget::currentChanged, this, &B::OnTabChanged);
}

// Sets all visible texts and can be called again after a change of language. Such a call also
// restores the default contents: the water height goes back to 5, both zone sizes to 1, the troop
// size to 0 and the times to 00:00 and 24:00. Once Connect has run, each of the connected fields
// whose text really changes also triggers its slot.
void CEdEntityMaskBase::languageChange() {
    setWindowTitle(TrEntityMaskBase("Entity Placement"));
    m_pTab->setTabText(PAGE_OBJECTS, TrEntityMaskBase("Objects"));
    m_pTab->setTabText(PAGE_UNITS, TrEntityMaskBase("Units"));
    m_pTab->setTabText(PAGE_BUILDINGS, TrEntityMaskBase("Buildings"));
    m_pTab->setTabText(PAGE_WATER, TrEntityMaskBase("Water"));
    m_pTab->setTabText(PAGE_MISC, TrEntityMaskBase("Misc"));

    SetSearchTexts(m_pSearchObjectsType, m_pSearchBtnObjectsNext, m_pSearchBtnObjectsPrev);
    m_ObjectsGroupBoxSettings->setTitle(QString());
    // The ampersand underlines the g and makes Alt+G toggle the box. All three entity pages use
    // the same letter, which works because Qt only honours shortcuts of visible widgets, and one
    // page shows at a time.
    m_ObjectsCheckBoxSnapToGrid->setText(TrEntityMaskBase("Snap to &grid"));
    m_ObjectsCheckBoxRandomAngle->setText(TrEntityMaskBase("Random &angle"));
    m_ObjectsCheckBoxSpray->setText(TrEntityMaskBase("Spray"));
    m_ObjectsLabelSprayDensity->setText(TrEntityMaskBase("Spray Density:"));
    m_ObjectsLabelAngle->setText(TrEntityMaskBase("Angle:"));
    m_pObjectHeightLabel->setText(TrEntityMaskBase("Height:"));
    m_pTextLabelHeightcm->setText(TrEntityMaskBase("cm"));
    m_ObjectsLabelTag->setText(TrEntityMaskBase("Tag:"));

    SetSearchTexts(m_pSearchUnitsType, m_pSearchBtnUnitsNext, m_pSearchBtnUnitsPrev);
    m_UnitsGroupBoxSettings->setTitle(QString());
    m_pUnitsLabelTag->setText(TrEntityMaskBase("Tag:"));
    m_UnitsLabelTeam->setText(TrEntityMaskBase("Team:"));
    m_UnitsLabelLevel->setText(TrEntityMaskBase("Level:"));
    // A spin box shows its special text in place of the number while it stands at its minimum. The
    // minimum is 1 here, so the text matches the number it replaces; if the minimum changes, this
    // text must change too.
    m_UnitsSpinBoxLevel->setSpecialValueText(TrEntityMaskBase("1"));
    m_UnitsLabelAngle->setText(TrEntityMaskBase("Angle:"));
    m_UnitsLabelPlayerKit->setText(TrEntityMaskBase("PlayerKit:"));
    m_UnitsCheckBoxSnapToGrid->setText(TrEntityMaskBase("Snap to &grid"));
    m_UnitsCheckBoxRandomAngle->setText(TrEntityMaskBase("Random angle"));

    SetSearchTexts(m_pSearchBuildingsType, m_pSearchBtnBuildingsNext, m_pSearchBtnBuildingsPrev);
    m_BuildingsGroupBoxSettings->setTitle(QString());
    m_BuildingsCheckBoxRandomAngle->setText(TrEntityMaskBase("Random angle"));
    m_BuildingsLabelAngle->setText(TrEntityMaskBase("Angle:"));
    m_BuildingsLabelPlayerKit->setText(TrEntityMaskBase("PlayerKit:"));
    m_BuildingsLabelLevel->setText(TrEntityMaskBase("Level:"));
    m_BuildingsSpinBoxLevel->setSpecialValueText(TrEntityMaskBase("1"));
    m_BuildingsLabelUnitSpawn->setText(TrEntityMaskBase("Unit Count:"));
    m_BuildingsLabelTag->setText(TrEntityMaskBase("Tag:"));
    m_BuildingsLabelTeam->setText(TrEntityMaskBase("Team:"));
    m_BuildingsCheckBoxSnapToGrid->setText(TrEntityMaskBase("Snap to &grid"));

    m_WaterListBox->setHeaderLabels({TrEntityMaskBase("Id"), TrEntityMaskBase("Water")});
    // The fixed water types; the number is what the water tool is given.
    const QSignalBlocker quiet(m_WaterListBox);
    m_WaterListBox->clear();
    // The tree sorts by the first column as text, which equals numeric order only while the
    // numbers have a single digit: a "10" would land before "2". The numbers pass through the
    // translator as well, so a translation has to leave them unchanged.
    const char* const waters[][2] = {{"1", "Water"}, {"2", "Swamp"}, {"3", "Lava"}, {"4", "Ice"}};
    for (const auto& water : waters) {
        // Filling through the item pointer stays correct even though setting column 0 can move the
        // row in this sorted tree.
        auto* item = new QTreeWidgetItem(m_WaterListBox);
        item->setText(0, TrEntityMaskBase(water[0]));
        item->setText(1, TrEntityMaskBase(water[1]));
    }
    m_WaterGroupBoxSettings->setTitle(QString());
    m_pColorParametersLabel->setText(TrEntityMaskBase("Color parameters"));
    m_pHeightLabel->setText(TrEntityMaskBase("Height"));
    m_pHeightValue->setText(TrEntityMaskBase("5"));
    m_pLabelCM->setText(TrEntityMaskBase("m"));
    m_pWaveParametersLabel->setText(TrEntityMaskBase("Wave parameters"));
    m_pLavaParametersLabel->setText(TrEntityMaskBase("Lava parameters"));
    m_pReloadWaterParameters->setText(TrEntityMaskBase("reload xml"));

    m_MiscLabelPlayerKit->setText(TrEntityMaskBase("PlayerKit:"));
    m_MiscLabelOwner->setText(TrEntityMaskBase("Owner:"));
    m_MiscListBox->setHeaderLabels({TrEntityMaskBase("Portal / Zone")});
    // The position in this array decides which row gets which name. Its length, the loop bound
    // below and the number of rows made in BuildMiscPage must all stay at seven. A longer array
    // would leave names unused, and a higher bound alone would read past its end.
    const char* kinds[] = {"AI Defense Zone", "AI No Build Zone", "AtmoZone", "MusicZone",
                           "PortalEndPoint",  "ScriptGroup",      "ScriptZone"};
    for (int i = 0; i < 7; ++i) m_MiscListBox->topLevelItem(i)->setText(0, TrEntityMaskBase(kinds[i]));
    m_pMiscGroupBackground->setTitle(QString());
    m_pMiscLabelTag->setText(TrEntityMaskBase("Tag:"));
    m_pMiscAddScriptGroup->setText(TrEntityMaskBase("Add ScriptGroup"));
    m_pMiscGeoTypeBox->setTitle(TrEntityMaskBase("GeoType"));
    m_pMiscGeoSphere->setText(TrEntityMaskBase("Sphere"));
    m_pMiscGeoBox->setText(TrEntityMaskBase("Box"));
    m_pMiscLabelSizeX->setText(TrEntityMaskBase("Size X:"));
    m_pMiscSizeX->setText(TrEntityMaskBase("1"));
    m_pMiscLabelSizeZ->setText(TrEntityMaskBase("Size Z:"));
    m_pMiscSizeZ->setText(TrEntityMaskBase("1"));
    m_pMiscLabelPortalName->setText(TrEntityMaskBase("Name"));
    m_MiscLabelPriority->setText(TrEntityMaskBase("Priority:"));
    // Changes the placeholder entries made in BuildMiscPage, in the order 0 low, 1 default, 2
    // high, and leaves the current selection alone.
    m_pMiscComboPriority->setItemText(0, TrEntityMaskBase("Low"));
    m_pMiscComboPriority->setItemText(1, TrEntityMaskBase("Default"));
    m_pMiscComboPriority->setItemText(2, TrEntityMaskBase("High"));
    m_pDefenseTroupSizeLabel->setText(TrEntityMaskBase("TroupSize"));
    m_pDefenseTroupSize->setText(TrEntityMaskBase("0"));
    m_pDefenseBuildTower->setText(TrEntityMaskBase("Build Tower"));
    m_MiscLabelMusicOpener->setText(TrEntityMaskBase("Opener Track:"));
    m_pMiscLabelMusicLoop->setText(TrEntityMaskBase("Loop Track:"));
    m_pMiscLabelAtmoType->setText(TrEntityMaskBase("AtmoType Day:"));
    m_pMiscLabelAtmoTypeNight->setText(TrEntityMaskBase("AtmoType Night:"));
    m_pMiscLabelAtmoDayTime->setText(TrEntityMaskBase("Daytime:"));
    m_pAtmoDayTimeStart->setText(TrEntityMaskBase("00:00"));
    m_pMiscLabelAtmoDayTimeTo->setText(TrEntityMaskBase("to"));
    // Together with the start time this covers the whole day. 24:00 marks the end of the day, so
    // code reading the field must accept an hour of 24 here.
    m_pAtmoDayTimeEnd->setText(TrEntityMaskBase("24:00"));
    for (QPushButton* select : {m_pBtnSelectOpenerTrack, m_pBtnSelectLoopTrack, m_pBtnSelectAtmoType,
                                m_pBtnSelectAtmoTypeNight})
        select->setText(TrEntityMaskBase("->"));
}

// Defines a slot body that only logs its own name. The adjacent literals merge into one format
// string for qWarning, so the signature text must not contain a percent sign. The parameters in
// call are types without names, which avoids warnings about unused parameters.
#define KV2_MASK_DEFAULT_SLOT(signature, call)                             \
    void CEdEntityMaskBase::call {                                         \
        qWarning("CEdEntityMaskBase::" signature ": Not implemented yet"); \
    }

// One line per slot, with the logged text first and the real definition second. The compiler does
// not compare the two: OnListViewItemClicked logs QListViewItem* while its parameter is a
// QTreeWidgetItem*. A new slot used in Connect needs a definition as well, or the program will not
// link.
KV2_MASK_DEFAULT_SLOT("OnObjectsAngleChanged(int)", OnObjectsAngleChanged(int))
KV2_MASK_DEFAULT_SLOT("OnObjectsAngleStateChanged(bool)", OnObjectsAngleStateChanged(bool))
KV2_MASK_DEFAULT_SLOT("OnObjectsLevelChanged(int)", OnObjectsLevelChanged(int))
KV2_MASK_DEFAULT_SLOT("OnObjectsSelectionChanged()", OnObjectsSelectionChanged())
KV2_MASK_DEFAULT_SLOT("OnUnitsAngleChanged(int)", OnUnitsAngleChanged(int))
KV2_MASK_DEFAULT_SLOT("OnUnitsAngleStateChanged(bool)", OnUnitsAngleStateChanged(bool))
KV2_MASK_DEFAULT_SLOT("OnUnitsLevelChanged(int)", OnUnitsLevelChanged(int))
KV2_MASK_DEFAULT_SLOT("OnUnitsSelectionChanged()", OnUnitsSelectionChanged())
KV2_MASK_DEFAULT_SLOT("OnBuildingsAngleChanged(int)", OnBuildingsAngleChanged(int))
KV2_MASK_DEFAULT_SLOT("OnBuildingsLevelChanged(int)", OnBuildingsLevelChanged(int))
KV2_MASK_DEFAULT_SLOT("OnBuildingsSelectionChanged()", OnBuildingsSelectionChanged())
KV2_MASK_DEFAULT_SLOT("OnBuildingsPlayerKitChanged(const QString&)",
                      OnBuildingsPlayerKitChanged(const QString&))
KV2_MASK_DEFAULT_SLOT("OnUnitsPlayerKitChanged(const QString&)", OnUnitsPlayerKitChanged(const QString&))
KV2_MASK_DEFAULT_SLOT("OnTabChanged()", OnTabChanged())
KV2_MASK_DEFAULT_SLOT("OnObjectsSnapToGridStateChanged(bool)", OnObjectsSnapToGridStateChanged(bool))
KV2_MASK_DEFAULT_SLOT("OnBuildingsAngleStateChanged(bool)", OnBuildingsAngleStateChanged(bool))
KV2_MASK_DEFAULT_SLOT("OnBuildingsSnapToGridStateChanged(bool)", OnBuildingsSnapToGridStateChanged(bool))
KV2_MASK_DEFAULT_SLOT("OnTagChanged(const QString&)", OnTagChanged(const QString&))
KV2_MASK_DEFAULT_SLOT("OnListViewItemClicked(QListViewItem*)", OnListViewItemClicked(QTreeWidgetItem*))
KV2_MASK_DEFAULT_SLOT("OnWaterSelectionChanged()", OnWaterSelectionChanged())
KV2_MASK_DEFAULT_SLOT("OnBuildingsUnitCountChanged(int)", OnBuildingsUnitCountChanged(int))
KV2_MASK_DEFAULT_SLOT("OnMiscSelectionChanged()", OnMiscSelectionChanged())
KV2_MASK_DEFAULT_SLOT("OnMiscPlayerKitChanged(const QString&)", OnMiscPlayerKitChanged(const QString&))
KV2_MASK_DEFAULT_SLOT("OnObjectsSprayStateChanged(bool)", OnObjectsSprayStateChanged(bool))
KV2_MASK_DEFAULT_SLOT("OnObjectsSprayDensityChanged(int)", OnObjectsSprayDensityChanged(int))
KV2_MASK_DEFAULT_SLOT("OnValueChanged()", OnValueChanged())
KV2_MASK_DEFAULT_SLOT("OnMiscToggleGeoType(int)", OnMiscToggleGeoType(int))
KV2_MASK_DEFAULT_SLOT("OnMiscAddScriptGroup()", OnMiscAddScriptGroup())
KV2_MASK_DEFAULT_SLOT("OnSelectOpenerTrack()", OnSelectOpenerTrack())
KV2_MASK_DEFAULT_SLOT("OnSelectLoopTrack()", OnSelectLoopTrack())
KV2_MASK_DEFAULT_SLOT("OnSelectAtmoType()", OnSelectAtmoType())
KV2_MASK_DEFAULT_SLOT("OnObjectsHeightChanged(int)", OnObjectsHeightChanged(int))
KV2_MASK_DEFAULT_SLOT("OnMapChanged()", OnMapChanged())
KV2_MASK_DEFAULT_SLOT("OnReloadWaterParameters()", OnReloadWaterParameters())
KV2_MASK_DEFAULT_SLOT("OnUnitsSnapToGridStateChanged(bool)", OnUnitsSnapToGridStateChanged(bool))
KV2_MASK_DEFAULT_SLOT("OnSelectAtmoTypeNight()", OnSelectAtmoTypeNight())
KV2_MASK_DEFAULT_SLOT("OnMiscDataChanged()", OnMiscDataChanged())
KV2_MASK_DEFAULT_SLOT("OnMiscAtmoDaytimeStartChanged()", OnMiscAtmoDaytimeStartChanged())
KV2_MASK_DEFAULT_SLOT("OnMiscAtmoDaytimeEndChanged()", OnMiscAtmoDaytimeEndChanged())
KV2_MASK_DEFAULT_SLOT("OnSearchObjects()", OnSearchObjects())
KV2_MASK_DEFAULT_SLOT("OnSearchObjectsPrev()", OnSearchObjectsPrev())
KV2_MASK_DEFAULT_SLOT("OnSearchObjectsNext()", OnSearchObjectsNext())
KV2_MASK_DEFAULT_SLOT("OnSearchUnits()", OnSearchUnits())
KV2_MASK_DEFAULT_SLOT("OnSearchUnitsPrev()", OnSearchUnitsPrev())
KV2_MASK_DEFAULT_SLOT("OnSearchUnitsNext()", OnSearchUnitsNext())
KV2_MASK_DEFAULT_SLOT("OnSearchBuildings()", OnSearchBuildings())
KV2_MASK_DEFAULT_SLOT("OnSearchBuildingsNext()", OnSearchBuildingsNext())
KV2_MASK_DEFAULT_SLOT("OnSearchBuildingsPrev()", OnSearchBuildingsPrev())
