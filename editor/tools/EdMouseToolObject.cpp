/*
 * Places objects or resources of the palette's type, singly or as a spray. SetValue merges the
 * palette's and the rotation panel's records and loads the preview, Update follows the height keys
 * and Control, and Draw and Place both go through CheckPlacement with the same free-placement
 * state. In spray mode Draw and Place each rebuild `m_SprayOffsets`, and Place works with the
 * radius that the latest Draw took from the brush.
 */
#include "EdMouseToolObject.h"

#include <QMouseEvent>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "EdBrush.h"
#include "EdGameWidget.h"
#include "EdPlacement.h"
#include "EdUndoRedoEntity.h"
#include "EdUndoRedoManager.h"
#include "GdObject.h"
#include "GdObjectResource.h"
#include "ResMain.h"
#include "ResObject.h"
#include "ResResource.h"

namespace {

// Half the spray square's side per cell of radius.
constexpr float kSpraySpread = 1.4f;
// A generator that keeps repeating points must not hang the view.
constexpr int kDrawsPerPoint = 1000;

float SprayCoordinate(float radius) {
    return float(EdPlacement::Rand15()) / 32767.0f * 2.0f * radius * kSpraySpread - radius * kSpraySpread;
}

}  // namespace

void CEdMouseToolObject::SetValue(const SToolValue& value) {
    CEdMouseToolEntity::SetValue(value);
    // Each sender overwrites only its own fields, so a new rotation step keeps the chosen type and
    // a new palette choice keeps `ctrlToggles`. A palette record also resets the heading and the
    // height offset, undoing what the keys had added.
    if (value.sender == 1) {
        EdPlacement::TakeRotation(m_Value, value);
        m_Value.heightStep = value.heightStep;
        m_Value.ctrlToggles = value.ctrlToggles;
    } else if (value.sender == 0) {
        EdPlacement::TakePalette(m_Value, value);
        m_Value.isResource = value.isResource;
        m_Value.spray = value.spray;
        m_Value.sprayDensity = value.sprayDensity;
        m_Value.value = value.value;
        m_Heading = value.angle;
    }
    // Type 0 means nothing is chosen: the database is not asked, and Place refuses it too.
    if (m_Value.typeId == 0) return;
    CResMain& database = CResMain::GetInstance();
    if (m_Value.isResource)
        LoadPreview(database.ResourceGet(m_Value.typeId), false);
    else
        LoadPreview(database.ObjectGet(m_Value.typeId), false);
}

void CEdMouseToolObject::Update() {
    CEdMouseToolEntity::Update();
    const int star = EdPlacement::KeyState('*'), slash = EdPlacement::KeyState('/');
    // Only the update in which a key goes down counts, so holding it changes the offset once. If
    // both keys go down in the same update, '*' wins and the '/' press has no effect.
    if (star && !m_StarBefore)
        m_Value.value += m_Value.heightStep;
    else if (slash && !m_SlashBefore)
        m_Value.value -= m_Value.heightStep;
    m_StarBefore = star;
    m_SlashBefore = slash;
    m_Free.Update(m_Value.ctrlToggles != 0);
}

void CEdMouseToolObject::MousePress(QMouseEvent* event) {
    CEdMouseToolEntity::MousePress(event);
    if (event->button() == Qt::LeftButton) Place();
}

void CEdMouseToolObject::MakeSprayOffsets() {
    m_SprayOffsets.clear();
    // Seeding on every call makes the sequence repeatable within one second. The draws below must
    // keep their order, z before x, for the preview and the click to agree.
    std::srand(unsigned(std::time(nullptr) % 3600));
    if (m_Value.sprayDensity == 0) return;
    const float radius = float(m_SprayRadius);
    // Repeated points are thrown away, so the loop also needs a limit on draws: density 5 stops
    // after 5000. With radius 0 every draw is (0, 0), and the list ends with a single point.
    for (int draws = 0; m_SprayOffsets.size() < m_Value.sprayDensity && draws < kDrawsPerPoint * m_Value.sprayDensity;
         ++draws) {
        const float z = SprayCoordinate(radius);
        const float x = SprayCoordinate(radius);
        const CMatVector2 point(x, z);
        if (std::find_if(m_SprayOffsets.begin(), m_SprayOffsets.end(), [&](const CMatVector2& p) {
                return p.x == point.x && p.y == point.y;
            }) == m_SprayOffsets.end())
            m_SprayOffsets.push_back(point);
    }
}

