#include "EdMouseToolWater.h"

#include <QMouseEvent>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <memory>

#include "BaseStreamException.h"
#include "EdCreateWater.h"
#include "EdEntityPreview.h"
#include "EdGameWidget.h"
#include "EdPlacement.h"
#include "EdPrompt.h"
#include "EdText.h"
#include "EdUndoRedoBlockbits.h"
#include "EdUndoRedoCombo.h"
#include "EdUndoRedoEntity.h"
#include "EdUndoRedoManager.h"
#include "EdUndoRedoModifyTerrain.h"
#include "GdIdAdministration.h"
#include "GdObject.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "MatVector2.h"
#include "ResMain.h"
#include "ResObject.h"
#include "SignalHandler.h"
#include "XmlDomDocument.h"

namespace {

// The version byte of a new water.
constexpr uint8_t kWaterVersion = 5;
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kDragPixels = 10.0f;
// No height below the ground can be stored; above, the definition's shape goes as it is.
constexpr float kHeightMin = 0.0f;

CGdWorld* WaterWorld() {
    return CGdIdAdministration::GetInstance().GetWorld();
}

// A cell coordinate computed from a grid point (cell × 1.4, then / 1.4) can come out a hair below the
// whole number in single precision (13 × 1.4 / 1.4 = 12.999999): truncated as it is, the waterfall's cell
// and all its offsets would move one cell back on about every ninth row and column.
constexpr float kCellTolerance = 1e-3f;

// The cell an offset (x, z) lands on from the centre (cx, cz) turned by the heading; false when it is not on
// the map (a negative coordinate would truncate onto row or column 0).
bool OffsetCell(const CGdWorld& world, float cx, float cz, float x, float z, float heading, uint16_t& cellX,
                uint16_t& cellZ) {
    const float c = std::cos(heading), s = std::sin(heading);
    const float fx = cx + x * c - z * s + kCellTolerance, fz = cz + x * s + z * c + kCellTolerance;
    if (!(fx >= 0.0f) || !(fz >= 0.0f) || fx >= float(world.GetWorldSizeX()) || fz >= float(world.GetWorldSizeY()))
        return false;
    cellX = uint16_t(fx);
    cellZ = uint16_t(fz);
    return true;
}

}  // namespace

// --- water ---

void CEdMouseToolWater::SetValue(const SToolValue& value) {
    CEdMouseToolEntity::SetValue(value);
    m_Value.water = value.water;
}

void CEdMouseToolWater::MouseMove(QMouseEvent*) {
    if (CEdGameWidget* view = CEdGameWidget::GetInstance()) view->GetMouseWorldPosition(m_X, m_Z);
}

void CEdMouseToolWater::MousePress(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) Place();
    if (event->button() == Qt::MiddleButton) m_MiddleButton = 1;
}

void CEdMouseToolWater::MouseRelease(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) m_MiddleButton = 0;
}

bool CEdMouseToolWater::Place() {
    if (!CGdWater::IsPlacable(CMatVector2(m_X, m_Z), m_Value.water.Level, kWaterVersion)) {
        CEdPrompt::Warning(nullptr, QStringLiteral("Message"),
                           QStringLiteral("Water is not placeable! see logfile for details!"),
                           QStringList{QStringLiteral("OK")});
        return false;
    }
    CGdWater* water = CreateWater(CMatVector3(m_X, 0.0f, m_Z), m_Value.water, kWaterVersion);
    EdPlacement::PushPlaced(*water, "Undo place water");
    return true;
}

// --- waterfall ---

CEdMouseToolWaterfall::CEdMouseToolWaterfall(const std::string& settingsPath) { LoadSettings(settingsPath); }

CEdMouseToolWaterfall::~CEdMouseToolWaterfall() = default;

bool CEdMouseToolWaterfall::LoadSettings(const std::string& path) {
    m_Waterfalls.clear();
    CXmlDomDocument document;
    try {
        document.Load(path);
    } catch (const CFsException&) {
        EdPlacement::ShowError(QStringLiteral("Unable to load\n") + EdPathText(path) +
                               QStringLiteral("\nNo waterfalls can be placed."));
        return false;
    }
    EdReadWaterfalls(document.FirstChildElement(), m_Waterfalls);
    return true;
}

const CEdMouseToolWaterfall::SWaterfall* CEdMouseToolWaterfall::GetDefinition() const {
    if (m_Value.isResource || m_Value.typeId == 0) return nullptr;
    const auto it = m_Waterfalls.find(CResMain::GetInstance().ObjectGet(m_Value.typeId).GetEditorName());
    return it == m_Waterfalls.end() ? nullptr : &it->second;
}

bool CEdMouseToolWaterfall::IsWaterfallObject(uint32_t typeId) const {
    if (m_Value.isResource) return false;
    return m_Waterfalls.count(CResMain::GetInstance().ObjectGet(typeId).GetEditorName()) != 0;
}

