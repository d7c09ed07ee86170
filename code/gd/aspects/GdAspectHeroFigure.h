#pragma once

#include <cstdint>

#include "GdAspect.h"

// Ties a hero figure to its record in the owning player's RPG data (aspect type 21): the hero's position in
// the player's hero list. Only save games carry it; owned by its figure.
class CGdAspectHeroFigure : public CGdAspect {
public:
    static constexpr uint8_t kVersion = 1;

    CGdAspectHeroFigure(CGdEntity& figure, uint16_t heroPosition);
    // Version 1 and the position, in either mode. Throws std::runtime_error "CGdAspectHeroFigure: map-file
    // wrong version!" (mode 1) or "CGdAspectHeroFigure: save-file wrong version!" on another version, the
    // stream's and the base part's errors otherwise.
    CGdAspectHeroFigure(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    // Mode 2: the base part, version 1 and the position. A map holds the bare type, which is all the aspect
    // factory reads of a map record.
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

    uint16_t GetHeroPosition() const { return m_HeroPosition; }

private:
    uint16_t m_HeroPosition = 0;
};
