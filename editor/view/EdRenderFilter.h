#pragma once

#include <QObject>
#include <cstdint>

#include "BaseSingleton.h"
#include "EdTypes.h"

class CGdEntity;

// Which kinds of things the 3D view shows: one set of bits, a set bit hides its kind. Every change is applied
// to the world at once and announced through the signal hub (SigRenderFilterChanged); entities created later
// (SigEntityCreated, and SigEntityRecreated by undo and redo) get a hidden node when their kind is hidden. A
// hidden node stays undrawn over frames (CVisNodeBase::SetHidden). Made on first GetInstance, destroyed by
// CBaseSingleton::DestroyAll. GUI thread only.
class CEdRenderFilter : public QObject, public TBaseSingleton<CEdRenderFilter> {
    Q_OBJECT
public:
    enum EFilter : uint32_t {
        Objects = 1,
        Resources = 2,
        Units = 4,
        Buildings = 8,
        Water = 16,
        Zones = 32,
        Blockbits = 64,
        Grass = 128,
        CameraLines = 256,
        AviaticHeightmap = 512,
    };

    CEdRenderFilter();
    ~CEdRenderFilter() override;

    uint32_t GetFilter() const { return m_Filter; }
    // Sets (on) or clears one bit, applies it and announces the whole filter.
    void SetFilter(uint32_t bit, bool on);
    // Replaces every bit and applies the nine bits Objects … CameraLines (not the aviatic view).
    void SetAll(uint32_t bits);
    // Inverts all 32 bits and applies the same nine bits.
    void Toggle();

    // The filter bit of an entity category; 0 for categories the filter never hides.
    static uint32_t BitForCategory(uint32_t category);
    bool IsHidden(const CGdEntity& entity) const;
    // Hides or shows the entity's visual node; an entity without a node is left alone.
    static void SetNodeHidden(CGdEntity& entity, bool hide);

public slots:
    void OnEntityCreated(CGdEntity* entity);

private:
    void Apply(uint32_t bit);
    void ApplyNine();

    uint32_t m_Filter = 0;
};
