/*
 * Decides which class a spell id stands for and builds the spell, either for a cast or from a save
 * game. One static table lists the classes with their ids, and an index derived from it on first
 * use answers lookups by id. Constructors arrive separately through Register and sit in a vector
 * parallel to the table, so a class can be known without being buildable. Create and
 * CreateFromStream go from id to row to constructor, then hand the new entity to the id
 * administration. An id that cannot be built gives null on a cast but throws on reading.
 */
#include "GdSpellFactory.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "BaseStream.h"
#include "GdFactoryRegistration.h"
#include "GdIdAdministration.h"
#include "GdTarget.h"

namespace {
// Lower bound for casts only. Ids 0 and 1 appear in no row, so reading them back finds no class
// either.
constexpr uint32_t kFirstId = 2;
// Highest id in the table; both index vectors are sized by it. They are filled without a bounds
// check, so a row with a higher id needs this raised first.
constexpr uint32_t kLastSpellId = 453;

// One spell class: the ids a cast creates it for, the ids a saved spell is read back as (`same` when
// these are the cast ids), and the one id it always carries (0: the id it was made for).
struct SSpellClass {
    const char* name;
    // Empty for a class that no cast id leads to; Register then accepts it without a cast
    // constructor.
    std::vector<uint16_t> cast;
    // Consulted only when `same` is false. Empty then means that no saved id is read back as this
    // class.
    std::vector<uint16_t> read;
    bool same;
    // Applied by ConstructedId. CGdSpellResurrectionParty is cast for 38 and 424 but carries 38 in
    // both cases.
    uint32_t fixedId;
};

const std::vector<SSpellClass>& Classes() {
    // The position of a row is the key shared by the index and m_Classes; saves hold spell ids,
    // not positions. Casting and reading can differ: 431 is cast and read back as
    // CGdSpellAcidBreath, 97 is cast as CGdSpellAreaDecay and has no class for reading, and 87 is
    // cast as CGdSpellAreaHypnotize but read back as CGdSpellHypnotize.
    static const std::vector<SSpellClass> classes = {
        {"CGdSpellACEffect", {}, {98, 105, 277, 421}, false, 0},
        {"CGdSpellAcidBreath", {431, 439}, {}, true, 0},
        {"CGdSpellAcidBreathDOT", {432, 440}, {}, true, 0},
        {"CGdSpellAmok", {49, 243, 320}, {}, true, 0},
        {"CGdSpellAreaDecay", {97, 143, 171, 240, 312, 420}, {}, false, 0},
        {"CGdSpellAreaHeal", {53, 338, 415}, {}, false, 0},
        {"CGdSpellAreaHypnotize", {87, 262, 323}, {}, false, 0},
        {"CGdSpellAreaLifeTap", {275, 325}, {}, false, 0},
        {"CGdSpellAreaPain", {54, 270, 329, 410}, {}, false, 0},
        {"CGdSpellAreaShield", {19, 286}, {}, false, 0},
        {"CGdSpellAreaShock", {92, 317, 406}, {}, false, 0},
        {"CGdSpellAttackThisEffect", {}, {95}, false, 95},
        {"CGdSpellAwaken", {392}, {}, false, 0},
        {"CGdSpellBenefaction", {23, 287}, {}, false, 0},
        {"CGdSpellBerserk", {127, 279}, {}, true, 0},
        {"CGdSpellBitingWrath", {358}, {}, true, 0},
        {"CGdSpellBleed", {129, 291}, {}, true, 0},
        {"CGdSpellBleedEffect", {}, {209}, false, 0},
        {"CGdSpellBloodCurse", {346}, {}, true, 0},
        {"CGdSpellBloodFreeze", {347}, {}, true, 0},
        {"CGdSpellBloodOfAncestors", {359}, {}, true, 0},
        {"CGdSpellChannelDamage", {81, 212, 225, 226, 334}, {}, true, 0},
        {"CGdSpellCharm", {168, 319}, {}, true, 0},
        {"CGdSpellCombatShooting", {124, 295}, {}, true, 0},
        {"CGdSpellCreatePet", {352, 353, 357, 363, 364, 365, 426}, {}, true, 0},
        {"CGdSpellDeath", {60, 244, 249, 276, 328}, {}, false, 0},
        {"CGdSpellDeathblows", {89, 256}, {}, true, 0},
        {"CGdSpellDegenerationArea", {354, 416}, {}, false, 0},
        {"CGdSpellDegenerationEffect", {379, 417}, {}, true, 0},
        {"CGdSpellDemonicAssistance", {131, 163, 331, 441}, {}, false, 0},
        {"CGdSpellDieTooEffect", {134}, {}, true, 134},
        {"CGdSpellDivineBolt", {21, 152, 340}, {}, false, 0},
        {"CGdSpellDodge", {215, 292}, {}, true, 0},
        {"CGdSpellEdgedArmor", {120, 162, 284}, {}, true, 0},
        {"CGdSpellElementalProjectileDOT", {62, 206, 242, 303}, {}, true, 0},
        {"CGdSpellElementalShield", {56, 135, 308, 336}, {}, true, 0},
        {"CGdSpellEndure", {126, 282}, {}, true, 0},
        {"CGdSpellEvade", {80, 288}, {}, false, 0},
        {"CGdSpellEvadeEffect", {}, {161}, false, 0},
        {"CGdSpellExtinct", {55, 119, 165, 196, 330}, {}, false, 0},
        {"CGdSpellFakeDemonElfSuck", {65}, {}, false, 65},
        {"CGdSpellFastWalk", {450}, {}, true, 0},
        {"CGdSpellFireBall",
         {25, 72, 101, 145, 147, 150, 156, 157, 181, 182, 273, 304, 373, 386, 395, 445, 448},
         {},
         false,
         0},
        {"CGdSpellFireBallDOT", {36, 77, 100, 146, 151, 154, 203, 204, 274, 305, 374, 387, 396}, {}, true, 0},
        {"CGdSpellFireBreath", {390, 397, 399, 437}, {}, true, 0},
        {"CGdSpellFireBreathDOT", {391, 398, 400, 438}, {}, true, 0},
        {"CGdSpellFireStorm", {40, 219, 306, 411, 433}, {}, true, 0},
        {"CGdSpellFireStormDOT", {41, 220, 307, 414, 434}, {}, true, 0},
        {"CGdSpellFrailty", {355}, {}, true, 0},
        {"CGdSpellFreeze", {59, 78, 177, 178, 218, 268, 309, 345, 381, 382}, {}, true, 0},
        {"CGdSpellFrenzy", {360}, {}, true, 0},
        {"CGdSpellGrandMasterCharm", {452}, {}, true, 0},
        {"CGdSpellHallow", {34, 69, 189, 201, 341}, {}, true, 0},
        {"CGdSpellHeal", {2, 52, 66, 104, 199, 245, 264, 271, 337, 401}, {}, false, 0},
        {"CGdSpellHolyRevenge", {57, 335}, {}, true, 0},
        {"CGdSpellHypnotize", {86, 208, 260, 261, 321}, {86, 87, 208, 260, 261, 262, 321, 323}, false, 0},
        {"CGdSpellIceBreath", {429}, {}, true, 0},
        {"CGdSpellIceBreathDOT", {430}, {}, true, 0},
        {"CGdSpellIceComet", {82, 132, 183, 190, 253, 265, 310}, {}, false, 0},
        {"CGdSpellIceCometDOT", {83, 133, 184, 191, 254, 311}, {83, 133, 184, 191, 254, 265, 311}, false, 0},
        {"CGdSpellInvisible", {449}, {}, true, 0},
        {"CGdSpellLifeTap", {33, 75, 198, 236, 248, 257, 258, 266, 324}, {}, false, 0},
        {"CGdSpellLifeTapPetLeech", {384}, {}, false, 0},
        {"CGdSpellLimitLifetimeEffect", {}, {110}, false, 110},
        {"CGdSpellLimitUnitCountEffect", {}, {173}, false, 173},
        {"CGdSpellManaFreezeArea", {361, 418}, {}, false, 0},
        {"CGdSpellManaFreezeEffect", {376, 419}, {}, true, 0},
        {"CGdSpellManaFrost", {389}, {}, true, 0},
        {"CGdSpellManaTap", {48, 235, 239, 247, 318, 404}, {}, false, 0},
        {"CGdSpellMarkOfZirazod", {356, 362}, {}, true, 0},
        {"CGdSpellMeditate", {16}, {}, false, 16},
        {"CGdSpellPeace", {84, 342}, {}, true, 0},
        {"CGdSpellPeaceEffect", {}, {85}, false, 85},
        {"CGdSpellPenetrate", {91, 301}, {}, true, 0},
        {"CGdSpellPetDamageContingent", {409, 422, 428}, {}, true, 0},
        {"CGdSpellPoisonSting", {210, 289, 442}, {}, true, 0},
        {"CGdSpellPoisonStingDOT", {211, 290}, {}, true, 0},
        {"CGdSpellProjectile",
         {39,  61,  73,  79,  144, 148, 149, 155, 185, 192, 205,
          207, 241, 272, 302, 313, 372, 423, 435, 446, 447},
         {},
         false,
         0},
        {"CGdSpellRage", {99, 293}, {}, true, 0},
        {"CGdSpellRaiseDead", {108, 109, 197, 267, 326}, {}, false, 0},
        {"CGdSpellRapidFire", {123, 297}, {}, true, 0},
        {"CGdSpellRavage", {169, 332}, {}, false, 0},
        {"CGdSpellRavageEffect", {}, {170, 333}, false, 0},
        {"CGdSpellRedCloud", {351, 371}, {}, true, 0},
        {"CGdSpellReserve", {121, 285}, {}, true, 0},
        {"CGdSpellResurrect", {106, 107, 200, 202, 339}, {}, false, 0},
        {"CGdSpellResurrectionParty", {38, 424}, {}, false, 38},
        {"CGdSpellRiposte", {63, 227, 278}, {}, true, 0},
        {"CGdSpellSalvoEffect", {}, {139, 299}, false, 0},
        {"CGdSpellScythe", {130, 294}, {}, true, 0},
        {"CGdSpellSelfHeal", {64, 300}, {}, false, 0},
        {"CGdSpellShadowAttack", {115, 116, 117, 232, 233}, {}, true, 0},
        {"CGdSpellShakingEarth", {138, 314, 425}, {}, false, 0},
        {"CGdSpellShock", {35, 70, 187, 194, 237, 263, 315}, {}, false, 0},
        {"CGdSpellSilence", {93, 322, 412}, {}, false, 0},
        {"CGdSpellSilenceEffect", {}, {94, 413}, false, 94},
        {"CGdSpellSimpleDamage",
         {11,  13,  74,  102, 103, 140, 141, 142, 153, 158, 159, 172, 176, 179, 180,
          186, 188, 193, 195, 216, 217, 234, 238, 246, 269, 327, 385, 427, 444, 453},
         {},
         false,
         0},
        {"CGdSpellSimpleStun", {174}, {}, false, 0},
        {"CGdSpellSlowWalk", {388}, {}, true, 0},
        {"CGdSpellSoulExchange", {393}, {}, false, 0},
        {"CGdSpellSoulExchangeDOT", {394, 436}, {}, true, 0},
        {"CGdSpellSteadfast", {122, 283}, {}, true, 0},
        {"CGdSpellStun", {67, 71}, {}, true, 0},
        {"CGdSpellStunEffect", {}, {160, 166, 348}, false, 0},
        {"CGdSpellSummonHero", {76}, {}, false, 76},
        {"CGdSpellTaunt", {96, 164, 280, 383}, {}, false, 0},
        {"CGdSpellTeleport", {451}, {}, false, 0},
        {"CGdSpellThunderFlash", {50, 405}, {}, false, 0},
        {"CGdSpellThunderstrike", {128, 259, 281}, {}, true, 0},
        {"CGdSpellTrueshot", {90, 296}, {}, true, 0},
        {"CGdSpellUncoverShadow", {118, 175}, {}, false, 0},
        {"CGdSpellVoodoo", {58, 214, 228, 229, 230, 316}, {}, true, 0},
        {"CGdSpellWarCry", {46, 255, 402, 407}, {}, false, 0},
        {"CGdSpellWarCryEffect", {47, 403, 408}, {}, true, 0},
        {"CGdSpellWillPower", {349, 380}, {}, true, 0},
        {"CGdSpellWillPowerArea", {350}, {}, false, 0},
    };
    return classes;
}

// Index of the class by id, -1 for none.
struct SIndex {
    std::vector<int> cast = std::vector<int>(kLastSpellId + 1, -1);
    std::vector<int> read = std::vector<int>(kLastSpellId + 1, -1);
};

// Built once, on the first lookup. Should two rows name the same id, the later one wins.
const SIndex& Index() {
    static const SIndex index = [] {
        SIndex built;
        const std::vector<SSpellClass>& classes = Classes();
        for (size_t i = 0; i < classes.size(); ++i) {
            for (uint16_t id : classes[i].cast) built.cast[id] = int(i);
            for (uint16_t id : classes[i].same ? classes[i].cast : classes[i].read) built.read[id] = int(i);
        }
        return built;
    }();
    return index;
}

int CastIndex(uint32_t spellId) {
    return spellId < kFirstId || spellId > kLastSpellId ? -1 : Index().cast[spellId];
}

int ReadIndex(uint32_t spellId) {
    return spellId > kLastSpellId ? -1 : Index().read[spellId];
}

// Linear search over exact, case-sensitive names; callers must test for -1 before using the result
// as a position.
int FindClass(const std::string& name) {
    const std::vector<SSpellClass>& classes = Classes();
    for (size_t i = 0; i < classes.size(); ++i) {
        if (name == classes[i].name) return int(i);
    }
    return -1;
}

// Casts aimed at the position where the target stands when the spell is made.
constexpr uint16_t kAimedAtPosition[] = {19,  53,  54,  87,  92,  97,  144, 145, 262, 270, 286, 312,
                                         317, 323, 329, 338, 372, 373, 406, 410, 415, 420, 451};

// Refines CastKind for ids of CGdSpellProjectile and fits those only, since every unlisted id
// gives 5. So 372 gives 6, 302 gives 7 and 39 falls through to 5.
uint32_t ProjectileKind(uint32_t spellId) {
    switch (spellId) {
        case 144:
        case 372:
            return 6;
        case 61:
        case 205:
        case 241:
        case 302:
            return 7;
        case 148:
        case 149:
        case 423:
            return 10;
        case 435:
            return 11;
        default:
            return 5;
    }
}
}  // namespace

