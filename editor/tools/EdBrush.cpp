/*
 * Turns a brush shape and size into a list of ground offsets and draws that list as small boxes on
 * the terrain. Each shape fills m_Offsets in its own Rebuild; the base class calls it whenever
 * size or function changes and then, if the range is active, computes the rim from the fresh
 * offsets. Drawing only reads the list, so it shows the state of the last rebuild. The box mesh
 * and its material are created on first use and kept by the brush.
 */
#include "EdBrush.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <cstdlib>

#include "DspMesh.h"
#include "DspStdMaterials.h"
#include "EdGameWidget.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "MatMatrix43.h"
#include "ResRand.h"

namespace {

// Vertices 0 to 3 lie on the negative z side, and vertex i + 4 is the same corner on the positive
// z side. The bounds set in GetBoxMesh repeat these extents and must change with them.
constexpr float kBoxVertices[8][3] = {{-0.15f, 0.075f, -0.15f}, {-0.15f, -0.075f, -0.15f}, {0.15f, -0.075f, -0.15f},
                                      {0.15f, 0.075f, -0.15f},  {-0.15f, 0.075f, 0.15f},   {-0.15f, -0.075f, 0.15f},
                                      {0.15f, -0.075f, 0.15f},  {0.15f, 0.075f, 0.15f}};

// Two triangles for each of the six faces.
constexpr uint16_t kBoxTriangles[12][3] = {{0, 1, 2}, {0, 2, 3}, {3, 2, 6}, {3, 6, 7}, {7, 6, 5}, {7, 5, 4},
                                           {4, 5, 1}, {4, 1, 0}, {4, 0, 3}, {4, 3, 7}, {1, 5, 6}, {1, 6, 2}};

// Both windings: the box is seen from inside and outside.
constexpr auto MakeBoxIndices() {
    // 12 triangles of 3 indices, stored twice. The second half reverses each triangle: {0, 1, 2}
    // at the start comes back as 2, 1, 0 at index 36.
    std::array<uint16_t, 72> indices{};
    for (int t = 0; t < 12; ++t)
        for (int k = 0; k < 3; ++k) {
            indices[size_t(t * 3 + k)] = kBoxTriangles[t][k];
            indices[size_t(36 + t * 3 + k)] = kBoxTriangles[t][2 - k];
        }
    return indices;
}
constexpr std::array<uint16_t, 72> kBoxIndexArray = MakeBoxIndices();

// Start of the rows and columns of square and diamond: one cell to the positive side for odd sizes.
int32_t StartCell(uint16_t size) { return size > 1 ? 1 - int32_t(size / 2) : 0; }

// 0 … 32767, as the process's random numbers come.
float UnitRandom() { return float(ResRand() % 32768) / 32767.0f; }

QImage EmptyIcon() {
    QImage image(24, 24, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it has to be cleared before the shape is drawn.
    image.fill(Qt::transparent);
    return image;
}

// Pixels per cell of a preset size: the largest preset keeps a transparent border.
int IconCell(uint16_t size) { return size > 6 ? 2 : 3; }

// One cell of a preset size in the icon, the shape centred.
void FillCell(QImage& image, int cx, int cy, int cell, uint16_t size) {
    // Size 5 with 3 pixels per cell starts at (24 - 15) / 2 = 4. Sizes too large for the icon give
    // a negative origin, and the range test below then clips them.
    const int origin = (24 - int(size) * cell) / 2;
    for (int y = 0; y < cell; ++y)
        for (int x = 0; x < cell; ++x) {
            const int px = origin + cx * cell + x, py = origin + cy * cell + y;
            if (px >= 0 && px < 24 && py >= 0 && py < 24) image.setPixel(px, py, qRgba(0, 0, 0, 255));
        }
}

}  // namespace

const float (&CEdBrush::BoxVertices())[8][3] { return kBoxVertices; }

const std::array<uint16_t, 72>& CEdBrush::BoxIndices() { return kBoxIndexArray; }

// Leaves the offsets empty: a virtual Rebuild called from here would not reach the derived shape.
// The shape constructors therefore set size 1 and rebuild themselves.
CEdBrush::CEdBrush(std::string name) : m_Name(std::move(name)) {}

CEdBrush::~CEdBrush() = default;

void CEdBrush::SetSize(uint16_t size, uint16_t range) {
    m_Size = size;
    // Has to come between the new size, which it reads, and ComputeRim, which takes the offsets it
    // produces. While the range is inactive, the range argument is not used.
    Rebuild();
    if (m_RangeActive) ComputeRim(range, m_Offsets);
}

void CEdBrush::SetFunction(int32_t function) {
    m_Rim.SetFunction(function);
    Rebuild();
    // The size is unchanged here, so the rim is computed again with the range it already has.
    if (m_RangeActive) ComputeRim(m_Rim.GetRange(), m_Offsets);
}

// A linear search; circle and spray use it to keep their offsets free of duplicates.
bool CEdBrush::HasOffset(const CMatVector2& p) const {
    return std::find(m_Offsets.begin(), m_Offsets.end(), p) != m_Offsets.end();
}

CDspStdMesh& CEdBrush::GetBoxMesh() {
    if (m_BoxMesh) return *m_BoxMesh;
    // Written straight into the locked vertex buffer, so the order and number of these floats must
    // match the mesh's vertex layout.
    struct SVertex {
        float x, y, z, nx, ny, nz, u, v;
    };
    m_BoxMesh = std::make_unique<CDspStdMesh>(8, 72, 0);
    void* data = nullptr;
    if (m_BoxMesh->LockVertices(data) && data) {
        auto* out = static_cast<SVertex*>(data);
        for (int i = 0; i < 8; ++i) {
            // Normals point outward horizontally.
            float nx = kBoxVertices[i][0] < 0 ? -0.5f : 0.5f, nz = kBoxVertices[i][2] < 0 ? -0.5f : 0.5f;
            // The components are ±0.5, so the length is 0.7071 and each normal component ends up
            // as ±0.7071.
            const float length = std::sqrt(nx * nx + nz * nz);
            if (length > 1.1920929e-7f) {
                nx /= length;
                nz /= length;
            }
            out[i] = {kBoxVertices[i][0], kBoxVertices[i][1], kBoxVertices[i][2], nx, 0.0f, nz, 0.0f, 0.0f};
        }
        m_BoxMesh->UnlockVertices();
    }
    uint16_t* indices = nullptr;
    if (m_BoxMesh->LockIndices(indices) && indices) {
        std::copy(kBoxIndexArray.begin(), kBoxIndexArray.end(), indices);
        m_BoxMesh->UnlockIndices();
    }
    CGeoAABox box(-0.15f, -0.075f, -0.15f, 0.15f, 0.075f, 0.15f);
    m_BoxMesh->SetBox(box);
    return *m_BoxMesh;
}

CDspSingleColorMaterial& CEdBrush::GetBoxMaterial() {
    if (!m_BoxMaterial) {
        // Only a starting colour; DrawFootprint overwrites the components before it draws.
        const float grey[3] = {0.9f, 0.9f, 0.9f};
        m_BoxMaterial = std::make_unique<CDspSingleColorMaterial>(grey, 1.0f, 0);
    }
    return *m_BoxMaterial;
}

void CEdBrush::DrawFootprint(float x, float z, const float colour[3]) {
    CEdGameWidget* widget = CEdGameWidget::GetInstance();
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    if (!widget || !world) return;
    CDspSingleColorMaterial& material = GetBoxMaterial();
    // The material is shared by successive draws of this brush, so its colours are set anew each
    // time.
    for (int i = 0; i < 3; ++i) {
        material.diffuse[i] = 0.7f * colour[i];
        material.specular[i] = 0.3f * colour[i];
        material.third[i] = 0.0f;
    }
    std::vector<CMatMatrix43> transforms;
    transforms.reserve(m_Offsets.size());
    for (const CMatVector2& offset : m_Offsets) {
        // Offsets are two-dimensional, and their y is the world's z. Each box takes the terrain
        // height at its own position, so the footprint follows the ground.
        const float px = x + offset.x, pz = z + offset.y;
        CMatMatrix43 at;
        at.t = CMatVector3(px, world->GetHeight(px, pz), pz);
        transforms.push_back(at);
    }
    widget->DrawMeshes(GetBoxMesh(), &material, transforms);
}

// --- square ---

CEdBrushSquare::CEdBrushSquare() : CEdBrush("Square") {
    m_Size = 1;
    Rebuild();
}

void CEdBrushSquare::Rebuild() {
    m_Offsets.clear();
    // Size 3 starts at 0 and covers cells 0 … 2; size 4 starts at -1 and covers -1 … 2.
    const int32_t start = StartCell(m_Size);
    for (int32_t i = 0; i < m_Size; ++i)
        for (int32_t j = 0; j < m_Size; ++j) AddCell(float(start + i), float(start + j));
}

QImage CEdBrushSquare::DrawIcon(uint16_t size) const {
    QImage image = EmptyIcon();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) FillCell(image, x, y, IconCell(size), size);
    return image;
}

