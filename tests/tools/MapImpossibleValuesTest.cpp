// Maps from other disks, made from the sample map: values no map holds are caught where the map is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "AiServices.h"
#include "BaseMemoryStream.h"
#include "BaseStreamException.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "FmtBlobWriter.h"
#include "FmtChunkFile.h"
#include "GdAspect.h"
#include "GdAspectFactory.h"
#include "GdAspectTagString.h"
#include "GdEntityIterator.h"
#include "GdEntityPositioned.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdWater.h"
#include "GdWaterRegistry.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "LogTriggerBase.h"
#include "LogTypeEditor.h"
#include "SampleTestKit.h"
#include "ScriptServices.h"
#include "TestMapChunks.h"
#include "TestMapFields.h"

namespace {

std::string HostileFloatBytes(float value) {
    std::string bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

std::string HostileMapBytes(const FmtCnkFile& file) {
    std::vector<FmtCnkChunk> chunks;
    for (const FmtCnkReadChunk& chunk : file.chunks)
        chunks.push_back(FmtCnkChunk{chunk.id, chunk.key, chunk.version, chunk.payload, false, {}, {}, {}});
    return FmtCnkWriteFile(file.header, chunks);
}

std::string SaveHostileMap(CLogTypeEditorLoadMap& map) {
    CBaseMemoryStreamOutput saved;
    {
        CCnkFileOutput writer(&saved, 1, 1, true);
        map.SaveMap(writer, 1);
        EXPECT_TRUE(writer.IsOk());
    }
    return std::string(reinterpret_cast<const char*>(saved.GetData()), saved.GetSize());
}

// How the world chunks of two saved maps differ (change counters aside); empty when they are equal.
std::string WorldChunkDifference(const std::string& first, const std::string& later) {
    auto world = [](const std::string& file) {
        for (const FmtCnkReadChunk& chunk : TestMapChunks(file))
            if (chunk.id == 1000) return chunk.payload;
        return std::string();
    };
    const std::string a = world(first), b = world(later);
    if (a == b) return {};
    size_t count = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    for (size_t at = 0; at < std::min(a.size(), b.size()); ++at) count += a[at] != b[at] ? 1 : 0;
    return std::to_string(count) + " of " + std::to_string(a.size()) + " bytes differ";
}

// The world chunk of a map file as saved, change counters and all.
std::string RawWorldChunk(const std::string& file) {
    for (const FmtCnkReadChunk& chunk : FmtCnkReadFile(file).chunks)
        if (chunk.id == 1000) return chunk.payload;
    return {};
}

std::unique_ptr<CLogTypeEditorLoadMap> OpenHostileMap(CLogTriggerEditor& trigger, const std::string& bytes) {
    CCnkFileInput reader(std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true),
                         "hostile.map");
    return std::make_unique<CLogTypeEditorLoadMap>(&trigger, &reader, nullptr);
}

const uint32_t kHostileCounted[] = {CGdEntity::CATEGORY_BUILDING,        CGdEntity::CATEGORY_FIGURE,
                                    CGdEntity::CATEGORY_OBJECT,          CGdEntity::CATEGORY_WATER,
                                    CGdEntity::CATEGORY_RESOURCE_OBJECT, CGdEntity::CATEGORY_PORTAL_POINT};

std::vector<size_t> HostileCounts() {
    std::vector<size_t> counts;
    for (uint32_t category : kHostileCounted)
        counts.push_back(CGdIdAdministration::GetInstance().GetCategoryCount(category));
    return counts;
}

// One entity of the sample map: by tag, or the first of its category.
struct SHostileEntityCase {
    const char* name;
    uint16_t chunk;
    uint32_t category;
    const char* tag;
};
const SHostileEntityCase kHostileEntities[] = {
    {"building", 1006, CGdEntity::CATEGORY_BUILDING, "sample_house"},
    {"figure", 1007, CGdEntity::CATEGORY_FIGURE, "sample_worker"},
    {"object", 1001, CGdEntity::CATEGORY_OBJECT, "sample_lever"},
    {"water", 1008, CGdEntity::CATEGORY_WATER, nullptr},
};

const CGdEntityPositioned* FindHostileCase(const SHostileEntityCase& c) {
    if (c.tag)
        return dynamic_cast<const CGdEntityPositioned*>(
            CGdIdAdministration::GetInstance().GetEntityByTag(c.tag));
    CGdEntityIterator it(c.category);
    return dynamic_cast<const CGdEntityPositioned*>(it.Next());
}

// Where the entity's record holds its position, found by the value read (the visual position and the angles
// follow it): the index of the chunk with that id (the chunk count when there is none) and the offset in it.
std::pair<size_t, size_t> FindPositionRecord(const FmtCnkFile& sample, uint16_t chunkId, const CMatVector3& read) {
    const std::string position = HostileFloatBytes(read.x) + HostileFloatBytes(read.y) + HostileFloatBytes(read.z);
    for (size_t chunk = 0; chunk < sample.chunks.size(); ++chunk)
        if (sample.chunks[chunk].id == chunkId) return {chunk, sample.chunks[chunk].payload.find(position)};
    return {sample.chunks.size(), std::string::npos};
}

class MapImpossibleValuesTest : public SampleMapOpenTest {};

}  // namespace

