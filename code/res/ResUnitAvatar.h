#pragma once

#include <cstdint>
#include <string>

#include "ResSharedFields.h"
#include "ResSpellManager.h"
#include "ResUnitBase.h"

// The player's own character.
class CResUnitAvatar : public CResUnitBase {
public:
    // Scale 1.0 (every other default unit has scale 0).
    CResUnitAvatar();
    // Reads the base part, then the version-2 avatar part. Throws std::runtime_error
    // "CResUnitAvatar::CResUnitAvatar: wrong file version! (Version: N)\n" for another version of this part.
    explicit CResUnitAvatar(CBaseStreamInput& in);

    uint16_t GetWord1() const { return m_Word1; }
    // Taken over by the avatar's figure when it is created.
    uint16_t GetAvatarWord() const { return m_AvatarWord; }
    uint8_t GetByte() const { return m_Byte; }
    uint32_t GetWord3() const { return m_Word3; }
    const std::u16string& GetText() const { return m_Text; }
    const CResStartItemList& GetStartItems() const { return m_StartItems; }
    const CResIdList& GetIds() const { return m_Ids; }
    const CResSpellManager& GetSecondSpellManager() const { return m_SecondSpells; }

private:
    uint16_t m_Word1 = 0;
    uint16_t m_AvatarWord = 0;
    uint8_t m_Byte = 0;
    uint32_t m_Word3 = 0;
    std::u16string m_Text;
    CResStartItemList m_StartItems;
    CResIdList m_Ids;
    CResSpellManager m_SecondSpells;
};
