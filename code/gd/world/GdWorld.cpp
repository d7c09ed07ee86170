/*
 * Holds the world's cell grids and height fields, reads and writes them as map or save-game
 * records, and answers height, blocking and bounds queries on them. Both ways of construction
 * check the size first, since the grids, fields, quad tree and path manager are built or checked
 * against it. A read then takes the grids in the order WriteGrids stores them, mends extents and
 * heights, and creates what the record does not hold, such as the water level. The entity quad
 * tree and the path manager are reached through process-wide access and are set up last, once the
 * merged block grid is filled.
 */
#include "GdWorld.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "BaseAssert.h"
#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdEntityPositioned.h"
#include "GdEntityQuadTree.h"
#include "GdGrass.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdReadReplacements.h"
#include "GdTarget.h"
#include "GdWaterRegistry.h"
#include "GeoHeightField.h"
#include "MatScalar.h"

namespace {
// A caller's size is its fault (std::invalid_argument); a file's is the file's (std::runtime_error, as every
// other reader error).
template <typename TError = std::invalid_argument>
void RequireValidSize(uint32_t width, uint32_t height, const char* what) {
    // For example 256 passes, while 0 and 300 do not. Width and height are tested separately, so a
    // world need not be square.
    auto valid = [](uint32_t n) {
        return n != 0 && n <= CGeoHeightField::kMaxSize && std::has_single_bit(n);
    };
    if (!valid(width) || !valid(height)) {
        throw TError(std::string("CGdWorld::CGdWorld: ") + what + " " + std::to_string(width) + " x " +
                     std::to_string(height) + " is no power of two up to 4096");
    }
}

// Grids, height fields and the registry are addressed with the world's size: one of another size would be
// read or written past its end.
void RequireWorldSize(uint32_t width, uint32_t height, uint16_t worldX, uint16_t worldY, const char* what) {
    if (width != worldX || height != worldY) {
        throw std::runtime_error(std::string("CGdWorld::CGdWorld: ") + what + " of " + std::to_string(width) +
                                 " x " + std::to_string(height) + " does not match the world's " +
                                 std::to_string(worldX) + " x " + std::to_string(worldY));
    }
}

// A file from elsewhere may hold any bit pattern in its heights: one that is not finite or lies beyond where
// any entity may stand would reach the terrain's normals and the integer conversions after them, so it
// becomes 0. The upper levels, read as stored, are rebuilt from level 0 when one was replaced, as a read of
// the mended samples would give them (the change counter stays as read), so the first save is already what
// every later open and save gives.
void KeepHeightsDefined(CGeoHeightField& field, const char* name, CGdReadReplacements& replaced) {
    float* samples = field.GetSamples();
    uint32_t count = 0, first = 0;
    float firstValue = 0.0f;
    for (uint32_t i = 0; i < field.GetSampleCount(); ++i) {
        // The test is written for the values to keep because a NaN fails every comparison: it does
        // not pass here and is replaced. Asking for "greater than the limit" instead would let it
        // through.
        if (std::fabs(samples[i]) <= CGdEntityPositioned::kPositionLimit) continue;
        // The first bad value is remembered before it is overwritten, as the report names it.
        if (count++ == 0) {
            first = i;
            firstValue = samples[i];
        }
        samples[i] = 0.0f;
    }
    if (count == 0) return;
    field.RebuildLevels();
    replaced.Note(std::string(name) + ": " + std::to_string(count) + " samples, sample " +
                  std::to_string(first) + ": " + CGdReadReplacements::ValueText(firstValue) + ", now 0");
}

// The product is formed in double and rounded once. KeepWorldExtents compares stored extents with
// this result for an exact match, so the extents given to a field must come from here too.
float Meters(uint16_t cells) {
    return float(double(cells) * double(CGdWorld::kCellSize));
}
}  // namespace

// --- construction ---

