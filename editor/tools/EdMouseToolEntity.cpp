/*
 * Turns mouse movement and keys into the position and angles of an entity preview, and decides
 * whether the entity may stand there. Update samples the keys and leaves the Shift and '<' state
 * for MouseMove, which picks its rotation axis from it. A preview must be loaded before
 * CheckPlacement, because the edge test measures the preview's box. The check leaves a tint and a
 * refusal record behind; DescribeRefusal later turns that record into text by looking at the
 * ground again. The mouse tracking is shared across the entity tools, while angles and position
 * belong to each tool.
 */
#include "EdMouseToolEntity.h"

#include <QMouseEvent>
#include <cmath>
#include <cstdlib>

#include "DspStdMaterials.h"
#include "EdEntityPreview.h"
#include "EdGameWidget.h"
#include "EdStatusBarBase.h"
#include "GdBuildingFootprint.h"
#include "GdIdAdministration.h"
#include "GdPathManagerService.h"
#include "GdWorld.h"
#include "MatMatrix33.h"
#include "MatMatrix43.h"
#include "ResBuildingRTS.h"
#include "ResMain.h"
#include "ResModelList.h"
#include "ResObject.h"
#include "ResResource.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
// The far map edges keep this much room.
constexpr float kFarMargin = 5.0f;
// Qt's key codes for these printable keys equal their ASCII characters, so the characters can be
// passed as key codes.
constexpr int kKeyPlus = '+';
constexpr int kKeyMinus = '-';
constexpr int kKeyLess = '<';

// The last mouse position and the movement summed up: one pair for every entity tool.
struct SMouseTracking {
    // While false, lastY holds no real position and the next move fills it in.
    bool started = false;
    float lastY = 0.0f;
    float sum = 0.0f;
};
SMouseTracking g_Mouse;

// Without a view a key reads as not pressed, so Update then sees no rotation and clears its
// remembered key states.
int KeyState(int key) {
    const CEdGameWidget* view = CEdGameWidget::GetInstance();
    return view ? view->IsKeyPressed(key) : 0;
}

// Shift is tested first, so it wins when both keys are held.
int AxisFor(int shift, int less) { return shift ? 0 : (less ? 2 : 1); }

std::unique_ptr<CDspSingleColorMaterial> Tint(float r, float g, float b) {
    const float rgb[3] = {r, g, b};
    return std::make_unique<CDspSingleColorMaterial>(rgb, 0.75f, 0);
}

// Null means there is no record to test, which CheckPlacement takes as a pass.
const CResBase* PlacementRecord(int32_t category, uint32_t typeId, int32_t isRts) {
    CResMain& database = CResMain::GetInstance();
    switch (category) {
        case 2:
            if (isRts) return &database.BuildingGetRTS(typeId);
            return &database.BuildingGetNPC(typeId);
        case 3:
            return &database.ObjectGet(typeId);
        case 5:
            return &database.ResourceGet(typeId);
        default:
            return nullptr;
    }
}

}  // namespace

CEdMouseToolEntity::CEdMouseToolEntity()
    : m_Preview(std::make_unique<CEdEntityPreview>()), m_Red(Tint(1, 0, 0)), m_Green(Tint(0, 1, 0)) {}

CEdMouseToolEntity::~CEdMouseToolEntity() = default;

void CEdMouseToolEntity::ResetMouseTracking() { g_Mouse = SMouseTracking{}; }

// The heading is deliberately not reset, so the next entity keeps facing the same way. The record
// itself is not stored here; m_Value has to be filled by the derived tool.
void CEdMouseToolEntity::SetValue(const SToolValue&) {
    m_Pitch = 0.0f;
    m_Roll = 0.0f;
}

// Wraps by whole turns: 6.2 + 0.2 = 6.4 becomes about 0.117, and 0 - 0.1 becomes about 6.183.
// Exactly one full turn stays as it is, since the first loop tests with '>'.
void CEdMouseToolEntity::Rotate(int axis, float angle) {
    float* target = axis == ePitch ? &m_Pitch : axis == eHeading ? &m_Heading : axis == eRoll ? &m_Roll : nullptr;
    if (!target) return;
    float a = *target + angle;
    while (a > kTwoPi) a -= kTwoPi;
    while (a < 0.0f) a += kTwoPi;
    *target = a;
}

// Without a view the last position stays.
void CEdMouseToolEntity::UpdatePosition(int32_t snap) {
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    if (!view) return;
    if (snap)
        view->GetMousePosition(m_X, m_Z);
    else
        view->GetMouseWorldPosition(m_X, m_Z);
}

