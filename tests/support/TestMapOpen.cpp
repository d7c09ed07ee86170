/*
 * Explains every byte that changed when a map was opened and saved again, and returns text for
 * what the load's rules do not explain; an empty text means no such change was found.
 * MapOpenChanges parses both files, pairs their chunks, lists the fields and hands them to
 * CMapOpenCompare, which matches records by name and instance and judges fields one by one. The
 * world's grids and height fields are judged otherwise: CWorldReplay applies the load's changes to
 * the world as read, and WorldDifferences compares the result with the saved one. The replay needs
 * the building footprints that MapOpenBuildings takes from the live entities, so these must be
 * gathered while the opened map is still loaded. The reports of the open, passed along in the same
 * facts, serve as evidence that an out-of-range value was replaced.
 */
#include "TestMapOpen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "BaseMemoryStream.h"
#include "BaseStringConversion.h"
#include "FmtChunkFile.h"
#include "GdBuilding.h"
#include "GdBuildingFootprint.h"
#include "GdIdAdministration.h"
#include "GeoHeightField.h"
#include "ResModelList.h"
#include "TestMapFields.h"

// Gives an empty list when there is no administration. The order of the result matters:
// CWorldReplay levels the ground in this order, and where two buildings share a height sample the
// later one decides it.
std::vector<SMapOpenBuilding> MapOpenBuildings() {
    std::vector<SMapOpenBuilding> out;
    if (!CGdIdAdministration::HasInstance()) return out;
    CGdIdAdministration::EntityMap buildings;
    CGdIdAdministration::GetInstance().GetCategoryMap(buildings, CGdEntity::CATEGORY_BUILDING);
    for (const auto& [id, entity] : buildings) {
        const auto* building = dynamic_cast<const CGdBuilding*>(entity);
        if (!building) continue;
        CGdBuildingFootprint footprint(false);
        footprint.SetShape(building->GetModelList().GetCollisionShape());
        footprint.SetTransform(building->GetWorldPosition(), building->GetAngle().y);
        SMapOpenBuilding ground;
        // The flag chooses the ground that counts as the building's: the plain footprint with
        // FLAG_FLATTEN, else the footprint with its margin. The replay then works on the spans
        // alone.
        ground.bare = (building->GetFlags() & CGdBuilding::FLAG_FLATTEN) != 0;
        ground.spans = ground.bare ? footprint.GetFootprint() : footprint.GetFootprintMargin1();
        // The spans are relative to these offsets. Whoever walks them adds offsetZ to a row and
        // offsetX to a first column before scaling to another grid.
        ground.offsetX = footprint.GetOffsetX();
        ground.offsetZ = footprint.GetOffsetZ();
        out.push_back(std::move(ground));
    }
    return out;
}

namespace {

constexpr float kCellSize = 1.4f;
// Kept as a float constant instead of dividing by kCellSize, because the rounding of a product
// decides which cell a coordinate on a border falls in.
constexpr float kInverseCellSize = 0.71428573f;
constexpr double kLimit = 1e9;  // no position, height or level of a map lies beyond it
// Bits of one WorldFlags byte. A flood sets the first two and does not enter a cell that has the
// third.
constexpr uint8_t kWater = 0x1, kDeepWater = 0x2, kWaterBarrier = 0x8;

// --- fields ---

using FieldList = std::vector<SMapField>;

// The field's bytes as an unsigned number, the missing high bytes zero. Signed and float fields
// come out as bit patterns, so ranges must be tested on Value instead; a field longer than 8 bytes
// gives its first 8.
uint64_t Raw(const FmtCnkFile& file, const SMapField& f) {
    uint64_t bits = 0;
    std::memcpy(&bits, file.chunks[f.chunkIndex].payload.data() + f.at, std::min<uint32_t>(f.size, 8));
    return bits;
}

std::string Bytes(const FmtCnkFile& file, const SMapField& f) {
    return file.chunks[f.chunkIndex].payload.substr(f.at, f.size);
}

// A number field's value as the table's ranges take it.
double Value(const FmtCnkFile& file, const SMapField& f) {
    const uint64_t bits = Raw(file, f);
    switch (f.type) {
        case EMapFieldType::I8:
            // Raw fills up with zeros, so the sign has to be restored from the field's own width:
            // the byte 0xFF becomes -1 and not 255.
            return double(int8_t(bits));
        case EMapFieldType::I32:
            return double(int32_t(bits));
        case EMapFieldType::F32: {
            float value = 0.0f;
            const uint32_t word = uint32_t(bits);
            std::memcpy(&value, &word, 4);
            return value;
        }
        default:
            return double(bits);
    }
}

// For messages alone. A float is printed with six decimals, so two values whose bytes differ may
// read the same in a report.
std::string ValueText(const FmtCnkFile& file, const SMapField& f) {
    if (!f.IsNumber()) return std::to_string(f.size) + " bytes";
    const double value = Value(file, f);
    if (f.type == EMapFieldType::F32) return std::to_string(value);
    return std::to_string(int64_t(value));
}

// The records of a map, each with its fields in order.
struct SRecords {
    // Holds a record once, at the place where its first field appeared; this is the order in which
    // differences are listed and waters flood.
    std::vector<SMapRecord> order;
    // Indices into the field list given to RecordsOf, ascending, so the fields of a record keep
    // their file order.
    std::map<std::pair<std::string, int>, std::vector<size_t>> fields;
};

SRecords RecordsOf(const FieldList& fields) {
    SRecords out;
    for (size_t i = 0; i < fields.size(); ++i) {
        // The insertion succeeds for the first field of a record and finds the existing entry for
        // later ones, which keeps duplicates out of the order even if a record's fields are not
        // adjacent.
        auto [it, added] = out.fields.try_emplace({fields[i].record, fields[i].instance});
        if (added) out.order.push_back({fields[i].record, fields[i].instance});
        it->second.push_back(i);
    }
    return out;
}

// --- reports ---

// The name a reader's report gives a value, where it is not the member's.
std::string NoteName(const std::string& member) {
    if (member == "height delta") return "HeightDelta";
    if (member == "radius") return "Radius";
    if (member == "level") return "Level";
    if (member == "scale") return "Scale";
    // A zone's box: "box minimum x" is the report's "LocalBox min x".
    for (const auto& [field, note] : {std::pair{"box minimum ", "LocalBox min "}, {"box maximum ", "LocalBox max "}})
        if (member.rfind(field, 0) == 0) return note + member.substr(std::string(field).size());
    return member;
}

// Whether a report of the open named this value of the record: the report of its rule, naming the member and
// (for an entity) the record's category.
bool Reported(const SMapOpenFacts& facts, const SMapField& f, const std::string& category) {
    // A rule without an expected text cannot be recognised in a report, and searching for an empty
    // text would match any of them.
    if (f.rule.expect.empty()) return false;
    for (const std::string& report : facts.reports) {
        if (report.find(f.rule.expect) == std::string::npos) continue;
        if (report.find(NoteName(f.member) + ": ") == std::string::npos) continue;
        // A report that names no category is accepted for any entity. The character after the
        // number is part of the search, so category 1 is not found in "Category: 12 ".
        if (!category.empty() && report.find("Category: ") != std::string::npos &&
            report.find("Category: " + category + " ") == std::string::npos &&
            report.find("Category: " + category + ")") == std::string::npos)
            continue;
        return true;
    }
    return false;
}

// Whether a report of the open holds `what` and names `value` among its notes.
bool AnyReport(const SMapOpenFacts& facts, const std::string& what, const std::string& value) {
    // The value must open a note, directly after "(" or "/ ". Otherwise "HeightField: " would also
    // be found inside "AviaticHeightField: " and the wrong field would count as replaced.
    return std::any_of(facts.reports.begin(), facts.reports.end(), [&](const std::string& report) {
        return report.find(what) != std::string::npos && (report.find("(" + value) != std::string::npos ||
                                                          report.find("/ " + value) != std::string::npos);
    });
}

// --- the world ---

// A bit grid as saved: width, height, rows of 32-bit words.
struct SBits {
    uint32_t width = 0, height = 0;
    std::string words;
    // Takes signed 64-bit coordinates, so that cells left of or above the grid are refused before
    // they are narrowed to unsigned. Get and Set do not test the range and rely on this call.
    bool Contains(int64_t x, int64_t z) const { return x >= 0 && z >= 0 && x < width && z < height; }
    // Rows are padded to whole 32-bit words. With width 40 a row takes 2 words, so cell 37, 1 lies
    // in byte (1 * 2 + 1) * 4 + 0 = 12, at bit 37 % 8 = 5.
    size_t Byte(uint32_t x, uint32_t z) const {
        return (size_t(z) * ((width + 31) / 32) + x / 32) * 4 + (x % 32) / 8;
    }
    bool Get(uint32_t x, uint32_t z) const { return (uint8_t(words[Byte(x, z)]) >> (x % 8)) & 1; }
    void Set(uint32_t x, uint32_t z, bool on) {
        char& byte = words[Byte(x, z)];
        byte = char(on ? (uint8_t(byte) | (1u << (x % 8))) : (uint8_t(byte) & ~(1u << (x % 8))));
    }
};

// The parts of the world record a load changes by its rules.
struct SWorld {
    uint16_t cellsX = 0, cellsZ = 0;
    SBits blocked, stencil;
    uint32_t flagsWidth = 0, flagsHeight = 0;
    std::string flags;
    // The first two are read from the record and compared afterwards. The water level starts as a
    // new field, is filled by the floods and serves the flying heights; it is not compared itself.
    std::unique_ptr<CGeoHeightField> ground, flying, waterLevel;
    uint32_t registryWidth = 0, registryHeight = 0;
    std::string registry;  // 16-bit ids

