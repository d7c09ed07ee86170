/*
 * Gathers vertex bytes into batches held in an ordered map and draws them through one shared
 * dynamic mesh. Callers add vertices first, then Flush walks the map in key order, lending the
 * mesh each batch's bytes and declaration cell in turn.
 */
#include "DrwBatchRenderer.h"

#include <cstring>
#include <functional>

#include "DspMaterial.h"
#include "DspMesh.h"

bool CDrwBatchRenderer::SKeyLess::operator()(const SKey& a, const SKey& b) const {
    if (a.order != b.order) return a.order < b.order;
    if (a.kind != b.kind) return a.kind < b.kind;
    // The built-in < on pointers to unrelated objects gives no guaranteed order; std::less does,
    // and the map needs one.
    if (a.material != b.material) return std::less<const CDspMaterial*>()(a.material, b.material);
    return a.format < b.format;
}

CDrwBatchRenderer::CDrwBatchRenderer() = default;
CDrwBatchRenderer::~CDrwBatchRenderer() = default;

void CDrwBatchRenderer::AddVertices(std::int32_t order, CDspMaterial* material, std::uint32_t format,
                                    std::uint32_t stride, std::uint32_t count, const void* data, std::uint32_t kind) {
    // Widened before multiplying: 0x10000 vertices of 0x10000 bytes would wrap to 0 in 32 bits.
    const std::uint64_t added = std::uint64_t(count) * stride;
    if (added && !data) {
        AppendVertices(order, material, format, stride, 0, kind);  // the batch is still created
        return;
    }
    if (std::uint8_t* out = AppendVertices(order, material, format, stride, count, kind); out && added)
        std::memcpy(out, data, added);
}

std::uint8_t* CDrwBatchRenderer::AppendVertices(std::int32_t order, CDspMaterial* material, std::uint32_t format,
                                                std::uint32_t stride, std::uint32_t count, std::uint32_t kind) {
    const SKey key{order, material, format, stride, kind};
    auto it = m_Batches.find(key);
    if (it == m_Batches.end()) {
        SBatch batch;
        batch.format = format;
        batch.stride = stride;
        batch.material = material;
        batch.kind = kind;
        it = m_Batches.emplace(key, std::move(batch)).first;
    }
    std::vector<std::uint8_t>& bytes = it->second.bytes;
    const std::uint64_t added = std::uint64_t(count) * stride;
    // The limit itself is refused: at 524256 bytes, 32 more would reach 524288 and return null,
    // while at 524224 they still fit. A batch created just above stays in the map, empty.
    if (bytes.size() + added >= kBatchLimit) return nullptr;
    const std::size_t at = bytes.size();
    bytes.resize(at + added);
    return bytes.data() + at;
}

void CDrwBatchRenderer::Flush(CDspView& view, const CDrwRenderContext& context, bool clear) {
    CDspDynamicMesh* mesh = DspGetDynamicMesh();
    if (!mesh) return;
    for (auto& [key, batch] : m_Batches) {
        if (batch.bytes.empty() || !batch.material || batch.stride == 0) continue;
        const auto count = static_cast<std::uint32_t>(batch.bytes.size() / batch.stride);
        if (mesh->SetVertices(batch.bytes.data(), count, batch.stride, batch.format)) {
            mesh->SetPrimitiveKind(batch.kind);
            mesh->SetIndices(nullptr, 0);
            // The cell's address stays good because map elements do not move. The declaration made
            // by the first draw is stored there and found again by later flushes.
            mesh->SetPresetDeclarationCell(&batch.declaration);
            mesh->Render(view, context, *batch.material, nullptr, 0);
        }
        // Batches skipped by the test above keep their bytes even with clear set. Clearing keeps
        // the vector's capacity for the next round.
        if (clear) batch.bytes.clear();
    }
    // Leave the shared mesh as its other users expect it: own declarations, no indices.
    mesh->SetPresetDeclarationCell(nullptr);
    mesh->SetIndices(nullptr, 0);
}

void CDrwBatchRenderer::ClearBatches() {
    for (auto& entry : m_Batches) entry.second.bytes.clear();
}
