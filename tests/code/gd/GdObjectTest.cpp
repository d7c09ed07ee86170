// Map objects, resource deposits and portal points; their lever, portal and travel-stone aspects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStreamException.h"
#include "BaseStreamTextOutput.h"
#include "FmtChunkFile.h"
#include "FmtDrsFile.h"
#include "FmtResTableRecords.h"
#include "GdAspectCollision.h"
#include "GdAspectCombat.h"
#include "GdAspectLever.h"
#include "GdAspectPortal.h"
#include "GdFactoryServices.h"
#include "GdFigureTestKit.h"
#include "GdMain.h"
#include "GdMapTestKit.h"
#include "GdObject.h"
#include "GdObjectResource.h"
#include "GdObjectTestKit.h"
#include "GdPortalPoint.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "ResMeshCache.h"
#include "TestReferenceCrc.h"

namespace {

// Ids shared by the records that SetUp writes and the constructors the tests call. The object ids
// go into table 9014 and the two heaps into 9015, so a new type needs a record there too.
enum : uint32_t {
    kPlainObject = 10,
    kLeverObject = 11,   // flag bit 0
    kGateObject = 12,    // flag bit 1
    kPortalObject = 13,  // flag bit 2
    kStoneObject = 14,   // flag bit 5
    kWoodHeap = 20,      // resource of kind 1: collision cylinder
    kRockHeap = 21,      // resource of kind 2: generic shape
    kWallObject = 15,    // a model with a collision mesh and tree
    kShapedGate = 16,    // flag bit 1 with the same model
};

// A collision mesh spanning (0, 0, 0)–(2, 3, 4) and its box tree.
std::string WallDrs() {
    // One triangle is enough: its corners (0, 0, 0), (2, 3, 0) and (0, 0, 4) span the box that the
    // wall and gate tests expect from GetBoundingBox.
    const std::string mesh = FmtGeoMeshBlob({0, 1, 2}, {{0, 0, 0, 0}, {2, 3, 0, 0}, {0, 0, 4, 0}});
    FmtObbNode root;
    const std::string tree = FmtObbTreeBlob(3, {root}, {{0, 1, 2}});
    return FmtWriteCnkTree({{"CGeoMesh", mesh, 0, {{"collisionShape", mesh, 0, {}}}},
                            {"CGeoOBBTree", tree, 0, {{"collisionShape", tree, 0, {}}}}});
}

// Builds one record of the object table. With no model name the model list stays empty, which
// gives the tests objects without a collision shape.
std::string ObjectRecord(uint32_t id, uint8_t flags, const std::string& model = {}) {
    FmtObject object;
    object.id = id;
    object.flags = flags;
    if (!model.empty()) object.models = {{0, 1, 0, model, ""}};
    return FmtBlob(object);
}

// Job chains that also note the figures moved out of a closing gate.
class ObjectJobs : public RecordingJobs {
public:
    // Keeps the box and drops the matrix, so a test can check which area was cleared but not the
    // transform passed with it.
    void MoveFiguresOutOfBox(const CGeoAABox& box, const CMatMatrix43&) override { boxes.push_back(box); }
    std::vector<CGeoAABox> boxes;
};

// Writes each callback as a line of text, so a test compares order and number of notifications in
// one go. It derives from the resource listener and is also passed as a plain object listener, so
// one class serves both kinds of entity.
class ObjectListenerLog : public CGdObjectResourceListener {
public:
    void OnObjectDestroyed(CGdObject*) override { log.push_back("destroyed"); }
    void OnLeverEnabled(CGdObject*) override { log.push_back("lever enabled"); }
    void OnLeverDisabled(CGdObject*) override { log.push_back("lever disabled"); }
    void OnLeverSwitched(CGdObject*) override { log.push_back("lever switched"); }
    void OnPortalEnabled(CGdObject*) override { log.push_back("portal enabled"); }
    void OnPortalDisabled(CGdObject*) override { log.push_back("portal disabled"); }
    void OnScaleChanged(CGdObject*) override { log.push_back("scale"); }
    void OnAmountChanged(CGdObjectResource*, uint16_t from, uint16_t to) override {
        log.push_back("amount " + std::to_string(from) + " " + std::to_string(to));
    }
    std::vector<std::string> log;
};

class ObjectTest : public ResDatabaseTest {
protected:
    // Builds the data before anything reads it: the base class runs first, the mesh file and the
    // tables are written next, and Db() follows GameData. The path manager and job recorders are
    // in place before a test creates its first entity, because constructors of blocking entities
    // already report to the path manager.
    void SetUp() override {
        ResDatabaseTest::SetUp();
        std::vector<FmtResChunk> tables = FigureTables();
        Write("wall.drs", WallDrs());
        // The record names the model without its extension, although the file on disk is wall.drs.
        const std::string wall = (dir.Path() / "wall").string();
        tables.push_back(ResChunk(9014, 2,
                                  {ObjectRecord(kPlainObject, 0), ObjectRecord(kLeverObject, 0x1),
                                   ObjectRecord(kGateObject, 0x2), ObjectRecord(kPortalObject, 0x4),
                                   ObjectRecord(kStoneObject, 0x20), ObjectRecord(kWallObject, 0, wall),
                                   ObjectRecord(kShapedGate, 0x2, wall)}));
        // The last argument is the amount a heap gets when it is read from a map: 40 for the wood,
        // 30 for the rock.
        tables.push_back(ResChunk(9015, 2, {ResourceRecord(kWoodHeap, 1, 40), ResourceRecord(kRockHeap, 2, 30)}));
        GameData("base", tables);
        Db();
        IGdPathManager::Set(&paths);
        IGdJobs::Set(&jobs);
        // The tests still reach both factories through Get() after this, so null does not leave
        // them without one.
        IGdEntityFactory::Set(nullptr);
        IGdAspectFactory::Set(nullptr);
    }
    // Takes the singletons down so that no entity or trigger state reaches the next test. The path
    // manager is cleared after the id administration, because deleting a blocking entity reports
    // to it.
    void TearDown() override {
        CGdIdAdministration::DestroyTheInstance();
        CGdTriggerManager::DestroyTheInstance();
        CGdRandomGenerator::DestroyTheInstance();
        CGdEntityQuadTree::DestroyInstance();
        IGdPathManager::Set(nullptr);
        IGdJobs::Set(nullptr);
        CResMeshCache::DestroyTheInstance();
        ResDatabaseTest::TearDown();
    }

    CGdIdAdministration& Admin() { return CGdIdAdministration::GetInstance(); }
    // Hands the entity to the id administration and returns the same pointer, so that creation and
    // use fit in one expression. Tests that look up an id, a name or a category count rely on this
    // step.
    template <typename T>
    T* Register(T* entity) {
        Admin().AddEntity(entity);
        return entity;
    }
    // The angle is fixed at 0.5, so the rotation part of the transform is not the identity, which
    // gives the scale test something to multiply.
    CGdObject* NewObject(uint32_t type, const CMatVector3& position = CMatVector3(10.0f, 0.0f, 20.0f)) {
        return Register(new CGdObject(type, position, 0.5f));
    }
    // Rebuilds an entity through the factory, as a load does. The result is null when the record
    // yields another class, so callers check it before use, and they delete it themselves. A
    // refused record throws out of here before the leftover check runs.
    template <typename T>
    T* Read(const std::string& bytes, int mode) {
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        CGdEntity* entity = IGdEntityFactory::Get().CreateFromStream(in, mode, nullptr, false);
        // An unknown remainder counts as 1 and fails too, so a reader that stops early cannot pass
        // unnoticed.
        EXPECT_EQ(in.BytesLeft().value_or(1), 0u) << "record not consumed whole";
        return dynamic_cast<T*>(entity);
    }
    static std::string Saved(const CGdEntity& entity, int mode) {
        CBaseMemoryStreamOutput out;
        entity.Save(out, mode, nullptr);
        return BytesOf(out);
    }
    static std::string SavedAspect(const CGdAspect& aspect, int mode) {
        CBaseMemoryStreamOutput out;
        aspect.Save(out, mode, nullptr);
        return BytesOf(out);
    }

