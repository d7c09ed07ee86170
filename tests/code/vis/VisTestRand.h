#pragma once

#include <cstddef>
#include <vector>

#include "ResRand.h"

// The C library's rand replaced for the scope by a script of values, repeated from the start when it runs
// out. One at a time.
class CVisScriptedRand {
public:
    explicit CVisScriptedRand(std::vector<int> values) : m_Previous(ResSetRandFunction(&Next)) {
        Values() = std::move(values);
        Position() = 0;
        Calls() = 0;
    }
    ~CVisScriptedRand() { ResSetRandFunction(m_Previous); }
    CVisScriptedRand(const CVisScriptedRand&) = delete;
    CVisScriptedRand& operator=(const CVisScriptedRand&) = delete;

    void Set(std::vector<int> values) {
        Values() = std::move(values);
        Position() = 0;
    }
    // Draws so far.
    static std::size_t& Calls() {
        static std::size_t calls = 0;
        return calls;
    }

private:
    static std::vector<int>& Values() {
        static std::vector<int> values;
        return values;
    }
    static std::size_t& Position() {
        static std::size_t position = 0;
        return position;
    }
    static int Next() {
        ++Calls();
        if (Values().empty()) return 0;
        if (Position() >= Values().size()) Position() = 0;
        return Values()[Position()++];
    }

    ResRandFunction m_Previous;
};
