/*
 * Builds the height tool panel and routes its signals to virtual handlers that a subclass fills
 * in. The two radio buttons share one exclusive group whose ids tell the handlers which tool is
 * meant. Starting values, the checked button and the texts are all set before the first
 * connection, so construction calls none of the handlers. The handlers here only log a warning.
 */
#include "EdHeightToolSettingsBase.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {
QString TrHeightToolSettings(const char* text) {
    return QCoreApplication::translate("CEdHeightToolSettingsBase", text);
}

// The range has to be set before the value: a new spin box ends at 99, so a starting value of 500
// set first would be cut to 99.
QSpinBox* MakeSpinBox(QWidget* parent, const char* name, const QRect& geometry, int minimum, int maximum, int value) {
    auto* box = EdMakeChild<QSpinBox>(parent, name, geometry);
    box->setRange(minimum, maximum);
    // Stepping past one end continues at the other: with a range of 0 to 10000, one step up from
    // 10000 gives 0.
    box->setWrapping(true);
    box->setValue(value);
    return box;
}
}  // namespace

CEdHeightToolSettingsBase::CEdHeightToolSettingsBase(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdHeightToolSettingsBase"));
    setMinimumSize(250, 120);

    // The object name differs from the member's name, because "m_pButtonGroup" goes to the group
    // below. A lookup by object name has to use "m_pButtonGroupBox".
    m_pTypeBox = EdMakeChild<QGroupBox>(this, "m_pButtonGroupBox", QRect(0, 0, 250, 78));
    m_pTypeBox->setFlat(true);
    // A button group is no widget and draws nothing; it only ties the radio buttons together. The
    // box as its parent deletes it.
    m_pButtonGroup = new QButtonGroup(m_pTypeBox);
    m_pButtonGroup->setObjectName(QStringLiteral("m_pButtonGroup"));
    m_pButtonGroup->setExclusive(true);
    m_pAdditiveHeight = EdMakeChild<QRadioButton>(m_pTypeBox, "m_pAdditiveHeight", QRect(10, 20, 100, 22));
    // Makes the additive tool the starting choice, so checkedId is 0 once the button has joined
    // the group.
    m_pAdditiveHeight->setChecked(true);
    m_pAdditiveValue = MakeSpinBox(m_pTypeBox, "m_pAdditiveValue", QRect(120, 20, 90, 22), 0, 10000, 20);
    m_pLabelCM1 = EdMakeChild<QLabel>(m_pTypeBox, "m_pLabelCM1", QRect(215, 20, 30, 22));
    m_pFixedHeight = EdMakeChild<QRadioButton>(m_pTypeBox, "m_pFixedHeight", QRect(10, 48, 100, 22));
    m_pFixedHeightValue = MakeSpinBox(m_pTypeBox, "m_pFixedHeightValue", QRect(120, 48, 90, 22), 0, 10000, 40);
    m_pLabelCM1_2 = EdMakeChild<QLabel>(m_pTypeBox, "m_pLabelCM1_2", QRect(215, 48, 30, 22));
    // These ids are a contract with CEdHeightToolSettings::ToolOfId, which takes 1 as the fixed
    // tool and everything else as additive; both places must change together.
    m_pButtonGroup->addButton(m_pAdditiveHeight, 0);
    m_pButtonGroup->addButton(m_pFixedHeight, 1);

    m_pCheckBoxSingleStep = EdMakeChild<QCheckBox>(this, "m_pCheckBoxSingleStep", QRect(10, 82, 200, 22));
    m_pBtnRaiseWorld = EdMakeChild<QPushButton>(this, "m_pBtnRaiseWorld", QRect(10, 108, 100, 24));
    // The only box that allows negative values, which lower the terrain. At 0.01 per step its ends
    // mean -300 and 300, enough to move any height between the raise limits 0 and 300 from one
    // limit to the other.
    m_pRaiseWorldValue = MakeSpinBox(this, "m_pRaiseWorldValue", QRect(120, 108, 90, 24), -30000, 30000, 40);
    m_pRaiseWorldValue->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    m_pLabelCM = EdMakeChild<QLabel>(this, "m_pLabelCM", QRect(215, 108, 30, 24));
    m_pCheckBoxIgnoreGround = EdMakeChild<QCheckBox>(this, "m_pCheckBoxIgnoreGround", QRect(10, 134, 200, 22));
    m_pBtnScaleTerrain = EdMakeChild<QPushButton>(this, "m_pBtnScaleTerrain", QRect(10, 160, 100, 24));
    m_pScaleFactor = EdMakeChild<QLineEdit>(this, "m_pScaleFactor", QRect(120, 160, 90, 24));

    // Must come after the last child is created, since it dereferences nearly all of them.
    languageChange();
    resize(QSize(250, 190).expandedTo(minimumSizeHint()).expandedTo(QSize(250, 160)));

    // Both boxes share one handler, which is not told which of them changed.
    connect(m_pAdditiveValue, &QSpinBox::valueChanged, this, [this](int v) { OnValueChanged(v); });
    connect(m_pFixedHeightValue, &QSpinBox::valueChanged, this, [this](int v) { OnValueChanged(v); });
    // idPressed comes with the mouse press, before the button becomes checked, and also for a
    // button that is already checked. The handler therefore gets the id as an argument, and
    // pressing the current type sends its settings again.
    connect(m_pButtonGroup, &QButtonGroup::idPressed, this, [this](int id) { OnTypeSelected(id); });
    connect(m_pBtnRaiseWorld, &QPushButton::clicked, this, [this] { OnSetGlobalHeight(); });
    connect(m_pCheckBoxIgnoreGround, &QCheckBox::toggled, this, [this](bool on) { OnIgnoreGroundModeChanged(on); });
    // toggled arrives after the state has changed, so a handler that reads the check box sees the
    // new state.
    connect(m_pCheckBoxSingleStep, &QCheckBox::toggled, this, [this](bool on) { OnSingleStepModeChanged(on); });
    connect(m_pBtnScaleTerrain, &QPushButton::clicked, this, [this] { OnScaleTerrain(); });
    // Runs after languageChange, so the final captions are in place when the texts are fitted.
    EdFitTexts(*this);
}

