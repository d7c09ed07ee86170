/*
 * Lays out three rows of caption and read-only value at fixed positions, then sets the texts and
 * sizes the window; the values are left for a derived class to fill in.
 */
#include "EdResourceDisplayBase.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {

QString TrResourceDisplay(const char* text) {
    return QCoreApplication::translate("CEdResourceDisplayBase", text);
}

QLineEdit* MakeField(QWidget* parent, const char* name, int top) {
    auto* field = EdMakeChild<QLineEdit>(parent, name, QRect(70, top, 64, 20));
    field->setReadOnly(true);
    EdSetBackground(*field, QColor(212, 208, 200));
    // A line edit paints its inside in the Base colour, so that role gets the grey too. The
    // palette is read after EdSetBackground(), so that anything set there is kept.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, QColor(212, 208, 200));
    field->setPalette(palette);
    return field;
}

}  // namespace

CEdResourceDisplayBase::CEdResourceDisplayBase(QWidget* parent, const char* name, bool modal,
                                               Qt::WindowFlags flags)
    : QDialog(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdResourceDisplayBase"));
    setModal(modal);

    // Rows start 30 pixels apart and are 20 high, which leaves gaps of 10.
    m_pStoneLabel = EdMakeCaptionLabel(this, "m_pStoneLabel", QRect(10, 10, 50, 20));
    m_pStone = MakeField(this, "m_pStone", 10);
    m_pSilverLabel = EdMakeCaptionLabel(this, "m_pSilverLabel", QRect(10, 40, 50, 20));
    m_pSilver = MakeField(this, "m_pSilver", 40);
    m_pLenyaLabel = EdMakeCaptionLabel(this, "m_pLenyaLabel", QRect(10, 70, 50, 20));
    m_pLenya = MakeField(this, "m_pLenya", 70);

    languageChange();
    resize(QSize(144, 108).expandedTo(minimumSizeHint()));
    EdFitTexts(*this);
}

CEdResourceDisplayBase::~CEdResourceDisplayBase() = default;

// Leaves the values alone, so totals on display outlast a call.
void CEdResourceDisplayBase::languageChange() {
    setWindowTitle(TrResourceDisplay("Total resources"));
    m_pStoneLabel->setText(TrResourceDisplay("Stone"));
    m_pSilverLabel->setText(TrResourceDisplay("Silver"));
    m_pLenyaLabel->setText(TrResourceDisplay("Lenya"));
}
