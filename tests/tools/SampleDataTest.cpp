#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CnkFileInput.h"
#include "DrwBatchRenderer.h"
#include "DrwRenderContext.h"
#include "DrwResource.h"
#include "DrwResourcePool.h"
#include "DspBaseTexturesDX9.h"
#include "DspDevice.h"
#include "DspFormats.h"
#include "DspGLTestKit.h"
#include "DspJointMap.h"
#include "DspMeshFile.h"
#include "DspShaderTestKit.h"
#include "DspStdMaterials.h"
#include "DspSystemGL.h"
#include "FmtChunkFile.h"
#include "FsDirectoryListing.h"
#include "FsFileInput.h"
#include "FsFileSystem.h"
#include "FxNodeLight.h"
#include "FxNodeMaster.h"
#include "FxNodeParticles.h"
#include "GdEntityIterator.h"
#include "GdEntityQuadTree.h"
#include "GdGrass.h"
#include "GdIdAdministration.h"
#include "GdLocatorList.h"
#include "GdObject.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "GdWeatherManager.h"
#include "GdWorld.h"
#include "GeoMesh.h"
#include "GpuTestContext.h"
#include "IFsPakFiles.h"
#include "LogMapFile.h"
#include "LogTriggerBase.h"
#include "LogTypeEditor.h"
#include "MtlWaterParameters.h"
#include "OsPath.h"
#include "PtlEmitter.h"
#include "ResBuildingRTS.h"
#include "ResBuildingUpgrade.h"
#include "ResHead.h"
#include "ResMain.h"
#include "ResMeshCache.h"
#include "ResObject.h"
#include "ResSpell.h"
#include "ResUnitHero.h"
#include "ResUnitNPC.h"
#include "ResUnitRTS.h"
#include "SampleData.h"
#include "SampleTestKit.h"
#include "SkAnimation.h"
#include "SkSkeleton.h"
#include "SkSkeletonInstance.h"
#include "SkSkinInfo.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"
#include "TreeKit.h"
#include "TrnSectorAtom.h"
#include "UIFont.h"
#include "VisAnimationSet.h"
#include "XmlDomDocument.h"
#include "XmlDomElement.h"

namespace fs = std::filesystem;

namespace {
std::map<std::string, std::string> Tree(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[fs::relative(e.path(), folder).generic_string()] = ReadDisk(e.path());
    return files;
}
}  // namespace

TEST(SampleDataRun, WritesTheSameTreeEachTimeAndGuardsForeignFolders) {
    const std::map<std::string, std::string> first = Tree(SampleFolder());
    ASSERT_GT(first.size(), 60u);
    size_t total = 0;
    for (const auto& [name, bytes] : first) total += bytes.size();
    EXPECT_LT(total, 4u << 20);  // a few MB at most

    // Output of another generator version is replaced whole; the same version is left alone.
    TestTempDir again;
    again.WriteFile(sample::kStampFile, "kv2-sample-data 0000000000000000\n");
    again.WriteFile("left_over.txt", "from an older generator");
    std::string message;
    EXPECT_EQ(SampleRun(again.Path(), message), ESampleRun::GENERATED) << message;
    const std::map<std::string, std::string> second = Tree(again.Path());
    std::vector<std::string> names1, names2;
    for (const auto& entry : first) names1.push_back(entry.first);
    for (const auto& entry : second) names2.push_back(entry.first);
    ASSERT_EQ(names1, names2);
    for (const auto& [name, bytes] : first) EXPECT_TRUE(second.at(name) == bytes) << name << " differs";
    EXPECT_EQ(SampleRun(again.Path(), message), ESampleRun::UP_TO_DATE) << message;

    // A folder of someone else's files is refused untouched.
    TestTempDir foreign;
    foreign.WriteFile("notes.txt", "mine");
    EXPECT_EQ(SampleRun(foreign.Path(), message), ESampleRun::REFUSED);
    EXPECT_EQ(Tree(foreign.Path()), (std::map<std::string, std::string>{{"notes.txt", "mine"}}));
}

// Test suites write a root each and delete it afterwards while it is still the working directory; the next
// root is written all the same, and the map's objects read that root's database.
TEST(SampleDataRun, WritesFromAWorkingDirectoryThatWasRemoved) {
    const fs::path before = fs::current_path();
    TestTempDir dir;
    fs::create_directories(dir.Path() / "gone");
    fs::current_path(dir.Path() / "gone");
    fs::remove(dir.Path() / "gone");
    EXPECT_NO_THROW(SampleGenerate(dir.Path() / "root"));
    EXPECT_TRUE(fs::exists(dir.Path() / "root" / sample::kMap));
    fs::current_path(before);
    os::ForgetResolvedPaths();
}

