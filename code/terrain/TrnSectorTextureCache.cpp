/*
 * Bakes terrain leaf sectors into a fixed pool of render targets and keeps one texture of the
 * whole map up to date. A caller asks for a sector by size class, gets a packed slot number and
 * turns it into a texture with GetTexture. Slot ages drive reuse: a request sets the age to 1,
 * AgeAll lowers it, and a slot can be taken over once its age is negative. Invalidate frees the
 * touched slots and grows a dirty rectangle, which the next RedrawDirty uses up. Both kinds of
 * baking share one view, so each binds its own target first.
 */
#include "TrnSectorTextureCache.h"

#include <algorithm>

#include "DspBaseMain.h"
#include "DspBaseTextures.h"
#include "DspFormats.h"
#include "DspTexture.h"
#include "DspView.h"
#include "TrnData.h"
#include "TrnDisplay.h"
#include "TrnSector.h"
#include "TrnSectorList.h"

namespace {

// Texel size and slot count per class. A class without slots keeps its index but has nothing to
// give, so a request for class 2 or 3 gets −1, while a full class 0 falls back to the 32 slots of
// class 1.
constexpr std::uint32_t kClassTable[CTrnSectorTextureCache::kClasses][2] = {{512, 16}, {256, 32}, {128, 0}, {64, 0}};
constexpr std::uint32_t kPlaceholderSize = 64;

// Own sampler settings: linear filter, clamped.
void SetCacheSamplers(const CDspTexture& texture) {
    if (CDspBaseTextures* service = DspGetTextures()) {
        const std::int32_t handle = texture.GetHandle();
        service->SetOwnSamplerStates(handle, true);
        service->SetSamplerState(handle, CDspBaseTextures::SAMPLER_FILTER, 0x603);
        service->SetSamplerState(handle, CDspBaseTextures::SAMPLER_ADDRESS, 0x502);
    }
}

std::unique_ptr<CDspRendertargetTexture> MakeTarget(std::uint32_t width, std::uint32_t height) {
    auto target = std::make_unique<CDspRendertargetTexture>(width, height, CTrnSectorTextureCache::kTargetFormat,
                                                            CTrnSectorTextureCache::kTargetFlags);
    SetCacheSamplers(*target);
    return target;
}

}  // namespace

CTrnSectorTextureCache::CTrnSectorTextureCache(CTrnDisplay* display, CTrnData* data) : m_Display(display), m_Data(data) {
    for (std::uint32_t k = 0; k < kClasses; ++k) {
        SClass& c = m_Classes[k];
        c.size = kClassTable[k][0];
        c.slots.resize(kClassTable[k][1]);
        for (SSlot& slot : c.slots) slot.texture = MakeTarget(c.size, c.size);
    }
    m_Placeholder = std::make_unique<CDspDynamicTexture>(DSP_TEXKIND_2D, DSP_FMT_A8R8G8B8, 0u, kPlaceholderSize,
                                                         kPlaceholderSize, 1u);
    SetCacheSamplers(*m_Placeholder);
    SDspTextureLock lock;
    if (m_Placeholder->Lock(lock)) {
        for (std::uint32_t j = 0; j < kPlaceholderSize; ++j) {
            // The pitch is in bytes and may exceed 64 × 4, so each row is found from a byte
            // pointer.
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(lock.bits) + j * lock.pitch);
            for (std::uint32_t k = 0; k < kPlaceholderSize; ++k) row[k] = (j == 0 || k == 0) ? 0xFFFFFFFFu : 0xFFCC33AAu;
        }
        m_Placeholder->Unlock();
    }
    // Without a display main the view stays null: slots are still handed out, but nothing is baked
    // into them.
    if (CDspBaseMain* main = DspGetDisplay()) {
        m_View = main->CreateView("Terrain LOD", -1, 0);
        if (m_View) m_View->ResetMatrices();
    }
}

CTrnSectorTextureCache::~CTrnSectorTextureCache() {
    if (m_View) m_View->Release();
}

void CTrnSectorTextureCache::CreateMapTexture(std::uint32_t width, std::uint32_t height) {
    // Frees the old target before the new one is allocated, so two whole-map textures never exist
    // together.
    m_MapTexture.reset();
    m_MapTexture = MakeTarget(width, height);
    // In grid units, because leaf rectangles are tested against it; the target's size stands in
    // when there is no data.
    m_DirtyRect = {0, 0, static_cast<std::int32_t>(m_Data ? m_Data->GetWidth() : width),
                   static_cast<std::int32_t>(m_Data ? m_Data->GetHeight() : height)};
    m_Dirty = true;
}

std::int32_t CTrnSectorTextureCache::GetSectorTexture(CTrnSector* sector, std::uint32_t sizeClass) {
    const STrnRect& key = sector->GetRect();
    // Moves on to a smaller class only when this one neither holds the sector nor has a reusable
    // slot.
    for (std::uint32_t k = std::min(sizeClass, kClasses - 1); k < kClasses; ++k) {
        std::vector<SSlot>& slots = m_Classes[k].slots;
        std::int32_t candidate = -1;
        // Starting at 0 admits only negative ages. A slot used now has age 1, so two AgeAll calls
        // bring it to −1; the lowest age wins, and equal ages go to the lower index.
        std::int32_t lowest = 0;
        for (std::uint32_t i = 0; i < slots.size(); ++i) {
            if (slots[i].key == key) {
                slots[i].age = 1;
                return static_cast<std::int32_t>(i | (k << 16));
            }
            if (slots[i].age < lowest) {
                lowest = slots[i].age;
                candidate = static_cast<std::int32_t>(i);
            }
        }
        if (candidate < 0) continue;
        SSlot& slot = slots[static_cast<std::uint32_t>(candidate)];
        slot.age = 1;
        slot.key = key;
        if (m_View) {
            m_View->SetRenderTarget(slot.texture->GetHandle(), 0);
            Bake(sector);
        }
        // Slot 5 of class 1 becomes 5 | 0x10000 = 65541.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(candidate) | (k << 16));
    }
    return -1;
}

