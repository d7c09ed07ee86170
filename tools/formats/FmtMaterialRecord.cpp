/*
 * Serialises one material record in either of two layouts, chosen by its version, and returns the
 * bytes. Version 0 takes an early return and drops subKind, integers and strings; other versions
 * write a marked version word and add fields as the version rises.
 */
#include "FmtMaterialRecord.h"

#include "FmtBlobWriter.h"

std::string FmtWriteMaterialRecord(const FmtMaterialRecord& r) {
    FmtBlobWriter w;
    w.U16(r.typeCode);
    if (r.version == 0) {
        w.U32(r.flags);
        // Counts in this form are one byte, so a list may hold at most 255 entries.
        w.U8(static_cast<std::uint8_t>(r.textures.size()));
        for (const auto& t : r.textures) {
            w.U32(t.tag);
            w.Bytes(t.name);
            w.U8(0);
            w.U32(t.value);
        }
        w.U8(static_cast<std::uint8_t>(r.colors.size()));
        for (const auto& c : r.colors) w.U32(c.tag).F32(c.r).F32(c.g).F32(c.b);
        w.U8(static_cast<std::uint8_t>(r.floats.size()));
        for (const auto& f : r.floats) w.U32(f.tag).F32(f.value);
        return w.Data();
    }
    w.U32(0xFADED000u + r.version);
    // Comes between the version word and the flags, so its presence shifts all that follows by
    // four bytes.
    if (r.version >= 4) w.I32(r.subKind);
    w.U32(r.flags);
    w.U32(static_cast<std::uint32_t>(r.textures.size()));
    for (const auto& t : r.textures) w.U32(t.tag).Str(t.name).U32(t.value);
    w.U32(static_cast<std::uint32_t>(r.colors.size()));
    for (const auto& c : r.colors) w.U32(c.tag).F32(c.r).F32(c.g).F32(c.b);
    w.U32(static_cast<std::uint32_t>(r.floats.size()));
    for (const auto& f : r.floats) w.U32(f.tag).F32(f.value);
    if (r.version >= 2) {
        w.U32(static_cast<std::uint32_t>(r.integers.size()));
        for (std::uint32_t i : r.integers) w.U32(i);
    }
    if (r.version >= 3) {
        w.U32(static_cast<std::uint32_t>(r.strings.size()));
        for (const auto& s : r.strings) w.Str(s);
    }
    return w.Data();
}