bool CEdMouseToolEntity::TagExists(const std::string& tag) {
    return CGdIdAdministration::GetInstance().GetEntityByTag(tag) != nullptr;
}

void CEdMouseToolEntity::LoadPreview(const CResBase& record, bool alternative) { m_Preview->Load(record, alternative); }

void CEdMouseToolEntity::ReleasePreview() { m_Preview->Clear(); }

void CEdMouseToolEntity::MousePress(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) m_MiddleButton = 1;
}

void CEdMouseToolEntity::MouseRelease(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) m_MiddleButton = 0;
}

void CEdMouseToolEntity::MouseMove(QMouseEvent* event) {
    const float y = float(event->position().y());
    // The first move takes its own y as the previous one, so the distance is 0 instead of a jump
    // from 0.
    if (!g_Mouse.started) {
        g_Mouse.started = true;
        g_Mouse.lastY = y;
    }
    if (m_MiddleButton) {
        const int axis = AxisFor(m_ShiftSeen, m_LessSeen);
        // Widget y grows downward, so moving the mouse up gives a positive d.
        const float d = g_Mouse.lastY - y;
        // Distances add up without their sign, and the step's direction comes from the last move
        // alone. Moves of 4, 4 and 3 pixels sum to 11 and make one step; what exceeds 10 is
        // dropped with the reset.
        g_Mouse.sum += std::fabs(d);
        if (!m_Value.stepMode) {
            // A sideways move (d = 0) turns backwards too: the sign test has no dead zone.
            Rotate(axis, d > 0.0f ? 0.1f : -0.1f);
            g_Mouse.sum = 0.0f;
        } else if (g_Mouse.sum > 10.0f) {
            Rotate(axis, d <= 0.0f ? -m_Value.rotationStep : m_Value.rotationStep);
            g_Mouse.sum = 0.0f;
        }
    } else {
        // Reached only with the middle button up, so the preview stands still while it is being
        // turned.
        UpdatePosition(m_Value.snapToGrid);
    }
    // Kept current without the button too, so that a later middle-button drag does not begin with
    // the distance moved before it.
    g_Mouse.lastY = y;
}

void CEdMouseToolEntity::Update() {
    const int plus = KeyState(kKeyPlus), minus = KeyState(kKeyMinus);
    const int shift = KeyState(Qt::Key_Shift), less = KeyState(kKeyLess);
    const int axis = AxisFor(shift, less);
    // Stepping compares with the previous update, so a held key turns once. A '+' that stays down
    // does not block a fresh '-', but when both go down in the same update '+' takes the step.
    if (m_Value.stepMode) {
        if (plus && !m_PlusBefore)
            Rotate(axis, m_Value.rotationStep);
        else if (minus && !m_MinusBefore)
            Rotate(axis, -m_Value.rotationStep);
    } else {
        if (plus)
            Rotate(axis, 0.01f);
        else if (minus)
            Rotate(axis, -0.01f);
    }
    // Remembered in continuous mode as well: a key still held when stepped rotation is switched on
    // does not count as a new press.
    m_PlusBefore = plus;
    m_MinusBefore = minus;
    m_ShiftSeen = shift;
    m_LessSeen = less;
}

void CEdMouseToolEntity::DrawPreview(float x, float z, float heightOffset, CDspMaterial* material,
                                     bool fullRotation) {
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    if (!view || !world) return;
    CMatMatrix33 rotation;
    rotation.SetRotation(eHeading, m_Heading);
    if (fullRotation) {
        // Turns about the model's own axes come before the heading (a * b applies b first).
        CMatMatrix33 pitch, roll;
        // The product applies the roll first, then the pitch, and the heading last.
        pitch.SetRotation(0, m_Pitch);
        roll.SetRotation(2, m_Roll);
        rotation = rotation * (pitch * roll);
    }
    CMatMatrix43 transform;
    transform.SetRotation(rotation);
    // The terrain height is read at each draw, so the preview follows ground that was edited under
    // it.
    transform.t = CMatVector3(x, world->GetHeight(x, z) + heightOffset, z);
    m_Preview->Draw(*view, transform, material);
}

