#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "DrwNode.h"

class CDspMesh;
class CGeoHeightField;

// A square decal that may move every frame. It owns no mesh: it draws one of 30 shared grid meshes (n = 1..15
// cells per side, both split parities), chosen from where its corners land on the terrain grid, and the heights
// under it travel to the vertex shader. The shared meshes live from the first construction of a derived node to
// the last destruction (dynamic and water decals alike). The height field is not owned and must outlive the node.
// GUI thread only.
class CTrnDecalDynamicBase : public CDrwNode {
public:
    // One vertex of a shared grid mesh: its column and row in the decal's grid, and which of the (n + 1)² heights
    // it takes (register k div 4, component k mod 4, k = row · (n + 1) + column).
    struct SDecalVertex {
        static constexpr std::uint32_t kFormat = 0x4000000;
        float column;
        float row;
        float heightRegister;
        float heightComponent;
    };
    static_assert(sizeof(SDecalVertex) == 16);

    static constexpr std::uint32_t kSharedMeshes = 30;
    static constexpr std::int32_t kMaxCells = 15;
    // Node flag: the next update refills the heights even when the decal has not moved.
    static constexpr std::uint32_t kRefreshPending = 0x10000;
    // Sizes the effect elements may set.
    static constexpr float kMinEffectSize = 0.01f;
    static constexpr float kMaxEffectSize = 17.0f;

    ~CTrnDecalDynamicBase() override;

    // The projection and the shared mesh for the current placement and size.
    void UpdateVolumes() override { UpdateProjection(); }
    // Inverse projection, grid origin and cell count (the previous ones kept), and the current shared mesh.
    void UpdateProjection();

    // Stores the edge length and runs UpdateVolumes.
    void SetSize(float size);
    // The effect element's "Size": clamped to 0.01 .. 17.0, then SetSize.
    void SetEffectSize(float value);
    float GetSize() const { return m_Size; }
    void SetFlipV(bool flip) { m_FlipV = flip; }
    bool GetFlipV() const { return m_FlipV; }
    void SetGridStep(std::int32_t step) { m_GridStep = step > 0 ? step : 1; }
    std::int32_t GetGridStep() const { return m_GridStep; }

    const CGeoHeightField* GetHeightField() const { return m_HeightField; }
    CDspMesh* GetCurrentMesh() const { return m_CurrentMesh; }
    // Row-vector inverse of the decal's projection: column 0 gives u, column 1 v of a world point.
    const std::array<float, 16>& GetInverseProjection() const { return m_Inverse; }
    std::uint64_t GetCreationStamp() const { return m_CreationStamp; }
    std::int32_t GetOriginX() const { return m_OriginX; }
    std::int32_t GetOriginZ() const { return m_OriginZ; }
    std::int32_t GetPreviousOriginX() const { return m_PreviousOriginX; }
    std::int32_t GetPreviousOriginZ() const { return m_PreviousOriginZ; }
    std::int32_t GetCells() const { return m_Cells; }
    std::int32_t GetPreviousCells() const { return m_PreviousCells; }

    // Shared mesh 2 · (n − 1) + p; null outside 0..29 or while no decal lives.
    static CDspMesh* GetSharedMesh(std::uint32_t index);
    // Live decals holding the shared meshes.
    static std::uint32_t GetSharedMeshUsers();
    // 2 · (n − 1) + ((x0 xor z0) and 1), n clamped to 1..15.
    static std::uint32_t SharedMeshIndex(std::int32_t cells, std::int32_t originX, std::int32_t originZ);

protected:
    CTrnDecalDynamicBase(const CGeoHeightField* heightField, float size, IDrwScene* scene,
                         std::unique_ptr<CDrwNodeLink> link);
    // Height field and size of other; flip, grid step and update state fresh; no link.
    CTrnDecalDynamicBase(const CTrnDecalDynamicBase& other, IDrwScene* scene);

    // Clears the given bits of the pass mask (the shadow passes a derived decal stays out of).
    void ClearPassBits(std::uint32_t bits) { SetPassMask(GetPassMask() & ~bits); }

    CDspMesh* m_CurrentMesh = nullptr;
    const CGeoHeightField* m_HeightField;
    std::array<float, 16> m_Inverse{};
    std::uint64_t m_CreationStamp = 0;
    float m_Size;
    std::int32_t m_OriginX = 3, m_OriginZ = 4;
    std::int32_t m_PreviousOriginX = 1, m_PreviousOriginZ = 2;
    std::int32_t m_Cells = 5, m_PreviousCells = 6;
    bool m_FlipV = false;
    std::int32_t m_GridStep = 1;

private:
    void Setup();
};