// Every other entity stands in the world, so a map whose world chunk is missing, empty or holds another entity
// (the objects' records) is refused with the loader's own words before one of them is read.
TEST_F(MapImpossibleValuesTest, AMapWithEntitiesButNoWorldIsRefusedAsAMapWithoutAWorld) {
    const FmtCnkFile sample = FmtCnkReadFile(ReadFs(sample::kMap));
    std::string objects;
    for (const FmtCnkReadChunk& chunk : sample.chunks)
        if (chunk.id == 1001) objects = chunk.payload;
    ASSERT_FALSE(objects.empty());
    for (const char* world : {"no world chunk", "empty world chunk", "objects in the world chunk"}) {
        SCOPED_TRACE(world);
        FmtCnkFile file = sample;
        for (auto it = file.chunks.begin(); it != file.chunks.end(); ++it) {
            if (it->id != 1000) continue;
            if (world[0] == 'n') {
                file.chunks.erase(it);
            } else {
                it->payload = world[0] == 'e' ? std::string() : objects;
            }
            break;
        }
        CLogTriggerEditor trigger(10.0f);
        try {
            OpenHostileMap(trigger, HostileMapBytes(file));
            ADD_FAILURE() << "a map without a world was opened";
        } catch (const CBaseFileError& e) {
            EXPECT_EQ(e.GetFileName(), "hostile.map");
            EXPECT_NE(BaseDescribeException(e).find("the map holds no world"), std::string::npos);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_FALSE(CGdIdAdministration::HasInstance());
        EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
        boxes.Clear();
    }
}

// A position that is not finite or lies beyond any map (3e38, and the float just beyond the limit, printed so
// that it is not taken for the limit) is reported once, naming the entity and the value; the entity keeps its
// place on the other axes and goes off every map on that one, and the rest of the map loads and saves as
// before. The building's heading likewise becomes 0.
TEST_F(MapImpossibleValuesTest, AnImpossiblePositionOrAngleIsReportedAndReplacedWhereTheMapIsRead) {
    const std::string clean = ReadFs(sample::kMap);
    CLogTriggerEditor trigger(10.0f);
    const float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        const char* text;
    } values[] = {
        {kNaN, "nan"}, {kInf, "inf"}, {-kInf, "-inf"}, {3e38f, "3e+38"}, {1.00000006e9f, "1.00000006e+09"}};
    for (const SHostileEntityCase& entity : kHostileEntities) {
        SCOPED_TRACE(entity.name);
        CMatVector3 read;
        std::vector<size_t> counts;
        {
            auto map = OpenHostileMap(trigger, clean);
            const CGdEntityPositioned* found = FindHostileCase(entity);
            ASSERT_NE(found, nullptr);
            read = found->GetWorldPosition();
            counts = HostileCounts();
        }
        ASSERT_EQ(Reports(boxes), std::vector<std::string>{});
        const FmtCnkFile sample = FmtCnkReadFile(clean);
        const auto [chunk, at] = FindPositionRecord(sample, entity.chunk, read);
        ASSERT_LT(chunk, sample.chunks.size());
        ASSERT_NE(at, std::string::npos);
        struct SField {
            const char* name;
            size_t offset;
        };
        std::vector<SField> fields = {{"WorldPosition x", 0}};
        if (entity.category == CGdEntity::CATEGORY_BUILDING) fields.push_back({"Angle y", 28});
        for (const SField& field : fields) {
            for (const auto& v : values) {
                SCOPED_TRACE(std::string(field.name) + " " + v.text);
                FmtCnkFile file = sample;
                file.chunks[chunk].payload.replace(at + field.offset, 4, HostileFloatBytes(v.value));
                auto map = OpenHostileMap(trigger, HostileMapBytes(file));
                const std::vector<std::string> reports = Reports(boxes);
                boxes.Clear();
                ASSERT_EQ(reports.size(), 1u);
                EXPECT_NE(reports[0].find("impossible position or angle"), std::string::npos) << reports[0];
                EXPECT_NE(reports[0].find("Category: " + std::to_string(entity.category)), std::string::npos)
                    << reports[0];
                // A ground coordinate goes off every map, an angle to 0.
                const std::string now = field.offset == 0 ? ", now -1000" : ", now 0";
                EXPECT_NE(reports[0].find(std::string(field.name) + ": " + v.text + now), std::string::npos)
                    << reports[0];
                const CGdEntityPositioned* found = FindHostileCase(entity);
                ASSERT_NE(found, nullptr);
                EXPECT_NE(reports[0].find("ID: " + std::to_string(found->GetID())), std::string::npos)
                    << reports[0];
                if (field.offset == 0) {
                    EXPECT_EQ(found->GetWorldPosition().x, CGdEntityPositioned::kOffMap);
                    // Read apart: possible, and followed the position where the entity was placed again.
                    EXPECT_LE(std::fabs(found->GetVisPosition().x), CGdEntityPositioned::kPositionLimit);
                    EXPECT_EQ(found->GetWorldPosition().z, read.z);
                } else {
                    EXPECT_EQ(found->GetWorldPosition().x, read.x);
                    EXPECT_EQ(found->GetAngle().y, 0.0f);
                }
                EXPECT_EQ(HostileCounts(), counts);
                CBaseMemoryStreamOutput saved;
                CCnkFileOutput writer(&saved, 1, 1, true);
                map->SaveMap(writer, 1);
                EXPECT_TRUE(writer.IsOk());
            }
        }
    }
}

