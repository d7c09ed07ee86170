/*
 * Gives callers and the device layer a common vocabulary: result codes, enumerations, flag bits
 * and small plain structs, with hardly any logic. Work flows through it in a fixed pattern: a
 * caller describes what it wants with formats, usage bits and rectangles, gets a Result back, and
 * tests it with Failed before touching filled structs such as LockedRect. The numbers are part of
 * the contract, because code casts between these enumerations and plain integers, so a value must
 * not be renumbered or reordered. Struct defaults are mostly zero or Unknown, which means "not
 * filled in yet".
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Values of the device layer. They carry Direct3D 9's numbers so that the engine's translation tables and the
// file formats that store them (DDS) read the same on both sides of the boundary.
namespace gpu {

// Result codes (HRESULT-shaped; negative means failure).
using Result = std::int32_t;
inline constexpr Result kOk = 0;
// The literal is above the largest signed 32-bit number, so it needs the cast; its set top bit is
// what makes the Result negative and therefore a failure. The other error codes are built the same
// way.
inline constexpr Result kErrFail = static_cast<Result>(0x80004005u);
inline constexpr Result kErrOutOfMemory = static_cast<Result>(0x8007000Eu);
inline constexpr Result kErrInvalidCall = static_cast<Result>(0x8876086Cu);
inline constexpr Result kErrNotAvailable = static_cast<Result>(0x8876086Au);
inline constexpr Result kErrDeviceLost = static_cast<Result>(0x88760868u);
inline constexpr Result kErrDeviceNotReset = static_cast<Result>(0x88760869u);
inline constexpr Result kErrOutOfVideoMemory = static_cast<Result>(0x8876017Cu);
inline constexpr Result kErrDriverInternal = static_cast<Result>(0x88760827u);
// Tests the sign alone: 0x8876086C becomes negative and fails, while 0 and positive codes pass.
// Code that needs exactly kOk has to compare with it.
inline bool Failed(Result r) { return r < 0; }
// Symbolic name of a result ("D3DERR_DEVICELOST"); "Unknown" for a value not listed above.
const char* ResultName(Result r);

// Puts the first character in the lowest byte, so the value written in little-endian order spells
// the code: 'D', 'X', 'T', '1' gives 0x31545844. Going through unsigned char keeps a negative char
// from spreading its sign bits over the higher bytes.
constexpr std::uint32_t MakeFourCC(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24);
}

// Integer formats name their channels from the highest bits down, so A8R8G8B8 lies in
// little-endian memory as B, G, R, A. The numbering has gaps, and the DXT values are
// four-character codes far above the rest, so a Format cannot serve as an index into a small
// table.
enum class Format : std::uint32_t {
    Unknown = 0,
    R8G8B8 = 20, A8R8G8B8 = 21, X8R8G8B8 = 22, R5G6B5 = 23, X1R5G5B5 = 24, A1R5G5B5 = 25, A4R4G4B4 = 26,
    A8 = 28, X4R4G4B4 = 30, A2B10G10R10 = 31, A8B8G8R8 = 32, X8B8G8R8 = 33, G16R16 = 34, A2R10G10B10 = 35,
    A16B16G16R16 = 36, P8 = 41, L8 = 50, A8L8 = 51, A4L4 = 52, V8U8 = 60, L6V5U5 = 61, X8L8V8U8 = 62,
    D32 = 71, D24S8 = 75, D24X8 = 77, D24X4S4 = 79, D16 = 80, L16 = 81,
    Index16 = 101, Index32 = 102,
    R16F = 111, G16R16F = 112, A16B16G16R16F = 113, R32F = 114, G32R32F = 115, A32B32G32R32F = 116,
    DXT1 = MakeFourCC('D', 'X', 'T', '1'), DXT2 = MakeFourCC('D', 'X', 'T', '2'),
    DXT3 = MakeFourCC('D', 'X', 'T', '3'), DXT4 = MakeFourCC('D', 'X', 'T', '4'),
    DXT5 = MakeFourCC('D', 'X', 'T', '5'),
};

// Usage bits.
inline constexpr std::uint32_t kUsageRenderTarget = 0x1;
inline constexpr std::uint32_t kUsageDepthStencil = 0x2;
inline constexpr std::uint32_t kUsageWriteOnly = 0x8;
inline constexpr std::uint32_t kUsageDynamic = 0x200;
inline constexpr std::uint32_t kUsageAutoGenMipMap = 0x400;
inline constexpr std::uint32_t kUsageQuerySrgbRead = 0x10000;
inline constexpr std::uint32_t kUsageQuerySrgbWrite = 0x40000;

enum class Pool : std::uint32_t { Default = 0, Managed = 1, SystemMem = 2, Scratch = 3 };
enum class ResourceType : std::uint32_t { Surface = 1, Volume = 2, Texture = 3, VolumeTexture = 4, CubeTexture = 5,
                                          VertexBuffer = 6, IndexBuffer = 7 };
enum class PrimitiveType : std::uint32_t { PointList = 1, LineList = 2, LineStrip = 3, TriangleList = 4,
                                           TriangleStrip = 5, TriangleFan = 6 };
// The values run from 0 to 5 without gaps, and WithLockedLevel casts its face index straight to
// this type. Changing the order would put pictures on the wrong sides of a cube.
enum class CubeFace : std::uint32_t { PositiveX = 0, NegativeX, PositiveY, NegativeY, PositiveZ, NegativeZ };
enum class TextureFilter : std::uint32_t { None = 0, Point = 1, Linear = 2, Anisotropic = 3 };
enum class ImageFileFormat : std::uint32_t { Bmp = 0, Jpg = 1, Tga = 2, Png = 3, Dds = 4, Ppm = 5, Dib = 6,
                                             Hdr = 7, Pfm = 8 };

// Lock flags.
inline constexpr std::uint32_t kLockReadOnly = 0x10;
inline constexpr std::uint32_t kLockDiscard = 0x2000;
inline constexpr std::uint32_t kLockNoOverwrite = 0x1000;

// Clear flags.
inline constexpr std::uint32_t kClearTarget = 1;
inline constexpr std::uint32_t kClearZBuffer = 2;
inline constexpr std::uint32_t kClearStencil = 4;

enum class RenderState : std::uint32_t {
    ZEnable = 7, FillMode = 8, ZWriteEnable = 14, AlphaTestEnable = 15, LastPixel = 16, SrcBlend = 19,
    DestBlend = 20, CullMode = 22, ZFunc = 23, AlphaRef = 24, AlphaFunc = 25, AlphaBlendEnable = 27,
    FogEnable = 28, StencilEnable = 52,
    StencilFail = 53, StencilZFail = 54, StencilPass = 55, StencilFunc = 56, StencilRef = 57, StencilMask = 58,
    StencilWriteMask = 59, ClipPlaneEnable = 152, PointSize = 154, PointSpriteEnable = 156,
    ColorWriteEnable = 168, BlendOp = 171, ScissorTestEnable = 174, SlopeScaleDepthBias = 175,
    BlendFactor = 193, SrgbWriteEnable = 194, DepthBias = 195, SeparateAlphaBlendEnable = 206,
    SrcBlendAlpha = 207, DestBlendAlpha = 208, BlendOpAlpha = 209,
};
// One more than the highest state, BlendOpAlpha at 209, so an array of this size can be indexed by
// the raw value. It has to grow with a state numbered above that.
inline constexpr std::uint32_t kRenderStateCount = 210;

// The first value is written out and the others follow by position, which makes InvSrcAlpha 6;
// inserting a name in the middle would shift those after it. Counting from 1 also means that a
// zeroed state word is not a valid blend factor.
enum class Blend : std::uint32_t { Zero = 1, One, SrcColor, InvSrcColor, SrcAlpha, InvSrcAlpha, DestAlpha,
                                   InvDestAlpha, DestColor, InvDestColor, SrcAlphaSat, BothSrcAlpha,
                                   BothInvSrcAlpha, BlendFactor, InvBlendFactor };
enum class BlendOp : std::uint32_t { Add = 1, Subtract, RevSubtract, Min, Max };
enum class Cmp : std::uint32_t { Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class Cull : std::uint32_t { None = 1, Cw = 2, Ccw = 3 };
enum class Fill : std::uint32_t { Point = 1, Wireframe = 2, Solid = 3 };
enum class StencilOp : std::uint32_t { Keep = 1, Zero, Replace, IncrSat, DecrSat, Invert, Incr, Decr };

enum class SamplerState : std::uint32_t {
    AddressU = 1, AddressV = 2, AddressW = 3, BorderColor = 4, MagFilter = 5, MinFilter = 6, MipFilter = 7,
    MipMapLodBias = 8, MaxMipLevel = 9, MaxAnisotropy = 10, SrgbTexture = 11,
};
// The states listed above end at 11, so an array of 14 holds them when indexed by raw value, with
// slots to spare.
inline constexpr std::uint32_t kSamplerStateCount = 14;
enum class TextureAddress : std::uint32_t { Wrap = 1, Mirror, Clamp, Border, MirrorOnce };
inline constexpr std::uint32_t kMaxSamplers = 16;
inline constexpr std::uint32_t kTextureStageStateCount = 33;
inline constexpr std::uint32_t kMaxStreams = 4;
inline constexpr std::uint32_t kMaxRenderTargets = 4;
inline constexpr std::uint32_t kShaderConstantCount = 256;  // float4 registers per stage

// Right and bottom are exclusive, so the width is right - left. A default Rect is empty and does
// not pass ValidRect.
struct Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Rect&) const = default;
};

// True when the rectangle is not empty and lies inside a width × height image.
inline bool ValidRect(const Rect& r, std::uint32_t width, std::uint32_t height) {
    // The strict comparisons refuse empty and inverted rectangles, so right - left is positive
    // afterwards and can be cast to unsigned. In a 64 × 32 image {0, 0, 64, 32} passes and {0, 0,
    // 65, 32} does not.
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           r.right <= static_cast<std::int32_t>(width) && r.bottom <= static_cast<std::int32_t>(height);
}

// Where Present shows a back buffer of backWidth × backHeight in a window whose client area is clientWidth ×
// clientHeight: whole and centred, at its own size where the client area holds it, else scaled down to fit it with
// its aspect kept (never scaled up). The whole back buffer's rectangle when either size is 0.
Rect PresentRect(std::uint32_t backWidth, std::uint32_t backHeight, std::uint32_t clientWidth,
                 std::uint32_t clientHeight);

// The default covers the full depth range but no pixels, so width and height have to be set.
struct Viewport {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
    bool operator==(const Viewport&) const = default;
};

struct DisplayMode {
    std::uint32_t width = 0, height = 0, refreshRate = 0;
    Format format = Format::Unknown;
    bool operator==(const DisplayMode&) const = default;
};

struct AdapterIdentifier {
    std::string driver, description, deviceName;
    std::uint64_t driverVersion = 0;
    std::uint32_t vendorId = 0, deviceId = 0, subSysId = 0, revision = 0;
};

struct Caps {
    // Shader model 3.0 reads 0xFFFE0300 here and 0xFFFF0300 in the pixel field; compare a version
    // with values of its own kind, since the high halves differ.
    std::uint32_t vertexShaderVersion = 0;  // 0xFFFE0000 | major << 8 | minor
    std::uint32_t pixelShaderVersion = 0;   // 0xFFFF0000 | major << 8 | minor
    std::uint32_t maxTextureBlendStages = 0;
    std::uint32_t maxSimultaneousTextures = 0;
    std::uint32_t maxTextureWidth = 0, maxTextureHeight = 0;
    std::uint32_t maxAnisotropy = 0;
    std::uint32_t numSimultaneousRTs = 0;
};

enum class SwapEffect : std::uint32_t { Discard = 1, Flip = 2, Copy = 3 };
inline constexpr std::uint32_t kPresentIntervalImmediate = 0x80000000u;

// The window the device presents to; only the device layer interprets it (the context provider).
class IDspContextProvider;

struct PresentParameters {
    std::uint32_t backBufferWidth = 0, backBufferHeight = 0;
    Format backBufferFormat = Format::Unknown;
    std::uint32_t backBufferCount = 1;
    std::uint32_t multiSampleType = 0, multiSampleQuality = 0;
    SwapEffect swapEffect = SwapEffect::Discard;
    // A plain pointer: copying the struct copies the pointer, and nothing here deletes the
    // provider.
    IDspContextProvider* deviceWindow = nullptr;
    bool windowed = true;
    bool enableAutoDepthStencil = false;
    Format autoDepthStencilFormat = Format::Unknown;
    std::uint32_t flags = 0;
    std::uint32_t fullScreenRefreshRate = 0;
    std::uint32_t presentationInterval = kPresentIntervalImmediate;
};

// Device creation flags.
inline constexpr std::uint32_t kCreateHardwareVertexProcessing = 0x40;
inline constexpr std::uint32_t kCreatePureDevice = 0x10;

struct SurfaceDesc {
    Format format = Format::Unknown;
    ResourceType type = ResourceType::Surface;
    std::uint32_t usage = 0;
    Pool pool = Pool::Default;
    std::uint32_t width = 0, height = 0;
};

// `pitch` is the distance in bytes from one row to the next, or between rows of 4 × 4 blocks in
// compressed formats. It can exceed the bytes a row uses, so step by it and not by the width.
struct LockedRect {
    std::int32_t pitch = 0;
    void* bits = nullptr;
};

// Row y of slice z starts at z * slicePitch + y * rowPitch bytes from `bits`.
struct LockedBox {
    std::int32_t rowPitch = 0, slicePitch = 0;
    void* bits = nullptr;
};

// The braces zero the entries, so a default ramp maps each input to 0. An identity ramp would hold
// i * 257 at index i, reaching 65535 at 255.
struct GammaRamp {
    std::array<std::uint16_t, 256> red{}, green{}, blue{};
};

// Vertex declarations.
enum class DeclType : std::uint8_t { Float1 = 0, Float2, Float3, Float4, D3DColor, UByte4, Short2, Short4, UByte4N,
                                     Short2N, Short4N, UShort2N, UShort4N, UDec3, Dec3N, Float16_2, Float16_4,
                                     Unused };
enum class DeclUsage : std::uint8_t { Position = 0, BlendWeight, BlendIndices, Normal, PSize, TexCoord, Tangent,
                                      Binormal, TessFactor, PositionT, Color, Fog, Depth, Sample };
struct VertexElement {
    std::uint16_t stream = 0;
    std::uint16_t offset = 0;
    DeclType type = DeclType::Float3;
    std::uint8_t method = 0;
    DeclUsage usage = DeclUsage::Position;
    std::uint8_t usageIndex = 0;
    bool operator==(const VertexElement&) const = default;
};
// The name a vertex program gives the input of a semantic: "iPosition0", "iTexCoord3", "iColor1" …
std::string VertexInputName(DeclUsage usage, std::uint8_t usageIndex);

}  // namespace gpu