void CEdMouseToolObject::Draw() {
    if (!m_Value.spray) {
        CheckPlacement(m_Free.IsOn(), m_X, m_Z, m_Value.category, m_Value.typeId, m_Value.isRts);
        DrawPreview(m_X, m_Z, m_Value.value, m_PreviewMaterial, true);
        return;
    }
    MakeSprayOffsets();
    if (CEdGameWidget* view = CEdGameWidget::GetInstance()) {
        // Place does not ask the brush itself, so this stored size is what a later click uses.
        // Without a view or brush the previous radius stays.
        if (CEdBrush* brush = view->GetBrush()) brush->GetSize(m_SprayRadius);
    }
    for (const CMatVector2& offset : m_SprayOffsets) {
        const float x = m_X + offset.x, z = m_Z + offset.y;
        CheckPlacement(m_Free.IsOn(), x, z, m_Value.category, m_Value.typeId, m_Value.isRts);
        DrawPreview(x, z, m_Value.value, m_PreviewMaterial, true);
    }
}

// Hands back an object that is not yet in any undo entry; the caller has to add it. The height is
// given as 0 and the palette's offset is applied afterwards as a height delta.
CGdObject* CEdMouseToolObject::PlaceOne(float x, float z) {
    if (!CheckPlacement(m_Free.IsOn(), x, z, m_Value.category, m_Value.typeId, m_Value.isRts)) return nullptr;
    const CMatVector3 position(x, 0.0f, z);
    const auto type = uint16_t(m_Value.typeId);
    CGdObject* object = nullptr;
    if (m_Value.isResource) {
        const CResResource& record = CResMain::GetInstance().ResourceGet(m_Value.typeId);
        object = CreateResource(type, position, m_Heading, record.GetAmount(), record.GetAmount(), record.GetKind());
    } else {
        object = CreateObject(type, position, m_Heading);
    }
    object->SetHeightDelta(m_Value.value);
    return object;
}

void CEdMouseToolObject::Place() {
    if (m_Value.typeId == 0) return;
    if (TagExists(m_Value.tag)) {
        EdPlacement::ShowError(QStringLiteral("Tag already exists!"));
        return;
    }
    if (!m_Value.spray) {
        // Has to be chosen before PlaceOne, which passes `m_Heading` on to the creation call. The
        // random heading lasts for one object and is reset below.
        if (m_Value.randomAngle) m_Heading = EdPlacement::RandomHeading();
        if (CGdObject* object = PlaceOne(m_X, m_Z)) {
            EdPlacement::AttachTag(*object, m_Value.tag);
            EdPlacement::ApplyAngles(*object, m_Pitch, m_Heading, m_Roll);
            EdPlacement::PushPlaced(*object, m_Value.isResource ? "Undo place resource" : "Undo place object");
        } else {
            ShowRefusal();
        }
        if (m_Value.randomAngle) m_Heading = 0.0f;
        return;
    }
    MakeSprayOffsets();
    auto entry =
        std::make_unique<CEdUndoRedoEntity>(m_Value.isResource ? "Undo place resources" : "Undo place objects");
    // Each point is checked on its own and a refused one is skipped without a message, so a spray
    // can place fewer objects than the density. All accepted ones share one entry and are undone
    // together. The tag is not attached here, since it may exist only once.
    for (const CMatVector2& offset : m_SprayOffsets) {
        if (m_Value.randomAngle) m_Heading = EdPlacement::RandomHeading();
        if (CGdObject* object = PlaceOne(m_X + offset.x, m_Z + offset.y)) {
            EdPlacement::ApplyAngles(*object, m_Pitch, m_Heading, m_Roll);
            EdPlacement::AddPlaced(*entry, *object);
        }
    }
    CEdUndoRedoManager::GetInstance().Push(std::move(entry));
    m_Heading = 0.0f;
}