CEdHeightToolSettingsBase::~CEdHeightToolSettingsBase() = default;

void CEdHeightToolSettingsBase::languageChange() {
    setWindowTitle(TrHeightToolSettings("Heighttool settings"));
    m_pTypeBox->setTitle(TrHeightToolSettings("Type "));
    m_pAdditiveHeight->setText(TrHeightToolSettings("Additive"));
    m_pLabelCM1->setText(TrHeightToolSettings("cm"));
    m_pFixedHeight->setText(TrHeightToolSettings("Fixed"));
    m_pLabelCM1_2->setText(TrHeightToolSettings("cm"));
    m_pCheckBoxSingleStep->setText(TrHeightToolSettings("Single Step"));
    m_pBtnRaiseWorld->setText(TrHeightToolSettings("Raise World"));
    m_pBtnRaiseWorld->setToolTip(TrHeightToolSettings("Raises the complete world or the selected area"));
    m_pLabelCM->setText(TrHeightToolSettings("cm"));
    m_pCheckBoxIgnoreGround->setText(TrHeightToolSettings("Ignore Ground"));
    m_pBtnScaleTerrain->setText(TrHeightToolSettings("Scale Terrain"));
    // Also supplies the field's starting factor: OnScaleTerrain treats 1 as nothing to do, so a
    // click before any input leaves the terrain alone.
    m_pScaleFactor->setText(TrHeightToolSettings("1"));
    m_pScaleFactor->setToolTip(TrHeightToolSettings("Scale Factor"));
}

// This and the handlers below are reached only when a subclass does not override them; the control
// then does nothing but log its name.
void CEdHeightToolSettingsBase::OnValueChanged(int) {
    qWarning("CEdHeightToolSettingsBase::OnValueChanged(int): Not implemented yet");
}

void CEdHeightToolSettingsBase::OnTypeSelected(int) {
    qWarning("CEdHeightToolSettingsBase::OnTypeSelected(int): Not implemented yet");
}

void CEdHeightToolSettingsBase::OnSingleStepModeChanged(bool) {
    qWarning("CEdHeightToolSettingsBase::OnSingleStepModeChanged(bool): Not implemented yet");
}

void CEdHeightToolSettingsBase::OnSetGlobalHeight() {
    qWarning("CEdHeightToolSettingsBase::OnSetGlobalHeight(): Not implemented yet");
}

void CEdHeightToolSettingsBase::OnIgnoreGroundModeChanged(bool) {
    qWarning("CEdHeightToolSettingsBase::OnIgnoreGroundModeChanged(bool): Not implemented yet");
}

void CEdHeightToolSettingsBase::OnScaleTerrain() {
    qWarning("CEdHeightToolSettingsBase::OnScaleTerrain(): Not implemented yet");
}
