/*
 * Builds the grass tool's form and forwards its signals to virtual slots. Radio states and spin
 * box values are set before anything is connected, so construction calls no handler. Two button
 * groups give the radio buttons their numeric ids, while the group boxes are the parents of the
 * controls inside them.
 */
#include "EdGrassSettingsBase.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QRadioButton>
#include <QSpinBox>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {
QString TrGrassSettings(const char* text) {
    return QCoreApplication::translate("CEdGrassSettingsBase", text);
}

// setValue() clamps to the current range, so the range is set first. With wrapping, a step up from
// 100 gives 0 and a step down from 0 gives 100.
QSpinBox* MakeSpinBox(QWidget* parent, const char* name, const QRect& geometry, int value) {
    auto* box = EdMakeChild<QSpinBox>(parent, name, geometry);
    box->setRange(0, 100);
    box->setWrapping(true);
    box->setValue(value);
    return box;
}

// A titled flat frame with the exclusive group that carries its radio ids.
QGroupBox* MakeGroup(QWidget* parent, const char* name, const char* idsName, const QRect& geometry,
                     QButtonGroup*& ids) {
    auto* box = EdMakeChild<QGroupBox>(parent, name, geometry);
    box->setFlat(true);
    // Owned by the box and deleted with it; the reference parameter hands it to the caller's
    // member.
    ids = new QButtonGroup(box);
    ids->setObjectName(QString::fromLatin1(idsName));
    ids->setExclusive(true);
    return box;
}
}  // namespace

CEdGrassSettingsBase::CEdGrassSettingsBase(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdGrassSettingsBase"));
    setMinimumSize(250, 200);

    m_pGroupModus = MakeGroup(this, "m_pGroupModus", "m_pGroupModusIds", QRect(0, 0, 250, 78), m_pModusIds);
    m_pCheckDensity = EdMakeChild<QRadioButton>(m_pGroupModus, "m_pCheckDensity", QRect(10, 20, 150, 22));
    // Checked before it joins the exclusive group, which then starts with this choice.
    m_pCheckDensity->setChecked(true);
    m_pComboGrassLayer = EdMakeChild<QComboBox>(m_pGroupModus, "m_pComboGrassLayer", QRect(160, 20, 85, 22));
    m_pCheckErasor = EdMakeChild<QRadioButton>(m_pGroupModus, "m_pCheckErasor", QRect(10, 48, 150, 22));
    // These ids are what OnModeChanged() receives; CEdGrassSettings tests for 0, so they must not
    // be swapped.
    m_pModusIds->addButton(m_pCheckDensity, 0);
    m_pModusIds->addButton(m_pCheckErasor, 1);

    m_pGroupDensity =
        MakeGroup(this, "m_pGroupDensity", "m_pGroupDensityIds", QRect(0, 82, 250, 78), m_pDensityIds);
    m_pAdditiveHeight = EdMakeChild<QRadioButton>(m_pGroupDensity, "m_pAdditiveHeight", QRect(10, 20, 110, 22));
    m_pAdditiveHeight->setChecked(true);
    // A child of the density box, so disabling that box locks both amounts and both type buttons
    // with it.
    m_pAdditiveValue = MakeSpinBox(m_pGroupDensity, "m_pAdditiveValue", QRect(130, 20, 90, 22), 20);
    m_pFixedHeight = EdMakeChild<QRadioButton>(m_pGroupDensity, "m_pFixedHeight", QRect(10, 48, 110, 22));
    m_pFixedHeightValue = MakeSpinBox(m_pGroupDensity, "m_pFixedHeightValue", QRect(130, 48, 90, 22), 40);
    m_pDensityIds->addButton(m_pAdditiveHeight, 0);
    m_pDensityIds->addButton(m_pFixedHeight, 1);

    m_pCheckBoxSingleStep = EdMakeChild<QCheckBox>(this, "m_pCheckBoxSingleStep", QRect(10, 168, 200, 22));

    // Has to follow the creation of the children, because it sets their texts and fills the combo
    // box.
    languageChange();
    resize(QSize(250, 203).expandedTo(minimumSizeHint()));

    connect(m_pAdditiveValue, &QSpinBox::valueChanged, this, [this](int v) { OnValueChanged(v); });
    connect(m_pFixedHeightValue, &QSpinBox::valueChanged, this, [this](int v) { OnValueChanged(v); });
    // idPressed is sent when the button goes down, before the radio is checked, so a slot that
    // reads the radios at this point still sees the old choice.
    connect(m_pDensityIds, &QButtonGroup::idPressed, this, [this](int id) { OnTypeSelected(id); });
    connect(m_pComboGrassLayer, qOverload<int>(&QComboBox::activated), this, [this](int i) { OnLayerChanged(i); });
    connect(m_pModusIds, &QButtonGroup::idPressed, this, [this](int id) { OnModeChanged(id); });
    // toggled follows once the state has changed and so delivers the new density type. A switch
    // turns one radio off and the other on, so the slot runs twice.
    connect(m_pAdditiveHeight, &QRadioButton::toggled, this, [this] { OnDensityModeChanged(); });
    connect(m_pFixedHeight, &QRadioButton::toggled, this, [this] { OnDensityModeChanged(); });
    connect(m_pCheckBoxSingleStep, &QCheckBox::toggled, this, [this](bool on) { OnSingleStepModeChanged(on); });
    EdFitTexts(*this);
}

