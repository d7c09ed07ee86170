// The palette's lists taken from the map and the water presets, and the Water page.
#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

#include "BaseStreamException.h"
#include "DbgLogger.h"
#include "EdEntityMask.h"
#include "EdPlayerKitAccess.h"
#include "EdToolView.h"
#include "EdTsTeamSetupAccess.h"
#include "LogTeamSetup.h"
#include "LogTeamSetupList.h"
#include "LogTypeBase.h"
#include "MtlWaterParameters.h"

namespace {

// Calls `visit(team)` for every team of every setup of the open map, in order.
template <class F>
void ForEachTeam(F visit) {
    CLogTypeBase* logType = IEdToolView::Get().GetLogType();
    if (!logType) return;
    CLogTeamSetupList& setups = logType->GetTeamSetups();
    for (uint32_t s = 0; s < setups.GetCount() && s < CEdTsTeamSetupAccess::kMaxSetups; ++s) {
        CLogTeamSetup& setup = setups.GetSetup(uint8_t(s));
        for (uint32_t t = 0; t < setup.GetTeamCount(); ++t) visit(setup.TeamGetByIndex(t));
    }
}

template <class TMap>
void FillPresetNames(QComboBox* combo, const TMap& presets) {
    combo->clear();
    for (const auto& [name, preset] : presets) combo->addItem(CEdEntityMask::FromGameText(name));
}

}  // namespace

void CEdEntityMask::UpdateGameDataLists() {
    // Kits: "none", then the map's kits by ascending id, on the Buildings, Units and Misc pages.
    QComboBox* const kitCombos[] = {m_pBuildingsComboPlayerKit, m_pUnitsComboPlayerKit,
                                    m_pMiscComboPlayerKit};
    for (QComboBox* combo : kitCombos) {
        combo->clear();
        combo->addItem(QStringLiteral("none"));
    }
    std::vector<std::string> kits;
    CEdPlayerKitAccess::GetInstance().PlayerKitGetNames(kits);
    for (const std::string& kit : kits) {
        for (QComboBox* combo : kitCombos) combo->addItem(FromGameText(kit));
    }

    // Teams: the teams of a single setup; with several setups only the built-in teams are common to all.
    m_pBuildingsComboTeam->clear();
    m_pUnitsComboTeam->clear();
    QStringList teams;
    CLogTypeBase* logType = IEdToolView::Get().GetLogType();
    const uint32_t setupCount = logType ? logType->GetTeamSetups().GetCount() : 0;
    if (setupCount == 1) {
        CLogTeamSetup& setup = logType->GetTeamSetups().GetSetup(0);
        for (uint32_t t = 0; t < setup.GetTeamCount(); ++t)
            teams << FromGameText(setup.TeamGetByIndex(t).name);
    } else if (setupCount > 1) {
        teams << QStringLiteral("tm_Neutral") << QStringLiteral("tm_Animal") << QStringLiteral("tm_Creep");
    }
    m_pBuildingsComboTeam->addItems(teams);
    m_pUnitsComboTeam->addItems(teams);

    // Owners: an empty entry, then every computer or open player of every setup (names repeat).
    m_pMiscComboOwner->clear();
    m_pMiscComboOwner->addItem(QString());
    ForEachTeam([this](const CLogTeam& team) {
        for (const CLogTeamPlayer& player : team.players) {
            if (player.playerType == CEdTsTeamSetupAccess::PLAYERTYPE_COMPUTER ||
                player.playerType == CEdTsTeamSetupAccess::PLAYERTYPE_ANY)
                m_pMiscComboOwner->addItem(FromGameText(player.name));
        }
    });

    const CMtlWaterParameters& presets = CMtlWaterParameters::GetInstance();
    FillPresetNames(m_pColorParametersValue, presets.GetColorPresets());
    FillPresetNames(m_pLavaParametersValue, presets.GetLavaPresets());
    FillPresetNames(m_pWaveParametersValue, presets.GetWavePresets());
}

void CEdEntityMask::SelectTeamOfPlayerKit(QComboBox* kit, QComboBox* team) {
    const std::string kitName = ToGameText(kit->currentText());
    ForEachTeam([&](const CLogTeam& candidate) {
        for (const CLogTeamPlayer& player : candidate.players) {
            if (player.playerKit != kitName) continue;
            const int index =
                team->findText(FromGameText(candidate.name), Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (index >= 0) team->setCurrentIndex(index);
            break;
        }
    });
}

bool CEdEntityMask::FillWater(CEdMouseTool::SToolValue& value) const {
    const QTreeWidgetItem* item = m_WaterListBox->currentItem();
    if (!item) return false;
    value.water.Type = item->text(0).toUInt();
    // Text that is no number (empty, or "." on the way to one) is a height of 0.
    value.water.Level = m_pHeightValue->text().toFloat();
    value.water.ColorParameters = ToGameText(m_pColorParametersValue->currentText());
    value.water.WaveParameters = ToGameText(m_pWaveParametersValue->currentText());
    value.water.LavaParameters = ToGameText(m_pLavaParametersValue->currentText());
    return true;
}

void CEdEntityMask::OnReloadWaterParameters() {
    CMtlWaterParameters& presets = CMtlWaterParameters::GetInstance();
    presets.ResetToDefaults();
    try {
        presets.Load(kWaterParametersFile);
    } catch (const CFsException& e) {
        // A missing or broken file must not end the editor: the built-in presets stay.
        CDbgLogger::GetInstance().Log(
            CDbgLogger::LEVEL_ERROR, "EDITOR",
            "Water parameters not reloaded, using the built-in presets: " + e.GetMessage());
    }
    presets.NotifyListeners();
    UpdateGameDataLists();
}
