#pragma once

#include <cstdint>
#include <map>
#include <vector>

class CDrwRenderContext;
class CDspMaterial;
class CDspView;

// Immediate-mode geometry of many callers (glyph quads, cloud puffs …) gathered per batch key and drawn with
// one call per batch through the display's shared dynamic mesh. Batches live until the renderer dies; Flush
// or ClearBatches only empty them, so each batch builds its declaration once. Materials are not owned and
// must outlive the batches that name them. GUI thread only.
class CDrwBatchRenderer {
public:
    // A batch never holds this many bytes or more.
    static constexpr std::uint32_t kBatchLimit = 0x80000;

    struct SKey {
        std::int32_t order = 0;
        const CDspMaterial* material = nullptr;
        std::uint32_t format = 0;
        std::uint32_t stride = 0;  // not part of the ordering
        std::uint32_t kind = 0;
    };
    // Order, then primitive kind, then material address, then format code.
    struct SKeyLess {
        bool operator()(const SKey& a, const SKey& b) const;
    };
    struct SBatch {
        std::uint32_t format = 0;
        std::uint32_t stride = 0;
        CDspMaterial* material = nullptr;
        std::int32_t declaration = -1;  // created by the first draw
        std::vector<std::uint8_t> bytes;
        std::uint32_t kind = 0;
    };

    CDrwBatchRenderer();
    ~CDrwBatchRenderer();
    CDrwBatchRenderer(const CDrwBatchRenderer&) = delete;
    CDrwBatchRenderer& operator=(const CDrwBatchRenderer&) = delete;

    // Appends count × stride bytes of `data` to the batch of the key (created when missing). A call that would
    // bring the batch to kBatchLimit bytes or more is dropped whole.
    void AddVertices(std::int32_t order, CDspMaterial* material, std::uint32_t format, std::uint32_t stride,
                     std::uint32_t count, const void* data, std::uint32_t kind);
    // The same without the copy: count × stride zeroed bytes appended for the caller to fill, or null when
    // the call is dropped. The pointer holds until the batch next grows or is cleared.
    std::uint8_t* AppendVertices(std::int32_t order, CDspMaterial* material, std::uint32_t format,
                                 std::uint32_t stride, std::uint32_t count, std::uint32_t kind);
    // Draws every batch with bytes, a material and a stride, in key order, into the begun view; with `clear`
    // each drawn batch is emptied. Needs the display's shared dynamic mesh (nothing is drawn without one).
    void Flush(CDspView& view, const CDrwRenderContext& context, bool clear);
    // Empties every batch; batches and their declarations stay.
    void ClearBatches();

    const std::map<SKey, SBatch, SKeyLess>& GetBatches() const { return m_Batches; }

private:
    std::map<SKey, SBatch, SKeyLess> m_Batches;
};