CGdWorld::CGdWorld(uint16_t width, uint16_t height) : CGdEntity(CATEGORY_WORLD, 0) {
    RequireValidSize(width, height, "size");
    m_WorldSizeX = width;
    m_WorldSizeY = height;
    m_WorldSizeXMeter = Meters(width);
    m_WorldSizeYMeter = Meters(height);
    m_BlockMerged = CGdBitGrid(width, height);
    m_Types = CGdByteGrid(width, height);
    m_WorldFlags = CGdByteGrid(width, height);
    m_HeightField = std::make_unique<CGeoHeightField>(width, height);
    m_AviaticHeightField = std::make_unique<CGeoHeightField>(width, height);
    m_WaterLevel = std::make_unique<CGeoHeightField>(width, height);
    GiveWorldExtents(*m_HeightField);
    GiveWorldExtents(*m_AviaticHeightField);
    GiveWorldExtents(*m_WaterLevel);
    SetDefaultTextures();
    m_Grass = std::make_unique<CGdGrass>(width, height);
    m_WaterRegistry = std::make_unique<CGdWaterRegistry>(width, height);
    SetupRasterizer();
    m_Rasterizer.SetFillRule(CGeoRasterizer::kFillTouchedCells);
    CreateIndexAndPathManager();
}

CGdWorld::CGdWorld(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdEntity(CATEGORY_WORLD, 0, in, mode, links) {
    // Set before the record is read: a record with fewer slots than the world has overwrites only
    // the first ones. With 20 stored slots, 20 to 31 keep their default names.
    SetDefaultTextures();
    if (mode == 1) {
        ReadMapRecord(in);
    } else {
        ReadSaveGameRecord(in, links);
    }
    FinishRead();
}

// Versions grow by appending parts: 12 brings the music fields, 13 the sounds and 14 the water
// registry. Whatever an older record lacks keeps the value the member already had, and the
// registry starts empty.
void CGdWorld::ReadMapRecord(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version < 11 || version > kMapVersion)
        throw std::runtime_error("CGdWorld::CGdWorld:: cant handle map-version");
    in >> m_WorldSizeX >> m_WorldSizeY;
    // Must come before the size is used, because the grids that follow are measured against it.
    RequireValidSize<std::runtime_error>(m_WorldSizeX, m_WorldSizeY, "size");
    // A map record holds no meter sizes, so they are derived here; a save game stores them.
    m_WorldSizeXMeter = Meters(m_WorldSizeX);
    m_WorldSizeYMeter = Meters(m_WorldSizeY);
    if (version >= 12) in >> m_MusicLoop >> m_MusicOpener >> m_MusicWaitForCutScene;
    if (version >= 13) {
        for (std::string& sound : m_LevelConfig.Sounds) in >> sound;
    }
    ReadTextureSlots(in);
    ReadGridsAndFields(in, version >= 14);
}

void CGdWorld::ReadSaveGameRecord(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links) {
    uint8_t version = 0;
    in >> version;
    if (version < 4 || version > kSaveVersion) {
        throw std::runtime_error("CGdWorld::CGdWorld:: cant handle savegame-version");
    }
    in >> m_MapFile >> m_WorldSizeX >> m_WorldSizeY;
    RequireValidSize<std::runtime_error>(m_WorldSizeX, m_WorldSizeY, "size");
    in >> m_WorldSizeXMeter >> m_WorldSizeYMeter >> m_MusicLoop >> m_MusicOpener >> m_MusicWaitForCutScene;
    ReadTextureSlots(in);
    // Save-game versions count apart from map versions: here the water registry arrives with 5, so
    // a version 4 record gets an empty one.
    ReadGridsAndFields(in, version >= 5);
    // Without `links` the world's own listeners are not restored.
    if (links) links->LoadSourceInfo(&m_WorldListeners, "CGdWorld::Constructor");
}

void CGdWorld::ReadTextureSlots(CBaseStreamInput& in) {
    uint8_t count = 0;
    in >> count;
    // The loop below writes straight into the fixed slot array, so a larger count has to stop
    // here.
    if (count > kTextureSlots) {
        throw std::runtime_error("CGdWorld::CGdWorld: " + std::to_string(count) +
                                 " texture slots, at most 32");
    }
    for (uint32_t i = 0; i < count; ++i) in >> m_Texture[i].Name >> m_Texture[i].Value;
}