CEdGrassSettingsBase::~CEdGrassSettingsBase() = default;

void CEdGrassSettingsBase::languageChange() {
    setWindowTitle(TrGrassSettings("Grass Settings"));
    m_pGroupModus->setTitle(TrGrassSettings("Mode "));
    m_pCheckDensity->setText(TrGrassSettings("Density Manipulation"));
    // Refilled from empty, so a second call adds no duplicates. The position of an entry is the
    // index passed to OnLayerChanged().
    m_pComboGrassLayer->clear();
    m_pComboGrassLayer->addItem(TrGrassSettings("Grass Layer 1"));
    m_pComboGrassLayer->addItem(TrGrassSettings("Grass Layer 2"));
    m_pComboGrassLayer->addItem(TrGrassSettings("Grass Layer 3"));
    m_pCheckErasor->setText(TrGrassSettings("Fine Tuner"));
    m_pGroupDensity->setTitle(TrGrassSettings("Density "));
    m_pAdditiveHeight->setText(TrGrassSettings("Additive"));
    m_pFixedHeight->setText(TrGrassSettings("Fixed"));
    m_pCheckBoxSingleStep->setText(TrGrassSettings("Single Step"));
}

// Reached only where a derived class does not override the slot; the same holds for the handlers
// below.
void CEdGrassSettingsBase::OnValueChanged(int) {
    qWarning("CEdGrassSettingsBase::OnValueChanged(int): Not implemented yet");
}

void CEdGrassSettingsBase::OnTypeSelected(int) {
    qWarning("CEdGrassSettingsBase::OnTypeSelected(int): Not implemented yet");
}

void CEdGrassSettingsBase::OnSingleStepModeChanged(bool) {
    qWarning("CEdGrassSettingsBase::OnSingleStepModeChanged(bool): Not implemented yet");
}

void CEdGrassSettingsBase::OnLayerChanged(int) {
    qWarning("CEdGrassSettingsBase::OnLayerChanged(int): Not implemented yet");
}

void CEdGrassSettingsBase::OnModeChanged(int) {
    qWarning("CEdGrassSettingsBase::OnModeChanged(int): Not implemented yet");
}

void CEdGrassSettingsBase::OnDensityModeChanged() {
    qWarning("CEdGrassSettingsBase::OnDensityModeChanged(): Not implemented yet");
}
