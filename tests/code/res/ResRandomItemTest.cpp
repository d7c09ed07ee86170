#include <cstdlib>

#include "GtRandom.h"
#include "ResDatabaseFixture.h"
#include "ResRand.h"

namespace {
class ResRandomItemTest : public ResDatabaseTest {};

struct BaseDef {
    BaseDef(uint32_t id_, uint32_t itemClass_, uint16_t weight_, uint16_t minLevel_ = 0,
             uint16_t startLevel_ = 0, uint8_t flags_ = 0, std::vector<uint32_t> ids_ = {})
        : id(id_),
          itemClass(itemClass_),
          weight(weight_),
          minLevel(minLevel_),
          startLevel(startLevel_),
          flags(flags_),
          ids(std::move(ids_)) {}
    uint32_t id, itemClass;
    uint16_t weight, minLevel, startLevel;
    uint8_t flags;
    std::vector<uint32_t> ids;
};

std::string Base(const BaseDef& def) {
    FmtItemGenericBase base;
    base.id = def.id;
    base.itemClass = def.itemClass;
    base.weight = def.weight;
    base.minLevel = def.minLevel;
    base.startLevel = def.startLevel;
    base.flags = def.flags;
    base.ids = def.ids;
    return FmtBlob(base);
}

struct AffixDef {
    AffixDef(uint32_t id_, float quality_, uint16_t weight_, std::vector<uint32_t> kinds_,
              uint8_t flags_ = 0)
        : id(id_), quality(quality_), weight(weight_), kinds(std::move(kinds_)), flags(flags_) {}
    uint32_t id;
    float quality;
    uint16_t weight;
    std::vector<uint32_t> kinds;
    uint8_t flags;
};

std::string Prefix(const AffixDef& def) {
    FmtItemGenericPrefix prefix;
    prefix.id = def.id;
    prefix.quality = def.quality;
    prefix.weight = def.weight;
    prefix.kinds = def.kinds;
    prefix.flags = def.flags;
    return FmtBlob(prefix);
}

std::string Suffix(const AffixDef& def) {
    FmtItemGenericSuffix suffix;
    suffix.id = def.id;
    suffix.quality = def.quality;
    suffix.weight = def.weight;
    suffix.kinds = def.kinds;
    suffix.flags = def.flags;
    return FmtBlob(suffix);
}

// Prefix and suffix chunks of the same records.
std::vector<FmtResChunk> Affixes(const std::vector<AffixDef>& affixes) {
    FmtResChunk prefixes = ResChunk(9031, 1, {}), suffixes = ResChunk(9032, 1, {});
    for (const AffixDef& def : affixes) {
        prefixes.entries.push_back(Prefix(def));
        suffixes.entries.push_back(Suffix(def));
    }
    return {prefixes, suffixes};
}

std::vector<FmtResChunk> Join(std::vector<FmtResChunk> a, const std::vector<FmtResChunk>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string Class(uint32_t itemClass, uint8_t weight) {
    return FmtBlob(FmtItemGenericClass{itemClass, 0, weight});
}

// Puts a C library rand in place for the scope.
class ScopedRand {
public:
    explicit ScopedRand(ResRandFunction function) : m_Previous(ResSetRandFunction(function)) {}
    ~ScopedRand() { ResSetRandFunction(m_Previous); }

private:
    ResRandFunction m_Previous;
};

// The game's generator as a caller hands it in; records what each draw gave.
class GtRandomDraw : public IGtRandomSource {
public:
    explicit GtRandomDraw(uint32_t seed) : m_Random(seed) {}
    uint16_t Next(uint16_t limit) override {
        draws.push_back(m_Random.Next(limit));
        return draws.back();
    }
    std::vector<uint16_t> draws;

private:
    CGtRandom m_Random;
};
}  // namespace

// Weights 3 and 5: the generator is asked for a value up to 8; 0 to 2 choose the first, 3 to 7 the
// second, and 8 (no running total exceeds it) the first again. The same for all three pickers.
TEST_F(ResRandomItemTest, AWeightedChoiceTakesTheFirstCandidateWhoseRunningTotalExceedsTheDraw) {
    GameData("base", Join({ResChunk(9030, 4, {Base({1, 7, 3}), Base({2, 7, 5})})},
                          Affixes({{1, 10.0f, 3, {7}}, {2, 10.0f, 5, {7}}})));
    const CResMain& db = Db();
    const uint32_t expected[] = {1, 1, 1, 2, 2, 2, 2, 2, 1};
    for (uint16_t r = 0; r <= 8; ++r) {
        SCOPED_TRACE(r);
        TestScriptedRandom random({r, r, r});
        EXPECT_EQ(db.PickGenericBase(7, 1, 0, random, 1), expected[r]);
        EXPECT_EQ(db.PickGenericPrefix(7, 1, random, 1), expected[r]);
        EXPECT_EQ(db.PickGenericSuffix(7, 1, random, 1), expected[r]);
        EXPECT_EQ(random.limits, (std::vector<uint16_t>{8, 8, 8}));
    }
}

TEST_F(ResRandomItemTest, WeightsAreSummedInSixteenBits) {
    GameData("base", {ResChunk(9030, 4, {Base({1, 7, 65535}), Base({2, 7, 3})})});
    TestScriptedRandom random({1, 2});
    EXPECT_EQ(Db().PickGenericBase(7, 0, 0, random, 1), 1u);  // totals 65535, then 2 (wrapped)
    EXPECT_EQ(random.limits, std::vector<uint16_t>{2});
}

// The prefixes and suffixes whose quality lies in the level's window; weights 1, 2, 4, 8 on the qualities
// lo - 0.5, lo, hi, hi + 0.5 make the generator's limit tell which ones qualified.
TEST_F(ResRandomItemTest, PrefixesAndSuffixesQualifyByTheQualityWindowOfTheLevel) {
    struct Case {
        uint16_t level;
        int lo, hi;
    };
    const Case cases[] = {{0, 0, 59}, {1, 0, 60}, {10, 8, 72}, {30, 25, 100}, {50, 42, 128}};
    std::vector<AffixDef> affixes;
    uint32_t id = 1;
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        const uint32_t itemClass = 100 + i;
        const float lo = float(cases[i].lo), hi = float(cases[i].hi);
        affixes.push_back({id++, lo - 0.5f, 1, {itemClass}});
        affixes.push_back({id++, lo, 2, {itemClass}});
        affixes.push_back({id++, hi, 4, {itemClass}});
        affixes.push_back({id++, hi + 0.5f, 8, {itemClass}});
    }
    GameData("base", Affixes(affixes));
    const CResMain& db = Db();
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].level);
        TestScriptedRandom random;
        db.PickGenericPrefix(100 + i, cases[i].level, random, 1);
        db.PickGenericSuffix(100 + i, cases[i].level, random, 1);
        EXPECT_EQ(random.limits, (std::vector<uint16_t>{6, 6}));
    }
}