    RecordingPathManager paths;
    ObjectJobs jobs;
};

// --- objects ---

TEST_F(ObjectTest, ObjectRecordsRoundTripInBothModes) {
    for (int mode : {1, 2}) {
        CGdObject* object = NewObject(kPlainObject);
        // In map mode the original stays alive beside its copy, since a map record does not bring
        // the id back.
        object->SetHeightDelta(2.0f);
        object->SetScale(1.5f);
        const std::string bytes = Saved(*object, mode);
        // A save game brings the id back: the original goes first.
        if (mode == 2) delete object;
        auto* copy = Read<CGdObject>(bytes, mode);
        ASSERT_NE(copy, nullptr) << mode;
        EXPECT_EQ(copy->GetCategory(), uint32_t(CGdEntity::CATEGORY_OBJECT));
        EXPECT_EQ(copy->GetObjectType(), kPlainObject);
        EXPECT_EQ(copy->GetHeightDelta(), 2.0f);
        EXPECT_EQ(copy->GetScale(), 1.5f);
        EXPECT_EQ(Saved(*copy, mode), bytes) << mode;
        delete copy;
    }
}

// Puts hand-written tails behind a real record head to cover the older layouts. Version 4 has
// type, height delta and scale; version 3 lacks the scale, which becomes 1; version 2 also lacks
// the delta, which becomes 0; version 1 stores the type in two bytes instead of four.
TEST_F(ObjectTest, ObjectReadsEveryMapVersion) {
    CGdObject* object = NewObject(kPlainObject);
    const std::string full = Saved(*object, 1);
    // The tail is one version byte and three fields of four bytes, 1 + 4 + 4 + 4 = 13. A field
    // added to the object record changes this number and the one used for the save game below.
    const std::string head = full.substr(0, full.size() - 13);  // before version, type, delta, scale
    auto bytes = [](std::initializer_list<uint8_t> list) { return std::string(list.begin(), list.end()); };
    const struct {
        std::string record;
        float delta;
        float scale;
    } cases[] = {
        {bytes({4, 10, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40}), 1.0f, 2.0f},
        {bytes({3, 10, 0, 0, 0, 0, 0, 0x80, 0x3F}), 1.0f, 1.0f},
        {bytes({2, 10, 0, 0, 0}), 0.0f, 1.0f},
        {bytes({1, 10, 0}), 0.0f, 1.0f},
    };
    // The little-endian bytes 00 00 80 3F are the float 1.0 and 00 00 00 40 are 2.0, so the
    // version 4 case expects delta 1 and scale 2.
    for (const auto& c : cases) {
        auto* copy = Read<CGdObject>(head + c.record, 1);
        ASSERT_NE(copy, nullptr) << int(c.record[0]);
        EXPECT_EQ(copy->GetObjectType(), kPlainObject) << int(c.record[0]);
        EXPECT_EQ(copy->GetHeightDelta(), c.delta) << int(c.record[0]);
        EXPECT_EQ(copy->GetScale(), c.scale) << int(c.record[0]);
        delete copy;
    }
    // Version 5 is one above the newest accepted map version, and the check fires before the rest
    // of the tail matters.
    EXPECT_EQ(ErrorOf([&] { Read<CGdObject>(head + bytes({5, 10, 0, 0, 0}), 1); }),
              "CGdObject::CGdObject: mapfile: wrong version!");
    const std::string save = Saved(*object, 2);
    std::string wrong = save;
    // Version 1 is valid in a map but refused in a save game, so the two modes keep separate
    // version checks.
    wrong[save.size() - 13] = 1;
    EXPECT_EQ(ErrorOf([&] { Read<CGdObject>(wrong, 2); }), "CGdObject::CGdObject: savefile: wrong version!");
}

TEST_F(ObjectTest, TruncatedObjectRecordStopsWithTheStreamError) {
    CGdObject* object = NewObject(kPlainObject);
    const std::string bytes = Saved(*object, 1);
    // Leaves one of the four scale bytes, so the read fails in the middle of the last field and
    // not at a field boundary.
    const std::string cut = bytes.substr(0, bytes.size() - 3);
    CBaseMemoryStreamInput in(cut.data(), uint32_t(cut.size()), false);
    EXPECT_THROW(IGdEntityFactory::Get().CreateFromStream(in, 1, nullptr, false), CBaseStreamException);
}

// The limit applies to the resulting world height, not to the delta. On ground at 3, a delta of -5
// would give -2; the height is held at 0 and the stored delta becomes 0 - 3 = -3, so it can still
// be negative.
TEST_F(ObjectTest, HeightDeltaNeverSinksBelowZero) {
    NewFlatWorld(3.0f);
    CGdObject* object = NewObject(kPlainObject);
    EXPECT_EQ(object->GetWorldPosition().y, 3.0f);
    object->SetHeightDelta(1.5f);
    EXPECT_EQ(object->GetWorldPosition().y, 4.5f);
    object->SetHeightDelta(-5.0f);
    EXPECT_EQ(object->GetWorldPosition().y, 0.0f);
    EXPECT_EQ(object->GetHeightDelta(), -3.0f);
}

// Scale acts on the 3x3 part of the transform alone; the translation stays, so a scaled object
// does not move. GetUnscaledTransform keeps answering without the scale.
TEST_F(ObjectTest, ScaleMultipliesTheRotationOnly) {
    CGdObject* object = NewObject(kPlainObject);
    ObjectListenerLog listener;
    object->AddListener(static_cast<CGdObjectListener*>(&listener), "log");
    const CMatMatrix43 unscaled = object->GetUnscaledTransform();
    object->SetScale(1.0f);
    EXPECT_EQ(object->GetTransform(), unscaled);
    object->SetScale(2.0f);
    const CMatMatrix43 scaled = object->GetTransform();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(scaled.m[r][c], unscaled.m[r][c] * 2.0f);
    }
    EXPECT_EQ(scaled.t, unscaled.t);
    EXPECT_EQ(object->GetUnscaledTransform(), unscaled);
    // Two calls give two notices: setting the scale to 1 is reported as well, although the
    // transform stays equal to the unscaled one.
    EXPECT_EQ(listener.log, (std::vector<std::string>{"scale", "scale"}));
    // The object stays registered after the test body ends, while the listener is a local, so it
    // has to be taken off here.
    object->RemoveListener(static_cast<CGdObjectListener*>(&listener));
}

