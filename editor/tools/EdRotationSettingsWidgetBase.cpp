/*
 * Builds the panel's widgets and layouts in code, gives them their texts and turns their signals
 * into calls of virtual handlers. The constructor goes group by group: box, child widgets, then
 * the layout that places them. After that languageChange() fills in the texts, the form takes its
 * size, and the signals are connected last, so the starting values set earlier reach no handler.
 * The connections go through lambdas that call virtual methods, so a subclass's override runs once
 * the object is fully constructed.
 */
#include "EdRotationSettingsWidgetBase.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "EdFormKit.h"
#include "EdPanelKeys.h"

namespace {

// The context is fixed to this form's name, so a subclass gets the same translations. Without a
// translation Qt returns the text itself, which makes the English string both the key and the
// fallback.
QString TrRotationSettingsWidget(const char* text) {
    return QCoreApplication::translate("CEdRotationSettingsWidgetBase", text);
}

QGroupBox* MakeGroup(QWidget* parent, const char* name) {
    auto* group = EdMakeChild<QGroupBox>(parent, name);
    group->setFlat(true);
    return group;
}

// The range goes in before the value, since a new QSpinBox covers 0 to 99 and clamps to that: a
// start value of 150 set first would end up as 99, even with a maximum of 500.
QSpinBox* MakeSpin(QWidget* parent, const char* name, int minimum, int maximum, int value) {
    auto* spin = EdMakeChild<QSpinBox>(parent, name);
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    return spin;
}

// Tight rows: the form fits a dock of 250 × 255.
template <typename L>
L* TightLayout(QWidget* owner, int margin) {
    auto* layout = new L(owner);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(2);
    return layout;
}

}  // namespace

