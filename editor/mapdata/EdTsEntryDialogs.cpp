/*
 * Moves team and player records into and out of the entry dialogs' controls. SetVisible(true)
 * shows a dialog and refills its lists, and Exchange then copies a record to the controls or back.
 * The refill discards the current choices, so it has to come before a record is loaded. Fractions,
 * player types and kits travel as display texts, while colours travel as list positions.
 */
#include "EdTsEntryDialogs.h"

#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <algorithm>
#include <vector>

#include "EdPlayerKitAccess.h"
#include "EdText.h"
#include "EdTsTeamSetupAccess.h"
#include "LogTeamSetup.h"
#include "VisMain.h"

namespace {

// Serves both as the combo's first entry and as the text stored in the record when no kit is
// chosen.
const char* const kEntryNoKit = "None";

void FillTexts(QComboBox& combo, const std::vector<std::string>& texts) {
    combo.clear();
    for (const std::string& text : texts) combo.addItem(EdText(text));
}

// Colour number n sits at item n − 1; numbers outside the list leave no item current.
void SelectColour(QComboBox& combo, uint32_t colour) {
    // Colour 3 selects item 2. Colour 0 gives −1, and with five items so does colour 9.
    combo.setCurrentIndex(int(colour) - 1 < combo.count() ? int(colour) - 1 : -1);
}

// Reverses SelectColour: item 2 gives colour 3, and no current item (−1) gives 0.
uint8_t CurrentColour(const QComboBox& combo) {
    return uint8_t(combo.currentIndex() + 1);
}

}  // namespace

SEdPlayerColours SEdPlayerColours::Visualisation() {
    // The table is asked at each fill and not copied here, so a refill picks up its current
    // colours.
    return {[] { return CVisMain::GetPlayerColourCount(); },
            [](int index) { return CVisMain::GetPlayerColour(index); }};
}

void EdFillPlayerColourCombo(QComboBox& combo, const SEdPlayerColours& colours) {
    combo.clear();
    // Show the swatch as a bar across the box rather than a thin line inside a small icon.
    combo.setIconSize(QSize(std::max(16, combo.width() - 30), std::max(8, combo.height() - 8)));
    const int count = colours.count ? colours.count() : 0;
    // A table of 12 colours offers 1 to 9; one with three or fewer, or without a count function,
    // leaves the list empty.
    for (int i = 1; i <= count - 3; ++i) {
        QPixmap swatch(combo.size());
        swatch.fill(QColor::fromRgb(colours.colour(i) & 0xFFFFFFu));
        combo.addItem(QIcon(swatch), QString());
    }
}

void CEdTSTeamMask::SetVisible(bool visible) {
    if (!visible) {
        hide();
        return;
    }
    show();
    // The swatches take their size from the combo, so the fill follows show() to use the size it
    // has on screen.
    EdFillPlayerColourCombo(*m_pComboColor, m_Colours);
    m_pName->setFocus();
}

void CEdTSTeamMask::Exchange(CLogTeam& team, bool toRecord) {
    // Only name and colour are exchanged; the team's number and players stay as they are.
    if (toRecord) {
        team.name = EdBytes(m_pName->text());
        team.colour = CurrentColour(*m_pComboColor);
    } else {
        m_pName->setText(EdText(team.name));
        SelectColour(*m_pComboColor, team.colour);
    }
}

void CEdTsPlayerMask::SetVisible(bool visible) {
    if (!visible) {
        hide();
        return;
    }
    show();
    FillLists();
    m_pName->setFocus();
}

void CEdTsPlayerMask::FillLists() {
    std::vector<std::string> texts;
    CEdPlayerKitAccess::GetInstance().PlayerKitGetNames(texts);
    // Placed first because Exchange falls back to item 0 for a kit that is not in the list.
    texts.insert(texts.begin(), kEntryNoKit);
    FillTexts(*m_pPlayerKitCombo, texts);
    // FractionGetNames empties the vector first, so no kit names carry over.
    CEdTsTeamSetupAccess::FractionGetNames(texts);
    FillTexts(*m_pFractionCombo, texts);
    CEdTsTeamSetupAccess::PlayerTypeGetNames(texts);
    FillTexts(*m_pPlayerTypeCombo, texts);
    EdFillPlayerColourCombo(*m_pComboColor, m_Colours);
}

void CEdTsPlayerMask::Exchange(CLogTeamPlayer& player, bool toRecord) {
    if (toRecord) {
        player.name = EdBytes(m_pName->text());
        // Converted by text because the list order differs from the numbering: "Any" is item 0 but
        // fraction 4.
        player.fraction = int32_t(CEdTsTeamSetupAccess::FractionGetByName(EdBytes(m_pFractionCombo->currentText())));
        const std::string kit = EdBytes(m_pPlayerKitCombo->currentText());
        if (kit != kEntryNoKit)
            player.playerType =
                int32_t(CEdTsTeamSetupAccess::PlayerTypeGetByName(EdBytes(m_pPlayerTypeCombo->currentText())));
        player.playerKit = kit;
        player.colour = CurrentColour(*m_pComboColor);
        return;
    }
    m_pName->setText(EdText(player.name));
    // Selected first so that a record whose kit is not listed shows "None" and not the previous
    // player's kit.
    m_pPlayerKitCombo->setCurrentIndex(0);
    const QString kit = EdText(player.playerKit);
    for (int i = 0; i < m_pPlayerKitCombo->count(); ++i)
        if (m_pPlayerKitCombo->itemText(i) == kit) m_pPlayerKitCombo->setCurrentIndex(i);
    // The combo offers no "Closed", so a closed player's type has no matching item to select.
    m_pPlayerTypeCombo->setCurrentText(EdText(CEdTsTeamSetupAccess::PlayerTypeGetName(uint32_t(player.playerType))));
    m_pFractionCombo->setCurrentText(EdText(CEdTsTeamSetupAccess::FractionGetName(uint32_t(player.fraction))));
    SelectColour(*m_pComboColor, player.colour);
}