// The flags of the type's record decide which aspect the constructor adds. Bits 0 and 1 both lead
// to a lever, and the lever type tells a gate from a plain lever.
TEST_F(ObjectTest, RecordFlagsGiveLeverPortalAndTravelStone) {
    const struct {
        uint32_t type;
        int32_t aspect;
    } cases[] = {{kLeverObject, CGdAspect::TYPE_LEVER},
                 {kGateObject, CGdAspect::TYPE_LEVER},
                 {kPortalObject, CGdAspect::TYPE_PORTAL},
                 {kStoneObject, CGdAspect::TYPE_TRAVEL_STONE}};
    for (const auto& c : cases) {
        CGdObject* object = NewObject(c.type);
        EXPECT_TRUE(object->HasAspect(c.aspect)) << c.type;
        // Without a collision shape a blocking object takes the small box; an open gate blocks nothing.
        EXPECT_EQ(object->GetBoundingBox(), c.type == kGateObject ? CGdEntityPositioned::DefaultBox()
                                                                  : CGeoAABox(-0.5f, 0.0f, -0.5f, 0.5f, 0.5f, 0.5f))
            << c.type;
        // Read back, the object keeps the aspect of its record and creates no second one.
        auto* copy = Read<CGdObject>(Saved(*object, 1), 1);
        ASSERT_NE(copy, nullptr);
        // A second aspect would appear if the constructor's flag handling ran on top of the
        // aspects stored in the record; equal counts rule that out.
        EXPECT_EQ(copy->GetAspects().size(), object->GetAspects().size()) << c.type;
        delete copy;
    }
    auto* gate = dynamic_cast<CGdAspectLever*>(NewObject(kGateObject)->GetAspect(CGdAspect::TYPE_LEVER));
    EXPECT_EQ(gate->GetLeverType(), CGdAspectLever::TYPE_GATE);
    // The counter-check: a record with no flag bits gets no lever.
    EXPECT_FALSE(NewObject(kPlainObject)->HasAspect(CGdAspect::TYPE_LEVER));
}

// Changing only the scale has to change the checksum feed, or two games that differ in scale would
// compare as equal.
TEST_F(ObjectTest, DumpAndChecksumCarryTheObjectFields) {
    CGdObject* object = NewObject(kPlainObject);
    CBaseMemoryStreamOutput before;
    object->Crc(before);
    object->SetScale(3.0f);
    CBaseMemoryStreamOutput after;
    object->Crc(after);
    EXPECT_NE(BytesOf(before), BytesOf(after));
    CBaseStringTextOutput out;
    object->DebugDump(out);
    const std::string text = out.GetText();
    // rfind with position 0 can match only at the start, so this tests that the dump begins with
    // the given text.
    EXPECT_EQ(text.rfind("# CGdObject #\nCrc: ", 0), 0u);
    EXPECT_NE(text.find("# \\EntityPositioned #\nType: 10\nPathBlocked: 0\nHeightDelta: "), std::string::npos) << text;
    EXPECT_NE(text.find("Scale: 3\n# \\CGdObject #\n"), std::string::npos) << text;
}

// Follows the block and unblock calls over the life of an object with a collision mesh: one block
// on creation, an unblock and a new block on a move, one unblock on deletion. The pairs have to
// balance, otherwise a stale area stays closed on the path map.
TEST_F(ObjectTest, CollisionMeshBlocksThePathMapWhereverTheObjectStands) {
    using Blocking = RecordingPathManager::SEntityBlocking;
    CGdObject* wall = NewObject(kWallObject);
    const CGeoMesh* shape = wall->GetCollisionShape();
    ASSERT_NE(shape, nullptr);
    // Read now because the id is still needed for the comparison after the wall has been deleted.
    const uint32_t id = wall->GetID();
    EXPECT_EQ(wall->GetPathBlocked(), 1);
    EXPECT_EQ(wall->GetBoundingBox(), CGeoAABox(0.0f, 0.0f, 0.0f, 2.0f, 3.0f, 4.0f));
    auto* mesh = dynamic_cast<CGdAspectCollisionMesh*>(wall->GetAspect(CGdAspect::TYPE_COLLISION));
    ASSERT_NE(mesh, nullptr);
    // The aspect and the object must point to the same mesh, since the path manager is handed that
    // pointer for blocking and for unblocking.
    EXPECT_EQ(mesh->GetBlockingShape(), shape);
    EXPECT_EQ(paths.entityBlocking, (std::vector<Blocking>{{id, shape, true}}));

    // Emptied before each step so that the following comparison holds that step's calls and
    // nothing older.
    paths.entityBlocking.clear();
    wall->SetPosition(CMatVector3(30.0f, 0.0f, 30.0f));
    // The order matters: the old place is freed first, then the new one is blocked. Reversed, the
    // release would undo the fresh blocking of the same entity.
    EXPECT_EQ(paths.entityBlocking, (std::vector<Blocking>{{id, shape, false}, {id, shape, true}}));
    paths.entityBlocking.clear();
    delete wall;
    EXPECT_EQ(paths.entityBlocking, (std::vector<Blocking>{{id, shape, false}}));
}

