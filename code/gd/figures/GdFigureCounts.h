#pragma once

class CGdFigure;

// A player's unit counts follow its RTS figures (unit category 2): workers count one, others their unit's
// warrior slots; titans switch the player's titan on and off, unit 193 is counted as the special unit.
// Figures flagged uncounted (Flags bit 0x8) or held by a taking-over spell (Converted) change nothing.

// The figure is set up for (or taken over by) its owning player.
void AddFigureToPlayerCounts(const CGdFigure& figure);
// The figure died or vanished. A live taking-over spell on it (type 168, then 319, which wins) names the
// player instead of the owner.
void RemoveFigureFromPlayerCounts(const CGdFigure& figure);
