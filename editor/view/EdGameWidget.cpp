/*
 * Runs the editor's map view: it owns the mouse tools, the status bar and two cell overlays, and
 * directs input and drawing to the current tool. A mouse move first renews m_Pick, from which the
 * tools and the status bar take the position under the mouse. In a frame the tool draws first,
 * then the visible overlays, then the tool's top layer. Map changes arrive as signals: previews
 * are released before the change, and the overlay grids are rebuilt after it. m_CurrentTool points
 * into m_Tools, so replacing or clearing tools must keep the two in step.
 */
#include "EdGameWidget.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QWindow>
#include <cmath>
#include <ctime>
#include <cstdlib>

#include "BaseAssert.h"
#include "DspView.h"
#include "DspStdMaterials.h"
#include "EdViewWindow.h"
#include "EdBitGrid.h"
#include "EdMouseToolEntity.h"
#include "EdMouseToolBlockBit.h"
#include "EdMouseToolBuilding.h"
#include "EdMouseToolGrass.h"
#include "EdMouseToolHeight.h"
#include "EdMouseToolMisc.h"
#include "EdMouseToolObject.h"
#include "EdMouseToolSelect.h"
#include "EdMouseToolTexture.h"
#include "EdMouseToolSelectArea.h"
#include "EdMouseToolSplineEdit.h"
#include "EdMouseToolUnit.h"
#include "EdMouseToolWater.h"
#include "EdStatusBarBase.h"
#include "GdEntityPositioned.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GeoFrustum.h"
#include "GeoRasterizer.h"
#include "QuadMesh.h"
#include "VisMain.h"

CEdGameWidget* CEdGameWidget::s_Instance = nullptr;

namespace {

const CGdWorld* GameWidgetWorld() {
    return CGdIdAdministration::GetInstance().GetWorld();
}

bool IsToolKind(int kind) { return kind >= CEdMouseTool::kFirstTool && kind <= CEdMouseTool::kLastTool; }

}  // namespace

CEdGameWidget* CEdGameWidget::NewInstance(uint16_t width, uint16_t height, QWidget* parent) {
    if (s_Instance) {
        AssertFailedMsg(".\\EdGameWidget.cpp", 0, "CEdGameWidget::NewInstance",
                        "There is already an instance of CEdGameWidget, no new one is constructed");
        // The existing widget comes back with its own size and parent; the arguments of this call
        // are ignored.
        return s_Instance;
    }
    return new CEdGameWidget(width, height, parent);
}

void CEdGameWidget::ReleaseInstance() {
    if (!s_Instance) {
        AssertFailedMsg(".\\EdGameWidget.cpp", 0, "CEdGameWidget::ReleaseInstance",
                        "There is no instance of CEdGameWidget left therefore none is delteted");
        return;
    }
    // s_Instance is not reset here: the destructor does it through m_Instance.
    delete s_Instance;
}

CEdGameWidget::CEdGameWidget(uint16_t width, uint16_t height, QWidget* parent)
    : CVisWidget(width, height, parent), m_SessionData(GetVisMain()), m_AreaSelection(width, height) {
    // The stored action compares before it clears, so a widget takes back just its own
    // registration and leaves another's alone.
    m_Instance.Hold([widget = this] {
        if (s_Instance == widget) s_Instance = nullptr;
    });
    s_Instance = this;
    BaseNoteRegistration("CEdGameWidget::CEdGameWidget");
    std::srand(unsigned(std::time(nullptr)));
    CreateMouseTools();
}

CEdGameWidget::~CEdGameWidget() {
    // The base tears the map down after this part is gone: no map signal may reach it then.
    disconnect(this, nullptr, this, nullptr);
    disconnect(this, nullptr, &m_SessionData, nullptr);
    m_StatusBar.reset();
    m_Overlays.clear();
    // Cleared before the tools it points into are deleted.
    m_CurrentTool = nullptr;
    m_Tools.clear();
    // Comes last, so that code run while the tools are destroyed can still reach the widget
    // through s_Instance.
    m_Instance.Undo();
}

