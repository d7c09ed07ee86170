/*
 * Passes the height panel's settings to the mouse tools and runs two edits on the terrain itself.
 * Changes of value, tool type or step mode all end in OnMouseToolChange, which hands the tool view
 * one value and one step flag. Raising and scaling record the old heights in an undo entry while
 * writing the new ones to a grid, and Finish then commits the grid and gives the entry to the undo
 * manager. Raising also rebuilds the waters afterwards, because they must be tested against the
 * committed heights.
 */
#include "EdHeightToolSettings.h"

#include <algorithm>
#include <memory>

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

#include "EdAreaSelection.h"
#include "EdBitGrid.h"
#include "EdCreateWater.h"
#include "EdGameWidget.h"
#include "EdID.h"
#include "EdPrompt.h"
#include "EdToolView.h"
#include "EdUndoRedoAccess.h"
#include "EdUndoRedoManager.h"
#include "EdUndoRedoRaiseWorld.h"
#include "GdEntityIterator.h"
#include "GdWater.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "GeoHeightField.h"
#include "MatVector2.h"
#include "VisGrass.h"

namespace {

// Limits for raising, used by Raised for a selected area and passed to OffsetHeights for the whole
// map.
constexpr float kMinHeight = 0.0f;
constexpr float kMaxHeight = 300.0f;

// Clamps the sum to the limits: 299.8 raised by 0.4 gives 300, and 0.3 lowered by 0.4 gives 0.
float Raised(float height, float delta) {
    const float h = height + delta;
    if (h < kMinHeight) return kMinHeight;
    return h >= kMaxHeight ? kMaxHeight : h;
}

// Takes over the undo entry and passes its ownership to the undo manager. A caller that still
// needs the entry must keep its own reference beforehand.
void Finish(CGdWorld& world, CGdWorldGrid& grid, std::unique_ptr<CEdUndoRedoModifyTerrain> undo) {
    world.Commit(grid);
    EdUndoRedoAccess::MarkAviaticOutdated();
    CEdUndoRedoManager::GetInstance().Push(std::move(undo));
}

}  // namespace

CEdHeightToolSettings::CEdHeightToolSettings(QWidget* parent) : CEdHeightToolSettingsBase(parent) {}

CEdHeightToolSettings::~CEdHeightToolSettings() = default;

// An id of -1, which Qt's button group reports when nothing is checked, also yields the additive
// tool.
CEdMouseTool::EMouseTool CEdHeightToolSettings::ToolOfId(int id) {
    return id == 1 ? CEdMouseTool::eHeightFixed : CEdMouseTool::eHeightAdditive;
}

CEdMouseTool::EMouseTool CEdHeightToolSettings::GetToolType() const {
    return ToolOfId(m_pButtonGroup->checkedId());
}

void CEdHeightToolSettings::OnMouseToolChange(CEdMouseTool::EMouseTool type) {
    const QSpinBox* box = type == CEdMouseTool::eHeightAdditive ? m_pAdditiveValue
                          : type == CEdMouseTool::eHeightFixed  ? m_pFixedHeightValue
                                                                : nullptr;
    // Any tool other than the two height tools has no box here, and nothing is sent.
    if (!box) return;
    CEdMouseTool::SToolValue value;
    // The boxes hold centimetres: 20 is sent as 0.2.
    value.value = float(box->value()) * 0.01f;
    value.stepMode = m_pCheckBoxSingleStep->isChecked() ? 1 : 0;
    IEdToolView::Get().SetMouseToolValue(type, value);
}

// Does not ask which box changed. The checked tool's settings are sent, so editing the other
// tool's box has no effect until that tool is selected.
void CEdHeightToolSettings::OnValueChanged(int) {
    OnTypeSelected(m_pButtonGroup->checkedId());
}

// Works from the id it is given, not from checkedId: the signal arrives on the press, when the
// group may still report the previous button.
void CEdHeightToolSettings::OnTypeSelected(int id) {
    const CEdMouseTool::EMouseTool tool = ToolOfId(id);
    OnMouseToolChange(tool);
    IEdToolView& view = IEdToolView::Get();
    const int current = view.GetCurrentMouseToolType();
    // Switches only between the two height tools. While some other tool is active, a press on a
    // radio button stores the settings but does not take the mouse away from that tool.
    if (current == CEdMouseTool::eHeightAdditive || current == CEdMouseTool::eHeightFixed) view.SetMouseTool(tool);
}

void CEdHeightToolSettings::OnSingleStepModeChanged(bool) {
    OnMouseToolChange(ToolOfId(m_pButtonGroup->checkedId()));
}

// Nothing to send: OnSetGlobalHeight reads the check box itself when it runs.
void CEdHeightToolSettings::OnIgnoreGroundModeChanged(bool) {}

