#pragma once

#include <cstdint>

// The game's battle analyser, as the world music sees it. The editor makes none: nothing here is called
// there, and a visualisation made without an analyser plays no battle music.

// One side of an analysis: among others the number of its units and their strength.
struct SLogCheckBattleSide {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint32_t third = 0;
    std::uint32_t strength = 0;
};

class CLogCheckBattleAnalyserListener {
public:
    // After each analysis: the listener's own side first.
    virtual void OnBattleAnalysis(const SLogCheckBattleSide& own, const SLogCheckBattleSide& other) = 0;

protected:
    ~CLogCheckBattleAnalyserListener() = default;
};

class CLogCheckBattleAnalyser {
public:
    virtual void AddListener(CLogCheckBattleAnalyserListener* listener, const char* description) = 0;
    virtual void RemoveListener(CLogCheckBattleAnalyserListener* listener) = 0;

protected:
    ~CLogCheckBattleAnalyser() = default;
};
