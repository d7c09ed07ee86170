#pragma once

// Base of every listener interface whose lists a save game can link into (each root of a listener family;
// CGdListenerList only holds listeners of such interfaces).
//
// A sink leaves, at run time, the lists it knows of: it finds its targets by id and removes itself. A save
// game's link records may put it into other lists as well, or into one list twice. So every link a load
// attaches is recorded (sink, list), and the sink's destruction takes it out of each list it was attached
// to, every entry of it; a list going first forgets its records. A list never dereferences a sink for this:
// a run-time listener that died without leaving its list stays that list's own business.
//
// Game data lives on one thread, but the records are one process-wide table, so they are guarded.
class CGdListenerSink {
protected:
    CGdListenerSink() = default;
    // A copy is a new listener: it sits in no list yet.
    CGdListenerSink(const CGdListenerSink&) noexcept {}
    CGdListenerSink& operator=(const CGdListenerSink&) noexcept { return *this; }
    ~CGdListenerSink() {
        if (m_AttachedByLoad) DetachLoaded();
    }

private:
    friend class CGdListenerListBase;
    void DetachLoaded();

    bool m_AttachedByLoad = false;  // only such sinks look themselves up on destruction
};
