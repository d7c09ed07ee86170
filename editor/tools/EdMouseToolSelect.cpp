/*
 * Selects entities by click or rubber band and moves, turns, raises or deletes the selection. A
 * press sets one of the flags `m_Band`, `m_Move` and `m_Rotate`, MouseMove acts on whichever is
 * set, and the matching release clears it and finishes the work. Moves and mouse turns run between
 * the selection's BeginModify and EndModify. Update polls the keys once per tick, draws the band
 * window and stores the Shift and '<' states from which MouseMove picks its rotation axis.
 */
#include "EdMouseToolSelect.h"

#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <optional>

#include "EdEntitySelection.h"
#include "EdID.h"
#include "EdUndoRedoEntity.h"
#include "EdGameWidget.h"
#include "EdPlacement.h"
#include "EdRubberBand.h"
#include "GdBuilding.h"
#include "GdBuildingFootprint.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "SignalHandler.h"
#include "VisMain.h"
#include "VisNode.h"
#include "VisTime.h"

namespace {

// Two clicks on entities this far apart (seconds, both ends included) are a double click.
constexpr float kDoubleClickMin = 0.1f;
constexpr float kDoubleClickMax = 0.6f;
// Mouse rotation: per event in continuous mode, and the pixels a stepped turn needs.
constexpr float kMouseTurn = 0.1f;
constexpr float kStepPixels = 10.0f;
// Key rotation per update in continuous mode.
constexpr float kKeyTurn = 0.01f;

// Shift gives axis 0, '<' alone axis 2 and neither axis 1; Shift wins when both are held.
int SelectAxisFor(int shift, int less) {
    return shift ? 0 : (less ? 2 : 1);
}

// Without a clock each click is at time 0, so the difference stays 0 and no double click is
// reported.
float Now() {
    const CVisTime* time = CVisTime::GetInstance();
    return time ? time->GetSeconds() : 0.0f;
}

}  // namespace

CEdMouseToolSelect::CEdMouseToolSelect() { m_Cursor = QCursor(Qt::PointingHandCursor); }

CEdMouseToolSelect::~CEdMouseToolSelect() = default;

// Takes the whole record whoever sent it, unlike the placing tools. The `spray` field carries this
// tool's change mode.
void CEdMouseToolSelect::SetValue(const SToolValue& value) {
    m_Value = value;
    m_CategoryFilter = value.categoryFilter;
    m_ChangeMode = value.spray;
}

const CEdRubberBand* CEdMouseToolSelect::GetBandWindow() const {
    return m_BandWindow && m_BandWindow->isVisible() ? m_BandWindow.get() : nullptr;
}

// Either source is enough: the polled key state or the modifiers of the event. With a null event
// only the polled state counts.
bool CEdMouseToolSelect::IsShiftHeld(const QMouseEvent* event) const {
    return EdPlacement::KeyState(Qt::Key_Shift) || (event && (event->modifiers() & Qt::ShiftModifier));
}

// Clearing first means that callers get an empty list, not an old one, when there is no view.
void CEdMouseToolSelect::PickNodes(int x, int y, SPickList& out) {
    out.clear();
    const CEdGameWidget* view = CEdGameWidget::GetInstance();
    const CVisMain* vis = view ? view->GetVisMain() : nullptr;
    if (vis) vis->PickEntities(out, view->GetPickRay(x, y), true);
}

void CEdMouseToolSelect::NodesInRect(const QRect& viewRect, const QRect& rect, SPickList& out) {
    out.clear();
    const CEdGameWidget* view = CEdGameWidget::GetInstance();
    const CVisMain* vis = view ? view->GetVisMain() : nullptr;
    if (!vis || !view->GetView()) return;
    // The rectangles are passed as edges computed from x + width and y + height. QRect::right()
    // would be one less: x 10 and width 20 give 30 here but 29 there.
    const SVisPixelRect viewport{float(viewRect.x()), float(viewRect.y()), float(viewRect.x() + viewRect.width()),
                                 float(viewRect.y() + viewRect.height())};
    const SVisPixelRect band{float(rect.x()), float(rect.y()), float(rect.x() + rect.width()),
                             float(rect.y() + rect.height())};
    vis->SelectInRectangle(out, *view->GetView(), viewport, band);
}