TEST_F(SampleRootTest, DatabaseLoadsBothRootsAndTheirTablesWithoutAReport) {
    const CResMain& db = CResMain::GetInstance();
    // The addon's unit replaces the base one whole, texts included.
    const CResUnitRTS& replaced = db.GetUnitsRTS().at(sample::kReplacedUnit);
    EXPECT_EQ(replaced.GetHealth(), 220);
    EXPECT_EQ(replaced.GetName(), u"Sample veteran archer");
    EXPECT_EQ(replaced.GetDescription().rfind(u"Sample veteran archer: ", 0), 0u);
    EXPECT_EQ(db.GetUnitsRTS().at(1).GetName(), u"Sample worker");

    // Every table filled, every record named.
    auto named = [](const auto& table, const char* what) {
        EXPECT_FALSE(table.empty()) << what;
        for (const auto& [id, record] : table) {
            EXPECT_NE(record.GetName(), u"no string") << what << " " << id;
            EXPECT_NE(record.GetDescription(), u"no description") << what << " " << id;
        }
    };
    named(db.GetAbilities(), "abilities");
    named(db.GetBuildingsNPC(), "NPC buildings");
    named(db.GetBuildingsRTS(), "RTS buildings");
    named(db.GetBuildingUpgrades(), "building upgrades");
    named(db.GetItemsEquipment(), "equipment");
    named(db.GetItemsMisc(), "misc items");
    named(db.GetItemSets(), "item sets");
    named(db.GetObjects(), "objects");
    named(db.GetResources(), "resources");
    named(db.GetSkills(), "skills");
    named(db.GetSpells(), "spells");
    named(db.GetUnitsHero(), "heroes");
    named(db.GetUnitsNPC(), "NPC units");
    named(db.GetUnitsRTS(), "RTS units");
    named(db.GetUnitUpgrades(), "unit upgrades");
    EXPECT_FALSE(db.GetHeads().empty());
    EXPECT_FALSE(db.GetItemsGenericBase().empty());
    EXPECT_FALSE(db.GetItemsGenericPrefix().empty());
    EXPECT_FALSE(db.GetItemsGenericSuffix().empty());
    EXPECT_FALSE(db.GetPlayerTemplates().empty());
    EXPECT_FALSE(db.GetQuests().empty());
    EXPECT_FALSE(db.GetRaces().empty());
    EXPECT_FALSE(db.GetFortyByteRecords().empty());
    EXPECT_FALSE(db.GetUnitsAvatar().empty());
    EXPECT_FALSE(db.GetSixteenBitValues().empty());
    EXPECT_FALSE(db.GetXPTable().empty());
    EXPECT_EQ(db.GetBuildingsRTS().at(60).GetUnitUpgrades(), (std::vector<uint32_t>{70, 71}));
    EXPECT_FALSE(db.GetNamedTexts().empty());

    // The tuning files of the base root.
    EXPECT_EQ(db.GetJobDurations().size(), 3u);
    EXPECT_EQ(db.GetWalkSpeeds().size(), 5u);
    EXPECT_EQ(db.GetProjectileStartPositions().size(), 3u);
    EXPECT_TRUE(db.HasRegeneration(1));
    EXPECT_EQ(db.GetBoundSkill(2), 1u);
    EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
}

TEST_F(SampleRootTest, ArchiveMountsAndTheLooseCopyWins) {
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    files.RegisterPaks(sample::kPakBase);
    std::string packedName = sample::kLooseAndPacked;
    std::replace(packedName.begin(), packedName.end(), '/', '\\');
    ASSERT_TRUE(FsGetPakFiles().HasFile(packedName));
    CFsFileInputPak packed(packedName);
    std::string packedBytes(packed.GetSize(), '\0');
    packed.Read(packedBytes.data(), uint32_t(packedBytes.size()));
    const std::string loose = ReadDisk(root / sample::kLooseAndPacked);
    EXPECT_NE(packedBytes, loose);
    EXPECT_EQ(ReadFs(sample::kLooseAndPacked), loose);

    // What lies in the archive only is found through the file system.
    size_t packedOnly = 0;
    for (const SSampleTexture& t : SampleTextures())
        if (t.packed) {
            ++packedOnly;
            EXPECT_FALSE(fs::exists(root / t.path)) << t.path;
            EXPECT_TRUE(files.FileExists(t.path)) << t.path;
        }
    for (const SSampleMesh& m : SampleMeshes())
        if (m.packed) {
            ++packedOnly;
            EXPECT_TRUE(files.FileExists(m.path)) << m.path;
        }
    EXPECT_EQ(packedOnly, 11u);  // seven selection decals, four selection icons
    EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
}

