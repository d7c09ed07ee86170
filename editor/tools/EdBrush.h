#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EdBrushRange.h"
#include "MatVector2.h"

class CDspSingleColorMaterial;
class CDspStdMesh;

// The footprint of the terrain tools around the cursor: a list of offsets in world units (x, z; a cell
// offset (i, j) is stored as (i × 1.4, j × 1.4)), and a soft rim of weighted cells around it (used while the
// range is active). Each shape rebuilds the list from its size. The brush
// settings panel owns one brush of each shape and hands the chosen one to the central view; the tools read
// it there. Owns its footprint box mesh and material. GUI thread only.
class CEdBrush {
public:
    enum EBrushType : int { eSquare = 0, eCircle = 1, eSpray = 2, eDiamond = 3 };
    // One cell in world units.
    static constexpr float kCellSize = 1.4f;

    explicit CEdBrush(std::string name);
    virtual ~CEdBrush();
    CEdBrush(const CEdBrush&) = delete;
    CEdBrush& operator=(const CEdBrush&) = delete;

    // Recomputes the offsets from the stored size.
    virtual void Rebuild() = 0;
    virtual const std::vector<CMatVector2>& GetOffsets() const { return m_Offsets; }
    // Writes the stored size (the circle stores one more than it was given).
    virtual void GetSize(uint16_t& size) const { size = m_Size; }
    // Stores the size, rebuilds, and with the range active recomputes the rim with `range` tiles.
    virtual void SetSize(uint16_t size, uint16_t range);
    virtual EBrushType GetType() const = 0;
    // The rim's weight function (CEdBrushRange::EFunction); rebuilds, and with the range active recomputes the
    // rim with its current range.
    void SetFunction(int32_t function);
    void ComputeRim(uint16_t range, const std::vector<CMatVector2>& offsets) { m_Rim.Compute(range, offsets); }
    // Replaces the list's contents by the rim cells, in order.
    void GetRimCells(std::vector<CEdBrushRange::STile>& cells) const { m_Rim.GetCells(cells); }
    const CEdBrushRange& GetRim() const { return m_Rim; }
    virtual const std::string& GetName() const { return m_Name; }
    // 24 × 24 pictures of the shape at the preset sizes 1, 3, 5 and 8 on a transparent background.
    virtual QImage GetIcon1() const { return DrawIcon(1); }
    virtual QImage GetIcon3() const { return DrawIcon(3); }
    virtual QImage GetIcon5() const { return DrawIcon(5); }
    virtual QImage GetIcon8() const { return DrawIcon(8); }

    // Draws one small box per offset on the terrain around (x, z) (world units), tinted by the colour.
    // Needs the central view; without it, or without a map, nothing is drawn.
    void DrawFootprint(float x, float z, const float colour[3]);
    static CMatVector2 CellToWorld(float x, float z) { return {x * kCellSize, z * kCellSize}; }

    // The box mesh and material of the footprint (made on first use: a brush may exist before the display).
    CDspStdMesh& GetBoxMesh();
    CDspSingleColorMaterial& GetBoxMaterial();
    // Vertex positions (x, y, z) and the 72 indices of the footprint box, in the mesh's order.
    static const float (&BoxVertices())[8][3];
    static const std::array<uint16_t, 72>& BoxIndices();

    // When set, SetSize also recomputes the rim. Public: the settings panel switches it around its calls.
    int32_t m_RangeActive = 0;

protected:
    // Paints the shape for a preset size into a 24 × 24 picture.
    virtual QImage DrawIcon(uint16_t size) const = 0;
    void AddCell(float i, float j) { m_Offsets.push_back(CellToWorld(i, j)); }
    bool HasOffset(const CMatVector2& p) const;

    std::vector<CMatVector2> m_Offsets;
    uint16_t m_Size = 1;

private:
    std::string m_Name;
    CEdBrushRange m_Rim;
    std::unique_ptr<CDspStdMesh> m_BoxMesh;
    std::unique_ptr<CDspSingleColorMaterial> m_BoxMaterial;
};

// W × W cells; odd sizes above 1 lie one cell to the positive side of the centre.
class CEdBrushSquare : public CEdBrush {
public:
    CEdBrushSquare();
    void Rebuild() override;
    EBrushType GetType() const override { return eSquare; }

protected:
    QImage DrawIcon(uint16_t size) const override;
};

// Rows that widen by two cells up to the middle and narrow again (a plus sign at size 3).
class CEdBrushDiamond : public CEdBrush {
public:
    CEdBrushDiamond();
    void Rebuild() override;
    EBrushType GetType() const override { return eDiamond; }

protected:
    QImage DrawIcon(uint16_t size) const override;
};

// The centre and rings 1 … size / 2 − 1 sampled every 3 degrees (coordinates truncated toward zero); stores
// size + 1.
class CEdBrushCircle : public CEdBrush {
public:
    CEdBrushCircle();
    void SetSize(uint16_t size, uint16_t range) override;
    void Rebuild() override;
    EBrushType GetType() const override { return eCircle; }

protected:
    QImage DrawIcon(uint16_t size) const override;
};

// W distinct random points over the square of ±W cells (not snapped to cells), drawn anew at every rebuild
// from the process's random function seeded with the time of the hour.
class CEdBrushSpray : public CEdBrush {
public:
    CEdBrushSpray();
    void Rebuild() override;
    EBrushType GetType() const override { return eSpray; }

protected:
    QImage DrawIcon(uint16_t size) const override;
};
