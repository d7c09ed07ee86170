#pragma once

#include <cstdint>

struct CMatVector4;

// Engine codes of the render-state block. Only the low byte selects a translation; the high byte names the
// family. Colour spaces are EDspColorSpace (DspBaseMain.h).
enum EDspBlendFactor : std::uint32_t {
    DSP_BLEND_ZERO = 0x101,
    DSP_BLEND_ONE = 0x102,
    DSP_BLEND_SRCCOLOR = 0x103,
    DSP_BLEND_INVSRCCOLOR = 0x104,
    DSP_BLEND_SRCALPHA = 0x105,
    DSP_BLEND_INVSRCALPHA = 0x106,
    DSP_BLEND_DESTCOLOR = 0x107,
    DSP_BLEND_INVDESTCOLOR = 0x108,
    DSP_BLEND_DESTALPHA = 0x109,
    DSP_BLEND_INVDESTALPHA = 0x10A,
    DSP_BLEND_BLENDFACTOR = 0x10B,
    DSP_BLEND_INVBLENDFACTOR = 0x10C,
    DSP_BLEND_SRCALPHASAT = 0x10F,
};
enum EDspBlendOp : std::uint32_t {
    DSP_BLENDOP_KEEP = 0x201,  // apply leaves every blend state of the device alone
    DSP_BLENDOP_OFF = 0x202,   // alpha blending disabled
    DSP_BLENDOP_ADD = 0x203,
    DSP_BLENDOP_SUBTRACT = 0x204,
    DSP_BLENDOP_REVSUBTRACT = 0x205,
    DSP_BLENDOP_MIN = 0x206,
    DSP_BLENDOP_MAX = 0x207,
};
enum EDspCompareFunc : std::uint32_t {
    DSP_CMP_OFF = 0x401,  // test disabled
    DSP_CMP_NEVER = 0x402,
    DSP_CMP_ALWAYS = 0x403,
    DSP_CMP_EQUAL = 0x404,
    DSP_CMP_NOTEQUAL = 0x405,
    DSP_CMP_LESS = 0x406,
    DSP_CMP_GREATEREQUAL = 0x407,
    DSP_CMP_LESSEQUAL = 0x408,
    DSP_CMP_GREATER = 0x409,
};
enum EDspTextureAddress : std::uint32_t {
    DSP_TADDRESS_WRAP = 0x501,
    DSP_TADDRESS_CLAMP = 0x502,
    DSP_TADDRESS_BORDER = 0x503,
    DSP_TADDRESS_MIRROR = 0x504,
    DSP_TADDRESS_MIRRORONCE = 0x505,
};
enum EDspTextureFilter : std::uint32_t {
    DSP_TEXF_NONE = 0x601,
    DSP_TEXF_POINT = 0x602,
    DSP_TEXF_LINEAR = 0x603
};
enum EDspCullMode : std::uint32_t { DSP_CULL_NONE = 0x701, DSP_CULL_CW = 0x702, DSP_CULL_CCW = 0x703 };
// Low four bits: red 1, green 2, blue 4, alpha 8.
enum EDspColorWriteMask : std::uint32_t {
    DSP_COLORWRITE_NONE = 0x900,
    DSP_COLORWRITE_RED = 0x901,
    DSP_COLORWRITE_GREEN = 0x902,
    DSP_COLORWRITE_BLUE = 0x904,
    DSP_COLORWRITE_ALPHA = 0x908,
    DSP_COLORWRITE_ALL = 0x90F,
};
enum EDspFillMode : std::uint32_t {
    DSP_FILL_SOLID = 0xB01,
    DSP_FILL_WIREFRAME = 0xB02,
    DSP_FILL_POINT = 0xB03
};

// One sampler slot of the block (engine codes).
struct SDspSamplerSlot {
    std::int32_t texture = -1;  // texture-service handle, −1 = none
    std::uint32_t addressU = DSP_TADDRESS_WRAP, addressV = DSP_TADDRESS_WRAP, addressW = DSP_TADDRESS_WRAP;
    std::uint32_t minFilter = DSP_TEXF_POINT, magFilter = DSP_TEXF_POINT, mipFilter = DSP_TEXF_NONE;
    std::uint32_t maxAnisotropy = 0;
    float borderColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

// The engine's single cache of device state: materials, handlers and views write engine values here and the
// apply step of CDspRenderStateDX9 writes what changed to the device before every draw and clear. Fields are
// written directly; the writer then sets the group's changed flag, the slot's bit of the changed-sampler mask
// or widens a dirty constant range (the Set… helpers do this, and flag nothing when the value is unchanged).
// GUI thread only.
class CDspRenderState {
public:
    static constexpr std::uint32_t kSamplerSlots = 16;
    static constexpr std::uint32_t kConstantRegisters = 256;

    // Engine blend modes: rows of {operation, source, destination} that materials copy into group 1.
    enum EBlendMode : std::uint32_t {
        BLENDMODE_FIRST = 768,
        BLENDMODE_DISABLE = 770,
        BLENDMODE_ADD = 771,
        BLENDMODE_ADDSOFT = 773,
        BLENDMODE_SUBTRACT = 774,
        BLENDMODE_MULTIPLY = 776,
        BLENDMODE_BLEND = 779,
        BLENDMODE_MIN = 782,
        BLENDMODE_MAX = 783,
        BLENDMODE_LAST = 783,
    };
    struct SBlendModeRow {
        std::uint32_t operation, source, destination;
        const char* name;  // as material descriptions show it; empty for the unnamed rows
    };
    // The row of a mode 768 to 783; null outside.
    static const SBlendModeRow* GetBlendModeRow(std::uint32_t mode);

