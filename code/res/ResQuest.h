#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ResUnitID.h"

class CBaseStreamInput;

// A quest: its rewards (experience, coins, items, misc items), its tag and the units it concerns. Its three
// texts come from the language files. Value type owned by the database tables.
class CResQuest {
public:
    struct SEntry1 {
        uint32_t word = 0;
        uint16_t half = 0;
        bool operator==(const SEntry1&) const = default;
    };
    // Equipment id 0 stands for a random generic item of `level` whose base lists `requiredId` (0: any).
    struct SRewardItem {
        uint32_t item = 0;
        uint16_t level = 0;
        uint32_t requiredId = 0;
        bool operator==(const SRewardItem&) const = default;
    };
    struct SMiscReward {
        uint32_t item = 0;
        uint16_t count = 0;
        bool operator==(const SMiscReward&) const = default;
    };

    CResQuest() = default;
    // Reads a version-2 record; the tag is converted to upper case (a to z only). Throws std::runtime_error
    // "CResQuest::CResQuest: unhandled version (Version: N)" for another version (its fields cannot be told
    // from the next record's), the stream's error on truncated data.
    explicit CResQuest(CBaseStreamInput& in);

    uint32_t GetID() const { return m_ID; }
    uint32_t GetWord1() const { return m_Word1; }
    uint32_t GetWord2() const { return m_Word2; }
    uint8_t GetByte1() const { return m_Byte1; }
    uint32_t GetExperience() const { return m_Experience; }
    uint32_t GetCoins() const { return m_Coins; }
    uint8_t GetByte2() const { return m_Byte2; }
    const std::string& GetString() const { return m_String; }
    const std::string& GetTag() const { return m_Tag; }
    const std::vector<SEntry1>& GetList1() const { return m_List1; }
    const std::vector<SRewardItem>& GetRewardItems() const { return m_RewardItems; }
    const std::vector<SMiscReward>& GetMiscRewards() const { return m_MiscRewards; }
    const std::vector<std::pair<std::string, std::string>>& GetStringPairs() const { return m_StringPairs; }
    const std::map<CResUnitID, uint16_t>& GetUnitMap() const { return m_UnitMap; }

    // Set by the language files, in their stream order.
    void SetTexts(std::u16string text1, std::u16string text2, std::u16string text3);
    const std::u16string& GetText1() const { return m_Text1; }
    const std::u16string& GetText2() const { return m_Text2; }
    const std::u16string& GetText3() const { return m_Text3; }

private:
    uint32_t m_ID = 0;
    uint32_t m_Word1 = 0;
    uint32_t m_Word2 = 0;
    uint8_t m_Byte1 = 0;
    uint32_t m_Experience = 0;
    uint32_t m_Coins = 0;
    uint8_t m_Byte2 = 0;
    std::string m_String;
    std::string m_Tag;
    std::vector<SEntry1> m_List1;
    std::vector<SRewardItem> m_RewardItems;
    std::vector<SMiscReward> m_MiscRewards;
    std::vector<std::pair<std::string, std::string>> m_StringPairs;
    std::map<CResUnitID, uint16_t> m_UnitMap;
    std::u16string m_Text1;
    std::u16string m_Text2;
    std::u16string m_Text3;
};