// Returns the owner of the first listed node that qualifies, or null. Nodes without an entity are
// passed over, and so are zones while they are secured, so a click goes through them to whatever
// is listed next.
CGdEntity* CEdMouseToolSelect::PickEntity(int x, int y) {
    SPickList nodes;
    PickNodes(x, y, nodes);
    const bool secured = CEdEntitySelection::GetInstance().GetSecureZones() != 0;
    for (const auto& [distance, node] : nodes) {
        CGdEntity* owner = node ? node->GetEntity() : nullptr;
        if (!owner) continue;
        if (secured && CEdEntitySelection::IsZoneCategory(owner->GetCategory())) continue;
        return owner;
    }
    return nullptr;
}

void CEdMouseToolSelect::ClickSelect(CGdEntity& entity, bool keep) {
    CEdEntitySelection& selection = CEdEntitySelection::GetInstance();
    const bool shift = IsShiftHeld(nullptr);
    // A plain click on a selected entity changes nothing, which keeps a group together; with Shift
    // it takes that entity out. An unselected one replaces the selection unless Shift or `keep`
    // adds it.
    if (selection.IsSelected(entity.GetRef())) {
        if (shift) selection.Remove(entity.GetRef(), false);
        return;
    }
    if (!shift && !keep) selection.Clear();
    selection.Add(entity);
}

bool CEdMouseToolSelect::BeginMove() {
    CEdEntitySelection& selection = CEdEntitySelection::GetInstance();
    const CEdGameWidget* view = CEdGameWidget::GetInstance();
    const std::optional<CMatVector3> centre = selection.GetCenter();
    // Nothing to move: no entity that exists and is not water.
    if (!view || !centre) return false;
    // The same snap setting is later passed to MoveSelected, so the grab point is read in the
    // matching way, snapped or exact.
    float x = 0.0f, z = 0.0f;
    if (m_Value.snapToGrid)
        view->GetMousePosition(x, z);
    else
        view->GetMouseWorldPosition(x, z);
    // Remembers where the selection was grabbed, so that it does not jump to the mouse: with the
    // mouse at x 12 and the centre at x 10 the offset is 2. The ground point counts as height 0,
    // hence the negated centre height.
    m_GrabOffset = CMatVector3(x - centre->x, -centre->y, z - centre->z);
    // A selection kept off the map (a place read from a map that no map holds) comes to the mouse, so that it
    // can be moved onto the map at all.
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    if (world && !world->IsInsideWorld(CMatVector2(centre->x, centre->z))) m_GrabOffset = CMatVector3(0.0f, 0.0f, 0.0f);
    // Reached only when there is something to move, so a refused grab opens no modification.
    selection.BeginModify();
    return true;
}

// Sorts the corners so that dragging in any direction gives a rectangle of non-negative size. A
// start at (50, 40) and the mouse at (20, 70) give x 20, y 40, width 30 and height 30.
void CEdMouseToolSelect::UpdateBand(const QPoint& point) {
    const int left = std::min(m_BandStart.x(), point.x()), right = std::max(m_BandStart.x(), point.x());
    const int top = std::min(m_BandStart.y(), point.y()), bottom = std::max(m_BandStart.y(), point.y());
    m_BandRect = QRect(left, top, right - left, bottom - top);
}

// The filter is a bit mask: 6 accepts figures (4) and buildings (2). Other categories, zones among
// them, cannot be selected with the band, although a click can reach them.
bool CEdMouseToolSelect::IsCategoryAccepted(uint32_t category) const {
    switch (category) {
        case CGdEntity::CATEGORY_FIGURE:
            return (m_CategoryFilter & 4) != 0;
        case CGdEntity::CATEGORY_BUILDING:
            return (m_CategoryFilter & 2) != 0;
        case CGdEntity::CATEGORY_OBJECT:
            return (m_CategoryFilter & 8) != 0;
        case CGdEntity::CATEGORY_RESOURCE_OBJECT:
            return (m_CategoryFilter & 16) != 0;
        default:
            return false;
    }
}

void CEdMouseToolSelect::SelectInRect(const QRect& rect) {
    const CEdGameWidget* view = CEdGameWidget::GetInstance();
    QRect viewRect;
    if (view)
        if (const QWidget* container = view->GetViewContainer()) viewRect = QRect(0, 0, container->width(), container->height());
    SPickList nodes;
    NodesInRect(viewRect, rect, nodes);
    CEdEntitySelection& selection = CEdEntitySelection::GetInstance();
    // Without Shift the old selection goes even if the rectangle holds nothing acceptable.
    if (!IsShiftHeld(nullptr)) selection.Clear();
    for (const auto& [distance, node] : nodes) {
        const CGdEntity* owner = node ? node->GetEntity() : nullptr;
        if (owner && IsCategoryAccepted(owner->GetCategory())) selection.Add(*owner);
    }
}

