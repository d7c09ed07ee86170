/*
 * Keeps GL textures, buffers and shaders in step with the device's resources. Texture Upload sends
 * the image held in memory to GL and ReadBack fetches GL's, while a buffer sends the range its
 * store reports at Unlock. The resources share one DspGlShared, and destructors and later
 * transfers test its deviceAlive flag because a resource can outlive the context; constructors
 * need a current context. Linked programs are cached there by shader ids, so destroying a shader
 * also drops its programs. The prologue and epilogue strings surround a source that defines
 * VertexMain or PixelMain and supply main().
 */
#include "DspGlObjects.h"

#include <GL/glcorearb.h>

#include <algorithm>
#include <cstring>

namespace gpu {

// One shader may be linked into several programs, so the whole map is walked and both halves of
// the key are compared. Keys are ids from nextShaderId rather than GL names, since GL may hand a
// deleted name out again and a stale entry would then match a new shader.
void DspGlShared::ForgetShader(std::uint64_t id) {
    for (auto it = programs.begin(); it != programs.end();) {
        if (it->first.first == id || it->first.second == id) {
            // Without a context the GL program is already gone, but the entry is still erased.
            if (deviceAlive && it->second.program) glDeleteProgram(it->second.program);
            // erase returns the next entry; incrementing the erased iterator would be undefined.
            it = programs.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- textures ----

namespace {
GLenum TargetOf(TextureKind kind) {
    switch (kind) {
    case TextureKind::Cube: return GL_TEXTURE_CUBE_MAP;
    case TextureKind::Volume: return GL_TEXTURE_3D;
    default: return GL_TEXTURE_2D;
    }
}
}  // namespace

CDspTextureGL::CDspTextureGL(TextureKind kind, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                             std::uint32_t levels, std::uint32_t usage, const FormatInfo& info, Pool pool,
                             std::shared_ptr<DspResourceTracker> tracker, std::shared_ptr<DspGlShared> shared)
    : CDspTextureBase(kind, width, height, depth, levels, usage, info, pool, std::move(tracker)),
      m_Shared(std::move(shared)) {
    // The name stays 0 here, which is what the later methods test to skip GL work.
    if (pool == Pool::SystemMem) return;
    m_Target = TargetOf(kind);
    glGenTextures(1, &m_Name);
    glBindTexture(m_Target, m_Name);
    // Generated mip maps need the whole chain in GL even though one level is exposed.
    const std::uint32_t glLevels = (usage & kUsageAutoGenMipMap) ? FullMipChain(width, height, depth) : levels;
    // Storage is immutable, so size, format and level count are fixed from here on, and the level
    // count must be at least 1. For a cube map the 2D call allocates all six faces at once.
    if (kind == TextureKind::Volume)
        glTexStorage3D(m_Target, static_cast<GLsizei>(glLevels), info.glInternalFormat, static_cast<GLsizei>(width),
                       static_cast<GLsizei>(height), static_cast<GLsizei>(depth));
    else
        glTexStorage2D(m_Target, static_cast<GLsizei>(glLevels), info.glInternalFormat, static_cast<GLsizei>(width),
                       static_cast<GLsizei>(height));
    // The highest level is an index, one less than the count: a full chain for 256 × 256 has 9
    // levels and a maximum of 8.
    glTexParameteri(m_Target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(glLevels - 1));
    // The swizzle makes a sampled texel return its components in the device format's order, with
    // constants for those it lacks. Depth textures keep GL's default.
    if (!info.depth) {
        const GLint swizzle[4] = {info.swizzle[0], info.swizzle[1], info.swizzle[2], info.swizzle[3]};
        glTexParameteriv(m_Target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    glBindTexture(m_Target, 0);
}

CDspTextureGL::~CDspTextureGL() {
    if (m_Name && m_Shared->deviceAlive) glDeleteTextures(1, &m_Name);
}

// GL numbers the six cube faces consecutively from positive X, so face 2 is positive Y. Binding
// and allocation take the cube map target, but image transfers need this face target. Other kinds
// ignore the face.
std::uint32_t CDspTextureGL::FaceTarget(std::uint32_t face) const {
    return GetKind() == TextureKind::Cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : m_Target;
}

// Only sets flags, so several draws in a row cost one mip map generation, done later in
// PrepareForSampling.
void CDspTextureGL::MarkDrawn() {
    MarkGpuWritten();
    m_MipsDirty = (GetUsage() & kUsageAutoGenMipMap) != 0;
}

// Leaves the target unbound on the active texture unit, so call it before binding the texture for
// a draw, not after. If the context is gone the dirty flag stays set.
void CDspTextureGL::PrepareForSampling() {
    if (!m_MipsDirty || !m_Name || !m_Shared->deviceAlive) return;
    m_MipsDirty = false;
    glBindTexture(m_Target, m_Name);
    glGenerateMipmap(m_Target);
    glBindTexture(m_Target, 0);
}

// Fills bytes with one whole level, for a volume including all its slices. The caller must size
// the vector beforehand, because GL writes through the bare pointer. Expanded formats leave it
// unchanged: GL holds their expanded texels, which do not match the memory layout.
void CDspTextureGL::ReadBack(std::uint32_t face, std::uint32_t level, std::vector<std::uint8_t>& bytes) {
    const FormatInfo& info = Info();
    // Depth surfaces are only read for depth pictures (they cannot be locked).
    if (!m_Name || !m_Shared->deviceAlive || info.expansion != CpuExpansion::None) return;
    glBindTexture(m_Target, m_Name);
    // Rows are stored without padding. With GL's default alignment of 4, a row of three 2-byte
    // texels would take 8 bytes instead of 6 and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    if (info.compressed)
        glGetCompressedTexImage(FaceTarget(face), static_cast<GLint>(level), bytes.data());
    else
        glGetTexImage(FaceTarget(face), static_cast<GLint>(level), info.glFormat, info.glType, bytes.data());
    glBindTexture(m_Target, 0);
}

// Copies part of a level from memory to GL. A volume ignores rect and sends the whole level; other
// kinds send just the rectangle. Like ReadBack, it leaves the target unbound on the active unit.
void CDspTextureGL::Upload(std::uint32_t face, std::uint32_t level, const Rect& rect) {
    const FormatInfo& info = Info();
    if (!m_Name || !m_Shared->deviceAlive || info.depth) return;
    const std::vector<std::uint8_t>& bytes = Image(face, level);
    const std::uint32_t pitch = ImagePitch(level);
    const std::uint32_t width = LevelWidth(level), height = LevelHeight(level);
    glBindTexture(m_Target, m_Name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (GetKind() == TextureKind::Volume) {
        const std::uint32_t depth = GetDepth(level);
        std::vector<std::uint8_t> expanded;
        const void* data = bytes.data();
        if (info.expansion != CpuExpansion::None) {
            expanded.resize(static_cast<std::size_t>(width) * height * depth * info.uploadBytesPerPixel);
            // Slices lie directly one after another, so the volume is expanded as one tall image:
            // 16 × 16 × 4 becomes 16 wide and 64 high.
            ExpandTexels(info, bytes.data(), pitch, width, height * depth, expanded.data());
            data = expanded.data();
        }
        if (info.compressed)
            glCompressedTexSubImage3D(m_Target, static_cast<GLint>(level), 0, 0, 0, static_cast<GLsizei>(width),
                                      static_cast<GLsizei>(height), static_cast<GLsizei>(depth), info.glInternalFormat,
                                      static_cast<GLsizei>(bytes.size()), data);
        else
            glTexSubImage3D(m_Target, static_cast<GLint>(level), 0, 0, 0, static_cast<GLsizei>(width),
                            static_cast<GLsizei>(height), static_cast<GLsizei>(depth), info.glFormat, info.glType, data);
    } else {
        const std::uint32_t x = static_cast<std::uint32_t>(rect.left), y = static_cast<std::uint32_t>(rect.top);
        // Right and bottom are clamped to the level, so 90 to 120 in a level 100 wide gives a
        // width of 10. Left and top are not clamped and must lie inside the level, as the
        // subtraction is unsigned.
        const std::uint32_t w = std::min<std::uint32_t>(static_cast<std::uint32_t>(rect.right), width) - x;
        const std::uint32_t h = std::min<std::uint32_t>(static_cast<std::uint32_t>(rect.bottom), height) - y;
        const GLenum target = FaceTarget(face);
        if (info.compressed) {
            // Whole block rows of the rectangle, packed.
            const std::uint32_t rowBytes = FormatRowPitch(info, w), rows = FormatRowCount(info, h);
            std::vector<std::uint8_t> packed(static_cast<std::size_t>(rowBytes) * rows);
            // Offsets count blocks, so x and y must be multiples of 4. With 8-byte blocks and a
            // pitch of 128, x = 8 and y = 4 start at 1 × 128 + 2 × 8 = 144.
            for (std::uint32_t r = 0; r < rows; ++r)
                std::memcpy(packed.data() + static_cast<std::size_t>(r) * rowBytes,
                            bytes.data() + static_cast<std::size_t>(y / 4 + r) * pitch + x / 4 * info.bytesPerBlock,
                            rowBytes);
            glCompressedTexSubImage2D(target, static_cast<GLint>(level), static_cast<GLint>(x), static_cast<GLint>(y),
                                      static_cast<GLsizei>(w), static_cast<GLsizei>(h), info.glInternalFormat,
                                      static_cast<GLsizei>(packed.size()), packed.data());
        } else if (info.expansion != CpuExpansion::None) {
            std::vector<std::uint8_t> expanded(static_cast<std::size_t>(w) * h * info.uploadBytesPerPixel);
            // The source pointer moves to the rectangle's first texel but still steps by the full
            // pitch. The result is packed w texels wide, which suits the row length of 0 set
            // above.
            ExpandTexels(info, bytes.data() + static_cast<std::size_t>(y) * pitch + x * info.bytesPerBlock, pitch, w, h,
                         expanded.data());
            glTexSubImage2D(target, static_cast<GLint>(level), static_cast<GLint>(x), static_cast<GLint>(y),
                            static_cast<GLsizei>(w), static_cast<GLsizei>(h), info.glFormat, info.glType, expanded.data());
        } else {
            // GL can step over the rest of each row itself, so no copy is needed. The row length
            // counts pixels, so the stored pitch must equal width × bytesPerBlock.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(width));
            glTexSubImage2D(target, static_cast<GLint>(level), static_cast<GLint>(x), static_cast<GLint>(y),
                            static_cast<GLsizei>(w), static_cast<GLsizei>(h), info.glFormat, info.glType,
                            bytes.data() + static_cast<std::size_t>(y) * pitch + x * info.bytesPerBlock);
            // This is context state; left set, it would skew later uploads that expect packed
            // rows.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        }
    }
    // Needs the texture still bound, so it comes before the unbinding.
    if (level == 0 && (GetUsage() & kUsageAutoGenMipMap)) glGenerateMipmap(m_Target);
    glBindTexture(m_Target, 0);
}

// ---- buffers ----

template <typename Base>
TDspBufferGL<Base>::TDspBufferGL(std::uint32_t length, std::uint32_t usage, Pool pool, std::uint32_t target,
                                 std::shared_ptr<DspGlShared> shared)
    : m_Store(length, usage, pool, shared), m_Shared(std::move(shared)), m_Target(target) {
    glGenBuffers(1, &m_Name);
    // Element buffers bind to the VAO; use the copy-write target to fill either kind without disturbing it.
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_Name);
    // Reserves length bytes with undefined contents; data first arrives through Unlock.
    glBufferData(GL_COPY_WRITE_BUFFER, length, nullptr, (usage & kUsageDynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
}

template <typename Base>
TDspBufferGL<Base>::~TDspBufferGL() {
    if (m_Name && m_Shared->deviceAlive) glDeleteBuffers(1, &m_Name);
}

// Sends only the range the store reports, at the same offset in both copies: offset 64 and size 32
// update bytes 64 to 95. A size of 0 means there is nothing to send, and the store's result is
// returned either way.
template <typename Base>
Result TDspBufferGL<Base>::Unlock() {
    std::uint32_t offset = 0, size = 0;
    const Result r = m_Store.Unlock(offset, size);
    if (size && m_Shared->deviceAlive) {
        glBindBuffer(GL_COPY_WRITE_BUFFER, m_Name);
        glBufferSubData(GL_COPY_WRITE_BUFFER, offset, size, m_Store.Data() + offset);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }
    return r;
}

// The member bodies above are visible only in this source file, so both instantiations must be
// made here for other code to link.
template class TDspBufferGL<IDspVertexBuffer>;
template class TDspBufferGL<IDspIndexBuffer>;

CDspVertexBufferGL::CDspVertexBufferGL(std::uint32_t length, std::uint32_t usage, Pool pool,
                                       std::shared_ptr<DspGlShared> shared)
    : TDspBufferGL<IDspVertexBuffer>(length, usage, pool, GL_ARRAY_BUFFER, std::move(shared)) {}

// The length is in bytes, not indices. The format is only remembered for GetFormat and does not
// affect the allocation.
CDspIndexBufferGL::CDspIndexBufferGL(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                                     std::shared_ptr<DspGlShared> shared)
    : TDspBufferGL<IDspIndexBuffer>(length, usage, pool, GL_ELEMENT_ARRAY_BUFFER, std::move(shared)),
      m_Format(format) {}

// ---- shaders ----

CDspShaderGL::CDspShaderGL(std::uint32_t name, std::shared_ptr<DspGlShared> shared)
    : m_Shared(std::move(shared)), m_Name(name), m_Id(m_Shared->nextShaderId++) {}

// The programs go first, while the id is still known; this also runs without a context, so the
// cache keeps no entry for a dead shader.
CDspShaderGL::~CDspShaderGL() {
    m_Shared->ForgetShader(m_Id);
    if (m_Shared->deviceAlive) glDeleteShader(m_Name);
}

namespace {
// Both stages include this same text, because a uniform block used by two stages of a program must
// be declared identically. Under std140 the four members sit at byte offsets 0, 16, 32 and 48,
// which the buffer's contents must match.
const char* const kBlocks =
    "layout(std140) uniform FF { vec4 ff_PosFixup; vec4 ff_ClipPlane; ivec4 ff_Flags; vec4 ff_AlphaRef; };\n";
}

// The #line directive restarts numbering, so compile errors refer to lines of the shader source
// that follows.
std::string VertexShaderPrologue() {
    return std::string("#version 330 core\n") + kBlocks + "layout(std140) uniform VC { vec4 vc[256]; };\n#line 1\n";
}

// Direct3D 9 sampled pixel centres at integer coordinates: shift by half a pixel (posFixup = +1/W, -1/H), after
// the clip distance was taken from the unshifted position.
std::string VertexShaderEpilogue() {
    // The point size is set before VertexMain so that the shader can override it. The shift is
    // multiplied by w because the later perspective divide removes it again: at a width of 800,
    // 1/800 of the 2-unit clip range is half a pixel. A clip distance of 0 keeps the vertex when
    // the plane is off.
    return "\nvoid main() {\n"
           "    gl_PointSize = ff_PosFixup.z;\n"
           "    VertexMain();\n"
           "    gl_ClipDistance[0] = ff_Flags.x != 0 ? dot(gl_Position, ff_ClipPlane) : 0.0;\n"
           "    gl_Position.xy += ff_PosFixup.xy * gl_Position.w;\n"
           "}\n";
}

// PointSpriteCoord lets a shader take its coordinate from the point sprite when ff_Flags.z is set
// and from its own input otherwise.
std::string PixelShaderPrologue() {
    return std::string("#version 330 core\n") + kBlocks +
           "layout(std140) uniform PC { vec4 pc[256]; };\n"
           "layout(location = 0) out vec4 oC0;\n"
           "vec2 PointSpriteCoord(vec2 texCoord) { return ff_Flags.z != 0 ? gl_PointCoord : texCoord; }\n"
           "#line 1\n";
}

// Alpha test on the 8-bit alpha against the 8-bit reference, as the fixed-function comparison did.
std::string PixelShaderEpilogue() {
    // The reference is used unscaled, so it must be given as 0 to 255. An alpha of 0.5 becomes
    // 128; against a reference of 128, case 7 passes and case 5 discards. Values outside 1 to 7
    // let every pixel through.
    return "\nbool AlphaTestPasses(float alpha) {\n"
           "    int a = int(clamp(alpha, 0.0, 1.0) * 255.0 + 0.5);\n"
           "    int r = int(ff_AlphaRef.x);\n"
           "    switch (ff_Flags.y) {\n"
           "    case 1: return false;\n"
           "    case 2: return a < r;\n"
           "    case 3: return a == r;\n"
           "    case 4: return a <= r;\n"
           "    case 5: return a > r;\n"
           "    case 6: return a != r;\n"
           "    case 7: return a >= r;\n"
           "    default: return true;\n"
           "    }\n"
           "}\n"
           "void main() {\n"
           "    vec4 color = PixelMain();\n"
           "    if (!AlphaTestPasses(color.a)) discard;\n"
           "    oC0 = color;\n"
           "}\n";
}

}  // namespace gpu