// Switch state 0 is an open gate and 1 a closed one. Closing sets the blocked flag, adds the
// collision aspect, reports the shape to the path manager and asks the jobs to move figures out of
// the box; opening takes back the flag, the aspect and the blocking.
TEST_F(ObjectTest, GateWithShapeOpensAndCloses) {
    using Blocking = RecordingPathManager::SEntityBlocking;
    CGdObject* gate = NewObject(kShapedGate);
    const uint32_t id = gate->GetID();
    // Open at first: nothing blocks, no collision aspect.
    EXPECT_EQ(gate->GetPathBlocked(), 0);
    EXPECT_FALSE(gate->HasAspect(CGdAspect::TYPE_COLLISION));
    EXPECT_TRUE(paths.entityBlocking.empty());
    auto* lever = dynamic_cast<CGdAspectLever*>(gate->GetAspect(CGdAspect::TYPE_LEVER));
    // The shape is there while the gate is open too; it is just not used for blocking until the
    // gate closes.
    const CGeoMesh* shape = gate->GetCollisionShape();
    ASSERT_NE(shape, nullptr);

    lever->SetSwitchState(1);
    EXPECT_EQ(gate->GetPathBlocked(), 1);
    EXPECT_EQ(gate->GetBoundingBox(), CGeoAABox(0.0f, 0.0f, 0.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_TRUE(gate->HasAspect(CGdAspect::TYPE_COLLISION));
    // One box means one clearing per closing. It is the mesh's own box in the object's space, not
    // moved to the gate's world position.
    EXPECT_EQ(jobs.boxes, (std::vector<CGeoAABox>{CGeoAABox(0.0f, 0.0f, 0.0f, 2.0f, 3.0f, 4.0f)}));
    EXPECT_EQ(paths.entityBlocking, (std::vector<Blocking>{{id, shape, true}}));

    // A closed gate read back from its map blocks again.
    auto* copy = Read<CGdObject>(Saved(*gate, 1), 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPathBlocked(), 1);
    EXPECT_TRUE(copy->HasAspect(CGdAspect::TYPE_COLLISION));
    delete copy;

    // Also drops the calls made while the copy was built and deleted, which would otherwise mix
    // with those of the original gate.
    paths.entityBlocking.clear();
    lever->SetSwitchState(0);
    EXPECT_EQ(gate->GetPathBlocked(), 0);
    EXPECT_FALSE(gate->HasAspect(CGdAspect::TYPE_COLLISION));
    // Opening gives exactly one release, with the same id and shape that closing used.
    EXPECT_EQ(paths.entityBlocking, (std::vector<Blocking>{{id, shape, false}}));
}

// A map with every kind of object, saved, reopened and saved again.
TEST_F(ObjectTest, MapWithObjectsReopensToTheSameBytes) {
    // Declared outside the block because the first root must be gone before its map is opened
    // again. The id administration is shared, and the exact counts in `reopen` would be too high
    // if the first map's entities were still registered.
    std::string first;
    {
        CGdMain main(64, 64);
        NewObject(kPlainObject)->SetHeightDelta(1.5f);
        NewObject(kWallObject, CMatVector3(30.0f, 0.0f, 30.0f))->SetScale(2.0f);
        dynamic_cast<CGdAspectLever*>(NewObject(kShapedGate)->GetAspect(CGdAspect::TYPE_LEVER))->SetSwitchState(1);
        auto* portal = dynamic_cast<CGdAspectPortal*>(NewObject(kPortalObject)->GetAspect(CGdAspect::TYPE_PORTAL));
        portal->SetTargetMap("north");
        portal->SetTargetPoint("gate");
        portal->Disable();
        dynamic_cast<CGdAspectTravelStone*>(NewObject(kStoneObject)->GetAspect(CGdAspect::TYPE_TRAVEL_STONE))
            ->SetTargetMap("Harbor");
        // An amount of 3 out of 40 is a partly used heap. The map record carries no amounts, so
        // the difference does not survive the save.
        Register(new CGdObjectResource(kWoodHeap, CMatVector3(5.0f, 0.0f, 5.0f), 0.0f, 3, 40, 1));
        Register(new CGdObjectResource(kRockHeap, CMatVector3(8.0f, 0.0f, 5.0f), 0.0f, 30, 30, 2));
        Register(new CGdPortalPoint(CMatVector3(9.0f, 0.0f, 9.0f)))->SetName("gate", false);
        first = SaveMap(main);
    }
    // Loads the map, checks that it is complete and returns a fresh save of it. The counts are
    // plain object, wall, gate, portal and stone for 5, and wood and rock for 2. The lookups use
    // another case than the stored names on purpose.
    auto reopen = [this](const std::string& bytes) {
        auto file = OpenMap(bytes, "maps\\objects.map");
        CGdMain main(*file, 1, 1, nullptr, 0xF0F0);
        EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_OBJECT), 5u);
        EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_RESOURCE_OBJECT), 2u);
        EXPECT_EQ(CGdPortalPoint::FindByName("GATE") != nullptr, true);
        EXPECT_NE(CGdObject::FindTravelStoneByMap("harbor"), nullptr);
        return SaveMap(main);
    };
    // The byte comparison is between the second and third saves, both written from a loaded map.
    // The first, written from entities built by constructors, serves only as input.
    const std::string second = reopen(first);
    const std::string third = reopen(second);
    const FmtCnkFile a = FmtCnkReadFile(second);
    const FmtCnkFile b = FmtCnkReadFile(third);
    const std::set<uint16_t> filled = ExpectSameChunks(a, b);
    // Without this the comparison could pass on empty record lists; the three chunks must really
    // hold records.
    EXPECT_TRUE(filled.count(1001) && filled.count(1003) && filled.count(1012));

    // A record cut short in the objects' chunk stops the load with the stream's error.
    std::vector<FmtCnkChunk> chunks;
    // Copies the chunks from the reader's type to the writer's, keeping id, key and version, so
    // that the shortened payload is the only intended difference.
    for (const FmtCnkReadChunk& chunk : a.chunks) {
        FmtCnkChunk copy;
        copy.id = chunk.id;
        copy.key = chunk.key;
        copy.version = chunk.version;
        copy.payload = chunk.payload;
        // The check for filled chunks above has shown this payload to be longer than 8 bytes, so
        // taking off 3 cannot wrap below zero. The cut falls at the end of the chunk's data.
        if (chunk.id == 1001) copy.payload.resize(copy.payload.size() - 3);
        chunks.push_back(copy);
    }
    chunks.push_back(FmtCnkChunk{});
    const std::string cut = FmtCnkWriteFile(a.header, chunks);
    auto file = OpenMap(cut, "maps\\objects.map");
    try {
        CGdMain main(*file, 1, 1, nullptr, 0xF0F0);
        // Reached only when the constructor returns normally, which means that the damage went
        // unnoticed.
        ADD_FAILURE() << "a cut record was read";
    } catch (const CBaseRecordError& e) {
        // Named by the record it cut short, the stream's error nested.
        EXPECT_EQ(e.GetRecord().rfind("CGdIdAdministration::Load: chunk 1001, record ", 0), 0u) << e.what();
        // rethrow_if_nested throws only if the caught error carries another one inside, so a
        // missing cause fails here as well.
        EXPECT_THROW(std::rethrow_if_nested(e), CBaseStreamException);
    }
}

// --- resources ---

TEST_F(ObjectTest, ResourceAmountsAndWorkers) {
    auto* heap = Register(new CGdObjectResource(kWoodHeap, CMatVector3(5.0f, 0.0f, 5.0f), 0.0f, 15, 40, 1));
    ObjectListenerLog listener;
    heap->AddListener(static_cast<CGdObjectResourceListener*>(&listener), "log");
    // Asking for 20 when 15 are left empties the heap instead of wrapping the unsigned amount. The
    // result is what remains, not what was taken, and listeners get one notice with the old and
    // new amounts.
    EXPECT_EQ(heap->TakeAmount(20), 0);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"amount 15 0"}));
    heap->RemoveListener(static_cast<CGdObjectResourceListener*>(&listener));

    auto* other = Register(new CGdObjectResource(kWoodHeap, CMatVector3(5.0f, 0.0f, 5.0f), 0.0f, 25, 40, 1));
    for (int i = 0; i < 3; ++i) other->IncIncoming();
    // Each incoming worker counts for 10: 25 - 3 * 10 = -5. The available amount may go negative,
    // so callers cannot treat it as unsigned; after one DecIncoming it is 25 - 20 = 5.
    EXPECT_EQ(other->GetAvailableAmount(), -5);
    other->DecIncoming();
    EXPECT_EQ(other->GetAvailableAmount(), 5);
    EXPECT_EQ(other->TakeAmount(10), 15);
    other->AddWorker(9);
    other->AddWorker(4);
    EXPECT_TRUE(other->HasWorker(4));
    // The wood heap's size comes from the collision cylinder: radius 1.5 gives -1.5 to 1.5 in x
    // and z, and the height is 2.5.
    EXPECT_EQ(other->GetCollisionRadius(), 1.5f);
    EXPECT_EQ(other->GetBoundingBox(), CGeoAABox(-1.5f, 0.0f, -1.5f, 1.5f, 2.5f, 1.5f));

    // A save game keeps amounts, incoming and workers (in ascending order) byte for byte.
    const std::string save = Saved(*other, 2);
    delete other;
    auto* copy = Read<CGdObjectResource>(save, 2);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetResourceAmountCurrent(), 15);
    EXPECT_EQ(copy->GetIncoming(), 2);
    EXPECT_EQ(copy->GetWorkers(), (std::set<uint32_t>{4, 9}));
    // The tail is version 1, current 0x0F = 15, maximum 0x28 = 40, good 1 in one byte, incoming 2,
    // worker count 2, then ids 4 and 9: 18 bytes. The first of the 19 compared bytes is copied
    // from the save itself, so it proves nothing.
    EXPECT_EQ(save.substr(save.size() - 19),
              std::string("\x01\x0F\x00\x28\x00\x01\x02\x00\x02\x00\x04\x00\x00\x00\x09\x00\x00\x00", 18)
                  .insert(0, 1, save[save.size() - 19]));
    delete copy;
}

