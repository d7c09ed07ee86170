#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "CnkFileInput.h"
#include "FmtChunkFile.h"
#include "GdFactoryTestKit.h"

namespace {
// The position in this list is the template argument of the creation functions below, which is how
// each built object knows its class name. A class added here is registered by RegisterSome without
// further changes.
constexpr const char* kRegistered[] = {
    "CGdSpellHeal",       "CGdSpellResurrectionParty", "CGdSpellAreaDecay",     "CGdSpellSimpleDamage",
    "CGdSpellProjectile", "CGdSpellHypnotize",         "CGdSpellSilenceEffect", "CGdSpellMeditate",
};

// A spell entity that keeps what it was built with.
class NamedSpell : public TestEntity {
public:
    // Stores the arguments exactly as the factory passed them, so a changed id, kind or target is
    // visible in the fields.
    NamedSpell(const char* name, uint32_t from, uint8_t fromTeam, float strength, const CGdTarget& aim,
               uint32_t id, uint32_t madeKind)
        : TestEntity(CGdEntity::CATEGORY_SPELL),
          className(name),
          source(from),
          sourceTeam(fromTeam),
          power(strength),
          target(aim),
          spellId(id),
          kind(madeKind) {}
    // Reads nothing beyond what the base class reads. A record made by SavedSpell is therefore
    // used up completely, and the next one can follow directly.
    NamedSpell(const char* name, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links, uint32_t id)
        : TestEntity(CGdEntity::CATEGORY_SPELL, 0, in, mode, links),
          className(name),
          spellId(id),
          fromStream(true) {}
    std::string className;
    uint32_t source = 0;
    uint8_t sourceTeam = 0;
    float power = 0.0f;
    CGdTarget target;
    uint32_t spellId = 0;
    uint32_t kind = 0;
    // Tells the two constructors apart, since the class name and the spell id are set by both.
    bool fromStream = false;
};

// The factory's function takes no argument for the class name, so the index is fixed at compile
// time and each name gets a function of its own.
template <size_t I>
CGdEntity* CreateNamedSpell(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                            uint32_t spellId, uint32_t kind) {
    return new NamedSpell(kRegistered[I], source, sourceTeam, power, target, spellId, kind);
}
template <size_t I>
CGdEntity* CreateNamedSpellFromStream(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links,
                                      uint32_t spellId) {
    return new NamedSpell(kRegistered[I], in, mode, links, spellId);
}
// Expands to one registration for each index, in list order, pairing a name with the cast and
// stream functions of the same index.
template <size_t... I>
void RegisterAllSpells(ScopedRegistrations& registrations, std::index_sequence<I...>) {
    (registrations.Spell(kRegistered[I], &CreateNamedSpell<I>, &CreateNamedSpellFromStream<I>), ...);
}
void RegisterSome(ScopedRegistrations& registrations) {
    RegisterAllSpells(registrations, std::make_index_sequence<std::size(kRegistered)>());
}

// The factory reports a missing class as null, and a std::string must not be built from null.
// Mapping it to an empty string lets rows with and without a class share one comparison.
std::string Name(const char* name) {
    return name ? name : "";
}

// A saved spell as the spell chunk holds it, up to the spell's own part: id, category 16, sub-category.
std::string SavedSpell(uint32_t spellId) {
    // The three 32-bit values make a head of 12 bytes, the position at which a refused read is
    // expected to stop.
    return FmtBlobWriter().U32(spellId).U32(16).U32(0).Data() + EmptyMapEntityPart();
}
}  // namespace

