// The compare the map_open fuzz target holds every input to: the first save of an opened map holds what was
// read, but for what a report of the open named and what the records' own rules make anew (MapOpenChanges).
// Changes planted into the sample map's first save, of each kind an open could make without a word, are
// found; the sample map and maps whose ground the load levels are not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "FmtChunkFile.h"
#include "LogTriggerBase.h"
#include "LogTypeEditor.h"
#include "SampleTestKit.h"
#include "TestMapChunks.h"
#include "TestMapFields.h"
#include "TestMapOpen.h"

namespace {

// A map opened as the editor opens it and saved at once, with what the open made that the save does not show.
struct SComparedOpen {
    std::string saved;
    SMapOpenFacts facts;
};

SComparedOpen OpenForCompare(const std::string& bytes, TestMessageBoxRecorder& boxes) {
    SComparedOpen out;
    boxes.Clear();
    CLogTriggerEditor trigger(10.0f);
    CCnkFileInput reader(
        std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), false), "compare.map");
    CLogTypeEditorLoadMap map(&trigger, &reader, nullptr);
    out.facts.reports = Reports(boxes);
    out.facts.buildings = MapOpenBuildings();
    CBaseMemoryStreamOutput written;
    {
        CCnkFileOutput writer(&written, 1, 1, true);
        map.SaveMap(writer, 1);
    }
    out.saved.assign(reinterpret_cast<const char*>(written.GetData()), written.GetSize());
    boxes.Clear();
    return out;
}

const SMapField& FieldOf(const std::vector<SMapField>& fields, const std::string& record, int instance,
                         const std::string& level, const std::string& member) {
    for (const SMapField& f : fields)
        if (f.record == record && f.instance == instance && f.level == level && f.member == member) return f;
    throw std::runtime_error("no field " + record + " #" + std::to_string(instance) + " / " + level + " / " +
                             member);
}

char* At(FmtCnkFile& file, const SMapField& f, size_t offset = 0) {
    return file.chunks[f.chunkIndex].payload.data() + f.at + offset;
}

float FloatAt(FmtCnkFile& file, const SMapField& f, size_t offset = 0) {
    float value = 0.0f;
    std::memcpy(&value, At(file, f, offset), 4);
    return value;
}

void SetFloat(FmtCnkFile& file, const SMapField& f, size_t offset, float value) {
    std::memcpy(At(file, f, offset), &value, 4);
}

// The offset of the first byte of the field's bytes (from `from` on) that `take` accepts; the field's size
// when none does.
size_t FirstByte(FmtCnkFile& file, const SMapField& f, const std::function<bool(uint8_t)>& take,
                 size_t from = 0, size_t step = 1) {
    for (size_t at = from; at < f.size; at += step)
        if (take(uint8_t(*At(file, f, at)))) return at;
    return f.size;
}

// The level-0 ground sample (column, row) of the world under a place.
struct SCell {
    uint32_t column, row;
};
SCell CellUnder(FmtCnkFile& file, const std::vector<SMapField>& fields, const std::string& record,
                int instance) {
    const float x =
        FloatAt(file, FieldOf(fields, record, instance, "CGdEntityPositioned", "WorldPosition x"));
    const float z =
        FloatAt(file, FieldOf(fields, record, instance, "CGdEntityPositioned", "WorldPosition z"));
    return SCell{uint32_t(x * 0.71428573f), uint32_t(z * 0.71428573f)};
}

// Where a level-0 sample of a height field lies after the field's "level 0 samples before".
size_t SampleOffset(uint32_t width, const SCell& cell) {
    return (size_t(cell.row) * width + cell.column) * 4;
}