// A map stores the type of a deposit but not its amounts or good. The heap built with 3, 7 and
// good 9 therefore comes back as 40, 40 and good 1 from the resource table, and still saves to the
// same map bytes.
TEST_F(ObjectTest, ResourceFromMapTakesItsRecordAmount) {
    auto* heap = Register(new CGdObjectResource(kWoodHeap, CMatVector3(5.0f, 0.0f, 5.0f), 0.0f, 3, 7, 9));
    const std::string map = Saved(*heap, 1);
    auto* copy = Read<CGdObjectResource>(map, 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetResourceAmountCurrent(), 40);
    EXPECT_EQ(copy->GetResourceAmountMax(), 40);
    EXPECT_EQ(copy->GetGood(), 1u);
    EXPECT_EQ(Saved(*copy, 1), map);
    delete copy;

    std::string wrong = map;
    // The version is the last byte of the map record, as nothing follows it there.
    wrong.back() = 3;
    EXPECT_EQ(ErrorOf([&] { Read<CGdObjectResource>(wrong, 1); }),
              "CGdObjectResource::CGdObjectResource: mapfile: wrong version!");
    std::string save = Saved(*heap, 2);
    // Counted from the end: 1 + 2 + 2 for version and amounts, 1 for the good, 2 for incoming and
    // 2 for the worker count make 10. A worker would add four bytes and shift the position.
    save[save.size() - 10] = 2;  // version, amounts, good, incoming, no workers
    EXPECT_EQ(ErrorOf([&] { Read<CGdObjectResource>(save, 2); }),
              "CGdObjectResource::CGdObjectResource: savefile: wrong version!");
}

// A deposit of kind 2 blocks by itself: it has a shape and the blocked flag and reports to the
// path manager, but gets no collision aspect, unlike an object with a collision mesh.
TEST_F(ObjectTest, RockHeapBlocksWithTheGenericShape) {
    auto* rock = Register(new CGdObjectResource(kRockHeap, CMatVector3(5.0f, 0.0f, 5.0f), 0.0f, 30, 30, 2));
    EXPECT_EQ(rock->GetPathBlocked(), 1);
    ASSERT_NE(rock->GetCollisionShape(), nullptr);
    EXPECT_FALSE(rock->HasAspect(CGdAspect::TYPE_COLLISION));
    ASSERT_FALSE(paths.entityBlocking.empty());
    EXPECT_EQ(paths.entityBlocking.back(), (RecordingPathManager::SEntityBlocking{rock->GetID(), rock->GetCollisionShape(), true}));
    const uint32_t id = rock->GetID();
    delete rock;
    // The expected shape is taken from the recorded call itself, so this line tests the id and the
    // release but not which shape was passed.
    EXPECT_EQ(paths.entityBlocking.back(), (RecordingPathManager::SEntityBlocking{id, paths.entityBlocking.back().shape, false}));
}

// The checksum feed and the text dump of a resource deposit, against bytes and lines written out by hand: the
// entity, positioned, object and deposit parts in their order and widths, each dump level's "Crc: " over its
// own level's feed.
TEST_F(ObjectTest, ResourceFeedAndDumpFollowTheirLayout) {
    // The position has equal x and z, and TakeAmount leaves 30 - 5 = 25. The workers are added as
    // 9, 4 to show that feed and dump sort them.
    auto* rock = Register(new CGdObjectResource(kRockHeap, CMatVector3(5.0f, 0.0f, 5.0f), 0.0f, 30, 30, 2));
    rock->TakeAmount(5);
    rock->IncIncoming();
    rock->IncIncoming();
    rock->AddWorker(9);
    rock->AddWorker(4);
    const uint32_t id = rock->GetID();
    const uint8_t flags = rock->GetFlags();
    // Each writer starts with the bytes of the level below it, so every one holds the complete
    // feed up to its own class. That is what the checksum of each dump level covers.
    FmtBlobWriter entity, positioned, object, feed;
    // Category 5, subcategory 0 and the id, followed by three zero counts for abilities, aspects
    // and spells.
    entity.U32(5).U32(0).U32(id).U32(0).U32(0).U32(0);
    // World position, visible position, angle, box minimum, box maximum and the flags as a single
    // byte. The order and the widths are part of the checksum, so both have to stay as they are.
    positioned.Bytes(entity.Data()).F32(5.0f).F32(0.0f).F32(5.0f).F32(5.0f).F32(0.0f).F32(5.0f);
    positioned.F32(0.0f).F32(0.0f).F32(0.0f).F32(-1.5f).F32(0.0f).F32(-1.5f).F32(1.5f).F32(2.5f).F32(1.5f).U8(
        flags);
    // Standing on ground of height h = 0 with nothing above it sets HeightDelta to −h: −0.0.
    object.Bytes(positioned.Data()).U32(kRockHeap).F32(-0.0f).I32(1).F32(1.0f);
    feed.Bytes(object.Data()).U16(25).U16(30).U32(2).F32(9999.9f).U16(2).U32(4).U32(9);
    CBaseMemoryStreamOutput fed;
    rock->Crc(fed);
    EXPECT_EQ(BytesOf(fed), feed.Data());

    auto crc = [](const FmtBlobWriter& bytes) { return std::to_string(TestReferenceCrc(bytes.Data())); };
    // The outermost level has no "Crc: " line of its own; the first one belongs to the object
    // level. Positions and box corners appear twice, as numbers and as the raw bits of the float:
    // 5.0 is 1084227584 and -1.5 is 3217031168. The flags are printed as one raw character, not as
    // a number.
    const std::string expected =
        "# CGdObjectResource #\n# CGdObject #\nCrc: " + crc(object) +
        "\n# EntityPositioned #\nCrc: " + crc(positioned) + "\n# Entity #\nCrc: " + crc(entity) +
        "\nID: " + std::to_string(id) +
        "\nCategory/SubCategory: 5, 0\nvAbility size: 0\nvAspect size: 0\nvSpell size: 0\n# \\Entity #\n"
        "WorldPosition x, y, z: 5, 0, 5\nWorldPosition x, y, z: 1084227584, 0, 1084227584\n"
        "VisPosition x, y, z: 5, 0, 5\nVisPosition x, y, z: 1084227584, 0, 1084227584\nAngle: 0 / 0 / 0\n"
        "BoundingBox minimum (x, y, z): -1.5, 0, -1.5\nBoundingBox maximum (x, y, z): 1.5, 2.5, 1.5\n"
        "BoundingBox minimum U (x, y, z): 3217031168, 0, 3217031168\n"
        "BoundingBox maximum U (x, y, z): 1069547520, 1075838976, 1069547520\nFlags: " +
        std::string(1, char(flags)) +
        "\n# \\EntityPositioned #\nType: 21\nPathBlocked: 1\nHeightDelta: -0\nScale: 1\n# \\CGdObject #\n"
        "ResourceAmountCurrent: 25\nResourceAmountMax: 30\nGood: 2\nIncoming: 2\nworkerlist size: 2\n"
        "Worker: 4\nWorker: 9\n# \\CGdObjectResource #\n";
    CBaseStringTextOutput dump;
    rock->DebugDump(dump);
    EXPECT_EQ(dump.GetText(), expected);
}