bool CEdMouseToolEntity::CheckPlacement(bool boundsOnly, float x, float z, int32_t category, uint32_t typeId,
                                        int32_t isRts) {
    // Cleared before any return, so a check that ends early shows neither the tint nor the reason
    // of the previous one. Without a world the result is false with no reason to describe.
    m_PreviewMaterial = nullptr;
    m_Refusal = SRefusal{};
    CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    if (!world) return false;
    if (const CGeoAABox* box = m_Preview->GetBBox()) {
        // Half sizes of the box, centred on (x, z) without applying the heading. A box 8 wide at x
        // = 3 reaches -1 and is refused. On the far side of a 700 unit map the limit is 695, and
        // touching it already counts as refused, while touching 0 on the near side passes.
        const float hx = (box->max.x - box->min.x) / 2.0f, hz = (box->max.z - box->min.z) / 2.0f;
        if (x - hx < 0.0f || z - hz < 0.0f || world->GetWorldSizeXMeter() - kFarMargin <= x + hx ||
            world->GetWorldSizeYMeter() - kFarMargin <= z + hz) {
            m_PreviewMaterial = m_Red.get();
            m_Refusal.reason = eRefusedEdge;
            return false;
        }
    }
    if (boundsOnly) return true;
    const CResBase* record = PlacementRecord(category, typeId, isRts);
    if (!record) return true;
    const CGeoMesh* shape = record->GetModelList().GetCollisionShape();
    if (!shape) return true;
    return CheckShape(*shape, x, z);
}

bool CEdMouseToolEntity::CheckShape(const CGeoMesh& shape, float x, float z) {
    CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    if (!world) return false;
    CMatMatrix33 rotation;
    rotation.SetRotation(eHeading, m_Heading);
    CMatMatrix43 transform;
    transform.SetRotation(rotation);
    transform.t = CMatVector3(x, 0.0f, z);
    m_Refusal = SRefusal{};
    // The path map is asked first, so its refusal is the one reported when the world would refuse
    // too. Shape, place and heading are kept because the tool may have moved by the time the
    // refusal is described; the shape pointer is borrowed.
    if (!IGdPathManager::Get().IsShapeFree(transform, shape, true))
        m_Refusal = SRefusal{eRefusedPathMap, &shape, x, z, m_Heading};
    else if (!world->IsAreaFree(transform, shape))
        m_Refusal.reason = eRefusedWater;
    const bool free = m_Refusal.reason == eNotRefused;
    m_PreviewMaterial = free ? m_Green.get() : m_Red.get();
    return free;
}

std::string CEdMouseToolEntity::DescribeRefusal() const {
    switch (m_Refusal.reason) {
        case eRefusedEdge:
            return "Cannot place here: too close to the map's edge";
        case eRefusedWater:
            return "Cannot place here: water under it";
        case eRefusedPathMap:
            break;
        default:
            return std::string();
    }
    // The path map refuses blocked ground (block bits, deep water, blocking textures) and ground other
    // entities block, each within its margin of the shape; the world's own blocking tells the two apart.
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    if (!world || !m_Refusal.shape) return std::string();
    CGdBuildingFootprint footprint(false);
    footprint.SetShape(m_Refusal.shape);
    footprint.SetTransform(CMatVector3(m_Refusal.x, 0.0f, m_Refusal.z), m_Refusal.heading);
    const int32_t columns = int32_t(world->GetWorldSizeX()), rows = int32_t(world->GetWorldSizeY());
    // Two path-map cells to a world cell along each axis.
    for (const SGeoSpan& span : footprint.GetFootprintMargin3()) {
        // Spans are relative to the footprint; its offsets turn them into path-map cells.
        const int32_t row = span.row + footprint.GetOffsetZ();
        for (int32_t i = 0; i < span.count; ++i) {
            const int32_t column = span.first + footprint.GetOffsetX() + i;
            // The sign must be tested before halving, since -1 / 2 is 0 in C++ and would pass as
            // the first world cell. Path-map columns 10 and 11 both belong to world column 5.
            if (column < 0 || row < 0 || column / 2 >= columns || row / 2 >= rows)
                return "Cannot place here: too close to the map's edge";
            if (world->IsCellBlocked(uint32_t(column / 2), uint32_t(row / 2)))
                return "Cannot place here: blocked ground under it";
        }
    }
    // Reached by elimination: no world cell under the widened footprint is blocked, which leaves
    // other entities as the cause.
    return "Cannot place here: too close to another entity";
}

void CEdMouseToolEntity::ShowRefusal() const {
    const std::string text = DescribeRefusal();
    if (text.empty()) return;
    if (CEdGameWidget* view = CEdGameWidget::GetInstance())
        if (CEdStatusBarBase* status = view->GetStatusBar()) status->SetText(text.c_str());
}
