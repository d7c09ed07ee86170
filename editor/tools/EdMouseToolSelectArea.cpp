/*
 * Turns mouse buttons into edits of the corner list that the central view owns, and animates a
 * marker at the mouse. A press changes only the view's selection; the tool's own state is the
 * marker's mesh, material, transform and bob offset. Update moves the offset, and Draw builds the
 * mesh on first use and adds the offset to the terrain height.
 */
#include "EdMouseToolSelectArea.h"

#include <QMouseEvent>

#include "DspMesh.h"
#include "DspStdMaterials.h"
#include "EdAreaSelection.h"
#include "EdGameWidget.h"
#include "GdWorld.h"

namespace {

// An upside-down square pyramid with its tip on the origin: position, normal, two unused texture coordinates.
constexpr float kVertices[5][8] = {{-0.25f, 1.0f, -0.25f, 0, 1, 0, 0, 0},
                                   {0.25f, 1.0f, -0.25f, 0, 1, 0, 0, 0},
                                   {0.25f, 1.0f, 0.25f, 0, 1, 0, 0, 0},
                                   {-0.25f, 1.0f, 0.25f, 0, 1, 0, 0, 0},
                                   {0.0f, 0.0f, 0.0f, 0, -1, 0, 0, 0}};
// The first two triangles close the square top; the other four are the sides, each joining two
// neighbouring corners to the tip, vertex 4.
constexpr uint16_t kIndices[18] = {0, 1, 3, 1, 2, 3, 0, 4, 1, 1, 4, 2, 2, 4, 3, 3, 4, 0};

}  // namespace

CEdMouseToolSelectArea::CEdMouseToolSelectArea() = default;

CEdMouseToolSelectArea::~CEdMouseToolSelectArea() = default;

void CEdMouseToolSelectArea::BuildIndicator() {
    if (m_Mesh) return;
    m_Mesh = EdMakeStdMesh(kVertices, 5, kIndices, 18);
    const float blue[3] = {0.0f, 0.0f, 1.0f};
    m_Material = std::make_unique<CDspSingleColorMaterial>(blue, 1.0f, 0);
}

void CEdMouseToolSelectArea::MousePress(QMouseEvent* event) {
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    const CGdWorld* world = World();
    if (!view || !world) return;
    CEdAreaSelection& area = view->GetAreaSelection();
    area.Resize(world->GetWorldSizeX(), world->GetWorldSizeY());
    switch (event->button()) {
        case Qt::LeftButton: {
            uint16_t x = 0, y = 0;
            view->GetMouseCell(x, y);
            const float point[2] = {float(x), float(y)};
            area.AddPoint(point);
            break;
        }
        case Qt::RightButton:
            area.RemoveLastPoint();
            break;
        case Qt::MiddleButton:
            area.ClearPoints();
            break;
        default:
            break;
    }
}

void CEdMouseToolSelectArea::Update() {
    m_Bob += m_BobStep;
    // The limits are tested after the step, so the offset passes each one by up to about a step
    // before it turns: it swings between roughly -0.1 and 1.6.
    if (m_Bob > kBobTop)
        m_BobStep = -kBobStep;
    else if (m_Bob < 0.0f)
        m_BobStep = kBobStep;
}

void CEdMouseToolSelectArea::Draw() {
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    const CGdWorld* world = World();
    if (!view || !world) return;
    BuildIndicator();
    view->GetAreaSelection().Draw(*view, *m_Mesh, m_Material.get());
    m_Transform.RotateAxis(m_Transform.GetRow(1), kSpin);
    // Set after the turn, so the position never depends on the rotation that builds up in the
    // matrix from draw to draw. With a bob of 0 the tip stands 0.2 above the ground.
    m_Transform.t = CMatVector3(m_X, world->GetHeight(m_X, m_Z) + m_Bob + kLift, m_Z);
    view->DrawMesh(*m_Mesh, m_Material.get(), m_Transform);
}
