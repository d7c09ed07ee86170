#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "TrnRect.h"

class CDspDynamicTexture;
class CDspRendertargetTexture;
class CDspView;
class CTrnData;
class CTrnDisplay;
class CTrnSector;

// Baked colour textures of leaf sectors in render targets of fixed size classes, reused least recently used
// first, and one texture of the whole map redrawn only inside its dirty rectangle. Owned by the terrain display;
// the display and the data are not owned and must outlive it. Needs the display main and the texture service
// for its targets and view (without them every target keeps handle −1 and nothing is baked). GUI thread only.
class CTrnSectorTextureCache {
public:
    struct SSlot {
        std::int32_t age = -1;
        std::unique_ptr<CDspRendertargetTexture> texture;
        STrnRect key{-1000, -1000, -1000, -1000};
    };
    struct SClass {
        std::uint32_t size = 0;
        std::vector<SSlot> slots;
    };
    static constexpr std::uint32_t kClasses = 4;
    static constexpr std::uint32_t kTargetFormat = 20;
    static constexpr std::uint32_t kTargetFlags = 64;

    // Classes (512, 16 slots), (256, 32), (128, 0), (64, 0), every slot free with its target; the 64 × 64
    // placeholder; the view "Terrain LOD". No whole-map texture, not dirty.
    CTrnSectorTextureCache(CTrnDisplay* display, CTrnData* data);
    ~CTrnSectorTextureCache();
    CTrnSectorTextureCache(const CTrnSectorTextureCache&) = delete;
    CTrnSectorTextureCache& operator=(const CTrnSectorTextureCache&) = delete;

    // Replaces the whole-map target (w × h) and marks the whole grid dirty.
    void CreateMapTexture(std::uint32_t width, std::uint32_t height);
    // The slot holding the leaf's texture in class `sizeClass` (clamped to 3) or a larger-numbered class, as
    // index | class << 16; a new slot (unused for two frames) is baked first. −1 when no usable class has one.
    std::int32_t GetSectorTexture(CTrnSector* sector, std::uint32_t sizeClass);
    // Once per frame: every slot's age − 1.
    void AgeAll();
    // Every slot free; the whole grid dirty.
    void ResetAll();
    // Frees the slots whose sectors strictly overlap rect; the dirty rectangle grows by rect.
    void Invalidate(const STrnRect& rect);
    // Re-bakes every leaf overlapping the dirty rectangle into the whole-map texture, in one pass; clears the flag.
    void RedrawDirty();

    // The target of a GetSectorTexture answer; null for −1 or an index out of range.
    CDspRendertargetTexture* GetTexture(std::int32_t slot) const;
    const SClass& GetClass(std::uint32_t k) const { return m_Classes[k]; }
    CDspRendertargetTexture* GetMapTexture() const { return m_MapTexture.get(); }
    CDspDynamicTexture* GetPlaceholder() const { return m_Placeholder.get(); }
    CDspView* GetView() const { return m_View; }
    bool IsDirty() const { return m_Dirty; }
    const STrnRect& GetDirtyRect() const { return m_DirtyRect; }

private:
    void Bake(CTrnSector* sector);

    CTrnDisplay* m_Display;
    CTrnData* m_Data;
    std::array<SClass, kClasses> m_Classes;
    CDspView* m_View = nullptr;
    std::unique_ptr<CDspRendertargetTexture> m_MapTexture;
    std::unique_ptr<CDspDynamicTexture> m_Placeholder;
    bool m_Dirty = false;
    STrnRect m_DirtyRect;
};
