#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "BaseRegistration.h"
#include "GdWorldListener.h"

class CGdWorld;
class CGeoHeightField;
class CVisFileNode;
class IDrwScene;
struct CMatMatrix43;

// The editor's per-cell pins: one small mesh node per shown cell of the world, kept by cell. Not a draw
// node: the pins are roots of the scene, owned here. GUI thread only.
class CVisCellPins {
public:
    // (x, z) of a cell, ordered by x, then z.
    using SCellKey = std::pair<float, float>;
    using PinMap = std::map<SCellKey, std::unique_ptr<CVisFileNode>>;

    CVisCellPins(IDrwScene* scene, std::string meshName);
    ~CVisCellPins();

    // A new pin of the mesh at the transform (its own list entry and fog hiding off), replacing none.
    void Add(std::uint32_t x, std::uint32_t z, const CMatMatrix43& transform);
    // Null when the cell has none.
    CVisFileNode* Find(std::uint32_t x, std::uint32_t z) const;
    void Erase(std::uint32_t x, std::uint32_t z);
    // The pins of the cells x0 ≤ x < x1, z0 ≤ z < z1, one ordered walk per column.
    template <class F>
    void ForEachIn(std::uint32_t x0, std::uint32_t z0, std::uint32_t x1, std::uint32_t z1, const F& visit) {
        for (std::uint32_t x = x0; x < x1; ++x) {
            const float column = static_cast<float>(x);
            for (auto it = m_Pins.lower_bound({column, static_cast<float>(z0)});
                 it != m_Pins.end() && it->first.first == column && it->first.second < static_cast<float>(z1); ++it)
                visit(*it->second);
        }
    }
    void Clear();
    const PinMap& GetMap() const { return m_Pins; }
    const std::string& GetMeshName() const { return m_MeshName; }

private:
    std::string m_MeshName;
    PinMap m_Pins;
    IDrwScene* m_Scene;
};

// Pins on the terrain at the centres of the cells whose flag byte shares a bit with the mask; they follow
// the world's flag changes while shown. Visible from the start.
class CVisBlockBits : public CGdWorldListener {
public:
    // The world of the id administration; without one the overlay stays empty.
    CVisBlockBits(IDrwScene* scene, std::uint8_t mask, const std::string& meshName, const char* description);
    ~CVisBlockBits() override;
    CVisBlockBits(const CVisBlockBits&) = delete;
    CVisBlockBits& operator=(const CVisBlockBits&) = delete;

    // Hidden: no pins; shown: pins over the current flags. The same state changes nothing.
    void SetVisible(bool visible);
    bool IsVisible() const { return m_Visible != 0; }
    std::uint8_t GetMask() const { return m_Mask; }
    const CVisCellPins& GetPins() const { return m_Pins; }

    void OnWorldFlagsChanged(CGdWorld* world, std::uint32_t column, std::uint32_t row, std::uint32_t set,
                             std::uint8_t bits) override;

private:
    void Build();
    void AddPin(std::uint32_t x, std::uint32_t z);

    std::uint8_t m_Mask;
    CVisCellPins m_Pins;
    const CGeoHeightField* m_HeightField = nullptr;
    std::int32_t m_Visible = 1;
    CGdWorld* m_World;
    CBaseRegistration m_WorldListening;
};

// Cells blocked by hand (flag 0x4).
class CVisHandBlockBits : public CVisBlockBits {
public:
    static constexpr const char* kMesh = "base/gfx/objects/editor_dummy_blockbit.drs";
    explicit CVisHandBlockBits(IDrwScene* scene);
};

// Cells blocked for water (flag 0x8).
class CVisWaterBlockBits : public CVisBlockBits {
public:
    static constexpr const char* kMesh = "base/gfx/objects/editor_dummy_blockbit_blue.drs";
    explicit CVisWaterBlockBits(IDrwScene* scene);
};

// One pin per cell, 7 units above the flying height at the cell's corner. Hidden at the start and built
// only when shown (a pin per cell of the world); committed grid edits lift the pins of the edited cells
// and 10 cells around them.
class CVisAviaticHeightmapView : public CGdWorldListener {
public:
    static constexpr const char* kMesh = "base/gfx/objects/editor_dummy_heightfield.drs";
    static constexpr float kLift = 7.0f;
    static constexpr std::int32_t kRefreshMargin = 10;

    explicit CVisAviaticHeightmapView(IDrwScene* scene);
    ~CVisAviaticHeightmapView() override;
    CVisAviaticHeightmapView(const CVisAviaticHeightmapView&) = delete;
    CVisAviaticHeightmapView& operator=(const CVisAviaticHeightmapView&) = delete;

    void SetVisible(bool visible);
    bool IsVisible() const { return m_Visible != 0; }
    const CVisCellPins& GetPins() const { return m_Pins; }

    void OnGridChanged(CGdWorld* world, const SGdCellRect& rect, std::uint32_t typesChanged) override;

private:
    void Build();
    // The pin's height over the world point (x, z).
    float PinHeight(float x, float z) const;

    CVisCellPins m_Pins;
    std::int32_t m_Visible = 0;
    CGdWorld* m_World;
    CBaseRegistration m_WorldListening;
};