void CEdHeightToolSettings::OnSetGlobalHeight() {
    CGdWorld* world = EdUndoRedoAccess::World();
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    if (!world || !view) return;
    const float delta = float(m_pRaiseWorldValue->value()) * 0.01f;
    const bool ignoreGround = m_pCheckBoxIgnoreGround->isChecked();
    auto undo = std::make_unique<CEdUndoRedoRaiseWorld>("Undo raise heightfield");
    // Taken before the pointer is moved into Finish, since RecreateWaters adds to the same entry
    // afterwards.
    CEdUndoRedoRaiseWorld& entry = *undo;
    CGdWorldGrid grid;
    world->GetGridAccess(grid);
    const CGeoHeightField& heights = world->GetHeightField();
    const uint32_t columns = heights.GetColumns();
    const uint32_t rows = heights.GetRows();
    CEdAreaSelection& area = view->GetAreaSelection();
    // No selection means the whole map.
    if (area.IsEmpty()) {
        for (uint32_t z = 0; z < rows; ++z)
            for (uint32_t x = 0; x < columns; ++x) entry.AddHeight(uint16_t(x), uint16_t(z), heights.GetSample(x, z), 0);
        // The grid applies the offset, the limits and the ground switch by itself; the loop above
        // only records the old heights of all cells.
        grid.OffsetHeights(delta, kMinHeight, kMaxHeight, ignoreGround);
    } else {
        const CEdBitGrid& cells = area.GetCells();
        // The selection and the height field can differ in size; the smaller extent keeps the
        // indices inside both.
        const uint32_t width = std::min<uint32_t>(cells.GetWidth(), columns);
        const uint32_t height = std::min<uint32_t>(cells.GetHeight(), rows);
        for (uint32_t z = 0; z < height; ++z)
            for (uint32_t x = 0; x < width; ++x) {
                if (!cells.GetBit(x, z)) continue;
                const float h = heights.GetSample(x, z);
                // Ground means a height of exactly 0. With a delta of 0.4, a cell at 0 stays as it
                // is and gets no undo record, while one at 0.1 becomes 0.5.
                if (ignoreGround && h == 0.0f) continue;
                entry.AddHeight(uint16_t(x), uint16_t(z), h, 0);
                grid.SetHeight(CMatVector2(float(x), float(z)), Raised(h, delta));
            }
    }
    // The entry stays alive in the undo list; the waters removed below join it.
    Finish(*world, grid, std::move(undo));
    RecreateWaters(entry);
    if (IVisGrass* grass = IVisGrass::Find()) grass->RefreshLayers();
}

// Deletes every water in the world and creates it again where it can still stand, whether or not
// it lies in the selected area. Waters that no longer fit go into the undo entry.
void CEdHeightToolSettings::RecreateWaters(CEdUndoRedoRaiseWorld& undo) {
    // Collected first, because the loop below deletes and creates waters, which must not happen
    // while the iterator is still walking over them.
    std::vector<CGdWater*> waters;
    CGdEntityIterator it(CGdEntity::CATEGORY_WATER);
    while (CGdEntity* entity = it.Next())
        if (auto* water = dynamic_cast<CGdWater*>(entity)) waters.push_back(water);
    CEdID& ids = CEdID::GetInstance();
    for (CGdWater* water : waters) {
        CEdUndoRedoRaiseWorld::SRemovedWater copy;
        copy.position = water->GetWorldPosition();
        copy.data = water->GetData();
        copy.type = water->GetFormatVersion();
        // Everything needed later, including the editor id, is read before the delete; the object
        // cannot be asked afterwards.
        copy.editorId = ids.FindEntity(water->GetRef());
        delete water;
        if (CGdWater::IsPlacable(CMatVector2(copy.position.x, copy.position.z), copy.data.Level, copy.type)) {
            CGdWater* created = CreateWater(copy.position, copy.data, uint8_t(copy.type));
            // The new water has its own reference, so the old editor id is pointed at it and keeps
            // its meaning.
            if (created && copy.editorId) ids.Set(copy.editorId, created->GetRef());
        } else {
            // The id is released in the registry but stays in the copy that the undo entry
            // receives.
            if (copy.editorId) ids.Remove(copy.editorId);
            undo.AddRemovedWater(copy);
            CEdPrompt::Warning(nullptr, QStringLiteral("Error"),
                               QStringLiteral("Water is not placeable! See logfile for details!"));
        }
    }
}

void CEdHeightToolSettings::OnScaleTerrain() {
    bool ok = false;
    float f = m_pScaleFactor->text().toFloat(&ok);
    if (!ok) f = 0.0f;
    // Text that is not a number becomes 0 and stops here, as do negative factors. A factor of 1
    // would change nothing and would only add an empty undo step.
    if (f == 1.0f || f <= 0.0f) return;
    CGdWorld* world = EdUndoRedoAccess::World();
    if (!world) return;
    auto undo = std::make_unique<CEdUndoRedoModifyTerrain>("Undo scale terrain");
    CGdWorldGrid grid;
    world->GetGridAccess(grid);
    const CGeoHeightField& heights = world->GetHeightField();
    for (uint32_t x = 0; x < heights.GetColumns(); ++x)
        for (uint32_t z = 0; z < heights.GetRows(); ++z) {
            const float h = heights.GetSample(x, z);
            undo->AddHeight(uint16_t(x), uint16_t(z), h, 0);
            // Scales from height 0: with factor 1.5 a cell at 10 becomes 15, and one at 0 stays at
            // 0.
            grid.SetHeight(CMatVector2(float(x), float(z)), h * f);
        }
    Finish(*world, grid, std::move(undo));
}