// The order is the stored one and must stay that of WriteGrids. Each grid and height field is
// compared with the world's size as soon as it is read, so a mismatch is reported under its own
// name before the next part is parsed.
void CGdWorld::ReadGridsAndFields(CBaseStreamInput& in, bool withWaterRegistry) {
    const uint16_t x = m_WorldSizeX, y = m_WorldSizeY;
    m_BlockMerged = CGdBitGrid(in);
    RequireWorldSize(m_BlockMerged.GetWidth(), m_BlockMerged.GetHeight(), x, y, "BlockMerged");
    m_Types = CGdByteGrid(in);
    RequireWorldSize(m_Types.GetWidth(), m_Types.GetHeight(), x, y, "Types");
    m_WorldFlags = CGdByteGrid(in);
    RequireWorldSize(m_WorldFlags.GetWidth(), m_WorldFlags.GetHeight(), x, y, "WorldFlags");
    m_HeightField = std::make_unique<CGeoHeightField>(in);
    RequireWorldSize(m_HeightField->GetColumns(), m_HeightField->GetRows(), x, y, "HeightField");
    m_AviaticHeightField = std::make_unique<CGeoHeightField>(in);
    RequireWorldSize(m_AviaticHeightField->GetColumns(), m_AviaticHeightField->GetRows(), x, y,
                     "AviaticHeightField");
    // Both fields share one collector for each kind of repair, so extents and heights are each
    // reported once for the pair.
    CGdReadReplacements extents;
    KeepWorldExtents(*m_HeightField, "HeightField", extents);
    KeepWorldExtents(*m_AviaticHeightField, "AviaticHeightField", extents);
    extents.Report(".\\GdWorld.cpp", __LINE__, "CGdWorld::CGdWorld",
                   "height field extent other than the world's");
    CGdReadReplacements heights;
    KeepHeightsDefined(*m_HeightField, "HeightField", heights);
    KeepHeightsDefined(*m_AviaticHeightField, "AviaticHeightField", heights);
    heights.Report(".\\GdWorld.cpp", __LINE__, "CGdWorld::CGdWorld", "impossible height");
    m_Grass = std::make_unique<CGdGrass>(in);
    if (withWaterRegistry) {
        m_WaterRegistry = std::make_unique<CGdWaterRegistry>(in, x, y);
    } else {
        m_WaterRegistry = std::make_unique<CGdWaterRegistry>(x, y);
    }
}

void CGdWorld::FinishRead() {
    // The tree is process-wide and one left from an earlier world would have that world's size, so
    // it goes before the new one is created.
    CGdEntityQuadTree::DestroyInstance();
    SetupRasterizer();
    // The water level is not part of the record, so a read world begins with a new field.
    m_WaterLevel = std::make_unique<CGeoHeightField>(m_WorldSizeX, m_WorldSizeY);
    GiveWorldExtents(*m_WaterLevel);
    CreateIndexAndPathManager();
}

CMatMatrix44 CGdWorld::GetGroundProjection() const {
    // The world's x/z extent onto −1..1 of the rasterizer's clip space.
    CMatMatrix44 projection;
    for (auto& row : projection.m)
        for (float& value : row) value = 0.0f;
    // Vectors multiply from the left, with the translation in row 3: clip x = x × m[0][0] − 1 and
    // clip y = z × m[2][1] − 1. World x 0 lands on −1, half the world's width on 0 and the full
    // width on 1. Row 1 stays zero, so the height of a point has no influence.
    projection.m[0][0] = float(2.0 / (double(m_WorldSizeX) * kCellSize));
    projection.m[2][1] = float(2.0 / (double(m_WorldSizeY) * kCellSize));
    projection.m[3][0] = -1.0f;
    projection.m[3][1] = -1.0f;
    projection.m[3][3] = 1.0f;
    return projection;
}

void CGdWorld::SetupRasterizer() {
    // One viewport pixel per cell.
    const CMatMatrix44 projection = GetGroundProjection();
    m_Rasterizer.SetMatrix(1, projection);
    m_Rasterizer.SetViewport(0, 0, m_WorldSizeX, m_WorldSizeY);
}

// The path manager is handed m_BlockMerged, so that grid must already have its size and contents;
// both construction paths therefore call this last.
void CGdWorld::CreateIndexAndPathManager() {
    CGdEntityQuadTree::CreateInstance(m_WorldSizeX, m_WorldSizeY);
    IGdPathManager::Get().Create(m_WorldSizeX, m_WorldSizeY, m_BlockMerged);
}

void CGdWorld::GiveWorldExtents(CGeoHeightField& field) const {
    field.SetSize(Meters(m_WorldSizeX), Meters(m_WorldSizeY));
}