// Levels the ground under each selected building at its present place and also passes on the place
// it left, if known. It has to run before EndModify, while the undo entry that holds the old
// places is still pending. Selected entities that are not buildings are skipped.
void CEdMouseToolSelect::StampBuildings() {
    CEdEntitySelection& selection = CEdEntitySelection::GetInstance();
    std::vector<CGdID> refs;
    selection.GetEntities(refs);
    const CGdIdAdministration& ids = CGdIdAdministration::GetInstance();
    // Where each moved building stood: the open undo entry's snapshot of it.
    const CEdUndoRedoEntity* pending = selection.GetPendingUndo();
    auto left = [pending](const CGdBuilding& building) -> std::optional<CGdBuildingFootprint::SPlace> {
        // Id 0 stands for no pending entry or an entity without an editor id. The building is then
        // levelled with no former place, as it is when the entry holds no modified record for it.
        const uint32_t editorId = pending ? CEdID::GetInstance().FindEntity(building.GetRef()) : 0;
        if (editorId == 0) return std::nullopt;
        for (const CEdUndoRedoEntity::SEntityInfo& info : pending->GetRecords())
            if (info.EditorID == editorId && info.Kind == CEdUndoRedoEntity::eModified)
                return CGdBuildingFootprint::SPlace{info.Position, info.Angle};
        return std::nullopt;
    };
    for (const CGdID& ref : refs) {
        const auto* building = dynamic_cast<const CGdBuilding*>(ids.GetEntityByRef(ref));
        if (!building) continue;
        CGdBuildingFootprint::LevelGroundForModel(building->GetModelList(), building->GetWorldPosition(),
                                                  building->GetAngle().y, building->IsRTS(), left(*building));
    }
}

void CEdMouseToolSelect::MousePress(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    switch (event->button()) {
        case Qt::LeftButton: {
            CGdEntity* entity = PickEntity(at.x(), at.y());
            if (!entity) {
                // Empty ground only starts a band. The selection stays as it is until the release
                // shows whether this was a drag or a click.
                m_Band = 1;
                m_BandStart = at;
                m_ClickTime = 0.0f;
                // Only clicks on entities count towards a double click.
                return;
            }
            ClickSelect(*entity, false);
            const float now = Now();
            // Time 0 means that no first click is pending. A click at 10.0 s stores 10.0; one at
            // 10.3 gives 0.3, reports a double click and resets. One at 10.05 is too quick and
            // leaves 10.0 in place, and one at 10.8 only resets, so the click after it starts the
            // next pair.
            if (m_ClickTime <= 0.0f) m_ClickTime = now;
            const float dt = now - m_ClickTime;
            if (dt >= kDoubleClickMin && dt <= kDoubleClickMax) {
                m_ClickTime = 0.0f;
                CSignalHandler::GetInstance().EmitEntityDoubleClicked();
            } else if (dt > kDoubleClickMax) {
                m_ClickTime = 0.0f;
            }
            break;
        }
        case Qt::RightButton:
            // `m_Move` stays 0 when there is nothing to move, and MouseMove then leaves the
            // selection alone.
            if (BeginMove()) m_Move = 1;
            break;
        case Qt::MiddleButton:
            m_Rotate = 1;
            CEdEntitySelection::GetInstance().BeginModify();
            break;
        default:
            break;
    }
}

