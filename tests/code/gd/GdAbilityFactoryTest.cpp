/*
 * Checks how an ability type number becomes an ability object, for new abilities and for ones read
 * back from a stream. The tests register creators that build a NamedAbility, which remembers the
 * class name its creator was registered under, so a test can read which class the factory chose. A
 * settable parameter source takes the place of the parameter file and says which sections hold a
 * type. Each test sets up FactoryGameData first. Registrations and the parameter source are local
 * objects that act on shared factory state, so they must stay alive while abilities are being
 * made.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "CnkFileInput.h"
#include "FmtChunkFile.h"
#include "GdFactoryTestKit.h"

namespace {
// The position in this array is the template index of the creators below: CreateNamed<0> stands
// for CGdAbilityWalkSpeed. The order sets no priority between classes, and a name added here gets
// its pair of creators without further edits.
constexpr const char* kClassNames[] = {
    "CGdAbilityWalkSpeed",       "CGdAbilitySimpleReusable",
    "CGdAbilityFightSpeed",      "CGdAbilityCatapult",
    "CGdAbilityShadowCreature",  "CGdAbilityGhost",
    "CGdAbilityLifeStealer",     "CGdAbilityDamageGain",
    "CGdAbilityRegeneration",    "CGdAbilityRegenerationSkillBound",
    "CGdAbilityOnBuildingCrush", "CGdAbilityOnFigureDie",
    "CGdAbilityHitBack",         "CGdAbilitySalvoSpells",
    "CGdAbilityAuraSpells",      "CGdAbilityPermaSpells",
    "CGdAbilityKillResult",      "CGdAbilityHateModifier",
    "CGdAbilityDeathSummoning",  "CGdAbilitySalvoProjectiles",
    "CGdAbilityEffectBonus",     "CGdAbilityEffectBonusSkillBound",
    "CGdAbilityProtectionX",     "CGdAbilityResistantX",
    "CGdAbilityVulnerableX",     "CGdAbilityImmuneX",
};

// An ability that knows the class it stands for and how it was made.
class NamedAbility : public CGdAbilityBase {
public:
    // The base class holds the type as a signed number, hence the cast here and in the checks of
    // GetType().
    NamedAbility(CGdEntity& owner, uint32_t type, const char* name)
        : CGdAbilityBase(owner, int32_t(type)), className(name) {}
    // Reads nothing beyond what the base constructor takes from the stream, so the stream position
    // after creation shows the length of the base record alone.
    NamedAbility(CGdEntity& owner, CBaseStreamInput& in, int mode, uint32_t type,
                 CGdListenerLoadSaveLoad* loader, const char* name)
        : CGdAbilityBase(owner, int32_t(type), in, mode), className(name), links(loader), fromStream(true) {}
    std::string className;
    // Not owned; kept so that a test can compare it with the loader it passed in. It stays null
    // for an ability made without a stream.
    CGdListenerLoadSaveLoad* links = nullptr;
    bool fromStream = false;
};

// The creator signature has no room for a class name, so the name comes in through the template
// index, and each index yields a function of its own to register.
template <size_t I>
CGdAbilityBase* CreateNamed(CGdEntity& owner, uint32_t type) {
    return new NamedAbility(owner, type, kClassNames[I]);
}
template <size_t I>
CGdAbilityBase* CreateNamedFromStream(CGdEntity& owner, CBaseStreamInput& in, int mode, uint32_t type,
                                      CGdListenerLoadSaveLoad* links) {
    return new NamedAbility(owner, in, mode, type, links, kClassNames[I]);
}

// The comma fold makes one Ability call per index, in array order.
template <size_t... I>
void RegisterAll(ScopedRegistrations& registrations, std::index_sequence<I...>) {
    (registrations.Ability(kClassNames[I], &CreateNamed<I>, &CreateNamedFromStream<I>), ...);
}

void RegisterEveryClass(ScopedRegistrations& registrations) {
    RegisterAll(registrations, std::make_index_sequence<std::size(kClassNames)>());
}

// The parameter file as a test sets it up.
class TestAbilityParameters : public IGdAbilityParameters {
public:
    // The instance makes itself the global parameter source, and its destructor sets that to null
    // instead of putting back an earlier one. Two instances alive together would therefore leave
    // none once either is gone.
    TestAbilityParameters() { IGdAbilityParameters::Set(this); }
    ~TestAbilityParameters() override { IGdAbilityParameters::Set(nullptr); }
    // With everywhere set, the answer is yes for any pair. Otherwise the type must be listed and
    // its set must hold the section; a type that is not listed is in no section.
    bool AbilityParameterExists(const std::string& section, uint32_t type) const override {
        if (everywhere) return true;
        auto it = sections.find(type);
        return it != sections.end() && it->second.count(section) != 0;
    }
    // Returns 0 both for a type without a binding and for one bound to skill 0, so the factory
    // cannot tell the two apart through this call.
    uint32_t AbilitySkillGet(uint32_t type) const override {
        auto it = skills.find(type);
        return it == skills.end() ? 0 : it->second;
    }
    // Keyed by type; the set holds the names of the sections that have a record for it.
    std::map<uint32_t, std::set<std::string>> sections;
    std::map<uint32_t, uint32_t> skills;
    bool everywhere = false;
};

// The fixed types, written out from the class table.
std::map<uint32_t, std::string> FixedTypes() {
    // Written by hand instead of being asked of the factory, so a changed assignment there shows
    // up as a mismatch here.
    const std::vector<std::pair<std::vector<uint32_t>, std::string>> table = {
        {{42, 44, 45, 46}, "CGdAbilityWalkSpeed"},
        {{52, 54, 55, 57, 58, 60, 90, 91, 92, 94, 95, 102, 442, 448}, "CGdAbilitySimpleReusable"},
        {{61, 62, 63, 64}, "CGdAbilityFightSpeed"},
        {{67, 68, 69, 70, 71}, "CGdAbilityProtectionX"},
        {{72, 73, 74, 75, 76}, "CGdAbilityResistantX"},
        {{77, 78, 79, 80, 81, 500}, "CGdAbilityVulnerableX"},
        {{82, 83, 84, 85, 86, 499}, "CGdAbilityImmuneX"},
        {{93}, "CGdAbilityCatapult"},
        {{101}, "CGdAbilityShadowCreature"},
        {{438}, "CGdAbilityGhost"},
    };
    // Turns the groups into one entry per type, so that a test can look a number up directly.
    std::map<uint32_t, std::string> types;
    for (const auto& [ids, name] : table) {
        for (uint32_t id : ids) types[id] = name;
    }
    return types;
}

// The static cast holds only while the creators registered here are the ones in use, since they
// make nothing but NamedAbility objects. A null ability is caught before the cast.
std::string ClassOf(CGdAbilityBase* ability) {
    return ability ? static_cast<NamedAbility*>(ability)->className : "";
}
}  // namespace

TEST(GdAbilityFactory, FixedTypesDoNotAskTheParameterFile) {
    FactoryGameData game;
    ScopedRegistrations registrations;
    RegisterEveryClass(registrations);
    TestAbilityParameters parameters;
    parameters.everywhere = true;  // every section would claim every type
    TestEntity owner(CGdEntity::CATEGORY_FIGURE);
    const std::map<uint32_t, std::string> fixed = FixedTypes();
    // Runs past 500, the highest fixed type, so the numbers between and after the groups are
    // covered too.
    for (uint32_t type = 0; type <= 510; ++type) {
        auto it = fixed.find(type);
        // With every section claiming the type, the first section asked wins, and that is the life
        // stealer's. Type 42 is fixed and gives CGdAbilityWalkSpeed, while 43 is not and gives
        // CGdAbilityLifeStealer.
        const std::string expected = it == fixed.end() ? "CGdAbilityLifeStealer" : it->second;
        CGdAbilityBase* ability = CGdAbilityFactory::GetInstance().Create(&owner, type);
        // Must be an ASSERT: a null ability fails here and ends the test before the next line uses
        // the pointer.
        ASSERT_EQ(ClassOf(ability), expected) << type;
        EXPECT_EQ(ability->GetType(), int32_t(type));
        EXPECT_EQ(owner.GetAbilities().back(), ability);
        // Deleting an ability has to take it off its owner's list; the check for an empty list at
        // the end depends on it.
        delete ability;
    }
    // Without the parameter file only the fixed types yield a class.
    parameters.everywhere = false;
    // Mostly numbers at the edges of the fixed groups, such as 43 between 42 and 44 or 501 just
    // after 500, plus the largest 32-bit value.
    for (uint32_t type : {0u, 1u, 43u, 47u, 53u, 56u, 59u, 65u, 66u, 87u, 89u, 96u, 100u, 103u, 437u, 439u,
                          498u, 501u, 0xFFFFFFFFu}) {
        EXPECT_EQ(CGdAbilityFactory::GetInstance().Create(&owner, type), nullptr) << type;
        // Asked separately because Create also returns null when a class is chosen but has no
        // creator. This shows that no class was chosen at all.
        EXPECT_EQ(CGdAbilityFactory::ChooseClass(type), nullptr) << type;
    }
    EXPECT_TRUE(owner.GetAbilities().empty());
}

TEST(GdAbilityFactory, FirstParameterSectionDecides) {
    FactoryGameData game;
    // Nothing is registered in this test, since ChooseClass only returns a name and builds no
    // object.
    TestAbilityParameters parameters;
    // Listed in the order of precedence the factory must follow, so the order of the rows is part
    // of what is tested.
    const std::vector<std::pair<std::string, std::string>> sections = {
        {"AbilityLifestealer", "CGdAbilityLifeStealer"},
        {"AbilityDamagegain", "CGdAbilityDamageGain"},
        {"AbilityRegeneration", "CGdAbilityRegeneration"},
        {"AbilityOnBuildingCrush", "CGdAbilityOnBuildingCrush"},
        {"AbilityOnFigureDie", "CGdAbilityOnFigureDie"},
        {"AbilityHitback", "CGdAbilityHitBack"},
        {"AbilitySalvoSpell", "CGdAbilitySalvoSpells"},
        {"AbilityAuraSpell", "CGdAbilityAuraSpells"},
        {"AbilityPermaSpell", "CGdAbilityPermaSpells"},
        {"AbilityKillResult", "CGdAbilityKillResult"},
        {"AbilityHateModifier", "CGdAbilityHateModifier"},
        {"AbilityDeathSummoning", "CGdAbilityDeathSummoning"},
        {"AbilitySalvoProjectiles", "CGdAbilitySalvoProjectiles"},
        {"AbilityEffectbonus", "CGdAbilityEffectBonus"},
        {"AbilityResistance", "CGdAbilityResistantX"},
    };
    // Type 1000 + i is held by section i and every later one.
    for (size_t i = 0; i < sections.size(); ++i) {
        // Type 1000 ends up in all fifteen sections, type 1002 in those from AbilityRegeneration
        // on, and type 1014 in AbilityResistance alone. Section i can win only if it is asked
        // before all later ones.
        for (size_t j = i; j < sections.size(); ++j)
            parameters.sections[uint32_t(1000 + i)].insert(sections[j].first);
    }
    for (size_t i = 0; i < sections.size(); ++i) {
        EXPECT_STREQ(CGdAbilityFactory::ChooseClass(uint32_t(1000 + i)), sections[i].second.c_str()) << i;
    }
    // The skill binding chooses between the plain and the skill-bound class.
    const struct {
        const char* section;
        // The value 1000 is a marker of this table and never reaches the parameter source.
        uint32_t skill;  // 0: bound to skill 0; 1000: no binding
        const char* expected;
    } cases[] = {
        {"AbilityRegeneration", 1000, "CGdAbilityRegeneration"},
        {"AbilityRegeneration", 0, "CGdAbilityRegeneration"},
        {"AbilityRegeneration", 12, "CGdAbilityRegenerationSkillBound"},
        {"AbilityEffectbonus", 0, "CGdAbilityEffectBonus"},
        {"AbilityEffectbonus", 7, "CGdAbilityEffectBonusSkillBound"},
        {"AbilityHitback", 7, "CGdAbilityHitBack"},
        {"BindAbilityToSkill", 7, nullptr},
    };
    for (const auto& c : cases) {
        // Type 2000 is used again for each case, so its sections are replaced and its old skill
        // removed; a binding left over from the case before would change the class chosen.
        parameters.sections[2000] = {c.section};
        parameters.skills.erase(2000);
        if (c.skill != 1000) parameters.skills[2000] = c.skill;
        const char* chosen = CGdAbilityFactory::ChooseClass(2000);
        // Null is turned into an empty string on both sides, because a std::string must not be
        // built from a null pointer. The last case expects null: a skill binding alone makes no
        // class.
        EXPECT_EQ(chosen ? std::string(chosen) : "", c.expected ? c.expected : "")
            << c.section << " " << c.skill;
    }
}

TEST(GdAbilityFactory, CreateNeedsAnOwnerAndARegisteredClass) {
    FactoryGameData game;
    TestEntity owner(CGdEntity::CATEGORY_BUILDING);
    ScopedRegistrations registrations;
    // Makes sure the class has no creator, whatever was registered before. Type 42 is fixed, so
    // the class is still chosen and Create fails only at the creator.
    CGdAbilityFactory::GetInstance().Unregister("CGdAbilityWalkSpeed");
    EXPECT_EQ(CGdAbilityFactory::GetInstance().Create(&owner, 42), nullptr);
    RegisterEveryClass(registrations);
    EXPECT_EQ(CGdAbilityFactory::GetInstance().Create(nullptr, 42), nullptr);
    for (uint32_t type : {93u, 101u}) {
        CGdAbilityBase* ability = CGdAbilityFactory::GetInstance().Create(&owner, type);
        ASSERT_NE(ability, nullptr);
        EXPECT_EQ(ability->GetType(), int32_t(type));
        EXPECT_EQ(ability->GetOwnerRef(), owner.GetRef());
    }
    // The failed call for type 42 must have left nothing on the owner, so only types 93 and 101
    // count.
    EXPECT_EQ(owner.GetAbilities().size(), 2u);

    CGdAbilityFactory& factory = CGdAbilityFactory::GetInstance();
    // Register refuses a name outside the factory's class table, and it refuses a known name if
    // either of its two creators is null.
    EXPECT_THROW(factory.Register("CGdAbilityUnknown", &CreateNamed<0>, &CreateNamedFromStream<0>),
                 std::invalid_argument);
    EXPECT_THROW(factory.Register("CGdAbilityGhost", nullptr, &CreateNamedFromStream<0>),
                 std::invalid_argument);
    EXPECT_THROW(factory.Register("CGdAbilityGhost", &CreateNamed<0>, nullptr), std::invalid_argument);
}

TEST(GdAbilityFactory, SavedAbilities) {
    FactoryGameData game;
    ScopedRegistrations registrations;
    RegisterEveryClass(registrations);
    TestEntity owner(CGdEntity::CATEGORY_FIGURE);
    // Two empty chunks are what the loader is built from here. The test compares only its address
    // and looks at nothing loaded through it.
    const std::string links = FmtCnkWriteFile({}, {Chunk(2000, 1, ""), Chunk(2001, 1, "")});
    CCnkFileInput linkFile(
        std::make_unique<CBaseMemoryStreamInput>(links.data(), uint32_t(links.size()), true), "links");
    CGdListenerLoadSaveLoad linkLoader(linkFile);
    CGdListenerLoadSaveLoad* const loader = &linkLoader;
    // Eleven bytes: two for the type, which the factory reads to choose the class, and nine that
    // are left for the base constructor.
    const std::string shadow = FmtBlobWriter().U16(101).U8(1).U8(1).U16(1).U32(30).U8(2).Data();

    // Maps keep no abilities: nothing is read.
    auto map = InputOf(shadow);
    EXPECT_EQ(IGdAbilityFactory::Get().CreateFromStream(owner, map, 1, loader), nullptr);
    EXPECT_EQ(map.Tell(), 0u);

    // The extra text after the record shows that reading stops at byte 11 of 15 and leaves what
    // follows for the next reader.
    auto in = InputOf(shadow + "next");
    auto* ability =
        static_cast<NamedAbility*>(IGdAbilityFactory::Get().CreateFromStream(owner, in, 2, loader));
    ASSERT_NE(ability, nullptr);
    EXPECT_EQ(ability->className, "CGdAbilityShadowCreature");
    EXPECT_TRUE(ability->fromStream);
    EXPECT_EQ(ability->links, loader);
    EXPECT_EQ(ability->GetType(), 101);
    EXPECT_EQ(in.Tell(), shadow.size());
    // The event comes from the record just read; the map read before it must have scheduled none.
    EXPECT_EQ(EventCount(game.Clock()), 1u);

    // A saved type without a class, or whose class is missing, stops the read right after the type.
    const struct {
        uint16_t type;
        const char* error;
    } cases[] = {
        {43, "CGdAbilityFactory::CreateFromStream: unhandled ability type (Type: 43)\n"},
        {438, "CGdAbilityFactory::CreateFromStream: no class is built for CGdAbilityGhost (Type: 438)\n"},
    };
    // Type 438 still maps to its class, but the creator is gone, which leads to the second of the
    // two errors.
    CGdAbilityFactory::GetInstance().Unregister("CGdAbilityGhost");
    for (const auto& c : cases) {
        const std::string bytes = FmtBlobWriter().U16(c.type).U8(1).U8(1).U16(0).Data();
        auto cut = InputOf(bytes);
        // Create answers null in these situations, but a stream read must throw: the length of the
        // unread record is unknown, so the reader could not go on behind it.
        EXPECT_EQ(RuntimeErrorOf([&] { IGdAbilityFactory::Get().CreateFromStream(owner, cut, 2, nullptr); }),
                  c.error);
        EXPECT_EQ(cut.Tell(), 2u);
    }
    // Only the shadow creature ability remains; the two failed reads added nothing to the owner.
    EXPECT_EQ(owner.GetAbilities().size(), 1u);
}

TEST(GdAbilityFactory, AbilitiesTravelWithTheirOwnerInSaveGames) {
    FactoryGameData game;
    ScopedRegistrations registrations;
    RegisterEveryClass(registrations);
    // Loading goes through the entity factory, which needs a creator for the figure category as
    // well as those for the abilities.
    registrations.Entity(CGdEntity::CATEGORY_FIGURE, &CreateTestEntity<CGdEntity::CATEGORY_FIGURE>);
    TestEntity* figure = NewEntity(CGdEntity::CATEGORY_FIGURE, 3);
    CGdAbilityFactory::GetInstance().Create(figure, 72);
    CGdAbilityBase* walk = CGdAbilityFactory::GetInstance().Create(figure, 42);
    // Gives one ability a pending event, so the save has to carry the event along with the
    // ability.
    game.Clock().TriggerAddAtStep(walk, 12, 1);
    CBaseMemoryStreamOutput out;
    figure->Save(out, 2, nullptr);
    // Copied now because the figure is deleted next. It has to go before the load, so that the
    // loaded figure can take the same id and the event counted at the end is its own.
    const uint32_t id = figure->GetID();
    delete figure;

    const std::string bytes = Bytes(out);
    auto in = InputOf(bytes);
    CGdEntity* loaded = IGdEntityFactory::Get().CreateFromStream(in, 2, nullptr, false);
    // The whole record must be used up; leftover bytes would mean that saving and loading disagree
    // on the layout.
    EXPECT_TRUE(in.IsEof());
    EXPECT_EQ(loaded->GetID(), id);
    std::vector<std::pair<std::string, int32_t>> abilities;
    for (CGdAbilityBase* ability : loaded->GetAbilities())
        abilities.emplace_back(ClassOf(ability), ability->GetType());
    // Compares the order too: abilities come back in the order in which they were given, 72 before
    // 42.
    EXPECT_EQ(abilities, (std::vector<std::pair<std::string, int32_t>>{{"CGdAbilityResistantX", 72},
                                                                       {"CGdAbilityWalkSpeed", 42}}));
    EXPECT_EQ(EventCount(game.Clock()), 1u);
}
