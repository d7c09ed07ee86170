#pragma once

#include <cstddef>

struct SScriptLuaBudget;

// Memory the host keeps on a script's behalf (names, texts, the objects a script builds), counted against
// the memory cap of the Lua state whose call made it for as long as its holder lives. A copy is the host's
// own and keeps nothing. The holder must not outlive the state: everything a script builds goes with its
// host, before the state closes.
class CScriptLuaKept {
public:
    CScriptLuaKept() = default;
    CScriptLuaKept(const CScriptLuaKept&) {}
    CScriptLuaKept& operator=(const CScriptLuaKept&) { return *this; }
    ~CScriptLuaKept();

    // Adds `bytes` to what this holder keeps; a holder counts against the first budget it was given.
    void Add(SScriptLuaBudget& budget, std::size_t bytes);
    // Growth outside a script's call (an action that grows as it executes): adds `bytes` to the budget this
    // holder counts against when that budget has room, and returns false, adding nothing, when it has none.
    // A holder no script has charged (loaded from a save game) grows freely.
    bool TryAdd(std::size_t bytes);
    std::size_t GetBytes() const { return m_Bytes; }
    // Gives back all this holder counts, once what it held is gone (a store replaced); later bytes count
    // against the same budget.
    void GiveBack();

private:
    SScriptLuaBudget* m_Budget = nullptr;
    std::size_t m_Bytes = 0;
};

// Whether an object that Lua may hold handles to still exists. The host deletes machines, states,
// transitions, actions and conditions while scripts keep their handles: each handle shares a cell with the
// object, which the object's end marks dead, so a call through the handle fails instead of reaching freed
// memory. A copy is another object with a life of its own.
class CScriptLuaLife {
public:
    struct SCell {
        bool alive = true;
        // The object (while it lives) and each handle.
        std::size_t references = 1;
    };

    CScriptLuaLife() = default;
    CScriptLuaLife(const CScriptLuaLife&) {}
    CScriptLuaLife& operator=(const CScriptLuaLife&) { return *this; }
    ~CScriptLuaLife() {
        if (!m_Cell) return;
        m_Cell->alive = false;
        Drop(m_Cell);
    }

    // The cell with one more reference, for a new handle (Drop gives it back).
    SCell* Share() {
        if (!m_Cell) m_Cell = new SCell;
        ++m_Cell->references;
        return m_Cell;
    }
    static void Drop(SCell* cell) {
        if (--cell->references == 0) delete cell;
    }
    // Handles read the object as gone from now on, while it is still whole (a host closing its state).
    void End() {
        if (m_Cell) m_Cell->alive = false;
    }

private:
    SCell* m_Cell = nullptr;
};