    bool HasFlags(int64_t x, int64_t z) const {
        return x >= 0 && z >= 0 && x < flagsWidth && z < flagsHeight;
    }
    // Indexes without a test and returns a reference into the string, so HasFlags has to be asked
    // first for coordinates that may lie outside.
    uint8_t& Flags(uint32_t x, uint32_t z) {
        return reinterpret_cast<uint8_t&>(flags[size_t(z) * flagsWidth + x]);
    }
    uint16_t Registry(uint32_t x, uint32_t z) const {
        const size_t at = (size_t(z) * registryWidth + x) * 2;
        // The low byte comes first: the bytes 34 12 (hex) are id 0x1234. The casts to uint8_t keep
        // a char above 127 from spreading its sign into the other byte.
        return uint16_t(uint8_t(registry[at]) | uint8_t(registry[at + 1]) << 8);
    }
    void SetRegistry(uint32_t x, uint32_t z, uint16_t id) {
        const size_t at = (size_t(z) * registryWidth + x) * 2;
        registry[at] = char(id & 0xFF);
        registry[at + 1] = char(id >> 8);
    }
    // Multiplies in double and rounds once to float. The extents are later compared bit for bit,
    // so a product rounded differently would count as a change.
    float Meters(uint16_t cells) const { return float(double(cells) * double(kCellSize)); }
};

// The first field of the record with this level and member, or null. Both names are needed, since
// members such as "width" or "version" occur at several levels.
const SMapField* Find(const FieldList& fields, const std::vector<size_t>& record, const std::string& level,
                      const std::string& member) {
    for (size_t i : record)
        if (fields[i].level == level && fields[i].member == member) return &fields[i];
    return nullptr;
}

// The fields the world's replay stands for: the grids and fields a load changes, compared cell by cell.
bool Replayed(const SMapField& f) {
    // Record leaves these fields out of the comparison one by one, in both files, because
    // WorldDifferences judges them. A field added here without a counterpart there would go
    // unchecked.
    if (f.level == "CGdWorld grids") return f.member == "BlockMerged bits" || f.member == "WorldFlags cells";
    if (f.level == "HeightField" || f.level == "AviaticHeightField")
        return f.member.find("sample") != std::string::npos || f.member == "size x" || f.member == "size z" ||
               f.member.rfind("change counter", 0) == 0;
    if (f.level == "CGdGrass") return f.member == "stencil bits";
    if (f.level == "CGdWaterRegistry") return f.member == "cells";
    return false;
}

std::unique_ptr<CGeoHeightField> FieldAt(const FmtCnkFile& file, const SMapField* tag) {
    if (!tag) return nullptr;
    const std::string& payload = file.chunks[tag->chunkIndex].payload;
    // The stream runs from the field's tag to the end of the payload, as the field's own reader
    // finds where it ends. A reader that throws gives null, which makes WorldOf give up.
    CBaseMemoryStreamInput in(payload.data() + tag->at, uint32_t(payload.size() - tag->at), false);
    try {
        return std::make_unique<CGeoHeightField>(in);
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::optional<SWorld> WorldOf(const FmtCnkFile& file, const FieldList& fields,
                              const std::vector<size_t>& record) {
    SWorld w;
    auto find = [&](const char* level, const char* member) { return Find(fields, record, level, member); };
    // The record calls the second horizontal extent "size y"; here it is z, like the rows of the
    // grids.
    const SMapField *x = find("CGdWorld", "size x"), *z = find("CGdWorld", "size y");
    const SMapField *blockWidth = find("CGdWorld grids", "BlockMerged width"),
                    *block = find("CGdWorld grids", "BlockMerged bits");
    const SMapField *flagsWidth = find("CGdWorld grids", "WorldFlags width"),
                    *flags = find("CGdWorld grids", "WorldFlags cells");
    const SMapField *stencilWidth = find("CGdGrass", "stencil width"),
                    *stencil = find("CGdGrass", "stencil bits");
    const SMapField *registryWidth = find("CGdWaterRegistry", "width"),
                    *registry = find("CGdWaterRegistry", "cells");
    // Without one of these fields there is no world to replay. The caller then leaves the grids
    // uncompared instead of reporting a difference.
    if (!x || !z || !blockWidth || !block || !flagsWidth || !flags || !stencilWidth || !stencil ||
        !registryWidth || !registry)
        return std::nullopt;
    w.cellsX = uint16_t(Raw(file, *x));
    w.cellsZ = uint16_t(Raw(file, *z));
    auto bits = [&](const SMapField& width, const SMapField& words) {
        SBits out;
        out.width = uint32_t(Raw(file, width));
        // Derives the height's name from the width's by cutting the last five letters:
        // "BlockMerged width" gives "BlockMerged height". The result is dereferenced directly, so
        // the layout must list a height wherever it lists such a width.
        out.height = uint32_t(Value(file, *Find(fields, record, width.level,
                                                width.member.substr(0, width.member.size() - 5) + "height")));
        out.words = Bytes(file, words);
        return out;
    };
    w.blocked = bits(*blockWidth, *block);
    w.stencil = bits(*stencilWidth, *stencil);
    w.flagsWidth = uint32_t(Raw(file, *flagsWidth));
    w.flagsHeight = uint32_t(Raw(file, *find("CGdWorld grids", "WorldFlags height")));
    w.flags = Bytes(file, *flags);
    w.registryWidth = uint32_t(Raw(file, *registryWidth));
    w.registryHeight = uint32_t(Raw(file, *find("CGdWaterRegistry", "height")));
    w.registry = Bytes(file, *registry);
    w.ground = FieldAt(file, find("HeightField", "tag"));
    w.flying = FieldAt(file, find("AviaticHeightField", "tag"));
    // The flags take one byte a cell and the registry two, so a grid of 64 x 64 needs 4096 and
    // 8192 bytes. The accessors compute positions from width and height, so strings of another
    // length are refused here.
    if (!w.ground || !w.flying || w.ground->IsEmpty() || w.flying->IsEmpty() ||
        w.flags.size() != size_t(w.flagsWidth) * w.flagsHeight ||
        w.registry.size() != size_t(w.registryWidth) * w.registryHeight * 2)
        return std::nullopt;
    // Flood writes this field's samples and FlyingHeight reads them at cells flagged as water, so
    // cells no flood reached need no value.
    w.waterLevel = std::make_unique<CGeoHeightField>(w.cellsX, w.cellsZ);
    return w;
}

// A water as the load reads it.
struct SWater {
    float x = 0.0f, z = 0.0f, level = 0.0f;
    uint8_t version = 0;
    uint16_t id = 0;
    // The low seven bits are the version and the top bit is a mark of its own: 5 is not legacy,
    // 0x85 is. WatersAndWorld skips the replay for versions other than 5, so in a replay the top
    // bit alone decides.
    bool Legacy() const { return (version & 0x7F) < 3 || (version & 0x80) != 0; }
};

// Both limits are inclusive. A NaN fails both comparisons and so takes the fallback too.
float Within(float value, float fallback) {
    return value >= -kLimit && value <= kLimit ? value : fallback;
}

int64_t CeilToCell(double value) {
    // What does not fit becomes a huge negative number. As a position it lies outside any grid and
    // still leaves room to add a loop counter without overflow; as a count it makes the loop run
    // zero times.
    return std::isfinite(value) && std::fabs(value) < 2147483648.0 ? int64_t(std::ceil(value))
                                                                   : INT64_MIN / 2;
}

// Rounds towards zero. Values without a usable integer get a far negative cell, which HasFlags
// refuses, because converting them directly would be undefined.
int64_t Truncated(float value) {
    return std::isfinite(value) && std::fabs(value) < 2147483648.0f ? int64_t(value) : INT64_MIN / 2;
}

// What a load does to the world read, by the rules of its records, in load order: the grass cleared under
// each building as it is read, the area each water floods, then the ground levelled building by building
// (each to the average of its samples, unless those no later building holds are level already), each
// levelling recomputing the flying heights up to 10 cells around what it moved; the ground's upper levels are
// rebuilt by every commit (any building makes one).
class CWorldReplay {
public:
    CWorldReplay(SWorld& world, const std::vector<SWater>& waters, const SMapOpenFacts& facts)
        : w(world), m_Waters(waters), m_Facts(facts) {}

    // Changes the world passed in. The floods must come before the levelling: they are decided on
    // the ground heights as read, and the flying heights that levelling recomputes depend on the
    // water flags and levels the floods leave.
    void Run() {
        // What the world's reader replaced, where a report of the open named it.
        const std::pair<const char*, CGeoHeightField*> fields[] = {{"HeightField", w.ground.get()},
                                                                   {"AviaticHeightField", w.flying.get()}};
        for (const auto& [name, field] : fields) {
            // The report is the evidence that the reader replaced something. Without one the field
            // stays as read, so a replacement made silently shows up as a difference.
            if (AnyReport(m_Facts, "height field extent other than the world's replaced",
                          std::string(name) + " size"))
                field->SetSize(w.Meters(w.cellsX), w.Meters(w.cellsZ));
            if (AnyReport(m_Facts, "impossible height replaced", std::string(name) + ": ")) Define(*field);
        }
        for (const SMapOpenBuilding& building : m_Facts.buildings) ClearGrass(building);
        for (const SWater& water : m_Waters) Flood(water);
        Level();
        if (!m_Facts.buildings.empty()) w.ground->RebuildLevels();
    }

private:
    static void Define(CGeoHeightField& field) {
        float* samples = field.GetSamples();
        // The condition is negated so that NaN, for which every comparison is false, is replaced
        // by 0 as well.
        for (uint32_t i = 0; i < field.GetSampleCount(); ++i)
            if (!(std::fabs(samples[i]) <= kLimit)) samples[i] = 0.0f;
        // The upper levels were made from samples that may just have changed, so they are computed
        // anew after the last replacement.
        field.RebuildLevels();
    }

    // The world cells under a footprint's spans (cells of 0.7 units), as the world grids map a footprint.
    template <class F>
    static void ForEachCell(const SMapOpenBuilding& b, const F& visit) {
        // With footprint cells of 0.7 units the factor is 0.5, two fine cells to a world cell.
        // Start and count are rounded up separately: first 3 and count 5 at offset 0 give start 2
        // and count 3, the cells 2, 3 and 4.
        const float f = float(double(CGdBuildingFootprint::kCellSize) * kInverseCellSize);
        for (const SGeoSpan& span : b.spans) {
            const int64_t row = CeilToCell((double(float(b.offsetZ)) + span.row) * f);
            const int64_t first = CeilToCell((double(float(b.offsetX)) + span.first) * f);
            const int64_t count = CeilToCell(double(span.count) * f);
            for (int64_t i = 0; i < count; ++i) visit(first + i, row);
        }
    }

    void ClearGrass(const SMapOpenBuilding& b) {
        ForEachCell(b, [this](int64_t x, int64_t z) {
            // A footprint may reach over the edge of the map; the cells outside are passed over,
            // as Set would write beyond the row or the grid.
            if (w.stencil.Contains(x, z)) w.stencil.Set(uint32_t(x), uint32_t(z), false);
        });
    }

    float TileHeight(float column, float row) const {
        if (!std::isfinite(column) || !std::isfinite(row)) return 0.0f;
        // The remainder by 2^32 brings a large coordinate into the range of the integer
        // conversion, and a negative one wraps: -1 becomes 4294967295. The field wraps that index
        // once more to its own size.
        const auto wrap = [](float v) { return uint32_t(int64_t(std::fmod(double(v), 4294967296.0))); };
        return w.ground->GetSample(wrap(column), wrap(row));
    }

    // The cell that holds a coordinate: 10.0 gives floor(7.14) = 7. NaN and huge values give -1,
    // which lies outside, so such a flood ends at its first cell.
    static int64_t StartCell(float coordinate) {
        const double whole = std::floor(double(coordinate) * kInverseCellSize);
        return std::fabs(whole) < 0x1p62 ? int64_t(whole) : -1;
    }

    // Spreads breadth first from the water's position through side neighbours. A cell is tested
    // when it leaves the queue, not when it enters, so coordinates outside the world and cells
    // already handled may be queued.
    void Flood(const SWater& water) {
        const bool rejoin = water.id != 0;
        // A water with an id may already own cells in the saved grids. It has to walk through
        // those again, and this list marks the cells it has handled so that the walk ends; a water
        // without an id needs no list, as the water flag stops it.
        std::vector<bool> rejoined(rejoin ? w.flags.size() : 0, false);
        std::deque<std::pair<int64_t, int64_t>> queue{{StartCell(water.x), StartCell(water.z)}};
        while (!queue.empty()) {
            const auto [x, z] = queue.front();
            queue.pop_front();
            const float cx = float((double(x) + 0.5) * kCellSize), cz = float((double(z) + 0.5) * kCellSize);
            // Two bounds hold at once: the cell's centre must lie within the world's extent, and
            // the cell within the flags grid, whose size is stored separately and need not agree
            // with it.
            if (!(cx >= 0.0f && cx < w.Meters(w.cellsX) && cz >= 0.0f && cz < w.Meters(w.cellsZ)) ||
                !w.HasFlags(x, z))
                continue;
            uint8_t& flags = w.Flags(uint32_t(x), uint32_t(z));
            if (flags & kWaterBarrier) continue;
            const size_t index = size_t(z) * w.flagsWidth + size_t(x);
            // Existing water stops the flood unless this water owns the cell by the registry and
            // has not handled it yet. Without the exception a saved water would stop at its own
            // first cell; without the mark it would circle for ever.
            if ((flags & kWater) &&
                (!rejoin || rejoined[index] || w.Registry(uint32_t(x), uint32_t(z)) != water.id))
                continue;
            double h = TileHeight(float(x), float(z));
            // A legacy water tests the height at the cell's first corner alone. Others take the
            // lowest of the four corners, so they also flood a cell of which just one corner lies
            // under the level.
            if (!water.Legacy())
                h = std::min({float(h), TileHeight(float(x) + 1.0f, float(z)),
                              TileHeight(float(x), float(z) + 1.0f),
                              TileHeight(float(x) + 1.0f, float(z) + 1.0f)});
            if (!(h <= double(water.level))) continue;
            if (rejoin) rejoined[index] = true;
            // Deep means more than 0.5 under the level: at level 10 a height of 9.5 is shallow and
            // one of 9.25 is deep.
            const bool deep = !(double(water.level) - h <= 0.5);
            // The bits are added and none is cleared, so a cell read as deep stays deep even where
            // the depth found now is shallow.
            flags |= deep ? kWater | kDeepWater : kWater;
            static constexpr std::pair<int, int> kCorners[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
            // Neighbouring cells share corners, so where two waters touch, the one flooded later
            // sets the level of the shared samples. This is one reason why the waters must come in
            // load order.
            for (const auto& [dx, dz] : kCorners)
                w.waterLevel->SetSample(uint32_t(x + dx), uint32_t(z + dz), water.level);
            w.SetRegistry(uint32_t(x), uint32_t(z), water.id);
            // In effect a deep cell becomes blocked and a shallow one keeps its bit: for a shallow
            // cell that is blocked, setting the bit again changes nothing.
            if (w.blocked.Contains(x, z) && w.blocked.Get(uint32_t(x), uint32_t(z)) != deep)
                w.blocked.Set(uint32_t(x), uint32_t(z), true);
            queue.push_back({x - 1, z});
            queue.push_back({x + 1, z});
            queue.push_back({x, z - 1});
            queue.push_back({x, z + 1});
        }
    }

    struct SSample {
        int32_t x, z;
    };

    // The height samples under a building's ground: two fine cells to a sample, rounded up; none when all lie
    // off the field (it wraps its indices).
    std::vector<SSample> Samples(const SMapOpenBuilding& b) const {
        // Rounds up for negative values too: 5 gives 3 and -3 gives -1. The rows 3 and 4 both give
        // 2, so a sample can be in the list twice; the repeats stay and weigh double in the
        // average Level takes.
        auto half = [](int64_t value) { return int32_t(std::ceil(double(value) * 0.5)); };
        std::vector<SSample> samples;
        for (const SGeoSpan& span : b.spans) {
            const int32_t z = half(int64_t(span.row) + b.offsetZ), x0 = half(int64_t(span.first) + b.offsetX);
            for (int32_t j = 0; j < half(span.count); ++j) samples.push_back({x0 + j, z});
        }
        const uint32_t columns = w.ground->GetColumns(), rows = w.ground->GetRows();
        // One sample on the field is enough to keep the whole list, including those outside, which
        // then wrap to the opposite side as they do in the field.
        if (std::none_of(samples.begin(), samples.end(), [&](const SSample& s) {
                return s.x >= 0 && s.z >= 0 && uint32_t(s.x) < columns && uint32_t(s.z) < rows;
            }))
            samples.clear();
        return samples;
    }

    float Height(const SSample& s) const { return w.ground->GetSample(uint32_t(s.x), uint32_t(s.z)); }

    // The highest of the ground here and the surroundings within 10 cells, their rise weakened by
    // distance. It starts from the ground's own height, so the result does not fall below it.
    float FlyingHeight(float x, float z) const {
        const CGeoHeightField& ground = *w.ground;
        const float base = ground.GetHeight(x, z);
        float result = base;
        const float columnEnd = std::min(float(ground.GetColumns()) - 1.0f, float(double(x) + 10.0));
        const float rowEnd = std::min(float(ground.GetRows()) - 1.0f, float(double(z) + 10.0));
        for (float qz = std::max(0.0f, float(double(z) - 10.0)); qz <= rowEnd; qz += 1.0f) {
            for (float qx = std::max(0.0f, float(double(x) - 10.0)); qx <= columnEnd; qx += 1.0f) {
                const int64_t column = Truncated(qx), row = Truncated(qz);
                // Over a flooded cell the surface of the water counts instead of the ground
                // beneath it.
                const bool water =
                    w.HasFlags(column, row) && (w.Flags(uint32_t(column), uint32_t(row)) & kWater) != 0;
                const double h = water ? w.waterLevel->GetHeight(qx, qz) : ground.GetHeight(qx, qz);
                // The larger of the two axis distances, so points of equal weight form squares
                // around the centre, not circles.
                const double d = std::max(std::fabs(double(qz) - z), std::fabs(double(qx) - x));
                // The weight is 1 up to a distance of about 2.45 and falls by about 0.102 a cell,
                // to about 0.23 at 10. With a base of 5, a height of 15 at distance 5 has weight
                // 0.74 and asks for about 12.4.
                const double weight = std::clamp(1.25 - d * 0.20408162f * 0.5, 0.0, 1.0);
                result = std::max(result, float(base + weight * (h - base)));
            }
        }
        return result;
    }

    void SetGround(const std::vector<SSample>& area, float height) {
        int64_t x0 = 0, z0 = 0, x1 = 0, z1 = 0;
        bool any = false;
        for (const SSample& s : area) {
            // The whole area is set before any flying height is recomputed, because FlyingHeight
            // reads the ground of its neighbours and would otherwise mix old and new heights.
            w.ground->SetSample(uint32_t(s.x), uint32_t(s.z), height);
            const int64_t c = std::clamp<int64_t>(s.x, INT32_MIN / 2, INT32_MAX / 2);
            const int64_t r = std::clamp<int64_t>(s.z, INT32_MIN / 2, INT32_MAX / 2);
            // Keeps a rectangle whose upper ends are exclusive. Samples 4 to 6 give 4 and 7;
            // widened by 10 and cut at 0, the columns 0 to 16 are recomputed if the world is that
            // wide.
            x0 = any ? std::min(x0, c) : c, x1 = any ? std::max(x1, c + 1) : c + 1;
            z0 = any ? std::min(z0, r) : r, z1 = any ? std::max(z1, r + 1) : r + 1;
            any = true;
        }
        // The commit recomputes the flying heights around what it changed (the load is no editor's).
        const int64_t r0 = std::max<int64_t>(0, z0 - 10), r1 = std::min<int64_t>(w.cellsZ, z1 + 10);
        const int64_t c0 = std::max<int64_t>(0, x0 - 10), c1 = std::min<int64_t>(w.cellsX, x1 + 10);
        for (int64_t row = r0; row < r1; ++row)
            for (int64_t column = c0; column < c1; ++column)
                w.flying->SetSample(uint32_t(column), uint32_t(row), FlyingHeight(float(column), float(row)));
    }

    void Level() {
        const uint32_t columns = w.ground->GetColumns(), rows = w.ground->GetRows();
        // The place of a sample after wrapping, so that two samples outside and inside the field
        // that hit the same height get the same key. The masks wrap properly for columns and rows
        // that are powers of two.
        auto key = [columns, rows](const SSample& s) {
            return uint64_t(uint32_t(s.z) & (rows - 1)) * columns + (uint32_t(s.x) & (columns - 1));
        };
        std::vector<std::vector<SSample>> areas;
        for (const SMapOpenBuilding& building : m_Facts.buildings) areas.push_back(Samples(building));
        // The index of the last building that holds a sample. Going through the buildings in
        // order, a later one overwrites the entry of an earlier one.
        std::unordered_map<uint64_t, size_t> last;
        for (size_t i = 0; i < areas.size(); ++i)
            for (const SSample& s : areas[i]) last[key(s)] = i;
        for (size_t i = 0; i < areas.size(); ++i) {
            const SSample* first = nullptr;
            bool uneven = false;
            for (const SSample& s : areas[i]) {
                // Samples a later building will level anyway do not make this one level. If they
                // all belong to later buildings, none is compared and the building is skipped.
                if (last.at(key(s)) != i) continue;
                if (!first) first = &s;
                uneven = Height(s) != Height(*first);
                if (uneven) break;
            }
            if (!uneven) continue;
            // The average includes the samples shared with later buildings, in the order of the
            // spans, and the sum is rounded to float after each step. The saved heights are
            // compared bit for bit, so another order or a sum kept in double could fail on the
            // last bit.
            float sum = 0.0f;
            for (const SSample& s : areas[i]) sum = float(double(sum) + Height(s));
            SetGround(areas[i], float(double(sum) / uint32_t(areas[i].size())));
        }
    }

    // Held by reference and changed in place: after Run it is the expected world.
    SWorld& w;
    const std::vector<SWater>& m_Waters;
    const SMapOpenFacts& m_Facts;
};

// How the saved world differs from the one the replay expects.
std::string WorldDifferences(SWorld& expected, SWorld& saved) {
    // Turns an index into column and row: index 200 in a grid 64 wide is cell 8, 3.
    auto cell = [](const char* what, size_t index, uint32_t width) {
        return std::string(what) + " cell " + std::to_string(index % width) + ", " +
               std::to_string(index / width);
    };
    // Reports just the first difference found and returns. The grids come before the height fields
    // because a wrong water flag also leads to wrong flying heights, and the cause is of more use
    // than its consequences.
    if (expected.flags != saved.flags) {
        // Compares as far as both strings reach. If that part is equal, the difference lies in the
        // length, which the line after the loop reports.
        for (size_t i = 0; i < expected.flags.size() && i < saved.flags.size(); ++i)
            if (expected.flags[i] != saved.flags[i])
                return cell("WorldFlags", i, expected.flagsWidth) + ": " +
                       std::to_string(uint8_t(saved.flags[i])) + ", expected " +
                       std::to_string(uint8_t(expected.flags[i])) + "\n";
        return "WorldFlags of another size\n";
    }
    if (expected.registry != saved.registry) {
        // Steps by two bytes, one id at a time, so i / 2 is the index of the cell.
        for (size_t i = 0; i + 1 < expected.registry.size() && i + 1 < saved.registry.size(); i += 2)
            if (expected.registry.compare(i, 2, saved.registry, i, 2) != 0)
                return cell("water registry", i / 2, expected.registryWidth) + ": water " +
                       std::to_string(saved.Registry(uint32_t(i / 2 % saved.registryWidth),
                                                     uint32_t(i / 2 / saved.registryWidth))) +
                       ", expected " +
                       std::to_string(expected.Registry(uint32_t(i / 2 % expected.registryWidth),
                                                        uint32_t(i / 2 / expected.registryWidth))) +
                       "\n";
        return "water registry of another size\n";
    }
    for (const auto& [what, a, b] : {std::tuple{"BlockMerged", &expected.blocked, &saved.blocked},
                                     std::tuple{"grass stencil", &expected.stencil, &saved.stencil}}) {
        if (a->words == b->words) continue;
        if (a->width != b->width || a->height != b->height || a->words.size() != b->words.size())
            return std::string(what) + " of another size\n";
        // Looks at the cells within the width alone. If the words differ just in the padding bits
        // at the end of a row, no cell is found and the grids count as equal.
        for (uint32_t z = 0; z < a->height; ++z)
            for (uint32_t x = 0; x < a->width; ++x)
                if (a->Get(x, z) != b->Get(x, z))
                    return std::string(what) + " bit " + std::to_string(x) + ", " + std::to_string(z) + ": " +
                           std::to_string(b->Get(x, z)) + ", expected " + std::to_string(a->Get(x, z)) + "\n";
    }
    for (const auto& [what, a, b] :
         {std::tuple{"HeightField", expected.ground.get(), saved.ground.get()},
          std::tuple{"AviaticHeightField", expected.flying.get(), saved.flying.get()}}) {
        // Compares the first two numbers with the last two as bytes, so an extent that is the same
        // NaN on both sides is no difference.
        const float sizes[] = {a->GetSizeX(), a->GetSizeZ(), b->GetSizeX(), b->GetSizeZ()};
        if (std::memcmp(sizes, sizes + 2, 8) != 0)
            return std::string(what) + " extent " + std::to_string(b->GetSizeX()) + " x " +
                   std::to_string(b->GetSizeZ()) + ", expected " + std::to_string(a->GetSizeX()) + " x " +
                   std::to_string(a->GetSizeZ()) + "\n";
        if (a->GetSampleCount() != b->GetSampleCount()) return std::string(what) + " of another size\n";
        if (std::memcmp(a->GetSamples(), b->GetSamples(), size_t(a->GetSampleCount()) * 4) == 0) continue;
        for (uint32_t i = 0; i < a->GetSampleCount(); ++i) {
            if (std::memcmp(a->GetSamples() + i, b->GetSamples() + i, 4) == 0) continue;
            // The samples of the levels lie one after another, so the level is the last one whose
            // offset is not beyond the index. If level 1 starts at 65536, index 65540 is its
            // sample 4, 0.
            uint32_t level = 0;
            while (level + 1 < a->GetLevelCount() && a->GetLevelOffset(level + 1) <= i) ++level;
            const uint32_t at = i - a->GetLevelOffset(level), columns = a->GetLevelColumns(level);
            return std::string(what) + " level " + std::to_string(level) + " sample " +
                   std::to_string(at % columns) + ", " + std::to_string(at / columns) + ": " +
                   std::to_string(b->GetSamples()[i]) + ", expected " + std::to_string(a->GetSamples()[i]) +
                   "\n";
        }
    }
    return {};
}

// --- records ---

class CMapOpenCompare {
public:
    // Keeps references to the files, lists and facts, which have to outlive the object. The field
    // lists must come from exactly these files, since a field finds its bytes by chunk index and
    // offset.
    CMapOpenCompare(const FmtCnkFile& read, const FieldList& readFields, const FmtCnkFile& saved,
                    const FieldList& savedFields, const SMapOpenFacts& facts, bool complete)
        : m_Read(read),
          m_ReadFields(readFields),
          m_Saved(saved),
          m_SavedFields(savedFields),
          m_Facts(facts),
          m_Complete(complete) {}

    // The waters and the world are handled first because they need several records at once; their
    // text is kept aside and goes to the end. Records are matched by name and instance, and one
    // that exists on a single side is reported.
    std::string Run() {
        const SRecords a = RecordsOf(m_ReadFields), b = RecordsOf(m_SavedFields);
        WatersAndWorld(a, b);
        std::string out;
        for (const SMapRecord& record : a.order) {
            const auto saved = b.fields.find({record.record, record.instance});
            const std::string name = record.record + " #" + std::to_string(record.instance);
            if (saved == b.fields.end()) {
                out += name + " is not in the save\n";
                continue;
            }
            out += Record(name, a.fields.at({record.record, record.instance}), saved->second);
        }
        for (const SMapRecord& record : b.order)
            if (!a.fields.count({record.record, record.instance}))
                out += record.record + " #" + std::to_string(record.instance) + " was not read\n";
        return out + m_World;
    }

private:
    // The waters in load order and the world as the load leaves it, compared with the saved one.
    void WatersAndWorld(const SRecords& a, const SRecords& b) {
        // Without every water read the cells they flood are not known: the reopen holds the world's grids.
        std::vector<SWater> waters;
        bool known = m_Complete;
        for (const SMapRecord& record : a.order) {
            if (record.record != "CGdWater") continue;
            const std::vector<size_t>& fields = a.fields.at({record.record, record.instance});
            const SMapField *x = Find(m_ReadFields, fields, "CGdEntityPositioned", "WorldPosition x"),
                            *z = Find(m_ReadFields, fields, "CGdEntityPositioned", "WorldPosition z"),
                            *level = Find(m_ReadFields, fields, "CGdWater", "level"),
                            *version = Find(m_ReadFields, fields, "CGdWater", "version"),
                            *id = Find(m_ReadFields, fields, "CGdWater", "water id");
            if (!x || !z || !level || !version || !id) {
                // A water that cannot be read makes the flooded area unknown, so the comparison of
                // the world is given up for the whole map.
                known = false;
                continue;
            }
            SWater water;
            // The fallbacks make a water harmless: position -1000 starts at cell -715, outside the
            // world, and a level of -1e9 lies under any ordinary ground.
            water.x = Within(float(Value(m_Read, *x)), -1000.0f);
            water.z = Within(float(Value(m_Read, *z)), -1000.0f);
            water.level = Within(float(Value(m_Read, *level)), -1e9f);
            water.version = uint8_t(Raw(m_Read, *version));
            water.id = uint16_t(Raw(m_Read, *id));
            // Other versions store other fields: the records read are not these layouts'.
            known = known && (water.version & 0x7F) == 5;
            waters.push_back(water);
        }
        const auto read = a.fields.find({"CGdWorld", 0});
        const auto saved = b.fields.find({"CGdWorld", 0});
        // Gives up without a message, since an expected world made from incomplete data would
        // report differences that are none.
        if (!known || read == a.fields.end() || saved == b.fields.end()) return;
        std::optional<SWorld> expected = WorldOf(m_Read, m_ReadFields, read->second);
        std::optional<SWorld> written = WorldOf(m_Saved, m_SavedFields, saved->second);
        if (!expected || !written) return;
        CWorldReplay replay(*expected, waters, m_Facts);
        replay.Run();
        const std::string differences = WorldDifferences(*expected, *written);
        if (!differences.empty()) m_World = "the world chunk: " + differences;
    }

    // The levels of a record read in another version than the save writes (a version field's level and those
    // named after it): the save rewrites them, the reopen holds them. Null when the whole record is rewritten
    // (team records, whose older versions read colours and names by other rules, or versions of another
    // layout).
    std::optional<std::vector<std::string>> Rewritten(const FieldList& fa, const FieldList& fb) const {
        // The version fields of both sides are paired by position, so their number and keys must
        // agree. An empty result means that every version is the same and nothing is rewritten,
        // which the caller must tell apart from null.
        std::vector<const SMapField*> va, vb;
        // A version field: refused outside its listed values, or read as another layout (the clan AI's).
        auto version = [](const SMapField& f) {
            return f.rule.outside == EMapFieldAnswer::Version || !f.rule.values.empty();
        };
        for (const SMapField& f : fa)
            if (version(f)) va.push_back(&f);
        for (const SMapField& f : fb)
            if (version(f)) vb.push_back(&f);
        if (va.size() != vb.size()) return std::nullopt;
        std::vector<std::string> levels;
        for (size_t i = 0; i < va.size(); ++i) {
            if (va[i]->Key() != vb[i]->Key()) return std::nullopt;
            if (Raw(m_Read, *va[i]) == Raw(m_Saved, *vb[i])) continue;
            if (va[i]->record == "team setup" || va[i]->record == "team manager") return std::nullopt;
            // The caller uses the level as a prefix, so this one entry also covers the levels
            // whose names begin with it.
            levels.push_back(va[i]->level);
        }
        return levels;
    }

    // The team manager's teams as the load keeps them: by upper-cased name, the first of a name staying, ids
    // 1 to 3 in their fixed colours. The fields they stand for (and their count) leave `rest`.
    static std::map<std::string, std::string> Teams(const FmtCnkFile& file, const FieldList& fields,
                                                    std::vector<size_t>& rest) {
        std::map<std::string, std::string> teams;
        std::string name, value;
        uint64_t id = 0;
        // Stores the team collected so far. A team's fields end where the next name length begins,
        // so it is called there and once more after the loop; the first call finds no name and
        // stores nothing.
        auto close = [&] {
            if (!name.empty()) teams.emplace(name, value);
            name.clear(), value.clear();
        };
        std::vector<size_t> others;
        for (size_t i : rest) {
            const SMapField& f = fields[i];
            if (f.level != "CGdTeamManager" || f.member.rfind("team ", 0) != 0) {
                others.push_back(i);
                continue;
            }
            if (f.member == "team name length") close();
            // The leading "=" makes a team with an empty name differ from no team at all, which
            // close tells by the empty string.
            if (f.member == "team name") name = "=" + ToUpper(Bytes(file, f));
            if (f.member == "team id") id = Raw(file, f);
            // The colour of ids 1 to 3 is taken as 40 + id whatever was stored, so id 2 with any
            // colour becomes 42 on both sides and a corrected colour is no difference. This needs
            // the id to come before the colour in the record.
            if (f.member == "team id" || f.member == "team colour" || f.member == "team common sight")
                value +=
                    f.member + "=" +
                    std::to_string(f.member == "team colour" && id >= 1 && id <= 3 ? 40 + id : Raw(file, f)) +
                    " ";
        }
        close();
        rest = others;
        return teams;
    }

    // An entity's aspects its load makes: the bare types of the owner's own aspects (saved as the load made
    // them, after the carried ones), a loot aspect without entries (a save deletes it) and the count of them
    // all. The carried aspects stay, in order.
    static std::vector<bool> OwnAspects(const FmtCnkFile& file, const FieldList& f) {
        std::vector<bool> made(f.size(), false);
        for (size_t i = 0; i < f.size(); ++i) {
            if (f[i].level != "CGdEntity" || (f[i].member != "aspect count" && f[i].member != "aspect type"))
                continue;
            // An aspect with a body is recognised by the field after its type, which belongs to an
            // aspect's level or to an item slot. A bare type is followed by something else, and
            // the count has no such successor, so both are marked as made.
            const bool carried =
                f[i].member == "aspect type" && i + 1 < f.size() &&
                (f[i + 1].level.rfind("CGdAspect", 0) == 0 || f[i + 1].level == "CResItemSlot");
            made[i] = !carried;
            // An empty loot aspect goes as a whole: its type, the field after it and the count of
            // 0. Leaving one of them would shift every later field of this record against the
            // other file.
            if (carried && f[i + 1].level == "CGdAspectLoot" && i + 2 < f.size() &&
                f[i + 2].member == "entry count" && Raw(file, f[i + 2]) == 0)
                made[i] = made[i + 1] = made[i + 2] = true;
        }
        return made;
    }

    // One line for each unexplained difference. What the load makes anew is filtered out first,
    // then entries and teams that may change order are compared by key, and what remains is
    // compared pairwise in order.
    std::string Record(const std::string& name, const std::vector<size_t>& ia,
                       const std::vector<size_t>& ib) {
        FieldList fa, fb;
        for (size_t i : ia) fa.push_back(m_ReadFields[i]);
        for (size_t i : ib) fb.push_back(m_SavedFields[i]);
        const std::optional<std::vector<std::string>> rewritten = Rewritten(fa, fb);
        if (!rewritten) return {};
        // Left to the rules that make them anew: the levels read in another version, the entity's own
        // aspects, the world's replayed grids and fields, what a derived field makes with it (the minimap's
        // picture).
        std::vector<std::string> along;
        // Collected from the fields read but applied to both files, so that the two filtered lists
        // stay aligned.
        for (const SMapField& f : fa)
            if (f.rule.outside == EMapFieldAnswer::Derived)
                along.insert(along.end(), f.rule.alongside.begin(), f.rule.alongside.end());
        auto kept = [&](const FmtCnkFile& file, const FieldList& all) {
            // Found for each file separately, because the save may hold aspects that the input did
            // not.
            const std::vector<bool> own = OwnAspects(file, all);
            FieldList out;
            for (size_t i = 0; i < all.size(); ++i) {
                const SMapField& f = all[i];
                if (own[i] || (f.record == "CGdWorld" && Replayed(f)) ||
                    std::any_of(rewritten->begin(), rewritten->end(),
                                [&f](const std::string& level) { return f.level.rfind(level, 0) == 0; }) ||
                    std::any_of(along.begin(), along.end(),
                                [&f](const std::string& a) { return f.Key().rfind(a, 0) == 0; }))
                    continue;
                out.push_back(f);
            }
            return out;
        };
        const FieldList ka = kept(m_Read, fa), kb = kept(m_Saved, fb);
        std::vector<size_t> ra, rb;
        auto all = [](const SMapField&) { return true; };
        std::string out;
        // The two calls also fill ra and rb with the indices of the fields still to be compared in
        // order. Teams then takes its own fields out of them, so it must follow.
        if (MapKeptEntries(m_Read, ka, all, ra) != MapKeptEntries(m_Saved, kb, all, rb))
            out += name + ": the entries kept by key differ\n";
        if (Teams(m_Read, ka, ra) != Teams(m_Saved, kb, rb)) out += name + ": the teams differ\n";
        std::string category;
        for (const SMapField& f : fa)
            if (f.level == "CGdEntity" && f.member == "category") category = std::to_string(Raw(m_Read, f));
        for (size_t n = 0; n < std::max(ra.size(), rb.size()); ++n) {
            // The shorter list has ended after equal keys so far. One line with both counts is
            // enough, as there is no partner for the rest.
            if (n >= ra.size() || n >= rb.size()) {
                out += name + ": " + std::to_string(ra.size()) + " fields read, " +
                       std::to_string(rb.size()) + " saved\n";
                break;
            }
            const SMapField &x = ka[ra[n]], &y = kb[rb[n]];
            // Stops at the first pair that does not match, because everything after it would be
            // compared with the wrong partner. Texts and other byte fields may differ in size
            // here; Field then compares their contents.
            if (x.Key() != y.Key() || (x.size != y.size && x.IsNumber())) {
                out += name + ": read " + x.Where() + ", saved " + y.Where() + "\n";
                break;
            }
            const std::string why = Field(x, y, category, fa, fb);
            if (!why.empty()) out += x.Where() + ": " + why + "\n";
        }
        return out;
    }

    // Why the saved value of a field may not be what was read; "" when it may.
    std::string Field(const SMapField& x, const SMapField& y, const std::string& category,
                      const FieldList& readRecord, const FieldList& savedRecord) const {
        if (Bytes(m_Read, x) == Bytes(m_Saved, y)) return {};
        const SMapFieldRule& rule = x.rule;
        const std::string values = ValueText(m_Read, x) + " read, " + ValueText(m_Saved, y) + " saved";
        // The saved value of the last field before this one with that level and member.
        auto savedBefore = [&](const char* level, const std::string& member) {
            // NaN stands for a field that was not found. It equals nothing, so the checks built on
            // it fail and the change is reported instead of accepted.
            double value = std::numeric_limits<double>::quiet_NaN();
            for (const SMapField& f : savedRecord) {
                // Ends at the field being judged, so a value further on in the record cannot
                // explain it.
                if (f.chunkIndex == y.chunkIndex && f.at == y.at) break;
                if (f.level == level && f.member == member) value = Value(m_Saved, f);
            }
            return value;
        };
        auto readValue = [&](const char* member) {
            for (const SMapField& f : readRecord)
                if (f.level == x.level && f.member == member) return Value(m_Read, f);
            return std::numeric_limits<double>::quiet_NaN();
        };
        if (rule.outside == EMapFieldAnswer::Derived) return {};
        // A zone's box given in the first quadrant is centred on its place as it is read (x and z).
        const bool zone = x.level == "CGdEntityMusicZone" || x.level == "CGdEntityAtmoZone" ||
                          x.level == "CGdEntityScriptZone";
        // Needs shape kind 0 and both minimums at 0 or above. A missing field gives NaN, fails
        // these tests and leaves the box to the general rules; the y axis is not centred.
        if (zone && x.member.rfind("box m", 0) == 0 && x.member.back() != 'y' &&
            readValue("shape kind") == 0.0 && readValue("box minimum x") >= 0.0 &&
            readValue("box minimum z") >= 0.0) {
            const std::string axis = x.member.substr(x.member.size() - 1);
            const double centre =
                (readValue(("box minimum " + axis).c_str()) + readValue(("box maximum " + axis).c_str())) /
                2.0;
            // Moves the box by its centre: a box from 2 to 10 has its centre at 6 and must be
            // saved as -4 to 4. The result is rounded to float before it is compared, as the file
            // holds floats.
            const float expected = float(Value(m_Read, x) - centre), got = float(Value(m_Saved, y));
            return std::memcmp(&expected, &got, 4) == 0 || (std::isnan(expected) && std::isnan(got))
                       ? std::string()
                       : values + " (not centred)";
        }
        // A value outside its range is left to the last step, which asks for a report, even if the
        // rule also makes values. Taking the branch below first would accept the replacement
        // without evidence.
        const bool replaced = rule.outside == EMapFieldAnswer::Replaced && !rule.Holds(Value(m_Read, x));
        if (rule.made && !replaced) {
            // What the rule makes: a visual position is the position; an object's delta follows the ground
            // where the object would sink below height 0 (it stands at 0); a built-in team number's colour is
            // fixed.
            if (x.member.rfind("VisPosition ", 0) == 0)
                return Value(m_Saved, y) ==
                               savedBefore("CGdEntityPositioned", "WorldPosition " + x.member.substr(12))
                           ? std::string()
                           : values + " (not the position)";
            if (x.member == "height delta")
                return savedBefore("CGdEntityPositioned", "WorldPosition y") == 0.0
                           ? std::string()
                           : values + " (the object stands above 0)";
            if (x.level == "CLogTeam" && x.member == "colour") {
                const double number = savedBefore("CLogTeam", "number");
                return number >= 1 && number <= 3 && Value(m_Saved, y) == 40 + number
                           ? std::string()
                           : values + " (no fixed colour)";
            }
            // Other made values have no formula here, so any saved value is accepted.
            return {};
        }
        // Every commit of the ground a load makes (one for the grass under each building, one for each
        // levelling) places the entities of its rectangle again: those that stand on the ground take its
        // height.
        if (!m_Facts.buildings.empty() && x.level == "CGdEntityPositioned" &&
            (x.member == "WorldPosition y" || x.member == "VisPosition y"))
            return {};
        // A text or other byte field has no range, so a change that no step above explained is
        // reported.
        if (!x.IsNumber()) return values;
        const double read = Value(m_Read, x), saved = Value(m_Saved, y);
        switch (rule.outside) {
            case EMapFieldAnswer::Normalised:
                // Two things must hold: the value read was outside its range, and exactly 1 was
                // saved.
                return !rule.Holds(read) && saved == 1.0 ? std::string() : values + " (normalised to 1)";
            case EMapFieldAnswer::Replaced:
                // Three conditions in turn: the value read broke its range, a report of the open
                // names it, and the value put in its place keeps the range. The first one that
                // fails gives the reason in the message.
                if (rule.Holds(read)) return values + " (in its range)";
                if (!Reported(m_Facts, x, category)) return values + " without a report naming it";
                return rule.Holds(saved) ? std::string() : values + " (replaced outside its range)";
            default:
                return values;
        }
    }

    const FmtCnkFile& m_Read;
    const FieldList& m_ReadFields;
    const FmtCnkFile& m_Saved;
    const FieldList& m_SavedFields;
    const SMapOpenFacts& m_Facts;
    bool m_Complete = true;  // every chunk read is in the lists (the waters among them)
    // Filled by WatersAndWorld and appended by Run; empty when the world agrees or could not be
    // compared.
    std::string m_World;
};

// The saved chunks, each with the chunk the open read in its place (the first of its id and key, when of the
// version saved): both in the save's order, which is the load's.
void Pair(const FmtCnkFile& read, const FmtCnkFile& saved, FmtCnkFile& readPaired, FmtCnkFile& savedPaired) {
    readPaired.header = read.header;
    savedPaired.header = saved.header;
    for (const FmtCnkReadChunk& chunk : saved.chunks) {
        const auto first =
            std::find_if(read.chunks.begin(), read.chunks.end(),
                         [&](const FmtCnkReadChunk& c) { return c.id == chunk.id && c.key == chunk.key; });
        // A saved chunk without a partner of its version is left out on both sides. The two
        // results therefore have the same length, and the same index means the same chunk, which
        // MapOpenChanges relies on.
        if (first == read.chunks.end() || first->version != chunk.version) continue;
        readPaired.chunks.push_back(*first);
        savedPaired.chunks.push_back(chunk);
    }
}

}  // namespace

std::string MapOpenChanges(const std::string& input, const std::string& saved, const SMapOpenFacts& facts) {
    FmtCnkFile read, written;
    try {
        read = FmtCnkReadFile(input);
    } catch (const std::exception&) {
        // An input that cannot be parsed offers nothing to compare with, so no change is claimed.
        // A save that cannot be parsed is a failure and is reported as one.
        return {};
    }
    try {
        written = FmtCnkReadFile(saved);
    } catch (const std::exception& e) {
        return std::string("the save is no chunk file: ") + e.what() + "\n";
    }
    FmtCnkFile a, b;
    Pair(read, written, a, b);
    FieldList fa, fb;
    bool complete = true;
    try {
        fa = MapFields(a);
        fb = MapFields(b);
    } catch (const std::exception&) {
        // Some chunk holds what these layouts do not describe (another version's records, a clan
        // configuration kept as read): compare the chunks they describe on both sides.
        FmtCnkFile describedA{a.header, {}}, describedB{b.header, {}};
        for (size_t i = 0; i < a.chunks.size(); ++i) {
            try {
                // The lists are thrown away; the calls just show whether a chunk can be described.
                // Each chunk stands alone in a file with the original header, so one that fails
                // does not hide the others.
                MapFields(FmtCnkFile{a.header, {a.chunks[i]}});
                MapFields(FmtCnkFile{b.header, {b.chunks[i]}});
            } catch (const std::exception&) {
                // An entity chunk may hold waters, whose floods the world's compare needs.
                const uint16_t id = a.chunks[i].id;
                // Leaving out such a chunk lets the records be compared as usual but turns off the
                // comparison of the world, since a water might be missing from the replay.
                if (id >= 1000 && id <= 1024 && id != 1014 && id != 1019) complete = false;
                continue;
            }
            // Added to both sides together, after both descriptions succeeded, so the chunks stay
            // paired by index.
            describedA.chunks.push_back(a.chunks[i]);
            describedB.chunks.push_back(b.chunks[i]);
        }
        a = std::move(describedA);
        b = std::move(describedB);
        // Listed again from the reduced files, because a field holds the index of its chunk and
        // the indices moved when chunks were left out.
        fa = MapFields(a);
        fb = MapFields(b);
    }
    return CMapOpenCompare(a, fa, b, fb, facts, complete).Run();
}