// A field spans the world: its cell size is the world's, and every caller turns world positions into cells
// with it. Any other extent (0, NaN, a tiny or a huge one) would stand entities on NaN or another sample's
// height and hand the terrain and the grass cells of no size, so a field read with another one gets the
// world's.
void CGdWorld::KeepWorldExtents(CGeoHeightField& field, const char* name,
                                CGdReadReplacements& replaced) const {
    const float x = Meters(m_WorldSizeX), z = Meters(m_WorldSizeY);
    float readX = field.GetSizeX(), readZ = field.GetSizeZ();
    // Bounds and replacement are the same value, so just the exact extent is kept. Both axes are
    // checked before the result is tested, so that each wrong one gets its own note. The corrected
    // values are only local; GiveWorldExtents below puts both axes right in the field.
    const bool keptX = replaced.KeepWithin((std::string(name) + " size x").c_str(), readX, x, x, x);
    const bool keptZ = replaced.KeepWithin((std::string(name) + " size z").c_str(), readZ, z, z, z);
    if (!keptX || !keptZ) GiveWorldExtents(field);
}

CGdWorld::~CGdWorld() {
    IGdPathManager::Get().Destroy();
}

// --- records ---

void CGdWorld::WriteGrids(CBaseStreamOutput& out) const {
    // This order is the file format. ReadGridsAndFields has to change with it, and a part added
    // here needs a new map and save-game version so that older records can still be told apart.
    m_BlockMerged.Save(out);
    m_Types.Save(out);
    m_WorldFlags.Save(out);
    m_HeightField->Write(out);
    m_AviaticHeightField->Write(out);
    m_Grass->Save(out);
    m_WaterRegistry->Save(out);
}

// Running the real writer keeps the count in step with the format. The water registry, for
// example, adds 4 + 4 + 2 × 65536 + 2 = 131082 bytes for a world of 256 × 256 cells.
uint64_t CGdWorld::GetSavedGridBytes() const {
    // Counts what WriteGrids writes; the bulk arrays go by in single writes, so this costs next to nothing.
    class CCounter : public CBaseStreamOutput {
    public:
        uint32_t Write(const void*, uint32_t length) override {
            m_Bytes += length;
            // Reports the full length as written, so the writers carry on as with a real stream.
            return length;
        }
        uint64_t m_Bytes = 0;
    } counter;
    WriteGrids(counter);
    return counter.m_Bytes;
}

void CGdWorld::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    // The base part goes first because the reading constructor lets CGdEntity read before the
    // world's own record.
    CGdEntity::Save(out, mode, links);
    if (mode == 1) {
        // Records are written in the current version whatever version was read. The map form
        // leaves out the map file name and the meter sizes, and it alone carries the sounds.
        out << kMapVersion << m_WorldSizeX << m_WorldSizeY << m_MusicLoop << m_MusicOpener
            << m_MusicWaitForCutScene;
        for (const std::string& sound : m_LevelConfig.Sounds) out << sound;
    } else {
        out << kSaveVersion << m_MapFile << m_WorldSizeX << m_WorldSizeY << m_WorldSizeXMeter
            << m_WorldSizeYMeter << m_MusicLoop << m_MusicOpener << m_MusicWaitForCutScene;
    }
    // The full set of slots is written, defaults included, so a record saved here does not depend
    // on the default names when it is read again.
    out << uint8_t(kTextureSlots);
    for (const STextureSlot& slot : m_Texture) out << slot.Name << slot.Value;
    WriteGrids(out);
    if (mode != 1 && links) m_WorldListeners.SaveLinks(*links, "CGdWorld::Save");
}

// The feeding order is part of the result and differs from WriteGrids. The water level is included
// although it is not saved, while the water registry and the sounds are left out.
void CGdWorld::Crc(CBaseStreamOutput& checksum) const {
    checksum << m_MapFile << m_WorldSizeX << m_WorldSizeY << m_WorldSizeXMeter << m_WorldSizeYMeter
             << m_MusicLoop << m_MusicOpener << m_MusicWaitForCutScene;
    m_HeightField->Write(checksum);
    m_AviaticHeightField->Write(checksum);
    m_WaterLevel->Write(checksum);
    m_Types.Save(checksum);
    m_BlockMerged.Save(checksum);
    m_WorldFlags.Save(checksum);
    m_Grass->Crc(checksum);
    for (const STextureSlot& slot : m_Texture) checksum << slot.Name << slot.Value;
}

