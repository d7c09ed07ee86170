#include "TrnDisplay.h"

#include <algorithm>
#include <bit>

#include "DspTexture.h"

CTrnDisplay::CTrnDisplay(CTrnTextureManager* maps, CTrnData* data) : m_Maps(maps), m_Data(data) {
    m_Triples.reserve(kTriples);
    for (std::uint32_t a = 0; a < 30; ++a)
        for (std::uint32_t b = a + 1; b < 31; ++b)
            for (std::uint32_t c = b + 1; c < 32; ++c)
                m_Triples.push_back({static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                                     static_cast<std::uint8_t>(c), (1u << a) | (1u << b) | (1u << c), 0});
    RebuildLookup();
}

CTrnDisplay::~CTrnDisplay() = default;

void CTrnDisplay::SetFogOfWarTexture(std::unique_ptr<CDspTexture> texture) { m_FogOfWarTexture = std::move(texture); }

void CTrnDisplay::SetCellSize(float cx, float cz) {
    m_CellSize = {cx, cz};
    m_InvCellSize = {1.0f / cx, 1.0f / cz};
}

std::uint32_t CTrnDisplay::SetLayerWeight(std::uint32_t id, std::uint32_t weight) {
    const std::uint32_t slot = id & 0xffu;
    if (slot < kLayers) m_LayerWeights[slot] = weight;
    return slot;
}

void CTrnDisplay::SortLayerTriples() {
    for (CTrnLayerTriple& t : m_Triples) {
        std::uint32_t sum = 0;
        for (std::uint32_t bit = 0; bit < kLayers; ++bit)
            if (t.mask & (1u << bit)) sum += m_LayerWeights[bit];
        t.weight = sum;
    }
    std::stable_sort(m_Triples.begin(), m_Triples.end(),
                     [](const CTrnLayerTriple& l, const CTrnLayerTriple& r) { return l.weight > r.weight; });
    RebuildLookup();
}

namespace {

// The layers of a mask of one to three bits as (lowest, middle, highest), the last repeated for fewer bits;
// false for masks of none or more than three.
bool SplitMask(std::uint32_t mask, std::uint32_t& l0, std::uint32_t& l1, std::uint32_t& l2) {
    if (mask == 0 || std::popcount(mask) > 3) return false;
    l0 = static_cast<std::uint32_t>(std::countr_zero(mask));
    mask &= mask - 1;
    l1 = mask ? static_cast<std::uint32_t>(std::countr_zero(mask)) : l0;
    mask &= mask - 1;
    l2 = mask ? static_cast<std::uint32_t>(std::countr_zero(mask)) : l1;
    return true;
}

}  // namespace

void CTrnDisplay::RebuildLookup() {
    constexpr std::uint32_t kUnset = 0xFFFFFFFFu;
    m_Lookup.assign(kLayers * kLayers * kLayers, kUnset);
    for (std::uint32_t i = 0; i < m_Triples.size(); ++i) {
        const CTrnLayerTriple& t = m_Triples[i];
        const std::uint32_t bits[3] = {1u << t.a, 1u << t.b, 1u << t.c};
        for (std::uint32_t subset = 1; subset < 8; ++subset) {
            std::uint32_t mask = 0;
            for (int k = 0; k < 3; ++k)
                if (subset & (1u << k)) mask |= bits[k];
            std::uint32_t l0 = 0, l1 = 0, l2 = 0;
            SplitMask(mask, l0, l1, l2);
            std::uint32_t& slot = m_Lookup[(l0 * kLayers + l1) * kLayers + l2];
            if (slot == kUnset) slot = i;  // keeps the first triple in table order
        }
    }
}

std::uint32_t CTrnDisplay::FindLayerTriple(std::uint32_t mask) const {
    std::uint32_t l0 = 0, l1 = 0, l2 = 0;
    if (!SplitMask(mask, l0, l1, l2)) return 0;
    return m_Lookup[(l0 * kLayers + l1) * kLayers + l2];
}