TEST_F(SampleRootTest, MeshesLoadWithBoxLocatorsAndShapesAndTheAnimationReads) {
    CTestRecordingDisplay display(0x300, 0x300);
    // The display's log moves the working directory into a home of its own: back to the root.
    fs::current_path(root);
    os::ForgetResolvedPaths();
    CFsFileSystem::GetInstance().RegisterPaks(sample::kPakBase);
    CDrwResourcePool& pool = CDrwResourcePool::GetInstance();
    for (const SSampleMesh& m : SampleMeshes()) {
        SCOPED_TRACE(m.path);
        CDrwResource* resource = pool.Acquire(m.path);
        ASSERT_NE(resource, nullptr);
        ASSERT_NE(resource->GetMeshFile(), nullptr);
        ASSERT_GE(resource->GetMeshFile()->GetPairs().size(), 1u);
        // One-coloured meshes: each specular colour is of the diffuse hue, not the reader's magenta default.
        for (const auto& pair : resource->GetMeshFile()->GetPairs()) {
            const auto* material = dynamic_cast<const CDspSingleColorMaterial*>(pair.material.get());
            ASSERT_NE(material, nullptr);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(4.0f * material->specular[c], material->diffuse[c], 1e-5f) << c;
        }
        EXPECT_GT(resource->GetMeshFile()->GetBoundingBox().max.y, 0.0f);
        ASSERT_GE(resource->GetGeometryCount(), 1u);
        EXPECT_FALSE(resource->GetGeometryMesh(0)->GetVertices().empty());
        EXPECT_EQ(resource->GetLocatorList() != nullptr, m.locators);
        EXPECT_EQ(resource->GetCollisionShape() >= 0, m.collision);
        EXPECT_EQ(resource->GetOBBTree(0) != nullptr, !m.tagged);
        pool.Release(resource);
    }
    EXPECT_EQ(pool.GetEntryCount(), 0u);

    // The house: anchor, skeleton with the animated joint, collision shapes for the database.
    const CDrwResource house("base/gfx/objects/sample_house.drs", 0);
    ASSERT_NE(house.GetLocatorList(), nullptr);
    EXPECT_NE(house.GetLocatorList()->FindType(CGdLocatorList::kAnchorType), nullptr);
    EXPECT_EQ(house.GetLocatorList()->GetLocators().size(), 17u);
    // A building made from the record asks for its work places, ranged-attack places and flames: a list the
    // mesh lacks is a critical box when the user places the house. Its visual reads the health bar's anchor,
    // the night lights' places and the chimney smoke's place.
    for (uint32_t kind : {4u, 7u, 8u, 10u, 17u, 18u})
        EXPECT_NE(house.GetLocatorList()->FindType(kind), nullptr) << kind;
    ASSERT_NE(house.GetSkeleton(), nullptr);
    EXPECT_EQ(house.GetSkeleton()->FindJoint("door"), 1);
    EXPECT_NE(CResMeshCache::GetInstance().GetCollisionShape("base/gfx/objects/sample_house"), nullptr);
    EXPECT_NE(CResMeshCache::GetInstance().GetCollisionTree("base/gfx/objects/sample_house"), nullptr);
    EXPECT_NE(CResMeshCache::GetInstance().GetPlacementShape("base/gfx/objects/sample_post"), nullptr);

    const CSkAnimation animation(kSampleAnimation);
    ASSERT_EQ(animation.GetTracks().size(), 1u);
    EXPECT_EQ(animation.GetKeys().size(), 3u);
    EXPECT_FLOAT_EQ(animation.GetDuration(), 1.0f);
    ASSERT_EQ(animation.GetEvents().size(), 1u);
    EXPECT_EQ(animation.GetEventText(animation.GetEvents()[0]), "open");
    EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
    CDrwResourcePool::DestroyTheInstance();
}

TEST_F(SampleRootTest, XmlTablesHoldTheirRecords) {
    auto load = [](const char* path) {
        auto document = std::make_unique<CXmlDomDocument>();
        document->Load(path);
        return document;
    };
    auto children = [](const TiXmlNode* parent, const char* name = nullptr) {
        size_t n = 0;
        if (!name) {
            for (const TiXmlElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement()) ++n;
            return n;
        }
        for (const TiXmlElement* e = parent->FirstChildElement(name); e; e = e->NextSiblingElement(name)) ++n;
        return n;
    };
    auto document = load("base/data/teamColors.xml");
    const TiXmlElement* colors = document->FirstChildElement("colors");
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(children(colors->FirstChildElement("playerColors"), "color"), 8u);
    EXPECT_STREQ(colors->FirstChildElement("playerColors")->Attribute("num"), "8");
    EXPECT_EQ(children(colors->FirstChildElement("digitColors"), "color"), 4u);

    document = load("base/data/crossfadeDurationTable.xml");
    EXPECT_EQ(children(document->FirstChildElement(), "crossFade"), 5u);

    // Every worker tool names a mesh of the root.
    document = load("base/data/workerTools.xml");
    size_t tools = 0;
    for (const TiXmlElement* f = document->FirstChildElement()->FirstChildElement("fraction"); f;
         f = f->NextSiblingElement("fraction"))
        for (const TiXmlElement* e = f->FirstChildElement("equipment"); e; e = e->NextSiblingElement("equipment")) {
            ++tools;
            EXPECT_TRUE(fs::exists(e->Attribute("fn"))) << e->Attribute("fn");
        }
    EXPECT_EQ(tools, 8u);

    // Waterfall definitions are top-level elements; the first names an object of the database.
    document = load("base/data/editorWaterfallSettings.xml");
    EXPECT_EQ(children(document.get(), "Waterfall"), 2u);
    const TiXmlElement* waterfall = document->FirstChildElement("Waterfall");
    EXPECT_STREQ(waterfall->Attribute("name"), "Sample waterfall");
    EXPECT_EQ(children(waterfall, "Blockbit"), 4u);
    EXPECT_EQ(children(waterfall, "TerrainMod"), 3u);

    document = load("base/data/waterParameters.xml");
    EXPECT_EQ(children(document->FirstChildElement("ColorParameters"), nullptr), 2u);
    EXPECT_EQ(children(document->FirstChildElement("WaveParameters"), nullptr), 2u);
    EXPECT_EQ(children(document->FirstChildElement("LavaParameters"), nullptr), 1u);
    CMtlWaterParameters& presets = CMtlWaterParameters::GetInstance();
    EXPECT_NO_THROW(presets.Load("base/data/waterParameters.xml"));
    EXPECT_EQ(presets.GetColorParameters("swamp").turbidity, 0.8f);
    EXPECT_EQ(presets.GetWaveParameters("stormy").wave[0].wavelength, 20.0f);
    EXPECT_TRUE(fs::exists(presets.GetLavaParameters("sampleLava").diffuseTexture));
    CMtlWaterParameters::DestroyTheInstance();

    // The lit configuration: its sections, and textures the root holds.
    document = load("base/data/litConfig.xml");
    for (const char* section : {"atmosphere", "autoExposure", "celestialBodies", "lighting", "postGlow", "world", "clouds"})
        EXPECT_NE(document->FirstChildElement(section), nullptr) << section;
    const TiXmlElement* bodies = document->FirstChildElement("celestialBodies");
    const TiXmlElement* texture = document->FirstChildElement("clouds")->FirstChildElement("layer")->FirstChildElement("texture");
    for (const char* path : {bodies->Attribute("sunTexture"), bodies->Attribute("moonTexture"),
                             bodies->Attribute("starsTexture"), texture->Attribute("name")})
        EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
}

