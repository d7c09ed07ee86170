#pragma once

#include <cstdint>

#include "LogTypeBase.h"

class CCnkFileInput;
class CGdLoadProgress;

// The editor's logic type for a new, empty map: a world of width × height cells with the player kits
// "pk_kit1" and "pk_kit2", one team setup "setup" (the built-in teams, "left" with "player one" and
// "right" with "player two") and default map information. Throws what the world throws for a size it
// refuses.
class CLogTypeEditorEmptyMap : public CLogTypeBase {
public:
    // `extra` is passed on by the editor as 0 and ignored.
    CLogTypeEditorEmptyMap(CLogTriggerBase* trigger, int width, int height, int extra);
    ~CLogTypeEditorEmptyMap() override;
    bool IsEditor() const override { return true; }
};

// The editor's logic type for a map read from an open map file: the world (script not started, random seed
// 0xF0F0), the team setups (chunk 9000) and the map information (chunk 9010). progress may be null. The
// readers' exceptions pass out; the world is then torn down. A file that yields no world (chunk 1000 missing,
// empty or of an unknown version) is refused with CBaseFileError naming the file and the chunk: before any
// of it is read, or, when its world record gives none, after the same tear-down.
class CLogTypeEditorLoadMap : public CLogTypeBase {
public:
    static constexpr uint16_t kSeed = 0xF0F0;

    CLogTypeEditorLoadMap(CLogTriggerBase* trigger, CCnkFileInput* reader, CGdLoadProgress* progress);
    ~CLogTypeEditorLoadMap() override;
    bool IsEditor() const override { return true; }
};