// Aim and kind belong to the spell id, not to the class: 97 and 143 are both CGdSpellAreaDecay,
// but only 97 is aimed at a position, and CGdSpellSimpleDamage has kind 3 for id 11 and 1 for id
// 234. The constructor normally gets the cast id. Spell 424 is the exception here, as it is built
// as 38.
TEST(GdSpellFactory, CastTable) {
    const struct {
        uint32_t id;
        const char* className;
        bool aimed;
        uint32_t constructedId;
        uint32_t kind;
    } cases[] = {
        {0, nullptr, false, 0, 0},
        {1, nullptr, false, 1, 0},
        {3, nullptr, false, 3, 0},
        {454, nullptr, false, 454, 0},
        {95, nullptr, false, 95, 0},  // made only by other spells
        {2, "CGdSpellHeal", false, 2, 0},
        {16, "CGdSpellMeditate", false, 16, 0},
        {38, "CGdSpellResurrectionParty", false, 38, 0},
        {424, "CGdSpellResurrectionParty", false, 38, 0},
        {97, "CGdSpellAreaDecay", true, 97, 0},
        {143, "CGdSpellAreaDecay", false, 143, 0},
        {87, "CGdSpellAreaHypnotize", true, 87, 0},
        {265, "CGdSpellIceComet", false, 265, 0},
        {364, "CGdSpellCreatePet", false, 364, 0},
        {451, "CGdSpellTeleport", true, 451, 0},
        {11, "CGdSpellSimpleDamage", false, 11, 3},
        {234, "CGdSpellSimpleDamage", false, 234, 1},
        {453, "CGdSpellSimpleDamage", false, 453, 3},
        {39, "CGdSpellProjectile", false, 39, 5},
        {144, "CGdSpellProjectile", true, 144, 6},
        {302, "CGdSpellProjectile", false, 302, 7},
        {423, "CGdSpellProjectile", false, 423, 10},
        {435, "CGdSpellProjectile", false, 435, 11},
        {373, "CGdSpellFireBall", true, 373, 0},
        {448, "CGdSpellFireBall", false, 448, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Name(CGdSpellFactory::CastClass(c.id)), Name(c.className));
        EXPECT_EQ(CGdSpellFactory::IsAimedAtPosition(c.id), c.aimed);
        // The class name is null in the rows without a class, and the id must then come back
        // unchanged.
        EXPECT_EQ(CGdSpellFactory::ConstructedId(c.className, c.id), c.constructedId);
        EXPECT_EQ(CGdSpellFactory::CastKind(c.id), c.kind);
    }
}

// The class that is read can differ from the class that is cast: 87 is cast as
// CGdSpellAreaHypnotize but read as CGdSpellHypnotize, and 265 is read as CGdSpellIceCometDOT. Id
// 95 is the reverse of a heal, since it can be read but not cast. Reading maps ids too, as 413
// becomes 94.
TEST(GdSpellFactory, ReadTable) {
    const struct {
        uint32_t id;
        const char* className;
        uint32_t constructedId;
    } cases[] = {
        {0, nullptr, 0},
        {2, nullptr, 2},  // never saved: heals end at once
        {97, nullptr, 97},
        {454, nullptr, 454},
        {87, "CGdSpellHypnotize", 87},
        {262, "CGdSpellHypnotize", 262},
        {86, "CGdSpellHypnotize", 86},
        {265, "CGdSpellIceCometDOT", 265},
        {95, "CGdSpellAttackThisEffect", 95},
        {94, "CGdSpellSilenceEffect", 94},
        {413, "CGdSpellSilenceEffect", 94},
        {134, "CGdSpellDieTooEffect", 134},
        {170, "CGdSpellRavageEffect", 170},
        {333, "CGdSpellRavageEffect", 333},
        {229, "CGdSpellVoodoo", 229},
        {348, "CGdSpellStunEffect", 348},
        {452, "CGdSpellGrandMasterCharm", 452},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Name(CGdSpellFactory::ReadClass(c.id)), Name(c.className));
        EXPECT_EQ(CGdSpellFactory::ConstructedId(c.className, c.id), c.constructedId);
    }
    const std::vector<std::string> names = CGdSpellFactory::ClassNames();
    EXPECT_EQ(names.size(), 116u);
    // The set drops duplicates, so an equal size proves that no class name is listed twice.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 116u);
}

