// Random generic items: the weighted pickers of base, prefix and suffix, the item class draw and the level
// scaling shared with the generic item formulas. Game-data arithmetic: double intermediates, the data's
// constants as the single-precision values the game uses.
#include <vector>

#include "GtRandomSource.h"
#include "ResMain.h"
#include "ResRand.h"
#include "ResTrunc.h"

namespace {
constexpr double kOneTwentyNinth = double(0.03448276f);

struct SCandidate {
    uint32_t id;
    uint16_t weight;
};

// The weights are summed in 16 bits, r is drawn up to the sum, and the first candidate whose 16-bit
// running total exceeds r wins; when none does (r equals the sum) the first candidate does.
uint32_t WeightedChoice(const std::vector<SCandidate>& candidates, IGtRandomSource& random) {
    if (candidates.empty()) return 0;
    uint16_t sum = 0;
    for (const SCandidate& c : candidates) sum = uint16_t(sum + c.weight);
    const uint16_t r = random.Next(sum);
    uint16_t total = 0;
    for (const SCandidate& c : candidates) {
        total = uint16_t(total + c.weight);
        if (total > r) return c.id;
    }
    return candidates.front().id;
}

// The quality window of prefixes and suffixes for a level: 0..60 at level 1 up to 25..100 at level 30.
struct SQualityWindow {
    int64_t lo;
    int64_t hi;
};

SQualityWindow QualityWindow(uint16_t level) {
    const int32_t steps = int32_t(level) - 1;
    return {ResTrunc(double(25 * steps) * kOneTwentyNinth + 0.5),
            ResTrunc(double(40 * steps) * kOneTwentyNinth + 60.0 + 0.5)};
}

// Root bit 1 takes only records last defined by the base root; 2 and 4 take records of every root.
bool RootQualifies(uint32_t rootBit, uint8_t recordRoot) {
    return ((rootBit & 1u) && (recordRoot & rootBit) == rootBit) || (rootBit & 6u);
}

template <typename Table>
uint32_t PickAffix(const Table& table, uint32_t itemClass, uint16_t level, IGtRandomSource& random,
                   uint32_t rootBit) {
    const SQualityWindow window = QualityWindow(level);
    std::vector<SCandidate> candidates;
    for (const auto& [id, record] : table) {
        if (record.GetFlags() & 1u) continue;
        if (!record.HasKind(itemClass)) continue;
        const double quality = record.GetQuality();
        if (quality < double(window.lo) || quality > double(window.hi)) continue;
        if (!RootQualifies(rootBit, record.GetRootBit())) continue;
        candidates.push_back({id, record.GetWeight()});
    }
    return WeightedChoice(candidates, random);
}
}  // namespace

uint32_t CResMain::PickGenericBase(uint32_t itemClass, uint16_t level, uint32_t requiredId,
                                   IGtRandomSource& random, uint32_t rootBit) const {
    std::vector<SCandidate> candidates;
    for (const auto& [id, base] : m_ItemsGenericBase) {
        if (base.GetFlags() & 1u) continue;
        if ((base.GetRootBit() & rootBit) != rootBit) continue;
        if (itemClass != 0 && base.GetItemClass() != itemClass) continue;
        if (level != 0 && (base.GetMinLevel() > level || base.GetStartLevel() > level)) continue;
        if (requiredId != 0 && !base.GetIds().Has(requiredId)) continue;
        candidates.push_back({id, base.GetWeight()});
    }
    return WeightedChoice(candidates, random);
}

uint32_t CResMain::PickGenericPrefix(uint32_t itemClass, uint16_t level, IGtRandomSource& random,
                                     uint32_t rootBit) const {
    return PickAffix(m_ItemsGenericPrefix, itemClass, level, random, rootBit);
}

uint32_t CResMain::PickGenericSuffix(uint32_t itemClass, uint16_t level, IGtRandomSource& random,
                                     uint32_t rootBit) const {
    return PickAffix(m_ItemsGenericSuffix, itemClass, level, random, rootBit);
}

CResGenericItemID CResMain::CreateRandomGenericItem(uint32_t itemClass, uint16_t level, uint32_t requiredId,
                                                    IGtRandomSource& random, uint32_t /*unused*/) const {
    uint32_t rootBit = ResRand() % 3 == 1 ? 2 : 4;
    CResGenericItemID result;
    uint32_t requested = itemClass;
    int attempts = 0;
    int cycles = 0;
    for (;;) {
        if (requested != 0 || requiredId != 0) {
            const uint32_t base = PickGenericBase(requested, level, requiredId, random, rootBit);
            if (base != 0) {
                const uint32_t baseClass = ItemGenericBaseGet(base).GetItemClass();
                const uint32_t prefix = PickGenericPrefix(baseClass, level, random, rootBit);
                const uint32_t suffix = PickGenericSuffix(baseClass, level, random, rootBit);
                result = CResGenericItemID(base, prefix, suffix, level);
                if (prefix != 0 && suffix != 0) return result;
                result.Clear();
            }
            requested = 0;
        }

        // The class draw: unlike the pickers it does not fall back to the first entry, and it draws even
        // from an empty table.
        uint16_t sum = 0;
        for (const auto& [id, entry] : m_ItemGenericClasses) sum = uint16_t(sum + entry.weight);
        const uint16_t r = random.Next(sum);
        uint16_t total = 0;
        for (const auto& [id, entry] : m_ItemGenericClasses) {
            total = uint16_t(total + entry.weight);
            if (total > r) {
                requested = entry.itemClass;
                break;
            }
        }

        if (++attempts <= 100) continue;
        if (++cycles == 3) return result;
        rootBit <<= 1;
        if (rootBit > 4) rootBit = 1;
        requested = itemClass;
        attempts = 0;
    }
}

int32_t CResMain::LevelPercent(uint16_t level, uint16_t base, uint16_t top) {
    // A signed 32-bit product, as the data computes it (it wraps only for levels no item has).
    const int32_t product = int32_t(int64_t(int32_t(top) - int32_t(base)) * (int32_t(level) - 1));
    return int32_t(ResTrunc(double(product) * kOneTwentyNinth + double(base) + 0.5));
}

float CResMain::LevelFactor(uint16_t startLevel, uint16_t level, uint16_t percent) {
    const double share = double(percent) * kResHundredth;
    if (startLevel >= 30) return float(share);
    return float(1.0 - (1.0 - share) / double(30 - int32_t(startLevel)) *
                           double(int32_t(level) - int32_t(startLevel)));
}
