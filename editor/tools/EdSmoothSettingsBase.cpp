/*
 * Builds the smoothing form at fixed positions, without layouts, and passes its two inputs to
 * virtual handlers. The constructor makes the mode box and the slider box, sets their starting
 * state and fills in the texts. It connects the signals after that, so the starting values call no
 * handler. EdFitTexts() runs last, when texts and geometry are in place.
 */
#include "EdSmoothSettingsBase.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QGroupBox>
#include <QRadioButton>
#include <QSlider>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {
QString TrSmoothSettings(const char* text) {
    return QCoreApplication::translate("CEdSmoothSettingsBase", text);
}
}  // namespace

CEdSmoothSettingsBase::CEdSmoothSettingsBase(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdSmoothSettingsBase"));
    setMinimumSize(150, 120);

    m_pModeBox = EdMakeChild<QGroupBox>(this, "m_pGroupSmoothModeBox", QRect(0, 0, 150, 70));
    m_pModeBox->setFlat(true);
    m_pGroupSmoothMode = new QButtonGroup(m_pModeBox);
    m_pGroupSmoothMode->setObjectName(QStringLiteral("m_pGroupSmoothMode"));
    m_pGroupSmoothMode->setExclusive(true);
    m_pCheckSmoothGrass = EdMakeChild<QRadioButton>(m_pModeBox, "m_pCheckSmoothGrass", QRect(10, 20, 130, 22));
    m_pCheckSmoothHeight = EdMakeChild<QRadioButton>(m_pModeBox, "m_pCheckSmoothHeight", QRect(10, 44, 130, 22));
    m_pCheckSmoothHeight->setChecked(true);
    // CEdSmoothSettings::OnSmoothModeChanged() takes id 0 as grass and any other id as height, so
    // the numbers here must match it.
    m_pGroupSmoothMode->addButton(m_pCheckSmoothGrass, 0);
    m_pGroupSmoothMode->addButton(m_pCheckSmoothHeight, 1);

    m_pSmoothLevel = EdMakeChild<QGroupBox>(this, "m_pSmoothLevel", QRect(0, 72, 150, 50));
    m_pSmoothLevel->setFlat(true);
    m_pSmoothSlider = EdMakeChild<QSlider>(m_pSmoothLevel, "m_pSmoothSlider", QRect(10, 22, 130, 20));
    m_pSmoothSlider->setOrientation(Qt::Horizontal);
    // Set before the value, which is clamped to the range in force. The start value 20 becomes a
    // strength of 0.2 in CEdSmoothSettings.
    m_pSmoothSlider->setRange(1, 100);
    m_pSmoothSlider->setSingleStep(1);
    m_pSmoothSlider->setValue(20);

    languageChange();
    // Without a layout the size hint is -1 × -1, so 150 × 126 stands.
    resize(QSize(150, 126).expandedTo(minimumSizeHint()));

    // The virtual call inside the lambda reaches the subclass's override.
    connect(m_pSmoothSlider, &QSlider::valueChanged, this, [this](int v) { OnSmoothLevelChanged(v); });
    connect(m_pGroupSmoothMode, &QButtonGroup::idClicked, this, [this](int id) { OnSmoothModeChanged(id); });
    EdFitTexts(*this);
}

CEdSmoothSettingsBase::~CEdSmoothSettingsBase() = default;

void CEdSmoothSettingsBase::languageChange() {
    setWindowTitle(TrSmoothSettings("Smoothsettings"));
    m_pModeBox->setTitle(TrSmoothSettings("Smooth Mode "));
    m_pCheckSmoothGrass->setText(TrSmoothSettings("Smooth Grass"));
    m_pCheckSmoothHeight->setText(TrSmoothSettings("Smooth Height"));
    m_pSmoothLevel->setTitle(TrSmoothSettings("Smooth Level "));
    m_pSmoothSlider->setToolTip(TrSmoothSettings("Smoothin strength"));
}

void CEdSmoothSettingsBase::OnSmoothLevelChanged(int) {
    qWarning("CEdSmoothSettingsBase::OnSmoothLevelChanged(int): Not implemented yet");
}

void CEdSmoothSettingsBase::OnSmoothModeChanged(int) {
    qWarning("CEdSmoothSettingsBase::OnSmoothModeChanged(int): Not implemented yet");
}
