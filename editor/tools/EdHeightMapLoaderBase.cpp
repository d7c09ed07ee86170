/*
 * Builds the form shown beside the file dialog: size text, preview area, and the height factor as
 * slider and spin box. Both controls get their limits and starting value before the signals are
 * connected, so building the form triggers no handler. The signals then reach the virtual
 * handlers, where a subclass does the work of keeping the two controls equal.
 */
#include "EdHeightMapLoaderBase.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {
QString TrHeightMapLoader(const char* text) {
    return QCoreApplication::translate("CEdHeightMapLoaderBase", text);
}
}  // namespace

CEdHeightMapLoaderBase::CEdHeightMapLoaderBase(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdHeightMapLoaderBase"));
    setMinimumSize(256, 320);

    m_pLabelSize = EdMakeChild<QLabel>(this, "m_pLabelSize", QRect(0, 0, 256, 20));
    m_pHeightMapPreview = EdMakeChild<QLabel>(this, "m_pHeightMapPreview", QRect(0, 22, 256, 256));
    m_pHeightMapPreview->setMinimumSize(256, 256);
    m_pLabelFactor = EdMakeChild<QLabel>(this, "m_pLabelFactor", QRect(0, 282, 90, 20));
    m_pSliderFactor = EdMakeChild<QSlider>(this, "m_pSliderFactor", QRect(92, 282, 164, 20));
    m_pSliderFactor->setOrientation(Qt::Horizontal);
    // Only the minimum is set; the maximum is the toolkit's 99.
    m_pSliderFactor->setMinimum(1);
    m_pSpinFactor = EdMakeChild<QSpinBox>(this, "m_pSpinFactor", QRect(92, 302, 164, 21));
    // Has to match the slider's limits. Each control clamps what it is given, so with different
    // ranges a value copied from one to the other could change on the way.
    m_pSpinFactor->setRange(1, 99);
    m_pSpinFactor->setValue(1);

    languageChange();
    resize(QSize(256, 323).expandedTo(minimumSizeHint()));

    // The lambda calls the virtual method when the signal arrives, by which time the object is
    // complete and a subclass's override runs.
    connect(m_pSliderFactor, &QSlider::sliderMoved, this, [this](int v) { OnSliderMoved(v); });
    connect(m_pSpinFactor, &QSpinBox::valueChanged, this, [this](int v) { OnValueChanged(v); });
    EdFitTexts(*this);
}

CEdHeightMapLoaderBase::~CEdHeightMapLoaderBase() = default;

// Needs all the child widgets to exist, so the constructor calls it after creating them.
void CEdHeightMapLoaderBase::languageChange() {
    setWindowTitle(TrHeightMapLoader("Choose HeightMap"));
    m_pLabelSize->setText(TrHeightMapLoader("Size:"));
    m_pLabelFactor->setText(TrHeightMapLoader("HeightFactor"));
    // Prefix and suffix are display only: value 5 reads "1pxl = 5 cm", while value() still returns
    // 5.
    m_pSpinFactor->setPrefix(TrHeightMapLoader("1pxl = "));
    m_pSpinFactor->setSuffix(TrHeightMapLoader(" cm"));
}

// Runs only for an object whose class does not override it; the slider then leaves the spin box as
// it is.
void CEdHeightMapLoaderBase::OnSliderMoved(int) {
    qWarning("CEdHeightMapLoaderBase::OnSliderMoved(int): Not implemented yet");
}

void CEdHeightMapLoaderBase::OnValueChanged(int) {
    qWarning("CEdHeightMapLoaderBase::OnValueChanged(int): Not implemented yet");
}