void CTrnSectorTextureCache::Bake(CTrnSector* sector) {
    m_View->ResetMatrices();
    if (!m_View->Begin(1)) return;
    if (m_Display) m_Display->BakeSectorTexture(*m_View, sector);
    m_View->End();
}

void CTrnSectorTextureCache::AgeAll() {
    // Without this countdown a used slot would come free only through Invalidate or ResetAll.
    for (SClass& c : m_Classes)
        for (SSlot& slot : c.slots) --slot.age;
}

void CTrnSectorTextureCache::ResetAll() {
    for (SClass& c : m_Classes)
        for (SSlot& slot : c.slots) {
            slot.age = -1;
            // A rectangle without extent, far outside the grid, so no leaf's key equals it.
            slot.key = {-1000, -1000, -1000, -1000};
        }
    m_DirtyRect = {0, 0, static_cast<std::int32_t>(m_Data ? m_Data->GetWidth() : 0),
                   static_cast<std::int32_t>(m_Data ? m_Data->GetHeight() : 0)};
    m_Dirty = true;
}

void CTrnSectorTextureCache::Invalidate(const STrnRect& rect) {
    for (SClass& c : m_Classes)
        for (SSlot& slot : c.slots)
            if (slot.key.Overlaps(rect)) {
                slot.age = -1;
                slot.key = {-1000, -1000, -1000, -1000};
            }
    // A pending rectangle becomes the bounding box of both: (0, 0)–(16, 16) joined with (48,
    // 48)–(64, 64) gives (0, 0)–(64, 64), untouched ground included. With nothing pending the old
    // rectangle is already used up and is replaced.
    if (m_Dirty)
        m_DirtyRect = {std::min(m_DirtyRect.x0, rect.x0), std::min(m_DirtyRect.z0, rect.z0),
                       std::max(m_DirtyRect.x1, rect.x1), std::max(m_DirtyRect.z1, rect.z1)};
    else
        m_DirtyRect = rect;
    m_Dirty = true;
}

void CTrnSectorTextureCache::RedrawDirty() {
    if (!m_Dirty) return;
    // Cleared even when there is no map texture yet: CreateMapTexture marks the whole grid dirty
    // again.
    m_Dirty = false;
    if (!m_Data || !m_MapTexture || !m_View) return;
    const auto width = static_cast<std::int32_t>(m_Data->GetWidth());
    const auto height = static_cast<std::int32_t>(m_Data->GetHeight());
    CTrnSectorList leaves(64);
    m_Data->CollectLeaves(leaves, {0, 0, width, height});
    // One pass on the whole-map target, each leaf drawn in its own viewport with the matrices of a pass of its
    // own, so the texels are the same (a shared viewport is not: each leaf's viewport clips an edge row). A pass
    // per leaf binds the target anew around every leaf, which ends the driver's batch: each leaf (one tile) was
    // rasterized alone while the next waited to be set up.
    bool begun = false;
    for (std::uint32_t i = 0; i < leaves.GetCount(); ++i) {
        CTrnSector* leaf = leaves.Get(i);
        const STrnRect& r = leaf->GetRect();
        if (!r.Overlaps(m_DirtyRect)) continue;
        const auto w = static_cast<std::uint32_t>(r.x1 - r.x0);
        const auto h = static_cast<std::uint32_t>(r.z1 - r.z0);
        if (!begun) {
            // Grid units serve directly as texels: a leaf from 64 to 128 fills 64 texels from
            // offset 64. Binding waits for the first overlapping leaf, so a redraw that touches
            // none begins no pass.
            m_View->SetRenderTargetRect(static_cast<std::uint32_t>(r.x0), static_cast<std::uint32_t>(r.z0), w, h,
                                        m_MapTexture->GetHandle(), 0);
            m_View->ResetMatrices();
            if (!m_View->Begin(1)) return;
            begun = true;
        } else {
            // The viewport as the target rectangle sets it (rows counted from the bottom).
            const std::int64_t bottom = std::int64_t(m_MapTexture->GetInfo().height) - r.z0 - std::int64_t(h);
            // In a target 256 high, a leaf at z0 = 64 with height 64 gets bottom 256 − 64 − 64 =
            // 128. Negative values are clamped because the viewport is given unsigned numbers.
            m_View->SetViewport(static_cast<std::uint32_t>(r.x0),
                                static_cast<std::uint32_t>(std::max<std::int64_t>(0, bottom)), w, h);
            m_View->ResetMatrices();
            m_View->UpdateMatrices();
        }
        if (m_Display) m_Display->BakeSectorTexture(*m_View, leaf);
    }
    if (begun) m_View->End();
}

CDspRendertargetTexture* CTrnSectorTextureCache::GetTexture(std::int32_t slot) const {
    if (slot < 0) return nullptr;
    const std::uint32_t k = static_cast<std::uint32_t>(slot) >> 16;
    const std::uint32_t i = static_cast<std::uint32_t>(slot) & 0xFFFFu;
    // Also covers classes without slots: 0x20000 names slot 0 of class 2 and gives null.
    if (k >= kClasses || i >= m_Classes[k].slots.size()) return nullptr;
    return m_Classes[k].slots[i].texture.get();
}