void CEdGameWidget::CreateMouseTools() {
    AddMouseTool(new CEdMouseToolSelect);
    AddMouseTool(new CEdMouseToolHeightAdditive);
    AddMouseTool(new CEdMouseToolHeightFixed);
    AddMouseTool(new CEdMouseToolSmooth);
    AddMouseTool(new CEdMouseToolTexture);
    AddMouseTool(new CEdMouseToolGrass);
    AddMouseTool(new CEdMouseToolUnit);
    AddMouseTool(new CEdMouseToolObject);
    AddMouseTool(new CEdMouseToolBuilding);
    AddMouseTool(new CEdMouseToolMisc);
    AddMouseTool(new CEdMouseToolBlockBit);
    AddMouseTool(new CEdMouseToolBlockBitWater);
    AddMouseTool(new CEdMouseToolSelectArea);
    AddMouseTool(new CEdMouseToolWater);
    AddMouseTool(new CEdMouseToolWaterfall);
    AddMouseTool(new CEdMouseToolSplineEdit);
    // The tools above must be registered by now: at() throws when there is no select tool, and the
    // event handlers rely on a current tool.
    m_CurrentTool = m_Tools.at(CEdMouseTool::eSelect).get();
    ResetOverlays();
    // These connections are matched by their text at run time. SigMapChanged has two forms: the
    // session data takes the one with the visualisation, the widget the one without arguments.
    connect(this, SIGNAL(SigMapChanged(CVisMain*)), &m_SessionData, SLOT(OnMapChanged(CVisMain*)));
    connect(this, SIGNAL(SigRequestMapChange()), this, SLOT(OnRequestMapChange()));
    connect(this, SIGNAL(SigMapChanged()), this, SLOT(OnMapChanged()));
}

// Gives each overlay an empty, hidden grid that fits the present world, at two cells per world
// unit in each direction: a world of 128 by 64 gets 256 by 128 cells. Without a world the grid is
// 0 by 0. The meshes are made once and kept across maps.
void CEdGameWidget::ResetOverlays() {
    const CGdWorld* world = GameWidgetWorld();
    const uint32_t w = world ? 2u * world->GetWorldSizeX() : 0u;
    const uint32_t h = world ? 2u * world->GetWorldSizeY() : 0u;
    // These two keys are the ones that exist; ShowOverlay and SetOverlayVisible look a key up and
    // ignore others.
    for (int key : {0, 1}) {
        SOverlay& overlay = m_Overlays[key];
        if (!overlay.mesh) {
            overlay.mesh = std::make_unique<CQuadMesh>(false);
            overlay.mesh->SetSize(CMatVector3(0.0f, 0.0f, 0.0f), CMatVector3(0.5f, 0.5f, 0.5f));
        }
        overlay.cells = std::make_unique<CEdBitGrid>(w, h);
        overlay.visible = 0;
    }
}

CEdMouseTool* CEdGameWidget::GetMouseTool(int kind) const {
    auto it = m_Tools.find(kind);
    return it == m_Tools.end() ? nullptr : it->second.get();
}

CEdMouseToolSelect* CEdGameWidget::GetSelectTool() const {
    return dynamic_cast<CEdMouseToolSelect*>(GetMouseTool(CEdMouseTool::eSelect));
}

void CEdGameWidget::SetMouseTool(int kind) {
    // Another kind has no tool: switching to it would leave the view without one.
    if (!IsToolKind(kind) || !GetMouseTool(kind)) return;
    const auto k = CEdMouseTool::EMouseTool(kind);
    // Emitted before the switch, so a listener that asks for the current tool still gets the old
    // one. Choosing the active kind again emits nothing.
    if (m_CurrentTool->GetType() != k) emit SigMouseToolChanged(k);
    // Both the tool that leaves and the one that comes receive the new kind, and each can tell its
    // role by comparing it with its own. When the active kind is chosen again, the same tool gets
    // both calls.
    m_CurrentTool->OnToolChanged(k);
    m_CurrentTool = GetMouseTool(kind);
    m_CurrentTool->OnToolChanged(k);
    // A modifier held while switching must not stick to the new tool.
    SetKeyState(Qt::Key_Shift, 0);
    SetKeyState(Qt::Key_Control, 0);
    setCursor(m_CurrentTool->GetCursor());
}

void CEdGameWidget::SetMouseToolValue(int kind, const CEdMouseTool::SToolValue* value) {
    if (!IsToolKind(kind) || !value) return;
    if (CEdMouseTool* tool = GetMouseTool(kind)) tool->SetValue(*value);
}

// Takes ownership and files the tool under its own type, deleting an earlier tool of that type.
// Null is ignored.
void CEdGameWidget::AddMouseTool(CEdMouseTool* tool) {
    if (!tool) return;
    std::unique_ptr<CEdMouseTool>& slot = m_Tools[tool->GetType()];
    // Must be found out before reset deletes the old tool; otherwise m_CurrentTool would be left
    // pointing at it.
    const bool wasCurrent = slot && slot.get() == m_CurrentTool;
    slot.reset(tool);
    if (wasCurrent) m_CurrentTool = tool;
}

void CEdGameWidget::GetMouseCell(uint16_t& x, uint16_t& y) const {
    x = m_Pick.cellX;
    y = m_Pick.cellY;
}

void CEdGameWidget::GetMouseWorldPosition(float& x, float& z) const {
    x = m_Pick.hitX;
    z = m_Pick.hitZ;
}

