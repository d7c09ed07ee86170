// Maps from other disks, made from the sample map: values no map holds are caught where the map is read.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "FmtChunkFile.h"
#include "GdEntityIterator.h"
#include "GdEntityPositioned.h"
#include "GdIdAdministration.h"
#include "GdWaterRegistry.h"
#include "LogTriggerBase.h"
#include "LogTypeEditor.h"
#include "SampleTestKit.h"
#include "TestMapChunks.h"
#include "ScriptServices.h"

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

class MapImpossibleValuesTest : public SampleRootTest {
protected:
    void SetUp() override {
        SampleRootTest::SetUp();
        AiInstallServices();
        ScriptInstallServices();
    }
    // Waters count their ids for the whole process; the maps written after this test must not see them.
    void TearDown() override {
        CGdWaterRegistry::SetLastWaterId(m_LastWaterId);
        SampleRootTest::TearDown();
    }
    const uint16_t m_LastWaterId = CGdWaterRegistry::GetLastWaterId();
};

}  // namespace

// Every other entity stands in the world, so a map whose world chunk is missing or empty is refused with the
// loader's own words before one of them is read.
TEST_F(MapImpossibleValuesTest, AMapWithEntitiesButNoWorldIsRefusedAsAMapWithoutAWorld) {
    const FmtCnkFile sample = FmtCnkReadFile(ReadFs(sample::kMap));
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty world chunk" : "no world chunk");
        FmtCnkFile file = sample;
        for (auto it = file.chunks.begin(); it != file.chunks.end(); ++it) {
            if (it->id != 1000) continue;
            if (empty) {
                it->payload.clear();
            } else {
                file.chunks.erase(it);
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

// A position that is not finite or lies far beyond any map (3e38) is reported once, naming the entity and the
// value; the entity keeps its place on the other axes and goes off every map on that one, and the rest of the
// map loads and saves as before. The building's heading likewise becomes 0.
TEST_F(MapImpossibleValuesTest, AnImpossiblePositionOrAngleIsReportedAndReplacedWhereTheMapIsRead) {
    const std::string clean = ReadFs(sample::kMap);
    CLogTriggerEditor trigger(10.0f);
    const float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        const char* text;
    } values[] = {{kNaN, "nan"}, {kInf, "inf"}, {-kInf, "-inf"}, {3e38f, "3e+38"}};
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
