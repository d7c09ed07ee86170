/*
 * Carries one string between memory, stream and checksum; the reading constructor and Save both
 * place the version byte before it, so the two have to change together.
 */
#include "GdAspectTagString.h"

#include <stdexcept>

#include "BaseStream.h"

CGdAspectTagString::CGdAspectTagString(CGdEntity& owner, int32_t type, const std::string& tag)
    : CGdAspect(owner, type), m_Tag(tag) {}

CGdAspectTagString::CGdAspectTagString(CGdEntity& owner, int32_t type, CBaseStreamInput& in, int mode,
                                       CGdListenerLoadSaveLoad* links, const char* className)
    : CGdAspect(owner, type, in, mode, links) {
    uint8_t version = 0;
    in >> version;
    // The base part is already constructed here, so a throw runs its destructor but not the one of
    // this class.
    if (version != kVersion) {
        throw std::runtime_error(std::string(className) +
                                 (mode == 1 ? ": map-file wrong version!" : ": save-file wrong version!"));
    }
    in >> m_Tag;
}

void CGdAspectTagString::Crc(CBaseStreamOutput& checksum) const {
    CGdAspect::Crc(checksum);
    checksum << m_Tag;
}

void CGdAspectTagString::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspect::Save(out, mode, links);
    out << kVersion << m_Tag;
}
