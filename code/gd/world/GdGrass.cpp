/*
 * Builds, loads, saves, checksums and edits the grass of a map: three layer descriptions with a
 * density map each, and one stencil they share. The loading constructor reads the version byte,
 * then the stencil, then passes each layer to ReadLayer, which converts older forms and bounds
 * some of the values. Save writes the same sequence in the version 4 form, so reader and writer
 * have to change together. Crc feeds the look and the sizes into a checksum, which DebugDump
 * prints ahead of the single values.
 */
#include "GdGrass.h"

#include <stdexcept>
#include <string>

#include "BaseAssert.h"
#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdReadReplacements.h"

namespace {
// Conversions of records before version 4: heights stored 128 times larger, the wobble speed 2π times
// larger, colour variance and luminance factors as 1/256 steps.
constexpr float kHeightVarianceScale = 0.0078125f;
constexpr float kInverseTwoPi = 0.15915494f;
constexpr float kByteStep = 0.00390625f;

// The cell count is multiplied in 64 bits, so two large stored sizes cannot wrap round to a small
// count that no longer matches the map's dimensions.
void ReadDensityMap(CBaseStreamInput& in, CGdGrass::CDensityMap& map) {
    uint32_t u = 0, v = 0;
    in >> u >> v;
    std::vector<uint8_t> bytes;
    BaseReadArray(in, uint64_t(u) * v, bytes);
    map.Assign(u, v, std::move(bytes));
}
}  // namespace

// The density size is a whole-number division: a width of 130 gives 32 density cells, which cover
// 128 world cells and leave the last 2 columns without density.
CGdGrass::CGdGrass(uint32_t width, uint32_t height) : m_Stencil(width, height, true) {
    for (CDensityMap& map : m_DensityMaps) map = CDensityMap(width / 4, height / 4, 0);
}

CGdGrass::CGdGrass(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    // Checked before anything else is read, because ReadLayer chooses its fields by version and
    // treats whatever is not 4 as an older form.
    if (version < 1 || version > kVersion)
        throw std::runtime_error("CGdGrass::CGdGrass: mapfile: wrong version!");
    m_Stencil = CGdBitGrid(in);
    for (uint32_t i = 0; i < kLayerCount; ++i) ReadLayer(in, version, i);
}

