#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "GdEntityPosition.h"
#include "MatMatrix43.h"

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;
class CGdEntity;
class CGdFigure;
class CPathRect;

// The places around a building where figures stand to work at it or attack it in melee: the building's
// work locators placed with its transform, pushed onto walkable ground and derived per figure radius type.
// A position is addressed by a byte; 255 means none, so the list keeps at most 255 positions.
// Saved in save games only. Game thread only.
class CGdEntityPositionList {
public:
    static constexpr uint8_t kNone = 255;
    static constexpr size_t kMaxPositions = 255;
    static constexpr uint8_t kSaveVersion = 1;

    explicit CGdEntityPositionList(const CMatMatrix43& base) : m_Base(base) {}

    // The building whose team decides who is hostile (not owned; outlives the list).
    void SetBuilding(const CGdEntity* building) { m_Building = building; }
    void SetBaseTransform(const CMatMatrix43& base) { m_Base = base; }
    const CMatMatrix43& GetBaseTransform() const { return m_Base; }
    std::vector<CGdEntityPosition>& GetPositions() { return m_Positions; }
    const std::vector<CGdEntityPosition>& GetPositions() const { return m_Positions; }
    void Clear() { m_Positions.clear(); }

    // Appends every local transform placed with the base (local × base) as a radius-type-1 position;
    // positions beyond the 255th are dropped.
    void AddLocators(const std::vector<CMatMatrix43>& locators);
    // Moves type-1 places that lie off the path map onto it and derives types 2 and 3. With
    // `sameRect`, every place must share the first place's path rectangle; places elsewhere lose type 1.
    // True when every type-1 place lay on the path map before the repair.
    bool RepairPositions(bool sameRect);
    // Walks the type-1 place outward (up to 1.8) to the first fine cell of value 1. False, nothing changed,
    // when there is none, when it lies in another rectangle than `rect`, or when the locator faces straight
    // up or down (no ground direction).
    bool RepairInnerPosition(uint8_t index, const CPathRect* rect);
    void DeriveOuterPositions(uint8_t index, const CPathRect* rect);

    // The best place for the figure: nearest, with 5 per incoming figure of the figure's side added.
    // `onlyFree` skips reserved places; `checking` skips places other figures stand on.
    std::pair<CGdEntityPosition, uint8_t> FindPositionFor(const CGdFigure& figure, bool onlyFree,
                                                          bool checking) const;
    CGdEntityPosition GetPositionFor(const CGdFigure& figure, bool onlyFree) const;
    CGdEntityPosition FindNearestOfKind(uint8_t kind, float x, float z) const;
    CGdEntityPosition FindPositionOfKind(uint8_t kind, const CPathRect* rect) const;

    bool ReservePosition(uint8_t index, const CGdFigure& figure);
    bool ReleaseByKey(uint32_t id);

    // A bad index is reported as a critical error; after an ignored report a spare position is given
    // and the counters change nothing in the list.
    CGdEntityPosition& GetPosition(uint8_t index);
    void IncIncomingEnemy(uint8_t index);
    void DecIncomingEnemy(uint8_t index);
    void IncIncomingSelf(uint8_t index);
    void DecIncomingSelf(uint8_t index);

    // Version 1, the base transform, u32 count, the 157-byte positions (three transforms each).
    void Save(CBaseStreamOutput& out) const;
    // Throws std::runtime_error for another version (the building's record cannot be read on) and the
    // stream's error on short data. Keeps the first 255 positions of what it reads.
    void Load(CBaseStreamInput& in);
    void Crc(CBaseStreamOutput& checksum) const;
    void DebugDump(CBaseStreamTextOutput& out) const;

private:
    uint16_t* Counter(uint8_t index, bool enemy, const char* function);

    CMatMatrix43 m_Base;
    std::vector<CGdEntityPosition> m_Positions;
    const CGdEntity* m_Building = nullptr;
    CGdEntityPosition m_Spare;
};
