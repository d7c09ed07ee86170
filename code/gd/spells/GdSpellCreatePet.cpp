/*
 * Creates a pet for the target figure in the constructor, then ties the spell and the pet together
 * until either one ends. The pet reports its death or destruction through the listener callbacks,
 * which lead to End, and End in turn drops the pet, kills it if it still lives and returns the
 * reserved mana. A bound pet reserves mana on the caster, while an assist pet reserves none and
 * gets a lifetime effect instead. LeavePet clears the link before it strikes, so the kill does not
 * call back into a spell that is halfway through ending.
 */
#include "GdSpellCreatePet.h"

#include <stdexcept>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectAttributes.h"
#include "GdFigure.h"
#include "GdFigureToolBox.h"
#include "GdIdAdministration.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdSpellFactory.h"
#include "GdSpellSummonEffects.h"
#include "ResSpell.h"
#include "ResUnitID.h"

namespace {
constexpr uint32_t kPetDeathDamageType = 3;
constexpr float kPetDeathDamage = 300000.0f;
constexpr uint32_t kAssistPetFlag = 0x20;

// Gates the two side effects of ending, the killing blow and the mana refund. In any other state
// the spell only lets go of its pet and changes nothing else in the world.
bool IsPetGameRunning() {
    return CGdIdAdministration::GetInstance().GetState() == CGdIdAdministration::STATE_READY;
}

// Four fifths of the caster's level, rounded to the nearest whole number by adding a half before
// the cut: level 12 gives 9.6 + 0.5 = 10.1, so 10.
uint32_t PetReserveLevel(const CGdEntityPositioned& caster) {
    return uint32_t(int32_t(double(caster.GetLevel()) * 0.8 + 0.5));
}
}  // namespace

CGdSpellCreatePet::CGdSpellCreatePet(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                     uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, false) {
    CreatePet();
}

CGdSpellCreatePet::CGdSpellCreatePet(uint32_t spellId, CBaseStreamInput& in, int mode,
                                     CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(spellId, in, mode, links) {
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != 1 && version != kVersion) {
        throw std::runtime_error("CGdSpellCreatePet::CGdSpellCreatePet: savefile: wrong version!");
    }
    in >> m_Pet >> m_PetAssist >> m_Listening;
    if (version == kVersion) {
        in >> m_ReservedOn >> m_ReserveLevel;
    } else if (m_PetAssist == 0) {
        // Version 1 stored no holder, so the source is assumed for a bound pet. The marker level
        // makes End work out the level from the caster as it is at that time.
        m_ReservedOn = GetSourceID();
        m_ReserveLevel = kLevelFromCaster;
    }
    if (links) links->LoadSinkInfo(static_cast<CGdFigureListener*>(this), "CGdSpellCreatePet::Load/Figure");
}

CGdSpellCreatePet::~CGdSpellCreatePet() {
    End();
    // A spell read back as ended may still be listening.
    LeavePet(false);
}

void CGdSpellCreatePet::CreatePet() {
    m_PetAssist = (GetRecord().GetFlags1() & kSpellFlagAssist) != 0 ? 1 : 0;
    auto* master = dynamic_cast<CGdEntityPositioned*>(
        CGdIdAdministration::GetInstance().GetEntityByRef(GetTargetRecord().Ref));
    if (!master) {
        End();
        return;
    }
    CGdEntityPositioned* caster = GetSource();
    const uint32_t level = caster ? PetReserveLevel(*caster) : 0;
    const CResUnitID unit(uint32_t(int32_t(GetParameter(29))), RES_UNIT_RTS);
    CGdFigure* pet = CGdFigureToolBox::AddPet(master, unit, GetSpellID());
    if (!pet) {
        End();
        return;
    }
    if (m_PetAssist != 0) {
        // The lifetime is an absolute end time, P30 times ten added to the current time: P30 = 45
        // ends the pet 450 units from now.
        CGdSpellLimitLifetimeEffect::Place(GetSourceID(), GetSourceTeam(), GetPower(), *pet,
                                           GetNow() + uint32_t(int32_t(GetParameter(30) * 10.0f)));
        CGdSpellFactory::GetInstance().Create(pet->GetID(), pet->GetTeam(), GetPower(),
                                              uint32_t(int32_t(GetParameter(19))), SummonTargetOf(*pet));
        pet->RemoveAspect(CGdAspect::TYPE_ATTACKABLE);
        pet->AddFlags(kAssistPetFlag);
    } else if (CGdAspectMana* mana = caster ? caster->GetAspectMana() : nullptr) {
        // Held on the caster; without a caster nothing is held, and nothing is given back.
        mana->ModifyReservedPet(GetParameter(3, level));
        // Holder and level are noted together so that End reads parameter 3 at the same level. A
        // caster of level 10 reserves at 8, and gets the amount for 8 back even after reaching
        // level 20.
        m_ReservedOn = caster->GetID();
        m_ReserveLevel = level;
    }
    m_Pet = pet->GetID();
    pet->AddListener(static_cast<CGdFigureListener*>(this), "CGdSpellCreatePet::CreatePet");
    m_Listening = 1;
}