void CEdMouseToolWaterfall::SetValue(const SToolValue& value) {
    CEdMouseToolEntity::SetValue(value);
    m_Value.isResource = value.isResource;
    m_Value.category = value.category;
    m_Value.typeId = value.typeId;
    m_Value.angle = value.angle;
    m_Value.tag = value.tag;
    m_Heading = value.angle;
    if (m_Value.typeId != 0 && IsWaterfallObject(m_Value.typeId))
        LoadPreview(CResMain::GetInstance().ObjectGet(m_Value.typeId), false);
    else
        ReleasePreview();
}

void CEdMouseToolWaterfall::Rotate(float angle) { CEdMouseToolEntity::Rotate(eHeading, angle); }

void CEdMouseToolWaterfall::Update() {
    const int plus = EdPlacement::KeyState('+'), minus = EdPlacement::KeyState('-');
    if (plus && !m_PlusBefore)
        Rotate(kQuarterTurn);
    else if (minus && !m_MinusBefore)
        Rotate(-kQuarterTurn);
    m_PlusBefore = plus;
    m_MinusBefore = minus;
}

void CEdMouseToolWaterfall::MouseMove(QMouseEvent* event) {
    const float y = float(event->position().y());
    if (!m_HaveLastY) {
        m_HaveLastY = 1;
        m_LastY = y;
    }
    if (m_MiddleButton) {
        const float d = m_LastY - y;
        m_DragSum += std::fabs(d);
        if (m_DragSum > kDragPixels) {
            Rotate(d <= 0.0f ? -kQuarterTurn : kQuarterTurn);
            m_DragSum = 0.0f;
        }
    } else if (CEdGameWidget* view = CEdGameWidget::GetInstance()) {
        view->GetMousePosition(m_X, m_Z);
    }
    m_LastY = y;
}

void CEdMouseToolWaterfall::MousePress(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) Place();
    if (event->button() == Qt::MiddleButton) m_MiddleButton = 1;
}

void CEdMouseToolWaterfall::MouseRelease(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) m_MiddleButton = 0;
}

void CEdMouseToolWaterfall::Draw() {
    // Shown as it will stand: turned by the heading, at the definition's height above the terrain.
    if (const SWaterfall* waterfall = GetDefinition()) DrawPreview(m_X, m_Z, waterfall->height, nullptr, false);
}

bool CEdMouseToolWaterfall::Place() {
    if (m_Value.typeId == 0) return false;
    if (TagExists(m_Value.tag)) {
        EdPlacement::ShowError(QStringLiteral("Tag already exists!"));
        return false;
    }
    const SWaterfall* waterfall = GetDefinition();
    CGdWorld* world = WaterWorld();
    if (!waterfall || !world) {
        EdPlacement::ShowError(QStringLiteral("This is not a valid waterfall object!"));
        return false;
    }
    auto combo = std::make_unique<CEdUndoRedoCombo>("Undo place waterfall");
    const float heading = m_Heading;

    CGdObject* object = CreateObject(uint16_t(m_Value.typeId), CMatVector3(m_X, 0.0f, m_Z), heading);
    object->SetHeightDelta(waterfall->height);
    EdPlacement::AttachTag(*object, m_Value.tag);
    auto placed = std::make_unique<CEdUndoRedoEntity>("");
    placed->AddEntity(object, CEdUndoRedoEntity::ePlaced);
    combo->Add(placed.release());

    const float cx = m_X / CGdWorld::kCellSize, cz = m_Z / CGdWorld::kCellSize;
    // Only bits that change are recorded: undoing a recorded set clears the bit, which must not take away
    // water blocking the map had before.
    auto bits = std::make_unique<CEdUndoRedoBlockbits>("");
    for (const SEdWaterfall::SPoint2& offset : waterfall->blockbits) {
        uint16_t x = 0, z = 0;
        if (!OffsetCell(*world, cx, cz, offset.x, offset.z, heading, x, z)) continue;
        const CMatVector2 cell{float(x), float(z)};
        if (world->HasBlockBits(cell, CGdWorld::FLAG_WATER_BLOCK)) continue;
        bits->AddCell(cell.x, cell.y, CGdWorld::FLAG_WATER_BLOCK, 1);
        world->SetWorldFlags(cell, CGdWorld::FLAG_WATER_BLOCK);
    }
    combo->Add(bits.release());

    auto terrain = std::make_unique<CEdUndoRedoModifyTerrain>("");
    CGdWorldGrid grid;
    world->GetGridAccess(grid);
    const float ownX = std::trunc(cx + kCellTolerance), ownZ = std::trunc(cz + kCellTolerance);
    for (const SEdWaterfall::SPoint3& mod : waterfall->terrainMods) {
        // Read anew each time: a modification of the own cell moves the base of the later ones.
        const float base = world->GetTileHeight(ownX, ownZ);
        uint16_t x = 0, z = 0;
        if (!OffsetCell(*world, cx, cz, mod.x, mod.z, heading, x, z)) continue;
        terrain->AddHeight(x, z, world->GetTileHeight(float(x), float(z)), 1);
        grid.SetHeight(CMatVector2(float(x), float(z)), std::max(base + mod.height, kHeightMin));
    }
    world->Commit(grid);
    if (CEdGameWidget* view = CEdGameWidget::GetInstance()) view->SetAviaticMapOutdated(true);
    combo->Add(terrain.release());

    CEdUndoRedoManager::GetInstance().Push(combo.release());
    return true;
}
