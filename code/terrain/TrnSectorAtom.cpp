/*
 * Turns the cells of a leaf into drawable data in two forms: triangle batches keyed by layer
 * triple, and a plain grid of heights. Attaching a display or editing textures refiles the
 * triangles and then expands them into vertices; a height edit rewrites only the heights in both
 * forms, because the filing depends on layers alone. The weight table shared by the leaves is
 * filled once, before the first leaf can build a batch.
 */
#include "TrnSectorAtom.h"

#include <bit>
#include <cstring>
#include <mutex>

#include "DspVertices.h"
#include "GeoHeightField.h"
#include "TrnData.h"
#include "TrnDisplay.h"

namespace {

// 32 cells need 33 samples a side; the last row and column repeat the first ones of the next leaf,
// so the edges meet.
constexpr std::uint32_t kGrid = 33;

// Per code and corner the pair (a, b) of the weight coordinate a × third + b; the shader reads the fraction
// and the whole part as the position in the transition texture. Codes with a slot of 3 never occur.
struct SWeightPair {
    std::uint8_t a, b;
};
constexpr std::pair<std::uint8_t, std::array<SWeightPair, 3>> kWeightPairs[] = {
    {0, {{{2, 0}, {3, 1}, {2, 1}}}},  {1, {{{1, 1}, {2, 0}, {2, 1}}}},  {2, {{{3, 2}, {2, 1}, {3, 1}}}},
    {4, {{{2, 1}, {1, 1}, {2, 0}}}},  {5, {{{1, 2}, {1, 1}, {2, 1}}}},  {6, {{{2, 2}, {1, 2}, {2, 1}}}},
    {8, {{{3, 1}, {3, 2}, {2, 1}}}},  {9, {{{1, 2}, {2, 2}, {2, 1}}}},  {10, {{{3, 2}, {2, 2}, {2, 1}}}},
    {16, {{{2, 0}, {2, 1}, {1, 1}}}}, {17, {{{1, 1}, {2, 1}, {1, 2}}}}, {18, {{{2, 2}, {2, 1}, {1, 2}}}},
    {20, {{{2, 1}, {1, 2}, {1, 1}}}}, {21, {{{1, 1}, {1, 2}, {0, 2}}}}, {22, {{{2, 3}, {1, 3}, {1, 2}}}},
    {24, {{{2, 1}, {2, 2}, {1, 2}}}}, {25, {{{1, 2}, {2, 3}, {1, 3}}}}, {26, {{{2, 2}, {2, 3}, {1, 2}}}},
    {32, {{{2, 1}, {3, 1}, {3, 2}}}}, {33, {{{1, 2}, {2, 1}, {2, 2}}}}, {34, {{{2, 2}, {2, 1}, {3, 2}}}},
    {36, {{{2, 1}, {1, 2}, {2, 2}}}}, {37, {{{1, 3}, {1, 2}, {2, 3}}}}, {38, {{{2, 3}, {1, 2}, {2, 2}}}},
    {40, {{{2, 1}, {3, 2}, {2, 2}}}}, {41, {{{1, 2}, {2, 2}, {2, 3}}}}, {42, {{{2, 2}, {3, 2}, {2, 3}}}},
};

// Slightly below one third (bits 0x3EAAAAA7), so whole multiples stay under the next integer.
const float kThird = std::bit_cast<float>(0x3EAAAAA7u);

// The highest code is 2 + 4·2 + 16·2 = 42, hence 43 entries; codes without a row in the table
// above keep 0.
std::array<std::array<float, 3>, 43> g_WeightCodes{};
std::once_flag g_WeightCodesOnce;

// Code 33 has the pairs (1, 2), (2, 1) and (2, 2), which give about 2.333, 1.667 and 2.667 for its
// three corners.
void BuildWeightCodes() {
    for (const auto& [code, pairs] : kWeightPairs)
        for (int corner = 0; corner < 3; ++corner)
            g_WeightCodes[code][corner] = float(pairs[corner].a) * kThird + float(pairs[corner].b);
}

}  // namespace