TEST_F(SampleRootTest, MapOpensWithItsHillAndSavesAgainWithTheSameEntities) {
    const std::string saved = (home.Path() / "resaved.map").string();
    CLogTriggerEditor trigger(10.0f);
    {
        CCnkFileInput reader(sample::kMap);
        CLogTypeEditorLoadMap logic(&trigger, &reader, nullptr);
        const CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
        EXPECT_EQ(world.GetWorldSizeX(), sample::kMapSize);
        EXPECT_EQ(world.GetWorldSizeY(), sample::kMapSize);
        EXPECT_GT(world.GetTileHeight(128, 128), 15.0f);
        EXPECT_EQ(world.GetTileHeight(8, 8), 0.0f);
        // The grove: every tree object in turn, all on the hill.
        std::map<uint32_t, int> trees;
        CGdEntityIterator objects(CGdEntity::CATEGORY_OBJECT);
        while (CGdEntity* entity = objects.Next()) {
            const auto& object = static_cast<const CGdObject&>(*entity);
            const uint32_t type = object.GetObjectType();
            if (type < sample::kTreeObject || type >= sample::kTreeObject + std::size(sample::kTreeNames)) continue;
            ++trees[type];
            const CMatVector3& p = object.GetWorldPosition();
            EXPECT_GT(world.GetHeight(p.x, p.z), 5.0f) << p.x << " " << p.z;
        }
        const std::map<uint32_t, int> grove = {{sample::kTreeObject, 8}, {sample::kTreeObject + 1, 8},
                                               {sample::kTreeObject + 2, 8}};
        EXPECT_EQ(trees, grove);
        LogSaveMapFile(logic, saved, reader.GetCallerWordB() + 1);
    }
    auto entities = [](const std::string& bytes) {
        for (const FmtCnkReadChunk& chunk : FmtCnkReadFile(bytes).chunks)
            if (chunk.id == 1000) return chunk.payload;
        ADD_FAILURE() << "no chunk 1000";
        return std::string();
    };
    EXPECT_TRUE(entities(ReadDisk(root / sample::kMap)) == entities(ReadDisk(saved)));
    EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
}

TEST_F(SampleRootTest, EveryTextureLoadsOnTheDeviceAndTheNewMapLayersResolve) {
    ASSERT_TRUE(GpuTestContext().IsValid()) << GpuTestContext().GetError();
    gpu::CDspSystemGL system(GpuTestContext());
    gpu::PresentParameters pp;
    pp.backBufferWidth = 16;
    pp.backBufferHeight = 16;
    pp.backBufferFormat = gpu::Format::A8R8G8B8;
    std::unique_ptr<gpu::IDspDevice> device;
    ASSERT_EQ(system.CreateDevice(0, gpu::kCreateHardwareVertexProcessing, pp, device), gpu::kOk);
    CDspBaseTexturesDX9::Create(*device, 3000);
    CFsFileSystem::GetInstance().RegisterPaks(sample::kPakBase);
    CDspBaseTextures& textures = *DspGetTextures();

    for (const SSampleTexture& t : SampleTextures()) {
        SCOPED_TRACE(t.path);
        const int32_t handle = textures.Load(t.path, 0, 0.0f);
        ASSERT_GE(handle, 0);
        SDspTextureInfo info;
        ASSERT_TRUE(textures.GetInfo(handle, info));
        EXPECT_EQ(info.width, t.width);
        EXPECT_EQ(info.height, t.height);
        // Image files other than DDS get their whole mip chain from the service.
        const bool dds = t.format <= SSampleTexture::A8R8G8B8;
        EXPECT_EQ(info.mipLevels, dds ? t.levels : uint32_t(std::bit_width(std::max(t.width, t.height))));
        const uint32_t expected[] = {DSP_FMT_DXT1, DSP_FMT_DXT5, DSP_FMT_A8R8G8B8, DSP_FMT_R8G8B8, DSP_FMT_A8R8G8B8};
        EXPECT_EQ(info.format, expected[t.format]);
    }

    // The 32 layer names a new map gives its texture slots, without extension, and its grass layers' blades.
    const CGdWorld world(sample::kMapSize, sample::kMapSize);
    for (uint32_t slot = 0; slot < CGdWorld::kTextureSlots; ++slot) {
        const std::string& name = world.GetTerrainTexture(slot).Name;
        EXPECT_GE(textures.Load(name, 0, 0.0f), 0) << name;
    }
    for (uint32_t layer = 0; layer < CGdGrass::kLayerCount; ++layer) {
        const std::string& name = world.GetGrass().GetLayer(layer).BladeTextureFilename;
        EXPECT_GE(textures.Load(name, 0, 0.0f), 0) << name;
    }
    EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
    CDspBaseTexturesDX9::Destroy();
}