// --- diamond ---

CEdBrushDiamond::CEdBrushDiamond() : CEdBrush("Diamond") {
    m_Size = 1;
    Rebuild();
}

void CEdBrushDiamond::Rebuild() {
    m_Offsets.clear();
    const int32_t w = m_Size;
    const int32_t start = StartCell(m_Size);
    // n counts the cells left out at both ends of a row. It starts one too high because the loop
    // changes it before use. Size 5 goes through n = 2, 1, 0, 1, 2, giving rows of 1, 3, 5, 3 and
    // 1 cells; size 4 gives 2, 4, 2 and an empty last row.
    int32_t n = (w % 2 ? w / 2 : w / 2 - 1) + 1;
    bool widest = false;
    for (int32_t i = 0; i < w; ++i) {
        n += widest ? 1 : -1;
        if (n == 0) widest = true;
        for (int32_t j = n; j < w - n; ++j) AddCell(float(start + i), float(start + j));
    }
}

QImage CEdBrushDiamond::DrawIcon(uint16_t size) const {
    QImage image = EmptyIcon();
    const int32_t origin = StartCell(size);
    // A temporary brush is built for the requested size, so the offsets of this one stay
    // untouched.
    CEdBrushDiamond shape;
    shape.m_Size = size;
    shape.Rebuild();
    // The offsets are divided by the cell size and shifted by the start cell, because FillCell
    // counts cells from 0.
    for (const CMatVector2& p : shape.GetOffsets())
        FillCell(image, int(std::lround(p.x / kCellSize)) - origin, int(std::lround(p.y / kCellSize)) - origin,
                 IconCell(size), size);
    return image;
}

