#pragma once

// Common base of the save-game link collector (CGdListenerLoadSaveSave) and resolver
// (CGdListenerLoadSaveLoad).
class CGdListenerLoadSaveBase {
public:
    virtual ~CGdListenerLoadSaveBase() = default;
};