void CGdSpellCreatePet::LeavePet(bool kill) {
    if (m_Pet == 0) return;
    auto* pet = dynamic_cast<CGdFigure*>(CGdIdAdministration::GetInstance().GetEntity(m_Pet));
    // Cleared before anything else happens, so a second call returns at once.
    m_Pet = 0;
    if (!pet) return;
    if (m_Listening != 0) {
        // Must come before the blow below, because a listener still in place would get OnDied and
        // enter End again before the spell is marked as ended.
        pet->RemoveListener(static_cast<CGdFigureListener*>(this));
        m_Listening = 0;
    }
    if (kill && pet->IsAlive() && IsPetGameRunning()) {
        CGdDamageList damage{{kPetDeathDamageType, kPetDeathDamage}};
        pet->Hit(0, 1, damage);
    }
}

void CGdSpellCreatePet::End() {
    if (IsEnded()) return;
    LeavePet(true);
    // A zero holder means nothing was reserved, as with an assist pet or a spell cast without a
    // caster.
    if (IsPetGameRunning() && m_ReservedOn != 0) {
        CGdEntity* holder = CGdIdAdministration::GetInstance().GetEntity(m_ReservedOn);
        CGdAspectMana* mana = holder ? holder->GetAspectMana() : nullptr;
        if (mana) {
            uint32_t level = m_ReserveLevel;
            if (level == kLevelFromCaster) {
                const CGdEntityPositioned* caster = GetSource();
                level = caster ? PetReserveLevel(*caster) : 0;
            }
            mana->ModifyReservedPet(-GetParameter(3, level));
        }
        m_ReservedOn = 0;
    }
    CGdSpellBase::End();
}

void CGdSpellCreatePet::OnFigureDestroyed(CGdFigure* figure) {
    // The pet is going: its listener list goes with it, and a figure being destroyed is not struck.
    if (figure && figure->GetID() == m_Pet) {
        m_Pet = 0;
        m_Listening = 0;
    }
    End();
}

// The pet is still registered at this point, so End also removes the listener, and the IsAlive
// test keeps a dead pet from being struck again.
void CGdSpellCreatePet::OnDied(CGdFigure*, uint32_t) {
    End();
}

void CGdSpellCreatePet::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdSpellBase::Save(out, mode, links);
    if (mode == 1) return;
    // The order must match the reads in the loading constructor, and a new field needs a new
    // version there.
    out << kVersion << m_Pet << m_PetAssist << m_Listening << m_ReservedOn << m_ReserveLevel;
    if (links) links->SaveSinkInfo(static_cast<const CGdFigureListener*>(this), "CGdSpellCreatePet::Save/Figure");
}

void CGdSpellCreatePet::Crc(CBaseStreamOutput& checksum) const {
    CGdSpellBase::Crc(checksum);
    checksum << m_Pet << m_PetAssist << m_Listening << m_ReservedOn << m_ReserveLevel;
}

void CGdSpellCreatePet::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, "CGdSpellCreatePet");
    out << "Pet: " << unsigned(m_Pet) << "\n";
    out << "PetAssist: " << int(m_PetAssist) << "\n";
    out << "Listening: " << int(m_Listening) << "\n";
    out << "ReservedOn: " << unsigned(m_ReservedOn) << "\n";
    out << "ReserveLevel: " << unsigned(m_ReserveLevel) << "\n";
    DumpClassFooter(out, "CGdSpellCreatePet");
}
