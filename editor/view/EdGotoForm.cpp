/*
 * Moves the camera to a typed map position. The world's extents bound the validators and supply
 * the default centre, and both are rebuilt on a map change. Acceptable input reaches
 * OnReturnPressed through the base form's connections, other input through eventFilter. World and
 * view are looked up on each use, so no pointer to them is kept here.
 */
#include "EdGotoForm.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <charconv>

#include "EdGameWidget.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "MatVector3.h"
#include "MyQDoubleValidator.h"

namespace {

constexpr int kDecimals = 3;

const CGdWorld* World() {
    return CGdIdAdministration::GetInstance().GetWorld();
}

// Both are 0 without a world, which narrows the validators to 0 and makes the default centre 0.
void Extents(float& x, float& z) {
    const CGdWorld* world = World();
    x = world ? world->GetWorldSizeXMeter() : 0.0f;
    z = world ? world->GetWorldSizeYMeter() : 0.0f;
}

// The extent as the decimal number it shows (716.8, not the float's 716.79998…), so the extent itself can be
// typed.
double Decimal(float value) {
    // to_chars writes the shortest text that reads back as the same float and adds no terminator,
    // so the length comes from the returned end.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return QByteArray(text, int(end - text)).toDouble();
}

// Anything that is not a number counts as 0.
float Number(const QLineEdit& line) {
    bool ok = false;
    const float value = QLocale::c().toFloat(line.text(), &ok);
    return ok ? value : 0.0f;
}

}  // namespace

CEdGotoForm::CEdGotoForm(QWidget* parent) : CEdGotoFormBase(parent) {
    SetValidators();
    m_pLineX->clear();
    m_pLineY->clear();
    FillDefaults();
    m_pLineX->installEventFilter(this);
    m_pLineY->installEventFilter(this);
}

CEdGotoForm::~CEdGotoForm() = default;

bool CEdGotoForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == m_pLineX || watched == m_pLineY)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Acceptable input is skipped because returnPressed already handles it; calling here as
        // well would move the camera twice.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            !static_cast<QLineEdit*>(watched)->hasAcceptableInput())
            OnReturnPressed();
    }
    return CEdGotoFormBase::eventFilter(watched, event);
}

void CEdGotoForm::SetValidators() {
    float x = 0.0f;
    float z = 0.0f;
    Extents(x, z);
    // The line edits own their validators; the old ones go now so they do not pile up.
    for (QLineEdit* line : {m_pLineX, m_pLineY}) {
        const QValidator* old = line->validator();
        line->setValidator(nullptr);
        delete old;
    }
    m_pLineX->setValidator(new CMyQDoubleValidator(0.0, Decimal(x), kDecimals, m_pLineX));
    m_pLineY->setValidator(new CMyQDoubleValidator(0.0, Decimal(z), kDecimals, m_pLineY));
}

void CEdGotoForm::FillDefaults() {
    float x = 0.0f;
    float z = 0.0f;
    Extents(x, z);
    // An extent of 716.8 gives "358.4"; text already in the field is kept.
    if (m_pLineX->text().isEmpty()) m_pLineX->setText(QString::asprintf("%g", double(x * 0.5f)));
    if (m_pLineY->text().isEmpty()) m_pLineY->setText(QString::asprintf("%g", double(z * 0.5f)));
}

void CEdGotoForm::OnMapChanged() {
    SetValidators();
    // FillDefaults writes only to empty fields, so without clearing, the old map's coordinates
    // would stay.
    m_pLineX->clear();
    m_pLineY->clear();
    FillDefaults();
}

void CEdGotoForm::OnReturnPressed() {
    const CGdWorld* world = World();
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    if (!world || !view) return;
    const float x = Number(*m_pLineX);
    const float z = Number(*m_pLineY);
    const CGeoHeightField& heights = world->GetHeightField();
    // GetHeight takes cell units: with a cell size of 1.4, x = 358.4 becomes 256.
    const float y = heights.GetHeight(x * heights.GetInvCellSizeX(), z * heights.GetInvCellSizeZ());
    view->GoTo(CMatVector3(x, y, z), 0.0f);
}