// The feeds of the portal, travel stone and lever aspects and of a portal point, and the aspects' dumps,
// against bytes and lines written out by hand.
TEST_F(ObjectTest, PortalStoneLeverAndPortalPointFeedsAndDumpsFollowTheirLayout) {
    CGdObject* portalObject = NewObject(kPortalObject);
    auto* portal = dynamic_cast<CGdAspectPortal*>(portalObject->GetAspect(CGdAspect::TYPE_PORTAL));
    portal->Disable();
    portal->Disable();
    portal->SetTargetMap("Harbor");
    portal->SetTargetPoint("Pier");
    portal->SetUIString("Go");
    CGdObject* stoneObject = NewObject(kStoneObject);
    auto* stone = dynamic_cast<CGdAspectTravelStone*>(stoneObject->GetAspect(CGdAspect::TYPE_TRAVEL_STONE));
    stone->SetTargetMap("Ford");
    stone->SetUITag("Tag");
    stone->SetUITagHeader("Head");
    stone->Claim(nullptr);
    CGdObject* gateObject = NewObject(kGateObject);
    auto* lever = dynamic_cast<CGdAspectLever*>(gateObject->GetAspect(CGdAspect::TYPE_LEVER));
    lever->SetSwitchState(1);
    lever->Disable();

    // One row per aspect: its type number, its owner, the fields it feeds after the common head,
    // and its label and lines in the dump. The labels are not uniform: the lever's has the class
    // prefix, the other two do not.
    const struct {
        const CGdAspect* aspect;
        uint16_t type;
        const CGdObject* owner;
        std::string fields;
        const char* label;
        const char* lines;
    } cases[] = {
        {portal, 22, portalObject, FmtBlobWriter().U32(2).Str("Harbor").Str("Pier").Str("Go").Data(),
         "AspectPortal", "DisableCounter: 2\nTargetMap: Harbor\nTargetPoint: Pier\nUIString: Go\n"},
        {stone, 23, stoneObject, FmtBlobWriter().I32(1).Str("Ford").Str("Tag").Str("Head").Data(),
         "AspectTravelStone", "Claimed: 1\nTargetMap: Ford\nUITag: Tag\nUITagHeader: Head\n"},
        {lever, 3, gateObject, FmtBlobWriter().U8(2).I32(0).I32(1).Data(), "CGdAspectLever",
         "Type: 2\nEnabled: 0\nSwitchState: 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string id = std::to_string(c.owner->GetID());
        // The head common to the aspects: type in two bytes, then the owner's category 3,
        // subcategory 0 and id in four bytes each.
        const std::string head = FmtBlobWriter().U16(c.type).U32(3).U32(0).U32(c.owner->GetID()).Data();
        CBaseMemoryStreamOutput fed;
        c.aspect->Crc(fed);
        EXPECT_EQ(BytesOf(fed), head + c.fields);
        CBaseStringTextOutput dump;
        c.aspect->DebugDump(dump);
        // Two checksums are printed: the first over head and fields, the second, inside the base
        // block, over the head alone. The dump names the owner's id before category and
        // subcategory, while the feed has it last.
        EXPECT_EQ(dump.GetText(), "# " + std::string(c.label) +
                                      " #\nCrc: " + std::to_string(TestReferenceCrc(head + c.fields)) +
                                      "\n# CGdAspect #\nCrc: " + std::to_string(TestReferenceCrc(head)) +
                                      "\nType: " + std::to_string(c.type) +
                                      "\nOwner (Type, Category, SubCategory): " + id +
                                      ", 3, 0\n# \\CGdAspect #\n" + c.lines + "# \\" + c.label + " #\n");
    }

    // A portal point: the positioned feed, then the name as its length and bytes.
    auto* point = Register(new CGdPortalPoint(CMatVector3(2.0f, 0.0f, 3.0f)));
    point->SetName("Dock", true);
    const CGeoAABox& box = point->GetBoundingBox();
    FmtBlobWriter feed;
    feed.U32(19).U32(0).U32(point->GetID()).U32(0).U32(0).U32(0).F32(2.0f).F32(0.0f).F32(3.0f);
    // The visible position, the box and the flags are read from the point itself, so for these the
    // test covers order and width but not the values.
    feed.F32(point->GetVisPosition().x).F32(point->GetVisPosition().y).F32(point->GetVisPosition().z);
    feed.F32(0.0f).F32(0.0f).F32(0.0f).F32(box.min.x).F32(box.min.y).F32(box.min.z).F32(box.max.x).F32(
        box.max.y);
    feed.F32(box.max.z).U8(point->GetFlags()).Str("Dock");
    CBaseMemoryStreamOutput fed;
    point->Crc(fed);
    EXPECT_EQ(BytesOf(fed), feed.Data());
}

// --- portal points ---

TEST_F(ObjectTest, PortalPointNamesAreUniqueIgnoringCase) {
    auto* first = Register(new CGdPortalPoint(CMatVector3(1.0f, 0.0f, 1.0f)));
    auto* second = Register(new CGdPortalPoint(CMatVector3(2.0f, 0.0f, 2.0f)));
    first->SetName("Gate", false);
    second->SetName("GATE", false);
    EXPECT_EQ(second->GetName(), "GATEZ");
    second->SetName("gate", true);
    EXPECT_EQ(second->GetName(), "gate");
    // Both points now match this name when case is ignored, and the lookup answers with the first.
    EXPECT_EQ(CGdPortalPoint::FindByName("gAtE"), first);
    EXPECT_EQ(CGdPortalPoint::FindByName("nowhere"), nullptr);
    CGdTarget target;
    second->FillTarget(target);
    // A target refers to the point with category 17, whereas the checksum feed of a portal point
    // starts with 19.
    EXPECT_EQ(target.Ref.Category, 17u);

    // Mode 1 has to come first, because the pass for mode 2 deletes `first`, which both passes
    // save.
    for (int mode : {1, 2}) {
        const std::string bytes = Saved(*first, mode);
        // The record ends with version 1, a four-byte length of 4 and the letters. The explicit
        // size 9 is needed because a string built from the literal alone would stop at its first
        // zero byte.
        EXPECT_EQ(bytes.substr(bytes.size() - 9), std::string("\x01\x04\x00\x00\x00Gate", 9));
        // A save game brings the id back: the original goes first.
        if (mode == 2) delete first;
        auto* copy = Read<CGdPortalPoint>(bytes, mode);
        ASSERT_NE(copy, nullptr);
        // While the map pass runs, the original still has this name, so reading a record keeps the
        // stored name and adds no Z.
        EXPECT_EQ(copy->GetName(), "Gate");
        delete copy;
        std::string wrong = bytes;
        wrong[bytes.size() - 9] = 2;
        EXPECT_EQ(ErrorOf([&] { Read<CGdPortalPoint>(wrong, mode); }),
                  mode == 1 ? "CGdPortalPoint::CGdPortalPoint: mapfile: wrong version!"
                            : "CGdPortalPoint::CGdPortalPoint: savefile: wrong version!");
    }
}

// --- levers ---

TEST_F(ObjectTest, LeverRecordAndVersion) {
    CGdObject* object = NewObject(kGateObject);
    auto* lever = dynamic_cast<CGdAspectLever*>(object->GetAspect(CGdAspect::TYPE_LEVER));
    lever->SetSwitchState(1);
    EXPECT_EQ(SavedAspect(*lever, 1), std::string("\x03\x00\x01\x02\x01\x00\x00\x00\x01\x00\x00\x00", 12));

    const std::string bytes("\x03\x00\x07\x02\x01\x00\x00\x00\x01\x00\x00\x00", 12);
    // A plain object has no lever of its own, so the refused record is the only lever involved.
    CGdObject* other = NewObject(kPlainObject);
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    EXPECT_EQ(ErrorOf([&] { IGdAspectFactory::Get().CreateFromStream(*other, in, 1, nullptr); }),
              "CGdAspectLever::CGdAspectLever: unhandled version! (Version: 7 / Current: 1)");
}

// Contrasts a plain lever with a gate: both tell their listeners about a switch, but only the
// gate's lever touches the path map.
TEST_F(ObjectTest, LeverSwitchingTellsListenersAndGatesBlock) {
    CGdObject* plain = NewObject(kLeverObject);
    CGdObject* gate = NewObject(kGateObject);
    ObjectListenerLog plainLog;
    ObjectListenerLog gateLog;
    plain->AddListener(static_cast<CGdObjectListener*>(&plainLog), "log");
    gate->AddListener(static_cast<CGdObjectListener*>(&gateLog), "log");
    auto* lever = dynamic_cast<CGdAspectLever*>(plain->GetAspect(CGdAspect::TYPE_LEVER));
    auto* gateLever = dynamic_cast<CGdAspectLever*>(gate->GetAspect(CGdAspect::TYPE_LEVER));
    paths.entityBlocking.clear();

    // Toggling twice goes 0, 1, 0, so the SetSwitchState(0) that follows changes nothing and stays
    // silent. That leaves four notices for five calls.
    lever->ToggleSwitchState();
    lever->ToggleSwitchState();
    lever->SetSwitchState(0);  // unchanged: nothing is told
    lever->Disable();
    lever->Enable();
    EXPECT_EQ(plainLog.log, (std::vector<std::string>{"lever switched", "lever switched", "lever disabled",
                                                      "lever enabled"}));
    EXPECT_TRUE(paths.entityBlocking.empty());

    // A gate without a collision shape closes without blocking; opening clears the flag all the same.
    gateLever->SetSwitchState(1);
    EXPECT_TRUE(paths.entityBlocking.empty());
    EXPECT_EQ(gate->GetPathBlocked(), 0);
    // Closing left the flag at 0 because there is no shape, so it is set by hand to see whether
    // opening clears it. The release is reported with a null shape, which a path manager has to
    // accept.
    gate->SetPathBlocked(1);
    gateLever->SetSwitchState(0);
    EXPECT_EQ(paths.entityBlocking, (std::vector<RecordingPathManager::SEntityBlocking>{{gate->GetID(), nullptr, false}}));
    EXPECT_EQ(gate->GetPathBlocked(), 0);
    EXPECT_EQ(gateLog.log, (std::vector<std::string>{"lever switched", "lever switched"}));
    plain->RemoveListener(static_cast<CGdObjectListener*>(&plainLog));
    gate->RemoveListener(static_cast<CGdObjectListener*>(&gateLog));
}

// --- portals ---

TEST_F(ObjectTest, PortalDisablingNests) {
    CGdObject* object = NewObject(kPortalObject);
    ObjectListenerLog log;
    object->AddListener(static_cast<CGdObjectListener*>(&log), "log");
    auto* portal = dynamic_cast<CGdAspectPortal*>(object->GetAspect(CGdAspect::TYPE_PORTAL));
    portal->Disable();
    portal->Disable();
    portal->Enable();
    EXPECT_FALSE(portal->IsEnabled());
    EXPECT_EQ(log.log, (std::vector<std::string>{"portal disabled"}));
    portal->Enable();
    EXPECT_TRUE(portal->IsEnabled());
    EXPECT_EQ(log.log, (std::vector<std::string>{"portal disabled", "portal enabled"}));
    object->RemoveListener(static_cast<CGdObjectListener*>(&log));
}

// Reads a version 1 record and saves it as version 2. The four bytes after the version change
// meaning: in version 1 a stored 0 loads as a disable counter of 1, while version 2 stores the
// counter itself.
TEST_F(ObjectTest, PortalRecordsAndVersions) {
    CGdObject* object = NewObject(kPlainObject);
    auto read = [&](const std::string& bytes, int mode) {
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        return dynamic_cast<CGdAspectPortal*>(IGdAspectFactory::Get().CreateFromStream(*object, in, mode, nullptr));
    };
    // Three strings, each a four-byte length and its characters: "M", "P" and an empty one, so 5 +
    // 5 + 4 = 14 bytes. An empty string still takes its length field.
    const std::string strings("\x01\x00\x00\x00M\x01\x00\x00\x00P\x00\x00\x00\x00", 14);
    CGdAspectPortal* old = read(std::string("\x16\x00\x01\x00\x00\x00\x00", 7) + strings, 1);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->GetDisableCounter(), 1u);
    EXPECT_EQ(old->GetTargetMap(), "M");
    EXPECT_EQ(old->GetTargetPoint(), "P");
    EXPECT_EQ(SavedAspect(*old, 1), std::string("\x16\x00\x02\x01\x00\x00\x00", 7) + strings);
    delete old;
    EXPECT_EQ(ErrorOf([&] { read(std::string("\x16\x00\x03\x00\x00\x00\x00", 7) + strings, 1); }),
              "CGdAspectPortal: map-file wrong version!");
}

