/*
 * Picks the ability class for a numeric type and runs the constructor registered under that
 * class's name. Creating a new ability and reading a saved one share the same path: ChooseClass
 * turns the type into a name through the fixed ranges or the parameter sections, then the name is
 * looked up in m_Classes. The classes must therefore be registered before the first ability is
 * built. The two paths part on failure: Create returns null, while CreateFromStream in mode 2
 * throws.
 */
#include "GdAbilityFactory.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "BaseStream.h"
#include "GdFactoryRegistration.h"

namespace {
// Register accepts just these names, so this list must cover each name used in kFixed and
// kSections. A class named there but missing here could not be registered, and its types would
// never be built.
constexpr const char* kClasses[] = {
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

// Types that yield their class whatever the parameter file holds.
struct SFixedRange {
    // Both ends belong to the range: {44, 46} covers 44, 45 and 46, while a single type such as 42
    // is written with equal ends.
    uint32_t first;
    uint32_t last;
    const char* className;
};
// The ranges don't overlap, so their order has no effect on the result. A new range must keep it
// that way, as the search stops at the first match. Gaps count too: 43 lies between two walk speed
// entries but matches neither, so it goes on to the parameter sections.
constexpr SFixedRange kFixed[] = {
    {42, 42, "CGdAbilityWalkSpeed"},        {44, 46, "CGdAbilityWalkSpeed"},
    {52, 52, "CGdAbilitySimpleReusable"},   {54, 55, "CGdAbilitySimpleReusable"},
    {57, 58, "CGdAbilitySimpleReusable"},   {60, 60, "CGdAbilitySimpleReusable"},
    {90, 92, "CGdAbilitySimpleReusable"},   {94, 95, "CGdAbilitySimpleReusable"},
    {102, 102, "CGdAbilitySimpleReusable"}, {442, 442, "CGdAbilitySimpleReusable"},
    {448, 448, "CGdAbilitySimpleReusable"}, {61, 64, "CGdAbilityFightSpeed"},
    {67, 71, "CGdAbilityProtectionX"},      {72, 76, "CGdAbilityResistantX"},
    {77, 81, "CGdAbilityVulnerableX"},      {500, 500, "CGdAbilityVulnerableX"},
    {82, 86, "CGdAbilityImmuneX"},          {499, 499, "CGdAbilityImmuneX"},
    {93, 93, "CGdAbilityCatapult"},         {101, 101, "CGdAbilityShadowCreature"},
    {438, 438, "CGdAbilityGhost"},
};

// The parameter sections asked for every other type, in this order; the first that holds the type decides.
// A skill-bound class replaces the plain one when the type is bound to a skill.
struct SSection {
    const char* section;
    const char* className;
    const char* skillBoundClassName;
};
// Order matters here, unlike in kFixed: a type held by both AbilityRegeneration and
// AbilityEffectbonus becomes a regeneration ability, because that section is asked first.
constexpr SSection kSections[] = {
    {"AbilityLifestealer", "CGdAbilityLifeStealer", nullptr},
    {"AbilityDamagegain", "CGdAbilityDamageGain", nullptr},
    {"AbilityRegeneration", "CGdAbilityRegeneration", "CGdAbilityRegenerationSkillBound"},
    {"AbilityOnBuildingCrush", "CGdAbilityOnBuildingCrush", nullptr},
    {"AbilityOnFigureDie", "CGdAbilityOnFigureDie", nullptr},
    {"AbilityHitback", "CGdAbilityHitBack", nullptr},
    {"AbilitySalvoSpell", "CGdAbilitySalvoSpells", nullptr},
    {"AbilityAuraSpell", "CGdAbilityAuraSpells", nullptr},
    {"AbilityPermaSpell", "CGdAbilityPermaSpells", nullptr},
    {"AbilityKillResult", "CGdAbilityKillResult", nullptr},
    {"AbilityHateModifier", "CGdAbilityHateModifier", nullptr},
    {"AbilityDeathSummoning", "CGdAbilityDeathSummoning", nullptr},
    {"AbilitySalvoProjectiles", "CGdAbilitySalvoProjectiles", nullptr},
    {"AbilityEffectbonus", "CGdAbilityEffectBonus", "CGdAbilityEffectBonusSkillBound"},
    {"AbilityResistance", "CGdAbilityResistantX", nullptr},
};

// Compares contents, not pointers, since the left side is a std::string. Case counts.
bool IsClass(const std::string& name) {
    return std::any_of(std::begin(kClasses), std::end(kClasses), [&](const char* c) { return name == c; });
}
}  // namespace

CGdAbilityFactory& CGdAbilityFactory::GetInstance() {
    static CGdAbilityFactory factory;
    // The initialiser of this second static runs the registration once, on the first call. The
    // registering function gets the factory as an argument; calling GetInstance from inside it
    // would enter this initialisation again, which is undefined behaviour.
    static const bool registered = (GdRegisterAbilityClasses(factory), true);
    (void)registered;
    return factory;
}

void CGdAbilityFactory::Register(const std::string& className, FCreate create,
                                 FCreateFromStream createFromStream) {
    // Both constructors are required together, so an entry found in m_Classes can be called
    // without a null check.
    if (!IsClass(className) || !create || !createFromStream) {
        throw std::invalid_argument("CGdAbilityFactory::Register: no ability class " + className);
    }
    m_Classes[className] = SEntry{create, createFromStream};
}

void CGdAbilityFactory::Unregister(const std::string& className) {
    auto it = m_Classes.find(className);
    if (it != m_Classes.end()) m_Classes.erase(it);
}

const char* CGdAbilityFactory::ChooseClass(uint32_t type) {
    for (const SFixedRange& range : kFixed) {
        if (type >= range.first && type <= range.last) return range.className;
    }
    // Reached just for types outside the fixed ranges, so those never need the parameter file.
    const IGdAbilityParameters& parameters = IGdAbilityParameters::Get();
    for (const SSection& section : kSections) {
        if (!parameters.AbilityParameterExists(section.section, type)) continue;
        // The skill is asked only where a skill-bound class exists. A type in AbilityRegeneration
        // with a nonzero skill gives CGdAbilityRegenerationSkillBound, with skill 0
        // CGdAbilityRegeneration; for AbilityLifestealer the skill plays no part.
        if (section.skillBoundClassName && parameters.AbilitySkillGet(type) != 0) {
            return section.skillBoundClassName;
        }
        return section.className;
    }
    return nullptr;
}

CGdAbilityBase* CGdAbilityFactory::Create(CGdEntity* owner, uint32_t type) {
    if (!owner) return nullptr;
    const char* className = ChooseClass(type);
    if (!className) return nullptr;
    // The map's std::less<> lets it compare a string_view with its keys, so no temporary
    // std::string is built.
    auto it = m_Classes.find(std::string_view(className));
    if (it == m_Classes.end()) return nullptr;
    return it->second.create(*owner, type);
}

CGdAbilityBase* CGdAbilityFactory::CreateFromStream(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                                    CGdListenerLoadSaveLoad* links) {
    if (mode != 2) return nullptr;
    uint16_t type = 0;
    in >> type;
    // The saved ability carries no length: one that cannot be built cannot be passed over either.
    const char* className = ChooseClass(type);
    if (!className) {
        throw std::runtime_error("CGdAbilityFactory::CreateFromStream: unhandled ability type (Type: " +
                                 std::to_string(type) + ")\n");
    }
    auto it = m_Classes.find(std::string_view(className));
    // The type is known here but its class has no constructors, which is why this message names
    // the class as well.
    if (it == m_Classes.end()) {
        throw std::runtime_error(std::string("CGdAbilityFactory::CreateFromStream: no class is built for ") +
                                 className + " (Type: " + std::to_string(type) + ")\n");
    }
    // The type is handed on because its two bytes have already been taken from the stream.
    return it->second.createFromStream(owner, in, mode, type, links);
}