CEdRotationSettingsWidgetBase::CEdRotationSettingsWidgetBase(QWidget* parent, const char* name,
                                                             Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdRotationSettingsWidgetBase"));
    setMinimumSize(250, 240);
    setMaximumSize(32767, 32767);

    m_BtnGrpRotation = MakeGroup(this, "m_BtnGrpRotation");
    // QButtonGroup is not a widget and does not own its buttons; it links them and gives them ids.
    // As a child of the box it is deleted with it. Groups are exclusive by default, so checking
    // one radio button unchecks the other.
    m_pRotationButtons = new QButtonGroup(m_BtnGrpRotation);
    m_pRotationButtons->setObjectName(QStringLiteral("m_pRotationButtons"));
    m_prbRotateFree = EdMakeChild<QRadioButton>(m_BtnGrpRotation, "m_prbRotateFree");
    m_prbRotateFree->setChecked(true);
    m_prbRotateStep = EdMakeChild<QRadioButton>(m_BtnGrpRotation, "m_prbRotateStep");
    m_pRotationButtons->addButton(m_prbRotateFree, 0);
    m_pRotationButtons->addButton(m_prbRotateStep, 1);
    m_pRotationStep = MakeSpin(m_BtnGrpRotation, "m_pRotationStep", 1, 359, 25);
    auto* rotationRow = TightLayout<QHBoxLayout>(m_BtnGrpRotation, 4);
    rotationRow->addWidget(m_prbRotateFree);
    rotationRow->addWidget(m_prbRotateStep);
    rotationRow->addWidget(m_pRotationStep, 1);

    m_pGroupHeight = MakeGroup(this, "m_pGroupHeight");
    m_pHeightStepping = MakeSpin(m_pGroupHeight, "m_pHeightStepping", 1, 500, 50);
    m_pTextHeightStepping = EdMakeChild<QLabel>(m_pGroupHeight, "m_pTextHeightStepping");
    auto* heightRow = TightLayout<QHBoxLayout>(m_pGroupHeight, 4);
    heightRow->addWidget(m_pHeightStepping, 1);
    heightRow->addWidget(m_pTextHeightStepping);

    m_pGroupObjectMovement = MakeGroup(this, "m_pGroupObjectMovement");
    m_pChkSnapToGrid = EdMakeChild<QCheckBox>(m_pGroupObjectMovement, "m_pChkSnapToGrid");
    m_pChkCtrlToggles = EdMakeChild<QCheckBox>(m_pGroupObjectMovement, "m_pChkCtrlToggles");
    m_pChkSecureZones = EdMakeChild<QCheckBox>(m_pGroupObjectMovement, "m_pChkSecureZones");
    auto* movementGrid = TightLayout<QGridLayout>(m_pGroupObjectMovement, 4);
    movementGrid->addWidget(m_pChkSnapToGrid, 0, 0);
    movementGrid->addWidget(m_pChkCtrlToggles, 0, 1);
    movementGrid->addWidget(m_pChkSecureZones, 1, 0);

    m_BtnGrpSelectionFilter = MakeGroup(this, "m_BtnGrpSelectionFilter");
    m_pFilterButtons = new QButtonGroup(m_BtnGrpSelectionFilter);
    m_pFilterButtons->setObjectName(QStringLiteral("m_pFilterButtons"));
    // The check boxes work independently, so several may be on at once; an exclusive group would
    // uncheck one as soon as another is checked.
    m_pFilterButtons->setExclusive(false);
    m_pBtnSelectAll = EdMakeChild<QPushButton>(m_BtnGrpSelectionFilter, "m_pBtnSelectAll");
    m_pBtnSelectNone = EdMakeChild<QPushButton>(m_BtnGrpSelectionFilter, "m_pBtnSelectNone");
    m_pSelectObjects = EdMakeChild<QCheckBox>(m_BtnGrpSelectionFilter, "m_pSelectObjects");
    m_pSelectResources = EdMakeChild<QCheckBox>(m_BtnGrpSelectionFilter, "m_pSelectResources");
    m_pSelectFigures = EdMakeChild<QCheckBox>(m_BtnGrpSelectionFilter, "m_pSelectFigures");
    m_pSelectBuildings = EdMakeChild<QCheckBox>(m_BtnGrpSelectionFilter, "m_pSelectBuildings");
    // The push buttons join first and so take the ids 0 and 1.
    m_pFilterButtons->addButton(m_pBtnSelectAll, eSelectAll);
    m_pFilterButtons->addButton(m_pBtnSelectNone, eSelectNone);
    m_pFilterButtons->addButton(m_pSelectObjects, eObjects);
    m_pFilterButtons->addButton(m_pSelectResources, eResources);
    m_pFilterButtons->addButton(m_pSelectFigures, eFigures);
    m_pFilterButtons->addButton(m_pSelectBuildings, eBuildings);
    auto* filterGrid = TightLayout<QGridLayout>(m_BtnGrpSelectionFilter, 4);
    filterGrid->addWidget(m_pBtnSelectAll, 0, 0);
    filterGrid->addWidget(m_pBtnSelectNone, 0, 1);
    filterGrid->addWidget(m_pSelectObjects, 1, 0);
    filterGrid->addWidget(m_pSelectResources, 1, 1);
    filterGrid->addWidget(m_pSelectFigures, 2, 0);
    filterGrid->addWidget(m_pSelectBuildings, 2, 1);

    m_pBtnToggleChangeMode = EdMakeChild<QPushButton>(this, "m_pBtnToggleChangeMode");
    m_pBtnToggleChangeMode->setCheckable(true);

    auto* column = TightLayout<QVBoxLayout>(this, 4);
    // The casts give the braced list a single element type; QGroupBox and QPushButton pointers
    // together would not deduce one. The order of the list is the order from top to bottom.
    for (QWidget* part :
         {static_cast<QWidget*>(m_BtnGrpRotation), static_cast<QWidget*>(m_pGroupHeight),
          static_cast<QWidget*>(m_pGroupObjectMovement), static_cast<QWidget*>(m_BtnGrpSelectionFilter),
          static_cast<QWidget*>(m_pBtnToggleChangeMode)})
        column->addWidget(part);
    // Takes the height left over in a taller dock, so the groups stay together at the top.
    column->addStretch(1);

    // A virtual call in a constructor runs this class's version, even when a subclass overrides
    // it. It comes before resize() because the layout's minimum size depends on the texts.
    languageChange();
    resize(QSize(250, 255).expandedTo(minimumSizeHint()));
    // The keys and a mouse click on the button take the same path: the state flips, toggled() is
    // emitted and OnChangeModeChanged() runs.
    installEventFilter(new CEdPanelKeys(this, QKeySequence(TrRotationSettingsWidget("Ctrl+Shift+C")),
                                        [this] { m_pBtnToggleChangeMode->toggle(); }));

    connect(m_pRotationButtons, &QButtonGroup::idClicked, this,
            [this](int id) { OnRotationTypeChanged(id); });
    connect(m_pRotationStep, &QSpinBox::valueChanged, this,
            [this](int value) { OnRotationAngleChanged(value); });
    connect(m_pHeightStepping, &QSpinBox::valueChanged, this, [this](int value) { OnHeightStepping(value); });
    connect(m_pChkSnapToGrid, &QCheckBox::toggled, this, [this](bool on) { OnSnapToGrid(on); });
    connect(m_pChkCtrlToggles, &QCheckBox::toggled, this, [this](bool on) { OnCtrlToggles(on); });
    // Unlike the toggled signal of the two boxes above, clicked stays silent on setChecked(): code
    // can show a new state here without setting off OnSecureZonesChanged().
    connect(m_pChkSecureZones, &QCheckBox::clicked, this, [this] { OnSecureZonesChanged(); });
    // The two push buttons belong to this group too, so a click on one calls both
    // OnFilterChanged() with id 0 or 1 and its own handler below. An override that handles both
    // must not do the work twice.
    connect(m_pFilterButtons, &QButtonGroup::idClicked, this, [this](int id) { OnFilterChanged(id); });
    connect(m_pBtnSelectAll, &QPushButton::clicked, this, [this] { OnSelectAll(); });
    connect(m_pBtnSelectNone, &QPushButton::clicked, this, [this] { OnSelectNone(); });
    connect(m_pBtnToggleChangeMode, &QPushButton::toggled, this,
            [this](bool on) { OnChangeModeChanged(on); });
}

CEdRotationSettingsWidgetBase::~CEdRotationSettingsWidgetBase() = default;

