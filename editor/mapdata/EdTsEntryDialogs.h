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


// What both entry dialogs share over their forms: modal and hidden from the start; OK announces
// Sig_ReturnPressed() before hiding (the receiver reads the record back meanwhile); Cancel, Escape and the
// close button put the owner back into create mode. The dialogs check nothing themselves.
template <class TForm>
class TEdTsEntryDialog : public TForm {
public:
    // `owner` (may be null) and `access` are not owned and outlive the dialog.
    TEdTsEntryDialog(QWidget* parent, CEdTsEditModeOwner* owner, CEdTsTeamSetupAccess* access, const char* name)
        : TForm(parent, name, true), m_pOwner(owner), m_pAccess(access) {
        this->hide();
    }

    void SetPlayerColours(SEdPlayerColours colours) { m_Colours = std::move(colours); }

    void OnOk() override {
        emit this->Sig_ReturnPressed();
        this->hide();
    }
    void OnCancel() override { reject(); }
    void reject() override {
        if (m_pOwner) m_pOwner->SetEditMode(CEdTsEditModeOwner::kEditModeCreate);
        TForm::reject();
    }

protected:
    CEdTsEditModeOwner* m_pOwner;
    CEdTsTeamSetupAccess* m_pAccess;
    SEdPlayerColours m_Colours = SEdPlayerColours::Visualisation();
};

// The team entry dialog: a team's name and colour.
class CEdTSTeamMask : public TEdTsEntryDialog<CEdTSTeamMaskBase> {
    Q_OBJECT
public:
    CEdTSTeamMask(QWidget* parent, CEdTsEditModeOwner* owner, CEdTsTeamSetupAccess* access,
                  const char* name = nullptr)
        : TEdTsEntryDialog(parent, owner, access, name) {}

    // True shows the dialog, refills the colours and focuses the name; false hides it.
    void SetVisible(bool visible);
    // Copies the controls into `team` (name, colour) or the other way round.
    void Exchange(CLogTeam& team, bool toRecord);
};

// The player entry dialog: name, fraction, player type, kit ("None" or a kit of the map) and colour.
class CEdTsPlayerMask : public TEdTsEntryDialog<CEdTSPlayerMaskBase> {
    Q_OBJECT
public:
    CEdTsPlayerMask(QWidget* parent, CEdTsEditModeOwner* owner, CEdTsTeamSetupAccess* access,
                    const char* name = nullptr)
        : TEdTsEntryDialog(parent, owner, access, name) {}

    // True shows the dialog, refills kits, fractions, player types and colours and focuses the name.
    void SetVisible(bool visible);
    // To the record: with the kit "None" the record keeps its player type.
    void Exchange(CLogTeamPlayer& player, bool toRecord);

private:
    void FillLists();
};
