/*
 * Holds the one factory that sound sets are made with. It starts as a function that ignores the
 * name and returns the silent set, so callers get an object before any factory is installed.
 */
#include "VisCharacterSoundSet.h"

namespace {
std::unique_ptr<CVisCharacterSoundSet> MakeNullCharacterSoundSet(const std::string&) {
    return std::make_unique<CVisCharacterSoundSetNull>();
}
VisCharacterSoundSetFactory g_CharacterSoundSetFactory = &MakeNullCharacterSoundSet;
}  // namespace

VisCharacterSoundSetFactory VisSetCharacterSoundSetFactory(VisCharacterSoundSetFactory factory) {
    const VisCharacterSoundSetFactory previous = g_CharacterSoundSetFactory;
    // Never stored as null, so VisMakeCharacterSoundSet calls it unchecked.
    g_CharacterSoundSetFactory = factory ? factory : &MakeNullCharacterSoundSet;
    return previous;
}

std::unique_ptr<CVisCharacterSoundSet> VisMakeCharacterSoundSet(const std::string& soundSetName) {
    return g_CharacterSoundSetFactory(soundSetName);
}