// Can run again once the children exist; it sets texts and shortcuts and leaves values and check
// marks alone. The child pointers are used unchecked, so it must not run before the constructor
// has made them.
void CEdRotationSettingsWidgetBase::languageChange() {
    setWindowTitle(TrRotationSettingsWidget("Form1"));
    m_BtnGrpRotation->setTitle(TrRotationSettingsWidget("Rotation Type"));
    m_prbRotateFree->setText(TrRotationSettingsWidget("&Free"));
    // Must follow setText(), which replaces the button's shortcut with the one from the & mark in
    // the text.
    m_prbRotateFree->setShortcut(QKeySequence(TrRotationSettingsWidget("Alt+F")));
    m_prbRotateStep->setText(TrRotationSettingsWidget("&Step"));
    m_prbRotateStep->setShortcut(QKeySequence(TrRotationSettingsWidget("Alt+S")));
    m_pGroupHeight->setTitle(TrRotationSettingsWidget("Height Stepping"));
    m_pTextHeightStepping->setText(TrRotationSettingsWidget("cm"));
    m_pGroupObjectMovement->setTitle(TrRotationSettingsWidget("Object Movement"));
    m_pChkSnapToGrid->setText(TrRotationSettingsWidget("Snap To Grid"));
    m_pChkCtrlToggles->setText(TrRotationSettingsWidget("Ctrl toggles"));
    m_pChkSecureZones->setText(TrRotationSettingsWidget("Secure Zones"));
    m_BtnGrpSelectionFilter->setTitle(TrRotationSettingsWidget("Selection Filter"));
    m_pBtnSelectAll->setText(TrRotationSettingsWidget("Select All"));
    m_pBtnSelectNone->setText(TrRotationSettingsWidget("Select None"));
    m_pSelectObjects->setText(TrRotationSettingsWidget("Objects"));
    m_pSelectResources->setText(TrRotationSettingsWidget("Resources"));
    m_pSelectFigures->setText(TrRotationSettingsWidget("Figures"));
    m_pSelectBuildings->setText(TrRotationSettingsWidget("Buildings"));
    m_pBtnToggleChangeMode->setText(TrRotationSettingsWidget("Change Selected EntityTypes"));
}

// Gets the ids given in the constructor, 0 for free and 1 for step. A click on the button that is
// already checked calls it again.
void CEdRotationSettingsWidgetBase::OnRotationTypeChanged(int) {
    qWarning("CEdRotationSettingsWidgetBase::OnRotationTypeChanged(int): Not implemented yet");
}

// Runs for each change of the value, also while the user types: entering 125 over a selected 25
// reports 1, 12 and 125.
void CEdRotationSettingsWidgetBase::OnRotationAngleChanged(int) {
    qWarning("CEdRotationSettingsWidgetBase::OnRotationAngleChanged(int): Not implemented yet");
}

void CEdRotationSettingsWidgetBase::OnSnapToGrid(bool) {
    qWarning("CEdRotationSettingsWidgetBase::OnSnapToGrid(bool): Not implemented yet");
}

void CEdRotationSettingsWidgetBase::OnSelectAll() {
    qWarning("CEdRotationSettingsWidgetBase::OnSelectAll(): Not implemented yet");
}

void CEdRotationSettingsWidgetBase::OnSelectNone() {
    qWarning("CEdRotationSettingsWidgetBase::OnSelectNone(): Not implemented yet");
}

// For ids 2 to 5 the id tells which box was clicked, not whether it is now on; that has to be read
// from the box.
void CEdRotationSettingsWidgetBase::OnFilterChanged(int) {
    qWarning("CEdRotationSettingsWidgetBase::OnFilterChanged(int): Not implemented yet");
}

void CEdRotationSettingsWidgetBase::OnChangeModeChanged(bool) {
    qWarning("CEdRotationSettingsWidgetBase::OnChangeModeChanged(bool): Not implemented yet");
}

void CEdRotationSettingsWidgetBase::OnHeightStepping(int) {
    qWarning("CEdRotationSettingsWidgetBase::OnHeightStepping(int): Not implemented yet");
}

void CEdRotationSettingsWidgetBase::OnMouseToolChange(CEdMouseTool::EMouseTool) {
    qWarning(
        "CEdRotationSettingsWidgetBase::OnMouseToolChange(CEdMouseTool::EMouseTool): Not implemented yet");
}

void CEdRotationSettingsWidgetBase::OnCtrlToggles(bool) {
    qWarning("CEdRotationSettingsWidgetBase::OnCtrlToggles(bool): Not implemented yet");
}

void CEdRotationSettingsWidgetBase::OnSecureZonesChanged() {
    qWarning("CEdRotationSettingsWidgetBase::OnSecureZonesChanged(): Not implemented yet");
}

// Takes the state from its caller, whereas OnSecureZonesChanged() gets none and has to read the
// check box.
void CEdRotationSettingsWidgetBase::OnSecureZonesSet(b32) {
    qWarning("CEdRotationSettingsWidgetBase::OnSecureZonesSet(b32): Not implemented yet");
}