float CTrnSectorAtom::GetWeightCode(std::uint32_t code, std::uint32_t corner) {
    // This static function may be called before any leaf exists, so it makes sure of the table
    // itself.
    std::call_once(g_WeightCodesOnce, BuildWeightCodes);
    return code < g_WeightCodes.size() && corner < 3 ? g_WeightCodes[code][corner] : 0.0f;
}

CTrnSectorAtom::CTrnSectorAtom(CTrnData* data, std::int32_t x, std::int32_t z)
    : CTrnSector(data, x, z, static_cast<std::int32_t>(kLeafSize), static_cast<std::int32_t>(kLeafSize)),
      m_HeightStream(std::make_unique<CDspSingleScalarVertices>(kGrid * kGrid, 0)) {
    // RebuildBatches reads the table without a check and relies on this call.
    std::call_once(g_WeightCodesOnce, BuildWeightCodes);
    RefreshHeights();
}

CTrnSectorAtom::~CTrnSectorAtom() = default;

float CTrnSectorAtom::HeightAt(std::uint32_t column, std::uint32_t row) const {
    const CGeoHeightField* field = m_Data->GetHeightField();
    if (!field || field->IsEmpty()) return 0.0f;
    // The mask wraps the index only when the grid's dimensions are powers of two. With 128
    // columns, the far edge of the last leaf asks for column 128 and gets column 0.
    return field->GetSample(column & (field->GetColumns() - 1), row & (field->GetRows() - 1));
}

std::uint32_t CTrnSectorAtom::CopyBatch(std::uint32_t triple, void* buffer, std::uint32_t capacity) {
    const auto it = m_Batches.find(triple);
    if (it == m_Batches.end()) return 0;
    const std::uint32_t count = static_cast<std::uint32_t>(it->second.vertices.size());
    // A batch is never split: the caller sees 0 both for an absent triple and for a buffer that is
    // too small.
    if (capacity < count) return 0;
    std::memcpy(buffer, it->second.vertices.data(), count * sizeof(STrnNearVertex));
    return count;
}

void CTrnSectorAtom::BindHeightStream(CDspView& view) { m_HeightStream->SetStream(view, 1); }

void CTrnSectorAtom::CountBatches(STrnTripleStatistics& statistics) const {
    for (const auto& [triple, batch] : m_Batches) {
        const std::uint32_t triangles = static_cast<std::uint32_t>(batch.triangles.size());
        // A triple id beyond the array has no entry of its own but still counts in the total and
        // the number of batches.
        if (triple < statistics.triangles.size()) statistics.triangles[triple] += triangles;
        statistics.total += triangles;
        ++statistics.entries;
    }
}

// Must not call the base version, which would give the leaf children of its own.
void CTrnSectorAtom::Build() { UpdateBounds(false); }

void CTrnSectorAtom::AttachDisplay(CTrnDisplay& display) { RebuildBatches(display); }

bool CTrnSectorAtom::UpdateTextures(const STrnRect& rect, CTrnDisplay& display) {
    if (!Overlaps(rect)) return false;
    RebuildBatches(display);
    return true;
}

bool CTrnSectorAtom::UpdateHeights(const STrnRect& rect) {
    if (!Overlaps(rect)) return false;
    // The heights are read from the field again, so the field must already hold the edited values.
    RefreshHeights();
    UpdateBounds(false);
    return true;
}