CGdSpellFactory& CGdSpellFactory::GetInstance() {
    static CGdSpellFactory factory;
    // The comma expression runs both registrations once, on the first call. They get the factory
    // as an argument and must not call GetInstance themselves, since that would re-enter the
    // initialization of this static. If one throws, the initialization counts as not done and the
    // next call tries again.
    static const bool registered =
        (GdRegisterSpellClasses(factory), GdRegisterProjectileSpellClasses(factory), true);
    (void)registered;
    return factory;
}

// One entry per table row at the same position, empty until Register fills it.
CGdSpellFactory::CGdSpellFactory() : m_Classes(Classes().size()) {}

void CGdSpellFactory::Register(const std::string& className, FCreate create,
                               FCreateFromStream createFromStream) {
    const int index = FindClass(className);
    if (index < 0) throw std::invalid_argument("CGdSpellFactory::Register: no spell class " + className);
    const SSpellClass& spell = Classes()[size_t(index)];
    const bool cast = !spell.cast.empty();
    // What a class must bring follows from its row: CGdSpellAcidBreath needs both constructors,
    // CGdSpellAreaDecay only the one for casts, CGdSpellAttackThisEffect only the one for reading.
    const bool read = spell.same ? cast : !spell.read.empty();
    if ((cast && !create) || (read && !createFromStream)) {
        throw std::invalid_argument("CGdSpellFactory::Register: " + className + " needs both constructors");
    }
    m_Classes[size_t(index)] = SEntry{create, createFromStream};
}

