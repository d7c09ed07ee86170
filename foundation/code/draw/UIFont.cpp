/*
 * Turns a font stream into glyph tables plus one texture and material per page, then lays
 * characters out as textured quads. Load fills the tables and checks their indices; FindGlyph maps
 * a code to its record, which GetAdvance and LayoutChar scale by the current size. LayoutChar
 * moves the pen, cuts the quad with ClipQuad and hands six vertices to the batch. Codes that are
 * neither spacing nor in the font draw with one material counted across fonts, so a font takes its
 * hold during Load and returns it on destruction.
 */
#include "UIFont.h"

#include <algorithm>

#include "BaseStream.h"
#include "BaseStreamException.h"
#include "DrwBatchRenderer.h"
#include "DspBaseTextures.h"
#include "DspFormats.h"
#include "DspStdMaterials.h"
#include "DspTexture.h"
#include "DspView.h"
#include "FsFileInput.h"

namespace {

// The placeholder box drawn for codes the font lacks.
constexpr float kPlaceholderAdvance = 10.0f;
constexpr std::uint32_t kPlaceholderColour = 0xFFFF00FFu;
constexpr std::uint32_t kPlaceholderChannel = 255;

// The material and its hold count live outside the fonts; between calls the material exists only
// while the count is above zero.
std::unique_ptr<CDspMonoColorMaterial>& Placeholder() {
    static std::unique_ptr<CDspMonoColorMaterial> material;
    return material;
}
int& PlaceholderHolds() {
    static int holds = 0;
    return holds;
}

}  // namespace

// ---- the shared placeholder ----

void CUIFont::CPlaceholderHold::Acquire() {
    // Load may run more than once on a font; the flag keeps that at one count, matching the single
    // decrement in the destructor.
    if (m_Held) return;
    if (!Placeholder()) {
        const float magenta[3] = {1.0f, 0.0f, 1.0f};
        Placeholder() = std::make_unique<CDspMonoColorMaterial>(magenta, 1u);
    }
    ++PlaceholderHolds();
    m_Held = true;
}

CUIFont::CPlaceholderHold::~CPlaceholderHold() {
    // Other fonts may still draw with it: only the last hold frees it.
    if (m_Held && --PlaceholderHolds() == 0) Placeholder().reset();
}

CDspMonoColorMaterial* CUIFont::GetPlaceholderMaterial() { return Placeholder().get(); }

// ---- loading ----

CUIFont::CUIFont(const std::string& fileName) : m_FileName(fileName) {
    CFsFileInput in(fileName);
    // The first handler passes CFsException on unchanged; other runtime errors go through
    // BaseRethrowInFile with the file name. Members already built are destroyed when the
    // constructor throws, so a placeholder hold taken by Load is returned.
    try {
        Load(in);
    } catch (const CFsException&) {
        throw;
    } catch (const std::runtime_error& e) {
        BaseRethrowInFile(fileName, e);
    }
}

CUIFont::CUIFont(CBaseStreamInput& in) { Load(in); }

CUIFont::~CUIFont() = default;

// Materials go before textures because each keeps a raw pointer to its page's texture. The
// placeholder hold is kept across a reload.
void CUIFont::Clear() {
    m_Glyphs.clear();
    m_Map.clear();
    m_PageNames.clear();
    m_PageMaterials.clear();
    m_PageTextures.clear();
}