// Every tree the database names (model kind 13, the name plus ".spt") is a tree of the kit's own format, not a
// placeholder: it names its bark and leaf textures, which lie beside it.
TEST_F(SampleRootTest, DatabaseTreesLoadThroughTheTreeKitWithTheirTextures) {
    const CResMain& db = CResMain::GetInstance();
    std::vector<std::string> named;
    for (uint32_t id = sample::kTreeObject; id < sample::kTreeObject + std::size(sample::kTreeNames); ++id)
        named.push_back(db.GetObjects().at(id).GetModelList().GetModelName(13));
    named.push_back(db.GetResources().at(sample::kTreeResource).GetModelList().GetModelName(13));
    ASSERT_EQ(named.size(), 4u);
    EXPECT_EQ(named[3], named[0]);

    std::unique_ptr<ITreeKit> kit = CreateTreeKit();
    for (const std::string& name : named) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadFs(name + ".spt");
        std::unique_ptr<ITreeKitTree> tree = kit->CreateTree();
        ASSERT_TRUE(tree->LoadTree(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size())))
            << kit->GetCurrentError();
        ASSERT_TRUE(tree->Compute(nullptr, 1, 1));
        STreeKitTextures textures;
        tree->GetTextures(textures);
        for (const char* texture : {textures.branch, textures.composite}) {
            ASSERT_NE(std::string(texture), "");
            EXPECT_TRUE(fs::exists(fs::path(name).parent_path() / texture)) << texture;
        }
        float box[6];
        tree->GetBoundingBox(box);
        EXPECT_GT(box[4] - box[1], 1.0f);
    }
    EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
}

// The terrain names points of the transition texture by each vertex's weight coordinate (the whole part a third
// of the way down per step, the fraction across). Where a triangle's corner lies, the corner's own layer must weigh
// all: a cell then shows its own texture, never a mix of its triple's other layers. Every texel's weights add up to
// one, so blends neither brighten nor darken the ground.
TEST_F(SampleRootTest, TheTransitionTextureKeepsEveryCornersOwnLayerWhole) {
    const std::string dds = ReadFs("base/gfx/terrain/smooth_transition.dds");
    constexpr uint32_t kSide = 64, kHeader = 128;
    ASSERT_GE(dds.size(), kHeader + kSide * kSide * 4);
    // Level 0 in B, G, R, A order; the shader weighs the triple's first layer by red, the second by blue, the third
    // by green.
    const int kSlotByte[3] = {2, 0, 1};
    auto texel = [&](float u, float v) {
        const uint32_t x = std::min(kSide - 1, uint32_t(u * kSide)), y = std::min(kSide - 1, uint32_t(v * kSide));
        return reinterpret_cast<const uint8_t*>(dds.data()) + kHeader + (y * kSide + x) * 4;
    };
    for (uint32_t code = 0; code < 43; ++code) {
        const uint32_t slots[3] = {code & 3, (code >> 2) & 3, (code >> 4) & 3};
        if (slots[0] == 3 || slots[1] == 3 || slots[2] == 3) continue;
        for (uint32_t corner = 0; corner < 3; ++corner) {
            const float p = CTrnSectorAtom::GetWeightCode(code, corner);
            const uint8_t* weights = texel(p - std::floor(p), std::floor(p) * 0.333333f);
            for (uint32_t slot = 0; slot < 3; ++slot) {
                if (slot == slots[corner]) EXPECT_GE(weights[kSlotByte[slot]], 250) << code << " " << corner;
                else EXPECT_LE(weights[kSlotByte[slot]], 5) << code << " " << corner << " " << slot;
            }
        }
    }
    for (uint32_t i = 0; i < kSide * kSide; ++i) {
        const uint8_t* w = reinterpret_cast<const uint8_t*>(dds.data()) + kHeader + i * 4;
        EXPECT_NEAR(w[0] + w[1] + w[2], 255, 1) << i;
    }
}

// The overlay's font from the root, drawn on Mesa: every lit pixel lies in a glyph rectangle the layout made
// (±1 pixel), and every glyph with dots lights some of its rectangle.
TEST_F(SampleRootTest, SystemFontTextLandsInItsLaidOutRectangles) {
    CTestGLView gl;
    ASSERT_NO_FATAL_FAILURE(gl.Open(128, 64));
    {
        CUIFont font("base\\ui\\fonts\\system.dft");
        font.SetSize(16.0f, 0.0f);
        EXPECT_FLOAT_EQ(font.GetLineHeight(), 20.0f);
        ASSERT_NE(font.GetPageMaterial(0), nullptr);
        ASSERT_GE(font.GetPageMaterial(0)->fontTexture->GetHandle(), 0);
        CDrwBatchRenderer batch;
        const std::string text = "Hg!|\n@Wj_";
        float x = 4.0f, y = 20.0f;
        for (char c : text) font.LayoutChar(batch, *gl.view, 1, uint8_t(c), 0, 0xFFFFFFFFu, x, y, 4.0f, nullptr);

        struct SRect {
            float left, top, right, bottom;
        };
        std::vector<SRect> rects;
        for (const auto& [key, b] : batch.GetBatches()) {
            std::vector<SUIFontVertex> v(b.bytes.size() / sizeof(SUIFontVertex));
            std::memcpy(v.data(), b.bytes.data(), v.size() * sizeof(SUIFontVertex));
            for (size_t i = 0; i + 5 < v.size(); i += 6)  // corners 1 (top left) and 3 (bottom right)
                rects.push_back({(v[i + 1].x + 1.0f) * 64.0f, (1.0f - v[i + 1].y) * 32.0f, (v[i + 3].x + 1.0f) * 64.0f,
                                 (1.0f - v[i + 3].y) * 32.0f});
        }
        ASSERT_EQ(rects.size(), 8u);

        gl.Clear(gpu::kClearTarget);
        CDrwRenderContext context;
        batch.Flush(*gl.view, context, true);
        const std::vector<uint32_t> pixels = gl.ReadPixels();
        std::vector<int> lit(rects.size(), 0);
        int stray = 0;
        for (uint32_t py = 0; py < 64; ++py)
            for (uint32_t px = 0; px < 128; ++px) {
                if (((pixels[py * 128 + px] >> 16) & 0xFF) < 0x40) continue;
                const float cx = float(px) + 0.5f, cy = float(py) + 0.5f;
                bool inside = false;
                for (size_t r = 0; r < rects.size(); ++r)
                    if (cx >= rects[r].left - 1 && cx <= rects[r].right + 1 && cy >= rects[r].top - 1 &&
                        cy <= rects[r].bottom + 1) {
                        inside = true;
                        ++lit[r];
                    }
                if (!inside) ++stray;
            }
        EXPECT_EQ(stray, 0);
        for (size_t r = 0; r < rects.size(); ++r) EXPECT_GT(lit[r], 4) << "glyph " << r;
    }
    gl.Close();
    EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
}

