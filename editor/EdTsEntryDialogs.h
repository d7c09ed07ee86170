#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "EdTSTeamMaskBase.h"

class QComboBox;
class CEdTsTeamSetupAccess;
struct CLogTeam;
struct CLogTeamPlayer;

// What the team and player entry dialogs need of their parent, the team setup dialog: they put it back into
// create mode when an edit is cancelled.
class CEdTsEditModeOwner {
public:
    static constexpr uint32_t kEditModeCreate = 3;
    virtual ~CEdTsEditModeOwner() = default;
    virtual void SetEditMode(uint32_t mode) = 0;
};

// The player colour table the colour lists offer; by default the visualisation's.
struct SEdPlayerColours {
    std::function<int()> count;
    std::function<uint32_t(int)> colour;  // 0xRRGGBB in the low bytes

    static SEdPlayerColours Visualisation();
};

// Refills `combo` with swatches of colours 1 to count − 3 (item k stands for colour k + 1): colour 0 and the
// last three colours of the table belong to the built-in teams and are never offered.
void EdFillPlayerColourCombo(QComboBox& combo, const SEdPlayerColours& colours);


// The team entry dialog: loads a team's name and colour, and on OK announces Sig_ReturnPressed() so that the
// team setup dialog reads them back. Checks nothing itself. Cancelling, Escape or the close button put the
// owner back into create mode.
class CEdTSTeamMask : public CEdTSTeamMaskBase {
    Q_OBJECT
public:
    // Modal and hidden. `owner` (may be null) and `access` are not owned and outlive the dialog.
    CEdTSTeamMask(QWidget* parent, CEdTsEditModeOwner* owner, CEdTsTeamSetupAccess* access,
                  const char* name = nullptr);

    // True shows the dialog, refills the colours and focuses the name; false hides it.
    void SetVisible(bool visible);
    // Copies the controls into `team` (name, colour) or the other way round.
    void Exchange(CLogTeam& team, bool toRecord);
    void SetPlayerColours(SEdPlayerColours colours) { m_Colours = std::move(colours); }

public slots:
    void OnOk() override;
    void OnCancel() override;
    void reject() override;

private:
    CEdTsEditModeOwner* m_pOwner;
    CEdTsTeamSetupAccess* m_pAccess;
    SEdPlayerColours m_Colours = SEdPlayerColours::Visualisation();
};

// The player entry dialog: name, fraction, player type, kit ("None" or a kit of the map) and colour.
class CEdTsPlayerMask : public CEdTSPlayerMaskBase {
    Q_OBJECT
public:
    // Modal and hidden. `owner` (may be null) and `access` are not owned and outlive the dialog.
    CEdTsPlayerMask(QWidget* parent, CEdTsEditModeOwner* owner, CEdTsTeamSetupAccess* access,
                    const char* name = nullptr);

    // True shows the dialog, refills kits, fractions, player types and colours and focuses the name.
    void SetVisible(bool visible);
    // To the record: with the kit "None" the record keeps its player type.
    void Exchange(CLogTeamPlayer& player, bool toRecord);
    void SetPlayerColours(SEdPlayerColours colours) { m_Colours = std::move(colours); }

public slots:
    void OnOk() override;
    void OnCancel() override;
    void reject() override;

private:
    void FillLists();

    CEdTsEditModeOwner* m_pOwner;
    CEdTsTeamSetupAccess* m_pAccess;
    SEdPlayerColours m_Colours = SEdPlayerColours::Visualisation();
};
