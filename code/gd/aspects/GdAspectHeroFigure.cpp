/*
 * Stores one number, the hero position, with a figure and carries it through save games, the
 * checksum and the debug dump. The position is set by either constructor and has no setter, and
 * triggers have no effect on it.
 */
#include "GdAspectHeroFigure.h"

#include <stdexcept>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"

CGdAspectHeroFigure::CGdAspectHeroFigure(CGdEntity& figure, uint16_t heroPosition)
    : CGdAspect(figure, TYPE_HERO_FIGURE), m_HeroPosition(heroPosition) {}

CGdAspectHeroFigure::CGdAspectHeroFigure(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                         CGdListenerLoadSaveLoad* links)
    : CGdAspect(owner, TYPE_HERO_FIGURE, in, mode, links) {
    uint8_t version = 0;
    in >> version;
    // Checked before the position is read, since the layout behind another version is unknown; the
    // mode only selects the error text.
    if (version != kVersion) {
        throw std::runtime_error(mode == 1 ? "CGdAspectHeroFigure: map-file wrong version!"
                                           : "CGdAspectHeroFigure: save-file wrong version!");
    }
    in >> m_HeroPosition;
}

int CGdAspectHeroFigure::Trigger(uint32_t) {
    return 1;
}

void CGdAspectHeroFigure::Crc(CBaseStreamOutput& checksum) const {
    CGdAspect::Crc(checksum);
    checksum << m_HeroPosition;
}

void CGdAspectHeroFigure::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspect::Save(out, mode, links);
    // The factory reads nothing past a map record's type, so anything more would put the map out of step.
    if (mode == 1) return;
    // Same order as the loading constructor reads; the version must come first.
    out << kVersion << m_HeroPosition;
}

void CGdAspectHeroFigure::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# AspectHeroFigure #\n";
    CGdAspect::DebugDump(out);
    out << "HeroPosition: " << unsigned(m_HeroPosition) << "\n";
    out << "# \\AspectHeroFigure #\n";
}