    CDspRenderState();
    virtual ~CDspRenderState();
    CDspRenderState(const CDspRenderState&) = delete;
    CDspRenderState& operator=(const CDspRenderState&) = delete;

    // Every field to its default, every changed flag and every bit of the changed-sampler mask set.
    void Reset();

    // Group 1, blending.
    bool separateAlphaBlend = false;
    std::uint32_t srcBlend = DSP_BLEND_ZERO, destBlend = DSP_BLEND_ZERO;
    std::uint32_t srcBlendAlpha = DSP_BLEND_ZERO, destBlendAlpha = DSP_BLEND_ZERO;
    std::uint32_t blendOp = DSP_BLENDOP_OFF, blendOpAlpha = DSP_BLENDOP_OFF;
    float blendColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::uint32_t colorWriteMask = DSP_COLORWRITE_ALL;
    std::uint32_t colorSpace = 0x801;
    bool blendChanged = true;

    // Group 2, tests and culling.
    std::uint32_t alphaFunc = DSP_CMP_OFF;
    float alphaRef = 0.0f;  // 0 to 1
    std::uint32_t depthFunc = DSP_CMP_LESSEQUAL;
    bool depthWrite = true;
    std::uint32_t cullMode = DSP_CULL_CCW;
    bool testChanged = true;

    // Shader constants: 256 float4 registers per stage; dirty ranges [start, end).
    float vertexConstants[kConstantRegisters][4] = {};
    float pixelConstants[kConstantRegisters][4] = {};
    std::uint32_t vertexDirtyStart = 0, vertexDirtyEnd = 0;
    std::uint32_t pixelDirtyStart = 0, pixelDirtyEnd = 0;

    // Samplers: bit i of the mask = slot i changed.
    std::uint32_t changedSamplers = 0xFFFF;
    SDspSamplerSlot samplers[kSamplerSlots];

    // Group 4, rasterisation.
    std::uint32_t lastPixel = 0;
    float depthBias = 0.0f;
    float slopeScaledDepthBias = 0.0f;
    std::uint32_t fillMode = DSP_FILL_SOLID;
    std::uint32_t pointSprites = 0;
    bool rasterChanged = true;

    // Group-1 operation and factors, separate alpha off; flags the group only when something differs.
    void SetBlend(std::uint32_t operation, std::uint32_t source, std::uint32_t destination);
    // Copies the mode's row into group 1 (separate alpha off). A row whose operation is "keep" and a mode
    // outside 768 to 783 leave the blend state alone.
    void ApplyBlendMode(std::uint32_t mode);
    void SetBlendColor(float r, float g, float b, float a);
    void SetColorWriteMask(std::uint32_t mask);
    void SetColorSpace(std::uint32_t space);
    void SetAlphaTest(std::uint32_t function, float reference);
    void SetDepthTest(std::uint32_t function, bool write);
    void SetCullMode(std::uint32_t mode);
    void SetDepthBias(float bias, float slopeScaledBias);
    void SetFillMode(std::uint32_t mode);
    void SetPointSprites(std::uint32_t on);
    // Texture handle of a sampler slot (slots ≥ 16 are ignored).
    void SetTexture(std::uint32_t slot, std::int32_t handle);
    void SetSamplerAddress(std::uint32_t slot, std::uint32_t u, std::uint32_t v, std::uint32_t w);
    void SetSamplerFilter(std::uint32_t slot, std::uint32_t minFilter, std::uint32_t magFilter,
                          std::uint32_t mipFilter, std::uint32_t maxAnisotropy);
    void SetSamplerBorderColor(std::uint32_t slot, const float rgba[4]);
    // Copies `count` float4 registers from `data` and widens the dirty range; registers past 255 are dropped.
    void SetVertexConstants(std::uint32_t first, const float* data, std::uint32_t count);
    void SetPixelConstants(std::uint32_t first, const float* data, std::uint32_t count);
    void MarkVertexConstantsDirty(std::uint32_t first, std::uint32_t count);
    void MarkPixelConstantsDirty(std::uint32_t first, std::uint32_t count);

    // Adapts group 1 and the draw's colour C and offset colour O to mode m and fade factor f (k alpha factor,
    // s brightness). → false for modes 782 and 783, whose callers draw differently, true otherwise.
    bool SetBlendMode(std::uint32_t mode, float fade, float alphaFactor, float brightness, CMatVector4& color,
                      CMatVector4& offset);

    // (r, g, b, a) → A8R8G8B8: each × 255 truncated toward zero, held to 0 to 255.
    static std::uint32_t ToColor(const float rgba[4]);
    static std::uint32_t ToColor(float r, float g, float b, float a);

private:
    // Sets group-1 fields from the listed values and flags the group only when one differs.
    void SetBlendFields(std::uint32_t operation, std::uint32_t source, std::uint32_t destination,
                        bool separate);
};

// The global current render state: the block the display created with its device; null without one.
CDspRenderState* DspGetRenderState();
