/*
 * Answers the manager's shortcuts through the root; without a root GetLogType raises an assertion,
 * while the terrain and fog-of-war getters return null quietly.
 */
#include "BaseAssert.h"
#include "VisMain.h"
#include "SkAnimation.h"
#include "VisManager.h"

CLogTypeBase* CVisManager::GetLogType() const {
    if (!m_Root) {
        AssertFailedMsg(".\\VisManager.cpp", 975, "",
                        "VisMain pointer is NULL");
        return nullptr;
    }
    return m_Root->GetLogType();
}

CVisTerrain* CVisManager::GetTerrain() const { return m_Root ? m_Root->GetTerrain() : nullptr; }

CVisFOW* CVisManager::GetFogOfWar() const { return m_Root ? m_Root->GetFogOfWar() : nullptr; }
