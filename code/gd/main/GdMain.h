#pragma once

#include <cstdint>

class CCnkFileInput;
class CCnkFileOutput;
class CGdLoadProgress;

// The root of the game data: creating it brings a whole world into being (empty, or read from a map or a
// save game), destroying it tears the world down. It creates and destroys the game-data singletons (step
// clock, id administration, weather schedule, random generator) and the script host and AI data store
// behind their seams, and it is the single entry for a step (DoStep) and a save (Save).
//
// One world is current at a time: its root owns the process-wide singletons (an existing clock,
// administration, weather schedule or generator is taken over). Another root may live while its world is held
// aside (CGdWorldAside); it is destroyed only while its world is current. Every entry (the constructors, a
// step, a save, the destructor) first sets the game data's floating-point state, as the command dispatch
// does: libraries loaded into the process may have changed it, and results must not depend on them.
// Single-threaded.
class CGdMain {
public:
    // A new, empty world of width × height cells with the player kits "pk_kit1" and "pk_kit2". Throws
    // std::invalid_argument for a size the world refuses (the singletons are torn down again).
    CGdMain(uint16_t width, uint16_t height);
    // A world read from an open map (mode 1) or save game (mode 2). noScript non-zero: the map's script is
    // not started. progress (may be null) is told between loading stages. seed re-seeds the random
    // generator after its state was read. Exceptions of the readers (wrong versions, short data, refused
    // chunks) pass out unchanged after the partly built world was torn down.
    CGdMain(CCnkFileInput& file, int mode, int noScript, CGdLoadProgress* progress, uint16_t seed);
    virtual ~CGdMain();
    CGdMain(const CGdMain&) = delete;
    CGdMain& operator=(const CGdMain&) = delete;

    // Advances to `step`: a jump of more than one step (or backwards) first moves every earlier event list
    // to step + 1. Returns 1.
    int DoStep(uint32_t step);
    // Chunks 1023 (mode 2), 1019, 900 (mode 2), 4000 (mode 2), the id administration's chunks, 3000, then
    // 2000 and 2001 (mode 2). Throws CFsException when the writer failed (code 8) or the file could not be
    // written.
    void Save(CCnkFileOutput& writer, int mode);

    // The floating-point state game data runs in: round to nearest, every exception masked, no flushing of
    // denormals; the exception flags cleared. Left set on return.
    static void SetFloatingPointState();

    void SetDesyncFlag() { m_DesyncFlag = 1; }
    int32_t GetDesyncFlag() const { return m_DesyncFlag; }

private:
    void Load(CCnkFileInput& file, int mode, int noScript, CGdLoadProgress* progress, uint16_t seed);
    static void TearDown();

    int32_t m_DesyncFlag = 0;
};