namespace {

FmtCnkReadChunk& HostileChunk(FmtCnkFile& file, uint16_t id) {
    for (FmtCnkReadChunk& chunk : file.chunks)
        if (chunk.id == id) return chunk;
    ADD_FAILURE() << "no chunk " << id;
    static FmtCnkReadChunk none;
    return none;
}

const CGdFigure* HostileFigureOfUnit(uint32_t number, uint32_t kind) {
    CGdEntityIterator it(CGdEntity::CATEGORY_FIGURE);
    while (const CGdEntity* entity = it.Next()) {
        const auto* figure = dynamic_cast<const CGdFigure*>(entity);
        if (figure && figure->GetUnitID() == CResUnitID(number, kind)) return figure;
    }
    return nullptr;
}

// The sample worker's map record without its entity level (the positioned and the figure level), and the bare
// types of the aspects it makes itself, from which figure records of other units and entity levels are made.
struct SHostileWorker {
    std::string tail;
    std::vector<uint16_t> ownTypes;

    static constexpr size_t kUnitAt = 38;  // positioned level (version, three vectors), figure version

    // A figure record: the entity level of `version` lists `carried` (the records of `carriedCount` aspects a
    // map carries) and `types` as bare aspect types (a u16 count, or a u32 one for version 1), then the
    // worker's levels with the unit replaced.
    std::string Record(uint8_t version, const std::vector<uint16_t>& types, uint32_t number, uint32_t kind,
                       const std::string& carried = {}, uint32_t carriedCount = 0) const {
        FmtBlobWriter record;
        record.U32(CGdEntity::CATEGORY_FIGURE).U32(0).U8(version);
        const uint32_t count = carriedCount + uint32_t(types.size());
        if (version == 1) {
            record.U32(count);
        } else {
            record.U16(uint16_t(count));
        }
        record.Bytes(carried);
        for (uint16_t type : types) record.U16(type);
        std::string levels = tail;
        levels.replace(kUnitAt, 8, FmtBlobWriter().U32(number).U32(kind).Data());
        return record.Data() + levels;
    }
};

SHostileWorker ReadHostileWorker(CLogTriggerEditor& trigger, const std::string& clean) {
    SHostileWorker worker;
    auto map = OpenHostileMap(trigger, clean);
    const auto* figure =
        dynamic_cast<const CGdFigure*>(CGdIdAdministration::GetInstance().GetEntityByTag("sample_worker"));
    EXPECT_NE(figure, nullptr);
    if (!figure) return worker;
    CBaseMemoryStreamOutput whole, entity;
    figure->Save(whole, 1, nullptr);
    figure->CGdEntity::Save(entity, 1, nullptr);
    worker.tail.assign(reinterpret_cast<const char*>(whole.GetData()) + entity.GetSize(),
                       whole.GetSize() - entity.GetSize());
    const std::string unit =
        FmtBlobWriter().U32(figure->GetUnitID().GetNumber()).U32(figure->GetUnitID().GetKind()).Data();
    EXPECT_EQ(worker.tail.substr(SHostileWorker::kUnitAt, 8), unit);
    for (const CGdAspect* aspect : figure->GetAspects())
        if (!CGdAspectFactory::IsMapType(aspect->GetType()))
            worker.ownTypes.push_back(uint16_t(aspect->GetType()));
    return worker;
}

// The sample map with records added at the end of a chunk.
std::string HostileMapWith(const std::string& clean, uint16_t chunk, const std::string& records) {
    FmtCnkFile file = FmtCnkReadFile(clean);
    HostileChunk(file, chunk).payload += records;
    return HostileMapBytes(file);
}

}  // namespace

// A map record lists its aspects with a 16-bit count. An older record (version 1) counts in 32 bits: with
// more than 65,535 aspects, kept as read by a figure whose unit the database lacks, the save could not write
// them back, so the open refuses the record with a reader's error naming the entity. Up to the limit such a
// figure opens, saves and opens again as it was read.
TEST_F(MapImpossibleValuesTest, AnAspectCountNoMapRecordCanWriteIsRefusedWhereTheMapIsRead) {
    const std::string clean = ReadFs(sample::kMap);
    CLogTriggerEditor trigger(10.0f);
    const SHostileWorker worker = ReadHostileWorker(trigger, clean);
    ASSERT_FALSE(worker.ownTypes.empty());
    constexpr uint32_t kMissingUnit = 9999;
    constexpr size_t kMapAspects = 65535;
    for (const size_t count : {size_t(65535), size_t(65536), size_t(70000)}) {
        SCOPED_TRACE(count);
        std::vector<uint16_t> types(count);
        for (size_t i = 0; i < count; ++i) types[i] = worker.ownTypes[i % worker.ownTypes.size()];
        const std::string bytes =
            HostileMapWith(clean, 1007, worker.Record(1, types, kMissingUnit, RES_UNIT_RTS));
        std::string saved;
        try {
            auto map = OpenHostileMap(trigger, bytes);
            EXPECT_LE(count, kMapAspects) << "opened";
            saved = SaveHostileMap(*map);
        } catch (const std::runtime_error& e) {
            EXPECT_GT(count, kMapAspects) << e.what();
            EXPECT_NE(std::string(e.what()).find("CGdEntity::CGdEntity: mapfile: " + std::to_string(count) +
                                                 " aspects do not fit the record! (ID: "),
                      std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find("Category: 1)"), std::string::npos) << e.what();
            EXPECT_FALSE(CGdIdAdministration::HasInstance());
        }
        boxes.Clear();  // the look-up of the missing unit
        if (saved.empty()) continue;
        auto again = OpenHostileMap(trigger, saved);
        const CGdFigure* figure = HostileFigureOfUnit(kMissingUnit, RES_UNIT_RTS);
        ASSERT_NE(figure, nullptr);
        EXPECT_EQ(SaveHostileMap(*again), saved);
        boxes.Clear();
    }
}