// Empties the entry but leaves the table alone: the ids still resolve to the class, but Create
// then returns null and CreateFromStream throws. An unknown name is ignored, where Register
// throws.
void CGdSpellFactory::Unregister(const std::string& className) {
    const int index = FindClass(className);
    if (index >= 0) m_Classes[size_t(index)] = SEntry{};
}

bool CGdSpellFactory::HasClass(const std::string& className) const {
    const int index = FindClass(className);
    if (index < 0) return false;
    const SEntry& entry = m_Classes[size_t(index)];
    // One constructor is enough, so true does not promise that both a cast and a reading will
    // work.
    return entry.create || entry.createFromStream;
}

// Answers from the table alone, whether or not the class is registered. The name is a string
// literal, so callers may keep the pointer; null means no class.
const char* CGdSpellFactory::CastClass(uint32_t spellId) {
    const int index = CastIndex(spellId);
    return index < 0 ? nullptr : Classes()[size_t(index)].name;
}

const char* CGdSpellFactory::ReadClass(uint32_t spellId) {
    const int index = ReadIndex(spellId);
    return index < 0 ? nullptr : Classes()[size_t(index)].name;
}

bool CGdSpellFactory::IsAimedAtPosition(uint32_t spellId) {
    return std::find(std::begin(kAimedAtPosition), std::end(kAimedAtPosition), spellId) !=
           std::end(kAimedAtPosition);
}

