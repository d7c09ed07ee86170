/*
 * Feeds the entity factory hand-built records and checks what it makes, how far it reads and how
 * it refuses. A record goes from Record through a memory stream into CreateFromStream, which picks
 * the creator by category, or the projectile factory for category 15, and the result is looked up
 * in the id administration. The creators and the projectile factory are global state, so the tests
 * set them up through scoped objects. One test goes a level higher and loads chunk files through
 * the id administration.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "BaseMemoryStream.h"
#include "CnkFileInput.h"
#include "FmtChunkFile.h"
#include "GdFactoryTestKit.h"
#include "TestMessageBox.h"

namespace {
// The categories with an entity class of their own.
const std::vector<uint32_t> kClassCategories = {1,  2,  3,  4,  5,  6,  7,  8,  10,
                                                11, 13, 14, 17, 18, 19, 20, 21, 22};

// The category is a template argument of CreateTestEntity, so a run-time loop cannot supply it;
// the pack makes one creator per number. Numbers that are no class category take the void()
// branch, because Register throws invalid_argument for them.
template <uint32_t... Categories>
void RegisterCategories(ScopedRegistrations& registrations, std::integer_sequence<uint32_t, Categories...>) {
    ((CGdEntityFactory::IsClassCategory(Categories)
          ? registrations.Entity(Categories, &CreateTestEntity<Categories>)
          : void()),
     ...);
}

void RegisterEveryCategory(ScopedRegistrations& registrations) {
    RegisterCategories(registrations, std::make_integer_sequence<uint32_t, 23>());
}

// Records the projectiles asked for and builds them as test entities.
class TestProjectileFactory : public IGdProjectileFactory {
public:
    // The global slot holds one factory and the destructor empties it, so two of these must not
    // overlap. ProjectileKinds relies on the slot being empty again at the start of its next
    // round.
    TestProjectileFactory() { IGdProjectileFactory::Set(this); }
    ~TestProjectileFactory() override { IGdProjectileFactory::Set(nullptr); }
    CGdEntity* CreateFromStream(uint32_t kind, CBaseStreamInput& in, int mode,
                                CGdListenerLoadSaveLoad* links) override {
        kinds.push_back(kind);
        auto* projectile = new TestEntity(CGdEntity::CATEGORY_PROJECTILE, kind, in, mode, links);
        // The count that EveryCategory reads for category 15 comes from this call; the tests do
        // not delete the returned pointer.
        CGdIdAdministration::GetInstance().AddEntity(projectile);
        return projectile;
    }
    std::vector<uint32_t> kinds;
};

// The head is two 32-bit numbers, 8 bytes, which is the stream position the refusal tests expect.
std::string Record(uint32_t category, uint32_t subCategory) {
    return FmtBlobWriter().U32(category).U32(subCategory).Data() + EmptyMapEntityPart();
}

std::unique_ptr<CCnkFileInput> OpenChunks(const std::vector<FmtCnkChunk>& chunks) {
    const std::string bytes = FmtCnkWriteFile({}, chunks);
    return std::make_unique<CCnkFileInput>(
        std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true), "test");
}
}  // namespace

TEST(GdEntityFactory, EveryCategory) {
    FactoryGameData game;
    ScopedRegistrations registrations;
    RegisterEveryCategory(registrations);
    TestProjectileFactory projectiles;
    TestMessageBoxRecorder boxes;
    for (uint32_t category = 0; category <= 24; ++category) {
        SCOPED_TRACE(category);
        // Four bytes follow the record, so a creator that reads too far or stops short shows in
        // the position check below.
        const std::string bytes = Record(category, 5) + "tail";
        auto in = InputOf(bytes);
        // 15 has no class of its own but is known, since it goes to the projectile factory.
        const bool known =
            category == 15 || std::count(kClassCategories.begin(), kClassCategories.end(), category);
        if (!known) {
            boxes.Clear();
            EXPECT_EQ(
                RuntimeErrorOf([&] { IGdEntityFactory::Get().CreateFromStream(in, 1, nullptr, false); }),
                "CGdEntityFactory::CreateFromStream: unhandled category (Category: " +
                    std::to_string(category) + ")\n");
            EXPECT_EQ(in.Tell(), 8u);
            ASSERT_EQ(boxes.Requests().size(), 1u);
            EXPECT_NE(boxes.Requests()[0].text.find(
                          "CGdEntityFactory::CreateFromStream: unhandled category (Category: " +
                          std::to_string(category) + ")"),
                      std::string::npos);
            EXPECT_NE(boxes.Requests()[0].text.find("GdEntityFactory"), std::string::npos);
            continue;
        }
        CGdEntity* entity = IGdEntityFactory::Get().CreateFromStream(in, 1, nullptr, false);
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(in.Tell(), bytes.size() - 4);
        EXPECT_EQ(entity->GetCategory(), category);
        EXPECT_EQ(entity->GetSubCategory(), 5u);
        // Entities from earlier rounds stay registered, but a category comes up once, so its count
        // is 1.
        EXPECT_EQ(game.Admin().GetCategoryCount(category), 1u);
    }
    // The 5 written as sub-category is what the projectile factory receives as kind, and only
    // category 15 got there.
    EXPECT_EQ(projectiles.kinds, std::vector<uint32_t>{5});
}

TEST(GdEntityFactory, OlderRecordsHaveNoSubCategory) {
    FactoryGameData game;
    ScopedRegistrations registrations;
    registrations.Entity(CGdEntity::CATEGORY_FIGURE, &CreateTestEntity<CGdEntity::CATEGORY_FIGURE>);
    // The first record has no sub-category: 4 bytes of category and 3 of entity part, 7 in all.
    // The second follows directly, so reading the first with the wrong layout would spoil it too.
    const std::string bytes = FmtBlobWriter().U32(1).Data() + EmptyMapEntityPart() + Record(1, 9);
    auto in = InputOf(bytes);
    CGdEntity* old = IGdEntityFactory::Get().CreateFromStream(in, 1, nullptr, true);
    EXPECT_EQ(old->GetRef(), CGdEntityRef(1, 0, old->GetID()));
    EXPECT_EQ(in.Tell(), 7u);
    CGdEntity* current = IGdEntityFactory::Get().CreateFromStream(in, 1, nullptr, false);
    EXPECT_EQ(current->GetSubCategory(), 9u);
    EXPECT_TRUE(in.IsEof());
}

TEST(GdEntityFactory, ASaveGameRecordWithATakenIdIsRefused) {
    FactoryGameData game;
    ScopedRegistrations registrations;
    registrations.Entity(CGdEntity::CATEGORY_FIGURE, &CreateTestEntity<CGdEntity::CATEGORY_FIGURE>);
    // Mode 1 gives the entity a new id. Mode 2, used below, takes the id from the record, which is
    // what lets two entities claim the same one.
    auto first = InputOf(Record(CGdEntity::CATEGORY_FIGURE, 0));
    CGdEntity* original = IGdEntityFactory::Get().CreateFromStream(first, 1, nullptr, false);
    CBaseMemoryStreamOutput saved;
    original->Save(saved, 2, nullptr);
    const std::string bytes(reinterpret_cast<const char*>(saved.GetData()), saved.GetSize());

    // Its own record read back while it exists would take its place: the record is refused, the original
    // stays registered (and is deleted with the game data: no leak).
    auto again = InputOf(bytes);
    EXPECT_EQ(RuntimeErrorOf([&] { IGdEntityFactory::Get().CreateFromStream(again, 2, nullptr, false); }),
              "CGdEntityFactory::CreateFromStream: the id is taken by another entity (ID: " +
                  std::to_string(original->GetID()) + ")\n");
    EXPECT_EQ(game.Admin().GetEntity(original->GetID()), original);
    EXPECT_EQ(game.Admin().GetCategoryCount(CGdEntity::CATEGORY_FIGURE), 1u);

    // Once the original is gone the same record reads.
    const uint32_t id = original->GetID();
    // RemoveEntity only takes the entity out of the administration, so the test deletes it. The id
    // is kept beforehand because original dangles afterwards.
    game.Admin().RemoveEntity(original);
    delete original;
    auto third = InputOf(bytes);
    CGdEntity* read = IGdEntityFactory::Get().CreateFromStream(third, 2, nullptr, false);
    EXPECT_EQ(read->GetID(), id);
}

TEST(GdEntityFactory, ProjectileKinds) {
    FactoryGameData game;
    for (uint32_t kind = 0; kind <= 12; ++kind) {
        SCOPED_TRACE(kind);
        // Kinds 1 and 3 to 10 are valid; 0, 2, 11 and 12 check the gap and both ends.
        const bool valid = kind == 1 || (kind >= 3 && kind <= 10);
        const std::string bytes = Record(CGdEntity::CATEGORY_PROJECTILE, kind);
        {
            // The projectile classes read a valid kind: this record ends behind its head, so the read fails
            // and leaves nothing registered. Other kinds never reach them.
            auto in = InputOf(bytes);
            if (valid) {
                // Projectiles built by the test factory in earlier rounds are still registered, so
                // the count is compared with its earlier value and not with 0: for kind 4 it is 2,
                // from kinds 1 and 3.
                const uint32_t before = game.Admin().GetCategoryCount(CGdEntity::CATEGORY_PROJECTILE);
                EXPECT_ANY_THROW(IGdEntityFactory::Get().CreateFromStream(in, 2, nullptr, false));
                EXPECT_EQ(game.Admin().GetCategoryCount(CGdEntity::CATEGORY_PROJECTILE), before);
            } else {
                EXPECT_EQ(RuntimeErrorOf([&] { IGdEntityFactory::Get().CreateFromStream(in, 2, nullptr, false); }),
                          "CGdEntityFactory::CreateFromStream: unhandled projectile kind (Kind: " +
                              std::to_string(kind) + ")\n");
                EXPECT_EQ(in.Tell(), 8u);
            }
        }
        // Installed only now, because the block above needs the real projectile classes.
        TestProjectileFactory projectiles;
        auto in = InputOf(bytes);
        if (valid) {
            CGdEntity* projectile = IGdEntityFactory::Get().CreateFromStream(in, 1, nullptr, false);
            ASSERT_NE(projectile, nullptr);
            EXPECT_EQ(projectile->GetSubCategory(), kind);
            EXPECT_EQ(projectiles.kinds, std::vector<uint32_t>{kind});
        } else {
            EXPECT_THROW(IGdEntityFactory::Get().CreateFromStream(in, 1, nullptr, false), std::runtime_error);
            EXPECT_TRUE(projectiles.kinds.empty());
        }
    }
}

TEST(GdEntityFactory, RegistrationRules) {
    FactoryGameData game;
    ScopedRegistrations registrations;
    CGdEntityFactory& factory = CGdEntityFactory::GetInstance();
    factory.Unregister(CGdEntity::CATEGORY_WATER);
    const std::string bytes = Record(CGdEntity::CATEGORY_WATER, 0);
    auto in = InputOf(bytes);
    // A category that may have a class but has no creator gets its own message, unlike a number
    // that can never have one.
    EXPECT_EQ(RuntimeErrorOf([&] { IGdEntityFactory::Get().CreateFromStream(in, 1, nullptr, false); }),
              "CGdEntityFactory::CreateFromStream: no class is built for category (Category: 13)\n");
    EXPECT_EQ(in.Tell(), 8u);
    EXPECT_FALSE(factory.HasClass(13));
    EXPECT_TRUE(factory.HasClass(15));

    for (uint32_t category : {0u, 9u, 12u, 15u, 16u, 23u}) {
        EXPECT_THROW(factory.Register(category, &CreateTestEntity<1>), std::invalid_argument) << category;
    }
    EXPECT_THROW(factory.Register(1, nullptr), std::invalid_argument);
}

TEST(GdEntityFactory, MapWithComputerPlayerRecordsIsRefusedUntilTheyCanBeRead) {
    FactoryGameData game;
    ScopedRegistrations registrations;
    RegisterEveryCategory(registrations);
    CGdEntityFactory::GetInstance().Unregister(CGdEntity::CATEGORY_CLAN);
    CGdEntityFactory::GetInstance().Unregister(CGdEntity::CATEGORY_AI_GROUP);
    // The world chunk comes first in the file, so a reader that built chunks as it went would have
    // made the world before meeting the refused one.
    const FmtCnkChunk world = Chunk(1000, 2, Record(8, 0));
    const struct {
        FmtCnkChunk chunk;
        const char* error;  // empty: the map loads
    } cases[] = {
        {Chunk(1015, 2, Record(11, 0)),
         "CGdIdAdministration::Load: chunk 1015 holds computer-player clans, which this build cannot read "
         "yet\n"},
        {Chunk(1016, 1, FmtBlobWriter().U32(14).Data() + EmptyMapEntityPart()),
         "CGdIdAdministration::Load: chunk 1016 holds computer-player groups, which this build cannot read "
         "yet\n"},
        {Chunk(1015, 2, ""), ""},
        {Chunk(1016, 7, Record(14, 0)), ""},  // a version nobody reads
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk.id);
        auto reader = OpenChunks({world, c.chunk});
        EXPECT_EQ(RuntimeErrorOf([&] { game.Admin().Load(*reader, 1, nullptr, nullptr); }), c.error);
        // A refused map builds nothing, not even its world.
        EXPECT_EQ(game.Admin().GetWorldEntity() != nullptr, std::string(c.error).empty());
        // The administration is shared by the cases; a world left from one would spoil a later
        // check that none was built.
        game.Admin().Clear();
    }

    // With a creator for clans back, the chunk refused above loads: the refusal depends on the
    // registrations, not on the chunk.
    registrations.Entity(CGdEntity::CATEGORY_CLAN, &CreateTestEntity<CGdEntity::CATEGORY_CLAN>);
    auto reader = OpenChunks({world, cases[0].chunk});
    game.Admin().Load(*reader, 1, nullptr, nullptr);
    EXPECT_EQ(game.Admin().GetCategoryCount(CGdEntity::CATEGORY_CLAN), 1u);
}

TEST(GdEntityFactory, ThisLibrarysClassesAreRegisteredOnFirstUse) {
    // Nothing in this test registers a class, so the answers come from what GetInstance brings
    // along.
    for (uint32_t category : {4u, 6u, 8u, 10u})
        EXPECT_TRUE(CGdEntityFactory::GetInstance().HasClass(category)) << category;
    for (int32_t type : {1, 13}) EXPECT_TRUE(CGdAspectFactory::GetInstance().HasClass(type)) << type;
}