// Each version branch must consume exactly the bytes that version stored; one field too many or
// too few shifts everything after it, including the density map and the following layers. Unit
// conversions wait until the whole layer is read, and the range checks come last so that they
// judge converted values.
void CGdGrass::ReadLayer(CBaseStreamInput& in, uint8_t version, uint32_t index) {
    SGrassLayer& layer = m_Layers[index];
    in >> layer.BladeTextureFilename >> layer.MaxGrassCount >> layer.Width >> layer.HeightScale >>
        layer.HeightVariance >> layer.WindWobbelRadius >> layer.WindWobbelSpeed;
    if (version >= 2) {
        in >> layer.WindLuminanceModulator;
    } else {
        // Version 1 has no such field; the explicit 0 replaces the 0.2 a default layer starts
        // with.
        layer.WindLuminanceModulator = 0.0f;
    }
    if (version == 4) {
        in >> layer.ColorVariance >> layer.LuminanceFactorMin >> layer.LuminanceFactorMax;
    } else {
        // Versions 1 to 3 hold three signed integers here. A variance of 64 becomes 64 / 256 =
        // 0.25; the two luminance values count downwards from 1, so 64 becomes 1 - 0.25 = 0.75 and
        // 0 becomes 1.
        int32_t a = 0, b = 0, c = 0;
        in >> a >> b >> c;
        layer.ColorVariance = float(double(a) * kByteStep);
        layer.LuminanceFactorMin = float(1.0 - double(b) * kByteStep);
        layer.LuminanceFactorMax = float(1.0 - double(c) * kByteStep);
    }
    // Versions 1 and 2 store no blade colour, so their layers keep the defaults of SGrassLayer.
    if (version >= 3) {
        in >> layer.BladeColor.x >> layer.BladeColor.y >> layer.BladeColor.z >> layer.BladeColorWeightUpper >>
            layer.BladeColorWeightLower;
    }
    ReadDensityMap(in, m_DensityMaps[index]);
    if (version == 4) {
        // A version 4 variance above 1 is taken as still being in the old unit: 19.2 becomes 0.15.
        // One of 200 becomes 1.5625, still too large, and falls to the range check below.
        if (layer.HeightVariance > 1.0f) {
            layer.HeightVariance = float(double(layer.HeightVariance) * kHeightVarianceScale);
        }
    } else {
        layer.HeightVariance = float(double(layer.HeightVariance) * kHeightVarianceScale);
        // The old speed is divided by 2π, so 3.14159 becomes about 0.5. Version 4 speeds are left
        // alone, since a second division would slow the wobble on each load.
        layer.WindWobbelSpeed = float(double(layer.WindWobbelSpeed) * kInverseTwoPi);
    }
    CGdReadReplacements replaced;
    if (layer.MaxGrassCount > kMaxGrassCount) {
        // The note is composed before the assignment so that it names the value as read. Unlike
        // the fields below, a count that is too high drops to the limit and not to the default:
        // 500 becomes 128, not 40.
        replaced.Note("MaxGrassCount: " + std::to_string(layer.MaxGrassCount) + ", now " +
                      std::to_string(kMaxGrassCount));
        layer.MaxGrassCount = kMaxGrassCount;
    }
    // The width is also how many cells each blade's foot asks the ground about: a wider one would scan the
    // whole field for every blade.
    replaced.KeepWithin("Width", layer.Width, 0.0f, kMaxWidth, SGrassLayer().Width);
    // The height tops every grass sector's box: below 0 the boxes stand upside down.
    replaced.KeepWithin("HeightScale", layer.HeightScale, 0.0f, kMaxHeightScale, SGrassLayer().HeightScale);
    // A variance still above 1 would be divided again by every later load of the version 4 a save writes.
    replaced.KeepWithin("HeightVariance", layer.HeightVariance, 0.0f, 1.0f, SGrassLayer().HeightVariance);
    replaced.Report(".\\GdGrass.cpp", __LINE__, "CGdGrass::CGdGrass", "impossible grass layer value",
                    "Layer: " + std::to_string(index));
}

// The record always takes the newest form, whatever version was loaded, because ReadLayer has
// already converted the values in memory. Each layer ends with its map's two sizes and then the
// bytes, the order ReadDensityMap expects.
void CGdGrass::Save(CBaseStreamOutput& out) const {
    out << kVersion;
    m_Stencil.Save(out);
    for (uint32_t i = 0; i < kLayerCount; ++i) {
        const SGrassLayer& layer = m_Layers[i];
        const CDensityMap& map = m_DensityMaps[i];
        out << layer.BladeTextureFilename << layer.MaxGrassCount << layer.Width << layer.HeightScale
            << layer.HeightVariance << layer.WindWobbelRadius << layer.WindWobbelSpeed
            << layer.WindLuminanceModulator << layer.ColorVariance << layer.LuminanceFactorMin
            << layer.LuminanceFactorMax << layer.BladeColor.x << layer.BladeColor.y << layer.BladeColor.z
            << layer.BladeColorWeightUpper << layer.BladeColorWeightLower << map.GetWidth()
            << map.GetHeight();
        BaseWriteArray(out, map.GetData());
    }
}

// The order here is its own and not that of Save: the colour comes first and the luminance maximum
// precedes the minimum. A field added to the layer has to be entered here separately if it is to
// count.
void CGdGrass::Crc(CBaseStreamOutput& checksum) const {
    for (uint32_t i = 0; i < kLayerCount; ++i) {
        const SGrassLayer& layer = m_Layers[i];
        checksum << layer.BladeColor.x << layer.BladeColor.y << layer.BladeColor.z << layer.HeightScale
                 << layer.HeightVariance << layer.Width << layer.WindWobbelRadius << layer.WindWobbelSpeed
                 << layer.WindLuminanceModulator << layer.ColorVariance << layer.LuminanceFactorMax
                 << layer.LuminanceFactorMin << layer.BladeTextureFilename << m_DensityMaps[i].GetWidth()
                 << m_DensityMaps[i].GetHeight() << layer.BladeColorWeightUpper
                 << layer.BladeColorWeightLower;
    }
    checksum << m_Stencil.GetWidth() << m_Stencil.GetHeight();
}

