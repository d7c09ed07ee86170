/*
 * Checks two value types that point at entities: a reference, which holds a category, sub-category
 * and id, and a target, which pairs a reference with stored coordinates. The tests create
 * entities, look them up through references, then kill, move or delete them to see what the old
 * reference or target still answers. Both types are also saved and loaded through memory streams
 * and compared with records built by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStreamTextOutput.h"
#include "FmtBlobWriter.h"
#include "GdEntityTestKit.h"

TEST(GdEntityRef, ValidityAndLookUp) {
    TestGameData game;
    // Ids follow creation order, so the figure is 1 and the building 2; the ids written out below
    // depend on that.
    TestEntity* figure = NewEntity(CGdEntity::CATEGORY_FIGURE, 2);
    TestEntity* building = NewEntity(CGdEntity::CATEGORY_BUILDING);
    struct Case {
        CGdEntityRef ref;
        bool valid;
        CGdEntity* entity;
        CGdEntity* living;
    };
    // Validity compares category and sub-category with the entity found under the id, while
    // GetEntity goes by the id alone unless the category is 8. That is why {3, 2, 1} is invalid
    // and still yields the figure.
    const std::vector<Case> cases = {
        {{0, 0, 1}, false, figure, figure},   // category 0 is no entity, though the id exists
        {{8, 0, 0}, true, nullptr, nullptr},  // the world, whatever the id
        {{8, 5, 77}, true, nullptr, nullptr}, {{1, 2, 1}, true, figure, figure},
        {{3, 2, 1}, false, figure, figure},  // the id belongs to another category now
        {{1, 0, 1}, false, figure, figure},  // sub-category differs
        {{2, 0, 9}, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ref.Category) + "/" + std::to_string(c.ref.SubCategory) + "/" +
                     std::to_string(c.ref.ID));
        EXPECT_EQ(c.ref.IsValid(), c.valid);
        EXPECT_EQ(c.ref.GetEntity(), c.entity);
        EXPECT_EQ(c.ref.GetLivingEntity(), c.living);
    }
    figure->alive = false;
    building->alive = false;
    EXPECT_EQ(CGdEntityRef(1, 2, 1).GetLivingEntity(), nullptr);
    EXPECT_EQ(CGdEntityRef(2, 0, 2).GetLivingEntity(), nullptr);
    EXPECT_EQ(CGdEntityRef(3, 0, 1).GetLivingEntity(),
              figure);  // only figure and building references test it

    CGdEntityRef ref;
    ref.SetAll(1, 2, 3);
    // Set takes no sub-category and resets it to 0, so the 2 left by SetAll must not survive.
    ref.Set(5, 9);
    EXPECT_EQ(ref, CGdEntityRef(5, 0, 9));
    ref.Clear();
    EXPECT_EQ(ref, CGdEntityRef());
}

TEST(GdEntityRef, TwelveBytes) {
    CBaseMemoryStreamOutput out;
    // The four bytes of 0x0A0B0C0D differ, so a wrong byte order or swapped fields would show in
    // the comparison.
    CGdEntityRef(1, 0x0A0B0C0D, 300).Save(out);
    const std::string bytes = FmtBlobWriter().U32(1).U32(0x0A0B0C0D).U32(300).Data();
    EXPECT_EQ(Bytes(out), bytes);
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    CGdEntityRef loaded;
    loaded.Load(in);
    EXPECT_EQ(loaded, CGdEntityRef(1, 0x0A0B0C0D, 300));
}

TEST(GdTarget, PositionsByCategory) {
    TestGameData game;
    CGdTarget ground(CMatVector2(12.5f, 7.25f));
    EXPECT_EQ(ground.Ref, CGdEntityRef(8, 0, 0));
    EXPECT_EQ(ground.GetPosition(false), CMatVector2(12.5f, 7.25f));
    EXPECT_EQ(ground.GetPosition(true), CMatVector2(12.5f, 7.25f));

    struct Case {
        uint32_t category;
        bool follows;  // with update, the entity's current position; otherwise the stored one
        bool zero;     // with update, (0, 0)
    };
    // A target on category 2 keeps the stored point even with update, while categories 4, 7 and 19
    // give (0, 0) although their entity still exists.
    for (const Case& c : std::vector<Case>{{1, true, false},
                                           {3, true, false},
                                           {5, true, false},
                                           {2, false, false},
                                           {4, false, true},
                                           {7, false, true},
                                           {19, false, true}}) {
        SCOPED_TRACE(c.category);
        TestEntity* entity = NewEntity(c.category);
        entity->x = 1.0f;
        entity->y = 2.0f;
        CGdTarget target;
        // The target records (1, 2) here; the later move to (30, 40) tells a followed position
        // from a stored one.
        entity->FillTarget(target);
        entity->x = 30.0f;
        entity->y = 40.0f;
        EXPECT_EQ(target.GetPosition(false), CMatVector2(1.0f, 2.0f));
        const CMatVector2 expected = c.zero      ? CMatVector2()
                                     : c.follows ? CMatVector2(30.0f, 40.0f)
                                                 : CMatVector2(1.0f, 2.0f);
        EXPECT_EQ(target.GetPosition(true), expected);
        delete entity;
        EXPECT_EQ(target.GetPosition(true), CMatVector2());  // gone: the reference is no longer valid
    }
    CGdTarget none;
    none.X = 3.0f;
    EXPECT_EQ(none.GetPosition(true), CMatVector2());
}

TEST(GdTarget, RecordChecksumAndDump) {
    CGdTarget target;
    target.Ref = CGdEntityRef(1, 4, 77);
    target.X = 1.5f;
    target.Y = -2.0f;
    const std::string bytes = FmtBlobWriter().U32(1).U32(4).U32(77).F32(1.5f).F32(-2.0f).Data();
    CBaseMemoryStreamOutput out;
    target.Save(out);
    EXPECT_EQ(Bytes(out), bytes);
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    CGdTarget loaded;
    loaded.Load(in);
    EXPECT_EQ(loaded, target);

    // The checksum covers the same 20 bytes that Save writes, three U32 and two F32, so it can be
    // computed from the record. The dump leaves out the sub-category 4.
    const uint32_t crc = CBaseChecksum32(bytes.data(), uint32_t(bytes.size()), 0).GetRegister();
    CBaseChecksum32 fed;
    target.Crc(fed);
    EXPECT_EQ(fed.GetRegister(), crc);
    CBaseStringTextOutput dump;
    target.DebugDump(dump);
    EXPECT_EQ(dump.GetText(), "# CGdTarget #\nCrc: " + std::to_string(crc) +
                                  "\nID (ID, Category): 77, 1\nPosition x, y: 1.5, -2\n# \\CGdTarget #\n");
}
