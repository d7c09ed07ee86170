/*
 * Keeps one listener registration on the player being watched: SetPlayer moves it, and destruction
 * of either side ends it.
 */
#include "LogCmdSender.h"

#include "GdPlayer.h"

CLogCmdSender::CLogCmdSender(CLogTriggerBase* trigger, CGdMain* gameData)
    : m_Trigger(trigger), m_GameData(gameData) {}

CLogCmdSender::~CLogCmdSender() {
    if (m_Player) m_Player->RemoveListener(static_cast<CGdPlayerListener*>(this));
}

void CLogCmdSender::SetPlayer(CGdPlayer* player) {
    // Removing first means that setting the same player again still leaves one registration.
    if (m_Player) m_Player->RemoveListener(static_cast<CGdPlayerListener*>(this));
    m_Player = player;
    if (m_Player) m_Player->AddListener(static_cast<CGdPlayerListener*>(this), "CLogCmdSender");
}

uint32_t CLogCmdSender::GetGlobalPlayer() const {
    return m_Player ? m_Player->GetGlobalPlayer() : 0;
}

void CLogCmdSender::OnPlayerDestroy(CGdPlayer* player) {
    // Compares references, not pointers; news of another player is ignored.
    if (!m_Player || !player || !(player->GetRef() == m_Player->GetRef())) return;
    m_Player->RemoveListener(static_cast<CGdPlayerListener*>(this));
    m_Player = nullptr;
}