// Powers of two as weights: the generator's limit names the candidates.
TEST_F(ResRandomItemTest, CandidatesQualifyByFlagsClassLevelRequiredIdAndDataRoot) {
    GameData(
        "base",
        Join({ResChunk(9030, 4,
                       {Base({1, 1, 1}), Base({2, 1, 2, 0, 0, 1}), Base({3, 2, 4}), Base({4, 1, 8, 6, 0}),
                        Base({5, 1, 16, 0, 6}), Base({6, 1, 32, 0, 0, 0, {77, 78}})})},
             Affixes({{1, 0.0f, 1, {1}}, {4, 0.0f, 8, {1}, 1}, {5, 0.0f, 16, {2}}})));
    GameData("addon1", Join({ResChunk(9030, 4, {Base({7, 1, 64})})}, Affixes({{2, 0.0f, 2, {1, 2}}})));
    GameData("mod", Affixes({{3, 0.0f, 4, {1}}}));
    const CResMain& db = Db();

    struct BaseCase {
        uint32_t itemClass;
        uint16_t level;
        uint32_t requiredId, rootBit;
        uint16_t limit;  // 0: nothing qualifies, nothing drawn
    };
    const BaseCase bases[] = {
        {1, 5, 0, 1, 1 + 32},           // 2 never drawn, 3 other class, 4 min level 6, 5 start level 6
        {0, 5, 0, 1, 1 + 4 + 32},       // class 0: any class
        {1, 0, 0, 1, 1 + 8 + 16 + 32},  // level 0: any level
        {1, 6, 0, 1, 1 + 8 + 16 + 32},
        {1, 5, 78, 1, 32},
        {1, 5, 79, 1, 0},
        {1, 5, 0, 2, 64},  // only the bases last defined by addon1
        {1, 5, 0, 4, 0},
    };
    for (const BaseCase& c : bases) {
        SCOPED_TRACE(testing::Message()
                     << c.itemClass << " " << c.level << " " << c.requiredId << " " << c.rootBit);
        TestScriptedRandom random;
        const uint32_t id = db.PickGenericBase(c.itemClass, c.level, c.requiredId, random, c.rootBit);
        if (c.limit == 0) {
            EXPECT_EQ(id, 0u);
            EXPECT_TRUE(random.limits.empty());
        } else {
            EXPECT_EQ(random.limits, std::vector<uint16_t>{c.limit});
        }
    }

    // Root bit 1 takes only what the base root defined; 2 and 4 take every root's affixes.
    for (const auto& [rootBit, limit] :
         {std::pair{1u, 1}, std::pair{2u, 1 + 2 + 4}, std::pair{4u, 1 + 2 + 4}}) {
        SCOPED_TRACE(rootBit);
        TestScriptedRandom random;
        db.PickGenericPrefix(1, 1, random, rootBit);
        db.PickGenericSuffix(1, 1, random, rootBit);
        EXPECT_EQ(random.limits, (std::vector<uint16_t>{uint16_t(limit), uint16_t(limit)}));
    }
    TestScriptedRandom none;
    EXPECT_EQ(db.PickGenericPrefix(3, 1, none, 2), 0u);
    EXPECT_TRUE(none.limits.empty());
}

