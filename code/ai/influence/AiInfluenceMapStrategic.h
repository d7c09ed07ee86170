#pragma once

#include <cstdint>

#include "AiInfluenceMap.h"
#include "AiPathInfluence.h"

class CGdEntityPositioned;

// The common store of a clan's two strategic maps: layers counting entities per cell, influence layers
// spread from them, and one kept layer that a save game carries. The spread reads the resource map's
// blocked layer (CAiInfluenceMapResource, built on first use), laid over the same grid.
class CAiInfluenceMapDataStrategic : public CAiInfluenceMapData {
public:
    static constexpr uint8_t kVersion = 1;
    static constexpr uint32_t kNoLayer = 0xFFFFFFFFu;

    Layer& GetLayer(uint32_t index) override { return m_Layers.at(index); }
    // Save games only: a version byte, a u32 cell count and the kept layer's cells as u32 values. Loading
    // reads the count's values for version 1 (their low 16 bits, cells past the layer are dropped) and
    // nothing more for another version; throws the stream's error on short data.
    void Save(CBaseStreamOutput& out, int mode) const override;
    void Load(CBaseStreamInput& in, int mode) override;
    // Figures by their Task and buildings; other entities are not counted. Adding stays at 0xFFFF,
    // removing at 0.
    void Enter(const CGdEntity& entity, bool add, float x, float z) override;

    uint32_t GetKeptLayer() const { return m_KeptLayer; }

protected:
    CAiInfluenceMapDataStrategic(uint32_t layers, uint32_t cells, uint32_t keptLayer, uint32_t workerLayer,
                                 uint32_t warriorLayer);
    // Clears `target`, then `iterations` times the four sweeps: a cell blocked with 2 or more keeps its
    // value; others gain trunc((target + 100 × source) × decay) of their neighbour (cut to 16 bits, the sum
    // staying at 0xFFFF), nothing from a blocked neighbour.
    void Spread(uint32_t source, uint32_t target, float decay, uint8_t iterations);

private:
    uint32_t m_KeptLayer;
    uint32_t m_WorkerLayer;   // workers (Task 1) and buildings
    uint32_t m_WarriorLayer;  // figures of every other Task
};

// A clan's own figures: 0 non-workers, 1 workers and buildings, 2 their spread (territory), 3 kept (where
// its workers fell).
class CAiInfluenceMapStrategicFriendly : public CAiInfluenceMapDataStrategic {
public:
    enum ELayer : uint32_t { LAYER_WARRIORS = 0, LAYER_WORKERS = 1, LAYER_TERRITORY = 2, LAYER_KEPT = 3 };
    explicit CAiInfluenceMapStrategicFriendly(uint32_t cells);
    void Propagate(float decay, uint8_t iterations) override;
};

// Its enemies: 0 non-workers and 1 their spread, 2 workers and buildings and 3 their spread, 4 kept flags.
class CAiInfluenceMapStrategicHostile : public CAiInfluenceMapDataStrategic {
public:
    enum ELayer : uint32_t {
        LAYER_WARRIORS = 0,
        LAYER_WARRIOR_INFLUENCE = 1,
        LAYER_WORKERS = 2,
        LAYER_WORKER_INFLUENCE = 3,
        LAYER_KEPT = 4,
    };
    explicit CAiInfluenceMapStrategicHostile(uint32_t cells);
    // Workers first, then warriors.
    void Propagate(float decay, uint8_t iterations) override;
};

// One of a clan's two strategic maps over the grid: kind 1 friendly, 0 hostile; any other kind has no
// store (every cell access throws std::out_of_range, the rest does nothing). Its path searches read it as
// an IAiInfluenceMap, which answers 0 outside the map.
class CAiInfluenceMapStrategic : public CAiInfluenceMap, public IAiInfluenceMap {
public:
    enum EKind : int32_t { KIND_HOSTILE = 0, KIND_FRIENDLY = 1 };

    explicit CAiInfluenceMapStrategic(int32_t kind);
    int32_t GetKind() const { return m_Kind; }

    // Spreads the count layers into the influence layers (the hostile map both of its pairs).
    virtual void Spread(float decay, uint32_t iterations);
    // Counts the entity at its current position, or at a given one (where it stood before a move).
    void AddEntity(const CGdEntityPositioned& entity);
    void RemoveEntity(const CGdEntityPositioned& entity);
    void RemoveEntityAt(const CGdEntityPositioned& entity, float x, float z);

    using CAiInfluenceMap::GetValue;
    uint16_t GetValue(int32_t x, int32_t y, uint32_t layer) const override;

private:
    int32_t m_Kind;
};
