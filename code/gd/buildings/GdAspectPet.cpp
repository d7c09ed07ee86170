/*
 * Keeps a summoned figure close to its master and under the same owner. The constructor attaches
 * the aspect to the master as a building or figure listener and arms a delayed trigger. Each
 * Trigger call sends an idle pet after the master when it is too far away, then arms the next one.
 * Owner changes of the master arrive through the listener callbacks and are copied to the pet. The
 * master is held by id and looked up at each use, so it may be gone at any time.
 */
#include "GdAspectPet.h"

#include <cmath>
#include <stdexcept>

#include "BaseAssert.h"
#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectSpellMemory.h"
#include "GdBuilding.h"
#include "GdFigure.h"
#include "GdGameServices.h"
#include "GdIdAdministration.h"
#include "GdJobServices.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdPathManagerService.h"
#include "GdTriggerManager.h"

namespace {
constexpr const char* kSource = ".\\GdAspectPet.cpp";
constexpr const char* kUnhandledListener =
    "CGdAspectPet::CGdAspectPet: unhandled listener type (ID: %u / Category: %u / SubCategory: %u)";
}  // namespace

CGdAspectPet::CGdAspectPet(CGdEntity& pet, uint32_t spellId, uint32_t masterId)
    : CGdAspect(pet, TYPE_PET), m_Master(masterId), m_SpellID(spellId) {
    CGdTriggerManager::GetInstance().TriggerAddDelayed(this, 1, kFirstKey);
    // The spell decides the type: 2 when its flags contain kSpellFlagPassivePet, otherwise 1.
    m_PetType = (IGdResMain::Get().SpellGetFlags(spellId) & kSpellFlagPassivePet) ? 2 : 1;
    CGdEntity* master = GetMaster();
    if (!master) {
        AssertFailedMsg(kSource, 39, "CGdAspectPet::CGdAspectPet",
                        "CGdAspectPet::CGdAspectPet: master not found (PetType: %u / Master: %u / SpellID: %u)",
                        m_PetType, m_Master, m_SpellID);
        return;
    }
    // The aspect has a separate listener base for each kind of master, so both the cast and the
    // category must agree before it is attached. The destructor makes the same choice to detach.
    if (auto* building = dynamic_cast<CGdBuilding*>(master); building && master->GetCategory() == CGdEntity::CATEGORY_BUILDING) {
        building->AddListener(static_cast<CGdBuildingListener*>(this), "CGdAspectPet::CGdAspectPet");
    } else if (auto* figure = dynamic_cast<CGdFigure*>(master); figure && master->GetCategory() == CGdEntity::CATEGORY_FIGURE) {
        figure->AddListener(static_cast<CGdFigureListener*>(this), "CGdAspectPet::CGdAspectPet");
    } else {
        AssertFailedMsg(kSource, 50, "CGdAspectPet::CGdAspectPet", kUnhandledListener, master->GetID(),
                        master->GetCategory(), master->GetSubCategory());
    }
}

CGdAspectPet::CGdAspectPet(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdAspect(owner, TYPE_PET, in, mode, links) {
    // Save writes nothing beyond the base part for a map, so reading on would consume bytes of
    // whatever follows.
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kSaveVersion) throw std::runtime_error("CGdAspectPet: save-file wrong version!");
    uint8_t petType = 0;
    in >> m_Master >> m_SpellID >> petType;
    m_PetType = petType;
    if (links) {
        // Both listener bases are registered, whichever one the master uses, in the order Save
        // writes them.
        links->LoadSinkInfo(static_cast<CGdBuildingListener*>(this), "CGdAspectPet::Load/Building");
        links->LoadSinkInfo(static_cast<CGdFigureListener*>(this), "CGdAspectPet::Load/Figure");
    }
}

CGdAspectPet::~CGdAspectPet() {
    // Pending triggers go first, since the manager would otherwise call a deleted aspect. The
    // instance checks here and in GetMaster let the destructor run when these managers no longer
    // exist.
    if (CGdTriggerManager::HasInstance()) CGdTriggerManager::GetInstance().TriggerRemoveAll(this);
    CGdEntity* master = GetMaster();
    if (!master) return;
    if (auto* building = dynamic_cast<CGdBuilding*>(master); building && master->GetCategory() == CGdEntity::CATEGORY_BUILDING) {
        // The link may already be gone, so it is looked for before it is removed.
        if (building->HasListener(static_cast<CGdBuildingListener*>(this)))
            building->RemoveListener(static_cast<CGdBuildingListener*>(this));
    } else if (auto* figure = dynamic_cast<CGdFigure*>(master); figure && master->GetCategory() == CGdEntity::CATEGORY_FIGURE) {
        if (figure->HasListener(static_cast<CGdFigureListener*>(this)))
            figure->RemoveListener(static_cast<CGdFigureListener*>(this));
    } else {
        AssertFailedMsg(kSource, 97, "CGdAspectPet::~CGdAspectPet", kUnhandledListener, master->GetID(),
                        master->GetCategory(), master->GetSubCategory());
    }
    // Resets the recast entry of the summoning spell in the master's spell memory to 0, when the
    // master has that aspect.
    if (auto* memory = static_cast<CGdAspectSpellMemory*>(master->GetAspect(TYPE_SPELL_MEMORY)))
        memory->SetRecastFromSpell(m_SpellID, 0);
}

