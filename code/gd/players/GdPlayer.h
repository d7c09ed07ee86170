#pragma once

#include <cstdint>

#include "GdListenerList.h"
#include "GdPlayerBase.h"
#include "GdPlayerListener.h"

// The human player's entity (category 7): the player base with the WASD desync flag of direct figure
// movement and a second listener list for the events of the player's user interface. Built only by the
// entity factory from chunk 1013.
class CGdPlayer : public CGdPlayerBase {
public:
    static constexpr uint8_t kSaveGameVersion = 1;

    // The player base, then in save games the record (version 1: WASDDesync) and the player listener
    // list's link source. Throws std::runtime_error "CGdPlayer::CGdPlayer: savegame: wrong version!" on
    // another version, and what the player base throws.
    CGdPlayer(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    // Tells the player listeners OnPlayerDestroy first; then the player base's teardown follows.
    ~CGdPlayer() override;

    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    // The player base's feed, then WASDDesync.
    void Crc(CBaseStreamOutput& checksum) const override;

    int32_t GetWASDDesync() const { return m_WASDDesync; }
    void SetWASDDesync(int32_t value) { m_WASDDesync = value; }

    // Adds to the entity's listener list and to the player listener list; removing takes it out of both.
    using CGdPlayerBase::AddListener;
    using CGdPlayerBase::RemoveListener;
    void AddListener(CGdPlayerListener* listener, const char* description);
    void RemoveListener(CGdPlayerListener* listener);
    const CGdListenerList<CGdPlayerListener>& GetPlayerListeners() const { return m_PlayerListeners; }

private:
    int32_t m_WASDDesync = 0;
    CGdListenerList<CGdPlayerListener> m_PlayerListeners;
};