namespace {
// The picking mesh's vertices as the skeleton instance poses them (x, y, z each): the figure as drawn.
std::vector<float> SkinnedPositions(const CDrwResource& body, const CSkSkeletonInstance& instance) {
    const auto& vertices = body.GetGeometryMesh(0)->GetVertices();
    std::vector<float> out(3 * vertices.size() +
                           1);  // the routine writes a fourth float past all but the last
    EXPECT_EQ(SkSkinPositionsScalar(out.data(), &vertices[0].x, uint32_t(vertices.size()),
                                    body.GetSkinInfo()->GetRecords().data(),
                                    instance.GetSkinMatrices().data(), instance.GetJointCount()),
              0u);
    out.pop_back();
    return out;
}

std::pair<float, float> HeightRange(const std::vector<float>& positions) {
    float low = 1e9f, high = -1e9f;
    for (size_t i = 1; i < positions.size(); i += 3)
        low = std::min(low, positions[i]), high = std::max(high, positions[i]);
    return {low, high};
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}
}  // namespace

// The sample units stand as skinned figures: each names its figure (animation set and body), whose model
// skins every vertex and draws with the whole skeleton as palette; the animation set keys idle, walk (with
// its speed), attack and death by animation state; every animation the editor lists binds all joints and
// poses the figure above the ground, moves it, and a death ends lying down.
TEST_F(SampleRootTest, FiguresAreSkinnedAndTheirAnimationsPoseThemAboveTheGround) {
    CTestRecordingDisplay display(0x300, 0x300);
    fs::current_path(root);
    os::ForgetResolvedPaths();
    const CResMain& db = CResMain::GetInstance();
    const std::vector<SSampleFigure> figures = SampleFigures();
    const std::pair<const CResUnitBase*, std::string> units[] = {
        {&db.UnitGetRTS(sample::kWorkerUnit), sample::kWorkerFigure},
        {&db.UnitGetNPC(sample::kWolfUnit), sample::kWolfFigure},
        {&db.UnitGetHero(sample::kHeroUnit), sample::kHeroFigure}};
    for (const auto& [unit, base] : units) {
        const auto figure =
            std::find_if(figures.begin(), figures.end(), [&](const auto& f) { return f.base == base; });
        ASSERT_NE(figure, figures.end()) << base;
        EXPECT_EQ(unit->GetAnimationSet(), base);
        EXPECT_EQ(unit->GetModelList().GetModelName(5), figure->body);
    }

    for (const SSampleFigure& figure : figures) {
        SCOPED_TRACE(figure.base);
        const CDrwResource body(figure.body + ".drs", 0);
        const CSkSkeleton* skeleton = body.GetSkeleton();
        ASSERT_NE(skeleton, nullptr);
        ASSERT_NE(body.GetMeshFile(), nullptr);
        ASSERT_NE(body.GetSkinInfo(), nullptr);
        ASSERT_NE(body.GetJointMap(), nullptr);
        EXPECT_EQ(body.GetSkinInfo()->GetRecords().size(), body.GetGeometryMesh(0)->GetVertices().size());
        ASSERT_EQ(body.GetJointMap()->GetLists().size(), body.GetMeshFile()->GetPairs().size());
        for (const auto& palette : body.GetJointMap()->GetLists())
            EXPECT_EQ(palette.size(), skeleton->GetJointCount());

        // What Set Unit Animation lists for the unit: the animations whose names begin with the base's.
        std::vector<std::string> listed, written;
        const CFsDirectoryListing animations(figure.base + "*.ska");
        for (const CFsDirectoryEntry& entry : animations.GetEntries()) listed.push_back(entry.name);
        for (const std::string& name : figure.animations)
            written.push_back(fs::path(figure.base).filename().string() + "_" + name + ".ska");
        EXPECT_EQ(Sorted(listed), Sorted(written));
        for (const char* needed : {"idle", "walk", "attack", "hit", "die"})
            EXPECT_NE(std::find(figure.animations.begin(), figure.animations.end(), needed),
                      figure.animations.end())
                << needed;

        CVisAnimationSet set(figure.base + ".ams");
        const auto clipOf = [&](int32_t state) {
            SVisAnimationVariants* variants = set.GetVariants(6, 0, state, 0);
            return variants && !variants->empty() ? variants->front().fileName : std::string();
        };
        EXPECT_EQ(clipOf(0), figure.base + "_idle.ska");
        EXPECT_EQ(clipOf(1), figure.base + "_walk.ska");
        EXPECT_EQ(clipOf(8), figure.base + "_attack.ska");
        EXPECT_EQ(clipOf(12), figure.base + "_die.ska");
        EXPECT_GT(set.GetVariants(6, 0, 1, 0)->front().distance, 0.0f);
        EXPECT_EQ(set.GetEmotes().at("hit"), figure.base + "_hit.ska");
        EXPECT_GE(skeleton->FindJoint(set.GetHealthBarBone()), 0);
        EXPECT_GT(set.GetHealthBarOffset().y, 0.0f);

        for (const std::string& name : figure.animations) {
            SCOPED_TRACE(name);
            const CSkAnimation animation(figure.base + "_" + name + ".ska");
            EXPECT_EQ(animation.GetTrackCount(), 2 * skeleton->GetJointCount());
            CSkSkeletonInstance instance(skeleton);
            CSkAnimNode leaf;
            leaf.kind = CSkAnimNode::Sample;
            leaf.animationA = &animation;
            instance.SetAnimationTree(&leaf);
            ASSERT_EQ(instance.GetSamplers().size(), 1u);
            EXPECT_EQ(instance.GetSamplers()[0].GetCacheCount(), 2 * skeleton->GetJointCount());
            const auto pose = [&](float t) {
                leaf.parameter = t;
                instance.Animate();
                return SkinnedPositions(body, instance);
            };
            const std::vector<float> start = pose(0.0f), later = pose(0.4f);
            float moved = 0.0f;
            for (size_t i = 0; i < start.size(); ++i) moved = std::max(moved, std::fabs(start[i] - later[i]));
            EXPECT_GT(moved, 0.02f);
            for (float t : {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f}) {
                const auto [low, high] = HeightRange(pose(t));
                EXPECT_GT(low, -0.1f) << t;
                EXPECT_LT(high, 2.6f) << t;  // a tool raised overhead at most
                if (name == "idle") {
                    EXPECT_LT(low, 0.05f) << t << ": standing";
                }
            }
            if (name == "die") {
                EXPECT_LT(HeightRange(pose(1.0f)).second, 0.8f) << "lying";
            }
        }
    }

    // The hero's head record names its animation set and a head skinned on the body's skeleton.
    const CResHead& head = db.HeadGet(1);
    EXPECT_EQ(head.GetString(), sample::kHeroFigure);
    EXPECT_EQ(head.GetModelList().GetModelName(6), sample::kHeroHead);
    const CDrwResource headMesh(std::string(sample::kHeroHead) + ".drs", 0);
    const CDrwResource heroBody(std::string(sample::kHeroBody) + ".drs", 0);
    ASSERT_NE(headMesh.GetSkeleton(), nullptr);
    ASSERT_NE(heroBody.GetSkeleton(), nullptr);
    ASSERT_EQ(headMesh.GetSkeleton()->GetJointCount(), heroBody.GetSkeleton()->GetJointCount());
    for (const CSkSkeleton::SJoint& joint : heroBody.GetSkeleton()->GetJoints())
        EXPECT_EQ(headMesh.GetSkeleton()->FindJoint(joint.name), int32_t(joint.index)) << joint.name;
    EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
}

