#pragma once

class CGdFigure;
class CResUnitBase;

// The record of the figure's own unit kind (RTS, hero, avatar, else NPC). Heroes and avatars have tables of
// their own: asking the NPC table for them would report a missing record. A record the database lacks ends
// in its critical-error report.
const CResUnitBase& EdUnitRecord(const CGdFigure& figure);
