/*
 * Declares action records that are either built from values or read back from a stream, and that
 * act when Execute is called. How much a class declares depends on its base: those on
 * CScriptActionNoFields, CScriptActionOneText or CScriptActionBare leave Crc and Save to that
 * base, while those with several fields declare both themselves. Each class hands its own kType to
 * its base, so one base can serve several types. The outcry builds on the say action, whose
 * protected constructors take a type id for this purpose.
 */
#pragma once

#include <cstdint>
#include <string>

#include "MatVector3.h"
#include "ScriptActionFields.h"
#include "ScriptActionLayouts.h"

// Camera and cut-scene actions: each tells the script host's listeners (the visualisation) of its event and
// changes nothing in the world. Load constructors read what follows the type id.

class CScriptActionSetStillCamera : public CScriptAction {
public:
    // The id stands ahead of the record's fields in a stream, so changing the number would break
    // the link between older records and this class.
    static constexpr std::uint32_t kType = 8;
    CScriptActionSetStillCamera(float x, float y, float z, float lookAtX, float lookAtY, float lookAtZ);
    explicit CScriptActionSetStillCamera(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    // The stream constructor has to take the fields in the order in which Save writes them. A new
    // field belongs in Save, Crc and the stream constructor alike; left out of Crc, two actions
    // that differ in that field alone would feed the same bytes.
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    CMatVector3 m_Position;
    CMatVector3 m_LookAt;
};

class CScriptActionStopStillCamera : public CScriptActionNoFields {
public:
    static constexpr std::uint32_t kType = 9;
    CScriptActionStopStillCamera() : CScriptActionNoFields(kType) {}
    // The id has already been taken from the stream when this runs, so it is handed to the base as
    // a constant here too.
    explicit CScriptActionStopStillCamera(CBaseStreamInput& in) : CScriptActionNoFields(kType, in) {}
    void Execute() override;
};

// The name is passed on but not described.
class CScriptActionCutSceneBegin : public CScriptActionOneText {
public:
    static constexpr std::uint32_t kType = 10;
    // Delegates to the name constructor, so an action made without a name and one made with an
    // empty name are in the same state.
    CScriptActionCutSceneBegin() : CScriptActionCutSceneBegin(std::string()) {}
    explicit CScriptActionCutSceneBegin(std::string name) : CScriptActionOneText(kType, std::move(name), 1) {}
    explicit CScriptActionCutSceneBegin(CBaseStreamInput& in) : CScriptActionOneText(kType, in, 1) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// Unlike the begin action it carries no name, so the event cannot tell which cut scene it closes;
// matching the two is left to the order in which they are executed.
class CScriptActionCutSceneEnd : public CScriptActionNoFields {
public:
    static constexpr std::uint32_t kType = 11;
    CScriptActionCutSceneEnd() : CScriptActionNoFields(kType) {}
    explicit CScriptActionCutSceneEnd(CBaseStreamInput& in) : CScriptActionNoFields(kType, in) {}
    void Execute() override;
};

// A line spoken in a cut scene. A record of version 0 has no say mode: it loads as 1, the mode of every
// outcry.
class CScriptActionCutSceneSay : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 12;
    // Fills in white and goes on to the five-argument constructor, which adds kType for the
    // protected one. With four arguments the last is the say mode, not a colour; both are
    // integers, so a colour put there would convert silently.
    CScriptActionCutSceneSay(std::string textTag, std::string tag, std::string text, std::int32_t sayMode)
        : CScriptActionCutSceneSay(std::move(textTag), std::move(tag), std::move(text), kScriptActionWhite,
                                   sayMode) {}
    CScriptActionCutSceneSay(std::string textTag, std::string tag, std::string text, std::uint32_t colour,
                             std::int32_t sayMode)
        : CScriptActionCutSceneSay(kType, std::move(textTag), std::move(tag), std::move(text), colour,
                                   sayMode) {}
    explicit CScriptActionCutSceneSay(CBaseStreamInput& in) : CScriptActionCutSceneSay(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    std::uint32_t GetColour() const { return m_Colour; }
    std::int32_t GetSayMode() const { return m_SayMode; }

protected:
    // Takes the type id as a parameter so that a derived action can share these fields and still
    // be constructed under its own type.
    CScriptActionCutSceneSay(std::uint32_t typeId, std::string textTag, std::string tag, std::string text,
                             std::uint32_t colour, std::int32_t sayMode);
    // Runs before the members of a derived action are set, so in a stream the fields of the line
    // come ahead of those the derived action reads itself.
    CScriptActionCutSceneSay(std::uint32_t typeId, CBaseStreamInput& in);
    // The description with `colour` in the place of the colour.
    void WriteSayDescription(CBaseStreamTextOutput& out, std::uint32_t colour) const;

    // These fields are protected, not private, so that the outcry can use the line's texts
    // directly.
    std::string m_TextTag;
    std::string m_Tag;
    std::string m_Text;
    std::uint32_t m_Colour;
    std::int32_t m_SayMode;
};

// A shout: the cut-scene line (always white, mode 1) with a colour, a flag and a second text of its own. Only
// its own fields are fed.
class CScriptActionCutSceneOutCry : public CScriptActionCutSceneSay {
public:
    static constexpr std::uint32_t kType = 13;
    // The colour here is the outcry's own; callers have no parameter for the inherited colour or
    // say mode. Three texts alone give a white outcry with flag 0 and an empty second text.
    CScriptActionCutSceneOutCry(std::string textTag, std::string tag, std::string text,
                                std::uint32_t outCryColour = kScriptActionWhite, std::uint8_t outCryFlag = 0,
                                std::string outCryText = std::string());
    explicit CScriptActionCutSceneOutCry(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    // Kept apart from the inherited m_Colour: GetColour() returns m_Colour, not this value.
    std::uint32_t m_OutCryColour;
    std::uint8_t m_OutCryFlag;
    std::string m_OutCryText;
};

// Fires only while its take file exists.
class CScriptActionAddCameraTake : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 61;
    // Three strings in a row: swapped arguments compile without complaint, so keep to file,
    // source, target.
    CScriptActionAddCameraTake(std::string file, std::string source, std::string target);
    explicit CScriptActionAddCameraTake(CBaseStreamInput& in);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;

private:
    std::string m_File;
    std::string m_Source;
    std::string m_Target;
};

// Neither this nor CScriptActionCameraTrackEnd holds a field that ties it to the other, so pairing
// them is up to whoever issues the actions.
class CScriptActionCameraTrackBegin : public CScriptActionNoFields {
public:
    static constexpr std::uint32_t kType = 77;
    CScriptActionCameraTrackBegin() : CScriptActionNoFields(kType) {}
    explicit CScriptActionCameraTrackBegin(CBaseStreamInput& in) : CScriptActionNoFields(kType, in) {}
    void Execute() override;
};

class CScriptActionCameraTrackEnd : public CScriptActionNoFields {
public:
    static constexpr std::uint32_t kType = 78;
    CScriptActionCameraTrackEnd() : CScriptActionNoFields(kType) {}
    explicit CScriptActionCameraTrackEnd(CBaseStreamInput& in) : CScriptActionNoFields(kType, in) {}
    void Execute() override;
};

class CScriptActionSetCurrentTake : public CScriptActionOneText {
public:
    static constexpr std::uint32_t kType = 79;
    explicit CScriptActionSetCurrentTake(std::string take) : CScriptActionOneText(kType, std::move(take)) {}
    explicit CScriptActionSetCurrentTake(CBaseStreamInput& in) : CScriptActionOneText(kType, in) {}
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void Execute() override;
};

// Described by its type name alone.
class CScriptActionSetCamera : public CScriptAction {
public:
    static constexpr std::uint32_t kType = 106;
    // The kind is a single byte, so a larger number is cut down before it is stored: 256 arrives
    // as 0.
    CScriptActionSetCamera(std::string name, std::uint8_t kind);
    explicit CScriptActionSetCamera(CBaseStreamInput& in);
    void Execute() override;
    void Crc(CBaseStreamOutput& out) const override;
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    std::uint8_t GetKind() const { return m_Kind; }

private:
    std::string m_Name;
    std::uint8_t m_Kind;
};

// Described by its type name alone.
class CScriptActionThirdPersonFigureLookAtDirection : public CScriptActionOneText {
public:
    static constexpr std::uint32_t kType = 112;
    explicit CScriptActionThirdPersonFigureLookAtDirection(std::string name)
        : CScriptActionOneText(kType, std::move(name)) {}
    explicit CScriptActionThirdPersonFigureLookAtDirection(CBaseStreamInput& in)
        : CScriptActionOneText(kType, in) {}
    void Execute() override;
};

// Its type id has no name, so its description is empty.
class CScriptActionFadeIn : public CScriptActionBare {
public:
    // The base differs from that of the other actions here without fields. As this class declares
    // no Save or Crc, the base settles what is read, saved and fed, so swapping it could change
    // the record.
    static constexpr std::uint32_t kType = 156;
    CScriptActionFadeIn() : CScriptActionBare(kType) {}
    explicit CScriptActionFadeIn(CBaseStreamInput& in) : CScriptActionBare(kType, in) {}
    void Execute() override;
};