CGdEntity* CGdAspectPet::GetMaster() const {
    if (!CGdIdAdministration::HasInstance()) return nullptr;
    return CGdIdAdministration::GetInstance().GetEntity(m_Master);
}

// The key is ignored, so the first short trigger and the later ones do the same work. A pet with a
// job is left alone, which keeps the follow order from interrupting it.
int CGdAspectPet::Trigger(uint32_t) {
    auto* pet = dynamic_cast<CGdFigure*>(GetOwner());
    const auto* master = dynamic_cast<const CGdEntityPositioned*>(GetMaster());
    if (pet && master && pet->GetJobManager().IsCurrentJobIdle()) {
        const CMatVector3& from = pet->GetWorldPosition();
        const CMatVector3& to = master->GetWorldPosition();
        const double dx = double(to.x) - from.x, dz = double(to.z) - from.z;
        // Figures on the second height field are sent by straight distance, without a path check
        // first. With dx 3 and dz 4 the distance is exactly 5, which is not enough, and the path
        // test below decides.
        bool walk = (pet->GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD) && std::sqrt(dx * dx + dz * dz) > 5.0;
        if (!walk) {
            const IGdPathManager& paths = IGdPathManager::Get();
            // Other cases need pet and master in the same sector and a path longer than 3. The
            // sector test comes first, so the path length is not asked for across sectors.
            walk = paths.IsSameSector(from.x, from.z, to.x, to.z) &&
                   paths.GetPathLengthRange(from.x, from.z, to.x, to.z, 0.0f, 5.0f) > 3.0f;
        }
        if (walk) pet->GetJobManager().AddGotoEntityChain(m_Master, 2.0f, 5.0f, 6, 1, 0);
    }
    // Each trigger is a single delayed event, so it must be armed again even when the pet did not
    // walk or the master was missing; otherwise following would stop for good.
    CGdTriggerManager::GetInstance().TriggerAddDelayed(this, kDelay, kKey);
    return 1;
}

// Reads owner and team from the master itself instead of from the callback's arguments, so both
// callbacks can share it.
void CGdAspectPet::TakeMastersOwner() {
    auto* pet = dynamic_cast<CGdFigure*>(GetOwner());
    const CGdEntity* master = GetMaster();
    if (!pet || !master) return;
    pet->SetOwner(master->GetOwnerID(), master->GetTeam());
}

void CGdAspectPet::OnOwnerChanged(CGdFigure*, uint32_t) {
    TakeMastersOwner();
}

void CGdAspectPet::OnOwnerChanged(CGdBuilding*, uint32_t) {
    TakeMastersOwner();
}

void CGdAspectPet::Crc(CBaseStreamOutput& checksum) const {
    CGdAspect::Crc(checksum);
    checksum << m_PetType << m_Master;
}

void CGdAspectPet::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspect::Save(out, mode, links);
    if (mode == 1) return;
    // The type is narrowed to one byte and the constructor reads it back through a uint8_t. The
    // order of the fields must match there.
    out << kSaveVersion << m_Master << m_SpellID << uint8_t(m_PetType);
    if (links) {
        links->SaveSinkInfo(static_cast<const CGdBuildingListener*>(this), "CGdAspectPet::Save/Building");
        links->SaveSinkInfo(static_cast<const CGdFigureListener*>(this), "CGdAspectPet::Save/Figure");
    }
}

void CGdAspectPet::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# CGdAspectPet #\n";
    CBaseChecksum32 crc;
    // This sum covers the base aspect's fields, not the master or the pet type that Crc adds.
    CGdAspect::Crc(crc);
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    CGdAspect::DebugDump(out);
    out << "Master: " << m_Master << "\n";
    out << "SpellID: " << m_SpellID << "\n";
    out << "PetType: " << m_PetType << "\n";
    out << "# \\CGdAspectPet #\n";
}