void CEdMouseToolSelect::MouseMove(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const float y = float(event->position().y());
    // The first event has no predecessor, so it supplies its own y and the difference starts at 0
    // instead of a jump.
    if (!m_MouseStarted) {
        m_MouseStarted = true;
        m_LastY = y;
    }
    CEdEntitySelection& selection = CEdEntitySelection::GetInstance();
    if (m_Band) {
        m_BandVisible = 1;
        UpdateBand(at);
    }
    if (m_Move) {
        // MoveSelected's result picks the cursor, so the user sees during the drag whether the
        // move was accepted.
        const int moved = selection.MoveSelected(m_GrabOffset, m_Value.snapToGrid != 0, m_FreePlacement.IsOn());
        m_Cursor = QCursor(moved ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    }
    if (m_Rotate) {
        // The axis comes from the key states stored by the last Update, so a key change takes
        // effect here after the next tick.
        const int axis = SelectAxisFor(m_ShiftSeen, m_LessSeen);
        const float d = m_LastY - y;
        // Distance adds up whatever its direction, but the turn takes its sign from the current
        // event alone. In step mode three upward moves of 4 pixels reach 12, exceed 10 and give
        // one positive step; the sum then restarts at 0 and the 2 pixels left over are dropped.
        m_MoveSum += std::fabs(d);
        if (!m_Value.stepMode) {
            // A sideways move (d = 0) turns backwards: the sign test has no dead zone.
            selection.RotateSelected(axis, d > 0.0f ? kMouseTurn : -kMouseTurn);
            m_MoveSum = 0.0f;
        } else if (m_MoveSum > kStepPixels) {
            selection.RotateSelected(axis, d <= 0.0f ? -m_Value.rotationStep : m_Value.rotationStep);
            m_MoveSum = 0.0f;
        }
    }
    m_LastY = y;
}

void CEdMouseToolSelect::MouseRelease(QMouseEvent* event) {
    CEdEntitySelection& selection = CEdEntitySelection::GetInstance();
    switch (event->button()) {
        case Qt::LeftButton: {
            // No band means that the press hit an entity and the selection was settled there.
            if (!m_Band) return;
            m_Band = 0;
            if (m_BandVisible) {
                HideBand();
                SelectInRect(m_BandRect);
                return;
            }
            const QPoint at = event->position().toPoint();
            // The band never became visible, so this was a click. It clears the selection only if
            // there is still no entity under the mouse and Shift is up.
            if (!PickEntity(at.x(), at.y()) && !IsShiftHeld(event)) selection.Clear();
            break;
        }
        case Qt::RightButton:
            m_Move = 0;
            m_Cursor = QCursor(Qt::PointingHandCursor);
            if (CEdGameWidget* view = CEdGameWidget::GetInstance()) view->setCursor(m_Cursor);
            // Must come before EndModify, because StampBuildings reads the former places from the
            // pending undo entry.
            StampBuildings();
            selection.EndModify();
            break;
        case Qt::MiddleButton:
            m_Rotate = 0;
            selection.EndModify();
            break;
        default:
            break;
    }
}

// Leaving the tool during a drag drops the band without selecting anything.
void CEdMouseToolSelect::OnToolChanged(EMouseTool tool) {
    if (tool == eSelect) return;
    m_Band = 0;
    HideBand();
}

// The window is only hidden, so that Update can show the same one for the next band.
void CEdMouseToolSelect::HideBand() {
    m_BandVisible = 0;
    if (m_BandWindow) m_BandWindow->hide();
}

void CEdMouseToolSelect::Update() {
    CEdEntitySelection& selection = CEdEntitySelection::GetInstance();
    if (EdPlacement::KeyState(Qt::Key_Backspace)) selection.DeleteSelected();

    const int star = EdPlacement::KeyState(Qt::Key_Asterisk), slash = EdPlacement::KeyState(Qt::Key_Slash);
    // Compared with the previous tick, so one press raises or lowers by one step however long it
    // is held.
    if (star && !m_StarBefore)
        selection.RaiseSelected(m_Value.heightStep);
    else if (slash && !m_SlashBefore)
        selection.RaiseSelected(-m_Value.heightStep);

    const int plus = EdPlacement::KeyState(Qt::Key_Plus), minus = EdPlacement::KeyState(Qt::Key_Minus);
    const int shift = EdPlacement::KeyState(Qt::Key_Shift), less = EdPlacement::KeyState(Qt::Key_Less);
    const int axis = SelectAxisFor(shift, less);
    // In step mode a key press turns once. Otherwise a held key turns on every update, so the
    // speed follows the update rate. Plus has precedence over minus in both modes.
    if (m_Value.stepMode) {
        if (plus && !m_PlusBefore)
            selection.RotateSelected(axis, m_Value.rotationStep);
        else if (minus && !m_MinusBefore)
            selection.RotateSelected(axis, -m_Value.rotationStep);
    } else {
        if (plus)
            selection.RotateSelected(axis, kKeyTurn);
        else if (minus)
            selection.RotateSelected(axis, -kKeyTurn);
    }

    // MouseMove only records the rectangle; the window is created on first use and placed here, at
    // most once per tick however many mouse events arrive.
    if (m_Band && m_BandVisible)
        if (const CEdGameWidget* view = CEdGameWidget::GetInstance()) {
            if (!m_BandWindow) m_BandWindow = std::make_unique<CEdRubberBand>();
            if (const QWidget* container = view->GetViewContainer()) m_BandWindow->ShowAt(*container, m_BandRect);
        }

    // Stored after all comparisons; any earlier, and a new key press would already look like a
    // held one.
    m_MinusBefore = minus;
    m_PlusBefore = plus;
    m_StarBefore = star;
    m_SlashBefore = slash;
    m_ShiftSeen = shift;
    m_LessSeen = less;
    m_FreePlacement.Update(m_Value.ctrlToggles != 0);
}