void CUIFont::Load(CBaseStreamInput& in) {
    Clear();
    m_SpaceWidth = 0.2f;
    std::uint16_t glyphCount = 0, pageCount = 0;
    in >> glyphCount >> pageCount >> m_FirstCode >> m_LastCode >> m_LineHeightFactor >> m_NominalSize;

    // Each page name takes at least its 4-byte length, so a page count the data cannot hold is
    // refused before any texture is made: 3 pages need 12 bytes.
    BaseRequireBytes(in, pageCount, 4);
    CDspBaseTextures* service = DspGetTextures();
    for (std::uint32_t page = 0; page < pageCount; ++page) {
        std::string name;
        in >> name;
        auto texture = std::make_unique<CDspStdTexture>(name, 5.0f, 0u);
        if (service) {
            const std::int32_t handle = texture->GetHandle();
            service->SetOwnSamplerStates(handle, true);
            service->SetSamplerState(handle, CDspBaseTextures::SAMPLER_FILTER, CDspBaseTextures::kFilterLinear);
            service->SetSamplerState(handle, CDspBaseTextures::SAMPLER_ADDRESS, CDspBaseTextures::kAddressClamp);
            service->SetSamplerFloat(handle, CDspBaseTextures::SAMPLER_MIPMAPLODBIAS, -0.25f);
        }
        auto material = std::make_unique<CDspFontMaterial>();
        // Taken before the move below empties the local pointer. The texture object stays at its
        // address when m_PageTextures grows, so the raw pointer remains valid.
        material->fontTexture = texture.get();
        m_PageNames.push_back(std::move(name));
        m_PageTextures.push_back(std::move(texture));
        m_PageMaterials.push_back(std::move(material));
    }
    m_Placeholder.Acquire();

    // Both ends count: codes 32 to 126 give 95 map entries. A last code below the first gives an
    // empty map instead of a wrapped count.
    const std::uint32_t mapCount = m_LastCode >= m_FirstCode ? m_LastCode - m_FirstCode + 1u : 0u;
    BaseReadArray(in, mapCount, m_Map);
    BaseReadArray(in, glyphCount, m_Glyphs);
    m_Size = m_NominalSize;
    m_LineHeight = m_NominalSize * m_LineHeightFactor;

    // Layout indexes glyphs and pages with these numbers: refuse what would reach past the tables.
    for (std::size_t i = 0; i < m_Map.size(); ++i)
        if (m_Map[i] != kNoGlyph && m_Map[i] >= glyphCount)
            throw CBaseStreamException(2, "Font character " + std::to_string(m_FirstCode + i) + " names glyph " +
                                              std::to_string(m_Map[i]) + " of " + std::to_string(glyphCount));
    for (std::size_t i = 0; i < m_Glyphs.size(); ++i)
        if (m_Glyphs[i].page >= pageCount)
            throw CBaseStreamException(2, "Font glyph " + std::to_string(i) + " names page " +
                                              std::to_string(m_Glyphs[i].page) + " of " + std::to_string(pageCount));
}

// ---- measuring and layout ----

void CUIFont::SetSize(float size, float lineHeight) {
    m_Size = size;
    m_LineHeight = lineHeight != 0.0f ? lineHeight : size * m_LineHeightFactor;
}

const SUIGlyph* CUIFont::FindGlyph(std::uint32_t code) const {
    if (code < m_FirstCode || code > m_LastCode) return nullptr;
    // Slots count from the first code: with first code 32, code 65 reads slot 33.
    const std::size_t slot = code - m_FirstCode;
    if (slot >= m_Map.size() || m_Map[slot] == kNoGlyph || m_Map[slot] >= m_Glyphs.size()) return nullptr;
    return &m_Glyphs[m_Map[slot]];
}

CDspFontMaterial* CUIFont::GetPageMaterial(std::uint32_t page) const {
    return page < m_PageMaterials.size() ? m_PageMaterials[page].get() : nullptr;
}

// Spacing codes take fixed fractions of the size and do not consult the glyph table, even if the
// font has a record for them. At size 18 with m_SpaceWidth 0.2 a space is 3.6, a tab 10.8 and code
// 8287 gives 4.
float CUIFont::GetAdvance(std::uint32_t code, bool layout) const {
    const float s = m_Size;
    switch (code) {
    case 9: return s * m_SpaceWidth * 3.0f;
    case 32:
    case 160: return s * m_SpaceWidth;
    case 8192:
    case 8194: return s * 0.5f;
    case 8193:
    case 8195: return s;
    case 8196: return s / 3.0f;
    case 8197: return s / 4.0f;
    case 8198: return s / 6.0f;
    case 8287: return s * 2.0f / 9.0f;
    case 8288: return 0.0f;
    default: break;
    }
    if (const SUIGlyph* glyph = FindGlyph(code)) return s * (glyph->a + glyph->b + glyph->c);
    return layout ? kPlaceholderAdvance : 0.0f;
}

float CUIFont::GetTextWidth(const std::u16string& text) const {
    float width = 0.0f;
    for (char16_t c : text) {
        if (c == u'\n') break;
        width += GetAdvance(c, false);
    }
    return width;
}

bool CUIFont::ClipQuad(SUIRect& screen, SUIRect& texture, const SUIRect& clip) {
    if (screen.left >= clip.left && screen.right <= clip.right && screen.top >= clip.top &&
        screen.bottom <= clip.bottom)
        return true;
    // A rectangle that merely touches the clip's edge is not rejected; it comes out with zero
    // width or height and the result is still true.
    if (screen.right < clip.left || screen.left > clip.right || screen.bottom < clip.top || screen.top > clip.bottom)
        return false;
    const float width = screen.right - screen.left, height = screen.bottom - screen.top;
    // Texture units per screen unit, signed so that flipped texture rectangles work too. Screen 0
    // to 10 over texture 0 to 1 gives 0.1, so a clip starting at 4 moves texture.left to 0.4.
    const float du = width != 0.0f ? (texture.right - texture.left) / width : 0.0f;
    const float dv = height != 0.0f ? (texture.bottom - texture.top) / height : 0.0f;
    if (screen.left < clip.left) {
        texture.left += (clip.left - screen.left) * du;
        screen.left = clip.left;
    }
    if (screen.right > clip.right) {
        texture.right -= (screen.right - clip.right) * du;
        screen.right = clip.right;
    }
    if (screen.top < clip.top) {
        texture.top += (clip.top - screen.top) * dv;
        screen.top = clip.top;
    }
    if (screen.bottom > clip.bottom) {
        texture.bottom -= (screen.bottom - clip.bottom) * dv;
        screen.bottom = clip.bottom;
    }
    return true;
}