void CGdGrass::DebugDump(CBaseStreamTextOutput& out) const {
    // The checksum object serves as the output stream for Crc, so the printed number covers all
    // layers and sizes together, not one layer.
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CGdGrass #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    for (uint32_t i = 0; i < kLayerCount; ++i) {
        const SGrassLayer& layer = m_Layers[i];
        out << "GrasLayer: " << i << "\n";
        out << "HeightScale: " << layer.HeightScale << "\n";
        out << "HeightVariance: " << layer.HeightVariance << "\n";
        out << "Width: " << layer.Width << "\n";
        out << "WindWobbelRadius: " << layer.WindWobbelRadius << "\n";
        out << "WindWobbelSpeed: " << layer.WindWobbelSpeed << "\n";
        out << "WindLuminanceModulator: " << layer.WindLuminanceModulator << "\n";
        out << "ColorVariance: " << layer.ColorVariance << "\n";
        out << "LuminanceFactorMax: " << layer.LuminanceFactorMax << "\n";
        out << "LuminanceFactorMin: " << layer.LuminanceFactorMin << "\n";
        out << "BladeTextureFilename: " << layer.BladeTextureFilename << "\n";
        out << "Density ResolutionU: " << m_DensityMaps[i].GetWidth() << "\n";
        out << "Density ResolutionV: " << m_DensityMaps[i].GetHeight() << "\n";
        out << "BladeColorRed: " << layer.BladeColor.x << "\n";
        out << "BladeColorGreen: " << layer.BladeColor.y << "\n";
        out << "BladeColorBlue: " << layer.BladeColor.z << "\n";
        out << "BladeColorWeightUpper: " << layer.BladeColorWeightUpper << "\n";
        out << "BladeColorWeightLower: " << layer.BladeColorWeightLower << "\n";
    }
    out << "Stencil ResolutionU: " << m_Stencil.GetWidth() << "\n";
    out << "Stencil ResolutionV: " << m_Stencil.GetHeight() << "\n";
    out << "# \\CGdGrass #\n";
}

CGdGrass::CDensityMap& CGdGrass::GetDensityMap(uint32_t index) {
    if (index >= kLayerCount) {
        AssertFailed(".\\GdGrass.cpp", __LINE__, "CGdGrass::GetDensityMap");
        // Clamping after the report keeps the returned reference inside the array: index 7 yields
        // the map of layer 2.
        index = kLayerCount - 1;
    }
    return m_DensityMaps[index];
}

const CGdGrass::CDensityMap& CGdGrass::GetDensityMap(uint32_t index) const {
    // The cast only shares the check above; the other overload selects a reference and changes
    // nothing in the object.
    return const_cast<CGdGrass*>(this)->GetDensityMap(index);
}

// Coordinates are signed 64-bit so that Contains sees a negative one as it is; narrowed first, -1
// would turn into 4294967295. A wrong layer is ignored here, whereas GetDensityMap would redirect
// the write to layer 2.
void CGdGrass::SetDensity(uint32_t layer, int64_t u, int64_t v, uint8_t value) {
    if (layer >= kLayerCount) return;
    CDensityMap& map = m_DensityMaps[layer];
    if (map.Contains(u, v)) map.At(uint32_t(u), uint32_t(v)) = value;
}

// Takes world cells, not density cells: world cell (10, 7) has its own bit here but shares density
// cell (2, 1) with its neighbours.
void CGdGrass::SetStencilBit(int64_t x, int64_t y, bool set) {
    if (m_Stencil.Contains(x, y)) m_Stencil.Set(uint32_t(x), uint32_t(y), set);
}
