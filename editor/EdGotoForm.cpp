/*
 * Takes the central view to a point typed as two map coordinates. Input ranges and default values
 * both come from the size of the current world, so they are rebuilt together whenever the map
 * changes. On return the two texts are parsed in the C locale, and the ground height at that point
 * completes the target.
 */
#include "EdGotoForm.h"

#include <QLineEdit>
#include <QLocale>

#include "EdGameWidget.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "MatVector3.h"
#include "MyQDoubleValidator.h"

namespace {

constexpr int kDecimals = 3;

const CGdWorld* World() { return CGdIdAdministration::GetInstance().GetWorld(); }

// The map's second axis is the z axis of a position. With no world loaded both extents are 0.
void Extents(float& x, float& z) {
    const CGdWorld* world = World();
    x = world ? world->GetWorldSizeXMeter() : 0.0f;
    z = world ? world->GetWorldSizeYMeter() : 0.0f;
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
}

CEdGotoForm::~CEdGotoForm() = default;

void CEdGotoForm::SetValidators() {
    float x = 0.0f;
    float z = 0.0f;
    Extents(x, z);
    // The line edits own their validators; the old ones go now so they do not pile up.
    for (QLineEdit* line : {m_pLineX, m_pLineY}) {
        // Detached before it is deleted, so the line edit never refers to a dead validator.
        const QValidator* old = line->validator();
        line->setValidator(nullptr);
        delete old;
    }
    m_pLineX->setValidator(new CMyQDoubleValidator(0.0, x, kDecimals, m_pLineX));
    m_pLineY->setValidator(new CMyQDoubleValidator(0.0, z, kDecimals, m_pLineY));
}

// Fills only empty lines with the middle of the map, so a caller that wants fresh defaults clears
// them first. An extent of 512 gives "256".
void CEdGotoForm::FillDefaults() {
    float x = 0.0f;
    float z = 0.0f;
    Extents(x, z);
    if (m_pLineX->text().isEmpty()) m_pLineX->setText(QString::asprintf("%g", double(x * 0.5f)));
    if (m_pLineY->text().isEmpty()) m_pLineY->setText(QString::asprintf("%g", double(z * 0.5f)));
}

void CEdGotoForm::OnMapChanged() {
    SetValidators();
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
    // The height field is addressed in cells, so world units are scaled first: at an inverse cell
    // size of 0.5, x = 100 becomes 50.
    const float y = heights.GetHeight(x * heights.GetInvCellSizeX(), z * heights.GetInvCellSizeZ());
    view->GoTo(CMatVector3(x, y, z), 0.0f);
}