// The aspects a figure makes itself come after the record's count: a record whose carried aspects fit the count
// but leave no room for them is refused as well, so its save cannot write a count short of its entries.
TEST_F(MapImpossibleValuesTest, CarriedAspectsThatLeaveNoRoomForTheOwnersAreRefused) {
    const std::string clean = ReadFs(sample::kMap);
    CLogTriggerEditor trigger(10.0f);
    const SHostileWorker worker = ReadHostileWorker(trigger, clean);
    const uint32_t carried = uint32_t(65535 - worker.ownTypes.size() + 1);
    FmtBlobWriter tags;
    for (uint32_t i = 0; i < carried; ++i)
        tags.U16(CGdAspect::TYPE_NPC_TAG).U8(CGdAspectTagString::kVersion).Str("tag" + std::to_string(i));
    const std::string bytes =
        HostileMapWith(clean, 1007, worker.Record(2, {}, 1, RES_UNIT_RTS, tags.Data(), carried));
    try {
        OpenHostileMap(trigger, bytes);
        ADD_FAILURE() << "opened";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("CGdEntity::CGdEntity: mapfile: 65536 aspects do not fit the "
                                             "record! (ID: "),
                  std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(CGdIdAdministration::HasInstance());
    EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
}

// A figure of a unit kind a map cannot make (neither NPC nor RTS) is reported and left without unit data, but
// keeps the unit and the aspect types read: its first save writes the record read, and it opens again as it
// opened the first time.
TEST_F(MapImpossibleValuesTest, AFigureOfAnotherUnitKindIsSavedAsRead) {
    const std::string clean = ReadFs(sample::kMap);
    CLogTriggerEditor trigger(10.0f);
    const SHostileWorker worker = ReadHostileWorker(trigger, clean);
    for (const uint32_t kind : {0u, 7u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(kind);
        const std::string record = worker.Record(2, worker.ownTypes, 1, kind);
        const std::string bytes = HostileMapWith(clean, 1007, record);
        std::string saved;
        {
            auto map = OpenHostileMap(trigger, bytes);
            const std::vector<std::string> reports = Reports(boxes);
            boxes.Clear();
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_NE(reports[0].find("cant create this type of unit out of a map! (ID: 1 / Category: " +
                                      std::to_string(kind) + ")"),
                      std::string::npos)
                << reports[0];
            const CGdFigure* figure = HostileFigureOfUnit(1, kind);
            ASSERT_NE(figure, nullptr);
            CBaseMemoryStreamOutput out;
            figure->Save(out, 1, nullptr);
            // The position of a figure is put on the ground as it is read: the rest is the record read.
            const std::string written(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
            ASSERT_EQ(written.size(), record.size());
            EXPECT_EQ(written.substr(0, 11 + 2 * worker.ownTypes.size()),
                      record.substr(0, 11 + 2 * worker.ownTypes.size()));
            EXPECT_EQ(written.substr(written.size() - 12), record.substr(record.size() - 12));
            saved = SaveHostileMap(*map);
        }
        auto again = OpenHostileMap(trigger, saved);
        const std::vector<std::string> reports = Reports(boxes);
        boxes.Clear();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find("(ID: 1 / Category: " + std::to_string(kind) + ")"), std::string::npos)
            << reports[0];
        EXPECT_NE(HostileFigureOfUnit(1, kind), nullptr);
        EXPECT_EQ(SaveHostileMap(*again), saved);
        boxes.Clear();
    }
}

namespace {

// Offset of the first sample of the world chunk's ground height field (the first height field it holds).
size_t HostileGroundSamples(const std::string& world) {
    const std::string tag = FmtBlobWriter().U32(CGeoHeightField::kTag).U32(CGeoHeightField::kVersion).Data();
    const size_t at = world.find(tag);
    EXPECT_NE(at, std::string::npos);
    return at + 36;
}

std::vector<float> HostileGround() {
    const CGeoHeightField& field = CGdIdAdministration::GetInstance().GetWorld()->GetHeightField();
    return std::vector<float>(field.GetSamples(), field.GetSamples() + field.GetSampleCount());
}

}  // namespace

// A height sample that is not finite or lies beyond 1e9 is reported once and becomes 0, the map is a fixed
// point from the first save, and nothing else of the ground changes; exactly ±1e9, denormals and −0 are kept.
TEST_F(MapImpossibleValuesTest, AnImpossibleHeightSampleIsReportedAndReplacedWhereTheWorldIsRead) {
    const std::string clean = ReadFs(sample::kMap);
    CLogTriggerEditor trigger(10.0f);
    std::vector<float> ground;
    {
        auto map = OpenHostileMap(trigger, clean);
        ground = HostileGround();
    }
    const float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();
    const float kDenormal = std::numeric_limits<float>::denorm_min();
    const struct {
        float value;
        const char* text;  // null: kept
    } values[] = {{kNaN, "nan"},      {kInf, "inf"},   {-kInf, "-inf"},  {1.00000006e9f, "1.00000006e+09"},
                  {-3e38f, "-3e+38"}, {1e9f, nullptr}, {-1e9f, nullptr}, {kDenormal, nullptr},
                  {-0.0f, nullptr}};
    constexpr size_t kSample = 1234;
    for (const auto& v : values) {
        SCOPED_TRACE(v.text ? v.text : "kept");
        FmtCnkFile file = FmtCnkReadFile(clean);
        std::string& world = HostileChunk(file, 1000).payload;
        world.replace(HostileGroundSamples(world) + 4 * kSample, 4, HostileFloatBytes(v.value));
        std::string saved;
        std::vector<float> read;
        {
            auto map = OpenHostileMap(trigger, HostileMapBytes(file));
            const std::vector<std::string> reports = Reports(boxes);
            boxes.Clear();
            read = HostileGround();
            ASSERT_EQ(read.size(), ground.size());
            if (v.text) {
                ASSERT_EQ(reports.size(), 1u);
                EXPECT_NE(reports[0].find("impossible height replaced (HeightField: 1 samples, sample " +
                                          std::to_string(kSample) + ": " + v.text + ", now 0)"),
                          std::string::npos)
                    << reports[0];
                EXPECT_EQ(read[kSample], 0.0f);
            } else {
                EXPECT_EQ(reports, std::vector<std::string>{});
                EXPECT_EQ(std::memcmp(&read[kSample], &v.value, 4), 0);
            }
            const size_t level0 =
                CGdIdAdministration::GetInstance().GetWorld()->GetHeightField().GetLevelOffset(1);
            for (size_t i = 0; i < level0; ++i)
                if (i != kSample) {
                    ASSERT_EQ(read[i], ground[i]) << i;
                }
            saved = SaveHostileMap(*map);
        }
        auto again = OpenHostileMap(trigger, saved);
        EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
        const std::vector<float> reread = HostileGround();
        EXPECT_EQ(std::memcmp(reread.data(), read.data(), 4 * read.size()), 0);
        // The first save is the fixed point, the fields' change counters included.
        EXPECT_TRUE(RawWorldChunk(SaveHostileMap(*again)) == RawWorldChunk(saved));
        boxes.Clear();
    }
}

// A map has exactly one world, the record of its world chunk. A world record in another chunk is refused with
// a reader's error (it would make the path manager and the spatial index anew under the entities read before
// it); a world chunk that holds another entity is a map without a world (above).
TEST_F(MapImpossibleValuesTest, AWorldRecordOutsideTheWorldChunkIsRefused) {
    const FmtCnkFile sample = FmtCnkReadFile(ReadFs(sample::kMap));
    FmtCnkFile copy = sample;
    const std::string world = HostileChunk(copy, 1000).payload;
    CLogTriggerEditor trigger(10.0f);
    for (const uint16_t chunk : {1001, 1002, 1006, 1007, 1008, 1022}) {
        SCOPED_TRACE(chunk);
        FmtCnkFile file = sample;
        bool found = false;
        for (FmtCnkReadChunk& c : file.chunks) {
            if (c.id != chunk) continue;
            c.payload = world + c.payload;
            found = true;
        }
        if (!found)
            file.chunks.push_back(FmtCnkReadChunk{
                chunk, 0, 0, uint16_t(chunk == 1002 || chunk == 1022 ? 1 : 2), 0, 0, {}, world});
        try {
            OpenHostileMap(trigger, HostileMapBytes(file));
            ADD_FAILURE() << "a map with two worlds was opened";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("a world record in chunk " + std::to_string(chunk)),
                      std::string::npos)
                << e.what();
        }
        EXPECT_FALSE(CGdIdAdministration::HasInstance());
        EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
        boxes.Clear();
    }
}

// An entity whose ground position was replaced stands off every map: it floods no water, levels no ground and
// clears no grass, so the world chunk is saved as it was read (the sample pond at x just past the limit flooded
// the low ground from the map's edge, the house levelled and cleared the edge). Saved there, it reads back
// silently where it stood, and the map is a fixed point from the first save.
TEST_F(MapImpossibleValuesTest, AnEntityWhosePlaceWasReplacedChangesNoGroundWaterOrGrass) {
    const std::string clean = ReadFs(sample::kMap);
    CLogTriggerEditor trigger(10.0f);
    const float kJustBeyond = std::nextafter(CGdEntityPositioned::kPositionLimit, 2.0e9f);
    for (const SHostileEntityCase& entity : kHostileEntities) {
        SCOPED_TRACE(entity.name);
        CMatVector3 read;
        std::string asRead;
        {
            auto map = OpenHostileMap(trigger, clean);
            const CGdEntityPositioned* found = FindHostileCase(entity);
            ASSERT_NE(found, nullptr);
            read = found->GetWorldPosition();
            asRead = SaveHostileMap(*map);
        }
        ASSERT_EQ(Reports(boxes), std::vector<std::string>{});
        const FmtCnkFile sample = FmtCnkReadFile(clean);
        const auto [chunk, at] = FindPositionRecord(sample, entity.chunk, read);
        ASSERT_LT(chunk, sample.chunks.size());
        ASSERT_NE(at, std::string::npos);
        const std::pair<size_t, float> cases[] = {{0, kJustBeyond}, {8, std::numeric_limits<float>::quiet_NaN()}};
        for (const auto& [axis, value] : cases) {
            {
                SCOPED_TRACE(testing::Message() << (axis ? "z " : "x ") << value);
                FmtCnkFile file = sample;
                file.chunks[chunk].payload.replace(at + axis, 4, HostileFloatBytes(value));
                std::string first;
                {
                    auto map = OpenHostileMap(trigger, HostileMapBytes(file));
                    EXPECT_EQ(Reports(boxes).size(), 1u);
                    boxes.Clear();
                    first = SaveHostileMap(*map);
                }
                EXPECT_EQ(WorldChunkDifference(asRead, first), "");
                auto again = OpenHostileMap(trigger, first);
                EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
                const CGdEntityPositioned* found = FindHostileCase(entity);
                ASSERT_NE(found, nullptr);
                EXPECT_EQ(axis ? found->GetWorldPosition().z : found->GetWorldPosition().x,
                          CGdEntityPositioned::kOffMap);
                EXPECT_EQ(axis ? found->GetWorldPosition().x : found->GetWorldPosition().z, axis ? read.x : read.z);
                EXPECT_EQ(TestMapDifferences(first, SaveHostileMap(*again)), "");
            }
        }
    }
}

namespace {

// Every placed entity by category and id, with its position bit for bit.
std::vector<std::array<uint32_t, 5>> HostilePlaces() {
    std::vector<std::array<uint32_t, 5>> places;
    for (uint32_t category = 0; category < 32; ++category) {
        CGdIdAdministration::EntityMap map;
        for (const auto& [id, entity] : CGdIdAdministration::GetInstance().GetCategoryMap(map, category)) {
            const auto* placed = dynamic_cast<const CGdEntityPositioned*>(entity);
            if (!placed) continue;
            const CMatVector3& p = placed->GetWorldPosition();
            places.push_back({category, id, std::bit_cast<uint32_t>(p.x), std::bit_cast<uint32_t>(p.y),
                              std::bit_cast<uint32_t>(p.z)});
        }
    }
    return places;
}

}  // namespace

// Both height fields span the world's extent. One of another extent (none, NaN, infinite, small enough that
// the grass would need millions of sectors, negative, large) gets the world's, reported once naming the
// field: every entity stands where and as high as on the map as made, nothing else of the map changes, and
// its first save is the fixed point.
TEST_F(MapImpossibleValuesTest, AHeightFieldOfAnotherExtentGetsTheWorldsWhereTheMapIsRead) {
    const std::string clean = ReadFs(sample::kMap);
    CLogTriggerEditor trigger(10.0f);
    std::string asRead;
    std::vector<std::array<uint32_t, 5>> places;
    {
        auto map = OpenHostileMap(trigger, clean);
        places = HostilePlaces();
        asRead = SaveHostileMap(*map);
    }
    ASSERT_EQ(Reports(boxes), std::vector<std::string>{});
    const float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();
    const struct {
        bool flying;
        bool axisZ;
        float value;
        const char* text;
    } cases[] = {
        {false, false, 0.0f, "0"},       {false, false, kNaN, "nan"},    {false, false, 1e-38f, "1e-38"},
        {false, false, 0.256f, "0.256"}, {false, false, 25.6f, "25.6"},  {false, false, -358.4f, "-358.4"},
        {false, false, kInf, "inf"},     {false, false, 3e38f, "3e+38"}, {false, false, 1e6f, "1e+06"},
        {false, true, 2.56f, "2.56"},    {true, false, 0.0f, "0"},       {true, true, kNaN, "nan"}};
    const std::string tag = FmtBlobWriter().U32(CGeoHeightField::kTag).U32(CGeoHeightField::kVersion).Data();
    for (const auto& c : cases) {
        const std::string name =
            std::string(c.flying ? "AviaticHeightField" : "HeightField") + " size " + (c.axisZ ? "z" : "x");
        SCOPED_TRACE(name + ": " + c.text);
        FmtCnkFile file = FmtCnkReadFile(clean);
        std::string& world = HostileChunk(file, 1000).payload;
        size_t at = world.find(tag);
        if (c.flying) at = world.find(tag, at + 1);
        ASSERT_NE(at, std::string::npos);
        world.replace(at + 24 + (c.axisZ ? 4 : 0), 4, HostileFloatBytes(c.value));
        std::string first;
        {
            auto map = OpenHostileMap(trigger, HostileMapBytes(file));
            const std::vector<std::string> reports = Reports(boxes);
            boxes.Clear();
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_NE(reports[0].find("height field extent other than the world's replaced (" + name + ": " +
                                      c.text + ", now 358.4)"),
                      std::string::npos)
                << reports[0];
            EXPECT_TRUE(HostilePlaces() == places);
            first = SaveHostileMap(*map);
        }
        EXPECT_EQ(TestMapDifferences(asRead, first), "");
        auto again = OpenHostileMap(trigger, first);
        EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
        EXPECT_TRUE(RawWorldChunk(SaveHostileMap(*again)) == RawWorldChunk(first));
        boxes.Clear();
    }
}

// A water's level that no map holds is reported once where the water is read and becomes the dry level, so
// the water floods nothing beyond what the map stored: the world chunk is saved as it was read (a NaN level
// flooded the whole sample map), the level is the only change, and the map reopens silently as saved.
TEST_F(MapImpossibleValuesTest, AnImpossibleWaterLevelIsReportedAndReplacedWhereTheWaterIsRead) {
    const std::string clean = ReadFs(sample::kMap);
    CLogTriggerEditor trigger(10.0f);
    std::string asRead, levelBytes;
    uint32_t waterId = 0;
    {
        auto map = OpenHostileMap(trigger, clean);
        const auto* water = dynamic_cast<const CGdWater*>(FindHostileCase(kHostileEntities[3]));
        ASSERT_NE(water, nullptr);
        waterId = water->GetID();
        levelBytes = HostileFloatBytes(water->GetSurfaceLevel()) + char(water->GetType());
        asRead = SaveHostileMap(*map);
    }
    ASSERT_EQ(Reports(boxes), std::vector<std::string>{});
    const FmtCnkFile sample = FmtCnkReadFile(clean);
    const float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        const char* text;
    } values[] = {
        {kNaN, "nan"}, {kInf, "inf"}, {-kInf, "-inf"}, {3e38f, "3e+38"}, {1.00000006e9f, "1.00000006e+09"}};
    for (const auto& v : values) {
        SCOPED_TRACE(v.text);
        FmtCnkFile file = sample;
        std::string& waters = HostileChunk(file, 1008).payload;
        const size_t at = waters.find(levelBytes);
        ASSERT_NE(at, std::string::npos);
        ASSERT_EQ(waters.find(levelBytes, at + 1), std::string::npos);
        waters.replace(at, 4, HostileFloatBytes(v.value));
        std::string first;
        {
            auto map = OpenHostileMap(trigger, HostileMapBytes(file));
            const std::vector<std::string> reports = Reports(boxes);
            boxes.Clear();
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_NE(reports[0].find("CGdWater::CGdWater: impossible level replaced (ID: " +
                                      std::to_string(waterId) + " / Level: " + v.text + ", now -1e+09)"),
                      std::string::npos)
                << reports[0];
            const auto* water = dynamic_cast<const CGdWater*>(FindHostileCase(kHostileEntities[3]));
            ASSERT_NE(water, nullptr);
            EXPECT_EQ(water->GetSurfaceLevel(), CGdWater::kDryLevel);
            first = SaveHostileMap(*map);
        }
        EXPECT_EQ(WorldChunkDifference(asRead, first), "");
        FmtCnkFile dry = FmtCnkReadFile(asRead);
        std::string& dryWaters = HostileChunk(dry, 1008).payload;
        ASSERT_NE(dryWaters.find(levelBytes), std::string::npos);
        dryWaters.replace(dryWaters.find(levelBytes), 4, HostileFloatBytes(CGdWater::kDryLevel));
        EXPECT_EQ(TestMapDifferences(HostileMapBytes(dry), first), "");
        auto again = OpenHostileMap(trigger, first);
        EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
        EXPECT_EQ(TestMapDifferences(first, SaveHostileMap(*again)), "");
        boxes.Clear();
    }
}

