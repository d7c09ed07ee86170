/*
 * Writes a bitmap font description as one byte string, field by field.
 */
#include "FmtFontFile.h"

#include "FmtBlobWriter.h"

std::string FmtWriteFont(const FmtFont& font) {
    FmtBlobWriter w;
    w.U16(uint16_t(font.glyphs.size())).U16(uint16_t(font.pages.size())).U16(font.first).U16(font.last);
    w.F32(font.lineHeightFactor).F32(font.size);
    for (const std::string& page : font.pages) w.Str(page);
    // No count is stored; codes 32 to 126 need 126 - 32 + 1 = 95 entries.
    for (uint16_t entry : font.map) w.U16(entry);
    for (const FmtFontGlyph& g : font.glyphs) {
        w.F32(g.uL).F32(g.vT).F32(g.uR).F32(g.vB).F32(g.a).F32(g.b).F32(g.c).F32(g.height).F32(g.yOffset);
        w.U32(g.page).U32(g.channel);
    }
    return w.Data();
}