void CEdGameWidget::GetMousePosition(float& x, float& z) const {
    // Gives the cell's origin, a multiple of kCellSize, where GetMouseWorldPosition gives the
    // exact hit point.
    x = float(m_Pick.cellX) * kCellSize;
    z = float(m_Pick.cellY) * kCellSize;
}

// Takes ownership and deletes the previous bar; null leaves the view without one.
void CEdGameWidget::SetStatusBar(CEdStatusBarBase* statusBar) { m_StatusBar.reset(statusBar); }

void CEdGameWidget::GoToEntity(const CGdEntityPositioned& entity) { GoTo(entity.GetWorldPosition(), 0.0f); }

// Replaces the marked cells of one overlay and moves the camera to the first point. Points are in
// overlay cells, not world units. Visibility is left alone, so a hidden overlay stays hidden until
// SetOverlayVisible.
void CEdGameWidget::ShowOverlay(int key, const std::vector<std::pair<float, float>>& points, const float colour[3]) {
    auto it = m_Overlays.find(key);
    if (it == m_Overlays.end()) return;
    SOverlay& overlay = it->second;
    CEdBitGrid& cells = *overlay.cells;
    // Assigning a fresh grid of the same size clears all the old marks, so an empty point list
    // empties the overlay.
    cells = CEdBitGrid(cells.GetWidth(), cells.GetHeight());
    if (!points.empty()) {
        GoTo(CMatVector3(points.front().first * kOverlayCell, 0.0f, points.front().second * kOverlayCell), 100.0f);
        for (const auto& [px, py] : points) {
            // The conversion cuts off the fraction: 12.7 marks cell 12. Signed values let Contains
            // turn down negative cells before SetBit gets them as unsigned.
            const auto x = int64_t(px), y = int64_t(py);
            if (cells.Contains(x, y)) cells.SetBit(uint32_t(x), uint32_t(y), 1);
        }
    }
    overlay.mesh->SetColor(colour);
}

void CEdGameWidget::SetOverlayVisible(int key, bool visible) {
    auto it = m_Overlays.find(key);
    if (it != m_Overlays.end()) it->second.visible = visible ? 1 : 0;
}

const CEdGameWidget::SOverlay* CEdGameWidget::GetOverlay(int key) const {
    auto it = m_Overlays.find(key);
    return it == m_Overlays.end() ? nullptr : &it->second;
}

void CEdGameWidget::OnRequestMapChange() {
    // Previews may hold the old map's resources; the water tool keeps none.
    for (int kind : {CEdMouseTool::eObject, CEdMouseTool::eWaterfall, CEdMouseTool::eUnit, CEdMouseTool::eBuilding,
                     CEdMouseTool::eMisc})
        if (auto* tool = dynamic_cast<CEdMouseToolEntity*>(GetMouseTool(kind))) tool->ReleasePreview();
}

void CEdGameWidget::OnMapChanged() { ResetOverlays(); }

// Used by the mouse events, where a missing tool is reported; OnTick and DrawOverlay skip it
// silently.
bool CEdGameWidget::HasTool() const {
    if (m_CurrentTool) return true;
    AssertFailedMsg(".\\EdGameWidget.cpp", 0, "CEdGameWidget::mouseEvent", "m_pCurrentMouseTool");
    return false;
}

void CEdGameWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!HasTool()) return;
    // Picked in the frame's pixels: a frame of a fixed size may stand scaled in the view.
    const QPointF p = FramePoint(event->position());
    // Picks before the tool gets the event, so that the tool works with the new cell. Rounding
    // down keeps a point just outside the frame outside: -0.3 becomes -1, where a plain cast would
    // give pixel 0.
    PickAt(int(std::floor(p.x())), int(std::floor(p.y())), m_Pick);
    m_CurrentTool->MouseMove(event);
    if (m_StatusBar) {
        float x = 0.0f, z = 0.0f;
        GetMousePosition(x, z);
        m_StatusBar->ShowPosition(x, z);
    }
}

void CEdGameWidget::mousePressEvent(QMouseEvent* event) {
    // No new pick is made here; m_Pick still holds the result of the last mouse move.
    if (HasTool()) m_CurrentTool->MousePress(event);
}

void CEdGameWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (HasTool()) m_CurrentTool->MouseRelease(event);
}

void CEdGameWidget::enterEvent(QEnterEvent* event) {
    // The view takes the keyboard as soon as the mouse is over it, unless text is being typed elsewhere.
    if (!HasKeyboard() && MayTakeKeyboard()) TakeKeyboard();
    CVisWidget::enterEvent(event);
}

void CEdGameWidget::OnTick() {
    if (m_CurrentTool) m_CurrentTool->Update();
}