// CGdSpellSilenceEffect turns 413 into 94; CGdSpellHeal has no fixed id and leaves 52 as it is. A
// null or unknown name also returns the id unchanged.
uint32_t CGdSpellFactory::ConstructedId(const char* className, uint32_t spellId) {
    const int index = className ? FindClass(className) : -1;
    if (index < 0 || Classes()[size_t(index)].fixedId == 0) return spellId;
    return Classes()[size_t(index)].fixedId;
}

// Number handed to the cast constructor beside the id. The class decides first: id 435 is a
// CGdSpellProjectile and gets 11; ids 234 and 11 are both CGdSpellSimpleDamage and get 1 and 3.
// Other classes and unknown ids get 0.
uint32_t CGdSpellFactory::CastKind(uint32_t spellId) {
    const char* className = CastClass(spellId);
    if (!className) return 0;
    const std::string name = className;
    if (name == "CGdSpellProjectile") return ProjectileKind(spellId);
    if (name == "CGdSpellSimpleDamage") return spellId == 234 ? 1 : 3;
    return 0;
}

// In table order, including classes that have no constructors registered.
std::vector<std::string> CGdSpellFactory::ClassNames() {
    std::vector<std::string> names;
    for (const SSpellClass& spell : Classes()) names.emplace_back(spell.name);
    return names;
}

