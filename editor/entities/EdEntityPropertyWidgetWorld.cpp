// The WorldData group of the property page: position and angles of the shown entity.
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

#include "EdEntityPropertyWidget.h"
#include "GdEntityPositioned.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "MatVector3.h"

namespace {

constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kWorldDegreesToRadians = 0.017453292f;
constexpr float kFullTurn = 6.2831855f;
// The far map edges keep this much room.
constexpr float kWorldFarMargin = 5.0f;

QString WorldNumber(float value) {
    return QString::number(value, 'g', 6);
}

// The field's text as a float; empty or unreadable reads as 0.
float FieldValue(const QLineEdit* edit) {
    return float(edit->text().toDouble());
}

}  // namespace

// Angles are stored in radians and shown in degrees, so a quarter turn of 1.5707964 reads 90.
void CEdEntityPropertyWidget::ShowRotation(const CGdEntityPositioned& entity) {
    const CMatEulerAngles& angle = entity.GetAngle();
    m_pAngleX->setText(WorldNumber(angle.x * kRadiansToDegrees));
    m_pAngleY->setText(WorldNumber(angle.y * kRadiansToDegrees));
    m_pAngleZ->setText(WorldNumber(angle.z * kRadiansToDegrees));
}

// The height coordinate has no field here; ApplyPosition therefore keeps the entity's own y.
void CEdEntityPropertyWidget::ShowPosition(const CGdEntityPositioned& entity) {
    const CMatVector3& position = entity.GetWorldPosition();
    m_pValueX->setText(WorldNumber(position.x));
    m_pValueZ->setText(WorldNumber(position.z));
}

// Turns typed degrees into radians from 0 up to a full turn. Input of -360 or less, or of 360 or
// more, becomes 0 and is not wrapped: 400 gives 0, not 40.
float CEdEntityPropertyWidget::ConvertAngle(float degrees) {
    // NaN fails both comparisons and becomes 0 too.
    if (!(degrees > -360.0f && degrees < 360.0f)) degrees = 0.0f;
    // For -90 this gives -1.5708; the loop below adds one full turn, which makes 4.7124, the same
    // as 270 degrees.
    float radians = degrees * kWorldDegreesToRadians;
    while (radians < 0.0f) radians += kFullTurn;
    while (radians > kFullTurn) radians -= kFullTurn;
    return radians;
}

// The three angles are handled separately, so an angle equal to the stored one is not set. The
// snapshot is committed ahead of each setter, while the entity still has its old angle.
void CEdEntityPropertyWidget::ApplyRotation() {
    CGdEntityPositioned* entity = m_ShownEntity;
    if (!entity) return;
    const float pitch = ConvertAngle(FieldValue(m_pAngleX));
    if (pitch != entity->GetAngle().x) {
        CommitUndo();
        entity->SetPitch(pitch, false);
    }
    const float heading = ConvertAngle(FieldValue(m_pAngleY));
    if (heading != entity->GetAngle().y) {
        CommitUndo();
        entity->SetAngle(heading, false);
    }
    const float roll = ConvertAngle(FieldValue(m_pAngleZ));
    if (roll != entity->GetAngle().z) {
        CommitUndo();
        entity->SetRoll(roll, false);
    }
}

void CEdEntityPropertyWidget::ApplyPosition() {
    CGdEntityPositioned* entity = m_ShownEntity;
    if (!entity) return;
    const CMatVector3 old = entity->GetWorldPosition();
    // Starting from the old position keeps y, which the fields do not hold.
    CMatVector3 position = old;
    position.x = FieldValue(m_pValueX);
    position.z = FieldValue(m_pValueZ);
    if (position.x == old.x && position.y == old.y && position.z == old.z) return;
    // Refused silently: the refresh after the write-back puts the old values back into the fields.
    if (!IsInsideMap(*entity, position)) return;
    CommitUndo();
    entity->SetPosition(position);
}

// Checks the entity's whole width and depth around the position, not just its centre. Without a
// world nothing counts as inside, so no move is accepted.
bool CEdEntityPropertyWidget::IsInsideMap(const CGdEntityPositioned& entity, const CMatVector3& position) {
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    if (!world) return false;
    const CGeoAABox& box = entity.GetBoundingBox();
    const float halfX = (box.max.x - box.min.x) / 2.0f;
    const float halfZ = (box.max.z - box.min.z) / 2.0f;
    // Half of a 4 metre wide box is 2, so on a map 100 metres wide x may be 2 at least and must
    // stay below 93.
    return position.x - halfX >= 0.0f && position.z - halfZ >= 0.0f &&
           position.x + halfX < world->GetWorldSizeXMeter() - kWorldFarMargin &&
           position.z + halfZ < world->GetWorldSizeYMeter() - kWorldFarMargin;
}

// Copies the texts of the fields as they stand, including typed values not yet stored. The field
// for z is labelled Y, giving for example "X = 12.5, Y = 40, ".
void CEdEntityPropertyWidget::OnCopyPos() {
    if (!m_ShownEntity) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QStringLiteral("X = ") + m_pValueX->text() + QStringLiteral(", Y = ") + m_pValueZ->text() +
                       QStringLiteral(", "));
}