class MapOpenCompareTest : public SampleMapOpenTest {
protected:
    // The sample map with the ground under its buildings (the samples within 8 of each one's place) a
    // chequerboard of +1e9 and -1e9, heights a map may hold: the load levels each building's ground to the
    // average of its samples.
    std::string Chequered() {
        FmtCnkFile file = FmtCnkReadFile(ReadFs(sample::kMap));
        const std::vector<SMapField> fields = MapFields(file);
        const SMapField& ground = FieldOf(fields, "CGdWorld", 0, "HeightField", "level 0 samples before");
        for (int building = 0;; ++building) {
            SCell centre{};
            try {
                centre = CellUnder(file, fields, "CGdBuilding", building);
            } catch (const std::runtime_error&) {
                EXPECT_GT(building, 1);
                break;
            }
            for (uint32_t row = centre.row - 8; row <= centre.row + 8; ++row)
                for (uint32_t column = centre.column - 8; column <= centre.column + 8; ++column)
                    SetFloat(file, ground, SampleOffset(sample::kMapSize, {column, row}),
                             (column + row) % 2 ? 1e9f : -1e9f);
        }
        return TestMapFileBytes(file);
    }
};

}  // namespace

// Each kind of change an open could make without a word, planted into the sample map's first save: found,
// named. (The target's earlier compare looked at the world chunk alone, passed over ground, flying heights
// and grass in a map with a building and cells that lost their water or block bit, and over everything once
// the open had reported anything.)
TEST_F(MapOpenCompareTest, EveryKindOfChangePlantedIntoTheFirstSaveIsFound) {
    const std::string input = ReadFs(sample::kMap);
    const SComparedOpen open = OpenForCompare(input, boxes);
    ASSERT_EQ(open.facts.reports, std::vector<std::string>{});
    ASSERT_GE(open.facts.buildings.size(), 3u);
    EXPECT_EQ(MapOpenChanges(input, open.saved, open.facts), "");

    using Plant = std::function<void(FmtCnkFile&, const std::vector<SMapField>&)>;
    auto world = [](const char* level, const char* member) {
        return [level, member](const std::vector<SMapField>& fields) -> const SMapField& {
            return FieldOf(fields, "CGdWorld", 0, level, member);
        };
    };
    auto add = [](const std::string& record, int instance, const char* level, const char* member,
                  uint8_t by) {
        return [=](FmtCnkFile& file, const std::vector<SMapField>& fields) {
            *At(file, FieldOf(fields, record, instance, level, member)) += char(by);
        };
    };
    const auto blocked = world("CGdWorld grids", "BlockMerged bits");
    const auto flags = world("CGdWorld grids", "WorldFlags cells");
    const auto ground = world("HeightField", "level 0 samples before");
    const auto upper = world("HeightField", "upper level samples before");
    const auto flying = world("AviaticHeightField", "level 0 samples before");
    const auto stencil = world("CGdGrass", "stencil bits");
    const auto registry = world("CGdWaterRegistry", "cells");
    // The lowest bit of the first byte with one set cleared; the first float moved.
    auto clearFirstBit = [](auto field) -> Plant {
        return [field](FmtCnkFile& f, const std::vector<SMapField>& fields) {
            const size_t at = FirstByte(f, field(fields), [](uint8_t b) { return b != 0; });
            ASSERT_LT(at, field(fields).size);
            char& byte = *At(f, field(fields), at);
            byte = char(uint8_t(byte) & (uint8_t(byte) - 1));
        };
    };
    auto nudge = [](auto field, float by) -> Plant {
        return [field, by](FmtCnkFile& f, const std::vector<SMapField>& fields) {
            SetFloat(f, field(fields), 0, FloatAt(f, field(fields)) + by);
        };
    };
    const struct {
        const char* name;
        Plant plant;
        const char* finding;
    } cases[] = {
        {"a cleared block bit", clearFirstBit(blocked), "BlockMerged bit"},
        {"a cell that lost its water",
         [&](FmtCnkFile& f, const std::vector<SMapField>& fields) {
             const size_t at = FirstByte(f, flags(fields), [](uint8_t b) { return (b & 1) != 0; });
             ASSERT_LT(at, flags(fields).size);
             *At(f, flags(fields), at) &= char(~3);
         },
         "WorldFlags cell"},
        {"a cell that lost its water id",
         [&](FmtCnkFile& f, const std::vector<SMapField>& fields) {
             const size_t at = FirstByte(f, registry(fields), [](uint8_t b) { return b != 0; });
             ASSERT_LT(at, registry(fields).size);
             *At(f, registry(fields), at) = 0;
         },
         "water registry cell"},
        {"a moved height far from the buildings", nudge(ground, 1.0f), "HeightField level 0 sample 0, 0"},
        {"a moved height under a building",
         [&](FmtCnkFile& f, const std::vector<SMapField>& fields) {
             const size_t at = SampleOffset(sample::kMapSize, CellUnder(f, fields, "CGdBuilding", 0));
             SetFloat(f, ground(fields), at, FloatAt(f, ground(fields), at) + 0.5f);
         },
         "HeightField level 0 sample"},
        {"a moved upper level of the ground", nudge(upper, 1.0f), "HeightField level 1 sample 0, 0"},
        {"a moved flying height", nudge(flying, 1.0f), "AviaticHeightField level 0 sample 0, 0"},
        {"grass cut", clearFirstBit(stencil), "grass stencil bit"},
        {"grass grown under a building",
         [&](FmtCnkFile& f, const std::vector<SMapField>& fields) {
             const SCell cell = CellUnder(f, fields, "CGdBuilding", 1);
             const size_t at = (size_t(cell.row) * ((sample::kMapSize + 31) / 32) + cell.column / 32) * 4 +
                               (cell.column % 32) / 8;
             ASSERT_EQ((uint8_t(*At(f, stencil(fields), at)) >> (cell.column % 8)) & 1, 0);
             *At(f, stencil(fields), at) |= char(1u << (cell.column % 8));
         },
         "grass stencil bit"},
        {"a figure's level", add("CGdFigure", 0, "CGdFigure", "level", 1),
         "CGdFigure #0 / CGdFigure / level"},
        {"a player's colour", add("team setup", 0, "CLogTeamPlayer", "colour", 1), "CLogTeamPlayer / colour"},
        {"a relation of two teams", add("team setup", 0, "CGdTeamManager", "relation", 1),
         "team setup #0: the entries kept by key differ"},
        {"a co-op level of the map information",
         add("map information", 0, "CLogMapInfo", "co-op maximum level", 1),
         "CLogMapInfo / co-op maximum level"},
        {"a clan's AI parameter", add("clan AI configuration", 1, "CAiClanConfig", "parameter value", 1),
         "clan AI configuration #1: the entries kept by key differ"},
        {"an object's height delta",
         [&](FmtCnkFile& f, const std::vector<SMapField>& fields) {
             const SMapField& delta = FieldOf(fields, "CGdObject", 0, "CGdObject", "height delta");
             SetFloat(f, delta, 0, FloatAt(f, delta) + 0.25f);
         },
         "CGdObject / height delta"},
        {"a zone's radius",
         [&](FmtCnkFile& f, const std::vector<SMapField>& fields) {
             const SMapField& radius =
                 FieldOf(fields, "CGdEntityScriptZone", 0, "CGdEntityScriptZone", "radius");
             SetFloat(f, radius, 0, FloatAt(f, radius) + 1.0f);
         },
         "CGdEntityScriptZone / radius"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FmtCnkFile planted = FmtCnkReadFile(open.saved);
        c.plant(planted, MapFields(planted));
        const std::string found = MapOpenChanges(input, TestMapFileBytes(planted), open.facts);
        EXPECT_NE(found.find(c.finding), std::string::npos) << found;
    }
}

// A value the open reported is passed over where the report named it, and only there: the same change without
// the report, or a change in another record beside it, is found.
TEST_F(MapOpenCompareTest, OnlyTheValuesAReportNamedMayChange) {
    FmtCnkFile hostile = FmtCnkReadFile(ReadFs(sample::kMap));
    const std::vector<SMapField> fields = MapFields(hostile);
    SetFloat(hostile, FieldOf(fields, "CGdFigure", 0, "CGdEntityPositioned", "WorldPosition x"), 0,
             std::numeric_limits<float>::quiet_NaN());
    const std::string input = TestMapFileBytes(hostile);
    const SComparedOpen open = OpenForCompare(input, boxes);
    ASSERT_EQ(open.facts.reports.size(), 1u);
    EXPECT_EQ(MapOpenChanges(input, open.saved, open.facts), "");

    SMapOpenFacts unreported = open.facts;
    unreported.reports.clear();
    EXPECT_NE(MapOpenChanges(input, open.saved, unreported)
                  .find("WorldPosition x: nan read, -1000.000000 saved "
                        "without a report naming it"),
              std::string::npos);

    FmtCnkFile planted = FmtCnkReadFile(open.saved);
    const std::vector<SMapField> saved = MapFields(planted);
    *At(planted, FieldOf(saved, "CGdFigure", 1, "CGdFigure", "level")) += 1;
    SetFloat(planted, FieldOf(saved, "CGdFigure", 1, "CGdEntityPositioned", "WorldPosition z"), 0, 1.0f);
    const std::string found = MapOpenChanges(input, TestMapFileBytes(planted), open.facts);
    EXPECT_NE(found.find("CGdFigure #1 / CGdFigure / level"), std::string::npos) << found;
    EXPECT_NE(found.find("CGdFigure #1 / CGdEntityPositioned / WorldPosition z"), std::string::npos) << found;
}

// The load levels the chequered ground under each building to the average of its samples (a building whose
// own samples are level already keeps them) and recomputes the flying heights around what moved: the compare
// computes the same ground, height by height, and finds a levelled sample moved by a hair.
TEST_F(MapOpenCompareTest, TheGroundALoadLevelsIsTheOneItsRuleGives) {
    const std::string input = Chequered();
    const SComparedOpen open = OpenForCompare(input, boxes);
    ASSERT_EQ(open.facts.reports, std::vector<std::string>{});
    EXPECT_EQ(MapOpenChanges(input, open.saved, open.facts), "");

    FmtCnkFile planted = FmtCnkReadFile(open.saved);
    const std::vector<SMapField> fields = MapFields(planted);
    const SMapField& ground = FieldOf(fields, "CGdWorld", 0, "HeightField", "level 0 samples before");
    const size_t at = SampleOffset(sample::kMapSize, CellUnder(planted, fields, "CGdBuilding", 0));
    const float levelled = FloatAt(planted, ground, at);
    ASSERT_NE(std::fabs(levelled), 1e9f);
    SetFloat(planted, ground, at, std::nextafter(levelled, 2e9f));
    EXPECT_NE(MapOpenChanges(input, TestMapFileBytes(planted), open.facts).find("HeightField level 0 sample"),
              std::string::npos);
}

// After a load levelled that ground, the first save is the fixed point: opened and saved again it gives the
// same bytes, the ground's change counter included (each load counts one commit for the grass and one for the
// levelling of every building, a levelling it skips over ground already level included).
TEST_F(MapOpenCompareTest, AfterALoadLevelledTheGroundTheFirstSaveIsTheFixedPoint) {
    const SComparedOpen first = OpenForCompare(Chequered(), boxes);
    const SComparedOpen second = OpenForCompare(first.saved, boxes);
    const FmtCnkFile a = FmtCnkReadFile(first.saved), b = FmtCnkReadFile(second.saved);
    ASSERT_EQ(a.chunks.size(), b.chunks.size());
    for (size_t i = 0; i < a.chunks.size(); ++i) {
        const std::string &x = a.chunks[i].payload, &y = b.chunks[i].payload;
        size_t at = 0;
        while (at < std::min(x.size(), y.size()) && x[at] == y[at]) ++at;
        EXPECT_EQ(at, std::max(x.size(), y.size()))
            << "chunk " << a.chunks[i].id << " differs from offset " << at;
    }
    const std::vector<SMapField> fields = MapFields(a);
    uint32_t counter = 0;
    std::memcpy(&counter,
                a.chunks[FieldOf(fields, "CGdWorld", 0, "HeightField", "change counter low").chunkIndex]
                        .payload.data() +
                    FieldOf(fields, "CGdWorld", 0, "HeightField", "change counter low").at,
                4);
    EXPECT_EQ(counter, 2 * first.facts.buildings.size());
}