// With a real seeded generator every choice matches the value the generator gave.
TEST_F(ResRandomItemTest, ChoicesFollowTheDrawsOfASeededGenerator) {
    GameData("base", Affixes({{1, 10.0f, 3, {7}}, {2, 10.0f, 5, {7}}}));
    const CResMain& db = Db();
    GtRandomDraw random(4711);
    int chosen[3] = {0, 0, 0};
    for (int i = 0; i < 400; ++i) {
        const uint32_t id = db.PickGenericPrefix(7, 1, random, 1);
        const uint16_t r = random.draws.back();
        ASSERT_LE(r, 8);
        EXPECT_EQ(id, r >= 3 && r <= 7 ? 2u : 1u) << r;
        ++chosen[id];
    }
    EXPECT_GT(chosen[1], 0);
    EXPECT_GT(chosen[2], chosen[1]);
}

// All generic bases come from the base root: only the cycle with root bit 1 can succeed. A cycle that
// fails makes 101 attempts of one class draw each; the succeeding cycle draws the class, then base,
// prefix and suffix.
TEST_F(ResRandomItemTest, ARandomItemTriesTheRootsInCyclesStartingFromTheCLibrarysDraw) {
    GameData("base", Join({ResChunk(9033, 1, {Class(5, 1)}), ResChunk(9030, 4, {Base({10, 5, 1})})},
                          Affixes({{20, 30.0f, 1, {5}}})));
    const CResMain& db = Db();
    struct Case {
        ResRandFunction rand;
        uint32_t itemClass;
        size_t draws;
    };
    const Case cases[] = {
        {+[] { return 1; }, 0, 101 + 101 + 1 + 3},  // roots addon1, addon2, base
        {+[] { return 4; }, 0, 101 + 101 + 1 + 3},
        {+[] { return 0; }, 0, 101 + 1 + 3},  // roots addon2, base
        {+[] { return 2; }, 0, 101 + 1 + 3},
        {+[] { return 0; }, 5, 101 + 3},  // a requested class tries the base at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draws);
        ScopedRand rand(c.rand);
        TestScriptedRandom random;
        EXPECT_EQ(db.CreateRandomGenericItem(c.itemClass, 12, 0, random, 0),
                  CResGenericItemID(10, 20, 20, 12));
        EXPECT_EQ(random.limits.size(), c.draws);
    }
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(ResRandomItemTest, TheClassDrawDoesNotFallBackToTheFirstClass) {
    GameData("addon1", Join({ResChunk(9033, 1, {Class(5, 2)}), ResChunk(9030, 4, {Base({10, 5, 1})})},
                            Affixes({{20, 30.0f, 1, {5}}})));
    ScopedRand rand(+[] { return 1; });
    TestScriptedRandom random({2, 0});  // 2 equals the sum: no class; then class 5
    EXPECT_EQ(Db().CreateRandomGenericItem(0, 1, 0, random, 0), CResGenericItemID(10, 20, 20, 1));
    EXPECT_EQ(random.limits, (std::vector<uint16_t>{2, 2, 1, 1, 1}));
}

TEST_F(ResRandomItemTest, ARequiredIdPicksAmongTheBasesThatListIt) {
    GameData("addon2", Join({ResChunk(9033, 1, {Class(5, 1)}),
                             ResChunk(9030, 4, {Base({10, 5, 1}), Base({11, 6, 1, 0, 0, 0, {77}})})},
                            Affixes({{20, 30.0f, 1, {5, 6}}})));
    ScopedRand rand(+[] { return 0; });  // root bit 4: addon2
    TestScriptedRandom random;
    EXPECT_EQ(Db().CreateRandomGenericItem(0, 3, 77, random, 0), CResGenericItemID(11, 20, 20, 3));
    EXPECT_EQ(random.limits.size(), 3u);  // no class draw before the first attempt
}

// No suffix fits, or the only base belongs to the "mod" root: three cycles fail and all four fields are 0.
TEST_F(ResRandomItemTest, ARandomItemThatCannotBeCompletedIsAllZero) {
    GameData("base", Join({ResChunk(9033, 1, {Class(5, 1)}), ResChunk(9030, 4, {Base({10, 5, 1})})},
                          {ResChunk(9031, 1, {Prefix({20, 30.0f, 1, {5}})}),
                           ResChunk(9032, 1, {Suffix({21, 30.0f, 1, {6}})})}));
    GameData("mod", {ResChunk(9030, 4, {Base({12, 6, 1})})});
    const CResMain& db = Db();
    ScopedRand rand(+[] { return 1; });
    for (uint32_t itemClass : {5u, 6u}) {
        TestScriptedRandom random;
        EXPECT_EQ(db.CreateRandomGenericItem(itemClass, 9, 0, random, 0), CResGenericItemID());
    }
    TestScriptedRandom random;
    EXPECT_EQ(db.CreateRandomGenericItem(0, 9, 0, random, 0), CResGenericItemID());
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST(ResRandTest, TheDefaultIsTheCLibrarysRandInItsSequence) {
    ResSetRandFunction(nullptr);
    std::srand(42);
    const int first = std::rand(), second = std::rand();
    std::srand(42);
    EXPECT_EQ(ResRand(), first);
    EXPECT_EQ(ResRand(), second);
    const ResRandFunction previous = ResSetRandFunction(+[] { return 7; });
    EXPECT_EQ(ResRand(), 7);
    EXPECT_EQ(ResSetRandFunction(previous)(), 7);
}

TEST(ResLevelScalingTest, PercentAndFactorFollowTheLevelCurves) {
    struct PercentCase {
        uint16_t level, base, top;
        int32_t expected;
    };
    const PercentCase percents[] = {
        {1, 40, 100, 40}, {30, 40, 100, 100}, {15, 40, 100, 69},
        {0, 40, 100, 38}, {40, 40, 100, 121}, {10, 100, 40, 81},
    };
    for (const PercentCase& c : percents)
        EXPECT_EQ(CResMain::LevelPercent(c.level, c.base, c.top), c.expected) << c.level << " " << c.base;

    struct FactorCase {
        uint16_t start, level, percent;
        float expected;
    };
    const FactorCase factors[] = {
        {30, 12, 50, 0.5f},
        {45, 1, 50, 0.5f},
        {10, 10, 50, 1.0f},
        {10, 30, 50, 0.5f},
        {10, 5, 50, 1.125f},
        {0, 0, 100, 1.0f},
        // Evaluated in double and rounded once: single-precision steps would give 0.96833336.
        {0, 1, 5, 0.9683333039283752f},
    };
    for (const FactorCase& c : factors)
        EXPECT_EQ(CResMain::LevelFactor(c.start, c.level, c.percent), c.expected)
            << c.start << " " << c.level;
}
