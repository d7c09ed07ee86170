/*
 * Creates textures, buffers and shaders, and turns the recorded Direct3D-style state into GL state
 * when a draw is made. A draw call validates its arguments, then PrepareDraw binds the targets and
 * applies render states, program, textures and constants before GL is asked to draw. Dirty flags
 * shared with the base and with the copy and clear code decide which parts are sent again. Linked
 * programs and sampler objects are cached, so their cost falls on the first use of a combination.
 * The helpers at the top map state values to GL enums and fall back to a default for values they
 * do not list.
 */
#include <GL/glcorearb.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DspContextProvider.h"
#include "DspDeviceGL.h"
#include "DspGlObjects.h"

#ifndef GL_TEXTURE_SRGB_DECODE_EXT
// Extension tokens that a core GL header may lack. The guards keep the header's own definitions
// when it has them.
#define GL_TEXTURE_SRGB_DECODE_EXT 0x8A48
#define GL_DECODE_EXT 0x8A49
#define GL_SKIP_DECODE_EXT 0x8A4A
#endif
#ifndef GL_TEXTURE_MAX_ANISOTROPY
#define GL_TEXTURE_MAX_ANISOTROPY 0x84FE
#endif

// Resources, states, shaders and draws of the GL device.
namespace gpu {

namespace {

// Some states are floats stored as their 32-bit pattern, so the bits are copied, not converted:
// 0x3F800000 gives 1.0. memcpy does this without breaking the aliasing rules.
float AsFloat(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The default covers the "always" comparison as well as values outside the enum, so an odd value
// lets everything pass.
GLenum GlCompare(std::uint32_t cmp) {
    switch (static_cast<Cmp>(cmp)) {
    case Cmp::Never: return GL_NEVER;
    case Cmp::Less: return GL_LESS;
    case Cmp::Equal: return GL_EQUAL;
    case Cmp::LessEqual: return GL_LEQUAL;
    case Cmp::Greater: return GL_GREATER;
    case Cmp::NotEqual: return GL_NOTEQUAL;
    case Cmp::GreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// Maps one factor alone. The two "both" factors give their source half here, and BlendPair
// supplies the destination half. Unlisted values become GL_ONE.
GLenum GlBlend(std::uint32_t blend) {
    switch (static_cast<Blend>(blend)) {
    case Blend::Zero: return GL_ZERO;
    case Blend::One: return GL_ONE;
    case Blend::SrcColor: return GL_SRC_COLOR;
    case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha: case Blend::BothSrcAlpha: return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha: case Blend::BothInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha: return GL_DST_ALPHA;
    case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case Blend::DestColor: return GL_DST_COLOR;
    case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case Blend::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    case Blend::BlendFactor: return GL_CONSTANT_COLOR;
    case Blend::InvBlendFactor: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
    }
}

// The "both" factors set the destination too: source alpha with its inverse, or the other way round.
void BlendPair(std::uint32_t src, std::uint32_t dst, GLenum& glSrc, GLenum& glDst) {
    glSrc = GlBlend(src);
    glDst = GlBlend(dst);
    // Replaces whatever the destination state asked for. With BothSrcAlpha and a destination of
    // One, the result is source alpha and one minus source alpha.
    if (static_cast<Blend>(src) == Blend::BothSrcAlpha) glDst = GL_ONE_MINUS_SRC_ALPHA;
    if (static_cast<Blend>(src) == Blend::BothInvSrcAlpha) glDst = GL_SRC_ALPHA;
}

GLenum GlBlendOp(std::uint32_t op) {
    switch (static_cast<BlendOp>(op)) {
    case BlendOp::Subtract: return GL_FUNC_SUBTRACT;
    case BlendOp::RevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOp::Min: return GL_MIN;
    case BlendOp::Max: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// The names cross over: GL_INCR stops at the maximum, so it matches IncrSat, while Incr wraps. In
// an 8-bit stencil holding 255, IncrSat stays at 255 and Incr goes to 0.
GLenum GlStencilOp(std::uint32_t op) {
    switch (static_cast<StencilOp>(op)) {
    case StencilOp::Zero: return GL_ZERO;
    case StencilOp::Replace: return GL_REPLACE;
    case StencilOp::IncrSat: return GL_INCR;
    case StencilOp::DecrSat: return GL_DECR;
    case StencilOp::Invert: return GL_INVERT;
    case StencilOp::Incr: return GL_INCR_WRAP;
    case StencilOp::Decr: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

// Repeat is the fallback for Wrap and for values that are not listed.
GLenum GlAddress(std::uint32_t address) {
    switch (static_cast<TextureAddress>(address)) {
    case TextureAddress::Mirror: return GL_MIRRORED_REPEAT;
    case TextureAddress::Clamp: return GL_CLAMP_TO_EDGE;
    case TextureAddress::Border: return GL_CLAMP_TO_BORDER;
    case TextureAddress::MirrorOnce: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

// Triangle lists take the default branch, as does any unlisted type.
GLenum GlPrimitive(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::PointList: return GL_POINTS;
    case PrimitiveType::LineList: return GL_LINES;
    case PrimitiveType::LineStrip: return GL_LINE_STRIP;
    case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// The size, type and normalized arguments of glVertexAttribPointer for one vertex element.
struct AttributeFormat {
    GLint size;
    GLenum type;
    GLboolean normalized;
};

// Integer types that are not normalized still reach the shader as floats: a byte of 255 arrives as
// 255.0 for UByte4 and as 1.0 for UByte4N. Unlisted types are read as four floats.
AttributeFormat GlAttribute(DeclType type) {
    switch (type) {
    case DeclType::Float1: return {1, GL_FLOAT, GL_FALSE};
    case DeclType::Float2: return {2, GL_FLOAT, GL_FALSE};
    case DeclType::Float3: return {3, GL_FLOAT, GL_FALSE};
    // The bytes lie in memory as blue, green, red, alpha. GL_BGRA in place of a component count
    // makes GL swap them to RGBA, and GL accepts it only with normalized data.
    case DeclType::D3DColor: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    case DeclType::UByte4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case DeclType::Short2: return {2, GL_SHORT, GL_FALSE};
    case DeclType::Short4: return {4, GL_SHORT, GL_FALSE};
    case DeclType::UByte4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    case DeclType::Short2N: return {2, GL_SHORT, GL_TRUE};
    case DeclType::Short4N: return {4, GL_SHORT, GL_TRUE};
    case DeclType::UShort2N: return {2, GL_UNSIGNED_SHORT, GL_TRUE};
    case DeclType::UShort4N: return {4, GL_UNSIGNED_SHORT, GL_TRUE};
    // GL requires a size of 4 for the packed 2_10_10_10 types, although the element has three
    // components. Without normalization each 10-bit field arrives as 0 to 1023.
    case DeclType::UDec3: return {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE};
    case DeclType::Dec3N: return {4, GL_INT_2_10_10_10_REV, GL_TRUE};
    case DeclType::Float16_2: return {2, GL_HALF_FLOAT, GL_FALSE};
    case DeclType::Float16_4: return {4, GL_HALF_FLOAT, GL_FALSE};
    default: return {4, GL_FLOAT, GL_FALSE};
    }
}

}  // namespace

// ---- resources ----

Result CDspDeviceGL::CreateTextureOfKind(TextureKind kind, std::uint32_t width, std::uint32_t height,
                                         std::uint32_t depth, std::uint32_t levels, std::uint32_t usage,
                                         Format format, Pool pool, std::shared_ptr<CDspTextureGL>& out,
                                         bool counted) {
    // Clearing out first means that the wrappers below hand back null on every failure after this
    // point.
    out.reset();
    const FormatInfo* info = nullptr;
    // Validates the request and, on success, fills info, which the lines below and the texture
    // constructor use.
    Result r = CheckTextureRequest(width, height, depth, levels, usage, format, pool, info);
    if (Failed(r)) return r;
    // All six faces of a cube share one square size, so a non-square request cannot be met.
    if (kind == TextureKind::Cube && width != height) return kErrInvalidCall;
    // Depth formats are limited to plain 2D textures; cube and volume requests are refused.
    if (info->depth && kind != TextureKind::Texture2D) return kErrInvalidCall;
    // System-memory textures are created without asking for the context, so they do not fail when
    // it is unavailable.
    if (pool != Pool::SystemMem && !m_Context.MakeCurrent()) return kErrNotAvailable;
    // The texture always receives m_Shared. The separate tracker argument is what enters it into
    // the count that Reset checks, and it is null for uncounted textures.
    out = std::make_shared<CDspTextureGL>(kind, width, height, depth, levels, usage, *info, pool,
                                          counted ? std::shared_ptr<DspResourceTracker>(m_Shared) : nullptr, m_Shared);
    return kOk;
}

Result CDspDeviceGL::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                   std::uint32_t usage, Format format, Pool pool, std::shared_ptr<IDspTexture>& out) {
    std::shared_ptr<CDspTextureGL> texture;
    const Result r = CreateTextureOfKind(TextureKind::Texture2D, width, height, 1, levels, usage, format, pool, texture);
    // On failure texture is null, so the caller's pointer is cleared as well.
    out = texture;
    return r;
}

Result CDspDeviceGL::CreateCubeTexture(std::uint32_t edgeLength, std::uint32_t levels, std::uint32_t usage,
                                       Format format, Pool pool, std::shared_ptr<IDspTexture>& out) {
    std::shared_ptr<CDspTextureGL> texture;
    const Result r = CreateTextureOfKind(TextureKind::Cube, edgeLength, edgeLength, 1, levels, usage, format, pool, texture);
    out = texture;
    return r;
}

Result CDspDeviceGL::CreateVolumeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                         std::uint32_t levels, std::uint32_t usage, Format format, Pool pool,
                                         std::shared_ptr<IDspTexture>& out) {
    // Targets are attached through glFramebufferTexture2D, which cannot take a layer of a 3D
    // texture, so volume textures may not be render or depth targets.
    if (usage & (kUsageRenderTarget | kUsageDepthStencil)) return kErrInvalidCall;
    std::shared_ptr<CDspTextureGL> texture;
    const Result r = CreateTextureOfKind(TextureKind::Volume, width, height, depth, levels, usage, format, pool, texture);
    out = texture;
    return r;
}

// Makes a single-level texture with no usage flags and returns its only surface, so the copy
// functions can treat it like any other. Without the render-target flag, GetRenderTargetData will
// not accept it as a source.
Result CDspDeviceGL::CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height, Format format, Pool pool,
                                                 std::shared_ptr<IDspSurface>& out) {
    out.reset();
    std::shared_ptr<CDspTextureGL> texture;
    const Result r = CreateTextureOfKind(TextureKind::Texture2D, width, height, 1, 1, 0, format, pool, texture);
    if (Failed(r)) return r;
    out = texture->GetSurfaceLevel(0);
    return kOk;
}

// The callback runs on the CPU through the base helper, so this needs the base texture class and
// not the GL one.
Result CDspDeviceGL::FillTexture(const std::shared_ptr<IDspTexture>& texture, const TexelFillFunction& function) {
    auto* base = dynamic_cast<CDspTextureBase*>(texture.get());
    if (!base) return kErrInvalidCall;
    return FillTextureOnCpu(*base, function);
}

// The context is required for every pool, unlike textures, where system memory is exempt. A zero
// length is refused.
Result CDspDeviceGL::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, Pool pool,
                                        std::shared_ptr<IDspVertexBuffer>& out) {
    out.reset();
    if (length == 0) return kErrInvalidCall;
    if (!m_Context.MakeCurrent()) return kErrNotAvailable;
    out = std::make_shared<CDspVertexBufferGL>(length, usage, pool, m_Shared);
    return kOk;
}

Result CDspDeviceGL::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                                       std::shared_ptr<IDspIndexBuffer>& out) {
    out.reset();
    // DrawIndexedPrimitive treats every format other than Index32 as 2 bytes per index, so only
    // the two index formats may get through.
    if (length == 0 || (format != Format::Index16 && format != Format::Index32)) return kErrInvalidCall;
    if (!m_Context.MakeCurrent()) return kErrNotAvailable;
    out = std::make_shared<CDspIndexBufferGL>(length, usage, format, pool, m_Shared);
    return kOk;
}

Result CDspDeviceGL::CreateVertexDeclaration(const std::vector<VertexElement>& elements,
                                             std::shared_ptr<IDspVertexDeclaration>& out) {
    out.reset();
    // ApplyProgram indexes m_Streams with these stream numbers and does not check them again, so
    // the bound is enforced here. Types from Unused upward have no vertex data and are refused.
    for (const VertexElement& e : elements)
        if (e.stream >= kMaxStreams || e.type >= DeclType::Unused) return kErrInvalidCall;
    out = std::make_shared<CDspVertexDeclarationData>(elements);
    return kOk;
}

Result CDspDeviceGL::CreateEffectFromFile(const std::string& name, std::shared_ptr<IDspEffect>& out) {
    out = std::make_shared<CDspNamedEffect>(name);
    return kOk;
}

// ---- shaders ----

Result CDspDeviceGL::CompileShader(std::uint32_t type, const std::string& source, std::uint32_t& name) {
    // Stays 0 unless the compile succeeds, so a caller never receives the name of a deleted
    // shader.
    name = 0;
    if (!m_Context.MakeCurrent()) return kErrNotAvailable;
    const std::string text = type == GL_VERTEX_SHADER
                                 ? VertexShaderPrologue() + source + VertexShaderEpilogue()
                                 : PixelShaderPrologue() + source + PixelShaderEpilogue();
    const GLuint shader = glCreateShader(type);
    const char* sources[1] = {text.c_str()};
    glShaderSource(shader, 1, sources, nullptr);
    glCompileShader(shader);
    GLint ok = 0, length = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL reports length 0 when there is no log, so at least one byte is reserved for the
    // terminator. The resize below cuts the string at that terminator, which leaves an empty log
    // in this case.
    m_ShaderLog.assign(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, m_ShaderLog.data());
    m_ShaderLog.resize(std::strlen(m_ShaderLog.c_str()));
    // The log stays in m_ShaderLog after the failure. A successful compile replaces it too,
    // possibly with warnings.
    if (!ok) {
        glDeleteShader(shader);
        return kErrFail;
    }
    name = shader;
    return kOk;
}

// The wrapper is built only for a compiled shader, so every CDspVertexShaderGL made here starts
// with a valid name.
Result CDspDeviceGL::CreateVertexShader(const std::string& source, std::shared_ptr<IDspVertexShader>& out) {
    out.reset();
    std::uint32_t name = 0;
    const Result r = CompileShader(GL_VERTEX_SHADER, source, name);
    if (Failed(r)) return r;
    out = std::make_shared<CDspVertexShaderGL>(name, m_Shared);
    return kOk;
}

Result CDspDeviceGL::CreatePixelShader(const std::string& source, std::shared_ptr<IDspPixelShader>& out) {
    out.reset();
    std::uint32_t name = 0;
    const Result r = CompileShader(GL_FRAGMENT_SHADER, source, name);
    if (Failed(r)) return r;
    out = std::make_shared<CDspPixelShaderGL>(name, m_Shared);
    return kOk;
}

// Null unbinds the shader; ApplyProgram then returns false and draws fail until one is set again.
Result CDspDeviceGL::SetVertexShader(std::shared_ptr<IDspVertexShader> shader) {
    if (shader && !dynamic_cast<CDspVertexShaderGL*>(shader.get())) return kErrInvalidCall;
    return CDspDeviceBase::SetVertexShader(std::move(shader));
}

Result CDspDeviceGL::SetPixelShader(std::shared_ptr<IDspPixelShader> shader) {
    if (shader && !dynamic_cast<CDspPixelShaderGL*>(shader.get())) return kErrInvalidCall;
    return CDspDeviceBase::SetPixelShader(std::move(shader));
}

// ---- states ----

Result CDspDeviceGL::SetTexture(std::uint32_t sampler, std::shared_ptr<IDspTexture> texture) {
    // ApplyTextures casts without a check and binds by name, so a texture of another class or
    // without a GL name must be stopped here.
    if (texture) {
        auto* gl = dynamic_cast<CDspTextureGL*>(texture.get());
        if (!gl || !gl->Name()) return kErrInvalidCall;
    }
    return CDspDeviceBase::SetTexture(sampler, std::move(texture));
}

Result CDspDeviceGL::SetStreamSource(std::uint32_t stream, std::shared_ptr<IDspVertexBuffer> buffer,
                                     std::uint32_t offset, std::uint32_t stride) {
    // ApplyProgram casts the stream's buffer to the GL class without a check and relies on this
    // test.
    if (buffer && !dynamic_cast<CDspVertexBufferGL*>(buffer.get())) return kErrInvalidCall;
    return CDspDeviceBase::SetStreamSource(stream, std::move(buffer), offset, stride);
}

Result CDspDeviceGL::SetIndices(std::shared_ptr<IDspIndexBuffer> buffer) {
    if (buffer && !dynamic_cast<CDspIndexBufferGL*>(buffer.get())) return kErrInvalidCall;
    return CDspDeviceBase::SetIndices(std::move(buffer));
}

// Sends the whole set of states whenever anything in it has changed. Viewport, scissor, clip plane
// and render states are all read here, so code that alters one of them, or the matching GL state,
// must raise m_RenderStatesDirty.
void CDspDeviceGL::ApplyRenderStates() {
    if (!m_RenderStatesDirty) return;
    m_RenderStatesDirty = false;
    auto rs = [this](RenderState s) { return m_RenderStates[static_cast<std::size_t>(s)]; };

    glViewport(static_cast<GLint>(m_Viewport.x), static_cast<GLint>(m_Viewport.y),
               static_cast<GLsizei>(m_Viewport.width), static_cast<GLsizei>(m_Viewport.height));
    glDepthRange(m_Viewport.minZ, m_Viewport.maxZ);
    if (rs(RenderState::ScissorTestEnable)) {
        glEnable(GL_SCISSOR_TEST);
        // An inverted scissor becomes an empty one: left 50 and right 20 give width 0, so nothing
        // is drawn. A negative width would be a GL error and would leave the old scissor in force.
        glScissor(m_Scissor.left, m_Scissor.top, std::max(0, m_Scissor.right - m_Scissor.left),
                  std::max(0, m_Scissor.bottom - m_Scissor.top));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }

    if (rs(RenderState::ZEnable)) glEnable(GL_DEPTH_TEST); else glDisable(GL_DEPTH_TEST);
    glDepthFunc(GlCompare(rs(RenderState::ZFunc)));
    glDepthMask(rs(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    const std::uint32_t fill = rs(RenderState::FillMode);
    glPolygonMode(GL_FRONT_AND_BACK, fill == static_cast<std::uint32_t>(Fill::Point) ? GL_POINT
                                     : fill == static_cast<std::uint32_t>(Fill::Wireframe) ? GL_LINE : GL_FILL);
    // The winding to keep is declared as front and back faces are culled. Cw therefore sets
    // counter-clockwise as front, and the default branch, which covers the opposite mode, sets
    // clockwise.
    switch (static_cast<Cull>(rs(RenderState::CullMode))) {
    case Cull::None: glDisable(GL_CULL_FACE); break;
    case Cull::Cw: glEnable(GL_CULL_FACE); glFrontFace(GL_CCW); glCullFace(GL_BACK); break;
    default: glEnable(GL_CULL_FACE); glFrontFace(GL_CW); glCullFace(GL_BACK); break;
    }

    if (rs(RenderState::AlphaBlendEnable)) glEnable(GL_BLEND); else glDisable(GL_BLEND);
    GLenum src, dst, srcAlpha, dstAlpha;
    // Both factors are resolved together because a "both" source factor also decides the
    // destination.
    BlendPair(rs(RenderState::SrcBlend), rs(RenderState::DestBlend), src, dst);
    GLenum op = GlBlendOp(rs(RenderState::BlendOp)), opAlpha = op;
    // Without separate alpha blending, alpha takes the colour factors and operation, so the alpha
    // states have no effect.
    if (rs(RenderState::SeparateAlphaBlendEnable)) {
        BlendPair(rs(RenderState::SrcBlendAlpha), rs(RenderState::DestBlendAlpha), srcAlpha, dstAlpha);
        opAlpha = GlBlendOp(rs(RenderState::BlendOpAlpha));
    } else {
        srcAlpha = src;
        dstAlpha = dst;
    }
    glBlendFuncSeparate(src, dst, srcAlpha, dstAlpha);
    glBlendEquationSeparate(op, opAlpha);
    const std::uint32_t factor = rs(RenderState::BlendFactor);
    // The factor is packed as ARGB while glBlendColor takes red, green, blue, alpha: 0xFF804000
    // gives about 1.0 alpha with 0.502, 0.251 and 0.
    glBlendColor(static_cast<float>((factor >> 16) & 0xFF) / 255.0f, static_cast<float>((factor >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(factor & 0xFF) / 255.0f, static_cast<float>(factor >> 24) / 255.0f);
    const std::uint32_t mask = rs(RenderState::ColorWriteEnable);
    // Bits 0 to 3 enable red, green, blue and alpha. A mask of 7 writes colour and keeps the
    // target's alpha. The one mask applies to all targets.
    glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    // GL encodes to sRGB only for attachments with an sRGB format, so this switch changes nothing
    // on other targets.
    if (rs(RenderState::SrgbWriteEnable)) glEnable(GL_FRAMEBUFFER_SRGB); else glDisable(GL_FRAMEBUFFER_SRGB);

    if (rs(RenderState::StencilEnable)) glEnable(GL_STENCIL_TEST); else glDisable(GL_STENCIL_TEST);
    glStencilFunc(GlCompare(rs(RenderState::StencilFunc)), static_cast<GLint>(rs(RenderState::StencilRef)),
                  rs(RenderState::StencilMask));
    glStencilOp(GlStencilOp(rs(RenderState::StencilFail)), GlStencilOp(rs(RenderState::StencilZFail)),
                GlStencilOp(rs(RenderState::StencilPass)));
    glStencilMask(rs(RenderState::StencilWriteMask));

    // 24-bit depth: one unit of the original's bias is 2^-24.
    const float bias = AsFloat(rs(RenderState::DepthBias));
    const float slope = AsFloat(rs(RenderState::SlopeScaleDepthBias));
    if (bias != 0.0f || slope != 0.0f) {
        // All three are switched because FillMode may have set polygons to be drawn filled, as
        // lines or as points, and GL has one switch for each.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_POLYGON_OFFSET_LINE);
        glEnable(GL_POLYGON_OFFSET_POINT);
        // GL takes the slope factor first, then the bias in depth units. The factor is 2^24, so a
        // bias of 0.00001 becomes about 168 units.
        glPolygonOffset(slope, bias * 16777216.0f);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_POLYGON_OFFSET_LINE);
        glDisable(GL_POLYGON_OFFSET_POINT);
    }
    // Bit 0 stands for plane 0, the one plane that is passed on. A value of 2 leaves clipping off.
    const bool clip = (rs(RenderState::ClipPlaneEnable) & 1) != 0;
    if (clip) glEnable(GL_CLIP_DISTANCE0); else glDisable(GL_CLIP_DISTANCE0);

    // Mirrors the uniform block at binding point 2. Each member is exactly four 4-byte values, so
    // the C++ layout has no gaps where the shader's layout would have them. A new member also
    // needs a larger buffer in Create.
    struct {
        float posFixup[4];
        float clipPlane[4];
        std::int32_t flags[4];
        float alphaRef[4];
    } fixed{};
    // Clip space is 2 units wide across the viewport, so 1/width is half a pixel. For 800 by 600
    // the pair is 0.00125 and about -0.00167; y is negative because it runs up in clip space and
    // down in the target.
    fixed.posFixup[0] = 1.0f / static_cast<float>(m_Viewport.width);
    fixed.posFixup[1] = -1.0f / static_cast<float>(m_Viewport.height);
    fixed.posFixup[2] = AsFloat(rs(RenderState::PointSize));
    std::copy(m_ClipPlanes[0].begin(), m_ClipPlanes[0].end(), fixed.clipPlane);
    fixed.flags[0] = clip ? 1 : 0;
    // The comparison and the on/off switch share one integer: 0 stands for no alpha test, other
    // values are the function's own number.
    fixed.flags[1] = rs(RenderState::AlphaTestEnable) ? static_cast<std::int32_t>(rs(RenderState::AlphaFunc)) : 0;
    fixed.flags[2] = rs(RenderState::PointSpriteEnable) ? 1 : 0;
    // Kept on the 0 to 255 scale, not divided: a reference of 128 is sent as 128.0.
    fixed.alphaRef[0] = static_cast<float>(rs(RenderState::AlphaRef) & 0xFF);
    glBindBuffer(GL_UNIFORM_BUFFER, m_FixedUbo);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof fixed, &fixed);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

// Uploads the changed range of registers in each buffer. The range is half open and counted in
// registers of four floats, 16 bytes: begin 4 and end 7 write 48 bytes at offset 64, read from
// float 16 of the array.
void CDspDeviceGL::ApplyConstants() {
    auto upload = [](GLuint ubo, const float* registers, std::uint32_t& begin, std::uint32_t& end) {
        if (begin >= end) return;
        glBindBuffer(GL_UNIFORM_BUFFER, ubo);
        glBufferSubData(GL_UNIFORM_BUFFER, static_cast<GLintptr>(begin) * 16, static_cast<GLsizeiptr>(end - begin) * 16,
                        registers + begin * 4);
        glBindBuffer(GL_UNIFORM_BUFFER, 0);
        // begin and end are references to the device's fields, so this marks the range as sent.
        // Equal values mean empty, and the next draw skips the upload.
        begin = end = 0;
    };
    upload(m_VertexUbo, m_VertexConstants.data(), m_VertexDirtyBegin, m_VertexDirtyEnd);
    upload(m_PixelUbo, m_PixelConstants.data(), m_PixelDirtyBegin, m_PixelDirtyEnd);
}

// Looks up the GL sampler for a slot's current states and creates it on first use. Slots with
// equal states share one object, so a cached object must not be modified.
std::uint32_t CDspDeviceGL::SamplerObject(std::uint32_t sampler) {
    std::array<std::uint32_t, 11> key{};
    // Entry 0 is left out, and entries 1 to 11 form the key. Every state read below has to be
    // among them, or two different settings would share one object.
    std::copy_n(m_SamplerStates[sampler].begin() + 1, 11, key.begin());
    auto it = m_SamplerObjects.find(key);
    if (it != m_SamplerObjects.end()) return it->second;
    auto ss = [&](SamplerState s) { return m_SamplerStates[sampler][static_cast<std::size_t>(s)]; };
    GLuint object = 0;
    glGenSamplers(1, &object);
    glSamplerParameteri(object, GL_TEXTURE_WRAP_S, static_cast<GLint>(GlAddress(ss(SamplerState::AddressU))));
    glSamplerParameteri(object, GL_TEXTURE_WRAP_T, static_cast<GLint>(GlAddress(ss(SamplerState::AddressV))));
    glSamplerParameteri(object, GL_TEXTURE_WRAP_R, static_cast<GLint>(GlAddress(ss(SamplerState::AddressW))));
    const std::uint32_t border = ss(SamplerState::BorderColor);
    const float borderColor[4] = {static_cast<float>((border >> 16) & 0xFF) / 255.0f,
                                  static_cast<float>((border >> 8) & 0xFF) / 255.0f,
                                  static_cast<float>(border & 0xFF) / 255.0f, static_cast<float>(border >> 24) / 255.0f};
    glSamplerParameterfv(object, GL_TEXTURE_BORDER_COLOR, borderColor);
    const auto mag = static_cast<TextureFilter>(ss(SamplerState::MagFilter));
    const auto min = static_cast<TextureFilter>(ss(SamplerState::MinFilter));
    const auto mip = static_cast<TextureFilter>(ss(SamplerState::MipFilter));
    // The comparison treats every filter from Linear upward, Anisotropic included, as linear.
    glSamplerParameteri(object, GL_TEXTURE_MAG_FILTER, mag >= TextureFilter::Linear ? GL_LINEAR : GL_NEAREST);
    const bool linear = min >= TextureFilter::Linear;
    GLint minFilter = linear ? GL_LINEAR : GL_NEAREST;
    // GL joins the minification and mip filters in one value. Linear with a Point mip filter gives
    // GL_LINEAR_MIPMAP_NEAREST; if neither mip test matches, the plain filter stays and only the
    // base level is sampled.
    if (mip == TextureFilter::Point) minFilter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (mip >= TextureFilter::Linear) minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(object, GL_TEXTURE_MIN_FILTER, minFilter);
    const bool anisotropic = min == TextureFilter::Anisotropic || mag == TextureFilter::Anisotropic;
    // GL rejects values below 1, so a state of 0 is raised, and 1.0 turns anisotropy off for the
    // other filters.
    glSamplerParameterf(object, GL_TEXTURE_MAX_ANISOTROPY,
                        anisotropic ? static_cast<float>(std::max(1u, ss(SamplerState::MaxAnisotropy))) : 1.0f);
    glSamplerParameterf(object, GL_TEXTURE_LOD_BIAS, AsFloat(ss(SamplerState::MipMapLodBias)));
    // MaxMipLevel names the most detailed level that may be used, which is GL's minimum LOD: a
    // value of 2 keeps levels 0 and 1 from being sampled.
    glSamplerParameterf(object, GL_TEXTURE_MIN_LOD, static_cast<float>(ss(SamplerState::MaxMipLevel)));
    // Decoding is chosen in the sampler, so the same sRGB texture can be read converted in one
    // slot and raw in another.
    glSamplerParameteri(object, GL_TEXTURE_SRGB_DECODE_EXT, ss(SamplerState::SrgbTexture) ? GL_DECODE_EXT : GL_SKIP_DECODE_EXT);
    m_SamplerObjects.emplace(key, object);
    return object;
}

// Runs for every sampler on every draw, with no dirty flag, so textures whose content has changed
// are prepared even when the bindings have not.
void CDspDeviceGL::ApplyTextures() {
    for (std::uint32_t i = 0; i < kMaxSamplers; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        auto* texture = static_cast<CDspTextureGL*>(m_Textures[i].get());
        // A unit has a separate binding for each target. Clearing the ones not in use keeps an old
        // texture from staying bound there: for a cube texture, the 2D and 3D bindings are set to
        // 0.
        for (GLenum target : {GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_3D})
            if (!texture || texture->Target() != target) glBindTexture(target, 0);
        if (!texture) {
            glBindSampler(i, 0);
            continue;
        }
        // Comes before the bind, so that anything this call leaves bound to the texture's target
        // is replaced by the right name.
        texture->PrepareForSampling();
        glBindTexture(texture->Target(), texture->Name());
        glBindSampler(i, SamplerObject(i));
    }
    // Leaves unit 0 active, so later texture calls do not act on the last sampler's unit.
    glActiveTexture(GL_TEXTURE0);
}

// Selects the linked program for the current shader pair, building it on first use, and then
// points the vertex inputs at the streams.
bool CDspDeviceGL::ApplyProgram() {
    auto* vs = dynamic_cast<CDspVertexShaderGL*>(m_VertexShader.get());
    auto* ps = dynamic_cast<CDspPixelShaderGL*>(m_PixelShader.get());
    if (!vs || !ps) return false;
    // The lookup inserts an empty entry for a new pair. The key uses Id and not the GL name,
    // because GL may give a deleted shader's name to a new one.
    DspGlShared::Program& program = m_Shared->programs[{vs->Id(), ps->Id()}];
    // A pair is linked once. A failed link keeps its program name with linked false, so later
    // draws stop at the check below without linking again.
    if (!program.program) {
        program.program = glCreateProgram();
        glAttachShader(program.program, vs->Name());
        glAttachShader(program.program, ps->Name());
        glLinkProgram(program.program);
        GLint ok = 0, length = 0;
        glGetProgramiv(program.program, GL_LINK_STATUS, &ok);
        glGetProgramiv(program.program, GL_INFO_LOG_LENGTH, &length);
        m_ShaderLog.assign(static_cast<std::size_t>(std::max(length, 1)), '\0');
        glGetProgramInfoLog(program.program, length, nullptr, m_ShaderLog.data());
        m_ShaderLog.resize(std::strlen(m_ShaderLog.c_str()));
        program.linked = ok != 0;
        if (program.linked) {
            // Records which vertex inputs the program reads by asking for the name of each usage
            // and index. The key packs both, usage in the high byte: usage 5 with index 1 is
            // 0x0501. The element lookup further down must build its key the same way.
            for (std::uint8_t usage = 0; usage <= static_cast<std::uint8_t>(DeclUsage::Sample); ++usage)
                for (std::uint8_t index = 0; index < 16; ++index) {
                    const GLint location = glGetAttribLocation(
                        program.program, VertexInputName(static_cast<DeclUsage>(usage), index).c_str());
                    // GL gives -1 for a name the program does not use, so only live inputs are
                    // stored.
                    if (location >= 0)
                        program.inputs.emplace_back(static_cast<std::uint16_t>(usage << 8 | index), location);
                }
            const char* blocks[3] = {"VC", "PC", "FF"};
            // The position in the array is the binding point that Create assigned to the matching
            // buffer. A block that the shaders do not use has no index and is skipped.
            for (GLuint b = 0; b < 3; ++b) {
                const GLuint block = glGetUniformBlockIndex(program.program, blocks[b]);
                if (block != GL_INVALID_INDEX) glUniformBlockBinding(program.program, block, b);
            }
            // glUniform1i writes to the program in use, so it has to be current before the sampler
            // units are set. These values stay with the program and need setting only once: s3
            // reads unit 3.
            glUseProgram(program.program);
            for (GLint unit = 0; unit < static_cast<GLint>(kMaxSamplers); ++unit) {
                const std::string name = "s" + std::to_string(unit);
                const GLint location = glGetUniformLocation(program.program, name.c_str());
                if (location >= 0) glUniform1i(location, unit);
            }
            // Keeps the record true after the direct glUseProgram above, so the check below does
            // not bind it a second time.
            m_BoundProgram = program.program;
        }
    }
    if (!program.linked) return false;
    if (m_BoundProgram != program.program) {
        glUseProgram(program.program);
        m_BoundProgram = program.program;
    }
    if (!m_InputsDirty) return true;
    m_InputsDirty = false;
    // Starts from a clean set, since an array left enabled by an earlier declaration could read
    // from a buffer that no longer fits. Inputs without a match then take GL's constant attribute
    // value.
    for (GLuint location = 0; location < 16; ++location) glDisableVertexAttribArray(location);
    if (!m_Declaration) return true;
    for (const VertexElement& element : m_Declaration->GetElements()) {
        const std::uint16_t key = static_cast<std::uint16_t>(static_cast<std::uint8_t>(element.usage) << 8 | element.usageIndex);
        auto found = std::find_if(program.inputs.begin(), program.inputs.end(),
                                  [key](const auto& input) { return input.first == key; });
        const Stream& stream = m_Streams[element.stream];
        // An element is left out when the program does not read it or when its stream has no
        // buffer.
        if (found == program.inputs.end() || !stream.buffer) continue;
        const auto location = static_cast<GLuint>(found->second);
        const AttributeFormat format = GlAttribute(element.type);
        // glVertexAttribPointer takes its buffer from this binding and stores it in the vertex
        // array, so the bind must come first and can be undone after the loop.
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<CDspVertexBufferGL*>(stream.buffer.get())->Name());
        // With a buffer bound, the pointer argument is a byte offset: a stream offset of 64 and an
        // element offset of 12 make 76.
        glVertexAttribPointer(location, format.size, format.type, format.normalized, static_cast<GLsizei>(stream.stride),
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(stream.offset + element.offset)));
        glEnableVertexAttribArray(location);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

// Applies everything a draw depends on, and stops at the first part that cannot be met. States
// already sent before a failure remain valid, because their flags were cleared only as GL received
// them.
bool CDspDeviceGL::PrepareDraw() {
    if (m_Loss != SimulatedLoss::None || !m_Context.MakeCurrent()) return false;
    // The attribute and index buffer bindings live in the vertex array, so it must be bound before
    // ApplyProgram and before the index buffer.
    glBindVertexArray(m_Vao);
    if (!BindTargets()) return false;
    ApplyRenderStates();
    if (!ApplyProgram()) return false;
    ApplyTextures();
    ApplyConstants();
    return true;
}

// Arguments are checked even for a count of 0, which then succeeds without touching GL. A failed
// preparation, a lost device included, is reported as kErrInvalidCall.
Result CDspDeviceGL::DrawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount) {
    if (Failed(CheckDraw(type))) return kErrInvalidCall;
    if (primitiveCount == 0) return kOk;
    if (!PrepareDraw()) return kErrInvalidCall;
    // GL wants a number of vertices: 10 triangles take 30 in a list and 12 in a strip.
    glDrawArrays(GlPrimitive(type), static_cast<GLint>(startVertex), static_cast<GLsizei>(VertexCount(type, primitiveCount)));
    AfterDraw();
    return kOk;
}

// The two unnamed parameters, the lowest index and the vertex count, are not used, since this GL
// call does not need the range.
Result CDspDeviceGL::DrawIndexedPrimitive(PrimitiveType type, std::int32_t baseVertexIndex, std::uint32_t,
                                          std::uint32_t, std::uint32_t startIndex, std::uint32_t primitiveCount) {
    if (Failed(CheckDrawIndexed(type, startIndex, primitiveCount))) return kErrInvalidCall;
    if (primitiveCount == 0) return kOk;
    auto* indices = static_cast<CDspIndexBufferGL*>(m_Indices.get());  // SetIndices takes GL buffers only
    const std::uint32_t indexSize = indices->GetFormat() == Format::Index32 ? 4 : 2;
    const std::uint32_t count = VertexCount(type, primitiveCount);
    if (!PrepareDraw()) return kErrInvalidCall;
    // Must follow PrepareDraw, because the index binding belongs to the vertex array that it
    // binds.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->Name());
    // The start is passed as a byte offset, so index 6 of a 16-bit buffer is byte 12. GL adds
    // baseVertexIndex to each index after reading it, so it may be negative as long as the sums
    // are not.
    glDrawElementsBaseVertex(GlPrimitive(type), static_cast<GLsizei>(count),
                             indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(static_cast<std::uintptr_t>(startIndex) * indexSize),
                             baseVertexIndex);
    AfterDraw();
    return kOk;
}

}  // namespace gpu
