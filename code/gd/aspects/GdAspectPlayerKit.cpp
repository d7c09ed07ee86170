/*
 * Supplies the aspect type, the class name for the error texts and the dump's labels, while the
 * base class stores, reads, saves and checksums the kit tag.
 */
#include "GdAspectPlayerKit.h"

#include "BaseStreamTextOutput.h"

CGdAspectPlayerKit::CGdAspectPlayerKit(CGdEntity& owner, const std::string& kitTag)
    : CGdAspectTagString(owner, TYPE_PLAYER_KIT, kitTag) {}

CGdAspectPlayerKit::CGdAspectPlayerKit(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                       CGdListenerLoadSaveLoad* links)
    : CGdAspectTagString(owner, TYPE_PLAYER_KIT, in, mode, links, "CGdAspectPlayerKit") {}

void CGdAspectPlayerKit::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# AspectPlayerKit #\n";
    CGdAspect::DebugDump(out);
    out << "PlayerKit: " << m_Tag << "\n";
    out << "# \\AspectPlayerKit #\n";
}
