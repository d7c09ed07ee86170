/*
 * Holds a mana regeneration factor on a figure for a limited time. The constructor settles the
 * outcome through a level check and then a hit test; only a hit sets the factor and the timer, and
 * every other path ends the spell with the factor still 1, which changes nothing. The factor is
 * saved and enters the checksum.
 */
#include "GdSpellManaFrost.h"

#include <stdexcept>

#include "BaseAssert.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdFigure.h"

CGdSpellManaFrost::CGdSpellManaFrost(uint32_t source, uint8_t sourceTeam, float power,
                                     const CGdTarget& target, uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    auto* figure =
        GetTargetRecord().Ref.Category == CATEGORY_FIGURE ? dynamic_cast<CGdFigure*>(GetTarget()) : nullptr;
    // A spell that slows nothing and waits for nothing would stay linked for good (and keep out recasts).
    if (!figure) {
        End();
        return;
    }
    // The limit is truncated to a whole level: 10.9 admits level 10 and turns away level 11. This
    // check comes before the hit test, so a figure above the limit shows no resist effect.
    if (figure->GetLevel() > uint16_t(int32_t(GetParameter(22)))) {
        AddHateToSource(HATE_RESISTED, figure);
        End();
        return;
    }
    // 0 is a hit and 1 is immunity; any other result counts as resisted, which differs from
    // immunity only in the kind of hate.
    switch (TestHit(figure, 3, {{8, 0.0f}}, GetSource(), true)) {
        case 0:
            TriggerAddDelayed(GetDurationSteps(21), kKey);
            // Parameter 31 is the percentage that remains, not the amount taken away: 40 gives a
            // factor of 0.4.
            m_ManaRegenFactor = float(double(GetParameter(31)) * 0.01);
            ShowBuffEffect(figure);
            break;
        case 1:
            AddHateToSource(HATE_IMMUNE, figure);
            ShowResistEffect(figure);
            End();
            break;
        default:
            AddHateToSource(HATE_RESISTED, figure);
            ShowResistEffect(figure);
            End();
            break;
    }
}

CGdSpellManaFrost::CGdSpellManaFrost(uint32_t spellId, CBaseStreamInput& in, int mode,
                                     CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(spellId, in, mode, links) {
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion)
        throw std::runtime_error("CGdSpellManaFrost::CGdSpellManaFrost: savefile: wrong version!");
    in >> m_ManaRegenFactor;
}

CGdSpellManaFrost::~CGdSpellManaFrost() {
    End();
}

int CGdSpellManaFrost::Trigger(uint32_t key) {
    if (key != kKey) {
        AssertFailedMsg("GdSpellManaFrost", 94, "",
                        "CGdSpellManaFrost::Trigger: illegal TriggerReason (Reason: %u)", key);
    }
    End();
    return 1;
}

void CGdSpellManaFrost::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdSpellBase::Save(out, mode, links);
    if (mode == 1) return;
    // The loading constructor reads the version first and then the factor, so this order must stay
    // the same.
    out << kVersion << m_ManaRegenFactor;
}

void CGdSpellManaFrost::Crc(CBaseStreamOutput& checksum) const {
    CGdSpellBase::Crc(checksum);
    checksum << m_ManaRegenFactor;
}

void CGdSpellManaFrost::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, "CGdSpellManaFrost");
    out << "ManaRegenFactor: " << m_ManaRegenFactor << "\n";
    DumpClassFooter(out, "CGdSpellManaFrost");
}
