/*
 * Lays out a slider and a bold label at fixed positions and passes each change of the slider to
 * the virtual OnSliderMoved, so that a subclass decides what a step does.
 */
#include "EdScrollSpeedWidgetBase.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSlider>

#include "EdFormFit.h"

namespace {
QString TrScrollSpeedWidget(const char* text) {
    return QCoreApplication::translate("CEdScrollSpeedWidgetBase", text);
}
}  // namespace

CEdScrollSpeedWidgetBase::CEdScrollSpeedWidgetBase(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdScrollSpeedWidgetBase"));
    setMinimumSize(150, 30);
    setMaximumSize(32767, 32767);

    m_pScrollSpeed = new QSlider(Qt::Horizontal, this);
    m_pScrollSpeed->setObjectName(QStringLiteral("m_pScrollSpeed"));
    m_pScrollSpeed->setGeometry(10, 10, 80, 16);
    m_pScrollSpeed->setRange(0, 8);
    m_pScrollSpeed->setValue(6);

    m_pScrollSpeedLabel = new QLabel(this);
    m_pScrollSpeedLabel->setObjectName(QStringLiteral("m_pScrollSpeedLabel"));
    m_pScrollSpeedLabel->setGeometry(100, 10, 40, 16);
    QFont bold = m_pScrollSpeedLabel->font();
    bold.setWeight(QFont::Bold);  // weight 75 of the old scale
    m_pScrollSpeedLabel->setFont(bold);

    // The label must exist by now. A virtual call made from a constructor runs this class's
    // version, even where a subclass overrides it.
    languageChange();
    resize(QSize(150, 42).expandedTo(minimumSizeHint()));
    // Connected only after setValue(6), so setting the starting step calls no handler during
    // construction. Later changes go through the virtual call and reach the subclass's override.
    connect(m_pScrollSpeed, &QSlider::valueChanged, this, [this](int position) { OnSliderMoved(position); });
    EdFitTexts(*this);
}

CEdScrollSpeedWidgetBase::~CEdScrollSpeedWidgetBase() = default;

void CEdScrollSpeedWidgetBase::languageChange() {
    setWindowTitle(TrScrollSpeedWidget("Scroll Speed"));
    m_pScrollSpeedLabel->setText(TrScrollSpeedWidget("1"));
}

void CEdScrollSpeedWidgetBase::OnSliderMoved(int) {
    qWarning("CEdScrollSpeedWidgetBase::OnSliderMoved(int): Not implemented yet");
}