TEST(GdSpellFactory, CreateBuildsAimsAndRegisters) {
    FactoryGameData game;
    ScopedRegistrations registrations;
    RegisterSome(registrations);
    // Id 49 belongs to this class. Removing its constructor gives a spell that is known to the
    // tables but can't be built.
    CGdSpellFactory::GetInstance().Unregister("CGdSpellAmok");
    TestEntity* figure = NewEntity(CGdEntity::CATEGORY_FIGURE, 2);
    figure->x = 30.0f;
    figure->y = 40.0f;
    CGdTarget target;
    target.Ref = figure->GetRef();
    // The coordinates deliberately differ from the figure's 30 and 40, so the result shows whether
    // the position came from the figure or from the caller's target.
    target.X = 1.0f;
    target.Y = 2.0f;
    // An aimed spell gets this plain position without a reference to the figure. The other spells
    // get the target as given.
    CGdTarget atFigure(CMatVector2(30.0f, 40.0f));

    const struct {
        uint32_t id;
        const char* className;  // null: nothing is made
        uint32_t spellId;
        uint32_t kind;
        const CGdTarget* expectedTarget;
    } cases[] = {
        {2, "CGdSpellHeal", 2, 0, &target},
        {424, "CGdSpellResurrectionParty", 38, 0, &target},
        {97, "CGdSpellAreaDecay", 97, 0, &atFigure},
        {143, "CGdSpellAreaDecay", 143, 0, &target},
        {234, "CGdSpellSimpleDamage", 234, 1, &target},
        {11, "CGdSpellSimpleDamage", 11, 3, &target},
        {144, "CGdSpellProjectile", 144, 6, &atFigure},
        {39, "CGdSpellProjectile", 39, 5, &target},
        {1, nullptr, 0, 0, nullptr},
        {454, nullptr, 0, 0, nullptr},
        {3, nullptr, 0, 0, nullptr},
        {49, nullptr, 0, 0, nullptr},  // Amok has not registered
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const uint32_t before = game.Admin().GetCategoryCount(CGdEntity::CATEGORY_SPELL);
        auto* spell =
            static_cast<NamedSpell*>(CGdSpellFactory::GetInstance().Create(77, 3, 1.5f, c.id, target));
        if (!c.className) {
            EXPECT_EQ(spell, nullptr);
            // A refused cast must not leave an entity behind in the administration.
            EXPECT_EQ(game.Admin().GetCategoryCount(CGdEntity::CATEGORY_SPELL), before);
            continue;
        }
        ASSERT_NE(spell, nullptr);
        EXPECT_EQ(spell->className, c.className);
        EXPECT_EQ(spell->spellId, c.spellId);
        EXPECT_EQ(spell->kind, c.kind);
        EXPECT_EQ(spell->target, *c.expectedTarget);
        EXPECT_EQ(spell->source, 77u);
        EXPECT_EQ(spell->sourceTeam, 3);
        EXPECT_EQ(spell->power, 1.5f);
        EXPECT_EQ(game.Admin().GetEntity(spell->GetID()), spell);
    }
    // The caller's target is left as it was.
    EXPECT_EQ(target.X, 1.0f);
}

