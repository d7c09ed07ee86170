// The figure's saved forms, checksum feed and text dump.
#include "GdFigure.h"

#include <stdexcept>
#include <string>

#include "BaseAssert.h"
#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectCollision.h"
#include "GdFigureAttackManager.h"
#include "GdJobServices.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdReadReplacements.h"
#include "GdPlayerRules.h"
#include "ResMain.h"
#include "ResUnitNPC.h"
#include "ResUnitRTS.h"

namespace {
std::string RecordVersionError(const char* form, uint8_t version) {
    return std::string("CGdFigure::CGdFigure: ") + form + ": unhandled version (Version: " +
           std::to_string(unsigned(version)) + ")";
}
}  // namespace

// The base class reads its part of the stream first. The managers must exist before either record
// is read, because the save game loads its attacks into the attack manager. FinishPlacement comes
// last, since it needs the collision aspect and the flags.
CGdFigure::CGdFigure(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdEntityPositioned(CATEGORY_FIGURE, 0, in, mode, links) {
    // These stand in for what old map records lack: versions 1 and 2 bring neither team nor level
    // and go into the unit set-up with 1 and 0.
    m_Team = 1;
    m_Level = 0;
    CreateManagers();
    if (mode == 1) {
        ReadMapRecord(in);
    } else {
        ReadSaveGameRecord(in, mode, links);
    }
    FinishPlacement();
}

void CGdFigure::ReadMapRecord(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    // Any other version would leave the rest of the chunk to be read out of step.
    if (version < 1 || version > kMapVersion)
        throw std::runtime_error(RecordVersionError("mapfile", version));
    CResUnitID unit;
    unit.Load(in);
    switch (version) {
        case 4:
            in >> m_Team >> m_Level;
            // A level stored in the map is itself the base level, so it is marked as set. Version
            // 3 leaves the mark clear.
            m_BaseLevel = m_Level;
            m_BaseLevelSet = 1;
            break;
        case 3:
            in >> m_Team;
            m_Level = 1;
            break;
        case 2: {
            // The value is unused but has to be taken off the stream, or what follows would be
            // read two bytes out of step.
            uint16_t ignored = 0;
            in >> ignored;
            break;
        }
        default:
            break;
    }
    const CResMain& db = CResMain::GetInstance();
    // Set when the figure could not be made from the unit the record names.
    bool unmade = false;
    if (unit.GetKind() == RES_UNIT_NPC) {
        unmade = !db.UnitNPCExists(unit.GetNumber());
        InitFromUnitRecord(db.UnitGetNPC(unit.GetNumber()), unmade);
        // Set after InitFromUnitRecord, so the task chosen here is the one that stands.
        m_Task = TASK_WARRIOR;
    } else if (unit.GetKind() == RES_UNIT_RTS) {
        unmade = !db.UnitRTSExists(unit.GetNumber());
        InitFromUnitRecord(db.UnitGetRTS(unit.GetNumber()), unmade);
        m_Task = IsSpecialUnitTypeOf(unit) ? TASK_WORKER : TASK_WARRIOR;
    } else {
        AssertFailedMsg(".\\GdFigure.cpp", __LINE__, "CGdFigure::CGdFigure",
                        "CGdFigure::CGdFigure: cant create this type of unit out of a map! (ID: %u / Category: %u)",
                        unit.GetNumber(), unit.GetKind());
        unmade = true;
    }
    // Made from the database's stand-in, or of a unit kind a map cannot make and left without unit data: the
    // figure keeps the unit and the aspect list read, so that a save gives back what the map held.
    if (unmade) m_UnitID = unit;
    KeepMapOwnAspectTypesAsRead(unmade);
}

// Reads the fields in the order Save writes them. Versions 3 and 4 lack the base level pair and
// the converted value, and version 3 carries three extra floats after the radius types. A new
// field needs a new version number and a branch here, or older saves would be read out of step.
void CGdFigure::ReadSaveGameRecord(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links) {
    uint8_t version = 0;
    in >> version;
    if (version != 6 && version != 4 && version != 3)
        throw std::runtime_error(RecordVersionError("savegame", version));
    in >> m_BasePoint.x >> m_BasePoint.y >> m_Flags >> m_Race >> m_Team >> m_Level;
    if (version == 6) in >> m_BaseLevelSet >> m_BaseLevel;
    in >> m_Owner;
    if (version == 6) in >> m_Converted;
    m_UnitID.Load(in);
    // The record holds the task in one byte while the member has four, so it goes through a local;
    // reading into the member would swallow the next three bytes. The good below is handled the
    // same way.
    uint8_t task = 0;
    in >> task;
    m_Task = task;
    in >> m_WalkSpeedCurrent >> m_WalkSpeedLastStep >> m_WalkSpeedModifier >> m_WalkSpeedRun >> m_WalkSpeedWalk >>
        m_Acceleration >> m_RotationSpeed;
    uint8_t good = 0;
    in >> good;
    m_Good = good;
    in >> m_Scaling >> m_Size >> m_AnimType >> m_RadiusType >> m_CurrentRadiusType;
    // The size is the height of the figure's box and cylinder: below 0 the box's maximum would lie under its
    // minimum, and one not finite would reach every query of the box.
    CGdReadReplacements replaced;
    replaced.KeepWithin("Size", m_Size, 0.0f, kPositionLimit, 0.0f);
    replaced.Report(".\\GdFigure.cpp", __LINE__, "CGdFigure::CGdFigure", "impossible size",
                    "ID: " + std::to_string(GetID()) + " / Category: " + std::to_string(GetCategory()));
    if (version == 3) {
        // Three floats found only in version 3, read and dropped so that the spell count comes
        // next.
        float ignored = 0.0f;
        in >> ignored >> ignored >> ignored;
    }
    uint16_t count = 0;
    in >> count;
    m_IncomingSpells.resize(count);
    for (SIncomingSpell& spell : m_IncomingSpells) in >> spell.FigureId >> spell.SpellId;
    m_AttackManager->Load(in);
    // The loader is handed this figure, whose own fields and attacks are filled in by now. The
    // result replaces the job manager held so far.
    m_JobManager = IGdJobs::Get().LoadJobManager(*this, in, mode, links);
    if (links) links->LoadSourceInfo(&m_FigureListeners, "CGdFigure::Constructor");
    if (version == 4) {
        // Version 4 has no base level, so the saved level serves: a figure saved at level 12 gets
        // base level 12. Version 3 keeps the default of 1, not set.
        m_BaseLevel = m_Level;
        m_BaseLevelSet = 1;
    }
    // The radius is not part of the save but comes from the unit record, so UnitID must have been
    // read. The height is Size, which has to be checked before this point.
    BuildCollision(GetUnitRadius());
    if (!m_AttackManager->HasAttacks()) CorrectTaskWithoutAttacks();
}

// Derives the task from the unit alone: an NPC unit saved as TASK_PET but without attacks comes
// back as TASK_WARRIOR. Units of other kinds, such as heroes, keep the task they were saved with.
void CGdFigure::CorrectTaskWithoutAttacks() {
    if (m_UnitID.GetKind() == RES_UNIT_NPC) {
        m_Task = TASK_WARRIOR;
    } else if (m_UnitID.GetKind() == RES_UNIT_RTS) {
        m_Task = IsSpecialUnitTypeOf(m_UnitID) ? TASK_WORKER : TASK_WARRIOR;
    }
}

// Without a collision cylinder the radius stays as it was. Passing the current position back
// through SetPosition puts the figure on the ground under it, whatever height the record held.
void CGdFigure::FinishPlacement() {
    if (auto* collision = dynamic_cast<CGdAspectCollisionCylinder*>(GetAspect(CGdAspect::TYPE_COLLISION))) {
        m_CylinderRadius = collision->GetCylinder().radius;
    }
    SetPosition(GetWorldPosition());
}

// The base part goes first because the loading constructor reads it first. A map keeps just the
// unit, team and level; the task and the remaining unit data are set up again from the unit record
// on loading.
void CGdFigure::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdEntityPositioned::Save(out, mode, links);
    if (mode == 1) {
        out << kMapVersion;
        m_UnitID.Save(out);
        out << m_Team << m_Level;
        return;
    }
    // This sequence must match the version 6 path of ReadSaveGameRecord field by field, including
    // the narrow casts below: task and good take one byte, the spell count two.
    out << kSaveVersion << m_BasePoint.x << m_BasePoint.y << m_Flags << m_Race << m_Team << m_Level
        << m_BaseLevelSet << m_BaseLevel << m_Owner << m_Converted;
    m_UnitID.Save(out);
    out << uint8_t(m_Task) << m_WalkSpeedCurrent << m_WalkSpeedLastStep << m_WalkSpeedModifier << m_WalkSpeedRun
        << m_WalkSpeedWalk << m_Acceleration << m_RotationSpeed << uint8_t(m_Good) << m_Scaling << m_Size
        << m_AnimType << m_RadiusType << m_CurrentRadiusType << uint16_t(m_IncomingSpells.size());
    for (const SIncomingSpell& spell : m_IncomingSpells) out << spell.FigureId << spell.SpellId;
    m_AttackManager->Save(out);
    m_JobManager->Save(out, mode, links);
    // Listener links are written last and only when a collector is given; loading asks for them at
    // the same place, after the job manager.
    if (links) m_FigureListeners.SaveLinks(*links, "CGdFigure::Save");
}