// Null is returned both for an id without a class and for a class without a cast constructor, and
// nothing is added to the administration then. The aiming test and the kind go by the id that was
// cast; only the constructor sees the fixed id.
CGdEntity* CGdSpellFactory::Create(uint32_t source, uint8_t sourceTeam, float power, uint32_t spellId,
                                   const CGdTarget& target) {
    const int index = CastIndex(spellId);
    if (index < 0) return nullptr;
    const SEntry& entry = m_Classes[size_t(index)];
    if (!entry.create) return nullptr;
    CGdTarget aimed = target;
    // For these ids, 19 for example, the target handed on is built from a position alone, taken
    // now; the caller's own target is left as it was.
    if (IsAimedAtPosition(spellId)) aimed = CGdTarget(aimed.GetPosition(true));
    const char* className = Classes()[size_t(index)].name;
    CGdEntity* spell =
        entry.create(source, sourceTeam, power, aimed, ConstructedId(className, spellId), CastKind(spellId));
    CGdIdAdministration::GetInstance().AddEntity(spell);
    return spell;
}

// Goes by name instead of id and passes everything through as given: no position replaces the
// target, no fixed id is applied and the kind is the caller's. CGdSpellResurrectionParty made here
// with 424 is handed 424, while Create would pass 38.
CGdEntity* CGdSpellFactory::CreateOfClass(const std::string& className, uint32_t source, uint8_t sourceTeam,
                                          float power, const CGdTarget& target, uint32_t spellId, uint32_t kind) {
    const int index = FindClass(className);
    if (index < 0) return nullptr;
    const SEntry& entry = m_Classes[size_t(index)];
    if (!entry.create) return nullptr;
    CGdEntity* spell = entry.create(source, sourceTeam, power, target, spellId, kind);
    CGdIdAdministration::GetInstance().AddEntity(spell);
    return spell;
}

// Reads the id itself to choose the class, then leaves the rest of the record to that class's
// constructor, which continues at the current stream position. Category and subcategory are read
// to move past them and play no part in the choice.
CGdEntity* CGdSpellFactory::CreateFromStream(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links) {
    uint32_t spellId = 0;
    uint32_t category = 0;
    uint32_t subCategory = 0;
    in >> spellId >> category >> subCategory;
    // The saved spell carries no length: one that cannot be built cannot be passed over either.
    const int index = ReadIndex(spellId);
    // This also meets ids that can be cast but have no class for reading, such as 97.
    if (index < 0) {
        throw std::runtime_error("CGdSpellFactory::CreateFromStream: unhandled spell id (SpellID: " +
                                 std::to_string(spellId) + ")\n");
    }
    const char* className = Classes()[size_t(index)].name;
    const SEntry& entry = m_Classes[size_t(index)];
    // The id is known, but its class has no constructor for reading registered.
    if (!entry.createFromStream) {
        throw std::runtime_error(std::string("CGdSpellFactory::CreateFromStream: no class is built for ") +
                                 className + " (SpellID: " + std::to_string(spellId) + ")\n");
    }
    CGdEntity* spell = entry.createFromStream(in, mode, links, ConstructedId(className, spellId));
    CGdIdAdministration::GetInstance().AddEntity(spell);
    return spell;
}