// --- travel stones ---

TEST_F(ObjectTest, TravelStoneNamesGainZ) {
    auto stone = [&]() {
        return dynamic_cast<CGdAspectTravelStone*>(NewObject(kStoneObject)->GetAspect(CGdAspect::TYPE_TRAVEL_STONE));
    };
    CGdAspectTravelStone* a = stone();
    CGdAspectTravelStone* b = stone();
    CGdAspectTravelStone* c = stone();
    a->SetTargetMap("HARBOR");
    b->SetTargetMap("Harbor");
    EXPECT_EQ(b->GetTargetMap(), "HarborZ");
    c->SetTargetMap("Harbor");
    EXPECT_EQ(c->GetTargetMap(), "HarborZZ");
    // Setting the same name again is not neutral: HARBOR is held by the stone itself, HARBORZ by
    // `b` and HARBORZZ by `c`, so the result has three Zs.
    a->SetTargetMap("HARBOR");  // its own name counts too
    EXPECT_EQ(a->GetTargetMap(), "HARBORZZZ");
    EXPECT_EQ(CGdObject::FindTravelStoneByMap("harborz"), dynamic_cast<CGdObject*>(b->GetOwner()));
}

// A map record is type 0x17 = 23 in two bytes, version 1 and the three strings. The claimed flag
// exists only in the save game, so a stone loaded from a map has no stored claim.
TEST_F(ObjectTest, TravelStoneRecordsAndVersions) {
    CGdObject* object = NewObject(kStoneObject);
    auto* stone = dynamic_cast<CGdAspectTravelStone*>(object->GetAspect(CGdAspect::TYPE_TRAVEL_STONE));
    stone->SetTargetMap("H");
    stone->SetUITag("T");
    stone->SetUITagHeader("U");
    const std::string strings("\x01\x00\x00\x00H\x01\x00\x00\x00T\x01\x00\x00\x00U", 15);
    EXPECT_EQ(SavedAspect(*stone, 1), std::string("\x17\x00\x01", 3) + strings);
    // A save game holds the claimed flag between the version and the strings; a claim ends the scan.
    stone->Claim(nullptr);
    EXPECT_TRUE(stone->IsClaimed());
    const std::string save = SavedAspect(*stone, 2);
    // Compares the last 20 bytes: version 1, the claimed flag 1 in four bytes and 15 bytes of
    // strings. What comes before them is left unchecked.
    EXPECT_EQ(save.substr(save.size() - 20), std::string("\x01\x01\x00\x00\x00", 5) + strings);
    CGdObject* other = NewObject(kPlainObject);
    const std::string bytes = std::string("\x17\x00\x02", 3) + strings;
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    EXPECT_EQ(ErrorOf([&] { IGdAspectFactory::Get().CreateFromStream(*other, in, 1, nullptr); }),
              "CGdAspectTravelStone: map-file wrong version!");
}

