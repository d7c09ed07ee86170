/*
 * Turns the state of the brush settings controls into a configured brush and hands it to the
 * central view. Every change the handlers accept ends in ApplyBrush, which reads the controls anew
 * instead of using the signal's argument; what differs is which buttons or icons are refreshed
 * first. The combo box index doubles as the key into m_Brushes. The panel keeps ownership of the
 * brushes and the view gets a plain pointer, which the destructor has to withdraw.
 */
#include "EdBrushSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QPixmap>
#include <QSpinBox>
#include <QToolButton>

#include "BaseAssert.h"
#include "EdBrush.h"
#include "EdGameWidget.h"
#include "EdStatusBarBase.h"
#include "EdText.h"

namespace {

// Preset sizes of the four size buttons (ids 1 to 4).
constexpr int kPresetSizes[4] = {1, 3, 5, 8};
// The same limits as the range the base form gives the size spin box; StepSize stops at them.
constexpr int kMinSize = 1;
constexpr int kMaxSize = 20;

CEdStatusBarBase* StatusBar(CEdGameWidget* view) {
    return view ? view->GetStatusBar() : nullptr;
}

}  // namespace

CEdBrushSettings::CEdBrushSettings(QWidget* parent) : CEdBrushSettingsBase(parent) {
    // The item index goes to SetFunction unchanged, so the order has to follow
    // CEdBrushRange::EFunction: 0 Sqrt, 1 Linear, 2 Sin, 3 Random.
    for (const char* function : {"Sqrt", "Linear", "Sin", "Random"})
        m_pBoxFunction->addItem(QString::fromLatin1(function));
    m_Brushes[0] = std::make_unique<CEdBrushSquare>();
    m_Brushes[1] = std::make_unique<CEdBrushCircle>();
    m_Brushes[2] = std::make_unique<CEdBrushSpray>();
    m_Brushes[3] = std::make_unique<CEdBrushDiamond>();
    if (CEdGameWidget* view = CEdGameWidget::GetInstance()) view->SetBrush(m_Brushes[0].get());
    // The map iterates in ascending key order, so item n names the brush with key n. ApplyBrush
    // and LoadBrushIconSet use the index as the key.
    for (const auto& [key, brush] : m_Brushes) m_pBrushType->addItem(EdText(brush->GetName()));
    LoadBrushIconSet();
    UpdateSizeButtons();
}

CEdBrushSettings::~CEdBrushSettings() {
    // The view must not keep a brush that goes with the panel.
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    if (!view) return;
    // Only a brush of this panel is withdrawn; any other current brush stays. The members are
    // still alive here, as they are destroyed after this body.
    for (const auto& [key, brush] : m_Brushes)
        if (view->GetBrush() == brush.get()) view->SetBrush(nullptr);
}

CEdBrush* CEdBrushSettings::GetBrushByKey(uint32_t key) const {
    auto it = m_Brushes.find(key);
    return it == m_Brushes.end() ? nullptr : it->second.get();
}

void CEdBrushSettings::ApplyBrush() {
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    const bool active = m_pCheckBoxRangeActive->isChecked();
    if (active)
        if (CEdStatusBarBase* status = StatusBar(view)) status->SetText("Recalculating range in tiles...");
    // With nothing selected the index is -1, which converts to a key no brush has, so the
    // configuration is skipped.
    CEdBrush* brush = GetBrushByKey(uint32_t(m_pBrushType->currentIndex()));
    if (brush) {
        // The function change rebuilds the footprint; the rim is computed once, by SetSize.
        brush->m_RangeActive = 0;
        brush->SetFunction(m_pBoxFunction->currentIndex());
        brush->m_RangeActive = active ? 1 : 0;
        brush->SetSize(uint16_t(m_pSpinBoxSize->value()), uint16_t(m_pSpinBoxRangeInTiles->value()));
        if (view) view->SetBrush(brush);
    }
    if (active)
        if (CEdStatusBarBase* status = StatusBar(view)) status->SetText("");
}

