/*
 * Checks zones and areas against records that are put together field by field. ShapeBytes and
 * Record build the input, the tests read it in mode 1 (map file) or mode 2 (save game), and what
 * RecordOf writes back is compared with the bytes of the current version. Checksums are checked in
 * the same way, with the positioned part fed first and the fields of the class after it. Each test
 * has a ZoneWorld of its own, and those that loop over stored versions make a new one for each
 * pass, so entities of one pass do not reach the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseStreamTextOutput.h"
#include "GdEntityArea.h"
#include "GdEntityQuery.h"
#include "GdEntitySoundZones.h"
#include "GdEntityZone.h"
#include "GdIdAdministration.h"
#include "GdIdAdministrationListener.h"
#include "GdTarget.h"
#include "GdZoneTestKit.h"

namespace {
using MusicSet = CGdEntityMusicZone::SMusicSet;

// x and z differ, so a mix-up of the two ground axes shows up in the comparisons.
const CMatVector3 kAt(7.0f, 0.0f, 9.0f);

// The entity box expected for a sphere or an area of radius r. It is relative to the entity, so
// the position plays no part in it.
CGeoAABox Cube(float r) {
    return CGeoAABox(-r, -r, -r, r, r, r);
}

// The 44 bytes of a zone shape.
std::string ShapeBytes(uint32_t kind, const CGeoAABox& box, float radius, const CMatVector3& center) {
    // One U32 and ten F32 of four bytes each give the 44 bytes. Box, radius and centre are all
    // stored whatever the kind is, so the length never varies.
    return FmtBlobWriter()
        .U32(kind)
        .F32(box.min.x)
        .F32(box.min.y)
        .F32(box.min.z)
        .F32(box.max.x)
        .F32(box.max.y)
        .F32(box.max.z)
        .F32(radius)
        .F32(center.x)
        .F32(center.y)
        .F32(center.z)
        .Data();
}

// The CRC register over the positioned feed of `entity` followed by `bytes`.
uint32_t CrcAfterPlacedPart(const CGdEntityPositioned& entity, const std::string& bytes) {
    CBaseChecksum32 crc;
    // The qualified name switches off virtual dispatch. A plain call would also feed the fields of
    // the derived class, which the caller passes in `bytes`, and they would count twice.
    entity.CGdEntityPositioned::Crc(crc);
    crc.Write(bytes.data(), uint32_t(bytes.size()));
    return crc.GetRegister();
}

// Calls the virtual Crc and so takes in the fields of the derived class; the tests set the result
// against CrcAfterPlacedPart.
uint32_t CrcOf(const CGdEntity& entity) {
    CBaseChecksum32 crc;
    entity.Crc(crc);
    return crc.GetRegister();
}

// Again a qualified call, which yields the text of the placed part alone, to be embedded in the
// full dump a test expects.
std::string PlacedDump(const CGdEntityPositioned& entity) {
    CBaseStringTextOutput out;
    entity.CGdEntityPositioned::DebugDump(out);
    return out.GetText();
}

std::string DumpOf(const CGdEntity& entity) {
    CBaseStringTextOutput out;
    entity.DebugDump(out);
    return out.GetText();
}

// A zone record (either mode) of `category`, written as the zone classes write it: the head of a placed
// entity, the version byte, then `tail`.
std::string Record(uint32_t category, int mode, uint8_t version, const std::string& tail) {
    // The model lends only the head of the record, so its class need not be that of the zone as
    // long as the category is right.
    TestPlaced model(category, kAt);
    return FmtBlobWriter().Bytes(RecordHead(model, mode)).U8(version).Bytes(tail).Data();
}

bool Finds(const CGdEntityPositioned& entity, const CMatVector2& point) {
    // The mask has one bit set, that of the entity's own category. The 1 is widened to 64 bits
    // first because shifting an int would be undefined for high categories.
    CGdEntityQuery query(point, 0.5f, uint64_t(1) << entity.GetCategory());
    const auto& found = query.GetResult();
    // Compared by address, so another entity of the same category near the point does not count as
    // a hit.
    return std::find(found.begin(), found.end(), &entity) != found.end();
}
}  // namespace

// --- the zone shape ---

TEST(GdZone, ConstructorsSetTheShape) {
    ZoneWorld z;
    // min.x and min.z are negative, which exempts the box from centring; it has to come back
    // unchanged.
    const CGeoAABox box(-1, 0, -2, 3, 4, 5);
    std::vector<CGdEntityZone*> boxes = {
        z.Add(new CGdEntityScriptZone(kAt, box)),
        z.Add(new CGdEntityAtmoZone(kAt, box, "wind")),
        z.Add(new CGdEntityMusicZone(kAt, box, "op", "loop")),
    };
    for (CGdEntityZone* zone : boxes) {
        SCOPED_TRACE(zone->GetCategory());
        EXPECT_EQ(zone->GetShapeKind(), 0u);
        EXPECT_EQ(zone->GetLocalBox(), box);
        EXPECT_EQ(zone->GetBoundingBox(), box);
        // A box zone still has a radius and a centre, at their defaults of 1 and the origin.
        EXPECT_EQ(zone->GetRadius(), 1.0f);
        EXPECT_EQ(zone->GetCenter(), CMatVector3());
        EXPECT_EQ(zone->GetWorldPosition(), kAt);
    }
    std::vector<CGdEntityZone*> spheres = {
        z.Add(new CGdEntityScriptZone(3.0f, kAt)),
        z.Add(new CGdEntityAtmoZone(3.0f, kAt, "wind")),
        z.Add(new CGdEntityMusicZone(3.0f, kAt, "op", "loop")),
    };
    for (CGdEntityZone* zone : spheres) {
        SCOPED_TRACE(zone->GetCategory());
        EXPECT_EQ(zone->GetShapeKind(), 1u);
        // A sphere leaves the local box at its default and derives the entity box from the radius:
        // 3 gives -3 to 3 on each axis.
        EXPECT_EQ(zone->GetLocalBox(), CGdEntityZone::DefaultLocalBox());
        EXPECT_EQ(zone->GetBoundingBox(), Cube(3.0f));
        EXPECT_EQ(zone->GetRadius(), 3.0f);
        EXPECT_EQ(zone->GetCenter(), kAt);
        // Radius and box change the entity box, never the kind.
        zone->SetBox({-1, -1, -1}, {2, 2, 2});
        EXPECT_EQ(zone->GetLocalBox(), CGeoAABox(-1, -1, -1, 2, 2, 2));
        EXPECT_EQ(zone->GetBoundingBox(), CGeoAABox(-1, -1, -1, 2, 2, 2));
        // The entity box follows the setter that ran last: it was the given box after SetBox and
        // becomes the cube of 4 here, although the kind is 1 throughout.
        zone->SetRadius(4.0f);
        EXPECT_EQ(zone->GetBoundingBox(), Cube(4.0f));
        EXPECT_EQ(zone->GetShapeKind(), 1u);
    }
}

// A box given in the first quadrant is centred at once, as a load centres it: the first save already writes
// what a reopened map writes.
TEST(GdZone, BoxesGivenInTheFirstQuadrantAreCentredAsALoadCentresThem) {
    ZoneWorld z;
    const CGeoAABox box(10, 0, 20, 14, 5, 30);
    std::vector<CGdEntityZone*> zones = {
        z.Add(new CGdEntityScriptZone(kAt, box)),
        z.Add(new CGdEntityAtmoZone(kAt, box, "wind")),
        z.Add(new CGdEntityMusicZone(kAt, box, "op", "loop")),
    };
    for (CGdEntityZone* zone : zones) {
        SCOPED_TRACE(zone->GetCategory());
        EXPECT_EQ(zone->GetLocalBox(), CGeoAABox(-2, 0, -5, 2, 5, 5));
        EXPECT_EQ(zone->GetBoundingBox(), CGeoAABox(-2, 0, -5, 2, 5, 5));
        // SetBox centres as the constructors do, and a minimum of exactly 0 counts as first
        // quadrant: x 0 to 4 becomes -2 to 2, z 0 to 2 becomes -1 to 1, and y stays 1 to 2.
        zone->SetBox({0, 1, 0}, {4, 2, 2});
        EXPECT_EQ(zone->GetLocalBox(), CGeoAABox(-2, 1, -1, 2, 2, 1));
        EXPECT_EQ(zone->GetBoundingBox(), CGeoAABox(-2, 1, -1, 2, 2, 1));
    }
}

namespace {
// Counts what the id administration announces as created.
class CreationCounter : public CGdIdAdministrationListener {
public:
    // Keeps the pointers in the order of the announcements, so the test can match each one with
    // the call that made the entity. The list does not own them.
    void OnEntityCreate(CGdEntity* entity) override { created.push_back(entity); }
    std::vector<CGdEntity*> created;
};
}  // namespace

TEST(GdZone, CreationFunctionsRegisterOnceAndSphereZonesStandAtTheCentre) {
    ZoneWorld z;
    CreationCounter counter;
    z.game.Admin().AddListener(&counter, "creations");
    const CGeoAABox box(-2, 0.001f, -1, 2, 5, 1);
    // The centre differs from kAt, so the position tells whether a creation function used the
    // sphere or the separate position.
    const CGeoSphere sphere(3.0f, CMatVector3(11.0f, 0.0f, 13.0f));
    // The initialisers in the braces run in written order, so row i is the i-th creation and has
    // the same index in counter.created.
    const struct {
        CGdEntityPositioned* entity;
        uint32_t category;
        bool atCentre;
    } cases[] = {
        {CreateScriptZone(kAt, box), 22, false},
        {CreateScriptZone(sphere), 22, true},
        {CreateAtmoZone(kAt, box, "wind"), 17, false},
        {CreateAtmoZone(sphere, "wind"), 17, true},
        {CreateMusicZone(kAt, box, "op", "loop"), 18, false},
        {CreateMusicZone(sphere, "op", "loop"), 18, true},
        {CreateDefenseArea(kAt, 6.0f, "gate"), 20, false},
        {CreateNoBuildArea(kAt, 4.0f), 21, false},
    };
    // An entity registered twice would make the list longer than the table. The check is fatal
    // because the loop indexes both with i.
    ASSERT_EQ(counter.created.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(counter.created[i], c.entity);
        EXPECT_EQ(c.entity->GetCategory(), c.category);
        EXPECT_EQ(z.game.Admin().GetEntityByRef(c.entity->GetRef()), c.entity);
        EXPECT_EQ(c.entity->GetWorldPosition(), c.atCentre ? sphere.centre : kAt);
        // The cast lets only zones through to the shape checks; the two area rows have a check of
        // their own after the loop.
        if (auto* zone = dynamic_cast<CGdEntityZone*>(c.entity)) {
            if (c.atCentre) {
                EXPECT_EQ(zone->GetRadius(), 3.0f);
                EXPECT_EQ(zone->GetCenter(), sphere.centre);
            } else {
                EXPECT_EQ(zone->GetLocalBox(), box);
            }
        }
    }
    // These indices are row numbers of the table above, and the static casts rely on them. A row
    // inserted further up means adjusting both.
    EXPECT_EQ(static_cast<CGdEntityAtmoZone*>(cases[3].entity)->GetDaySound(), "wind");
    EXPECT_EQ(static_cast<CGdEntityMusicZone*>(cases[5].entity)->GetMusicSet(0).Loop, "loop");
    EXPECT_EQ(static_cast<CGdEntityAreaDefense*>(cases[6].entity)->GetName(), "gate");
    EXPECT_EQ(static_cast<CGdEntityArea*>(cases[7].entity)->GetRadius(), 4.0f);
    // counter is declared after z and is therefore destroyed first. Left registered, it would
    // leave the administration with a pointer to a dead object while z is torn down.
    z.game.Admin().RemoveListener(&counter);
}

TEST(GdZone, ZonesAndAreasTargetThemselvesAndStandOnTheGround) {
    ZoneWorld z;
    z.SetAllHeights(2.5f);
    std::vector<CGdEntityGrounded*> entities = {
        z.Add(new CGdEntityScriptZone(2.0f, kAt)),
        z.Add(new CGdEntityAtmoZone(2.0f, kAt, "wind")),
        z.Add(new CGdEntityMusicZone(2.0f, kAt, "op", "loop")),
        z.Add(new CGdEntityAreaNoBuild(kAt, 2.0f)),
        z.Add(new CGdEntityAreaDefense(kAt, 2.0f, "gate")),
    };
    // Runs parallel to the entities above, so the order of both lists has to stay the same.
    const uint32_t categories[] = {22, 17, 18, 21, 20};
    for (size_t i = 0; i < entities.size(); ++i) {
        CGdEntityGrounded* entity = entities[i];
        SCOPED_TRACE(categories[i]);
        EXPECT_EQ(entity->GetCategory(), categories[i]);
        EXPECT_EQ(entity->GetSubCategory(), 0u);
        EXPECT_EQ(entity->Trigger(0), 1);
        CGdTarget target;
        entity->FillTarget(target);
        EXPECT_EQ(target.Ref, CGdEntityRef(categories[i], 0, entity->GetID()));
        EXPECT_EQ(target.X, kAt.x);
        // The target is a point on the ground, so its Y takes the z of the position, 9 here, and
        // not the height.
        EXPECT_EQ(target.Y, kAt.z);
        // The height passed in is ignored: 99 goes in, and the entity ends up at 2.5, the height
        // given to the whole terrain.
        entity->UpdateBounds(CMatVector3(3.0f, 99.0f, 4.0f));
        EXPECT_EQ(entity->GetWorldPosition(), CMatVector3(3.0f, 2.5f, 4.0f));
        EXPECT_EQ(entity->GetVisPosition(), CMatVector3(3.0f, 2.5f, 4.0f));
    }
}

TEST(GdZone, ReadShapesFollowTheShapeRule) {
    struct Case {
        const char* name;
        uint32_t kind;
        CGeoAABox stored;
        float radius;
        CGeoAABox local;   // LocalBox after reading
        CGeoAABox entity;  // the entity box
    };
    // A box of kind 0 is centred when min.x and min.z are both 0 or more; one negative value is
    // enough to keep it as stored, as with min.x = -1 and min.z = 3. Any other kind keeps the
    // stored box untouched, even in the first quadrant, and gets its entity box from the radius.
    const Case cases[] = {
        {"first-quadrant box is centred",
         0,
         {10, 0, 20, 14, 5, 30},
         1,
         {-2, 0, -5, 2, 5, 5},
         {-2, 0, -5, 2, 5, 5}},
        {"box on the axes is centred", 0, {0, 1, 0, 4, 2, 2}, 1, {-2, 1, -1, 2, 2, 1}, {-2, 1, -1, 2, 2, 1}},
        {"min.x below 0 stays", 0, {-1, 0, 3, 4, 5, 6}, 1, {-1, 0, 3, 4, 5, 6}, {-1, 0, 3, 4, 5, 6}},
        {"min.z below 0 stays", 0, {2, 0, -1, 4, 1, 1}, 1, {2, 0, -1, 4, 1, 1}, {2, 0, -1, 4, 1, 1}},
        {"radius", 1, {10, 0, 20, 14, 5, 30}, 3, {10, 0, 20, 14, 5, 30}, Cube(3)},
        {"other kinds are spheres", 5, {10, 0, 20, 14, 5, 30}, 2, {10, 0, 20, 14, 5, 30}, Cube(2)},
    };
    // Stored with every case, box kinds included, and expected back as it is. It does not shift
    // the entity box, which stays around the origin.
    const CMatVector3 center(1, 2, 3);
    for (const Case& c : cases) {
        for (int mode : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
            ZoneWorld z;
            const std::string shape = ShapeBytes(c.kind, c.stored, c.radius, center);
            // The shape comes first in all three records. The sound zones need their version 1
            // names after it, while a script zone has nothing more.
            std::vector<CGdEntityZone*> zones = {
                z.Read<CGdEntityScriptZone>(Record(22, mode, 1, shape), mode),
                z.Read<CGdEntityAtmoZone>(Record(17, mode, 1, shape + FmtBlobWriter().Str("wind").Data()),
                                          mode),
                z.Read<CGdEntityMusicZone>(
                    Record(18, mode, 1, shape + FmtBlobWriter().Str("op").Str("loop").Data()), mode),
            };
            for (CGdEntityZone* zone : zones) {
                SCOPED_TRACE(zone->GetCategory());
                EXPECT_EQ(zone->GetShapeKind(), c.kind);
                EXPECT_EQ(zone->GetLocalBox(), c.local);
                EXPECT_EQ(zone->GetBoundingBox(), c.entity);
                EXPECT_EQ(zone->GetRadius(), c.radius);
                EXPECT_EQ(zone->GetCenter(), center);
            }
        }
    }
}

TEST(GdZone, ZonesOfUnknownVersionsKeepTheDefaultShapeWithOneWarning) {
    struct Case {
        uint32_t category;
        const char* name;
        std::vector<uint8_t> versions;
    };
    // The versions are 0 and the one just past the highest known: script zones go up to 1,
    // atmosphere zones to 2, music zones to 3. A new version has to be moved out of this list.
    for (const Case& c : {Case{22, "CGdEntityScriptZone", {0, 2}}, Case{17, "CGdEntityAtmoZone", {0, 3}},
                          Case{18, "CGdEntityMusicZone", {0, 4}}}) {
        for (uint8_t version : c.versions) {
            for (int mode : {1, 2}) {
                SCOPED_TRACE(std::string(c.name) + " version " + std::to_string(version) + " mode " +
                             std::to_string(mode));
                ZoneWorld z;
                // Comes after the world is set up, so that the comparison below sees only what the
                // read itself logs; it demands exactly one warning.
                ClearLog();
                // Nothing after the version byte is read.
                CGdEntityZone* zone = z.Read<CGdEntityZone>(Record(c.category, mode, version, ""), mode);
                // The zone is created and registered in spite of its unknown version, unlike the
                // areas, which are refused.
                EXPECT_EQ(z.game.Admin().GetCategoryCount(c.category), 1u);
                EXPECT_EQ(zone->GetShapeKind(), 0u);
                EXPECT_EQ(zone->GetLocalBox(), CGdEntityZone::DefaultLocalBox());
                EXPECT_EQ(zone->GetBoundingBox(), CGdEntityZone::DefaultLocalBox());
                EXPECT_EQ(zone->GetRadius(), 1.0f);
                EXPECT_EQ(zone->GetCenter(), CMatVector3());
                EXPECT_EQ(GdWarnings(),
                          (std::vector<std::string>{"[0] " + std::string(c.name) + "::" + c.name +
                                                    ": unhandled version, the zone keeps its default shape (Id: " +
                                                    std::to_string(zone->GetID()) + ", Version: " +
                                                    std::to_string(version) + ")"}));
            }
        }
    }
}

TEST(GdZone, NoBuildAreasOfUnknownVersionsAreRefused) {
    struct Case {
        uint32_t category;
        const char* name;
        std::vector<uint8_t> versions;
    };
    for (const Case& c : {Case{21, "CGdEntityAreaNoBuild", {0, 2}}}) {
        for (uint8_t version : c.versions) {
            for (int mode : {1, 2}) {
                SCOPED_TRACE(std::string(c.name) + " version " + std::to_string(version) + " mode " +
                             std::to_string(mode));
                ZoneWorld z;
                // The 200 zero bytes give the reader plenty to read, so the failure has to come
                // from the version and not from the end of the stream.
                const std::string record = Record(c.category, mode, version, std::string(200, '\0'));
                const std::string expected = std::string(c.name) + "::" + c.name +
                                             (mode == 1 ? ": mapfile" : ": savefile") + ": wrong version!";
                CBaseMemoryStreamInput in = InputOf(record);
                EXPECT_EQ(
                    ErrorOf([&] { IGdEntityFactory::Get().CreateFromStream(in, mode, nullptr, false); }),
                    expected);
                // A refused record must leave nothing registered behind.
                EXPECT_EQ(z.game.Admin().GetCategoryCount(c.category), 0u);
            }
        }
    }
}

// --- script zone ---

TEST(GdZone, ScriptZoneRecordAndChecksum) {
    ZoneWorld z;
    auto* zone = z.Add(new CGdEntityScriptZone(3.0f, kAt));
    // A sphere with a box set by hand: the record has to carry this box along with the radius,
    // although the kind stays 1.
    zone->SetBox({-1, -2, -3}, {1, 2, 3});
    const std::string shape = ShapeBytes(1, CGeoAABox(-1, -2, -3, 1, 2, 3), 3.0f, kAt);
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(RecordOf(*zone, mode), RecordHead(*zone, mode) + '\x01' + shape);
    }
    // The checksum takes the same shape bytes as the record but leaves out the version byte.
    EXPECT_EQ(CrcOf(*zone), CrcAfterPlacedPart(*zone, shape));
    // A script zone adds no text of its own to the dump of the placed part.
    EXPECT_EQ(DumpOf(*zone), PlacedDump(*zone));
}

// --- atmosphere zone ---

TEST(GdZone, AtmosphereZoneVersions) {
    const std::string shape = ShapeBytes(1, CGdEntityZone::DefaultLocalBox(), 2.0f, kAt);
    struct Case {
        uint8_t version;
        std::string tail;
        const char* night;
        float start, end;
    };
    // Version 1 has a single sound, which then serves for the night too, with a daytime from 0 to
    // 1. Version 2 stores the night sound and both times.
    const Case cases[] = {
        {1, FmtBlobWriter().Str("wind").Data(), "wind", 0.0f, 1.0f},
        {2, FmtBlobWriter().Str("wind").Str("owls").F32(0.25f).F32(0.75f).Data(), "owls", 0.25f, 0.75f},
    };
    for (const Case& c : cases) {
        for (int mode : {1, 2}) {
            SCOPED_TRACE("version " + std::to_string(c.version) + " mode " + std::to_string(mode));
            ZoneWorld z;
            auto* zone = z.Read<CGdEntityAtmoZone>(Record(17, mode, c.version, shape + c.tail), mode);
            EXPECT_EQ(zone->GetDaySound(), "wind");
            EXPECT_EQ(zone->GetNightSound(), c.night);
            EXPECT_EQ(zone->GetDaytimeStart(), c.start);
            EXPECT_EQ(zone->GetDaytimeEnd(), c.end);
            // Saved as the current version with every field.
            const std::string fields =
                FmtBlobWriter().Str("wind").Str(c.night).F32(c.start).F32(c.end).Data();
            // A record read as version 1 is written as version 2, with the values that were filled
            // in on reading now stored explicitly.
            EXPECT_EQ(RecordOf(*zone, mode), RecordHead(*zone, mode) + '\x02' + shape + fields);
            EXPECT_EQ(CrcOf(*zone), CrcAfterPlacedPart(*zone, shape + fields));
        }
    }
}

TEST(GdZone, AtmosphereZoneSetters) {
    ZoneWorld z;
    // A plain local that is not added to the administration. It is declared after z, so it is
    // destroyed while the world still exists.
    CGdEntityAtmoZone zone(kAt, Cube(1), "wind");
    EXPECT_EQ(zone.GetNightSound(), "wind");
    EXPECT_EQ(zone.GetDaytimeStart(), 0.0f);
    EXPECT_EQ(zone.GetDaytimeEnd(), 1.0f);
    zone.SetSoundNames("birds", "crickets");
    zone.SetDaytime(0.3f, 0.8f);
    EXPECT_EQ(zone.GetDaySound(), "birds");
    EXPECT_EQ(zone.GetNightSound(), "crickets");
    EXPECT_EQ(zone.GetDaytimeStart(), 0.3f);
    EXPECT_EQ(zone.GetDaytimeEnd(), 0.8f);
}

// --- music zone ---

TEST(GdZone, MusicZoneVersions) {
    const std::string shape = ShapeBytes(0, CGeoAABox(-3, 0, -3, 3, 2, 3), 1.0f, CMatVector3());
    // The members of a set run opener, alternative opener, loop, alternative loop, whereas a
    // record stores opener, loop, alternative opener, alternative loop. That is why the names in
    // the cases below appear in another order.
    const MusicSet full1{"o1", "ao1", "l1", "al1"}, full2{"o2", "ao2", "l2", "al2"},
        plain{"o1", "o1", "l1", "l1"};
    struct Case {
        uint8_t version;
        std::string tail;
        MusicSet set1, set2;
        float start, end, probability;
    };
    // Version 1 has one opener and one loop, which fill the alternatives and both sets. Version 2
    // adds the alternatives and the times, but both sets are still equal. Version 3 puts the three
    // numbers first and then stores each set separately; before it the probability is 1.
    const Case cases[] = {
        {1, FmtBlobWriter().Str("o1").Str("l1").Data(), plain, plain, 0.0f, 1.0f, 1.0f},
        {2, FmtBlobWriter().Str("o1").Str("l1").Str("ao1").Str("al1").F32(0.2f).F32(0.6f).Data(), full1,
         full1, 0.2f, 0.6f, 1.0f},
        {3,
         FmtBlobWriter()
             .F32(0.2f)
             .F32(0.6f)
             .F32(0.4f)
             .Str("o1")
             .Str("l1")
             .Str("ao1")
             .Str("al1")
             .Str("o2")
             .Str("l2")
             .Str("ao2")
             .Str("al2")
             .Data(),
         full1, full2, 0.2f, 0.6f, 0.4f},
    };
    for (const Case& c : cases) {
        for (int mode : {1, 2}) {
            SCOPED_TRACE("version " + std::to_string(c.version) + " mode " + std::to_string(mode));
            ZoneWorld z;
            auto* zone = z.Read<CGdEntityMusicZone>(Record(18, mode, c.version, shape + c.tail), mode);
            EXPECT_EQ(zone->GetMusicSet(0), c.set1);
            EXPECT_EQ(zone->GetMusicSet(1), c.set2);
            EXPECT_EQ(zone->GetTimeStart(), c.start);
            EXPECT_EQ(zone->GetTimeEnd(), c.end);
            EXPECT_EQ(zone->GetProbability(), c.probability);
            // Saving always uses the layout of version 3, so the two names of a version 1 record
            // grow to eight, four for each set.
            FmtBlobWriter fields;
            fields.F32(c.start).F32(c.end).F32(c.probability);
            for (const MusicSet& set : {c.set1, c.set2})
                fields.Str(set.Opener).Str(set.Loop).Str(set.AltOpener).Str(set.AltLoop);
            EXPECT_EQ(RecordOf(*zone, mode), RecordHead(*zone, mode) + '\x03' + shape + fields.Data());
            EXPECT_EQ(CrcOf(*zone), CrcAfterPlacedPart(*zone, shape + fields.Data()));
        }
    }
}

TEST(GdZone, MusicZoneSetters) {
    ZoneWorld z;
    CGdEntityMusicZone zone(2.0f, kAt, "op", "loop");
    // The constructor takes one opener and one loop and uses them for the alternatives as well, in
    // both sets.
    const MusicSet plain{"op", "op", "loop", "loop"};
    EXPECT_EQ(zone.GetMusicSet(0), plain);
    EXPECT_EQ(zone.GetMusicSet(1), plain);
    EXPECT_EQ(zone.GetProbability(), 1.0f);
    const MusicSet other{"a", "b", "c", "d"};
    zone.SetMusicSet(1, other);
    zone.SetTime(0.1f, 0.9f);
    zone.SetProbability(0.5f);
    // Changing set 1 must leave set 0 as the constructor filled it.
    EXPECT_EQ(zone.GetMusicSet(0), plain);
    EXPECT_EQ(zone.GetMusicSet(1), other);
    EXPECT_EQ(zone.GetTimeStart(), 0.1f);
    EXPECT_EQ(zone.GetTimeEnd(), 0.9f);
    EXPECT_EQ(zone.GetProbability(), 0.5f);
}

// --- areas ---

TEST(GdArea, NewAreasAndTheirRadius) {
    ZoneWorld z;
    auto* noBuild = z.Add(new CGdEntityAreaNoBuild(kAt, 2.0f));
    auto* defense = z.Add(new CGdEntityAreaDefense(kAt, 2.0f, "gate"));
    EXPECT_EQ(noBuild->GetBoundingBox(), Cube(2.0f));
    // A new defense area keeps the placed entity's default box until its radius is set.
    EXPECT_EQ(defense->GetBoundingBox(), CGdEntityPositioned::DefaultBox());
    EXPECT_EQ(defense->GetName(), "gate");
    EXPECT_EQ(defense->Troupsize, 0u);
    EXPECT_EQ(defense->Tower, 1);
    EXPECT_EQ(defense->GetPriority(), 1);
    defense->SetPriority(4);
    defense->SetName("bridge");
    EXPECT_EQ(defense->GetPriority(), 4);
    EXPECT_EQ(defense->GetName(), "bridge");

    // The spatial index follows the radius.
    const CMatVector2 away(kAt.x + 5.0f, kAt.z);
    for (CGdEntityArea* area : std::initializer_list<CGdEntityArea*>{noBuild, defense}) {
        SCOPED_TRACE(area->GetCategory());
        EXPECT_FALSE(Finds(*area, away));
        area->SetRadius(7.0f);
        EXPECT_EQ(area->GetRadius(), 7.0f);
        EXPECT_EQ(area->GetBoundingBox(), Cube(7.0f));
        EXPECT_TRUE(Finds(*area, away));
    }
    // Inside: squared ground distance less than Radius².
    EXPECT_TRUE(noBuild->IsInside({kAt.x + 6.9f, kAt.z}));
    EXPECT_FALSE(noBuild->IsInside({kAt.x, kAt.z + 7.0f}));
    EXPECT_TRUE(noBuild->IsInside({kAt.x + 4.0f, kAt.z - 4.0f}));
    EXPECT_FALSE(noBuild->IsInside({kAt.x + 5.0f, kAt.z + 5.0f}));
}

TEST(GdArea, NoBuildRecordDumpAndChecksum) {
    ZoneWorld z;
    // Not registered: a save-game record read back carries its id.
    auto area = std::make_unique<CGdEntityAreaNoBuild>(kAt, 2.5f);
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        const std::string record = RecordOf(*area, mode);
        EXPECT_EQ(record, RecordHead(*area, mode) + FmtBlobWriter().U8(1).F32(2.5f).Data());
        auto* read = z.Read<CGdEntityAreaNoBuild>(record, mode);
        EXPECT_EQ(read->GetRadius(), 2.5f);
        EXPECT_EQ(read->GetBoundingBox(), Cube(2.5f));
        // Deleted by hand so that the read of the second mode does not meet the entity of the
        // first.
        delete read;
    }
    const uint32_t crc = CrcAfterPlacedPart(*area, FmtBlobWriter().F32(2.5f).Data());
    EXPECT_EQ(CrcOf(*area), crc);
    // The dump prints, as a decimal number, the same checksum that Crc yields, and encloses the
    // complete dump of the placed part.
    EXPECT_EQ(DumpOf(*area), "# CGdEntityAreaNoBuild #\nCrc: " + std::to_string(crc) + "\n" +
                                 PlacedDump(*area) + "Radius: 2.5\n# \\CGdEntityAreaNoBuild #\n");
}

TEST(GdArea, DefenseRecordVersions) {
    struct Case {
        int mode;
        uint8_t version;
        std::string tail;  // after Radius and Name
        uint32_t troupsize;
        int32_t tower, priority;
    };
    // Maps and save games count their versions separately: save version 1 has the fields of map
    // version 2, and save version 2 those of map version 3. Fields that are not stored keep the
    // values of a new area: Troupsize 0, Tower 1, priority 1.
    const Case cases[] = {
        {1, 3, FmtBlobWriter().U32(12).I32(0).I32(5).Data(), 12, 0, 5},
        {1, 2, FmtBlobWriter().I32(5).Data(), 0, 1, 5},
        {1, 1, "", 0, 1, 1},
        {2, 2, FmtBlobWriter().U32(12).I32(0).I32(5).Data(), 12, 0, 5},
        {2, 1, FmtBlobWriter().I32(5).Data(), 0, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " version " + std::to_string(c.version));
        ZoneWorld z;
        const std::string record =
            Record(20, c.mode, c.version, FmtBlobWriter().F32(6.0f).Str("ford").Bytes(c.tail).Data());
        auto* area = z.Read<CGdEntityAreaDefense>(record, c.mode);
        EXPECT_EQ(area->GetRadius(), 6.0f);
        EXPECT_EQ(area->GetName(), "ford");
        EXPECT_EQ(area->Troupsize, c.troupsize);
        EXPECT_EQ(area->Tower, c.tower);
        EXPECT_EQ(area->GetPriority(), c.priority);
        // Reading applies the radius to the entity box at once, whereas the constructor with a
        // radius leaves the default box.
        EXPECT_EQ(area->GetBoundingBox(), Cube(6.0f));
        // Saved with every field: version 3 in maps, 2 in save games.
        for (int mode : {1, 2}) {
            // Each area is saved in both modes, whichever kind of file it was read from. The
            // fields are the same and only the version byte differs.
            const std::string fields =
                FmtBlobWriter().F32(6.0f).Str("ford").U32(c.troupsize).I32(c.tower).I32(c.priority).Data();
            EXPECT_EQ(RecordOf(*area, mode), RecordHead(*area, mode) + char(mode == 1 ? 3 : 2) + fields);
        }
    }
    // Versions beyond each file kind's own.
    for (const auto& [mode, version] : std::vector<std::pair<int, uint8_t>>{{1, 0}, {1, 4}, {2, 0}, {2, 3}}) {
        SCOPED_TRACE("mode " + std::to_string(mode) + " version " + std::to_string(version));
        ZoneWorld z;
        // The zero bytes rule out a failure caused by a record that is too short.
        const std::string record = Record(20, mode, version, std::string(64, '\0'));
        EXPECT_EQ(ErrorOf([&] { z.Read<CGdEntityAreaDefense>(record, mode); }),
                  std::string("CGdEntityAreaDefense::CGdEntityAreaDefense: ") +
                      (mode == 1 ? "mapfile" : "savefile") + ": wrong version!");
    }
}

TEST(GdArea, DefenseDumpAndChecksum) {
    ZoneWorld z;
    auto* area = z.Add(new CGdEntityAreaDefense(kAt, 6.5f, "ford"));
    // These values differ from those of a new area, so a field missing from the checksum or the
    // dump would show. The negative priority also tests that the sign survives.
    area->Troupsize = 12;
    area->Tower = 0;
    area->SetPriority(-3);
    const std::string fields = FmtBlobWriter().F32(6.5f).Str("ford").U32(12).I32(0).I32(-3).Data();
    const uint32_t crc = CrcAfterPlacedPart(*area, fields);
    EXPECT_EQ(CrcOf(*area), crc);
    EXPECT_EQ(DumpOf(*area), "# CGdEntityAreaDefense #\nCrc: " + std::to_string(crc) + "\n" +
                                 PlacedDump(*area) +
                                 "Radius: 6.5\nName: ford\nTroupsize: 12\nTower y/n: 0\nPriority: -3\n"
                                 "# \\CGdEntityAreaDefense #\n");
}
