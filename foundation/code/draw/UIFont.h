#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBaseStreamInput;
class CDrwBatchRenderer;
class CDspFontMaterial;
class CDspMonoColorMaterial;
class CDspStdTexture;
class CDspView;

// One glyph of a font file (44 bytes as stored): its rectangle on its page in texture coordinates, the
// bearings, width, height and vertical offset in units of the font size, the page and the channel word.
struct SUIGlyph {
    float uL = 0.0f, vT = 0.0f, uR = 0.0f, vB = 0.0f;
    float a = 0.0f, b = 0.0f, c = 0.0f;
    float height = 0.0f, yOffset = 0.0f;
    std::uint32_t page = 0;
    std::uint32_t channel = 0;
};
static_assert(sizeof(SUIGlyph) == 44);

// A glyph corner as the font material draws it (vertex format 0x78014, 48 bytes).
struct SUIFontVertex {
    float x = 0.0f, y = 0.0f;  // clip space
    std::uint32_t channel = 0;  // read as a colour: channel mask (r, g, b) and alpha weight (a)
    std::uint32_t colour1 = 0;
    std::uint32_t colour2 = 0;
    float u1 = 0.0f, v1 = 0.0f;  // shifted by one screen pixel
    float u2 = 0.0f, v2 = 0.0f;
    std::uint8_t unused[12] = {};
};
static_assert(sizeof(SUIFontVertex) == 48);

// Left, top, right, bottom.
struct SUIRect {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

// A bitmap font read from a font file (".dft", little-endian): u16 glyph count G, page count P, first code F,
// last code L; f32 line-height factor and nominal size; per page a u32 length and the texture file name; the
// character map (u16 glyph index per code F..L, 0xFFFF none); G glyph records. Text is laid out character by
// character into glyph quads appended to a batch renderer. Characters without a glyph are drawn as a
// 10-pixel magenta box with a placeholder material that all live fonts share. GUI thread only.
class CUIFont {
public:
    static constexpr std::uint32_t kVertexFormat = 0x78014;
    static constexpr std::uint32_t kNoGlyph = 0xFFFF;

    // Opens and loads the file. File-system errors (a missing or short file) propagate as CFsException; a
    // file naming a glyph or page it does not have throws CBaseFileError carrying the file name (the cause
    // nested).
    explicit CUIFont(const std::string& fileName);
    // A font loaded from a stream (errors as Load).
    explicit CUIFont(CBaseStreamInput& in);
    virtual ~CUIFont();
    CUIFont(const CUIFont&) = delete;
    CUIFont& operator=(const CUIFont&) = delete;

    // Replaces the font with the stream's: creates a texture and a font material per page, reads the map and
    // the glyphs, then checks every map entry against the glyph count and every glyph's page against the page
    // count. Throws the stream's read error on short data and CBaseStreamException 2 for a bad index; the font
    // is then unusable and should be destroyed.
    void Load(CBaseStreamInput& in);

    // Current size := size; line height := lineHeight, or size × the file's factor when lineHeight is 0.
    void SetSize(float size, float lineHeight);
    // Width of the text up to its first line feed (characters without a glyph count 0).
    float GetTextWidth(const std::u16string& text) const;
    // Lays out one character at the pen (x, y), the baseline, and moves the pen: a line feed returns to
    // startX one line down; spaces and tabs only advance; a glyph (or the placeholder box) is clipped to
    // `clip` when given and appended to the batch as two triangles at `order`. Colours are A8R8G8B8 words.
    void LayoutChar(CDrwBatchRenderer& batch, CDspView& view, std::int32_t order, std::uint32_t code,
                    std::uint32_t colour1, std::uint32_t colour2, float& x, float& y, float startX,
                    const SUIRect* clip) const;
    // Cuts the screen rectangle to the clip and the texture rectangle by the same fractions. False (nothing
    // changed) when nothing is left.
    static bool ClipQuad(SUIRect& screen, SUIRect& texture, const SUIRect& clip);

    // Pen advance of a code at the current size; `layout` gives the placeholder's 10 to codes without glyph.
    float GetAdvance(std::uint32_t code, bool layout) const;
    // The glyph of a code, or null.
    const SUIGlyph* FindGlyph(std::uint32_t code) const;

    float GetSize() const { return m_Size; }
    float GetLineHeight() const { return m_LineHeight; }
    float GetNominalSize() const { return m_NominalSize; }
    float GetLineHeightFactor() const { return m_LineHeightFactor; }
    std::uint16_t GetFirstCode() const { return m_FirstCode; }
    std::uint16_t GetLastCode() const { return m_LastCode; }
    const std::vector<SUIGlyph>& GetGlyphs() const { return m_Glyphs; }
    const std::vector<std::string>& GetPageNames() const { return m_PageNames; }
    CDspFontMaterial* GetPageMaterial(std::uint32_t page) const;
    const std::string& GetFileName() const { return m_FileName; }

    // The shared placeholder material while any font holds it, else null.
    static CDspMonoColorMaterial* GetPlaceholderMaterial();

private:
    // One font's hold on the shared placeholder: the first hold creates it, the last release deletes it.
    class CPlaceholderHold {
    public:
        CPlaceholderHold() = default;
        ~CPlaceholderHold();
        CPlaceholderHold(const CPlaceholderHold&) = delete;
        CPlaceholderHold& operator=(const CPlaceholderHold&) = delete;
        void Acquire();

    private:
        bool m_Held = false;
    };

    void Clear();

    std::uint16_t m_FirstCode = 0;
    std::uint16_t m_LastCode = 0;
    float m_NominalSize = 0.0f;
    float m_LineHeightFactor = 0.0f;
    std::vector<SUIGlyph> m_Glyphs;
    std::vector<std::uint16_t> m_Map;
    float m_SpaceWidth = 0.2f;
    std::vector<std::string> m_PageNames;
    std::vector<std::unique_ptr<CDspStdTexture>> m_PageTextures;
    std::vector<std::unique_ptr<CDspFontMaterial>> m_PageMaterials;
    float m_Size = 0.0f;
    float m_LineHeight = 0.0f;
    std::string m_FileName;
    CPlaceholderHold m_Placeholder;
};