// The stone stands at (20, 20). An avatar exactly 14 away still claims it and one at 14.01 does
// not, so the limit is inclusive. A fighting figure of the same player prevents the claim; in the
// last case it is about 19.8 from the stone and 14 from the avatar, and still does.
TEST_F(ObjectTest, AvatarClaimsStoneWithinReachUnlessFighting) {
    const struct {
        float avatarX;
        float fighter;  // offset in x and z of a fighting figure of the player; 0: none
        bool claimed;
    } cases[] = {{14.0f, 0.0f, true}, {14.01f, 0.0f, false}, {14.0f, 5.0f, false}, {14.0f, 14.0f, false}};
    NewFlatWorld(0.0f);  // the world brings the spatial index the scan queries
    for (const auto& c : cases) {
        CGdObject* object = NewObject(kStoneObject, CMatVector3(20.0f, 0.0f, 20.0f));
        auto* stone = dynamic_cast<CGdAspectTravelStone*>(object->GetAspect(CGdAspect::TYPE_TRAVEL_STONE));
        // Builds the player from a hand-written map record through the factory, the same way a map
        // load would.
        CGdPlayer* player = [&] {
            FmtBlobWriter w;
            w.U32(CGdEntity::CATEGORY_PLAYER).U32(0).U8(2).U16(0);
            const std::string bytes = w.Data();
            CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
            return dynamic_cast<CGdPlayer*>(IGdEntityFactory::Get().CreateFromStream(in, 1, nullptr, false));
        }();
        auto* avatar = CGdFigure::CreateAndRegister(CMatVector3(20.0f + c.avatarX, 0.0f, 20.0f), player->GetID(),
                                                    Db().UnitGetRTS(kWarriorUnit), 4, 1, 0);
        // The avatar is known to the player by its id, so the figure has to be registered before
        // this call.
        player->SetAvatarFigure(avatar->GetID());
        CGdFigure* fighter = nullptr;
        if (c.fighter != 0.0f) {
            fighter = CGdFigure::CreateAndRegister(CMatVector3(20.0f + c.fighter, 0.0f, 20.0f + c.fighter), player->GetID(),
                                                   Db().UnitGetRTS(kWarriorUnit), 4, 1, 0);
            fighter->GetAspectCombat()->SetState(CGdAspectCombat::STATE_FIGHT);
        }
        // Fires the scan directly by its key, so the test does not depend on time passing in the
        // trigger manager.
        stone->Trigger(CGdAspectTravelStone::kScanKey);
        EXPECT_EQ(stone->IsClaimed(), c.claimed) << c.avatarX << " " << c.fighter;
        // Each case starts with a clean field: a figure left over from one row could claim the
        // stone or block the claim in the next. Deleting a null fighter does nothing.
        delete fighter;
        delete avatar;
        delete object;
        delete player;
    }
}

}  // namespace

// --- creation operations ---

namespace {
// A path map that refuses every shape, so that constructors of blocking entities throw.
class RefusingPaths : public RecordingPathManager {
public:
    void SetEntityBlocking(const CGdEntityPositioned&, const CGeoMesh&, bool) override {
        throw std::runtime_error("no room");
    }
};
}  // namespace

// Checks that the three creation functions pass on their arguments and register the result. The
// exact list in the log shows one notice per entity, in the order of creation.
TEST_F(ObjectTest, CreationOperationsBuildWithTheirArgumentsAndRegisterOnce) {
    CreateLog log;
    Admin().AddListener(&log, "creations");
    CGdObject* object = CreateObject(kPlainObject, CMatVector3(4.0f, 0.0f, 6.0f), 1.25f);
    CGdObjectResource* wood = CreateResource(kWoodHeap, CMatVector3(8.0f, 0.0f, 2.0f), 0.5f, 7, 9, 4);
    CGdPortalPoint* point = CreatePortalPoint(CMatVector3(3.0f, 0.0f, 5.0f));
    EXPECT_EQ(log.created, (std::vector<CGdEntity*>{object, wood, point}));
    // The id must lead back to the same pointer, which shows that the entity is in the
    // administration and not merely announced.
    for (CGdEntity* entity : log.created) EXPECT_EQ(Admin().GetEntity(entity->GetID()), entity);

    EXPECT_EQ(object->GetCategory(), uint32_t(CGdEntity::CATEGORY_OBJECT));
    EXPECT_EQ(object->GetObjectType(), kPlainObject);
    EXPECT_EQ(object->GetAngle().y, 1.25f);
    EXPECT_EQ(object->GetWorldPosition().x, 4.0f);
    EXPECT_EQ(object->GetWorldPosition().z, 6.0f);
    // The amounts and the good are the caller's, not the record's (40, kind 1).
    EXPECT_EQ(wood->GetCategory(), uint32_t(CGdEntity::CATEGORY_RESOURCE_OBJECT));
    EXPECT_EQ(wood->GetObjectType(), kWoodHeap);
    EXPECT_EQ(wood->GetAngle().y, 0.5f);
    EXPECT_EQ(wood->GetResourceAmountCurrent(), 7);
    EXPECT_EQ(wood->GetResourceAmountMax(), 9);
    EXPECT_EQ(wood->GetGood(), 4u);
    EXPECT_EQ(point->GetCategory(), uint32_t(CGdEntity::CATEGORY_PORTAL_POINT));
    EXPECT_EQ(point->GetWorldPosition().x, 3.0f);
    // CreatePortalPoint takes no angle, so the point faces 0.
    EXPECT_EQ(point->GetAngle().y, 0.0f);
    // The log is a local and the administration lives until TearDown, so the listener must not
    // stay registered.
    Admin().RemoveListener(&log);
}

// When a constructor throws, the error passes through unchanged and nothing is registered or
// announced. The wall and the rock heap are used because both report a shape to the path manager
// during construction.
TEST_F(ObjectTest, CreationOperationsLetAConstructorsExceptionThrough) {
    RefusingPaths refusing;
    IGdPathManager::Set(&refusing);
    CreateLog log;
    Admin().AddListener(&log, "creations");
    EXPECT_EQ(ErrorOf([] { CreateObject(kWallObject, CMatVector3(4.0f, 0.0f, 6.0f), 0.0f); }), "no room");
    EXPECT_EQ(ErrorOf([] { CreateResource(kRockHeap, CMatVector3(4.0f, 0.0f, 6.0f), 0.0f, 30, 30, 2); }), "no room");
    EXPECT_TRUE(log.created.empty());
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_OBJECT), 0u);
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_RESOURCE_OBJECT), 0u);
    Admin().RemoveListener(&log);
    // Puts the fixture's recorder back before `refusing` goes out of scope; otherwise TearDown
    // would run with a pointer to a destroyed path manager.
    IGdPathManager::Set(&paths);
}