// Covers less than the save game in some places and more in others: the base level pair, the
// converted value, the current radius type and the spell count are left out, while the cylinder
// radius is fed although it is not saved. The order of the feeds is part of the result, so moving
// a field changes the sum.
void CGdFigure::Crc(CBaseStreamOutput& checksum) const {
    CGdEntityPositioned::Crc(checksum);
    checksum << m_BasePoint.x << m_BasePoint.y << m_Flags << m_Race << m_Team << m_Level << m_Owner;
    m_UnitID.Save(checksum);
    checksum << uint8_t(m_Task) << m_WalkSpeedCurrent << m_WalkSpeedLastStep << m_WalkSpeedModifier
             << m_WalkSpeedRun << m_WalkSpeedWalk << m_Acceleration << m_RotationSpeed << uint8_t(m_Good)
             << m_Scaling << m_Size << m_AnimType << m_CylinderRadius << m_RadiusType;
    for (const SIncomingSpell& spell : m_IncomingSpells) checksum << spell.FigureId << spell.SpellId;
    m_AttackManager->Crc(checksum);
    m_JobManager->Crc(checksum);
}

// Runs Crc into a fresh register first, so the number at the top sums up the same state that the
// figure feeds to a checksum. The base level pair, the converted value and the current radius type
// are not printed, so a difference in them shows neither in the text nor in that number.
void CGdFigure::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CGdFigure #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    CGdEntityPositioned::DebugDump(out);
    out << "BasePoint: x, y: " << m_BasePoint.x << ", " << m_BasePoint.y << "\n";
    out << "Flags: " << m_Flags << "\n";
    out << "Race: " << unsigned(m_Race) << "\n";
    out << "Team: " << unsigned(m_Team) << "\n";
    out << "Level: " << unsigned(m_Level) << "\n";
    out << "Owner: " << m_Owner << "\n";
    out << "UnitID: id, category: " << m_UnitID.GetNumber() << ", " << m_UnitID.GetKind() << "\n";
    out << "Task: " << m_Task << "\n";
    out << "WalkSpeedCurrent: " << m_WalkSpeedCurrent << "\n";
    out << "WalkSpeedLastStep: " << m_WalkSpeedLastStep << "\n";
    out << "WalkSpeedModifier: " << m_WalkSpeedModifier << "\n";
    out << "WalkSpeedRun: " << m_WalkSpeedRun << "\n";
    out << "WalkSpeedWalk: " << m_WalkSpeedWalk << "\n";
    out << "Acceleration: " << m_Acceleration << "\n";
    out << "RotationSpeed: " << m_RotationSpeed << "\n";
    // The two managers write their own blocks in the middle of the figure's fields, so Good
    // follows the attack block and the incoming spells follow the job block.
    m_AttackManager->DebugDump(out);
    out << "Good: " << m_Good << "\n";
    out << "Scaling: " << m_Scaling << "\n";
    out << "Size: " << m_Size << "\n";
    out << "AnimType: " << unsigned(m_AnimType) << "\n";
    out << "CylinderRadius: " << m_CylinderRadius << "\n";
    out << "RadiusType: " << unsigned(m_RadiusType) << "\n";
    m_JobManager->DebugDump(out);
    out << "incoming spells #: " << uint32_t(m_IncomingSpells.size()) << "\n";
    for (const SIncomingSpell& spell : m_IncomingSpells) {
        out << "Figure: " << spell.FigureId << "\n";
        out << "Spell: " << spell.SpellId << "\n";
    }
    out << "# \\CGdFigure #\n";
    out << std::string(89, '-') << "\n";
}