// Every effect description lies in the effects folder Set Effect lists and reads back whole: emitters drawing
// from the root's particle atlas in the current particle model, lights, the nested effects read from their
// own files or inline, the sound description of the fire; and the records name them.
TEST_F(SampleRootTest, EffectsReadWithTheirElementsAndTheRecordsNameThem) {
    CTestRecordingDisplay display(0x300, 0x300);
    fs::current_path(root);
    os::ForgetResolvedPaths();
    std::vector<std::string> listed;
    const CFsDirectoryListing folder("base/gfx/effects/*.xml");
    for (const CFsDirectoryEntry& entry : folder.GetEntries())
        if (!entry.directory) listed.push_back("base/gfx/effects/" + entry.name);
    EXPECT_EQ(Sorted(listed), Sorted(SampleEffects()));

    struct SElements {
        std::vector<const CFxNodeEmitter*> emitters;
        int lights = 0;
        std::vector<const CFxNodeMaster*> nested;
    };
    const std::function<void(const CDrwNode&, SElements&)> collect = [&](const CDrwNode& node,
                                                                         SElements& found) {
        for (const CDrwNode* child : node.GetChildren()) {
            if (const auto* emitter = dynamic_cast<const CFxNodeEmitter*>(child))
                found.emitters.push_back(emitter);
            if (dynamic_cast<const CFxNodeLight*>(child)) ++found.lights;
            if (const auto* master = dynamic_cast<const CFxNodeMaster*>(child))
                found.nested.push_back(master);
            collect(*child, found);
        }
    };
    std::map<std::string, SElements> effects;
    std::map<std::string, std::unique_ptr<CFxNodeMaster>> masters;
    for (const std::string& path : SampleEffects()) {
        SCOPED_TRACE(path);
        masters[path] = std::make_unique<CFxNodeMaster>(path, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                        nullptr, nullptr, nullptr, 0);
        SElements& found = effects[path];
        collect(*masters[path], found);
        for (const CFxNodeEmitter* emitter : found.emitters) {
            EXPECT_EQ(emitter->GetEmitter().settings.textureName, sample::kParticleTexture);
            EXPECT_FALSE(emitter->GetEmitter().IsLegacy());
            EXPECT_GT(emitter->GetEmitter().settings.parameters.particleCount, 0);
        }
        for (const CFxNodeMaster* nested : found.nested) EXPECT_FALSE(nested->GetChildren().empty());
        EXPECT_FALSE(found.emitters.empty() && found.lights == 0);
    }
    // The object's fire: flames and sparks, a light, smoke read from its own file, and the hum.
    const SElements& fire = effects[sample::kBrazierEffect];
    EXPECT_GE(fire.emitters.size(), 3u);
    EXPECT_EQ(fire.lights, 1);
    ASSERT_EQ(fire.nested.size(), 1u);
    EXPECT_EQ(fire.nested[0]->GetFileName(), sample::kSmokeEffect);
    EXPECT_EQ(fire.nested[0]->GetEmbedded(), 0);
    const CFxNodeMaster& brazier = *masters.at(sample::kBrazierEffect);
    EXPECT_EQ(brazier.GetOwnContext().soundFile, sample::kEffectSoundSet);
    ASSERT_EQ(brazier.GetOwnContext().soundVariants.GetVariants().size(), 1u);
    EXPECT_EQ(brazier.GetOwnContext().soundVariants.PickVariant(), sample::kEffectSound);
    // The spell's effect: a window of its own and an inline nested effect.
    const SElements& spell = effects[sample::kSpellEffect];
    ASSERT_EQ(spell.nested.size(), 1u);
    EXPECT_EQ(spell.nested[0]->GetEmbedded(), 1);
    EXPECT_EQ(effects[sample::kNightLightEffect].lights, 1);
    EXPECT_EQ(effects[sample::kChimneyEffect].nested.size(), 1u);

    const CResMain& db = CResMain::GetInstance();
    const auto names = [](const CResModelList& models, const std::string& name) {
        return std::any_of(models.GetEntries().begin(), models.GetEntries().end(),
                           [&](const CResModelEntry& e) { return e.name == name; });
    };
    EXPECT_TRUE(names(db.ObjectGet(sample::kBrazierObject).GetModelList(), sample::kBrazierEffect));
    EXPECT_EQ(db.SpellGet(sample::kEffectSpell).GetEffectName(sample::kEffectSpellSlot),
              sample::kSpellEffect);
    const CResBuildingRTS& house = db.BuildingGetRTS(sample::kHouseBuilding);
    const CResBuildingUpgrade upgrade = house.GetUpgrade(sample::kEffectUpgrade);
    EXPECT_TRUE(names(upgrade.GetModelList(), sample::kUpgradeEffect));
    EXPECT_EQ(house.GetModelList().FindEntryByExtension(42, ".xml")->name, sample::kNightLightEffect);
    EXPECT_EQ(house.GetModelList().FindEntryByExtension(51, ".xml")->name, sample::kChimneyEffect);
    EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
}