void CGdWorld::DebugDump(CBaseStreamTextOutput& out) const {
    // One register runs on through the world's feed and the grids written after it.
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CGdWorld #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    out << "MapFile: " << m_MapFile << "\n";
    out << "WorldSizeX: " << unsigned(m_WorldSizeX) << "\n";
    out << "WorldSizeY: " << unsigned(m_WorldSizeY) << "\n";
    out << "WorldSizeXMeter: " << m_WorldSizeXMeter << "\n";
    out << "WorldSizeYMeter: " << m_WorldSizeYMeter << "\n";
    out << "MusicLoop: " << m_MusicLoop << "\n";
    out << "MusicOpener: " << m_MusicOpener << "\n";
    out << "MusicWaitForCutScene: " << int(m_MusicWaitForCutScene) << "\n";
    // The height field gets a register of its own, so its value stands alone. The CRC lines after
    // it continue `crc` and depend on everything fed before them: when two dumps are compared, a
    // difference in Types also changes BlockMerged and WorldFlags, and the first differing line
    // shows where to look.
    CBaseChecksum32 heights;
    m_HeightField->Write(heights);
    out << "# CGdWorld::HeightField #\n";
    out << "Crc: " << heights.GetRegister() << "\n";
    out << "ExtendU: " << m_HeightField->GetSizeX() << "\n";
    out << "ExtendV: " << m_HeightField->GetSizeZ() << "\n";
    out << "# \\CGdWorld::HeightField #\n";
    m_AviaticHeightField->Write(crc);
    out << "AviaticHeightFieldCRC: " << crc.GetRegister() << "\n";
    m_WaterLevel->Write(crc);
    out << "WaterLevelCRC: " << crc.GetRegister() << "\n";
    m_Types.Save(crc);
    out << "TypesCRC: " << crc.GetRegister() << "\n";
    m_BlockMerged.Save(crc);
    out << "BlockMergedCRC: " << crc.GetRegister() << "\n";
    m_WorldFlags.Save(crc);
    out << "WorldFlagsCRC: " << crc.GetRegister() << "\n";
    m_Grass->DebugDump(out);
    for (uint32_t i = 0; i < kTextureSlots; ++i) {
        out << "Texture: " << i << " / " << m_Texture[i].Name << " / " << m_Texture[i].Value << "\n";
    }
    out << "# \\CGdWorld #\n";
}

// Sets the reference and the position and leaves any other field of the target as the caller had
// it. The returned reference is the argument itself.
CGdTarget& CGdWorld::FillTarget(CGdTarget& target) const {
    target.Ref = GetRef();
    target.X = 0.0f;
    target.Y = 0.0f;
    return target;
}

// --- settings ---

CGeoAABox CGdWorld::GetWorldBox() const {
    // The vertical range is fixed at 0 to 1000 and does not follow the terrain's heights.
    return CGeoAABox(0.0f, 0.0f, 0.0f, m_HeightField->GetSizeX(), 1000.0f, m_HeightField->GetSizeZ());
}

const CGdWorld::STextureSlot& CGdWorld::GetTerrainTexture(uint32_t index) const {
    if (index >= kTextureSlots) {
        AssertFailed(".\\GdWorld.cpp", __LINE__, "CGdWorld::GetTerrainTexture");
        // The caller gets a reference in any case, so a bad index is reported and answered with
        // slot 0. SetTerrainTexture differs: it stores nothing and notifies nobody.
        index = 0;
    }
    return m_Texture[index];
}

void CGdWorld::SetTerrainTexture(uint32_t index, const STextureSlot& slot) {
    if (index >= kTextureSlots) {
        AssertFailed(".\\GdWorld.cpp", __LINE__, "CGdWorld::SetTerrainTexture");
        return;
    }
    m_Texture[index] = slot;
    // Sent after the slot is stored, so a listener that reads the texture back gets the new one.
    m_WorldListeners.Notify(
        [this, index](CGdWorldListener& listener) { listener.OnTextureChanged(this, index); });
}

void CGdWorld::SetDefaultTextures() {
    for (uint32_t i = 0; i < kTextureSlots; ++i) {
        char name[64];
        // Names count from 1: slot 0 gets the ending _01 and slot 31 gets _32.
        std::snprintf(name, sizeof name, "base/gfx/terrain/westguards/terrain_westguards_%02u", i + 1);
        m_Texture[i] = STextureSlot{name, 0};
    }
}

