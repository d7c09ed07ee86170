/*
 * Lays out the two labelled fields at fixed positions and forwards Return to a virtual slot. The
 * constructor creates the widgets before languageChange, which writes to the labels, and fits the
 * texts last, once they are set.
 */
#include "EdGotoFormBase.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

#include "EdFormFit.h"

namespace {

// The context string is part of the translation lookup key; without a match the source text comes
// back.
QString TrGotoForm(const char* text) {
    return QCoreApplication::translate("CEdGotoFormBase", text);
}

QLabel* MakeLabel(QWidget* parent, const char* name, int x) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(x, 10, 20, 20);
    // Without this the Window colour set below would not be painted.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(183, 186, 204));
    label->setPalette(palette);
    label->setFrameShape(QFrame::Box);
    return label;
}

QLineEdit* MakeLine(QWidget* parent, const char* name, int x) {
    auto* line = new QLineEdit(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setGeometry(x, 10, 60, 20);
    return line;
}

}  // namespace

CEdGotoFormBase::CEdGotoFormBase(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdGotoFormBase"));
    // The last field ends at 140 + 60 = 200, which fits the width of 210.
    setMinimumSize(210, 34);

    m_pLabelX = MakeLabel(this, "m_pLabelX", 10);
    m_pLineX = MakeLine(this, "m_pLineX", 40);
    m_pLabelY = MakeLabel(this, "m_pLabelY", 110);
    m_pLineY = MakeLine(this, "m_pLineY", 140);

    // Virtual, but inside the constructor this class's own version runs.
    languageChange();
    resize(QSize(210, 43).expandedTo(minimumSizeHint()));
    setTabOrder(m_pLineX, m_pLineY);
    // The call is dispatched when the signal arrives, so a derived class's override runs.
    connect(m_pLineX, &QLineEdit::returnPressed, this, [this] { OnReturnPressed(); });
    connect(m_pLineY, &QLineEdit::returnPressed, this, [this] { OnReturnPressed(); });
    EdFitTexts(*this);
}

CEdGotoFormBase::~CEdGotoFormBase() = default;

void CEdGotoFormBase::languageChange() {
    setWindowTitle(TrGotoForm("Goto Coordinate"));
    m_pLabelX->setText(TrGotoForm("X"));
    m_pLabelY->setText(TrGotoForm("Y"));
}

void CEdGotoFormBase::OnReturnPressed() {
    qWarning("CEdGotoFormBase::OnReturnPressed(): Not implemented yet");
}

void CEdGotoFormBase::OnMapChanged() {
    qWarning("CEdGotoFormBase::OnMapChanged(): Not implemented yet");
}
