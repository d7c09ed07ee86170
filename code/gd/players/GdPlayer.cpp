/*
 * Extends the player base's loading, saving, checksum and dump by one field and keeps a further
 * listener list. The constructor and Save must agree on the order: base part, version byte,
 * m_WASDDesync, then the listener links; with mode 1 both stop after the base part.
 */
#include "GdPlayer.h"

#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"

CGdPlayer::CGdPlayer(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdPlayerBase(CATEGORY_PLAYER, in, mode, links) {
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    // Another version would leave WASDDesync for the next record to read.
    if (version != kSaveGameVersion)
        throw std::runtime_error("CGdPlayer::CGdPlayer: savegame: wrong version!");
    in >> m_WASDDesync;
    if (links) links->LoadSourceInfo(&m_PlayerListeners, "CGdPlayer::Constructor");
}

// The body runs before members and base are torn down, so listeners are still handed a whole
// CGdPlayer.
CGdPlayer::~CGdPlayer() {
    m_PlayerListeners.Notify([this](CGdPlayerListener& listener) { listener.OnPlayerDestroy(this); });
}

void CGdPlayer::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdPlayerBase::Save(out, mode, links);
    if (mode == 1) return;
    out << kSaveGameVersion << m_WASDDesync;
    if (links) SaveListenerLinks(m_PlayerListeners, *links, "CGdPlayer::Save");
}

void CGdPlayer::Crc(CBaseStreamOutput& checksum) const {
    CGdPlayerBase::Crc(checksum);
    checksum << m_WASDDesync;
}

void CGdPlayer::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    // Crc is virtual, so the base's dump called below prints this same number again.
    Crc(crc);
    out << "# CGdPlayer #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    CGdPlayerBase::DebugDump(out);
    out << "WASDDesync: " << int(m_WASDDesync) << "\n";
    out << "# \\CGdPlayer #\n";
}

void CGdPlayer::AddListener(CGdPlayerListener* listener, const char* description) {
    // The base class has its own list under the name m_PlayerListeners; this overload does not
    // touch it.
    CGdEntity::AddListener(listener, description);
    m_PlayerListeners.Add(listener, description);
}

void CGdPlayer::RemoveListener(CGdPlayerListener* listener) {
    CGdEntity::RemoveListener(listener);
    m_PlayerListeners.Remove(listener);
}
