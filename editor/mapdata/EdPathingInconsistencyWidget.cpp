/*
 * Turns a report of isles per sector into two linked combo boxes and one overlay in the map view.
 * Control runs downwards: SetResult fills the sector box and calls OnSelectSector, which rebuilds
 * the swatches and calls OnSelectIsle, which hands the cells to the view and ends in OnHide.
 * Positions in the isle box, the isle list and the colour list must match, as one index serves all
 * three.
 */
#include "EdPathingInconsistencyWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <algorithm>
#include <utility>

#include "MatRandom.h"

namespace {
// The swatch generator: restarted for every sector so that colours depend only on the isle's position.
constexpr uint32_t kColourSeed = 1;
// Changing this or the seed changes the colours of all isles.
constexpr uint32_t kColourMultiplier = 0xEA8965F5u;
}  // namespace

// The kind is 0 until SetKind is called; a list of another kind needs that call before its first
// result, because every overlay call uses it.
CEdPathingInconsistencyWidget::CEdPathingInconsistencyWidget(QWidget* parent, IEdValidateMapView& view)
    : CEdPathingInconsistencyWidgetBase(parent), m_View(view) {
    m_pSector->setEnabled(false);
    m_pIsle->setEnabled(false);
    m_pHide->setEnabled(false);
}

CEdPathingInconsistencyWidget::~CEdPathingInconsistencyWidget() = default;

void CEdPathingInconsistencyWidget::SetTitle(const QString& title) {
    m_pDesc->setText(title);
    // The label only grows: at width 120 a title needing 90 keeps 120, one needing 150 widens it.
    m_pDesc->setFixedWidth(std::max(m_pDesc->width(), m_pDesc->sizeHint().width()));
}

void CEdPathingInconsistencyWidget::Reset() {
    // The result goes first, so a selection slot that runs while the boxes are cleared finds no
    // isles.
    m_Result.clear();
    m_IsleColours.clear();
    m_pSector->clear();
    m_pIsle->clear();
    m_pHide->setChecked(false);
    m_pSector->setEnabled(false);
    m_pIsle->setEnabled(false);
    m_pHide->setEnabled(false);
    m_View.SetOverlayVisible(m_Kind, false);
}

void CEdPathingInconsistencyWidget::SetEnabled(bool allowed) {
    const bool enabled = allowed && !m_Result.empty();
    m_pSector->setEnabled(enabled);
    m_pIsle->setEnabled(enabled);
    m_pHide->setEnabled(enabled);
}

// The argument must not be this list's own GetResult(), since Reset empties that before the copy.
void CEdPathingInconsistencyWidget::SetResult(const TSectorIsles& result) {
    Reset();
    m_Result = result;
    if (m_Result.empty()) return;

    std::vector<std::pair<int32_t, size_t>> sizes;
    for (const auto& [sector, isles] : m_Result) {
        size_t cells = 0;
        for (const auto& isle : isles) cells += isle.size();
        sizes.emplace_back(sector, cells);
    }
    // Sectors 4, 7 and 9 with 5, 9 and 5 cells are listed as 7, 4, 9; the stable sort keeps 4
    // before 9.
    std::stable_sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [sector, cells] : sizes) m_pSector->addItem(QString::number(sector));

    SetEnabled(true);
    OnSelectSector();
}

void CEdPathingInconsistencyWidget::SetWidth(int width) {
    setFixedWidth(width);
    m_pLayout->setFixedWidth(width);
    // Refilling the swatches also returns the choice to the first isle.
    if (!m_Result.empty()) OnSelectSector();
}

// The sector is parsed back from the box's text, so the items must stay plain numbers. The pointer
// leads into m_Result and is valid until that is next changed.
const std::vector<std::vector<CMatVector2>>* CEdPathingInconsistencyWidget::SelectedIsles() const {
    bool ok = false;
    const int32_t sector = m_pSector->currentText().toInt(&ok);
    if (!ok) return nullptr;
    const auto it = m_Result.find(sector);
    return it == m_Result.end() ? nullptr : &it->second;
}

void CEdPathingInconsistencyWidget::OnSelectSector() {
    m_IsleColours.clear();
    m_pIsle->clear();
    CMatRandom random(kColourSeed, kColourMultiplier);
    if (const auto* isles = SelectedIsles()) {
        // At least 1 by 1, so the pixmap is never null even if the box has no size yet.
        const QSize size = m_pIsle->size().expandedTo(QSize(1, 1));
        // The swatch fills the box beside its arrow.
        m_pIsle->setIconSize(QSize(std::max(1, size.width() - 30), std::max(1, size.height() - 6)));
        for (size_t i = 0; i < isles->size(); ++i) {
            const float d1 = random.GetFloat();
            const float d2 = random.GetFloat();
            const float d3 = random.GetFloat();
            // Swatch and overlay share the reversed draw order: draws of 0.25, 0.5 and 0.75 give
            // red 191, green 127 and blue 63.
            m_IsleColours.push_back({d3, d2, d1});
            QPixmap swatch(size);
            swatch.fill(QColor(int(d3 * 255.0f), int(d2 * 255.0f), int(d1 * 255.0f)));
            m_pIsle->addItem(QIcon(swatch), QString());
        }
    }
    OnSelectIsle();
}

void CEdPathingInconsistencyWidget::OnSelectIsle() {
    const auto* isles = SelectedIsles();
    const int index = m_pIsle->currentIndex();
    // Hiding first means that no earlier isle stays visible when the check below returns.
    m_View.SetOverlayVisible(m_Kind, false);
    if (!isles || index < 0 || size_t(index) >= isles->size() || size_t(index) >= m_IsleColours.size()) return;
    m_View.ShowOverlay(m_Kind, (*isles)[size_t(index)], m_IsleColours[size_t(index)].data());
    // Applies the "Hide" box to the new isle, so a ticked box keeps it hidden.
    OnHide();
}

void CEdPathingInconsistencyWidget::OnHide() { m_View.SetOverlayVisible(m_Kind, !m_pHide->isChecked()); }