// --- circle ---

CEdBrushCircle::CEdBrushCircle() : CEdBrush("Circle") {
    m_Size = 1;
    Rebuild();
}

// The extra 1 makes the halving in Rebuild round up: size 5 is stored as 6 and gives 3 rings, size
// 1 is stored as 2 and gives only the centre.
void CEdBrushCircle::SetSize(uint16_t size, uint16_t range) { CEdBrush::SetSize(uint16_t(size + 1), range); }

void CEdBrushCircle::Rebuild() {
    m_Offsets.clear();
    AddCell(0.0f, 0.0f);
    // The centre cell counts as the first ring, so the loop adds rings 1 to rings - 1.
    const int32_t rings = m_Size / 2;
    if (rings <= 1) return;
    for (int32_t r = 1; r < rings; ++r)
        for (int32_t degrees = 0; degrees < 360; degrees += 3) {
            const float angle = float(degrees) * 0.017453292f;
            // Truncation toward zero pulls the ring in except where cos or sin is exactly ±1.
            const CMatVector2 cell = CellToWorld(float(int32_t(float(r) * std::cos(angle))),
                                                 float(int32_t(float(r) * std::sin(angle))));
            // Each ring is sampled at 120 angles, and many of them truncate to the same cell. On
            // ring 2, for example, 45 degrees gives 1.41 on both axes and so cell (1, 1).
            if (!HasOffset(cell)) m_Offsets.push_back(cell);
        }
}

QImage CEdBrushCircle::DrawIcon(uint16_t size) const {
    QImage image = EmptyIcon();
    // A disc of 1.5 pixels per size unit, its edge fading through grey.
    const float radius = std::max(1.5f, 1.5f * float(size));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            // Measured from the pixel's centre to the middle of the icon.
            const float dx = float(x) + 0.5f - 12.0f, dy = float(y) + 0.5f - 12.0f;
            const float inside = radius - std::sqrt(dx * dx + dy * dy);
            if (inside <= -1.0f) continue;
            if (inside >= 1.0f) {
                image.setPixel(x, y, qRgba(0, 0, 0, 255));
            } else {
                // The grey rises across the two-pixel edge: 64 just short of inside = 1, 128 on
                // the radius and close to 192 at the outer limit.
                const int grey = int(128.0f * (1.0f - inside) * 0.5f + 64.0f);
                image.setPixel(x, y, qRgba(grey, grey, grey, 255));
            }
        }
    return image;
}

// --- spray ---

CEdBrushSpray::CEdBrushSpray() : CEdBrush("Spray") {
    m_Size = 1;
    Rebuild();
}

void CEdBrushSpray::Rebuild() {
    m_Offsets.clear();
    // The seed changes once a second, so rebuilds within the same second start from the same seed.
    std::srand(unsigned(std::time(nullptr) % 3600));
    // Points spread over -w … w cells on both axes, so size 4 scatters 4 points over -4 … 4.
    // Duplicates use up a draw without adding a point; size 8 gives up after 8000 draws, possibly
    // with fewer points.
    const float w = float(m_Size);
    // A random function that keeps repeating itself must not hang the editor.
    for (uint32_t draws = 0; m_Offsets.size() < m_Size && draws < 1000u * m_Size; ++draws) {
        // Separate statements fix the order of the two draws; inside one call's argument list the
        // order would be unspecified.
        const float t1 = UnitRandom();
        const float t2 = UnitRandom();
        const CMatVector2 point = CellToWorld(-w + 2.0f * w * t2, -w + 2.0f * w * t1);
        if (!HasOffset(point)) m_Offsets.push_back(point);
    }
}

QImage CEdBrushSpray::DrawIcon(uint16_t size) const {
    QImage image = EmptyIcon();
    // A fixed scatter, so the icons stay the same from run to run.
    static constexpr int kDots[8][2] = {{11, 11}, {5, 7}, {17, 15}, {8, 18}, {18, 5}, {3, 14}, {14, 21}, {20, 10}};
    // One dot of 2 by 2 pixels for each size unit, up to the 8 in the table; larger sizes look the
    // same as 8.
    for (int i = 0; i < size && i < 8; ++i)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) image.setPixel(kDots[i][0] + x, kDots[i][1] + y, qRgba(0, 0, 0, 255));
    return image;
}