namespace {

// The sample map with the bytes of the first field of `level` / `member` in chunk `chunk` replaced.
struct SHostileFieldCase {
    const char* name;
    uint16_t chunk;
    const char* level;
    const char* member;
    uint32_t bits;
    const char* report;  // what the one report holds
};

std::string HostileFieldWritten(const std::string& clean, const SHostileFieldCase& c,
                                uint32_t* readBack = nullptr) {
    FmtCnkFile file = FmtCnkReadFile(clean);
    for (const SMapField& field : MapFields(file)) {
        if (field.chunk != c.chunk || field.level != c.level || field.member != c.member) continue;
        file.chunks[field.chunkIndex].payload.replace(
            field.at, field.size, std::string(reinterpret_cast<const char*>(&c.bits), field.size));
        if (readBack) *readBack = field.at;
        return HostileMapBytes(file);
    }
    ADD_FAILURE() << "no field " << c.level << " / " << c.member << " in chunk " << c.chunk;
    return clean;
}

uint32_t HostileFieldBits(const std::string& map, uint16_t chunk, const char* level, const char* member) {
    const FmtCnkFile file = FmtCnkReadFile(map);
    for (const SMapField& field : MapFields(file)) {
        if (field.chunk != chunk || field.level != level || field.member != member) continue;
        uint32_t bits = 0;
        std::memcpy(&bits, file.chunks[field.chunkIndex].payload.data() + field.at, field.size);
        return bits;
    }
    return 0xDEADBEEF;
}

uint32_t HostileBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

// Besides places and heights, a read object's height delta and scale, a zone's radius and box, an area's
// radius and a grass layer's blade count, width, height and height variance that no map can hold are reported
// once, naming the record and the value, and replaced where they are read; the first save is the fixed point.
// (Kept, each of the sizes ended the editor at its first frame: a box upside down or far left of the world.)
TEST_F(MapImpossibleValuesTest, OtherImpossibleNumbersAreReportedOnceAndReplacedWhereTheyAreRead) {
    const std::string clean = ReadFs(sample::kMap);
    CLogTriggerEditor trigger(10.0f);
    const float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();
    const struct {
        SHostileFieldCase field;
        uint32_t becomes;
    } cases[] = {
        {{"height delta", 1001, "CGdObject", "height delta", HostileBits(kNaN),
          "impossible height delta or scale replaced"},
         HostileBits(0.0f)},
        {{"object scale NaN", 1001, "CGdObject", "scale", HostileBits(kNaN),
          "impossible height delta or scale replaced (ID: "},
         HostileBits(1.0f)},
        {{"object scale 0", 1001, "CGdObject", "scale", HostileBits(0.0f), "Scale: 0, now 1"},
         HostileBits(1.0f)},
        {{"object scale -1", 1001, "CGdObject", "scale", HostileBits(-1.0f), "Scale: -1, now 1"},
         HostileBits(1.0f)},
        {{"resource scale 3e38", 1003, "CGdObject", "scale", HostileBits(3e38f), "Scale: 3e+38, now 1"},
         HostileBits(1.0f)},
        {{"resource scale -inf", 1003, "CGdObject", "scale", HostileBits(-kInf), "Scale: -inf, now 1"},
         HostileBits(1.0f)},
        {{"atmosphere zone box", 1010, "CGdEntityAtmoZone", "box minimum x", HostileBits(-3e38f),
          "LocalBox min x: -3e+38"},
         HostileBits(-0.5f)},
        {{"script zone box upside down", 1022, "CGdEntityScriptZone", "box maximum y", HostileBits(-1000.0f),
          "LocalBox max y: -1000, LocalBox max z: 0.5, now the default box"},
         HostileBits(0.5f)},
        {{"atmosphere zone radius beyond any map", 1010, "CGdEntityAtmoZone", "radius", HostileBits(1e9f),
          "Radius: 1e+09, now 1"},
         HostileBits(1.0f)},
        {{"blade height", 1000, "CGdGrass layer", "HeightScale", HostileBits(-0.01f),
          "HeightScale: -0.01, now 2"},
         HostileBits(2.0f)},
        {{"atmosphere zone radius", 1010, "CGdEntityAtmoZone", "radius", HostileBits(-1.0f),
          "impossible radius or box replaced"},
         HostileBits(1.0f)},
        {{"script zone radius", 1022, "CGdEntityScriptZone", "radius", HostileBits(kInf),
          "impossible radius or box replaced"},
         HostileBits(1.0f)},
        {{"blades per sector", 1000, "CGdGrass layer", "MaxGrassCount", 0x7FFFFFFFu,
          "impossible grass layer value replaced"},
         128u},
        {{"blade width", 1000, "CGdGrass layer", "Width", HostileBits(1e9f),
          "impossible grass layer value replaced"},
         HostileBits(2.0f)},
        {{"height variance", 1000, "CGdGrass layer", "HeightVariance", HostileBits(1e9f),
          "impossible grass layer value replaced"},
         HostileBits(0.15f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field.name);
        std::string first;
        {
            auto map = OpenHostileMap(trigger, HostileFieldWritten(clean, c.field));
            const std::vector<std::string> reports = Reports(boxes);
            boxes.Clear();
            ASSERT_EQ(reports.size(), 1u) << testing::PrintToString(reports);
            EXPECT_NE(reports[0].find(c.field.report), std::string::npos) << reports[0];
            first = SaveHostileMap(*map);
        }
        EXPECT_EQ(HostileFieldBits(first, c.field.chunk, c.field.level, c.field.member), c.becomes);
        auto again = OpenHostileMap(trigger, first);
        EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
        EXPECT_EQ(TestMapDifferences(first, SaveHostileMap(*again)), "");
        boxes.Clear();
    }
}

// A figure, building, object or resource of a unit or type the database lacks is reported once by the look-up
// (its stand-in record answers the rest without another report) and saved as it was read: its aspects, and a
// building its upgrades.
TEST_F(MapImpossibleValuesTest, ARecordTheDatabaseLacksIsReportedOnceAndSavedAsRead) {
    const std::string clean = ReadFs(sample::kMap);
    CLogTriggerEditor trigger(10.0f);
    const SHostileFieldCase cases[] = {
        {"figure", 1007, "CGdFigure", "unit number", 9999, "illegal unit request (Unit: 9999)"},
        {"building", 1006, "CGdBuilding", "type", 9999, "illegal request (Building: 9999)"},
        {"object", 1001, "CGdObject", "type", 9999, "illegal request (Object: 9999)"},
        {"resource", 1003, "CGdObject", "type", 9999, "illegal request (Object: 9999)"},
    };
    for (const SHostileFieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = HostileFieldWritten(clean, c);
        std::string first;
        {
            auto map = OpenHostileMap(trigger, bytes);
            const std::vector<std::string> reports = Reports(boxes);
            boxes.Clear();
            ASSERT_EQ(reports.size(), 1u) << testing::PrintToString(reports);
            EXPECT_NE(reports[0].find(c.report), std::string::npos) << reports[0];
            first = SaveHostileMap(*map);
        }
        EXPECT_EQ(TestMapDifferences(bytes, first), "");
        boxes.Clear();
    }
}