void CEdBrushSettings::UpdateSizeButtons() {
    QToolButton* buttons[] = {m_pBrushButton1, m_pBrushButton2, m_pBrushButton3, m_pBrushButton4};
    // Unchecking all four works because the button group is not exclusive. Size 5 then checks the
    // third button, size 4 leaves none checked. setChecked emits no idClicked, so the click
    // handler is not entered from here.
    for (QToolButton* button : buttons) button->setChecked(false);
    const int size = m_pSpinBoxSize->value();
    for (int i = 0; i < 4; ++i)
        if (kPresetSizes[i] == size) buttons[i]->setChecked(true);
}

void CEdBrushSettings::LoadBrushIconSet() {
    const int index = m_pBrushType->currentIndex();
    const CEdBrush* brush = index < 0 ? nullptr : GetBrushByKey(uint32_t(index));
    if (!brush || uint32_t(index) >= m_Brushes.size()) {
        AssertFailedMsg(".\\EdBrushSettings.cpp", 163, "CEdBrushSettings::LoadBrushIconSet",
                        "CEdBrushSettings::LoadBrushIconSet: Received invalid brush #: %u.", unsigned(index));
        return;
    }
    // The icon sizes follow kPresetSizes, so each button shows the size its click sets.
    m_pBrushButton1->setIcon(QIcon(QPixmap::fromImage(brush->GetIcon1())));
    m_pBrushButton2->setIcon(QIcon(QPixmap::fromImage(brush->GetIcon3())));
    m_pBrushButton3->setIcon(QIcon(QPixmap::fromImage(brush->GetIcon5())));
    m_pBrushButton4->setIcon(QIcon(QPixmap::fromImage(brush->GetIcon8())));
}

void CEdBrushSettings::StepSize(int direction) {
    const int size = m_pSpinBoxSize->value();
    if (direction > 0 ? size >= kMaxSize : size <= kMinSize) return;
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    const CEdBrush* current = view ? view->GetBrush() : nullptr;
    // The shape is taken from the view's current brush; without a view or brush the step is 1. A
    // circle step may overshoot, and the spin box clamps it: 19 + 2 = 21 becomes 20, 2 - 2 = 0
    // becomes 1.
    const int step = current && current->GetType() == CEdBrush::eCircle ? 2 : 1;
    m_pSpinBoxSize->setValue(size + direction * step);
    UpdateSizeButtons();
    ApplyBrush();
}

void CEdBrushSettings::IncreaseSize() {
    StepSize(1);
}

void CEdBrushSettings::DecreaseSize() {
    StepSize(-1);
}

void CEdBrushSettings::OnBrushChosen(int) {
    LoadBrushIconSet();
    ApplyBrush();
}

void CEdBrushSettings::OnSizeChosen(int) {
    UpdateSizeButtons();
    ApplyBrush();
}

void CEdBrushSettings::OnRangeInTilesChanged(int) {
    ApplyBrush();
}

void CEdBrushSettings::OnFunctionChanged(int) {
    ApplyBrush();
}

void CEdBrushSettings::OnRangeInTilesActivated(bool active) {
    // Disabling keeps the values, so switching the range on again brings back the earlier rim
    // settings.
    m_pSpinBoxRangeInTiles->setEnabled(active);
    m_pBoxFunction->setEnabled(active);
    ApplyBrush();
}

void CEdBrushSettings::OnBrushIconClicked() {
    const int id = m_ClickedIconId;
    if (id < 1 || id > 4) {
        AssertFailedMsg(".\\EdBrushSettings.cpp", 139, "CEdBrushSettings::OnBrushIconClicked",
                        "CEdBrushSettings::OnBrushIconClicked: Recieved invalid brush icon #: %u.", unsigned(id));
        return;
    }
    m_pSpinBoxSize->setValue(kPresetSizes[id - 1]);
    // When the size already equals the preset, setValue emits nothing, yet the click has toggled
    // the checkable button; this call restores its check mark.
    UpdateSizeButtons();
    ApplyBrush();
}