// The house's visual life as the building visual reads its record: the scaffolding it rises in, a chimney in
// a slot the second upgrade fades out for its tower while the first slides a plinth up; every part a mesh of
// the root. The engine's fire and dust effects for damage, rising and collapse are there.
TEST_F(SampleRootTest, TheHouseNamesItsConstructionSiteUpgradePartsAndDamageEffects) {
    CTestRecordingDisplay display(0x300, 0x300);
    fs::current_path(root);
    os::ForgetResolvedPaths();
    const CResBuildingRTS& house = CResMain::GetInstance().BuildingGetRTS(sample::kHouseBuilding);
    const CResModelList& models = house.GetModelList();
    const CResModelEntry* main = models.FindEntryByExtension(1, "");
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->secondName.empty()) << "the door's animation";
    const std::string site = models.GetModelName(3);
    const CResModelEntry* chimney = models.FindEntry(4, false);
    ASSERT_NE(chimney, nullptr);
    const CResBuildingUpgrade plinth = house.GetUpgrade(sample::kEffectUpgrade);
    const CResBuildingUpgrade tower = house.GetUpgrade(62);
    ASSERT_EQ(tower.GetWorkModelList().GetEntries().size(), 1u);
    EXPECT_EQ(tower.GetWorkModelList().GetEntries()[0].word, chimney->word)
        << "the tower replaces the chimney";
    ASSERT_EQ(tower.GetModelList().GetEntries().size(), 1u);
    EXPECT_EQ(tower.GetModelList().GetEntries()[0].word, chimney->word);
    EXPECT_EQ(tower.GetModelList().GetEntries()[0].flags, 1) << "fading";
    std::vector<std::string> parts = {site, chimney->name, tower.GetModelList().GetEntries()[0].name};
    for (const CResModelEntry& entry : plinth.GetModelList().GetEntries())
        if (CResModelList::GetExtension(entry.name) != ".xml") parts.push_back(entry.name);
    ASSERT_EQ(parts.size(), 4u);
    for (const std::string& part : parts) {
        SCOPED_TRACE(part);
        const CDrwResource mesh(part + ".drs", 0);
        ASSERT_NE(mesh.GetMeshFile(), nullptr);
        EXPECT_GT(mesh.GetMeshFile()->GetBoundingBox().max.y, 0.0f);
    }
    for (const char* effect : {sample::kBuildingFireEffect, sample::kBuildingDustEffect})
        EXPECT_TRUE(CFsFileSystem::GetInstance().FileExists(effect)) << effect;
    EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
}