void CTrnSectorAtom::RebuildBatches(CTrnDisplay& display) {
    m_Batches.clear();
    const std::int32_t w = static_cast<std::int32_t>(m_Data->GetWidth());
    const std::int32_t h = static_cast<std::int32_t>(m_Data->GetHeight());
    const STrnLayerGrid& layers = m_Data->GetLayers();
    // Signed arithmetic keeps h - 2 from wrapping on a tiny grid; the loops then simply do not
    // run. With h = 128, the leaf 96..128 stops after row 125, whose triangles reach row 126.
    const std::int32_t rowEnd = std::min(m_Rect.z1, h - 2), columnEnd = std::min(m_Rect.x1, w - 2);

    SBatch* last = nullptr;
    std::uint32_t lastTriple = 0;
    for (std::int32_t r = m_Rect.z0; r < rowEnd; ++r)
        for (std::int32_t c = m_Rect.x0; c < columnEnd; ++c) {
            // Layer ids are 0..31; the mask keeps a bad byte from shifting out of range.
            const std::uint32_t bits[4] = {1u << (layers.At(c, r) & 31u), 1u << (layers.At(c + 1, r) & 31u),
                                           1u << (layers.At(c, r + 1) & 31u), 1u << (layers.At(c + 1, r + 1) & 31u)};
            // Cells alternate like a chessboard: even ones use patterns 0 and 1, split along the
            // diagonal (0,0)-(1,1), odd ones 2 and 3, split along (1,0)-(0,1).
            const std::uint32_t p = static_cast<std::uint32_t>((r & 1) ^ (c & 1));
            // Indices into bits, where 0 to 3 stand for (0,0), (1,0), (0,1) and (1,1). The order
            // must match kPatterns corner by corner, or the weights would land on the wrong
            // vertices.
            static constexpr int kCorners[4][3] = {{1, 0, 3}, {2, 3, 0}, {0, 2, 1}, {3, 1, 2}};
            for (std::uint32_t pattern = 2 * p; pattern < 2 * p + 2; ++pattern) {
                const int* corners = kCorners[pattern];
                const std::uint32_t triple =
                    display.FindLayerTriple(bits[corners[0]] | bits[corners[1]] | bits[corners[2]]);
                const std::uint32_t mask = display.GetLayerTriple(triple).mask;
                std::uint32_t code = 0;
                // A corner's slot is the number of layers in the triple's mask below its own. With
                // layers 2, 5 and 9 in the mask, corners of layers 5, 2 and 9 get slots 1, 0 and
                // 2, so the code is 1 + 0 + 32 = 33.
                for (int j = 0; j < 3; ++j)
                    code |= static_cast<std::uint32_t>(std::popcount(mask & (bits[corners[j]] - 1u))) << (2 * j);
                // Neighbouring cells mostly share a triple: keep the last batch at hand.
                if (triple != lastTriple || !last) {
                    // Map nodes do not move when other triples are inserted, so the kept pointer
                    // stays valid throughout the loops.
                    last = &m_Batches[triple];
                    lastTriple = triple;
                }
                SBatch& batch = *last;
                // The sixth triangle raises the capacity from 5 to 10, the eleventh to 20.
                if (batch.triangles.size() == batch.capacity) batch.capacity *= 2;
                if (batch.triangles.capacity() < batch.capacity) batch.triangles.reserve(batch.capacity);
                batch.triangles.push_back({static_cast<std::uint16_t>(c), static_cast<std::uint16_t>(r),
                                           static_cast<std::uint16_t>(pattern), static_cast<std::uint16_t>(code)});
            }
        }

    for (auto& [triple, batch] : m_Batches) {
        // Expanded only after all cells are filed, when each batch's final size is known and one
        // allocation is enough.
        batch.vertices.assign(batch.triangles.size() * 3, STrnNearVertex{});
        STrnNearVertex* v = batch.vertices.data();
        for (const STriangle& t : batch.triangles)
            for (std::uint32_t j = 0; j < 3; ++j, ++v) {
                v->column = static_cast<std::uint16_t>(t.column + kPatterns[t.pattern][j][0]);
                v->row = static_cast<std::uint16_t>(t.row + kPatterns[t.pattern][j][1]);
                v->weight = g_WeightCodes[t.code][j];
                v->height = HeightAt(v->column, v->row);
            }
    }
}

// Batch vertices come first, so they are updated even when the stream cannot be locked. In the
// constructor there are no batches yet and only the stream is filled.
void CTrnSectorAtom::RefreshHeights() {
    for (auto& [triple, batch] : m_Batches)
        for (STrnNearVertex& v : batch.vertices) v.height = HeightAt(v.column, v.row);
    float* stream = nullptr;
    if (!m_HeightStream->LockAll(stream) || !stream) return;
    // Written row by row, 33 · 33 = 1089 heights in all.
    for (std::uint32_t i = 0; i < kGrid; ++i)
        for (std::uint32_t j = 0; j < kGrid; ++j)
            *stream++ = HeightAt(static_cast<std::uint32_t>(m_Rect.x0) + j, static_cast<std::uint32_t>(m_Rect.z0) + i);
    m_HeightStream->Unlock();
}