void CEdGameWidget::DrawOverlay() {
    if (!m_CurrentTool) return;
    m_CurrentTool->Draw();
    // Asked again in each drawn frame, so a tool can change its cursor without a tool switch.
    setCursor(m_CurrentTool->GetCursor());
    // Looks for one visible overlay and then stops, since DrawOverlays itself goes through all of
    // them; without the break they would be drawn again for each visible one.
    for (const auto& [key, overlay] : m_Overlays)
        if (overlay.visible) {
            DrawOverlays();
            break;
        }
    // What lies over the whole picture (the cutscene tool's bars) covers the cell overlays too.
    m_CurrentTool->DrawOver();
}

// Finds the ground cells below a frustum by flattening its six faces onto the x-z plane and
// rasterising them as quads. Together the faces cover the whole footprint, whichever way the
// camera looks. Cells may repeat, and the caller has to filter them. A zero width or height
// returns an empty list, which also avoids the divisions by zero below.
std::vector<std::pair<int32_t, int32_t>> CEdGameWidget::CoveredOverlayCells(const CMatVector3 (&corners)[8],
                                                                            uint32_t width, uint32_t height) {
    std::vector<std::pair<int32_t, int32_t>> cells;
    if (width == 0 || height == 0) return cells;
    CGeoRasterizer rasterizer;
    rasterizer.SetViewport(0, 0, width, height);
    CMatMatrix44 toGrid;
    // Scales the grid's world width to 2, and the last matrix row shifts it by -1, giving -1 to 1.
    // With a width of 4, x = 2 * kOverlayCell becomes 1 - 1 = 0, the middle. The viewport has the
    // same width, so one raster column is one overlay cell.
    const float sx = 2.0f / (float(width) * kOverlayCell);
    const float sz = 2.0f / (float(height) * kOverlayCell);
    // Rows stand for x, y, z and the shift: the y row is zero, which drops the height, and z goes
    // to the second output axis.
    const float rows[4][4] = {{sx, 0, 0, 0}, {0, 0, 0, 0}, {0, sz, 0, 0}, {-1, -1, 0, 1}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) toGrid.m[i][j] = rows[i][j];
    rasterizer.SetMatrix(1, toGrid);
    // Each row names the four corners of one face in order around its edge. The numbers depend on
    // the corner order of CGeoFrustum::GetCorners, so the two must change together.
    static constexpr int kFaces[6][4] = {{0, 3, 2, 1}, {5, 1, 2, 6}, {5, 6, 7, 4},
                                         {0, 4, 7, 3}, {6, 2, 3, 7}, {1, 5, 4, 0}};
    rasterizer.Begin(CGeoRasterizer::kModeQuads);
    for (const auto& face : kFaces)
        for (int corner : face) rasterizer.AddVertex(CMatVector4(corners[corner], 1.0f));
    rasterizer.End();
    for (const SGeoSpan& span : rasterizer.GetSpans())
        for (int32_t x = span.first; x < span.first + span.count; ++x) cells.emplace_back(x, span.row);
    return cells;
}

void CEdGameWidget::DrawOverlays() {
    const CGdWorld* world = GameWidgetWorld();
    CDspView* view = GetView();
    if (!world || !view) return;
    const uint32_t w = 2u * world->GetWorldSizeX() - 1u;
    const uint32_t h = 2u * world->GetWorldSizeY() - 1u;
    // Works on a copy, so shortening the range to kOverlayRange leaves the view's own frustum as
    // it is. The corners are then renewed before they are read.
    CGeoFrustum frustum = view->GetFrustum();
    frustum.AdjustProjection(kOverlayRange);
    frustum.UpdateCorners();
    CMatVector3 corners[8];
    frustum.GetCorners(corners);
    // Faces overlap: a cell may come more than once; draw it once per overlay.
    for (auto& [key, overlay] : m_Overlays) {
        if (!overlay.visible) continue;
        // One grid per overlay, so a cell marked in both overlays is drawn once for each.
        CEdBitGrid seen(overlay.cells->GetWidth(), overlay.cells->GetHeight());
        for (const auto& [x, y] : CoveredOverlayCells(corners, w, h)) {
            // Contains has to come first: raster cells are signed and may lie beyond the grid, and
            // GetBit takes them as unsigned.
            if (!overlay.cells->Contains(x, y) || !overlay.cells->GetBit(uint32_t(x), uint32_t(y))) continue;
            if (seen.GetBit(uint32_t(x), uint32_t(y))) continue;
            seen.SetBit(uint32_t(x), uint32_t(y), 1);
            CMatMatrix43 at;
            const float wx = float(x) * kOverlayCell, wz = float(y) * kOverlayCell;
            // The height is sampled at the cell's origin, so the small quad follows the terrain
            // from cell to cell.
            at.t = CMatVector3(wx, world->GetHeight(wx, wz), wz);
            overlay.mesh->Draw(*view, at);
            NotifyDrawn(*overlay.mesh, overlay.mesh->GetMaterial(), at);
        }
    }
}