// Where Create answers an unknown or unregistered spell with null, reading from a stream throws.
TEST(GdSpellFactory, SavedSpells) {
    FactoryGameData game;
    ScopedRegistrations registrations;
    RegisterSome(registrations);
    CGdSpellFactory::GetInstance().Unregister("CGdSpellAmok");
    // The two records stand back to back with nothing between them, so the second is read
    // correctly only if the first consumed exactly its own bytes. The end-of-file check below
    // confirms this for both.
    const std::string bytes = SavedSpell(87) + SavedSpell(413);
    auto in = InputOf(bytes);
    auto* hypnotize = static_cast<NamedSpell*>(IGdSpellFactory::Get().CreateFromStream(in, 1, nullptr));
    auto* silence = static_cast<NamedSpell*>(IGdSpellFactory::Get().CreateFromStream(in, 1, nullptr));
    EXPECT_TRUE(in.IsEof());
    ASSERT_NE(hypnotize, nullptr);
    ASSERT_NE(silence, nullptr);
    EXPECT_EQ(hypnotize->className, "CGdSpellHypnotize");
    EXPECT_EQ(hypnotize->spellId, 87u);
    EXPECT_TRUE(hypnotize->fromStream);
    EXPECT_EQ(silence->className, "CGdSpellSilenceEffect");
    EXPECT_EQ(silence->spellId, 94u);
    EXPECT_EQ(game.Admin().GetCategoryCount(CGdEntity::CATEGORY_SPELL), 2u);

    // The record carries no length: a spell that cannot be built stops the read after its head.
    const struct {
        uint32_t id;
        const char* error;
    } cases[] = {
        {2, "CGdSpellFactory::CreateFromStream: unhandled spell id (SpellID: 2)\n"},
        {100000, "CGdSpellFactory::CreateFromStream: unhandled spell id (SpellID: 100000)\n"},
        {49, "CGdSpellFactory::CreateFromStream: no class is built for CGdSpellAmok (SpellID: 49)\n"},
    };
    for (const auto& c : cases) {
        const std::string record = SavedSpell(c.id);
        auto bad = InputOf(record);
        EXPECT_EQ(RuntimeErrorOf([&] { IGdSpellFactory::Get().CreateFromStream(bad, 1, nullptr); }), c.error);
        // Id, category and sub-category have been read, 3 * 4 = 12 bytes, and nothing after them.
        EXPECT_EQ(bad.Tell(), 12u);
    }

    // The spell chunk of a map goes through the factory record after record.
    game.Admin().Clear();
    const std::string file = FmtCnkWriteFile({}, {Chunk(1002, 1, SavedSpell(86) + SavedSpell(94))});
    CCnkFileInput reader(std::make_unique<CBaseMemoryStreamInput>(file.data(), uint32_t(file.size()), true),
                         "map");
    game.Admin().Load(reader, 1, nullptr, nullptr);
    EXPECT_EQ(game.Admin().GetCategoryCount(CGdEntity::CATEGORY_SPELL), 2u);
}

// A name must be known to the tables, and the constructors it needs depend on how the class is
// used. Calls expected to throw go straight to the factory, those expected to succeed go through
// the scoped object.
TEST(GdSpellFactory, RegistrationRules) {
    CGdSpellFactory& factory = CGdSpellFactory::GetInstance();
    ScopedRegistrations registrations;
    factory.Unregister("CGdSpellAmok");
    EXPECT_THROW(factory.Register("CGdSpellNothing", &CreateNamedSpell<0>, &CreateNamedSpellFromStream<0>),
                 std::invalid_argument);
    // Cast and read classes need their constructor; a class made only by other spells needs no cast form.
    EXPECT_THROW(factory.Register("CGdSpellHeal", nullptr, nullptr), std::invalid_argument);
    // The cast form is given, so the refusal comes from the stream constructor missing for a class
    // that is also read.
    EXPECT_THROW(factory.Register("CGdSpellAcidBreath", &CreateNamedSpell<0>, nullptr),
                 std::invalid_argument);
    EXPECT_THROW(factory.Register("CGdSpellACEffect", nullptr, nullptr), std::invalid_argument);
    registrations.Spell("CGdSpellACEffect", nullptr, &CreateNamedSpellFromStream<0>);
    // A heal is never read from a save, so its cast constructor alone is enough.
    registrations.Spell("CGdSpellHeal", &CreateNamedSpell<0>, nullptr);
    EXPECT_TRUE(factory.HasClass("CGdSpellACEffect"));
    EXPECT_TRUE(factory.HasClass("CGdSpellHeal"));
    EXPECT_FALSE(factory.HasClass("CGdSpellAmok"));
    // The refused registration at the top must not have left an entry.
    EXPECT_FALSE(factory.HasClass("CGdSpellNothing"));
}
