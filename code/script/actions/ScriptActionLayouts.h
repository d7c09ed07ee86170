#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "ScriptAction.h"
#include "ScriptActionFields.h"

// Record, feed and description shared by action classes of equal layout; the classes add their type id and
// `Execute`. Every layout here feeds exactly what it saves.

// Actions without fields of their own: record version 0, description "()".
class CScriptActionNoFields : public CScriptAction {
public:
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

protected:
    explicit CScriptActionNoFields(std::uint32_t typeId) : CScriptAction(typeId) {}
    CScriptActionNoFields(std::uint32_t typeId, CBaseStreamInput& in);
};

// Actions without fields described by their type name alone.
class CScriptActionBare : public CScriptActionNoFields {
public:
    void WriteDescription(CBaseStreamTextOutput& out) const override { CScriptAction::WriteDescription(out); }

protected:
    using CScriptActionNoFields::CScriptActionNoFields;
};

// Actions holding one number (record version 0); described by the type name alone unless the class adds an
// argument list.
template <class Value>
class TScriptActionValue : public CScriptAction {
public:
    void Crc(CBaseStreamOutput& out) const override {
        CScriptAction::Crc(out);
        out << m_Value;
    }
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override {
        CScriptAction::Save(out, links);
        ScriptActionPut(out, std::uint8_t(0), m_Value);
    }
    Value GetValue() const { return m_Value; }

protected:
    TScriptActionValue(std::uint32_t typeId, Value value) : CScriptAction(typeId), m_Value(value) {}
    TScriptActionValue(std::uint32_t typeId, CBaseStreamInput& in) : CScriptAction(typeId, in), m_Value(0) {
        std::uint8_t version = 0;
        ScriptActionGet(in, version, m_Value);
    }

    Value m_Value;
};

// Actions holding one text, saved behind the class's version and fed; described by the type name alone
// unless the class adds an argument list.
class CScriptActionOneText : public CScriptAction {
public:
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    const std::string& GetText() const { return m_Text; }

protected:
    CScriptActionOneText(std::uint32_t typeId, std::string text, std::uint8_t version = 0)
        : CScriptAction(typeId), m_Text(std::move(text)), m_Version(version) {}
    // A record of version 0 of a class whose version is 1 or more carries no text.
    CScriptActionOneText(std::uint32_t typeId, CBaseStreamInput& in, std::uint8_t version = 0);

    std::string m_Text;

private:
    std::uint8_t m_Version;
};

// A tag and a 32-bit number (record version 0); the classes describe it themselves.
template <class Value>
class TScriptActionTagValue : public CScriptAction {
public:
    void Crc(CBaseStreamOutput& out) const override {
        CScriptAction::Crc(out);
        ScriptActionPut(out, m_Tag, m_Value);
    }
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override {
        CScriptAction::Save(out, links);
        ScriptActionPut(out, std::uint8_t(0), m_Tag, m_Value);
    }
    const std::string& GetTag() const { return m_Tag; }
    Value GetValue() const { return m_Value; }

protected:
    TScriptActionTagValue(std::uint32_t typeId, std::string tag, Value value)
        : CScriptAction(typeId), m_Tag(std::move(tag)), m_Value(value) {}
    TScriptActionTagValue(std::uint32_t typeId, CBaseStreamInput& in)
        : CScriptAction(typeId, in), m_Value(0) {
        std::uint8_t version = 0;
        ScriptActionGet(in, version, m_Tag, m_Value);
    }

    std::string m_Tag;
    Value m_Value;
};

// A player's tag and a figure's tag (record version 0).
class CScriptActionPlayerTag : public CScriptAction {
public:
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

protected:
    CScriptActionPlayerTag(std::uint32_t typeId, std::string player, std::string tag)
        : CScriptAction(typeId), m_Player(std::move(player)), m_Tag(std::move(tag)) {}
    CScriptActionPlayerTag(std::uint32_t typeId, CBaseStreamInput& in);

    std::string m_Player;
    std::string m_Tag;
};

// A tag and two 32-bit numbers (record version 0; any other version reads the same fields); the classes
// describe it themselves.
class CScriptActionTagTwoNumbers : public CScriptAction {
public:
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    const std::string& GetTag() const { return m_Tag; }
    std::int32_t GetFirst() const { return m_First; }
    std::int32_t GetSecond() const { return m_Second; }

protected:
    CScriptActionTagTwoNumbers(std::uint32_t typeId, std::string tag, std::int32_t first, std::int32_t second)
        : CScriptAction(typeId), m_Tag(std::move(tag)), m_First(first), m_Second(second) {}
    CScriptActionTagTwoNumbers(std::uint32_t typeId, CBaseStreamInput& in);

    std::string m_Tag;
    std::int32_t m_First = 0;
    std::int32_t m_Second = 0;
};
