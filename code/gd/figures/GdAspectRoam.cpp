/*
 * Sends an idle figure on short random walks around a fixed home point. A trigger that re-arms
 * itself calls TryWander, which rolls a chance, picks a target near m_RoamPosition and drops it if
 * a terrain test fails. Offsets count from the home point and not from where the figure stands, so
 * repeated walks do not add up to a drift.
 */
#include "GdAspectRoam.h"

#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdJobServices.h"
#include "GdPathManagerService.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"

namespace {
constexpr uint32_t kEagerUnit = 697;

// World x and z become x and y of the flat vector. An owner without a position yields a default
// vector.
CMatVector2 GroundOf(const CGdEntity* owner) {
    const auto* positioned = dynamic_cast<const CGdEntityPositioned*>(owner);
    if (!positioned) return {};
    return CMatVector2(positioned->GetWorldPosition().x, positioned->GetWorldPosition().z);
}
}  // namespace

CGdAspectRoam::CGdAspectRoam(CGdEntity& figure) : CGdAspect(figure, TYPE_ROAM), m_RoamPosition(GroundOf(&figure)) {
    CGdTriggerManager::GetInstance().TriggerAddDelayed(this, kDelay, kKey);
}

CGdAspectRoam::CGdAspectRoam(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdAspect(owner, TYPE_ROAM, in, mode, links) {
    uint8_t version = 0;
    in >> version;
    if (version != kVersion) {
        throw std::runtime_error(mode == 1 ? "CGdAspectRoam: map-file wrong version!"
                                           : "CGdAspectRoam: save-file wrong version!");
    }
    in >> m_RoamPosition.x >> m_RoamPosition.y;
    // Arming here for a save game as well would leave two chains of triggers, each one renewing
    // itself.
    if (mode == 1) CGdTriggerManager::GetInstance().TriggerAddDelayed(this, kDelay, kKey);
}

int CGdAspectRoam::Trigger(uint32_t) {
    if (auto* figure = dynamic_cast<CGdFigure*>(GetOwner())) TryWander(*figure);
    CGdTriggerManager::GetInstance().TriggerAddDelayed(this, kDelay, kKey);
    return 1;
}

void CGdAspectRoam::TryWander(CGdFigure& figure) {
    const uint16_t chance = figure.GetUnitID().GetNumber() == kEagerUnit ? 50 : 10;
    CGdJobManager& jobs = figure.GetJobManager();
    // A busy figure leaves before a number is drawn from the shared generator. Moving a draw above
    // this line would shift the sequence for its other users.
    if (!jobs.IsCurrentJobIdle()) return;
    CGtRandom& random = CGdRandomGenerator::GetInstance().GetRandom();
    // A roll equal to chance still passes: with chance 10, a roll of 10 walks and 11 does not.
    if (random.Next(100) > chance) return;
    // The cast to int keeps the subtraction signed. A roll of 250 gives an offset of 2.5, a roll
    // of 750 gives -2.5.
    const float dx = float(500 - int(random.Next(1000))) * 0.01f;
    const float dy = float(500 - int(random.Next(1000))) * 0.01f;
    const CMatVector2 target(m_RoamPosition.x + dx, m_RoamPosition.y + dy);

    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    if (!world || !world->IsInsideWorldMargin(target.x, target.y)) return;
    if (target == m_RoamPosition) return;
    const IGdPathManager& paths = IGdPathManager::Get();
    if (!paths.IsSameRect(m_RoamPosition.x, m_RoamPosition.y, target.x, target.y)) return;
    // The target cell's value must be at least the figure's current radius type, so a figure of
    // type 3 turns down a cell of value 2.
    if (paths.GetLLPCellValue(target.x, target.y) < figure.GetCurrentRadiusType()) return;
    jobs.AddGotoChain(target.x, target.y);
}

void CGdAspectRoam::Crc(CBaseStreamOutput& checksum) const {
    CGdAspect::Crc(checksum);
    checksum << m_RoamPosition.x << m_RoamPosition.y;
}

void CGdAspectRoam::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspect::Save(out, mode, links);
    const CMatVector2 position = mode == 1 ? GroundOf(GetOwner()) : m_RoamPosition;
    out << kVersion << position.x << position.y;
}

void CGdAspectRoam::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# AspectRoam #\n";
    CBaseChecksum32 crc;
    Crc(crc);
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    CGdAspect::DebugDump(out);
    out << "RoamPosition X: Y:" << m_RoamPosition.x << "," << m_RoamPosition.y << "\n";
    out << "# \\AspectRoam #\n";
}
