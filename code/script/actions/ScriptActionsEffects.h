#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MatVector2.h"
#include "ScriptActionFields.h"
#include "ScriptActionLayouts.h"
#include "ScriptSoundParameters.h"

// Effect, sound and visual actions: they change what the player sees and hears, never the game world. All
// but the shadow switch tell the script host's listeners. Load constructors read what follows the type id.

// Two texts and a number that version 0 records lack (0 then): record version 1. Described by the type name
// alone unless the class adds an argument list.
class CScriptActionTwoTextsValue : public CScriptAction {
public:
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

protected:
    CScriptActionTwoTextsValue(std::uint32_t typeId, std::string first, std::string second, std::int32_t value)
        : CScriptAction(typeId), m_First(std::move(first)), m_Second(std::move(second)), m_Value(value) {}
    CScriptActionTwoTextsValue(std::uint32_t typeId, CBaseStreamInput& in);

    std::string m_First;
    std::string m_Second;
    std::int32_t m_Value;
};

// An effect on the tagged entity; the flag's meaning is the presenter's.
class CScriptActionStartEffect : public CScriptActionTwoTextsValue {
public:
    static constexpr std::uint32_t kType = 37;
    CScriptActionStartEffect(std::string tag, std::string file, std::int32_t flag = 0)
        : CScriptActionTwoTextsValue(kType, std::move(tag), std::move(file), flag) {}
    explicit CScriptActionStartEffect(CBaseStreamInput& in) : CScriptActionTwoTextsValue(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

class CScriptActionStopEffect : public CScriptActionOneText {
public:
    static constexpr std::uint32_t kType = 38;
    explicit CScriptActionStopEffect(std::string tag) : CScriptActionOneText(kType, std::move(tag)) {}
    explicit CScriptActionStopEffect(CBaseStreamInput& in) : CScriptActionOneText(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// One class, two type ids: 39 asks for the plain sound (file and mode), 40 hands the whole parameter block
// over. Described by its type name alone.
class CScriptActionStartSound : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 39;
    static constexpr std::uint32_t kTypeExtended = 40;
    CScriptActionStartSound(std::string file, std::int32_t mode);
    CScriptActionStartSound(std::string file, float param1, float param2, float param3, float param4,
                            float param5, std::int32_t mode);
    CScriptActionStartSound(std::string file, float param1, float param2, float param3, float param4,
                            float param5, float param6, float param7, std::int32_t mode);
    // Version 0 records lack the sixth and seventh numbers (1.0 and 4.0 then).
    CScriptActionStartSound(std::uint32_t typeId, CBaseStreamInput& in);
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    const CScriptSoundParameters& GetParameters() const { return m_Sound; }

private:
    CScriptSoundParameters m_Sound;
};

class CScriptActionStopSound : public CScriptActionOneText {
public:
    static constexpr std::uint32_t kType = 41;
    explicit CScriptActionStopSound(std::string file) : CScriptActionOneText(kType, std::move(file)) {}
    explicit CScriptActionStopSound(CBaseStreamInput& in) : CScriptActionOneText(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// Plays an animation once on the tagged figure, while it lives.
class CScriptActionPlayOneTimeAnim : public CScriptActionTwoTextsValue {
public:
    static constexpr std::uint32_t kType = 16;
    CScriptActionPlayOneTimeAnim(std::string tag, std::string animation, std::int32_t mode = 0)
        : CScriptActionTwoTextsValue(kType, std::move(tag), std::move(animation), mode) {}
    explicit CScriptActionPlayOneTimeAnim(CBaseStreamInput& in) : CScriptActionTwoTextsValue(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// Described by its type name alone. Version 0 records carry no switch: they hide.
class CScriptActionFigureHideWeapons : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 107;
    explicit CScriptActionFigureHideWeapons(std::string tag, std::int32_t hide = 1);
    explicit CScriptActionFigureHideWeapons(CBaseStreamInput& in);
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    std::int32_t m_Hide;
    std::string m_Tag;
};

// Shows only the listed figures. Described by its type name alone.
class CScriptActionFigureRenderOnly : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 110;
    // The record counts the tags in one byte.
    static constexpr std::size_t kMaxTags = 255;
    explicit CScriptActionFigureRenderOnly(std::string tag, std::int32_t flag = 0);
    // Version 0 records carry no flag (0 then).
    explicit CScriptActionFigureRenderOnly(CBaseStreamInput& in);
    // Appends a tag; one beyond the 255th is ignored, since the record could not count it.
    void Add(const std::string& tag);
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    const std::vector<std::string>& GetTags() const { return m_Tags; }

private:
    // Tag count (one byte), the tags, the flag: record and feed alike.
    void PutFields(CBaseStreamOutput& out) const;

    std::vector<std::string> m_Tags;
    std::int32_t m_Flag;
};

class CScriptActionFigureRenderOnlyUnhide : public CScriptActionBare {
public:
    static constexpr std::uint32_t kType = 111;
    CScriptActionFigureRenderOnlyUnhide() : CScriptActionBare(kType) {}
    explicit CScriptActionFigureRenderOnlyUnhide(CBaseStreamInput& in) : CScriptActionBare(kType, in) {}
    void Execute() override;
};

// Any value but 0 switches the script's shadows on. Its type id has no name, so its description is empty.
class CScriptActionShadowRenderEnableByScript : public TScriptActionValue<std::int32_t> {
public:
    static constexpr std::uint32_t kType = 153;
    explicit CScriptActionShadowRenderEnableByScript(std::int32_t enable) : TScriptActionValue(kType, enable) {}
    explicit CScriptActionShadowRenderEnableByScript(CBaseStreamInput& in) : TScriptActionValue(kType, in) {}
    void Execute() override;
};

// Uncovers the fog of war around a ground position, or around the tagged entity, which the position then
// follows (kept, saved and described).
class CScriptActionFOWDiscover : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 102;
    CScriptActionFOWDiscover(std::int32_t id, float x, float y, float radius, float height, std::int32_t code);
    CScriptActionFOWDiscover(std::int32_t id, std::string tag, float radius, float height, std::int32_t code);
    // Records before version 1 carry no code, before version 2 no id: 0 for each.
    explicit CScriptActionFOWDiscover(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    std::int32_t m_Id;
    std::string m_Tag;
    std::int32_t m_Code;
    float m_Height;
    float m_Radius;
    CMatVector2 m_Pos;
};

// Covers again the area that the discovery of the same id uncovered. Described by its type name alone.
class CScriptActionFOWCover : public TScriptActionValue<std::int32_t> {
public:
    static constexpr std::uint32_t kType = 124;
    explicit CScriptActionFOWCover(std::int32_t id) : TScriptActionValue(kType, id) {}
    explicit CScriptActionFOWCover(CBaseStreamInput& in) : TScriptActionValue(kType, in) {}
    void Execute() override;
};