// A world listener sits in two lists, the entity's and the world's own. RemoveListener has to take
// it out of both, or one would keep a pointer to it.
void CGdWorld::AddListener(CGdWorldListener* listener, const char* description) {
    CGdEntity::AddListener(listener, description);
    m_WorldListeners.Add(listener, description);
}

void CGdWorld::RemoveListener(CGdWorldListener* listener) {
    CGdEntity::RemoveListener(listener);
    m_WorldListeners.Remove(listener);
}

// --- terrain queries ---

float CGdWorld::GetHeight(float x, float z) const {
    // Turns meters into cell units with the field's own cell size, which is why a field's extent
    // has to be the world's: a wrong one would pick the height of another place.
    return m_HeightField->GetHeight(float(double(x) * m_HeightField->GetInvCellSizeX()),
                                    float(double(z) * m_HeightField->GetInvCellSizeZ()));
}

float CGdWorld::GetTileHeight(float column, float row) const {
    if (m_HeightField->IsEmpty() || !std::isfinite(column) || !std::isfinite(row)) return 0.0f;
    // The remainder by 2^32 keeps even a huge value within int64_t, where the conversion is
    // defined; the cast to uint32_t then wraps negatives. 2.7 becomes 2, and −1.0 becomes
    // 4294967295. Infinities and NaN have no such remainder and are turned away above.
    const auto wrap = [](float v) { return uint32_t(int64_t(std::fmod(double(v), 4294967296.0))); };
    return m_HeightField->GetSample(wrap(column), wrap(row));
}

bool CGdWorld::HasBlockBits(const CMatVector2& point, uint32_t mask) const {
    // The point is in cells, not meters, with y as the row. A coordinate of −3 turns into
    // 4294967293 as unsigned, so the upper bound tests below catch negatives too.
    const uint32_t column = uint32_t(MatTruncToInt(point.x));
    const uint32_t row = uint32_t(MatTruncToInt(point.y));
    if (row >= m_WorldFlags.GetHeight()) {
        AssertFailedMsg(".\\TplArray2D.h", 58, "TplArray2D::GetData", "Array indices are out of range! Y: %u", row);
        return false;
    }
    // The column is tested as well: a negative x would read outside the row.
    if (column >= m_WorldFlags.GetWidth()) {
        AssertFailedMsg(".\\TplArray2D.h", 58, "TplArray2D::GetData", "Array indices are out of range! X:%u, Y:%u",
                        column, row);
        return false;
    }
    // The flags of a cell are one byte, so mask bits above the lowest eight never match.
    return (m_WorldFlags.Get(column, row) & mask & 0xFFu) != 0;
}

bool CGdWorld::IsCellBlocked(uint32_t column, uint32_t row) const {
    const uint8_t flags = m_WorldFlags.Get(column, row);
    // The flags decide first; without them the cell's type picks a texture slot, and a non-zero
    // Value there blocks. If slot 5 has Value 1, cells of type 5 are blocked.
    if (flags & (FLAG_DEEP_WATER | FLAG_BLOCK)) return true;
    // A type beyond the slots (from damaged data) names no texture, so it does not block.
    const uint8_t type = m_Types.Get(column, row);
    return type < kTextureSlots && m_Texture[type].Value != 0;
}

bool CGdWorld::IsInsideWorld(const CMatVector2& point) const {
    // The upper edge is excluded: a point exactly at the world's size would fall into a cell one
    // past the last. A NaN coordinate fails the comparisons and counts as outside.
    return point.x >= 0.0f && point.x < m_WorldSizeXMeter && point.y >= 0.0f && point.y < m_WorldSizeYMeter;
}

bool CGdWorld::IsInsideWorldMargin(float x, float z) const {
    // Keeps one cell free along each border. In a world 256 cells wide, x must lie from 1 up to
    // but not including 255 cells.
    return x >= kCellSize && z >= kCellSize && double(x) < double(m_WorldSizeXMeter) - kCellSize &&
           double(z) < double(m_WorldSizeYMeter) - kCellSize;
}

// The two corners may come in any order; the result has the smaller coordinates first.
SGdRect2D CGdWorld::MakeRect(const CMatVector2& a, const CMatVector2& b) {
    return SGdRect2D{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}