void CUIFont::LayoutChar(CDrwBatchRenderer& batch, CDspView& view, std::int32_t order, std::uint32_t code,
                         std::uint32_t colour1, std::uint32_t colour2, float& x, float& y, float startX,
                         const SUIRect* clip) const {
    if (code == 10) {
        x = startX;
        y += m_LineHeight;
        return;
    }
    const float s = m_Size;
    const SUIGlyph* glyph = FindGlyph(code);
    // Keep this list in step with the cases in GetAdvance: a code added only there would still be
    // drawn as a glyph or placeholder box.
    const bool space = code == 9 || code == 32 || code == 160 || (code >= 8192 && code <= 8198) || code == 8287 ||
                       code == 8288;
    if (space) {
        x += GetAdvance(code, true);
        return;
    }
    SUIRect screen, texture;
    CDspMaterial* material = nullptr;
    std::uint32_t channel = 0;
    float advance = 0.0f;
    if (glyph) {
        // At size 20 with a = 0.1, b = 0.5 and c = 0.1, the box starts 2 right of the pen, is 10
        // wide, and the pen moves 14.
        screen.left = x + s * glyph->a;
        screen.right = screen.left + s * glyph->b;
        screen.top = y + s * glyph->yOffset;
        screen.bottom = screen.top + s * glyph->height;
        texture = {glyph->uL, glyph->vT, glyph->uR, glyph->vB};
        material = GetPageMaterial(glyph->page);
        channel = glyph->channel;
        advance = s * (glyph->a + glyph->b + glyph->c);
    } else {
        // The box stands on the baseline and is one font size high, but its width stays 10 at any
        // size. The caller's two colours are overridden.
        screen = {x, y - s, x + kPlaceholderAdvance, y};
        texture = {0.0f, 1.0f, 1.0f, 0.0f};
        material = GetPlaceholderMaterial();
        colour1 = colour2 = kPlaceholderColour;
        channel = kPlaceholderChannel;
        advance = kPlaceholderAdvance;
    }
    // The pen moves before the early returns below, so characters that are clipped away still take
    // up their space in the line.
    x += advance;

    const CDspViewport& viewport = view.GetViewport();
    if (viewport.width == 0 || viewport.height == 0) return;
    if (clip && !ClipQuad(screen, texture, *clip)) return;
    const float w = static_cast<float>(viewport.width), h = static_cast<float>(viewport.height);
    // Clipping cut both rectangles in proportion, so the ratios below equal the unclipped ones; a
    // zero extent left by ClipQuad gives a shift of 0.
    const float width = screen.right - screen.left, height = screen.bottom - screen.top;
    // One screen pixel's worth of texture: the first layer samples one pixel up and left.
    const float du = width != 0.0f ? (texture.right - texture.left) / width : 0.0f;
    const float dv = height != 0.0f ? (texture.bottom - texture.top) / height : 0.0f;
    auto corner = [&](float px, float py, float u, float v) {
        SUIFontVertex vertex;
        // Pixels to clip space: x = 200 in an 800-wide viewport gives -0.5. The y axis is flipped,
        // so pixel row 0 maps to 1 and the bottom edge to -1.
        vertex.x = px * 2.0f / w - 1.0f;
        vertex.y = 1.0f - py * 2.0f / h;
        vertex.channel = channel;
        vertex.colour1 = colour1;
        vertex.colour2 = colour2;
        vertex.u1 = u - du;
        vertex.v1 = v - dv;
        vertex.u2 = u;
        vertex.v2 = v;
        return vertex;
    };
    const SUIFontVertex bottomLeft = corner(screen.left, screen.bottom, texture.left, texture.bottom);
    const SUIFontVertex topLeft = corner(screen.left, screen.top, texture.left, texture.top);
    const SUIFontVertex topRight = corner(screen.right, screen.top, texture.right, texture.top);
    const SUIFontVertex bottomRight = corner(screen.right, screen.bottom, texture.right, texture.bottom);
    // Two triangles sharing the diagonal from bottom left to top right, both wound clockwise on
    // screen.
    const SUIFontVertex quad[6] = {bottomLeft, topLeft, topRight, bottomRight, bottomLeft, topRight};
    batch.AddVertices(order, material, kVertexFormat, sizeof(SUIFontVertex), 6, quad, DSP_PRIM_TRIANGLELIST);
}
