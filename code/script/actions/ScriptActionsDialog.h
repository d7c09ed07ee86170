#pragma once

#include <cstdint>
#include <string>

#include "ScriptActionFields.h"
#include "ScriptActionLayouts.h"

// Dialog actions: three change the world through the script commands, four tell the script host's listeners.
// Load constructors read what follows the type id.

// Gives the tagged entity a dialog of the type, or changes the type of the one it has.
class CScriptActionSetDialog : public TScriptActionTagValue<std::uint32_t> {
public:
    static constexpr std::uint32_t kType = 44;
    // Values of the type as scripts name them; others pass unchanged.
    enum EType : std::uint32_t { None = 0, Normal = 1, Important = 2 };
    CScriptActionSetDialog(std::string tag, std::uint32_t type)
        : TScriptActionTagValue(kType, std::move(tag), type) {}
    explicit CScriptActionSetDialog(CBaseStreamInput& in) : TScriptActionTagValue(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// A line of dialogue; only the description shortens the text.
class CScriptActionSay : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 45;
    CScriptActionSay(std::string tag, std::string textTag, std::string text, std::uint32_t answerId,
                     std::uint32_t colour = kScriptActionWhite);
    explicit CScriptActionSay(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    std::string m_Tag;
    std::string m_TextTag;
    std::string m_Text;
    std::uint32_t m_AnswerId;
    std::uint32_t m_Colour;
};

// An answer offered to the player; only the description shortens the text.
class CScriptActionChoice : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 46;
    CScriptActionChoice(std::string textTag, std::string text, std::uint32_t answerId,
                        std::uint32_t colour = kScriptActionWhite);
    explicit CScriptActionChoice(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    std::string m_TextTag;
    std::string m_Text;
    std::uint32_t m_AnswerId;
    std::uint32_t m_Colour;
};

class CScriptActionDialogRequestEnd : public CScriptActionPlayerTag {
public:
    static constexpr std::uint32_t kType = 47;
    CScriptActionDialogRequestEnd(std::string player, std::string tag)
        : CScriptActionPlayerTag(kType, std::move(player), std::move(tag)) {}
    explicit CScriptActionDialogRequestEnd(CBaseStreamInput& in) : CScriptActionPlayerTag(kType, in) {}
    void Execute() override;
};

// Sends the player's avatar to talk to the tagged figure; its type name is "DialogRequestBegin".
class CScriptActionRequestDialogBegin : public CScriptActionPlayerTag {
public:
    static constexpr std::uint32_t kType = 48;
    CScriptActionRequestDialogBegin(std::string player, std::string tag)
        : CScriptActionPlayerTag(kType, std::move(player), std::move(tag)) {}
    explicit CScriptActionRequestDialogBegin(CBaseStreamInput& in) : CScriptActionPlayerTag(kType, in) {}
    void Execute() override;
};

class CScriptActionShowChoices : public CScriptActionNoFields {
public:
    static constexpr std::uint32_t kType = 49;
    CScriptActionShowChoices() : CScriptActionNoFields(kType) {}
    explicit CScriptActionShowChoices(CBaseStreamInput& in) : CScriptActionNoFields(kType, in) {}
    void Execute() override;
};

// Switches the tagged entity's dialog on or off, giving it an important one first when it has none.
class CScriptActionDialogEnable : public TScriptActionTagValue<std::int32_t> {
public:
    static constexpr std::uint32_t kType = 51;
    CScriptActionDialogEnable(std::string tag, std::int32_t enable)
        : TScriptActionTagValue(kType, std::move(tag), enable) {}
    explicit CScriptActionDialogEnable(CBaseStreamInput& in) : TScriptActionTagValue(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};
