/*
 * Turns the palette's unit description into a figure on the map. SetValue merges records from two
 * senders into the kept value and reloads the preview; Draw shows that preview at the tool
 * position, and a left click runs Place. Place makes every check before it creates anything, so a
 * refusal leaves neither a figure nor an undo step behind.
 */
#include "EdMouseToolUnit.h"

#include <QMouseEvent>
#include <QString>

#include "EdPlacement.h"
#include "EdUndoRedoAccess.h"
#include "GdAspectPlayerKit.h"
#include "GdFigure.h"
#include "ResMain.h"

namespace {

// RTS and NPC units are looked up separately, so a type id means something only together with its
// isRts flag.
const CResUnitBase& UnitRecord(uint32_t typeId, int32_t isRts) {
    CResMain& database = CResMain::GetInstance();
    if (isRts) return database.UnitGetRTS(typeId);
    return database.UnitGetNPC(typeId);
}

}  // namespace

void CEdMouseToolUnit::SetValue(const SToolValue& value) {
    CEdMouseToolEntity::SetValue(value);
    if (value.sender == 1) {
        EdPlacement::TakeRotation(m_Value, value);
    } else if (value.sender == 0) {
        EdPlacement::TakePalette(m_Value, value);
        m_Value.team = value.team;
        m_Heading = value.angle;
    }
    if (m_Value.typeId != 0) LoadPreview(UnitRecord(m_Value.typeId, m_Value.isRts), true);
}

void CEdMouseToolUnit::MousePress(QMouseEvent* event) {
    CEdMouseToolEntity::MousePress(event);
    if (event->button() == Qt::LeftButton) Place();
}

void CEdMouseToolUnit::Draw() {
    CheckPlacement(true, m_X, m_Z, m_Value.category, m_Value.typeId, m_Value.isRts);
    DrawPreview(m_X, m_Z, 0.0f, m_PreviewMaterial, true);
}

void CEdMouseToolUnit::Place() {
    if (m_Value.typeId == 0) return;
    if (!CheckPlacement(true, m_X, m_Z, m_Value.category, m_Value.typeId, m_Value.isRts)) {
        ShowRefusal();
        return;
    }
    if (TagExists(m_Value.tag)) {
        EdPlacement::ShowError(QStringLiteral("Tag already exists!"));
        return;
    }
    // LookUpTeam has already shown the error box on a miss, so the return below stays silent.
    const std::optional<uint8_t> team = EdPlacement::LookUpTeam(EdUndoRedoAccess::LogType(m_LogType), m_Value.team);
    if (!team) return;
    const bool noKit = m_Value.playerKit == EdPlacement::kNoKit;
    if (m_Value.isRts && noKit) {
        EdPlacement::ShowError(QStringLiteral("RTS Unit needs a PlayerKit!"));
        return;
    }
    // The height of 0 is provisional: ApplyAngles re-places the figure further down.
    CGdFigure* figure = CGdFigure::CreateAndRegister(CMatVector3(m_X, 0.0f, m_Z), 0, UnitRecord(m_Value.typeId, m_Value.isRts),
                                                     CGdFigure::TASK_EDITOR, *team, 0);
    if (!noKit) new CGdAspectPlayerKit(*figure, m_Value.playerKit);
    if (m_Value.randomAngle) m_Heading = EdPlacement::RandomHeading();
    EdPlacement::AttachTag(*figure, m_Value.tag);
    // Levels 0 and 1 are not passed on; the next line only lifts a figure still at level 0 to 1.
    if (m_Value.level > 1) figure->SetLevel(m_Value.level);
    if (figure->GetLevel() == 0) figure->SetLevel(1);
    EdPlacement::ApplyAngles(*figure, m_Pitch, m_Heading, m_Roll);
    // Comes last because it announces the figure: listeners then meet it with kit, tag, level and
    // angles set.
    EdPlacement::PushPlaced(*figure, "Undo place figure");
    if (m_Value.randomAngle) m_Heading = 0.0f;
}
