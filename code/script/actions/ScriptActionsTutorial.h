/*
 * Declares script actions that drive the tutorial, parts of the interface, videos, map changes and
 * the end of the game. Each class has one constructor that loads from a stream and at least one
 * for making the action in code, and hands its own type id to its base. Actions with no field, one
 * value or one text derive from shared layout bases and add little beyond Execute. The others
 * derive from CScriptAction directly and override Crc and Save, which must be kept in step with
 * their load constructors.
 */
#pragma once

#include <cstdint>
#include <string>

#include "MatVector2.h"
#include "ScriptActionFields.h"
#include "ScriptActionLayouts.h"

// Tutorial and user-interface actions. The tutorial actions give their orders to the script host's tutorial
// interface and do nothing while none is attached (the editor attaches none); the others tell the host's
// listeners, but for the message box, which only keeps its texts. Load constructors read what follows the
// type id.

class CScriptActionTutorialSay : public CScriptAction {
public:
    // Both constructors pass this id to the base. It precedes the fields in a stored record, so
    // changing the number would cut the class off from records already saved.
    static constexpr std::uint32_t kType = 99;
    // Values of the type as scripts name them.
    enum EType : std::uint8_t { Action = 0, Info = 1 };
    CScriptActionTutorialSay(std::uint32_t id, std::string tag, std::string text, std::uint8_t type,
                             std::uint32_t colour);
    explicit CScriptActionTutorialSay(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    // Members are initialised in this declared order, whatever the initialiser list says. The
    // record has its own order, starting with the id, so moving a member here does not alter the
    // format.
    std::uint8_t m_Type;
    std::uint32_t m_Colour;
    std::uint32_t m_Id;
    std::string m_Tag;
    std::string m_Text;
};

// Holds just the id, kept by the value base as m_Value. Crc and Save are not overridden, so the
// template argument also settles which type the base handles.
class CScriptActionTutorialSetSolved : public TScriptActionValue<std::uint32_t> {
public:
    static constexpr std::uint32_t kType = 100;
    // The base can be named without its template argument because the class name is injected into
    // the derived class. `explicit` stops a bare number from turning into an action.
    explicit CScriptActionTutorialSetSolved(std::uint32_t id) : TScriptActionValue(kType, id) {}
    explicit CScriptActionTutorialSetSolved(CBaseStreamInput& in) : TScriptActionValue(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// Described by its type name alone.
class CScriptActionTutorialSetUIMarker : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 116;
    CScriptActionTutorialSetUIMarker(float value1, float value2, float value3, float value4, std::string name);
    explicit CScriptActionTutorialSetUIMarker(CBaseStreamInput& in);
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    // Saved, fed to the checksum and handed to the host in index order, so an index must keep its
    // meaning across all of them.
    float m_Values[4];
    std::string m_Name;
};

// Has no fields of its own; it takes back what CScriptActionTutorialSetUIMarker sets, without
// saying which marker, since the host call has no argument.
class CScriptActionTutorialResetUIMarker : public CScriptActionBare {
public:
    static constexpr std::uint32_t kType = 117;
    CScriptActionTutorialResetUIMarker() : CScriptActionBare(kType) {}
    explicit CScriptActionTutorialResetUIMarker(CBaseStreamInput& in) : CScriptActionBare(kType, in) {}
    void Execute() override;
};

// The state name is the single text of the base, read in Execute as m_Text.
class CScriptActionSetTutorialState : public CScriptActionOneText {
public:
    static constexpr std::uint32_t kType = 113;
    explicit CScriptActionSetTutorialState(std::string state) : CScriptActionOneText(kType, std::move(state)) {}
    explicit CScriptActionSetTutorialState(CBaseStreamInput& in) : CScriptActionOneText(kType, in) {}
    void Execute() override;
};

// Same layout as CScriptActionSetTutorialState, so the type id is what tells the two records
// apart.
class CScriptActionResetTutorialState : public CScriptActionOneText {
public:
    static constexpr std::uint32_t kType = 114;
    explicit CScriptActionResetTutorialState(std::string state)
        : CScriptActionOneText(kType, std::move(state)) {}
    explicit CScriptActionResetTutorialState(CBaseStreamInput& in) : CScriptActionOneText(kType, in) {}
    void Execute() override;
};

// The setting is kept as a signed 32-bit integer rather than a bool, and its full value reaches
// the host.
class CScriptActionItemDeleteButtonEnable : public TScriptActionValue<std::int32_t> {
public:
    static constexpr std::uint32_t kType = 108;
    explicit CScriptActionItemDeleteButtonEnable(std::int32_t enable) : TScriptActionValue(kType, enable) {}
    explicit CScriptActionItemDeleteButtonEnable(CBaseStreamInput& in) : TScriptActionValue(kType, in) {}
    void Execute() override;
};

// Kept, saved and described; executing it does nothing.
class CScriptActionMessageBox : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 135;
    CScriptActionMessageBox(std::string caption, std::string message);
    explicit CScriptActionMessageBox(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    std::string m_Caption;
    std::string m_Message;
};

// An alert on the minimap at a ground position, or at the tagged entity's when a tag is given.
class CScriptActionMinimapAlert : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 105;
    // The two making constructors set either the coordinates or the tag, and Execute chooses
    // between them by whether the tag is empty.
    CScriptActionMinimapAlert(float x, float y, std::uint8_t type);
    CScriptActionMinimapAlert(std::string tag, std::uint8_t type);
    // Version 0 records carry no tag.
    explicit CScriptActionMinimapAlert(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    // An alert whose tag names nothing is not shown.
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    std::uint8_t m_Type;
    // Used only while m_Tag is empty, yet saved and fed to the checksum in both cases.
    CMatVector2 m_Pos;
    std::string m_Tag;
};

// The file name is the base's m_Text; the class overrides the description to label it as a file
// name.
class CScriptActionPlayBinkVideo : public CScriptActionOneText {
public:
    static constexpr std::uint32_t kType = 142;
    explicit CScriptActionPlayBinkVideo(std::string file) : CScriptActionOneText(kType, std::move(file)) {}
    explicit CScriptActionPlayBinkVideo(CBaseStreamInput& in) : CScriptActionOneText(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// Described by its type name alone.
class CScriptActionSwitchMap : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 118;
    CScriptActionSwitchMap(std::string text1, std::string text2, std::string text3);
    explicit CScriptActionSwitchMap(CBaseStreamInput& in);
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    // Passed to the listeners in this order, which is also the order of the record.
    std::string m_Text1;
    std::string m_Text2;
    std::string m_Text3;
};

class CScriptActionEndGame : public CScriptActionBare {
public:
    static constexpr std::uint32_t kType = 132;
    CScriptActionEndGame() : CScriptActionBare(kType) {}
    explicit CScriptActionEndGame(CBaseStreamInput& in) : CScriptActionBare(kType, in) {}
    void Execute() override;
};
