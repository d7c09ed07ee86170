#pragma once

#include <cstdint>
#include <map>

class CGdFigure;
class CGdFigureListener;

// How often one listener is registered with each figure, by figure id. A figure added twice to a list is
// registered twice; counting lets the owner forget a destroyed figure's registrations (its listener list
// dies with it) and take back exactly the remaining ones from figures that still exist, so no figure is
// left calling a destroyed listener. Single-threaded.
class CLogFigureRegistrations {
public:
    explicit CLogFigureRegistrations(CGdFigureListener* listener) : m_Listener(listener) {}

    // The registered figure (category 1) with this id, or null.
    static CGdFigure* FindFigure(uint32_t id);

    // Registers with the figure `id` when it is a registered figure; `description` names the listener.
    void Register(uint32_t id, const char* description);
    // Takes back one registration from the figure `id` when it is a registered figure and one is left.
    void Unregister(uint32_t id);
    // The figure is being destroyed: its list goes with it.
    void Forget(uint32_t id) { m_Counts.erase(id); }
    // Takes back every remaining registration from figures that still exist.
    void UnregisterAll();

    uint32_t GetCount(uint32_t id) const;

private:
    CGdFigureListener* m_Listener;
    std::map<uint32_t, uint32_t> m_Counts;
};
